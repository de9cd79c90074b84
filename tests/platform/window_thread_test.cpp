// Hand-offs to the window thread and to a thread of its own: the window
// thread's target made by the window thread at start, where the call
// runs, that the blocking form returns after it, and that queued calls keep
// their order; waiting on the window thread for a thread runs its calls and
// nothing else.
#include "platform/window_thread.h"
#include "support/threads.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using testing_support::waitUntil;

// The window thread's own hand-off targets among the application's children.
QList<platform::HandOffTarget*> windowTargets() {
    QList<platform::HandOffTarget*> targets;
    for (QObject* child : QCoreApplication::instance()->children())
        if (auto* target = dynamic_cast<platform::HandOffTarget*>(child)) targets << target;
    return targets;
}

// The target the window thread takes its hand-offs on is made by the window
// thread as the application starts: it is there, the window thread's, before
// any worker hands a call over (CTest runs each test in a process of its
// own, so none has), and the first worker's call reaches that one.
TEST(WindowThread, ItsTargetIsTheWindowThreadsOwnBeforeAnyWorkerRuns) {
    QThread* window = QCoreApplication::instance()->thread();
    const QList<platform::HandOffTarget*> atStart = windowTargets();
    ASSERT_EQ(atStart.size(), 1) << "no target of the window thread before a worker handed a call over";
    EXPECT_EQ(atStart.first()->thread(), window);
    QThread* ranOn = nullptr;
    QThread* worker = testing_support::startThread([&] {
        platform::RunOnWindowThread([&] { ranOn = QThread::currentThread(); });
    });
    ASSERT_TRUE(testing_support::joinThread(worker, 30000, true));
    EXPECT_EQ(ranOn, window);
    EXPECT_EQ(windowTargets(), atStart) << "the worker's call made a target of its own";
}

TEST(WindowThread, BlockingCallRunsThereAndReturnsAfterItQueuedCallsKeepTheirOrder) {
    QThread* window = QCoreApplication::instance()->thread();
    QThread* ranOn = nullptr;
    int value = 0;
    QList<int> order;   // appended on the window thread only
    std::atomic<bool> afterCall{false};
    QThread* worker = testing_support::startThread([&] {
        platform::RunOnWindowThread([&] {
            ranOn = QThread::currentThread();
            value = 42;
        });
        afterCall = value == 42;
        for (int i = 1; i <= 3; ++i) platform::PostToWindowThread([&order, i] { order << i; });
    });
    ASSERT_TRUE(testing_support::joinThread(worker, 30000, true));
    EXPECT_EQ(ranOn, window);
    EXPECT_TRUE(afterCall);
    ASSERT_TRUE(waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));

    // On the window thread the blocking form runs at once.
    bool direct = false;
    platform::RunOnWindowThread([&] { direct = true; });
    EXPECT_TRUE(direct);
}

TEST(WindowThread, WaitingForAThreadRunsItsCallsAndNoOtherEvent) {
    bool other = false;
    QTimer::singleShot(0, [&other] { other = true; });
    int calls = 0;   // counted on the window thread only
    QThread* worker = testing_support::startThread([&] {
        for (int i = 0; i < 3; ++i) platform::RunOnWindowThread([&] { ++calls; });
        platform::PostToWindowThread([&] { ++calls; });
    });
    platform::WaitForThreadRunningHandOffs(worker);
    EXPECT_TRUE(worker->isFinished());
    EXPECT_GE(calls, 3);
    EXPECT_FALSE(other) << "an event other than the thread's calls ran during the wait";

    bool done = false;
    platform::PostToWindowThread([&done] { done = true; });
    platform::WaitRunningHandOffs([&] { return done; });
    EXPECT_EQ(calls, 4);
    EXPECT_FALSE(other);
    EXPECT_TRUE(waitUntil([&] { return other; }));
    delete worker;
}

TEST(WindowThread, CallsReachTheThreadOfATarget) {
    QThread server;
    server.start();
    auto* target = new platform::HandOffTarget;
    target->moveToThread(&server);
    QThread* ranOn = nullptr;
    platform::RunOn(target, [&] { ranOn = QThread::currentThread(); });
    EXPECT_EQ(ranOn, &server);
    platform::RunOn(target, [target] { target->deleteLater(); });
    server.quit();
    ASSERT_TRUE(server.wait(30000));
}

} // namespace
