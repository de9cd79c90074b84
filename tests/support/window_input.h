#pragma once
// Input as the window system delivers it. A click or a key goes to the
// top-level window of the widget (its QWindow), at the widget's position,
// through Qt's window-system interface: the window hands a click to the
// widget under the pointer and a key to its focus widget, and a window
// blocked by a modal one drops both, as it does for a person. A step whose
// click or key does not reach the widget fails the test, naming the window
// (and the modal window that blocks it): a widget not showing, one covered by
// another, a window that takes no input.
//
// Every function returns whether the input arrived, so that a step can stop
// the journey: ASSERT_TRUE(click(w->send.caption)). Each input is a step of
// the guard (support/guard.h), named with the widget and the caller's place:
// a modal run it starts that the test never ends fails the test naming it.
//
// The mouse moves the same way (moveMouse...): the window system sends the
// enter and leave events to the controls it passes, as for a real mouse.
//
// Input a test drives by a control's own call (a button's click(), a box's
// setText or setCurrentIndex) reaches the window's handlers through the
// control's signals, which the test application watches as delivered input
// (platform::TestInput). A window's handler a test runs itself, with no
// control to give it input (a timer's handler run now, a command of a window
// the test built without showing it), runs through handled(), which watches
// it the same way; tests/sources checks that no test calls one otherwise.
#include "support/guard.h"

#include <QApplication>
#include <QTimer>
#include <QCursor>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QString>
#include <Qt>

#include <source_location>
#include <utility>

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QListWidget;
class QModelIndex;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace testing_support {

// The window's object name, then the widget's ("Form93.StringGrid1"), for failures.
QString widgetPath(const QWidget* w);
// The top-level widget of the running modal window that keeps `window` from
// taking input, or nullptr when it takes input.
QWidget* blockerOf(const QWidget* window);

// "the test's call at order_ticket_test.cpp:114": how the guard names a handler
// the test runs itself.
QString testsCall(const std::source_location& where);

// A window's handler run by the test itself, as the investor's input would
// run it: a step of the guard, watched as a delivered event (a read it makes
// outside a named wait of its own fails the test). Returns what `call` does:
//     EXPECT_EQ(handled([&] { return w->Continue(); }), Status::Stored);
template <class Call>
decltype(auto) handled(Call&& call, const std::source_location& where = std::source_location::current()) {
    const Step step(testsCall(where), where);
    const platform::TestInput input(nullptr, testsCall(where));
    return std::forward<Call>(call)();
}

// A window's opening run by the test itself (its FormShow, as its show runs
// it): watched as handled() is, inside the opening's named wait as the show's
// is (platform::WaitFor::Opening).
template <class Call>
decltype(auto) asOpening(Call&& call, const std::source_location& where = std::source_location::current()) {
    return handled(
        [&]() -> decltype(auto) {
            const platform::NamedWait opening(platform::WaitFor::Opening);
            return std::forward<Call>(call)();
        },
        where);
}

// A left click on `w` at `pos` (its centre when null), widget coordinates.
bool click(QWidget* w, QPoint pos = {}, Qt::KeyboardModifiers modifiers = {},
           const std::source_location& where = std::source_location::current());
bool doubleClick(QWidget* w, QPoint pos = {}, const std::source_location& where = std::source_location::current());
// A click on the box of a check box or radio button (where a person ticks it).
bool tick(QAbstractButton* box, const std::source_location& where = std::source_location::current());
// A row of a list or a cell of a grid, scrolled into view and clicked.
bool clickIndex(QAbstractItemView* view, const QModelIndex& index, const std::source_location& where = std::source_location::current());
bool clickRow(QListWidget* list, int row, const std::source_location& where = std::source_location::current());
bool clickRow(QTableWidget* grid, int row, int column = 0, const std::source_location& where = std::source_location::current());
bool clickTab(QTabWidget* tabs, int index, const std::source_location& where = std::source_location::current());

// A key for `w`, which must hold the focus in its window (a click into it gives it).
bool key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = {},
         const std::source_location& where = std::source_location::current());
// The text typed key by key into `w`.
bool type(QWidget* w, const QString& text, const std::source_location& where = std::source_location::current());
// A box's text replaced as a person does: a click into it, everything
// selected, the new text typed, no Enter.
bool retype(QWidget* box, const QString& text, const std::source_location& where = std::source_location::current());
// An item of a combo box chosen as a person does: the box opened with a
// click and the item clicked in its list once the list takes clicks (the
// double-click time after its opening, by the list's own timer); done once
// the list has closed (an editable box: its text retyped).
bool choose(QComboBox* box, const QString& text, const std::source_location& where = std::source_location::current());
// The same for the item at `index` (where several items read alike).
bool choose(QComboBox* box, int index, const std::source_location& where = std::source_location::current());

// Focus as a person moves it. Each returns whether the focus arrived where
// the step says, and fails the test naming the window otherwise.
//
// The window system makes the window of `w` the active window, as a click on
// it or on the task bar does with a window manager: its focus control gets
// the focus back (Qt::ActiveWindowFocusReason).
bool bringToFront(QWidget* w, const std::source_location& where = std::source_location::current());
// The investor turns to another program and back: another window takes the
// activation, then the window of `w` is brought to the front again.
bool leaveAndComeBack(QWidget* w, const std::source_location& where = std::source_location::current());
// The window of `w` minimised and restored as the window system does it
// (its title bar's button, the task bar): the window and its controls are
// hidden and shown again spontaneously.
bool minimiseAndRestore(QWidget* w, const std::source_location& where = std::source_location::current());
// Tab into `w`, whose window is the active one: the focus stands on the
// control before it in its window's tab order (where the investor's work
// left it), and Tab takes it to `w` (Qt::TabFocusReason).
bool tabInto(QWidget* w, const std::source_location& where = std::source_location::current());
// A popup (a menu) opens over `w`, which holds the focus in the active
// window, and closes with Escape: the focus comes back to `w`
// (Qt::PopupFocusReason).
bool popupClosedOver(QWidget* w, const std::source_location& where = std::source_location::current());

// A follower timer by its window and the object it follows
// ("Form94/Frame1621.Timer1"), as tables of followers name it.
QString followerKey(const QTimer* timer);

// The top-level window of type W that is showing, if any.
template <class W>
W* showing() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<W*>(w); t && t->isVisible()) return t;
    return nullptr;
}

// Whether `window` takes a click: one on a spot of it where no command is,
// delivered as any other. No failure is added; the caller names the windows.
bool takesClick(QWidget* window, const std::source_location& where = std::source_location::current());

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
