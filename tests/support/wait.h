#pragma once
// Waiting in tests for something another thread (or a timer) brings about,
// while the window thread's events run meanwhile: workers synchronise with the
// window thread, so a test that blocks it would wait forever.
#include "support/guard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <source_location>

namespace testing_support {

// Waits until `done()` is true or `ms` milliseconds have passed, letting the
// window thread's events run meanwhile. False when the time ran out.
// `waitUntil([] { return false; }, ms)` lets events run for `ms`.
// The wait is a step of the guard (support/guard.h): one longer than the step
// limit ends at the limit and fails the test, naming its place.
template <class Pred>
bool waitUntil(Pred&& done, int ms = 30000, const std::source_location& where = std::source_location::current()) {
    const Step step(QStringLiteral("the wait"), where);
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms || step.endsAtLimit(ms)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace testing_support
