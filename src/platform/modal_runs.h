#pragma once
// Modal runs as the program's windows expect them.
//
// While a window runs modally (WindowBase::exec), the windows that were
// showing when its run began take no input until it ends. A window shown
// after the run began takes input: the windows a modal window opens (a code
// window, a picker, the unlock dialog) are meant to be used while it runs.
// Qt blocks every window but the modal one and its children, so a window
// shown during a run is tied to the running modal window as its transient
// child just before it shows. When the run ends, the windows tied to it go
// to the run around it, or get back their own transient parent when no run
// is left. Each run remembers the windows shown during it, so that ending
// the runs (a log-out) ends them as well. Everything here runs on the window
// thread.
#include <QList>

#include <functional>

class QWidget;
class QWindow;

namespace platform {

// One modal run, from just before its window shows modally until its loop
// has returned (WindowBase::exec holds one for the length of QDialog::exec).
class ModalRun {
public:
    explicit ModalRun(QWidget* modal);
    ~ModalRun();
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;
};

// Called by a window just before it becomes visible: while a modal window
// runs, ties it to that window unless it was showing when a running run
// began (such a window stays blocked, also when it is shown again).
void BeforeWindowShows(QWidget* window);

// The windows running modally now (runs not ended), outermost first.
QList<QWidget*> ModalRunWindows();
// The windows shown during the innermost run (not ended) that still show,
// tied to its window and taking input with it (a code window, the unlock
// dialog, a picker), in the order they showed.
QList<QWidget*> WindowsOfInnermostRun();

// Ends one window of the session: a window of the window base as
// WindowBase::endSession ends it; another window that shows closes, or, a
// dialog whose close refuses, is rejected.
void EndWindow(QWidget* window);

// Ends every modal run, the innermost first: first the windows shown during
// it that still show (a code window, the unlock dialog, a picker; the last
// shown first), then the running window itself. Each ends as
// WindowBase::endSession ends it: it forgets what it would still run, then
// closes through its own close (its close handlers run), or is hidden
// (QDialog::done) when its close refuses, which ends its run as well. A run
// ended here ties no window shown afterwards and is not ended twice while
// its loop returns. A log-out forced while windows run modally leaves none
// of them, nor any window they opened, open. A window for which `stays` is
// true is left as it is (the login window is never closed by a log-out).
void EndModalRuns(const std::function<bool(const QWidget*)>& stays = {});

} // namespace platform
