#pragma once
// Threads of the tests whose end ThreadSanitizer sees: startThread runs
// `work` on a new thread; joinThread waits for it (letting window-thread
// events run meanwhile when asked), takes over everything it did and frees
// it. QThread::wait alone orders nothing for the sanitizer (Qt's locking is
// not instrumented).
#include "platform/thread_sanitizer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace testing_support {

inline QThread* startThread(std::function<void()> work) {
    QThread* t = QThread::create([work = std::move(work)] {
        QM_MARK_THREAD_END(QThread::currentThread());
        work();
    });
    t->start();
    return t;
}

// False (and the thread is kept) when it did not end within `ms`.
inline bool joinThread(QThread* t, int ms = 60000, bool serveWindowThread = false) {
    if (serveWindowThread) {
        QDeadlineTimer deadline(ms);
        while (!t->wait(10)) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents();
        }
    } else if (!t->wait(ms)) {
        return false;
    }
    QM_HANDOFF_ACQUIRE(t);
    delete t;
    return true;
}

} // namespace testing_support
