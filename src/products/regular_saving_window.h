#pragma once
// The regular savings window (TForm74).
#include "platform/window_base.h"

class TForm74 : public platform::WindowBase {
public:
    explicit TForm74(QWidget* parent = nullptr);

    // "Deposit", "Preview", "Fiat chart", "Balance", "Settings", "Fees".
    platform::MenuEntries menu;
    // "Withdraw": open only while the investor is not banned.
    platform::MenuEntry withdraw;
    platform::ClickLabel* warningIcon = nullptr;
    platform::ConnectionIcon* Image13 = nullptr;
    platform::ClickLabel* Image4 = nullptr;  // close

    void EnableControls();
    void DisableControls();
    // Closes the window (also run by the log-out).
    void Image4Click();
};
