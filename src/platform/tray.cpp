#include "platform/tray.h"

#include "platform/modal_runs.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>

#if QT_CONFIG(xcb) && defined(QM_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#endif

namespace platform {

namespace {

const QLatin1String kTrayWindowName("QSystemTrayIconSys");

// How a window was when a hide to the tray minimised it.
struct Note {
    QPointer<QWidget> window;
    Qt::WindowStates before;   // its state before, without minimised
    bool wasMinimised = false; // minimised before: stays so
};

struct TrayState {
    QList<Note> notes;          // each of a window still minimised and shown since its hide
    QPointer<QWidget> active;   // the active window at the hide
    QList<QPointer<QWidget>> closedMinimised;  // hidden while minimised: opens normal
};

TrayState& trayState() {
    static TrayState s;
    return s;
}

bool isProgramWindow(const QWidget* w) {
    if (!w || !w->isWindow() || isTrayWindow(w)) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

QList<QWidget*> shownProgramWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && isProgramWindow(w)) out << w;
    return out;
}

void forgetNote(const QWidget* w) {
    trayState().notes.removeIf([w](const Note& n) { return !n.window || n.window == w; });
}

// Removes `w` from the windows hidden while minimised; true when it was one.
bool takeClosedMinimised(const QWidget* w) {
    QList<QPointer<QWidget>>& list = trayState().closedMinimised;
    const bool was = w && list.contains(w);
    list.removeIf([w](const QPointer<QWidget>& p) { return !p || p == w; });
    return was;
}

// A window that a modal run does not block: Qt leaves popup windows out of
// its modal blocking. Only the window system's side of the tray window
// changes; the widget (and what it draws) stays as it is.
void takeClicksThroughModalRuns(QWidget* w) {
    QWindow* handle = w ? w->windowHandle() : nullptr;
    if (!handle || handle->type() == Qt::Popup) return;
    handle->setFlags((handle->flags() & ~Qt::WindowType_Mask) | Qt::Popup);
}

// X11: the initial state of the window's WM_HINTS (ICCCM 4.1.2.4), which the
// window manager maps it in, made `minimised` or normal. Elsewhere nothing.
void matchInitialState(QWidget* w, bool minimised) {
#if QT_CONFIG(xcb) && defined(QM_HAVE_XCB)
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const WId id = w->internalWinId();
    if (!connection || !id) return;
    const auto window = static_cast<xcb_window_t>(id);
    constexpr uint32_t kStateHint = 1u << 1;
    constexpr uint32_t kNormalState = 1, kIconicState = 3;
    // flags, input, initial_state, icon pixmap, icon window, icon x, icon y,
    // icon mask, window group: the fields other than the state stay.
    std::array<uint32_t, 9> hints{};
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, uint32_t(hints.size()));
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32) {
            const int count = std::min<int>(xcb_get_property_value_length(reply) / 4, int(hints.size()));
            std::memcpy(hints.data(), xcb_get_property_value(reply), size_t(count) * 4);
        }
        std::free(reply);
    }
    const uint32_t state = minimised ? kIconicState : kNormalState;
    if ((hints[0] & kStateHint) && hints[2] == state) return;
    hints[0] |= kStateHint;
    hints[2] = state;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        uint32_t(hints.size()), hints.data());
    xcb_flush(connection);
#else
    Q_UNUSED(w);
    Q_UNUSED(minimised);
#endif
}

// A window about to show by the program's own call (before the window
// system maps it): one hidden while minimised opens normal, and its hint
// names the state it opens in.
void opening(QWidget* w) {
    const bool normalise = takeClosedMinimised(w) && w->isMinimized();
    const Qt::WindowStates state = normalise ? w->windowState() & ~Qt::WindowMinimized : w->windowState();
    matchInitialState(w, state.testFlag(Qt::WindowMinimized));
    if (normalise) w->setWindowState(state);
}

class ProgramWindowsWatch final : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The receiver first: an event for an object that is no widget may
        // have been built by another thread (a hand-off) and is read only by
        // its receiver.
        if (!o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow()) return false;
        switch (e->type()) {
        case QEvent::Polish:
            // Before it shows (Polish comes after the window system's window
            // is made), and at every showing.
            if (isTrayWindow(w)) takeClicksThroughModalRuns(w);
            break;
        case QEvent::Show:
            if (isTrayWindow(w)) takeClicksThroughModalRuns(w);
            else if (!e->spontaneous() && isProgramWindow(w)) opening(w);
            break;
        case QEvent::Hide:
            // Hidden by the program (a minimising hides spontaneously).
            if (e->spontaneous() || !isProgramWindow(w)) break;
            forgetNote(w);
            if (w->isMinimized() && !trayState().closedMinimised.contains(w)) trayState().closedMinimised << w;
            break;
        case QEvent::WindowStateChange:
            // Back from minimised, by whatever means: its note is spent.
            if (!w->isMinimized()) forgetNote(w);
            // A state given while hidden is the one it opens in.
            if (!w->isVisible()) takeClosedMinimised(w);
            break;
        default: break;
        }
        return false;
    }
};

} // namespace

void watchProgramWindows() {
    static QPointer<ProgramWindowsWatch> watch;
    if (!watch && qApp) {
        watch = new ProgramWindowsWatch;
        watch->setParent(qApp);
        qApp->installEventFilter(watch);
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        if (isTrayWindow(top)) takeClicksThroughModalRuns(top);
}

void hideToTray() {
    watchProgramWindows();
    TrayState& s = trayState();
    const QList<QWidget*> shown = shownProgramWindows();
    // What shows now; a window still minimised since an earlier hide keeps
    // that hide's note (its state before it).
    QList<Note> notes;
    for (QWidget* w : shown) {
        const auto earlier = std::find_if(s.notes.cbegin(), s.notes.cend(), [w](const Note& n) { return n.window == w; });
        if (earlier != s.notes.cend() && w->isMinimized()) notes << *earlier;
        else notes << Note{w, w->windowState() & ~(Qt::WindowMinimized | Qt::WindowActive), w->isMinimized()};
    }
    QWidget* active = QApplication::activeWindow();
    if (active || s.notes.isEmpty()) s.active = active;
    s.notes = notes;
    for (QWidget* w : shown)
        if (!w->isMinimized()) w->showMinimized();
}

void restoreFromTray() {
    TrayState& s = trayState();
    const QList<Note> notes = std::exchange(s.notes, {});
    const QPointer<QWidget> active = std::exchange(s.active, nullptr);
    QWidget* first = nullptr;
    if (notes.isEmpty()) {
        const QList<QWidget*> shown = shownProgramWindows();
        bool allMinimised = !shown.isEmpty();
        for (QWidget* w : shown) allMinimised = allMinimised && w->isMinimized();
        for (QWidget* w : shown) {
            if (allMinimised) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            if (!first && !w->isMinimized()) first = w;
        }
    } else {
        // A window closed meanwhile opens normal when it is shown again.
        for (const Note& n : notes) {
            if (!n.window || !n.window->isVisible() || n.wasMinimised) continue;
            if (n.window->isMinimized()) n.window->setWindowState(n.before);
            if (!first) first = n.window;
        }
    }
    // The running modal windows come back whatever was noted: the program
    // takes input only in the innermost.
    QWidget* modal = nullptr;
    for (QWidget* w : ModalRunWindows())
        if (w && w->isVisible()) {
            if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            modal = w;
        }
    QWidget* front = QApplication::activeModalWidget();
    if (front && front->isVisible()) {
        if (front->isMinimized()) front->setWindowState(front->windowState() & ~Qt::WindowMinimized);
    } else {
        front = modal;
    }
    if (!front) front = active && active->isVisible() && !active->isMinimized() ? active.data() : first;
    if (!front) return;
    front->raise();
    // The windows the running modal window opened take input with it (the
    // code window over the holdings that asked for the code): they come back
    // too, in front of it in the order they showed, the last one active.
    QWidget* input = front;
    if (front == modal)
        for (QWidget* w : WindowsOfInnermostRun()) {
            if (!isProgramWindow(w)) continue;
            if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->raise();
            input = w;
        }
    input->activateWindow();
}

void bringBack(QWidget* window) {
    if (!window) return;
    watchProgramWindows();
    if (!window->isVisible()) {
        // Shown from here: it opens normal (the watch un-minimises it before
        // the window system maps it).
        if (window->isMinimized() && !trayState().closedMinimised.contains(window))
            trayState().closedMinimised << window;
        window->show();
    }
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

bool isTrayWindow(const QWidget* w) { return w && w->isWindow() && w->objectName() == kTrayWindowName; }

} // namespace platform
