#pragma once
// The expected deposit of a new request (TForm129, "Deposit specification"):
// amount and coin, only withdrawable coins with a deposit address on the
// investor's deposit-distribution account, none while the account has open
// deposits or withdrawals. Closes only through its commands.
#include "platform/window_base.h"

class QComboBox;
class QDoubleSpinBox;
class TForm121;

class TForm129 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm129(TForm121& owner);

    QDoubleSpinBox* NumberBox1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    platform::ClickLabel* Image3 = nullptr;  // the notice
    platform::MenuEntry ContinueEntry;       // Image16 / Label28
    platform::MenuEntry CancelEntry;         // Image17 / Label29
    int ClosePriznak = 0;

    enum class Fill {
        Offered,          // coins offered, AddPriznak 1
        OpenDeposits,     // refused; the dialog closes
        OpenWithdrawals,  // refused; the dialog stays with an empty list
        NoAddress,        // no coin with an address; the dialog closes
        ExchangeFailed,   // an exchange read failed; the dialog closes
    };
    Fill Fill_Currencies();
    void Continue();
    void Cancel();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void closeSoon();
    TForm121& owner_;
};
