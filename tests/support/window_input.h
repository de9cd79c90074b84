#pragma once
// Input delivered through the window system as a person's is: the mouse moves
// over a control of a shown window, and the window system sends the enter and
// leave events to the controls it passes, as it does for a real mouse (the
// handlers of the controls are never called directly).
#include <QApplication>
#include <QCursor>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testing_support {

// The mouse moves to `at` in `window` (its coordinates): the platform's
// cursor moves there (which is where the window system looks for the control
// under the mouse when a control shows, hides or goes), and the window gets
// the move.
inline void moveMouse(QWindow* window, const QPoint& at) {
    QCursor::setPos(window->mapToGlobal(at));
    QApplication::processEvents();
    QTest::mouseMove(window, at);
}

// The mouse moves to `at` (coordinates of `w`; its centre when not given)
// through the window that shows `w`. False when `w` has no shown window.
inline bool moveMouseTo(QWidget* w, QPoint at = QPoint(-1, -1)) {
    if (!w || !w->isVisible()) return false;
    QWidget* top = w->window();
    QWindow* handle = top->windowHandle();
    if (!handle) return false;
    if (at == QPoint(-1, -1)) at = w->rect().center();
    moveMouse(handle, w->mapTo(top, at));
    return true;
}

// The mouse leaves every control of `window`: it moves to a corner of the
// window where no control lies (the shadow margin, the edge, a background),
// or just outside the window when every corner holds one. (QTest takes the
// point 0,0 for the window's centre.)
inline void moveMouseOff(QWidget* window) {
    if (!window || !window->isVisible() || !window->windowHandle()) return;
    const int w = window->width(), h = window->height();
    QPoint off(-1, -1);
    for (const QPoint p : {QPoint(1, 1), QPoint(w - 2, 1), QPoint(1, h - 2), QPoint(w - 2, h - 2)}) {
        const QWidget* at = window->childAt(p);
        // Nothing, or a container of controls rather than a control.
        if (!at || !at->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) {
            off = p;
            break;
        }
    }
    moveMouse(window->windowHandle(), off);
}

// The mouse leaves every window: the platform's cursor moves to `at` (a
// point of the screen off the windows, where it was before a test moved it).
inline void moveMouseAway(const QPoint& at) {
    QCursor::setPos(at);
    QApplication::processEvents();
}

} // namespace testing_support
