#pragma once
// Event loops the window thread runs inside its own code: a pause that keeps
// the windows painting and answering (the swap-balance fee check's wait for
// the markets), the wait for the main window's first showing. They run under
// LoopRuns (platform/named_waits.h): what they deliver begins outside the
// named wait of the code that runs them, so the test guard watches it as any
// event the main loop delivers. Besides these, RunEvents and the modal
// windows' runs (WindowBase::exec), no code of the program makes an event
// loop or runs events itself (tests/sources checks it).
#include <QEventLoop>

namespace platform {

// An event loop of the window thread's own code: exec() runs it under
// LoopRuns until quit().
class NestedLoop {
public:
    int exec(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    void quit();
    bool isRunning() const { return loop_.isRunning(); }

private:
    QEventLoop loop_;
};

// Lets this thread's events run for `ms` milliseconds, under LoopRuns.
void RunEventsFor(int ms, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

} // namespace platform
