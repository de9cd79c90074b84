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
// is left. Everything here runs on the window thread.
#include <QList>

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

// The windows running modally now, outermost first.
QList<QWidget*> ModalRunWindows();

// Ends every modal run, the innermost first: each window closes through
// its own close (its close handlers run); one whose close refuses is hidden
// (QDialog::done), which ends its run as well. A log-out forced while
// windows run modally leaves none of them open.
void EndModalRuns();

} // namespace platform
