// Program-wide state: shared values under concurrent readers and writers, the
// worker bookkeeping, the worker failure report, table names and markers.
#include "core/cipher.h"
#include "core/program_state.h"
#include "support/fake_seams.h"

#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SharedValue, SnapshotStaysValidAfterReplaceAndUpdatesAreNotLost) {
    Shared<QStringList> list(QStringList{"a"});
    // The snapshot keeps its own hold on the old list. replace installs another value instead of
    // changing this one, so a reader can go on without a lock.
    const auto before = list.snapshot();
    list.replace({"b", "c"});
    EXPECT_EQ(*before, QStringList{"a"});
    EXPECT_EQ(list.snapshot()->size(), 2);

    // Many writers appending at once while readers iterate.
    Shared<QList<int>> numbers;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            // One snapshot is taken per pass and kept in a local, so the list being iterated stays
            // alive and unchanged while writers append.
            const auto s = numbers.snapshot();
            int sum = 0;
            for (int v : *s) sum += v;   // never a torn list
            (void)sum;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            // The writer number t is captured by value because the loop variable changes while the
            // threads start. update must read, change and store as one step; if two writers began
            // from the same list, one append would be lost.
            for (int i = 0; i < 250; ++i) numbers.update([&](QList<int>& l) { l.append(t); });
        });
    // The writers finish before the reader is told to stop, so reading goes on during the whole of
    // the writing.
    for (auto& w : writers) w.join();
    stop = true;
    reader.join();
    // Four writers with 250 appends each give 1000; a smaller size would mean lost updates.
    EXPECT_EQ(numbers.snapshot()->size(), 1000);
}

TEST(WorkerBookkeeping, ScopesCountListAndShareSlots) {
    ProgramState state;
    // These threads are not started. They serve as identities for ThreadList and are declared
    // before the scopes, so they outlive them.
    QThread a, b;
    {
        // Constructing a scope raises the count, names the slot and lists the thread; leaving the
        // block undoes this.
        WorkerScope first(state, 67, "Form1.TInsertLogThread.Insert", &a);
        {
            WorkerScope second(state, 67, "Form1.TInsertLogThread.Insert", &b);
            // A scope without a thread object still counts as a worker but has nothing to list,
            // hence three workers and two threads.
            WorkerScope other(state, 48, "TLoad_OptionsThread", nullptr);
            EXPECT_EQ(state.PocetVlaken.load(), 3);
            EXPECT_EQ(state.ThreadList.size(), 2);
            const auto taken = state.VlaknoList.occupied();
            // Three workers occupy two slots because two of them share number 67. The list comes
            // in order of number, so 48 is first although it was taken last.
            ASSERT_EQ(taken.size(), 2);
            EXPECT_EQ(taken[0].first, 48);
            EXPECT_EQ(taken[1].second, "Form1.TInsertLogThread.Insert");
        }
        // The slot stays named while one instance of the worker still runs.
        EXPECT_EQ(state.VlaknoList.at(67), "Form1.TInsertLogThread.Insert");
        EXPECT_TRUE(state.VlaknoList.at(48).isEmpty());
        EXPECT_EQ(state.PocetVlaken.load(), 1);
        EXPECT_TRUE(state.ThreadList.contains(&a));
        EXPECT_FALSE(state.ThreadList.contains(&b));
    }
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());
    EXPECT_EQ(state.ThreadList.size(), 0);
    // Out-of-range process numbers are ignored, not written past the slots.
    state.VlaknoList.take(0, "x");
    // Numbers 0 and 501 lie just outside the slots at either end.
    state.VlaknoList.take(501, "x");
    EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());
}

TEST(WorkerBookkeeping, FailureIsReportedOnlyWhenSwitchedOn) {
    auto& dialogs = testing_support::fakes().dialogs;
    ProgramState state;
    state.Options.update([](ROptions& o) { o.ThreadErrors = "tssOff"; });
    reportWorkerFailure(state, 48);
    // The switch is compared with exact case, so "tsson" counts as off, just like "tssOff". Only
    // the third setting lets a report through, and its text carries the process number.
    state.Options.update([](ROptions& o) { o.ThreadErrors = "tsson"; });
    reportWorkerFailure(state, 48);
    EXPECT_TRUE(dialogs.texts().isEmpty());
    state.Options.update([](ROptions& o) { o.ThreadErrors = "tssOn"; });
    reportWorkerFailure(state, 67);
    EXPECT_EQ(dialogs.texts(), QStringList{"Process #67 error"});
}

TEST(ProgramStateNames, TableNamesAndMarkersAreFormedWithTheProgramKey) {
    ProgramState state;
    EXPECT_TRUE(state.DB.Investors.isEmpty());
    EXPECT_TRUE(state.sc.snapshot()->TR.isEmpty());
    formNamesAndMarkers(state);
    EXPECT_EQ(state.DB.Investors, "qz" + Encipher("Investors"));
    EXPECT_EQ(state.DB.AML, "qz" + Encipher("aml"));
    EXPECT_EQ(state.DB.LogTable, "qz" + Encipher("LogTable"));
    // The snapshot is taken after the names are formed; one taken earlier would still show the
    // empty markers.
    const auto sc = state.sc.snapshot();
    EXPECT_EQ(sc->TR, Encipher("true"));
    EXPECT_EQ(sc->FL, Encipher("false"));
    // Unlike TR and FL, these two markers are kept as plain text.
    EXPECT_EQ(sc->Memo, "MEMO_NEEDED");
    EXPECT_EQ(sc->RX, "?dt=");
    // Forming the names does not permit work to start; the run flag is set elsewhere.
    EXPECT_FALSE(state.CanStart());
}

} // namespace

// ---- Start of a run over the development database ----------------------------

#include "core/database.h"
#include "core/settings.h"
#include "platform/registry.h"
#include "support/test_database.h"

namespace {

// Joins a seeded database, the program state and a registry area for tests of beginRun followed by
// prepareShow. The registry values outlive a test, so SetUp removes them; otherwise an earlier
// attempt count or installation code would change the next result.
class StartOfRun : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.configure(database);
        // The flag is read from state whenever the function is called, so the database sees the
        // change that beginRun makes.
        database.setRunFlag([this] { return state.CanStart(); });
        for (const char* v : {"p1", "p2", "p3", "p6"}) registry.remove(v);
    }
    void TearDown() override {
        // The connections are dropped here, while the fixture and its database files still exist.
        database.CON_4.reset();
        database.CON_6.reset();
    }
    // Changes an existing setting to the enciphered form of the given text. It is an update, so a
    // key without a row stays absent and the helper still succeeds.
    void setSetting(const QString& key, const QString& plain) {
        QSqlQuery q(fixture.open());
        // The table name is inserted as text because SQL cannot bind an identifier; the values are
        // bound in the order of the question marks, c2 before c1.
        q.prepare(QStringLiteral("update %1 set c2=? where c1=?").arg(db::SettingsTableName()));
        q.addBindValue(Encipher(plain));
        q.addBindValue(key);
        ASSERT_TRUE(q.exec());
    }

    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    platform::Registry registry{QStringLiteral("FormStartOfRun")};
};

TEST_F(StartOfRun, OfflineTouchesNothing) {
    testing_support::fakes().internet.setOnline(false);
    EXPECT_EQ(beginRun(state, database, registry), StartStatus::Offline);
    EXPECT_FALSE(state.CanStart());
    EXPECT_EQ(state.Options.snapshot()->DBTimeout, 0);
    QSettings store(QStringLiteral("Quillmont"), QStringLiteral("QuillmontClient"));
    // The store is asked directly whether the value exists, which tells an attempt that was not
    // counted from a count of zero.
    EXPECT_FALSE(store.contains(registry.valueName("p2")));
}

TEST_F(StartOfRun, SeededDatabaseStartsAndKeepsItsInstallationCode) {
    ASSERT_EQ(beginRun(state, database, registry), StartStatus::Ready);
    EXPECT_TRUE(state.CanStart());
    const auto o = state.Options.snapshot();
    EXPECT_EQ(o->DBTimeout, 30);
    EXPECT_EQ(o->FreeTrading, "true");
    EXPECT_EQ(o->ThreadErrors, "tssOn");
    EXPECT_EQ(o->MaxFileSize.toString(), "5");
    EXPECT_EQ(registry.RegReadInt("p2"), 1);

    // prepareShow builds on what beginRun opened and loaded, so the order matters, and a failed
    // first step ends the test.
    ASSERT_EQ(prepareShow(state, database, registry), ShowStatus::Ready);
    EXPECT_TRUE(database.ConnectionForThread());
    EXPECT_EQ(state.DB.Investors, db::Schema::physicalName("Investors"));
    EXPECT_EQ(registry.RegReadString("p6"), Encipher("0"));
    const QString code = state.Options.snapshot()->InstallCode;
    EXPECT_EQ(code, Encipher("InstallationCode_1"));

    // A second start of the same user: same code, the counter stays.
    ProgramState again;
    // A fresh ProgramState with the same database and registry stands for a second start. The code
    // comes back from the registry, the number in the database stays 1, and the attempt count p2
    // rises to 2.
    ASSERT_EQ(beginRun(again, database, registry), StartStatus::Ready);
    ASSERT_EQ(prepareShow(again, database, registry), ShowStatus::Ready);
    EXPECT_EQ(again.Options.snapshot()->InstallCode, code);
    EXPECT_EQ(again.Options.snapshot()->InstallationNum, 1);
    EXPECT_EQ(registry.RegReadInt("p2"), 2);
}

TEST_F(StartOfRun, RegistryValuesWithoutTheTypeTagNeverEndTheStart) {
    // The fixed clock makes the expected hour 10 for p1.
    testing_support::fakes().clock.set(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
    QSettings store(QStringLiteral("Quillmont"), QStringLiteral("QuillmontClient"));
    store.setValue(registry.valueName("p1"), QStringLiteral("ten"));           // unreadable: as missing
    store.setValue(registry.valueName("p2"), QStringLiteral("5"));
    store.setValue(registry.valueName("p3"), Encipher("InstallationCode_9"));  // untagged text
    store.setValue(registry.valueName("p6"), QStringList{"a", "b"});           // unreadable: as missing
    // Writes the values out so that the registry object, which reads the same store, finds them.
    store.sync();
    ASSERT_EQ(beginRun(state, database, registry), StartStatus::Ready);
    EXPECT_EQ(registry.RegReadInt("p1"), 10);
    // With p1 unreadable there is no stored hour to match, so the stored 5 is not continued.
    EXPECT_EQ(registry.RegReadInt("p2"), 1);   // a new hour: the count starts again
    ASSERT_EQ(prepareShow(state, database, registry), ShowStatus::Ready);
    EXPECT_EQ(state.Options.snapshot()->InstallCode, Encipher("InstallationCode_9"));
}

TEST_F(StartOfRun, MaintenanceAndTheAttemptLimiterStopTheLogin) {
    testing_support::fakes().clock.set(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
    setSetting("TS1", "tssOn");
    // Maintenance does not stop beginRun; it is prepareShow that turns the login away.
    ASSERT_EQ(beginRun(state, database, registry), StartStatus::Ready);
    EXPECT_EQ(prepareShow(state, database, registry), ShowStatus::Maintenance);

    setSetting("TS1", "tssOff");
    const int hour = platform::Now().time().hour();
    // p1 holds the hour and p2 the attempts within it. Writing the current hour makes the 100
    // count for now, and one more attempt in that hour passes the limit.
    registry.RegWriteInt("p1", hour);
    registry.RegWriteInt("p2", 100);
    EXPECT_EQ(prepareShow(state, database, registry), ShowStatus::Ready);   // 100 is still allowed
    countAttempt(registry, hour);
    EXPECT_EQ(prepareShow(state, database, registry), ShowStatus::TooManyAttempts);
    EXPECT_EQ(registry.RegReadInt("p2"), 101);   // the refusal does not reset the count
    // Another clock hour starts a new count.
    countAttempt(registry, (hour + 1) % 24);
    // The hour is now 11 instead of 10, so the count starts at 1. The remainder by 24 in the call
    // turns the hour after 23 into 0.
    EXPECT_EQ(registry.RegReadInt("p2"), 1);
}

TEST_F(StartOfRun, AMissingBootstrapCatalogEndsTheStart) {
    // Removing the file before beginRun gives the missing catalog its own status, apart from
    // Offline, and leaves the run flag off.
    QFile::remove(fixture.mainFile());
    EXPECT_EQ(beginRun(state, database, registry), StartStatus::NoDatabase);
    EXPECT_FALSE(state.CanStart());
}

} // namespace
