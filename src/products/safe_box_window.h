#pragma once
// The safe box window (TForm136), with its embedded quick-trade frame.
#include "platform/window_base.h"

class QTimer;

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

    void EnableControls();
    void DisableControls();
    // "Close": stops the quick-trade frame's timers and closes the window.
    void Label53Click();
};
