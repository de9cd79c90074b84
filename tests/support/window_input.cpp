/*
 * Plays a person's mouse and keyboard on the program's windows and fails the running test when the
 * input could not have worked by hand. Clicks go through mouse(), keys through keyStroke(), and
 * both end in delivered(), which sends the event to the QWindow and counts whether it arrived, so
 * a window blocked by a modal one shows up as a failure. The larger gestures (choosing in a box,
 * Tab, a popup, minimising) are built from these and then check the outcome. Input functions
 * return false after reporting a test failure, so callers can chain them with &&; takesClick()
 * only answers and reports nothing.
 */
#include "support/window_input.h"

#include "platform/window_base.h"
#include "support/guard.h"
#include "support/wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

namespace testing_support {

QString testsCall(const std::source_location& where) {
    return QStringLiteral("the test's call at %1:%2")
        .arg(QFileInfo(QString::fromUtf8(where.file_name())).fileName())
        .arg(where.line());
}

namespace {

// Counts the events of one type that reach a window (the window system
// hands them to the QWindow before any widget sees them).
class Arrivals final : public QObject {
public:
    explicit Arrivals(QEvent::Type type) : type_(type) {}
    int count = 0;
protected:
    // Returning false lets the event travel on, so counting never changes what the window does
    // with it.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == type_) ++count;
        return false;
    }
private:
    QEvent::Type type_;
};

// The reasons of the focus-in events that reach a widget.
class FocusIns final : public QObject {
public:
    explicit FocusIns(QWidget* w) : w_(w) { w->installEventFilter(this); }
    ~FocusIns() override {
        // The widget may be gone by now; the QPointer is null then, and there is nothing to take
        // the filter from.
        if (w_) w_->removeEventFilter(this);
    }
    QList<Qt::FocusReason> reasons;
protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) reasons << static_cast<QFocusEvent*>(e)->reason();
        return false;
    }
private:
    QPointer<QWidget> w_;
};

// Looks through the top-level widgets for the one shown in this QWindow. Null when there is no
// window or when none of them owns it.
QWidget* widgetOf(const QWindow* window) {
    if (!window) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) return w;
    return nullptr;
}

std::string named(const QWidget* w) { return widgetPath(w).toStdString(); }

// Runs `deliver` on the window of `w` and tells whether an event of `type` reached it.
bool delivered(QWidget* w, QEvent::Type type, const char* what, const std::function<void(QWindow*)>& deliver) {
    // Works on the top-level window, since that is where the window system hands input in. A true
    // result means the event reached the window, not that the widget acted on it, so callers that
    // need an effect check it themselves.
    QWidget* top = w->window();
    QWindow* handle = top->windowHandle();
    if (!handle || !handle->isVisible()) {
        ADD_FAILURE() << "the " << what << " for " << named(w) << " has no window to go to: " << named(top) << " is not showing";
        return false;
    }
    // The blocker and the names are taken before the input is sent, so that the message describes
    // the state the input met and not one it brought about.
    const QWidget* blocker = blockerOf(top);
    const std::string window = named(top), blocking = blocker ? named(blocker) : std::string();
    Arrivals arrivals(type);
    // The input may close and destroy the window; the filter is removed only while the window
    // still exists.
    QPointer<QWindow> guard(handle);
    handle->installEventFilter(&arrivals);
    deliver(handle);
    if (guard) guard->removeEventFilter(&arrivals);
    if (arrivals.count > 0) return true;
    ADD_FAILURE() << "the " << what << " for " << named(w) << " was dropped: " << window << " takes no input"
                  << (blocking.empty() ? std::string() : " while " + blocking + " runs modally");
    return false;
}

// Refuses a click that a hand could not make: on a hidden widget, outside the window, or where
// something else lies on top. The step is opened before the null check, which works because
// widgetPath() accepts null.
bool mouse(QWidget* w, QPoint pos, Qt::KeyboardModifiers modifiers, bool twice, const std::source_location& where) {
    const Step step((twice ? QStringLiteral("the double click on ") : QStringLiteral("the click on ")) + widgetPath(w), where);
    if (!w) {
        ADD_FAILURE() << "a click on a widget that does not exist";
        return false;
    }
    if (!w->isVisible()) {
        ADD_FAILURE() << "a click on " << named(w) << ", which is not showing";
        return false;
    }
    QWidget* top = w->window();
    // A null point asks for the centre. QPoint(0, 0) is the null point, so the exact top left
    // corner cannot be asked for.
    if (pos.isNull()) pos = w->rect().center();
    // The event goes to the top-level window, so the point is turned into its coordinates: a 100 x
    // 24 widget at (20, 30) has its centre at (49, 11), which becomes (69, 41).
    const QPoint local = w->mapTo(top, pos);
    if (!top->rect().contains(local)) {
        ADD_FAILURE() << "a click on " << named(w) << " outside its window";
        return false;
    }
    // childAt() gives the innermost child at the point. A hit on a part of the widget itself is
    // fine; a hit on anything else means that the click would go to that other widget.
    if (QWidget* hit = top->childAt(local); hit && hit != w && !w->isAncestorOf(hit)) {
        ADD_FAILURE() << "a click on " << named(w) << " lands on " << named(hit) << ", which covers it";
        return false;
    }
    return delivered(w, QEvent::MouseButtonPress, "click", [&](QWindow* handle) {
        if (twice) QTest::mouseDClick(handle, Qt::LeftButton, modifiers, local);
        else QTest::mouseClick(handle, Qt::LeftButton, modifiers, local);
    });
}

// Keys go to the window and from there to its focus widget, so the target must be that widget or
// be related to it. The focus may sit inside the target (the line edit of an editable box) or
// around it (a view that holds the focus for its viewport).
bool hasFocusFor(QWidget* w) {
    const QWidget* focus = w->window()->focusWidget();
    if (focus && (focus == w || w->isAncestorOf(focus) || focus->isAncestorOf(w))) return true;
    ADD_FAILURE() << "keys for " << named(w) << " would go to " << (focus ? named(focus) : std::string("no widget"))
                  << " (click into it first)";
    return false;
}

// The focus is checked before sending, because delivered() sees only that the window got the key
// and would also count one that ended up in another widget.
bool keyStroke(QWidget* w, const std::function<void(QWindow*)>& press) {
    if (!w || !w->isVisible()) {
        ADD_FAILURE() << "keys for " << (w ? named(w) : std::string("a widget that does not exist")) << ", which is not showing";
        return false;
    }
    if (!hasFocusFor(w)) return false;
    return delivered(w, QEvent::KeyPress, "key", press);
}

} // namespace

// Gives "window.widget" for messages, with the class name where the window has no object name. For
// the viewport of a list "orders" in a window "Main" the result is "Main.orders"; for the window
// itself it is "Main".
QString widgetPath(const QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    const QWidget* top = w->window();
    const auto nameOf = [](const QWidget* x) {
        return x->objectName().isEmpty() ? QString::fromLatin1(x->metaObject()->className()) : x->objectName();
    };
    if (w == top) return nameOf(top);
    // An inner part Qt names itself (a list's viewport) goes by the widget it belongs to.
    const QWidget* named = w;
    // Climbs past nameless widgets and Qt's own "qt_" parts. When nothing on the way up has a
    // name, the climb ends at the window and the window's name stands alone.
    while (named != top && named->parentWidget() &&
           (named->objectName().isEmpty() || named->objectName().startsWith(QLatin1String("qt_"))))
        named = named->parentWidget();
    return nameOf(top) + (named == top ? QString() : QLatin1Char('.') + nameOf(named));
}

// Null means not blocked, and also that the window has no handle yet or that the modal window
// belongs to no top-level widget. A window opened on top of the modal one counts as its descendant
// through IncludeTransients and stays usable.
QWidget* blockerOf(const QWidget* window) {
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    QWindow* modal = QGuiApplication::modalWindow();
    if (!handle || !modal || modal == handle || modal->isAncestorOf(handle, QWindow::IncludeTransients)) return nullptr;
    return widgetOf(modal);
}

bool click(QWidget* w, QPoint pos, Qt::KeyboardModifiers modifiers, const std::source_location& where) {
    return mouse(w, pos, modifiers, false, where);
}

bool doubleClick(QWidget* w, QPoint pos, const std::source_location& where) { return mouse(w, pos, {}, true, where); }

// Aims at the indicator and not at the widget's centre: a check box or radio button reacts only
// over its indicator and label, so in one 300 wide with a short label the centre can lie on dead
// space. A null box goes to click(), which reports it.
bool tick(QAbstractButton* box, const std::source_location& where) {
    if (!box) return click(box, {}, {}, where);
    QStyleOptionButton option;
    option.initFrom(box);
    const QStyle::SubElement indicator =
        qobject_cast<QRadioButton*>(box) ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
    return click(box, box->style()->subElementRect(indicator, &option, box).center(), {}, where);
}

bool clickIndex(QAbstractItemView* view, const QModelIndex& index, const std::source_location& where) {
    if (!view || !index.isValid()) {
        ADD_FAILURE() << "a click on a row that does not exist" << (view ? " in " + named(view) : std::string());
        return false;
    }
    // Scrolling comes first because visualRect() depends on the scroll position. Its result is in
    // viewport coordinates, which is why the click below goes to the viewport and not to the view.
    view->scrollTo(index);
    // On the part of the row that shows (a list wider than the popup of a
    // narrow box shows only its start).
    const QRect shown = view->visualRect(index) & view->viewport()->rect();
    // A row 600 wide in a viewport 120 wide is clicked at x = 59, the middle of the visible part,
    // and not at 299. If no part shows, the row's own centre is used and left to the checks in
    // mouse().
    return click(view->viewport(), shown.isEmpty() ? view->visualRect(index).center() : shown.center(), {}, where);
}

// A null list or a row out of range both turn into an invalid index, which clickIndex() reports as
// a row that does not exist.
bool clickRow(QListWidget* list, int row, const std::source_location& where) {
    return clickIndex(list, list ? list->model()->index(row, 0) : QModelIndex(), where);
}

bool clickRow(QTableWidget* grid, int row, int column, const std::source_location& where) {
    return clickIndex(grid, grid ? grid->model()->index(row, column) : QModelIndex(), where);
}

bool clickTab(QTabWidget* tabs, int index, const std::source_location& where) {
    QTabBar* bar = tabs ? tabs->tabBar() : nullptr;
    // The range is checked here because tabRect() gives an empty rectangle for an unknown index.
    // Its centre is (0, 0), which mouse() would take as a request for the middle of the bar,
    // possibly clicking another tab.
    if (!bar || index < 0 || index >= bar->count()) {
        ADD_FAILURE() << "a click on a tab that does not exist";
        return false;
    }
    return click(bar, bar->tabRect(index).center(), {}, where);
}

bool key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers modifiers, const std::source_location& where) {
    const Step step(QStringLiteral("the key %1 for %2").arg(QKeySequence(k | modifiers).toString(), widgetPath(w)), where);
    return keyStroke(w, [&](QWindow* handle) { QTest::keyClick(handle, k, modifiers); });
}

// Each character is a key stroke of its own, with the focus and the window checked again. If a
// character moves the focus away or opens a modal window, typing stops there with false and the
// characters before it stay typed. An empty text sends nothing and gives true.
bool type(QWidget* w, const QString& text, const std::source_location& where) {
    const Step step(QStringLiteral("the typing of \"%1\" into %2").arg(text, widgetPath(w)), where);
    for (const QChar ch : text) {
        const bool typed = keyStroke(w, [&](QWindow* handle) {
            // Printable ASCII goes out as a real key. Any other character, such as U+00E9, is sent
            // as an unknown key that carries the character as its text.
            if (ch.unicode() < 0x80 && ch.isPrint()) QTest::keyClick(handle, char(ch.unicode()));
            else QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        });
        if (!typed) return false;
    }
    return true;
}

// The order matters: the click brings the focus that key() insists on, and Ctrl+A selects the old
// content so that the first character typed replaces it.
bool retype(QWidget* box, const QString& text, const std::source_location& where) {
    return click(box, {}, {}, where) && key(box, Qt::Key_A, Qt::ControlModifier, where) && type(box, text, where);
}

bool choose(QComboBox* box, const QString& text, const std::source_location& where) {
    if (!box) return click(box, {}, {}, where);
    const Step step(QStringLiteral("the choice of \"%1\" in %2").arg(text, widgetPath(box)), where);
    // An editable box takes the text by typing, so the text need not be among its items.
    if (box->isEditable()) return retype(box, text, where);
    // The match is exact, including case. When several items share the text, the first one is
    // chosen.
    const int item = box->findText(text);
    if (item < 0) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        ADD_FAILURE() << named(box) << " offers no \"" << text.toStdString() << "\" (" << items.join(QStringLiteral(", ")).toStdString()
                      << ")";
        return false;
    }
    return choose(box, item, where);
}

bool choose(QComboBox* box, int item, const std::source_location& where) {
    if (!box) return click(box, {}, {}, where);
    const Step step(QStringLiteral("the choice of item %1 in %2").arg(item).arg(widgetPath(box)), where);
    if (item < 0 || item >= box->count()) {
        ADD_FAILURE() << named(box) << " has no item " << item << " (" << box->count() << " items)";
        return false;
    }
    // Read now for the messages below, since the choice may lead the program to refill the box.
    const QString text = box->itemText(item);
    if (!click(box, {}, {}, where)) return false;
    QAbstractItemView* list = box->view();
    // click() tells only that the window got the press. A disabled box gets that far too and opens
    // nothing.
    if (!list->isVisible()) {
        ADD_FAILURE() << "a click on " << named(box) << " did not open its list";
        return false;
    }
    // The open list ignores a release within the double-click time of its
    // opening (the opening click's own release): a hand takes that long too.
    // What ends that time is the list's own timer, started by the opening
    // click; a timer of ours started after it, longer, runs after it has run
    // (however late a loaded machine runs them), so the list takes the click.
    bool listTakesClicks = false;
    QTimer afterOpening;
    afterOpening.setSingleShot(true);
    QObject::connect(&afterOpening, &QTimer::timeout, [&listTakesClicks] { listTakesClicks = true; });
    // With a double-click time of 400 ms this fires after 450 ms, well inside the 10000 ms allowed
    // below.
    afterOpening.start(QApplication::doubleClickInterval() + 50);
    if (!waitUntil([&listTakesClicks] { return listTakesClicks; }, 10000, where)) {
        ADD_FAILURE() << "the list of " << named(box) << " was never ready for the choice of \"" << text.toStdString() << "\"";
        return false;
    }
    // The index is built from the box's own column and root, so that it names the entry the box
    // shows as this item.
    if (!clickIndex(list, box->model()->index(item, box->modelColumn(), box->rootModelIndex()), where)) return false;
    // The choice ends once the list has closed: a click while it still shows
    // would only close it, as a person's does.
    if (!waitUntil([list] { return !list->isVisible(); }, 10000, where)) {
        ADD_FAILURE() << "the list of " << named(box) << " did not close after the choice of \"" << text.toStdString() << "\"";
        return false;
    }
    // Compares the end state, so it also fails when the program answers the choice by setting the
    // box to another item.
    if (box->currentIndex() != item) {
        ADD_FAILURE() << "clicking \"" << text.toStdString() << "\" in the list of " << named(box) << " chose \""
                      << box->currentText().toStdString() << "\"";
        return false;
    }
    return true;
}

bool bringToFront(QWidget* w, const std::source_location& where) {
    const Step step(QStringLiteral("the activation of %1").arg(widgetPath(w)), where);
    QWidget* top = w ? w->window() : nullptr;
    if (!top || !top->isVisible() || !top->windowHandle()) {
        ADD_FAILURE() << "the activation of " << (w ? named(w) : std::string("a widget that does not exist"))
                      << ", whose window is not showing";
        return false;
    }
    // Through the platform, as a window manager asks for it.
    top->activateWindow();
    // activateWindow() only asks for the activation, which arrives later as an event, hence the
    // wait with events running.
    if (waitUntil([top] { return QApplication::activeWindow() == top; }, 5000)) return true;
    ADD_FAILURE() << named(top) << " did not become the active window (" << named(QApplication::activeWindow()) << " is)";
    return false;
}

bool leaveAndComeBack(QWidget* w, const std::source_location& where) {
    const Step step(QStringLiteral("another program, then %1 again").arg(widgetPath(w)), where);
    // Another program's window (none of this program's windows: any of them
    // may be hidden or blocked by a modal one).
    QWidget other;
    other.setObjectName(QStringLiteral("AnotherProgram"));
    other.resize(120, 80);
    other.show();
    if (!bringToFront(&other, where)) return false;
    const bool back = bringToFront(w, where);
    // Hidden only after the window has been activated again, so that its activation comes from
    // bringToFront() and not from this window's disappearing.
    other.hide();
    QApplication::processEvents();
    return back;
}

bool minimiseAndRestore(QWidget* w, const std::source_location& where) {
    const Step step(QStringLiteral("%1 minimised and restored").arg(widgetPath(w)), where);
    QWidget* top = w ? w->window() : nullptr;
    if (!top || !top->isVisible()) {
        ADD_FAILURE() << "minimise " << (top ? named(top) : std::string("a window that does not exist")) << ", which is not showing";
        return false;
    }
    // A spontaneous hide and show reach the window and its controls (Qt sends
    // them at the change of the window's state, as at the window system's).
    int hidden = 0, shown = 0;
    // Counts only spontaneous events, those Qt marks as coming from the window system; the
    // program's own hide() and show() calls do not count.
    struct Watch : QObject {
        int &hidden, &shown;
        Watch(int& h, int& s) : hidden(h), shown(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->spontaneous() && e->type() == QEvent::Hide) ++hidden;
            if (e->spontaneous() && e->type() == QEvent::Show) ++shown;
            return false;
        }
    } watch(hidden, shown);
    top->installEventFilter(&watch);
    const Qt::WindowStates before = top->windowState();
    // The other state bits survive the round trip: a maximised, active window goes to maximised
    // plus minimised and back to maximised. The active bit is left out because setting it would
    // also ask for activation.
    top->setWindowState((before & ~Qt::WindowActive) | Qt::WindowMinimized);
    QApplication::processEvents();
    top->setWindowState(before & ~(Qt::WindowMinimized | Qt::WindowActive));
    QApplication::processEvents();
    top->removeEventFilter(&watch);
    if (hidden == 0 || shown == 0 || !top->isVisible() || top->isMinimized()) {
        ADD_FAILURE() << named(top) << " was not minimised and restored (" << hidden << " hidden, " << shown << " shown)";
        return false;
    }
    return true;
}

// Puts the focus on the control before the target, presses Tab once and checks that the focus
// arrived by that key. This tests the real tab order, which setting the focus directly would
// bypass.
bool tabInto(QWidget* w, const std::source_location& where) {
    const Step step(QStringLiteral("Tab into %1").arg(widgetPath(w)), where);
    if (!w || !w->isVisible()) {
        ADD_FAILURE() << "Tab into " << (w ? named(w) : std::string("a widget that does not exist")) << ", which is not showing";
        return false;
    }
    if (!(w->focusPolicy() & Qt::TabFocus)) {
        ADD_FAILURE() << named(w) << " takes no focus by Tab";
        return false;
    }
    QWidget* top = w->window();
    // Focus-in events are sent only in the active window; elsewhere the check at the end would
    // find no reason recorded.
    if (QApplication::activeWindow() != top) {
        ADD_FAILURE() << "Tab into " << named(w) << ": " << named(top) << " is not the active window ("
                      << named(QApplication::activeWindow()) << " is)";
        return false;
    }
    // The nearest control before it that Tab reaches (the view's own parts
    // and controls that hand their focus to another aside).
    QWidget* before = nullptr;
    // The focus chain is a ring, so the walk ends when it comes back to the target. In that case
    // no other control qualifies and "before" stays null.
    for (QWidget* p = w->previousInFocusChain(); p && p != w; p = p->previousInFocusChain())
        if (p->window() == top && p->isVisible() && p->isEnabled() && (p->focusPolicy() & Qt::TabFocus) && !p->focusProxy() &&
            !w->isAncestorOf(p) && !p->isAncestorOf(w)) {
            before = p;
            break;
        }
    if (before) {
        // Given a reason other than Tab, so that this preparation cannot be mistaken for the key
        // press under test.
        before->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        if (top->focusWidget() != before) {
            ADD_FAILURE() << named(before) << ", before " << named(w) << " in the tab order, takes no focus";
            return false;
        }
    } else if (QWidget* focus = top->focusWidget()) {
        // The only control Tab reaches: the focus stands on none of the window's controls.
        focus->clearFocus();
        QApplication::processEvents();
    }
    // Installed after the preparation, so it records only what the Tab press causes.
    const FocusIns focusIns(w);
    // With no control before the target nothing holds the focus, and keyStroke() would refuse the
    // key, so it goes straight to the window.
    const bool pressed = before ? keyStroke(before, [](QWindow* handle) { QTest::keyClick(handle, Qt::Key_Tab); })
                                : delivered(top, QEvent::KeyPress, "key", [](QWindow* handle) { QTest::keyClick(handle, Qt::Key_Tab); });
    if (!pressed) return false;
    QApplication::processEvents();
    // Both parts are needed: the focus must rest on the target, and it must have come there by Tab
    // and not through a setFocus() call of the program with another reason.
    if (top->focusWidget() == w && focusIns.reasons.contains(Qt::TabFocusReason)) return true;
    ADD_FAILURE() << "Tab from " << (before ? named(before) : named(top)) << " went to " << named(top->focusWidget()) << ", not to "
                  << named(w);
    return false;
}

// Reproduces what a control sees when a context menu opened over it is dismissed: the focus comes
// back with the popup reason. The control must hold the focus in the active window beforehand, or
// there would be nothing to give back.
bool popupClosedOver(QWidget* w, const std::source_location& where) {
    const Step step(QStringLiteral("a popup closed over %1").arg(widgetPath(w)), where);
    QWidget* top = w ? w->window() : nullptr;
    if (!top || !w->isVisible() || top->focusWidget() != w) {
        ADD_FAILURE() << "a popup over " << (w ? named(w) : std::string("a widget that does not exist"))
                      << ", which is not showing or holds no focus";
        return false;
    }
    if (QApplication::activeWindow() != top) {
        ADD_FAILURE() << "a popup over " << named(w) << ": " << named(top) << " is not the active window ("
                      << named(QApplication::activeWindow()) << " is)";
        return false;
    }
    const FocusIns focusIns(w);
    QMenu menu(top);
    menu.addAction(QStringLiteral("Copy"));
    // popup() returns at once, where exec() would block here and the Escape below would never be
    // sent.
    menu.popup(w->mapToGlobal(w->rect().center()));
    if (!waitUntil([&menu] { return menu.isVisible() && menu.windowHandle(); }, 5000)) {
        ADD_FAILURE() << "the popup over " << named(w) << " did not open";
        return false;
    }
    // Sent without delivered(), because the wait for the menu to close already proves that the key
    // had its effect.
    QTest::keyClick(menu.windowHandle(), Qt::Key_Escape);
    if (!waitUntil([&menu] { return !menu.isVisible(); }, 5000)) {
        ADD_FAILURE() << "Escape did not close the popup over " << named(w);
        return false;
    }
    QApplication::processEvents();
    if (!focusIns.reasons.contains(Qt::PopupFocusReason) || top->focusWidget() != w) {
        ADD_FAILURE() << "the focus went to " << named(top->focusWidget()) << " when the popup over " << named(w) << " closed";
        return false;
    }
    // The window system gives the window its activation back, as a window
    // manager does once the popup is gone.
    if (QApplication::activeWindow() != top) top->activateWindow();
    if (waitUntil([top] { return QApplication::activeWindow() == top; }, 5000)) return true;
    ADD_FAILURE() << named(top) << " is not the active window again after the popup";
    return false;
}

// Finds out by a real click whether the window accepts input now. A blocked window is a valid
// answer here, so the result is plain false with no test failure.
bool takesClick(QWidget* window, const std::source_location& where) {
    const Step step(QStringLiteral("the check that %1 takes a click").arg(widgetPath(window)), where);
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || !window->isVisible()) return false;
    // A spot with no command: the window's background, a frame or a label that takes no clicks.
    const auto inert = [](QWidget* hit) {
        if (!hit) return true;
        // Ruled out before the wider QLabel test, since a click on one of these could start a
        // command.
        if (qobject_cast<platform::ClickLabel*>(hit) || qobject_cast<platform::PictureLabel*>(hit)) return false;
        // The exact class name is compared because many working controls, such as lists and text
        // boxes, derive from QFrame and a cast would let them all through.
        const QString kind = QString::fromLatin1(hit->metaObject()->className());
        return qobject_cast<QLabel*>(hit) || kind == QLatin1String("QFrame") || kind == QLatin1String("QWidget");
    };
    QPoint spot(-1, -1);
    // Tries points 5 pixels apart, row by row from (2, 2), and stops at the first harmless one. A
    // negative x marks "none yet"; if it stays so, no click is sent and the answer is false.
    for (int y = 2; y < window->height() && spot.x() < 0; y += 5)
        for (int x = 2; x < window->width() && spot.x() < 0; x += 5)
            if (inert(window->childAt(x, y))) spot = QPoint(x, y);
    if (spot.x() < 0) return false;
    Arrivals arrivals(QEvent::MouseButtonPress);
    QPointer<QWindow> guard(handle);
    handle->installEventFilter(&arrivals);
    QTest::mouseClick(handle, Qt::LeftButton, {}, spot);
    if (guard) guard->removeEventFilter(&arrivals);
    return arrivals.count > 0;
}

// Builds "window/owner.timer": a timer "poll" on a widget "list" in the window "Main" gives
// "Main/list.poll". With a parent "feed" that is no widget the window part is empty, "/feed.poll",
// and without a parent the key is "/.poll". The timer must not be null.
QString followerKey(const QTimer* timer) {
    const QWidget* owner = qobject_cast<const QWidget*>(timer->parent());
    const QString ownerName = timer->parent() ? timer->parent()->objectName() : QString();
    return (owner ? owner->window()->objectName() : QString()) + QLatin1Char('/') + ownerName + QLatin1Char('.') +
           timer->objectName();
}

} // namespace testing_support
