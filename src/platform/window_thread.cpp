#include "platform/window_thread.h"

#include "platform/named_waits.h"

#include "platform/thread_sanitizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <optional>
#include <mutex>

namespace platform {
namespace {

// What a blocking hand-off waits for.
struct Waiter {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;

    void finish() {
        std::lock_guard lock(mutex);
        done = true;
        doneChanged.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        doneChanged.wait(lock, [this] { return done; });
    }
};

QEvent::Type handOffType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// One hand-off, built completely by the giving thread before it is posted.
// A hand-off dropped unrun (its target went away) still releases a waiting
// caller.
class HandOffEvent final : public QEvent {
public:
    HandOffEvent(std::function<void()> call, std::shared_ptr<Waiter> waiter)
        : QEvent(handOffType()), call_(std::move(call)), waiter_(std::move(waiter)),
          from_(QThread::currentThread()->objectName()) {}
    const QString& from() const { return from_; }
    ~HandOffEvent() override {
        // Dropped unrun, it is read here for the first time on this thread.
        QM_HANDOFF_ACQUIRE(this);
        if (waiter_) waiter_->finish();
    }
    void run() {
        if (call_) call_();
        call_ = nullptr;
        if (waiter_) {
            // The waiter's lock hands what the call did back to the caller.
            waiter_->finish();
            waiter_.reset();
        }
    }

private:
    std::function<void()> call_;
    std::shared_ptr<Waiter> waiter_;
    QString from_;
};

void post(HandOffTarget* target, std::function<void()> call, std::shared_ptr<Waiter> waiter) {
    auto* e = new HandOffEvent(std::move(call), std::move(waiter));
    QM_HANDOFF_RELEASE(e);
    // The receiving thread's queue is Qt's, grown, moved and emptied by every
    // thread that posts to it and by its owner, under a lock of Qt's that the
    // sanitizer cannot see; the event itself is covered by the mark above.
    QM_QT_BOOKKEEPING_BEGIN();
    QCoreApplication::postEvent(target, e);
    QM_QT_BOOKKEEPING_END();
}

class WindowTarget;
std::mutex g_receiverMutex;
WindowTarget* g_receiver = nullptr;
QCoreApplication* g_receiverApp = nullptr;

// The window thread's target, a child of the application object: it goes
// with the application, and from then on nothing runs a hand-off.
class WindowTarget final : public HandOffTarget {
public:
    ~WindowTarget() override {
        std::lock_guard lock(g_receiverMutex);
        if (g_receiver == this) g_receiver = nullptr;
    }
};

// Makes the window thread's target of `app` (under the lock).
void makeWindowTarget(QCoreApplication* app) {
    auto* r = new WindowTarget;
    if (r->thread() != app->thread()) r->moveToThread(app->thread());
    r->setParent(app);
    g_receiver = r;
    g_receiverApp = app;
}

// Every application makes its window thread's target as it is made, on the
// window thread: the object the window thread's event handling (an
// application-wide event filter included) reads for each hand-off is its
// own, never one a worker built.
void makeWindowTargetAtStart() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    std::lock_guard lock(g_receiverMutex);
    if (!g_receiver || g_receiverApp != app) makeWindowTarget(app);
}

// Posts to the window thread's target under the lock, so the target cannot
// go away between finding it and posting. False when the application is
// being destroyed: the call is dropped.
bool postToWindow(QCoreApplication* app, std::function<void()> call, std::shared_ptr<Waiter> waiter) {
    std::lock_guard lock(g_receiverMutex);
    if (!g_receiver || g_receiverApp != app) {
        // An application made before this code was loaded has none yet.
        if (QCoreApplication::instance() != app) return false;
        makeWindowTarget(app);
    }
    post(g_receiver, std::move(call), std::move(waiter));
    return true;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(makeWindowTargetAtStart)

bool HandOffTarget::event(QEvent* e) {
    // Before the event is read at all: it was built by the giving thread.
    QM_HANDOFF_ACQUIRE(e);
    if (e->type() != handOffType()) return QObject::event(e);
    static_cast<HandOffEvent*>(e)->run();
    return true;
}

void RunOn(HandOffTarget* target, const std::function<void()>& call) {
    if (!call || !target) return;
    if (QThread::currentThread() == target->thread()) {
        call();
        return;
    }
    auto waiter = std::make_shared<Waiter>();
    post(target, [&call] { call(); }, waiter);
    waiter->wait();
}

void PostTo(HandOffTarget* target, std::function<void()> call) {
    if (call && target) post(target, std::move(call), nullptr);
}

bool OnWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RunOnWindowThread(const std::function<void()>& call) {
    if (!call) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        call();
        return;
    }
    auto waiter = std::make_shared<Waiter>();
    if (postToWindow(app, [&call] { call(); }, waiter)) waiter->wait();
}

void PostToWindowThread(std::function<void()> call) {
    if (!call) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        call();
        return;
    }
    postToWindow(app, std::move(call), nullptr);
}

namespace {

// Runs the hand-offs queued for the window thread so far, and no other event
// (window thread only; elsewhere nothing): a worker awaited there may be
// waiting for a call of its own, while nothing else (a click, the freeing of
// another window, a timer) runs inside the waiting code.
void runQueuedHandOffs() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    // The hand-offs run as the loop would run them: outside the waiting code's wait.
    const LoopRuns loop;
    QObject* receiver = nullptr;
    {
        std::lock_guard lock(g_receiverMutex);
        if (g_receiverApp == app) receiver = g_receiver;
    }
    // Only the target's own events, of the hand-off kind: the queue's other
    // events wait for the event loop.
    if (receiver) QCoreApplication::sendPostedEvents(receiver, handOffType());
}

} // namespace

namespace {
std::atomic<int> g_windowThreadWaits{0};
} // namespace

WaitForAThread::WaitForAThread(const QString& what) {
    if (!OnWindowThread()) return;
    counted_ = true;
    ++g_windowThreadWaits;
    waitedOnWindowThread(QStringLiteral("a wait for a worker: ") + what);
}

WaitForAThread::~WaitForAThread() {
    if (counted_) --g_windowThreadWaits;
}

bool windowThreadWaitsForAThread() { return g_windowThreadWaits.load() > 0; }

bool WaitRunningHandOffs(const std::function<bool()>& done, int ms) {
    if (!done || done()) return true;
    const bool onWindow = OnWindowThread();
    const WaitForAThread waiting(QStringLiteral("the workers still running"));
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (ms >= 0 && waited.elapsed() >= ms) return done();
        if (onWindow) runQueuedHandOffs();
        QThread::msleep(2);
    }
    return true;
}

void WaitForThreadRunningHandOffs(QThread* thread) {
    if (!thread || thread == QThread::currentThread()) return;
    // A thread ended (or never started) is no wait.
    std::optional<WaitForAThread> waiting;
    if (thread->isRunning()) waiting.emplace(thread->objectName().isEmpty() ? QStringLiteral("a thread") : thread->objectName());
    if (OnWindowThread()) {
        while (!thread->wait(5)) runQueuedHandOffs();
    } else {
        thread->wait();
    }
    QM_HANDOFF_ACQUIRE(thread);
}

void DeleteLaterWhenFinished(QThread* thread) {
    if (!thread) return;
    // finished is emitted on the ending thread itself, after run(); its slots
    // run in the order they were connected. The queued deleteLater is posted
    // to the window thread's queue from there: Qt's bookkeeping, covered like
    // the posts above. The ending thread's run() marked its end; the thread
    // object's event() takes that mark before it reads the event.
    QObject::connect(thread, &QThread::finished, thread, [] { QM_QT_BOOKKEEPING_BEGIN(); }, Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater, Qt::QueuedConnection);
    QObject::connect(thread, &QThread::finished, thread, [] { QM_QT_BOOKKEEPING_END(); }, Qt::DirectConnection);
}

QString handOffFrom(const QEvent* e) {
    if (!e || e->type() != handOffType()) return {};
    const QString& from = static_cast<const HandOffEvent*>(e)->from();
    return from.isEmpty() ? QStringLiteral("a thread") : from;
}

} // namespace platform
