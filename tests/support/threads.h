#pragma once
// Threads of the tests whose end ThreadSanitizer sees: startThread runs
// `work` on a new thread; joinThread waits for it (letting window-thread
// events run meanwhile when asked), takes over everything it did and frees
// it. QThread::wait alone orders nothing for the sanitizer (Qt's locking is
// not instrumented).
#include "platform/thread_sanitizer.h"
#include "platform/window_thread.h"
#include "support/guard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <source_location>
#include <thread>

namespace testing_support {

inline QThread* startThread(std::function<void()> work) {
    QThread* t = QThread::create([work = std::move(work)] {
        QM_MARK_THREAD_END(QThread::currentThread());
        work();
    });
    t->start();
    return t;
}

// False (and the thread is kept) when it did not end within `ms`. The wait
// is a step of the guard (support/guard.h): one longer than the step limit
// ends at the limit and fails the test, naming its place.
inline bool joinThread(QThread* t, int ms = 60000, bool serveWindowThread = false,
                       const std::source_location& where = std::source_location::current()) {
    const Step step(QStringLiteral("the wait for a thread's end"), where);
    QDeadlineTimer deadline(ms);
    while (!t->wait(serveWindowThread ? 10 : 50)) {
        if (deadline.hasExpired() || step.endsAtLimit(ms)) return false;
        if (serveWindowThread) QCoreApplication::processEvents();
    }
    QM_HANDOFF_ACQUIRE(t);
    delete t;
    return true;
}

// A test that holds a worker's read (at the exchange, a statement) while a
// window closes: while this lives, `letGo` runs (on a thread of its own) as
// soon as the window thread waits for another thread, so that a window that
// waits for its worker ends its wait, and the test fails (waited()) rather
// than hangs.
class LetGoIfTheWindowWaits {
public:
    explicit LetGoIfTheWindowWaits(std::function<void()> letGo)
        : watch_([this, letGo = std::move(letGo)] {
              while (!stop_.load()) {
                  if (platform::windowThreadWaitsForAThread()) {
                      waited_ = true;
                      letGo();
                  }
                  std::this_thread::yield();
              }
          }) {}
    ~LetGoIfTheWindowWaits() {
        stop_ = true;
        watch_.join();
    }
    LetGoIfTheWindowWaits(const LetGoIfTheWindowWaits&) = delete;
    LetGoIfTheWindowWaits& operator=(const LetGoIfTheWindowWaits&) = delete;
    bool waited() const { return waited_.load(); }

private:
    std::atomic<bool> stop_{false}, waited_{false};
    std::thread watch_;
};

} // namespace testing_support
