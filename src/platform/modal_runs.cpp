#include "platform/modal_runs.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Set on a window while it is tied to a running modal window by this module.
const char* const kTied = "qmTiedToModalRun";

struct Run {
    QPointer<QWidget> modal;
    QList<QPointer<QWidget>> showingBefore;  // blocked until the run ends
};

std::vector<Run>& runs() {
    static std::vector<Run> list;
    return list;
}

bool showingBeforeARun(const QWidget* window) {
    for (const Run& run : runs())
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

QWidget* runningModal() {
    for (auto it = runs().rbegin(); it != runs().rend(); ++it)
        if (it->modal) return it->modal;
    return nullptr;
}

} // namespace

ModalRun::ModalRun(QWidget* modal) {
    Run run;
    run.modal = modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != modal && w->isVisible()) run.showingBefore << w;
    // A modal window shown while another runs belongs to that run, so the
    // windows it opens belong to the run around it once it ends.
    if (QWidget* outer = runningModal(); outer && !showingBeforeARun(modal)) tie(modal, outer);
    runs().push_back(std::move(run));
}

ModalRun::~ModalRun() {
    if (runs().empty()) return;
    const QPointer<QWidget> ended = runs().back().modal;
    runs().pop_back();
    QWidget* outer = runningModal();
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
        if (outer && w->isVisible() && !showingBeforeARun(w)) tie(w, outer);
        else untie(w);
    }
}

void BeforeWindowShows(QWidget* window) {
    if (!window || !window->isWindow()) return;
    QWidget* modal = runningModal();
    if (!modal || modal == window) {
        if (!modal) untie(window);
        return;
    }
    if (showingBeforeARun(window)) {
        untie(window);
        return;
    }
    tie(window, modal);
}

void EndModalRuns() {
    QList<QWidget*> running = ModalRunWindows();
    std::reverse(running.begin(), running.end());
    for (const QPointer<QWidget> w : running) {
        if (!w || !w->isVisible()) continue;
        w->close();
        if (w && w->isVisible())
            if (auto* dialog = qobject_cast<QDialog*>(w.data())) dialog->done(QDialog::Rejected);
    }
}

QList<QWidget*> ModalRunWindows() {
    QList<QWidget*> list;
    for (const Run& run : runs())
        if (run.modal) list << run.modal;
    return list;
}

} // namespace platform
