// Reads of a window off the window thread (core/window_read.h): the read
// runs on a worker while the window thread goes on, its answer is applied on
// the window thread, one read at a time per list, and an answer for a hidden
// or gone owner, an ended session or an older read is dropped.
#include "core/database.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "platform/session_end.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace window_read_test {

using testing_support::waitUntil;
using workers::WindowRead;

// A gate the reads wait at until the test opens it (each read its own turn).
class Gate {
public:
    // On the read's thread: counts the arrival, then waits for a turn.
    void pass() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        opened_.wait(lock, [this] { return turns_ > 0; });
        --turns_;
    }
    void letOneThrough() {
        std::lock_guard lock(mutex_);
        ++turns_;
        opened_.notify_all();
    }
    int arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    int arrived_ = 0;
    int turns_ = 0;
};

class WindowReads : public ::testing::Test {
protected:
    void SetUp() override {
        testDb.configure(database);
        database.OpenWorkingConnections();
        state.setCanStart(true);
        ProgramState::setCurrent(&state);
        owner.show();
    }
    void TearDown() override {
        // Every read let through and answered before the fixture goes.
        for (int i = 0; i < 8; ++i) gate.letOneThrough();
        EXPECT_TRUE(waitUntil([] { return workers::WindowReadsInFlight() == 0; }, 20000));
        EXPECT_TRUE(waitUntil([&] { return state.PocetVlaken.load() == 0; }, 20000));
        ProgramState::setCurrent(nullptr);
    }

    // A read that stops at the gate and answers `value`.
    std::function<int()> gated(int value) {
        return [this, value] {
            const int now = ++running;
            int seen = maxRunning.load();
            while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
            }
            readThread = QThread::currentThread();
            gate.pass();
            --running;
            return value;
        };
    }
    std::function<void(int&)> applied() {
        return [this](int& v) {
            applyThread = QThread::currentThread();
            answers << v;
        };
    }

    testing_support::TestDatabase testDb;
    db::Database database;
    ProgramState state;
    QWidget owner;
    Gate gate;
    std::atomic<int> running{0}, maxRunning{0};
    std::atomic<QThread*> readThread{nullptr};
    QThread* applyThread = nullptr;
    QList<int> answers;
};

// The window thread goes on while the read waits, and the answer is applied
// on it once the read is through.
TEST_F(WindowReads, TheReadRunsOffTheWindowThreadAndItsAnswerIsAppliedThere) {
    auto* read = new WindowRead(&owner, {80, QStringLiteral("Test.TRead")}, &database);
    ASSERT_TRUE(read->start<int>(gated(7), applied()));
    EXPECT_TRUE(read->busy());
    // The window thread runs its events meanwhile: it is not waiting.
    EXPECT_TRUE(waitUntil([&] { return gate.arrived() == 1; }, 10000));
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(waitUntil([&] { return ticked; }, 10000));
    // Compared by isEmpty(): == on an empty QList<int> hands memcmp a null pointer.
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(workers::WindowReadsInFlight(), 1);
    gate.letOneThrough();
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }, 10000));
    EXPECT_EQ(answers, QList<int>{7});
    EXPECT_NE(readThread.load(), QThread::currentThread());
    EXPECT_EQ(applyThread, QThread::currentThread());
    EXPECT_FALSE(read->busy());
    EXPECT_EQ(workers::WindowReadsInFlight(), 0);
}

// One read in flight per list: a read started anew waits for the one in
// flight, whose answer is dropped; of several waiting only the newest runs;
// a timer's pass while one is in flight starts nothing.
TEST_F(WindowReads, OneReadInFlightAndOnlyTheNewestAnswerApplies) {
    auto* read = new WindowRead(&owner, {80, QStringLiteral("Test.TRead")}, &database);
    ASSERT_TRUE(read->start<int>(gated(1), applied()));
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 1; }, 10000));
    EXPECT_FALSE(read->start<int>(gated(99), applied(), WindowRead::Start::IfIdle));
    EXPECT_TRUE(read->start<int>(gated(2), applied()));
    EXPECT_TRUE(read->start<int>(gated(3), applied()));
    EXPECT_EQ(workers::WindowReadsInFlight(), 2);  // the one running and the newest waiting
    gate.letOneThrough();
    // The newest starts once the first has ended; the first's answer is dropped.
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 2; }, 10000));
    EXPECT_TRUE(answers.isEmpty());
    gate.letOneThrough();
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }, 10000));
    EXPECT_TRUE(waitUntil([] { return workers::WindowReadsInFlight() == 0; }, 10000));
    EXPECT_EQ(answers, QList<int>{3});
    EXPECT_EQ(gate.arrived(), 2);
    EXPECT_EQ(maxRunning.load(), 1);
    // Idle again: a timer's pass starts.
    EXPECT_TRUE(read->start<int>(gated(4), applied(), WindowRead::Start::IfIdle));
    gate.letOneThrough();
    EXPECT_TRUE(waitUntil([&] { return answers.size() == 2; }, 10000));
    EXPECT_EQ(answers.last(), 4);
}

// An answer for an owner hidden or gone, after the session ended, after
// drop(), or of a read that never ran, is dropped; the next read applies.
TEST_F(WindowReads, AnAnswerForAHiddenOrGoneWindowAnEndedSessionOrADroppedReadIsDropped) {
    struct Case {
        const char* name;
        std::function<void(WindowRead*, QWidget*)> meanwhile;
        bool ownerGone = false;
    };
    const Case cases[] = {
        {"the owner hidden", [](WindowRead*, QWidget* w) { w->hide(); }},
        {"the owner hidden and shown again", [](WindowRead*, QWidget* w) {
             w->hide();
             w->show();
         }},
        {"the session ended", [](WindowRead*, QWidget*) {
             platform::EndSession([](const QWidget*) { return true; }, {});
         }},
        {"the read dropped", [](WindowRead* r, QWidget*) { r->drop(); }},
        {"the owner gone", [](WindowRead*, QWidget* w) { delete w; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* window = new QWidget;
        window->show();
        QPointer<QWidget> alive(window);
        auto* read = new WindowRead(window, {80, QStringLiteral("Test.TRead")}, &database);
        answers.clear();
        const int before = gate.arrived();
        ASSERT_TRUE(read->start<int>(gated(5), applied()));
        ASSERT_TRUE(waitUntil([&] { return gate.arrived() == before + 1; }, 10000));
        c.meanwhile(read, window);
        gate.letOneThrough();
        ASSERT_TRUE(waitUntil([] { return workers::WindowReadsInFlight() == 0; }, 10000));
        EXPECT_TRUE(answers.isEmpty());
        if (!c.ownerGone) {
            // The owner showing, a read started now applies.
            alive->show();
            ASSERT_TRUE(read->start<int>(gated(6), applied()));
            gate.letOneThrough();
            EXPECT_TRUE(waitUntil([&] { return answers == QList<int>{6}; }, 10000));
        }
        delete alive.data();
    }
    // A read that never runs (the run flag off) answers nothing and leaves
    // nothing in flight.
    auto* read = new WindowRead(&owner, {80, QStringLiteral("Test.TRead")}, &database);
    answers.clear();
    state.setCanStart(false);
    read->start<int>([] { return 8; }, applied());
    EXPECT_TRUE(waitUntil([] { return workers::WindowReadsInFlight() == 0; }, 10000));
    EXPECT_FALSE(read->busy());
    EXPECT_TRUE(answers.isEmpty());
    state.setCanStart(true);
    // Nor does one whose guard fails (offline).
    testing_support::fakes().internet.setOnline(false);
    read->start<int>([] { return 9; }, applied());
    EXPECT_TRUE(waitUntil([] { return workers::WindowReadsInFlight() == 0; }, 10000));
    testing_support::fakes().internet.setOnline(true);
    EXPECT_TRUE(answers.isEmpty());
}

} // namespace window_read_test
