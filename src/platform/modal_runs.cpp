#include "platform/modal_runs.h"

#include "platform/window_base.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace platform {

namespace {

// Set on a window while it is tied to a running modal window by this module.
const char* const kTied = "qmTiedToModalRun";

struct Run {
    QPointer<QWidget> modal;
    QList<QPointer<QWidget>> showingBefore;  // blocked until the run ends
    QList<QPointer<QWidget>> shownDuring;    // tied to it, in the order they showed
    bool ended = false;  // EndModalRuns ended it; its loop has not returned yet
};

std::vector<Run>& runs() {
    static std::vector<Run> list;
    return list;
}

bool showingBeforeARun(const QWidget* window) {
    for (const Run& run : runs())
        if (!run.ended)
            for (const QPointer<QWidget>& w : run.showingBefore)
                if (w == window) return true;
    return false;
}

QWindow* handleOf(QWidget* window) {
    if (!window->windowHandle()) window->winId();  // creates the platform window
    return window->windowHandle();
}

// The transient parent the window has of its own: its parent's window.
QWindow* ownTransientParent(QWidget* window) {
    QWidget* parent = window->parentWidget();
    return parent ? parent->window()->windowHandle() : nullptr;
}

void tie(QWidget* window, QWidget* modal) {
    if (!window || !modal || window == modal) return;
    QWindow* own = handleOf(window);
    QWindow* running = handleOf(modal);
    if (!own || !running || own->transientParent() == running) return;
    if (!window->property(kTied).toBool() && running->isAncestorOf(own, QWindow::IncludeTransients)) return;
    own->setTransientParent(running);
    window->setProperty(kTied, true);
}

void untie(QWidget* window) {
    if (!window || !window->property(kTied).toBool()) return;
    window->setProperty(kTied, QVariant());
    if (QWindow* own = window->windowHandle()) own->setTransientParent(ownTransientParent(window));
}

// The innermost run whose window still exists and that was not ended.
Run* innermostRun() {
    for (auto it = runs().rbegin(); it != runs().rend(); ++it)
        if (it->modal && !it->ended) return &*it;
    return nullptr;
}

// Ties the window to the innermost run and remembers it there.
void tieToRun(QWidget* window, Run& run) {
    tie(window, run.modal);
    if (!run.shownDuring.contains(window)) run.shownDuring << window;
}

} // namespace

void EndWindow(QWidget* window) {
    if (auto* base = qobject_cast<WindowBase*>(window)) {
        base->endSession();
        return;
    }
    const QPointer<QWidget> w(window);
    if (!w || !w->isVisible()) return;
    w->close();
    if (w && w->isVisible())
        if (auto* dialog = qobject_cast<QDialog*>(w.data())) dialog->done(QDialog::Rejected);
}

ModalRun::ModalRun(QWidget* modal) {
    Run run;
    run.modal = modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != modal && w->isVisible()) run.showingBefore << w;
    // A modal window shown while another runs belongs to that run, so the
    // windows it opens belong to the run around it once it ends.
    if (Run* outer = innermostRun(); outer && !showingBeforeARun(modal)) tieToRun(modal, *outer);
    runs().push_back(std::move(run));
}

ModalRun::~ModalRun() {
    if (runs().empty()) return;
    const QPointer<QWidget> ended = runs().back().modal;
    const QList<QPointer<QWidget>> shown = runs().back().shownDuring;
    runs().pop_back();
    Run* outer = innermostRun();
    QWindow* endedHandle = ended ? ended->windowHandle() : nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->property(kTied).toBool()) continue;
        QWindow* own = w->windowHandle();
        if (!own) continue;
        // Tied to the ended window (or to nothing: the ended window was
        // destroyed during its run).
        if (own->transientParent() != endedHandle) continue;
        // Shown during the ended run: it takes input in the run around it,
        // like any window shown during that one.
        if (outer && w->isVisible() && !showingBeforeARun(w)) tieToRun(w, *outer);
        else untie(w);
    }
    // The windows shown during the ended run that still show were shown
    // during the run around it as well (those of its own, already its
    // window's transient children, too).
    if (!outer) return;
    for (const QPointer<QWidget>& w : shown)
        if (w && w->isVisible() && !showingBeforeARun(w) && !outer->shownDuring.contains(w)) outer->shownDuring << w;
}

void BeforeWindowShows(QWidget* window) {
    if (!window || !window->isWindow()) return;
    Run* run = innermostRun();
    if (!run || run->modal == window) {
        if (!run) untie(window);
        return;
    }
    if (showingBeforeARun(window)) {
        untie(window);
        return;
    }
    tieToRun(window, *run);
}

void EndModalRuns(const std::function<bool(const QWidget*)>& stays) {
    // What to end, taken before anything closes (a close handler may show
    // or run another window): the innermost run first, the windows shown
    // during it (the last shown first), then its own window.
    // A run ended here takes no window shown afterwards (the login window
    // the log-out shows while the loops return) and is not ended again.
    QList<QPointer<QWidget>> ending;
    for (auto run = runs().rbegin(); run != runs().rend(); ++run) {
        if (run->ended) continue;
        run->ended = true;
        for (auto w = run->shownDuring.crbegin(); w != run->shownDuring.crend(); ++w) ending << *w;
        ending << run->modal;
    }
    for (const QPointer<QWidget>& w : ending)
        if (w && !(stays && stays(w))) EndWindow(w);
}

QList<QWidget*> WindowsOfInnermostRun() {
    QList<QWidget*> list;
    if (const Run* run = innermostRun())
        for (const QPointer<QWidget>& w : run->shownDuring)
            if (w && w->isVisible() && w != run->modal && !showingBeforeARun(w)) list << w;
    return list;
}

QList<QWidget*> ModalRunWindows() {
    QList<QWidget*> list;
    for (const Run& run : runs())
        if (run.modal && !run.ended) list << run.modal;
    return list;
}

} // namespace platform
