#pragma once
// The "Withdrawal Funds" page of the automated-trading options window
// (TFrame46, hosted as Frame461): one request to pay out a share of the net
// profit, or all funds with the end of automated trading.
#include "analytics/automated_trading_options.h"
#include "analytics/option_page_parts.h"

#include <functional>

// The refusal of Send on a page shown without a code once withdrawals are
// locked again.
inline const QString kWithdrawalsLockedAgain =
    QStringLiteral("Withdrawals are locked again. Choose Withdraw to confirm the request with a code");

class QLineEdit;
class QRadioButton;

class TFrame46 : public QWidget {
public:
    explicit TFrame46(atopt::PageContext context = {}, QWidget* parent = nullptr);

    QRadioButton* RadioButton1 = nullptr;   // part of net profit (default)
    QRadioButton* RadioButton2 = nullptr;   // all funds
    QRadioButton* RadioButton3 = nullptr;   // "25 %"
    QRadioButton* RadioButton4 = nullptr;   // "50 %" (default)
    QRadioButton* RadioButton5 = nullptr;   // "75 %"
    QRadioButton* RadioButton6 = nullptr;   // "100 %"
    // "We use <coin> as preferred withdrawal cryptocurrency".
    QLabel* Label6 = nullptr;
    QLineEdit* Edit4 = nullptr;   // address
    QLineEdit* Edit3 = nullptr;   // tag
    platform::MenuEntry send;     // "Send withdrawal request" (Label28)

    // After a stored request: TForm102.Image2Click (the preview page).
    std::function<void()> showPreview;
    // Whether the page was shown without a code, withdrawals being unlocked,
    // and whether they still are (the options window's "Unlock withdrawals"):
    // a page shown so sends only while they are.
    bool openedUnlocked = false;
    std::function<bool()> unlockHolds;

    // The share of the ticked share button.
    QString ShareText() const;
    // Sends the request; the status of the write (nothing when not asked).
    std::optional<atopt::RequestStatus> Label28Click();

private:
    atopt::PageContext ctx_;
};
