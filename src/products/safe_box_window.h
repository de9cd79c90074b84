#pragma once
// The safe box window (TForm136), with its embedded quick-trade frame on the
// "Trader" card.
#include "platform/window_base.h"

#include <functional>

class QStackedWidget;
class QTimer;
class TFrame162;
namespace account {
class AccountCards;
}

class TForm136 : public platform::WindowBase {
public:
    explicit TForm136(QWidget* parent = nullptr);

    // The refresh timers of the embedded quick-trade frame.
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    // "Balance", "Deposits", "Crypto", "EUR", "Withdrawals", "Monthly fee",
    // "Deposit", "Show all addresses", "Generate new".
    platform::MenuEntries menu;
    // "Trader" and "Withdraw": closed for a banned investor (warning icon)
    // and while the monthly fee is not paid.
    platform::MenuEntries moneyCommands;
    platform::ClickLabel* warningIcon = nullptr;
    platform::ConnectionIcon* Image38 = nullptr;
    platform::ClickLabel* Label53 = nullptr;  // "Close"

    QStackedWidget* CardPanel1 = nullptr;
    account::AccountCards* cards = nullptr;  // balance, deposits and withdrawals
    QWidget* Card1 = nullptr;  // balance
    QWidget* Card7 = nullptr;  // Trader
    TFrame162* Frame1571 = nullptr;

    void EnableControls();
    void DisableControls();
    // "Trader": opens the quick-trade frame with the safe-box pair.
    void Label51Click();
    // "Balance": stops the frame, reloads the balances (unless a reload runs)
    // and shows the balance card.
    void Label149Click();
    // Reloads the balances of the balance card (set by the safe box's own issue).
    std::function<void()> reloadBalances;
    // "Close": stops the quick-trade frame's timers and closes the window.
    void Label53Click();

protected:
    // Opening: Balance card, zero balances hidden, the three auto-refresh
    // boxes ticked and the window's timer on; closing undoes them.
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};
