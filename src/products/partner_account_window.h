#pragma once
// The common frame of the two partner product account windows, swap balance
// (TForm112) and deposit distribution (TForm126): card panel, side menu,
// connection-problem icon and the "Account is limited" warning.
#include "platform/window_base.h"

#include <QStringList>

class QStackedWidget;

class PartnerAccountWindow : public platform::WindowBase {
public:
    QStackedWidget* CardPanel1 = nullptr;
    platform::MenuEntries menu;
    platform::ClickLabel* warningIcon = nullptr;  // shown while the investor is banned
    platform::ConnectionIcon* Image38 = nullptr;

    // Enables the card panel and the entries; for a banned investor the
    // entries stay disabled and the warning icon shows.
    void EnableControls();
    void DisableControls();

protected:
    PartnerAccountWindow(const QString& componentName, const QStringList& menuCaptions, QWidget* parent);
};
