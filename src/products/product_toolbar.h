#pragma once
// The toolbars of the swap-balance and deposit-distribution accounts, shown
// over the Business solutions menu that opened them.
#include "platform/link.h"
#include "platform/window_base.h"

#include <functional>

class QTimer;
class QHBoxLayout;
class QVBoxLayout;

// Where a toolbar of `size` opens over the menu at `menu`: the menu's top
// edge, or, when 50 pixels or less would remain below the toolbar on a
// screen `screenHeight` high, raised so its bottom matches the menu's bottom
// (never above the screen's top); centred on the menu, 0 when that is not
// positive.
QPoint placeOverMenu(const QSize& size, const QRect& menu, int screenHeight);

class ProductToolbar : public platform::WindowBase {
    Q_OBJECT
public:
    ProductToolbar(const QString& componentName, const QString& openingSentence, QWidget* parent);

    // The window closes only while this is 1 (its own "Close" sets it).
    int ClosePriznak = 0;
    // The 60-second refresh (followPass) while the toolbar shows: a follow
    // timer (platform::followWhileShown).
    QTimer* Timer1 = nullptr;
    // The toolbar's refresh pass.
    virtual void Timer1Timer() = 0;
    // What Timer1 runs at each tick and restore: the refresh pass, unless the
    // toolbar reads it off the window thread instead.
    virtual void followPass() { Timer1Timer(); }
    // The Business solutions menu under the toolbar (registered by its owner).
    platform::Link<QWidget*()> businessMenu{this, "businessMenu"};
    // The row of commands (a toolbar adds its entries before the stretch)
    // and the Close caption at its end.
    QHBoxLayout* commandRow = nullptr;
    QVBoxLayout* column = nullptr;
    platform::ClickLabel* closeCommand = nullptr;

    // "Close": allows closing and closes.
    virtual void CloseCommand();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};
