#pragma once
// The "Blockchain fees & minimal withdrawals" window (TForm51): the
// recommended coins, the blockchain fees and the service's own fees.
#include "platform/window_base.h"

class QStackedWidget;

class TForm51 : public platform::WindowBase {
public:
    explicit TForm51(QWidget* parent = nullptr);

    QStackedWidget* CardPanel1 = nullptr;
    // "Recommended", "Blockchain fees", "Quillmont fees" (picture and caption each).
    platform::MenuEntries menu;
    // The connection-problem icon (hidden at start; a click opens the alert).
    platform::ConnectionIcon* Image38 = nullptr;

    // Enables the card panel and the menu entries; nothing else (safe while hidden).
    void EnableControls();
    // Disables the same controls.
    void DisableControls();
};
