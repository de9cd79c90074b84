#pragma once
// The swap-balance account window (TForm112).
#include "platform/window_base.h"

class QStackedWidget;

class TForm112 : public platform::WindowBase {
public:
    explicit TForm112(QWidget* parent = nullptr);

    QStackedWidget* CardPanel1 = nullptr;
    // "Trader", "Balance", "Open orders", "Open deposits", "Crypto", "EUR",
    // "Open withdrawals".
    platform::MenuEntries menu;
    platform::ClickLabel* warningIcon = nullptr;  // shown while the investor is banned
    platform::ConnectionIcon* Image38 = nullptr;

    // Enables the card panel and the entries; for a banned investor the
    // entries stay disabled and the warning icon shows.
    void EnableControls();
    void DisableControls();
};
