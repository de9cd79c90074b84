/*
 * Positions a toolbar window over its menu and brings that menu forward again after an accepted
 * close. A show made by the program rearms the close guard and places the window; CloseCommand
 * lifts the guard before closing. The menu is looked up anew each time, and without one the
 * placing or raising is skipped.
 */
#include "products/product_toolbar.h"
#include "platform/read_state.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QTimer>

QPoint placeOverMenu(const QSize& size, const QRect& menu, int screenHeight) {
    int top = menu.top();
    // With a 1000-pixel screen, a menu at top 850 and height 100, and a 127-pixel toolbar, 23
    // pixels remain, so top becomes 823.
    if (screenHeight - menu.top() - size.height() <= 50) top = menu.top() + menu.height() - size.height();
    if (top < 0) top = 0;
    int left = menu.left() + menu.width() / 2 - size.width() / 2;
    if (left <= 0) left = 0;
    return {left, top};
}

ProductToolbar::ProductToolbar(const QString& componentName, const QString& openingSentence, QWidget* parent)
    : platform::WindowBase(componentName, parent) {
    setOpeningLog(openingSentence);
    setClientSize(742, 127);
    Timer1 = platform::followWhileShown(this, 60000, QStringLiteral("Timer1"), [this] { followPass(); });
    setClosePredicate([this] { return ClosePriznak == 1; });
    column = new QVBoxLayout(body());
    commandRow = new QHBoxLayout;
    column->addLayout(commandRow);
    commandRow->addStretch(1);
    closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    commandRow->addWidget(closeCommand, 0, Qt::AlignBottom);
    connect(closeCommand, &platform::ClickLabel::clicked, this, [this] { CloseCommand(); });
}

void ProductToolbar::CloseCommand() {
    // Must precede close(), since the close predicate refuses while this is 0.
    ClosePriznak = 1;
    close();
}

void ProductToolbar::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore, and keeps the current
    // position.
    if (e->spontaneous()) return;
    ClosePriznak = 0;
    if (QWidget* menu = businessMenu ? businessMenu() : nullptr) {
        const QScreen* s = menu->screen() ? menu->screen() : QGuiApplication::primaryScreen();
        const int screenHeight = s ? s->geometry().height() : 0;
        const QRect visible = platform::visibleGeometry(this);
        platform::moveVisibleTo(this, placeOverMenu(visible.size(), platform::visibleGeometry(menu), screenHeight));
    }
}

void ProductToolbar::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    // After a refused close the toolbar stays, so the menu must not be raised.
    if (!e->isAccepted()) return;
    if (QWidget* menu = businessMenu ? businessMenu() : nullptr) {
        menu->show();
        menu->raise();
        menu->activateWindow();
    }
}
