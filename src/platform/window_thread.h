#pragma once
// Hand-offs from one thread to another, above all from workers to the
// window thread.
//
// RunOnWindowThread runs a call on the window thread and waits until it has
// finished; on the window thread itself (or without an application object)
// it runs at once. PostToWindowThread queues a call and returns at once.
// RunOn and PostTo do the same for the thread of a HandOffTarget (a server
// of the tests on a thread of its own, for example).
//
// Every hand-off is marked for ThreadSanitizer (platform/thread_sanitizer.h):
// everything the giving thread did before the hand-off is seen by the call,
// and, for the blocking forms, everything the call did is seen by the giving
// thread afterwards. Use these instead of QMetaObject::invokeMethod across
// threads, whose hand-off the sanitizer cannot see.
#include <QObject>
#include <QThread>

#include <functional>

namespace platform {

// An object whose thread runs the calls handed to it.
class HandOffTarget : public QObject {
public:
    using QObject::QObject;

protected:
    bool event(QEvent* e) override;
};

void RunOn(HandOffTarget* target, const std::function<void()>& call);
void PostTo(HandOffTarget* target, std::function<void()> call);

// The thread that handed `e` over ("TShowBalancesThread"; "a thread" when it
// has no name); empty when `e` is no hand-off.
QString handOffFrom(const QEvent* e);

bool OnWindowThread();
void RunOnWindowThread(const std::function<void()>& call);
void PostToWindowThread(std::function<void()> call);

// A window never waits for its workers: a closing window lets them end on
// their own (workers::LoopingWorker::LetEnd, a launched Worker frees itself)
// and drops what they answer. The waits below are for the program's end (the
// end of a program state, inside its named wait) and for threads other than
// the window thread. Made on the window thread, each is a wait the investor
// sees as a frozen program: inside a delivery outside a named wait it is kept
// as a read is (platform/named_waits.h: "a wait for a worker: <its name>").

// On the window thread: waits until `done()` is true, running the queued
// hand-offs and no other event meanwhile (a worker awaited may be waiting for
// a call of its own; no click, timer or freeing of another window runs inside
// the waiting code). Elsewhere: waits until `done()` is true. With `ms` of 0
// or more it gives up after that long. Returns `done()`.
bool WaitRunningHandOffs(const std::function<bool()>& done, int ms = -1);

// Waits until `thread` has ended, running the window thread's queued
// hand-offs meanwhile when called there. Marks the wait for ThreadSanitizer
// (what the thread did is seen afterwards).
void WaitForThreadRunningHandOffs(QThread* thread);

// A wait for another thread made on this thread while it lives (a join of a
// thread still running, the busy window's wait for its work): on the window thread it is noted
// (windowThreadWaitsForAThread) and kept outside a named wait as a read is,
// as "a wait for a worker: `what`"; elsewhere it does nothing.
class WaitForAThread {
public:
    explicit WaitForAThread(const QString& what);
    ~WaitForAThread();
    WaitForAThread(const WaitForAThread&) = delete;
    WaitForAThread& operator=(const WaitForAThread&) = delete;

private:
    bool counted_ = false;
};

// Whether the window thread is waiting for another thread now (any thread may
// ask: a test holding a worker's read lets it go when the window waits for it,
// so that the test ends and fails rather than hangs).
bool windowThreadWaitsForAThread();

// Frees a thread object on the window thread once its thread has ended
// (QThread::finished queued to deleteLater), with the ending thread's post to
// the window thread's queue marked as Qt's bookkeeping for ThreadSanitizer.
// The thread object must live on the window thread, and its run() must start
// with QM_MARK_THREAD_END(this) and its event() take QM_HANDOFF_ACQUIRE(this).
void DeleteLaterWhenFinished(QThread* thread);

} // namespace platform
