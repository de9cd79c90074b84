#include "platform/window_thread.h"

#include "platform/thread_sanitizer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <memory>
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
        : QEvent(handOffType()), call_(std::move(call)), waiter_(std::move(waiter)) {}
    ~HandOffEvent() override {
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
};

void post(HandOffTarget* target, std::function<void()> call, std::shared_ptr<Waiter> waiter) {
    auto* e = new HandOffEvent(std::move(call), std::move(waiter));
    QM_HANDOFF_RELEASE(e);
    QCoreApplication::postEvent(target, e);
}

std::mutex g_receiverMutex;
QPointer<HandOffTarget> g_receiver;

// The window thread's target, a child of the application object.
HandOffTarget* windowTarget(QCoreApplication* app) {
    std::lock_guard lock(g_receiverMutex);
    if (!g_receiver || g_receiver->parent() != app) {
        auto* r = new HandOffTarget;
        r->moveToThread(app->thread());
        r->setParent(app);
        g_receiver = r;
    }
    return g_receiver.data();
}

} // namespace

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
    RunOn(windowTarget(app), call);
}

void PostToWindowThread(std::function<void()> call) {
    if (!call) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        call();
        return;
    }
    PostTo(windowTarget(app), std::move(call));
}

} // namespace platform
