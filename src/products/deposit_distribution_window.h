#pragma once
// The deposit-distribution account window (TForm126).
#include "platform/window_base.h"

class QStackedWidget;

class TForm126 : public platform::WindowBase {
public:
    explicit TForm126(QWidget* parent = nullptr);

    QStackedWidget* CardPanel1 = nullptr;
    // "Trader", "Balance", "Open orders", "Deposits", "Minimal deposit ",
    // "EUR", "Withdrawals".
    platform::MenuEntries menu;
    platform::ClickLabel* warningIcon = nullptr;  // shown while the investor is banned
    platform::ConnectionIcon* Image38 = nullptr;

    // Enables the card panel and the entries; for a banned investor the
    // entries stay disabled and the warning icon shows.
    void EnableControls();
    void DisableControls();
};
