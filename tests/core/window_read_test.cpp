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

// One rule for every read of a window's figures: an answer shows a figure
// only if no read of it that started later has been shown already, whichever
// read started it (another WindowRead of the window, a read made at once on
// the window thread, a figure marked or cleared); figures it shares with no
// newer read, and another window's reads, are left alone. Read "a" reads the
// prices and the balance, "b" the prices only.
TEST_F(WindowReads, ALateAnswerNeverReplacesANewerOneOfTheSameFigure) {
    const QString prices = QStringLiteral("prices:ADA-BTC"), balance = QStringLiteral("balance:BTC");
    struct Case {
        const char* name;
        QStringList steps;
        QStringList shown;  // what the answers showed, in order
    };
    const Case cases[] = {
        {"the newer answers first", {"start a", "start b", "answer b", "answer a"}, {"prices 2", "balance 1"}},
        {"the answers in order", {"start a", "start b", "answer a", "answer b"}, {"prices 1", "balance 1", "prices 2"}},
        {"a read at once after the read started", {"start a", "at once", "answer a"}, {"prices 3", "balance 1"}},
        {"a read at once before the read started", {"at once", "start a", "answer a"}, {"prices 3", "prices 1", "balance 1"}},
        {"the prices marked meanwhile", {"start a", "marked", "answer a"}, {"balance 1"}},
        {"another window's read meanwhile", {"start a", "another window", "answer a"}, {"prices 1", "balance 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window, other;
        window.show();
        other.show();
        Gate gateA, gateB;
        auto* a = new WindowRead(&window, {80, QStringLiteral("Test.TReadA")}, &database);
        auto* b = new WindowRead(&window, {81, QStringLiteral("Test.TReadB")}, &database);
        QStringList shown;
        int answered = 0;
        const auto show = [&](int value) {
            return [&, value](int&, const workers::Fresh& fresh) {
                ++answered;
                if (fresh(prices)) shown << QStringLiteral("prices %1").arg(value);
                if (fresh(balance)) shown << QStringLiteral("balance %1").arg(value);
            };
        };
        const auto through = [&](Gate& g, int value) {
            return [&g, value] {
                g.pass();
                return value;
            };
        };
        for (const QString& step : c.steps) {
            const int before = answered;
            if (step == QLatin1String("start a")) {
                ASSERT_TRUE(a->start<int>({prices, balance}, through(gateA, 1), show(1)));
            } else if (step == QLatin1String("start b")) {
                ASSERT_TRUE(b->start<int>({prices}, through(gateB, 2), show(2)));
            } else if (step == QLatin1String("answer a") || step == QLatin1String("answer b")) {
                (step.endsWith(QLatin1Char('a')) ? gateA : gateB).letOneThrough();
                ASSERT_TRUE(waitUntil([&] { return answered == before + 1; }, 10000));
            } else if (step == QLatin1String("at once")) {
                workers::readAtOnce<int>(&window, {prices}, [] { return 3; }, show(3));
            } else if (step == QLatin1String("marked")) {
                workers::FigureReads::of(&window).shownNow({prices});
            } else if (step == QLatin1String("another window")) {
                int ignored = 0;
                workers::readAtOnce<int>(&other, {prices}, [] { return 4; }, [&](int&, const workers::Fresh&) { ++ignored; });
            }
        }
        EXPECT_EQ(shown, c.shown);
        ASSERT_TRUE(waitUntil([] { return workers::WindowReadsInFlight() == 0; }, 10000));
    }
}

} // namespace window_read_test
