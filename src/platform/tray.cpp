#include "platform/tray.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace platform {

namespace {

const QLatin1String kTrayWindowName("QSystemTrayIconSys");

struct Hidden {
    QPointer<QWidget> window;
    Qt::WindowStates before;   // its state before, without minimised
    bool wasMinimised = false; // minimised before: stays so
};

struct TrayState {
    QList<Hidden> hidden;
    QPointer<QWidget> active;  // the active window when the program went to the tray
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

// A window that a modal run does not block: Qt leaves popup windows out of
// its modal blocking. Only the window system's side of the tray window
// changes; the widget (and what it draws) stays as it is.
void takeClicksThroughModalRuns(QWidget* w) {
    QWindow* handle = w ? w->windowHandle() : nullptr;
    if (!handle || handle->type() == Qt::Popup) return;
    handle->setFlags((handle->flags() & ~Qt::WindowType_Mask) | Qt::Popup);
}

class TrayWindowWatch final : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Before it shows (Polish comes after the window system's window is
        // made), and at every showing.
        // The receiver first: an event for an object that is no widget may
        // have been built by another thread (a hand-off) and is read only by
        // its receiver.
        if (o->isWidgetType() && (e->type() == QEvent::Polish || e->type() == QEvent::Show) &&
            isTrayWindow(static_cast<QWidget*>(o)))
            takeClicksThroughModalRuns(static_cast<QWidget*>(o));
        return false;
    }
};

} // namespace

void hideToTray() {
    TrayState& s = trayState();
    if (s.hidden.isEmpty()) s.active = QApplication::activeWindow();
    const QList<QWidget*> shown = shownProgramWindows();
    for (QWidget* w : shown) {
        bool noted = false;
        for (const Hidden& h : s.hidden) noted = noted || h.window == w;
        if (!noted) s.hidden.append({w, w->windowState() & ~(Qt::WindowMinimized | Qt::WindowActive), w->isMinimized()});
    }
    for (QWidget* w : shown)
        if (!w->isMinimized()) w->showMinimized();
}

void restoreFromTray() {
    TrayState& s = trayState();
    const QList<Hidden> hidden = std::exchange(s.hidden, {});
    const QPointer<QWidget> active = std::exchange(s.active, nullptr);
    QWidget* first = nullptr;
    if (hidden.isEmpty()) {
        const QList<QWidget*> shown = shownProgramWindows();
        bool allMinimised = !shown.isEmpty();
        for (QWidget* w : shown) allMinimised = allMinimised && w->isMinimized();
        for (QWidget* w : shown) {
            if (allMinimised) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            if (!first && !w->isMinimized()) first = w;
        }
    } else {
        for (const Hidden& h : hidden) {
            if (!h.window || h.wasMinimised) continue;
            // A shown window comes back as it was; a closed one only forgets
            // that it was minimised.
            if (h.window->isMinimized()) h.window->setWindowState(h.before);
            if (!first && h.window->isVisible()) first = h.window;
        }
    }
    QWidget* front = QApplication::activeModalWidget();
    if (!front || !front->isVisible() || front->isMinimized())
        front = active && active->isVisible() && !active->isMinimized() ? active.data() : first;
    if (!front) return;
    front->raise();
    front->activateWindow();
}

bool isTrayWindow(const QWidget* w) { return w && w->isWindow() && w->objectName() == kTrayWindowName; }

void keepTrayClickable() {
    static QPointer<TrayWindowWatch> watch;
    if (!watch && qApp) {
        watch = new TrayWindowWatch;
        watch->setParent(qApp);
        qApp->installEventFilter(watch);
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        if (isTrayWindow(top)) takeClicksThroughModalRuns(top);
}

} // namespace platform
