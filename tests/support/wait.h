#pragma once
// Waiting in tests for something another thread (or a timer) brings about,
// while the window thread's events run meanwhile: workers synchronise with the
// window thread, so a test that blocks it would wait forever.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace testing_support {

// Waits until `done()` is true or `ms` milliseconds have passed, letting the
// window thread's events run meanwhile. False when the time ran out.
// `waitUntil([] { return false; }, ms)` lets events run for `ms`.
template <class Pred>
bool waitUntil(Pred&& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace testing_support
