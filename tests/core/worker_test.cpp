// The worker pattern: process table, run flag and guard, the three records
// released on every path, failure reports, the window-thread hand-off and
// the looping workers' periods, stop requests and recovery.
#include "core/database.h"
#include "core/program_state.h"
#include "core/worker.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace worker_test {
using namespace workers;


using testing_support::waitUntil;

// Tests here drive workers through RunBody, Launch or a loop's start(), then check what is left in
// `state`: the running count PocetVlaken, the slot texts in VlaknoList and the listed threads in
// ThreadList. Failure reports end up as texts in the fake dialogs, and tests drain the event queue
// before reading them. Each test gets its own database and ProgramState, so counts start from
// zero, but the worker timing is global and has to be put back.
class WorkerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testDb.configure(database);
        database.OpenWorkingConnections();
        // Without the run flag RunBody returns NotRunning and Launch returns false, so no test
        // body would run.
        state.setCanStart(true);
        // Reports are switched on by default, so a test that expects silence proves the silence
        // comes from the case itself and not from this option.
        state.Options.update([](ROptions& o) { o.ThreadErrors = "tssOn"; });
        previous = CurrentTiming();
    }
    // The loop tests shorten the global periods to milliseconds; without this, later tests would
    // inherit them.
    void TearDown() override { SetTiming(previous); }

    // The environment holds plain pointers to the fixture's members, so each worker must have
    // ended before its test returns.
    WorkerEnv env() { return {&state, &database}; }

    // Declared before `database` so that it is destroyed after it: members go in reverse order.
    testing_support::TestDatabase testDb;
    db::Database database;
    ProgramState state;
    WorkerTiming previous;
};

// A worker whose work is given by the test.
class LambdaWorker final : public Worker {
public:
    // `work` runs on the worker's thread and usually captures the test's locals by reference, so
    // those locals must outlive the worker.
    LambdaWorker(WorkerId id, WorkerEnv env, std::function<void()> work) : Worker(std::move(id), env), work_(std::move(work)) {}
protected:
    void Execute() override { work_(); }
private:
    std::function<void()> work_;
};

class CountingLoop final : public LoopingWorker {
public:
    // Two process numbers are passed: 1 for the loop as a whole and 12 for a single pass. A pass
    // that throws is reported under 12.
    CountingLoop(WorkerEnv env, std::function<void(int)> pass)
        : LoopingWorker(Process::DBMarketTimer, Process::DBMarketTimerPass, env), pass_(std::move(pass)) {}
    std::atomic<int> started{0};
protected:
    // Counts before calling the test's function, so the first pass sees 1 and a pass that throws
    // is still counted. Passes skipped by the guard do not get here.
    void Pass() override { pass_(++started); }
private:
    std::function<void(int)> pass_;
};

TEST(ProcessTable, NumbersAndSlotTextsAreFixedAndUnique) {
    QSet<int> numbers;
    for (const ProcessInfo& p : ProcessTable()) {
        EXPECT_FALSE(numbers.contains(Number(p.process))) << Number(p.process);
        numbers.insert(Number(p.process));
        EXPECT_FALSE(QString::fromLatin1(p.slotText).isEmpty());
    }
    // Spellings are compared letter for letter, odd ones such as "TCurrencTimerThread" included,
    // so tidying a slot text in the table fails here.
    const struct { Process p; int n; const char* text; } expected[] = {
        {Process::DBMarketTimer, 1, "TDBMarketTimerThread"},
        {Process::IsFromBannedCountry, 4, "TIsFromBannedCountryThread"},
        {Process::CurrencyTimerPass, 10, "TCurrencTimerThread"},
        {Process::DBMarketTimerPass, 12, "TDBMarketTimerThread.Timer"},
        {Process::CheckNewPartnerRequest, 33, "Form73.TCheckNewPartnerRequestThread.Execut"},
        {Process::TickerTimer, 49, "TTickerTimerThread"},
        {Process::ServerDateTimeTimerPass, 66, "TServerDateTimeTimerThread.Timer"},
        {Process::InsertLog, 67, "Form1.TInsertLogThread.Insert"},
        {Process::LoadMessageHistory, 78, "Form34.TLoad_HistoryThread.Load"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(Number(e.p), e.n);
        EXPECT_EQ(SlotText(e.p), QString::fromLatin1(e.text));
    }
    EXPECT_FALSE(WorkerId(Process::LoadMessageDetails).reportsFailure);
    EXPECT_TRUE(WorkerId(Process::InsertLog).reportsFailure);
    EXPECT_EQ(workerFailureText(67), "Process #67 error");
}

TEST_F(WorkerFixture, BodyDoesNothingWithoutRunFlagOrGuard) {
    bool ran = false;
    state.setCanStart(false);
    // The fake is still online here, so NotRunning can come only from the run flag; the next case
    // turns that round and fails only the guard.
    EXPECT_EQ(RunBody(env(), Process::InsertLog, nullptr, [&] { ran = true; }), BodyStatus::NotRunning);
    state.setCanStart(true);
    testing_support::fakes().internet.setOnline(false);
    EXPECT_EQ(RunBody(env(), Process::InsertLog, nullptr, [&] { ran = true; }), BodyStatus::NoGuard);
    EXPECT_FALSE(ran);
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    // A program stopping under a running body ends it silently too.
    testing_support::fakes().internet.setOnline(true);
    // Stopping is told apart from other exceptions: it gives NotRunning rather than Failed, and so
    // no report.
    EXPECT_EQ(RunBody(env(), Process::InsertLog, nullptr, [] { throw Stopping{}; }), BodyStatus::NotRunning);
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    // Drains the queue first; otherwise an empty list could just mean that a queued report had not
    // been shown yet.
    QCoreApplication::processEvents();
    // A failed guard is silent.
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());
}

TEST_F(WorkerFixture, FailedBodyIsCountedOutAndReportedOnlyWhenSwitchedOn) {
    // This thread is never started. Only its address matters, as the entry to look for in
    // ThreadList.
    QThread marker;
    for (const char* setting : {"tssOn", "tssOff"}) {
        testing_support::fakes().dialogs.clear();
        state.Options.update([&](ROptions& o) { o.ThreadErrors = setting; });
        // Starts at -1 so that a body that never ran fails the check for 1 below.
        int countInside = -1;
        QString slotInside;
        bool listedInside = false;
        // The records have to be copied from inside the body, because RunBody has released them
        // again by the time it returns.
        const BodyStatus s = RunBody(env(), Process::InsertLog, &marker, [&] {
            countInside = state.PocetVlaken.load();
            slotInside = state.VlaknoList.at(67);
            listedInside = state.ThreadList.contains(&marker);
            throw std::runtime_error("statement failed twice");
        });
        EXPECT_EQ(s, BodyStatus::Failed);
        EXPECT_EQ(countInside, 1);
        EXPECT_EQ(slotInside, "Form1.TInsertLogThread.Insert");
        EXPECT_TRUE(listedInside);
        // Nothing is left behind that would make shut-down wait.
        EXPECT_EQ(state.PocetVlaken.load(), 0);
        EXPECT_TRUE(state.VlaknoList.at(67).isEmpty());
        EXPECT_FALSE(state.ThreadList.contains(&marker));
        QCoreApplication::processEvents();
        // The option changes only the report: status, count, slot and list are the same for both
        // settings.
        EXPECT_EQ(testing_support::fakes().dialogs.texts(),
                  QString(setting) == "tssOn" ? QStringList{"Process #67 error"} : QStringList{})
            << setting;
    }
    // The message loaders never report.
    testing_support::fakes().dialogs.clear();
    state.Options.update([](ROptions& o) { o.ThreadErrors = "tssOn"; });
    // Throws an int, not a std::exception, so RunBody must catch everything or the exception would
    // escape into the test. Reports are on, so the silence comes from this process's
    // reportsFailure being false.
    RunBody(env(), Process::LoadMessageDetails, nullptr, [] { throw 1; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());
}

TEST_F(WorkerFixture, LaunchedWorkersShareTheirSlotAndFreeThemselves) {
    std::atomic<bool> release{false};
    std::atomic<int> inside{0};
    auto work = [&] {
        ++inside;
        while (!release.load()) QThread::msleep(1);
    };
    // QPointer turns null when the object is deleted, which lets the test see a worker free itself
    // without touching freed memory.
    QPointer<QThread> first = new LambdaWorker(Process::InsertLog, env(), work);
    QPointer<QThread> second = new LambdaWorker(Process::InsertLog, env(), work);
    ASSERT_TRUE(Worker::Launch(static_cast<Worker*>(first.data())));
    ASSERT_TRUE(Worker::Launch(static_cast<Worker*>(second.data())));
    // Both bodies are now held in their wait loop, so the count of 2 cannot change while it is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return inside.load() == 2; }));
    EXPECT_EQ(state.PocetVlaken.load(), 2);
    EXPECT_EQ(state.ThreadList.size(), 2);
    // Two workers of process 67 share one slot, which holds the text once; the count and the
    // thread list keep them apart.
    EXPECT_EQ(state.VlaknoList.at(67), "Form1.TInsertLogThread.Insert");
    release = true;
    ASSERT_TRUE(waitUntil([&] { return first.isNull() && second.isNull(); }));
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    EXPECT_EQ(state.ThreadList.size(), 0);
    EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());

    // With the run flag off nothing starts.
    state.setCanStart(false);
    EXPECT_FALSE(Worker::Launch(new LambdaWorker(Process::InsertLog, env(), work)));
}

// A worker that records the bookkeeping after its body.
class EndingWorker final : public Worker {
public:
    EndingWorker(WorkerEnv env, std::function<void()> work) : Worker(Process::InsertLog, env), work_(std::move(work)) {}
    std::atomic<int> countAfterBody{-1};
    std::atomic<bool> listedAfterBody{false};
protected:
    void Execute() override { work_(); }
    void Ended(BodyStatus) override {
        countAfterBody = env_.S().PocetVlaken.load();
        listedAfterBody = env_.S().ThreadList.contains(this);
    }
private:
    std::function<void()> work_;
};

// Shut-down ends the program once the count is 0: a launched worker counts
// and is listed from the moment it is launched until after its last step.
TEST_F(WorkerFixture, LaunchedWorkerCountsFromItsLaunchUntilAfterItsLastStep) {
    std::atomic<bool> release{false};
    auto* w = new EndingWorker(env(), [&] {
        while (!release.load()) QThread::msleep(1);
        throw std::runtime_error("statement failed twice");
    });
    QPointer<QThread> alive = w;
    ASSERT_TRUE(Worker::Launch(w));
    // Read straight after Launch, perhaps before the new thread has run at all. Launch must
    // therefore do the counting itself; if the thread did it, shut-down could see 0 with a worker
    // on its way.
    EXPECT_EQ(state.PocetVlaken.load(), 1);
    EXPECT_TRUE(state.ThreadList.contains(w));
    release = true;
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
    // The count is read only once the object is gone, so the failing body must have been counted
    // out by then.
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    EXPECT_EQ(state.ThreadList.size(), 0);
    EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());
    QCoreApplication::processEvents();
    // Comparing the whole list also catches a failure reported twice.
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"Process #67 error"});
}

TEST_F(WorkerFixture, BuildingAConnectionCountsAsProcess3Or2AndReportsItsFailure) {
    const auto bookkeeping = ConnectionBookkeeping(state);
    for (const auto& [process, slot] : {std::pair{3, "TNewConnectionThread"}, std::pair{2, "TNewConnection6Thread"}}) {
        int countInside = -1;
        QString slotInside;
        // The wrapper hands back whatever the build function returns, here a working connection.
        const db::ConnectionPtr built = bookkeeping(process, [&] {
            countInside = state.PocetVlaken.load();
            slotInside = state.VlaknoList.at(process);
            return database.NewConnection();
        });
        EXPECT_TRUE(built);
        EXPECT_EQ(countInside, 1) << process;
        EXPECT_EQ(slotInside, QString::fromLatin1(slot));
        EXPECT_EQ(state.PocetVlaken.load(), 0);
        EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());
    }
    testing_support::fakes().dialogs.clear();
    // Unlike RunBody, which turns an exception into Failed, this wrapper counts the build out,
    // reports it and lets the exception go on to the caller.
    EXPECT_THROW(bookkeeping(2, []() -> db::ConnectionPtr { throw std::runtime_error("no driver"); }),
                 std::runtime_error);
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"Process #2 error"});
    // Once the program stops nothing is built.
    state.setCanStart(false);
    bool called = false;
    EXPECT_FALSE(bookkeeping(3, [&] {
        called = true;
        return db::ConnectionPtr();
    }));
    // The build function would return a null pointer too, so the empty result alone proves
    // nothing; `called` staying false shows it was not run.
    EXPECT_FALSE(called);
}

TEST_F(WorkerFixture, WindowChangesRunOnTheWindowThreadAndTheWorkerWaits) {
    QThread* main = QCoreApplication::instance()->thread();
    std::atomic<bool> sawWindowThread{false}, afterCall{false};
    QPointer<QThread> w = new LambdaWorker(Process::IsFromBannedCountry, env(), [&] {
        bool done = false;
        // `done` is a plain bool written on one thread and read on another. That works only
        // because the call blocks until the function has finished; if it merely queued the
        // function, `afterCall` would be false.
        RunOnWindowThread([&] {
            sawWindowThread = QThread::currentThread() == main;
            done = true;
        });
        afterCall = done;   // the call had finished when RunOnWindowThread returned
    });
    ASSERT_TRUE(Worker::Launch(static_cast<Worker*>(w.data())));
    // The window thread must keep handling events while it waits. The worker is blocked until its
    // call has run here, so a plain QThread::wait() would deadlock.
    ASSERT_TRUE(waitUntil([&] { return w.isNull(); }));
    EXPECT_TRUE(sawWindowThread);
    EXPECT_TRUE(afterCall);
    // On the window thread itself the call runs at once.
    bool direct = false;
    // Queueing and then waiting on the same thread would wait for itself forever, so this case has
    // to call directly.
    RunOnWindowThread([&] { direct = true; });
    EXPECT_TRUE(direct);
}

TEST_F(WorkerFixture, LoopKeepsItsPeriodSurvivesFailuresAndStopsPromptly) {
    // A first wait of 50 ms, then a period of 150 ms between passes.
    SetTiming({50, 150});
    std::atomic<qint64> firstAt{-1};
    QElapsedTimer clock;
    clock.start();
    CountingLoop loop(env(), [&](int n) {
        if (n == 1) firstAt = clock.elapsed();
        if (n == 2) throw std::runtime_error("exchange unreachable");
    });
    // Started directly rather than through Launch, because the loop lives on the stack and a
    // launched worker deletes itself.
    loop.start();
    // Pass 2 throws, so reaching pass 3 shows that the loop outlives a failed pass.
    ASSERT_TRUE(waitUntil([&] { return loop.started.load() >= 3; }));
    // The first pass follows the first wait, not at once.
    EXPECT_GE(firstAt.load(), 45);
    // The failed second pass was reported under the pass's number and the
    // loop went on.
    QCoreApplication::processEvents();
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains("Process #12 error"));

    // A stop request cuts the current sleep short even with a long period.
    SetTiming({50, 60000});
    ASSERT_TRUE(waitUntil([&] { return loop.started.load() >= 4; }));
    QElapsedTimer stopping;
    stopping.start();
    // The period is now 60000 ms, so ending in under 2000 ms is possible only if the request wakes
    // the sleeping thread.
    loop.requestStop();
    // Must succeed before the test returns: destroying a QThread that is still running aborts the
    // program.
    ASSERT_TRUE(loop.wait(5000));
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());
}

TEST_F(WorkerFixture, LoopSkipsPassesWhileTheGuardFailsAndResumesAfterwards) {
    SetTiming({20, 60});
    testing_support::fakes().internet.setOnline(false);
    CountingLoop loop(env(), [](int) {});
    loop.start();
    // passes() also counts skipped attempts while `started` counts only entered ones, so 2 against
    // 0 shows the loop trying again without doing any work.
    ASSERT_TRUE(waitUntil([&] { return loop.passes() >= 2; }));
    EXPECT_EQ(loop.started.load(), 0);
    EXPECT_EQ(loop.lastPass(), BodyStatus::NoGuard);
    testing_support::fakes().internet.setOnline(true);
    // The same loop goes back to work once the guard holds, with no restart.
    ASSERT_TRUE(waitUntil([&] { return loop.started.load() >= 1; }));
    loop.requestStop();
    ASSERT_TRUE(loop.wait(5000));
}

TEST_F(WorkerFixture, LoopEndsWhenTheProgramStops) {
    SetTiming({20, 60});
    CountingLoop loop(env(), [](int) {});
    loop.start();
    ASSERT_TRUE(waitUntil([&] { return loop.started.load() >= 1; }));
    state.setCanStart(false);
    // No stop is requested here: the loop has to notice the cleared run flag by itself.
    ASSERT_TRUE(loop.wait(5000));
    EXPECT_EQ(state.PocetVlaken.load(), 0);
}

} // namespace worker_test
