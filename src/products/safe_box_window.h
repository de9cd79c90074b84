#pragma once
// The safe box window (TForm136, "Safe box"): the balances, deposits and
// withdrawals of the safe-box account (lists read by workers 55 to 59), the
// Crypto card (worker 54), the EUR card, the Monthly fee card of the
// consumer account (worker 51) and the quick-trade frame on the "Trader" card.
#include "platform/window_base.h"
#include "products/account_cards.h"

#include <functional>

class QStackedWidget;
class QTimer;
class TFrame162;
namespace account {
class CryptoCard;
class EurCard;
}

// The Monthly fee card the safe box shares with the consumer account, built
// on `card` and owned by `owner`; returns the starter of one check. The
// composition root registers it (the card lives beside the consumer account).
using MonthlyFeeCardFactory = std::function<std::function<void()>(QObject* owner, QWidget* card)>;
void setMonthlyFeeCardFactory(MonthlyFeeCardFactory factory);
bool hasMonthlyFeeCardFactory();

class TForm136 : public platform::WindowBase {
public:
    explicit TForm136(QWidget* parent = nullptr);

    // The refresh timers of the embedded quick-trade frame.
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    // "Trader", "Balance", "Deposits", "Crypto", "EUR", "Withdrawals", "Monthly fee".
    platform::MenuEntries menu;
    platform::ClickLabel* Image39 = nullptr;  // monthly fee not paid
    platform::ClickLabel* warningIcon = nullptr;  // Image40: banned
    platform::ConnectionIcon* Image38 = nullptr;
    platform::ClickLabel* Label53 = nullptr;  // "Close"

    QStackedWidget* CardPanel1 = nullptr;
    account::AccountCards* cards = nullptr;  // balance, deposits and withdrawals
    account::CryptoCard* crypto = nullptr;   // Card5
    account::EurCard* eur = nullptr;         // Card4
    QWidget* Card1 = nullptr;  // balance
    QWidget* Card6 = nullptr;  // monthly fee
    QWidget* Card7 = nullptr;  // Trader
    TFrame162* Frame1571 = nullptr;

    // The preload flags: a hover over an entry started its reload.
    bool ShowBalancesEnter = false, ShowOpenDepositsEnter = false, ShowClosedDepositsEnter = false,
         ShowOpenWithdrawalsEnter = false, ShowClosedWithdrawalsEnter = false, Print_CurrenciesEnter = false,
         MonthlyFeeEnter = false;

    void EnableControls();
    void DisableControls();
    bool CheckConnection() const { return cards->CheckConnection(); }
    // "Trader": connection, verification, the banned gate, then the quick-trade frame.
    void Label51Click();
    // "Balance": stops the frame, reloads the balances (unless a hover did)
    // and shows the balance card.
    void Label149Click();
    void Label12Click();   // "Deposits"
    void Label13Click();   // "Withdrawals"
    void Label34Click();   // "Crypto"
    void Label69Click();   // "EUR"
    void Label159Click();  // "Monthly fee"
    // Starts one check of the Monthly fee card.
    void MonthlyFee();
    // "Close": stops the quick-trade frame's timers and closes the window.
    void Label53Click();
    // The mouse entering a menu entry whose card is not the active one.
    void hoverEntry(const QString& caption);
    // The grid layout: never below 1000 x 600; the column proportions.
    void FormResize();

protected:
    // Opening: Balance card, flags and zero balances cleared, the three
    // auto-refresh boxes ticked and the window's timer on; closing undoes them.
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::function<void()> monthlyFee_;
    bool switching_ = false;  // the three boxes follow one another
};
