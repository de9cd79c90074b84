// The server clock: padding of its parts, the readers over the main and a
// worker's connection, and the cached copy in sc with its refresh worker.
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/worker.h"
#include "devdb/seed.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace server_clock_test {
using namespace serverclock;


using testing_support::waitUntil;

// Month, day, hour and minute have one digit, so missing padding shows in the expected texts
// 07.03.2024 and 09:05:30.
const QDateTime kClock(QDate(2024, 3, 7), QTime(9, 5, 30));

TEST(ServerClockParts, PaddingIsDoneOnNumbers) {
    // The part is read as a number and then padded to two digits. Padding by text length would
    // leave " 5" as it is, since it already has two characters. Empty text gives a single "0", not
    // "00".
    const struct { const char* in; const char* out; } cases[] = {
        {"7", "07"}, {"07", "07"}, {"0", "00"}, {"12", "12"}, {"59", "59"}, {"2024", "2024"}, {"", "0"}, {" 5", "05"},
    };
    for (const auto& c : cases) EXPECT_EQ(PadPart(c.in).value_or("<none>"), QString(c.out)) << c.in;
    for (const char* bad : {"x", "5a", "-3", "1.5"}) EXPECT_FALSE(PadPart(bad).has_value()) << bad;
}

TEST(ServerClockParts, RowsGiveDateAndTimeLaterRowWinsMissingPartIsZero) {
    // S_DT1 to S_DT6 hold year, month, day, hour, minute and second. S_DT3 occurs twice and the
    // later 7 counts; the unrelated key E1 is passed over.
    SettingsRows rows = {{"S_DT1", Encipher("2024")}, {"S_DT2", Encipher("3")}, {"S_DT3", Encipher("1")},
                         {"S_DT3", Encipher("7")},    {"S_DT4", Encipher("9")}, {"S_DT5", Encipher("05")},
                         {"S_DT6", Encipher("30")},   {"E1", Encipher("x")}};
    ClockParts p = ClockFromRows(rows);
    EXPECT_EQ(DateText(p).value(), "07.03.2024");
    EXPECT_EQ(TimeText(p).value(), "09:05:30");
    EXPECT_EQ(p.storedYear.value(), Encipher("2024"));

    // Removes both day rows. A missing day appears as one "0" in the date, which differs from a
    // stored "0" padded to "00".
    rows.removeIf([](const auto& r) { return r.first == "S_DT3"; });
    p = ClockFromRows(rows);
    EXPECT_EQ(DateText(p).value(), "0.03.2024");
    EXPECT_FALSE(ClockFromRows({}).storedYear.has_value());
}

// The clock some seconds later: the date rolls over, the stored year and
// month stay as stored until they change.
TEST(ServerClockParts, TheClockLaterRollsTheDateAndKeepsTheStoredYearAndMonthWhileTheyHold) {
    ClockParts q;
    q.year = "2025";
    q.month = "12";
    q.day = "31";
    q.hour = "23";
    q.minute = "58";
    q.second = "30";
    // These markers are not enciphered numbers, so finding them again proves that the stored text
    // was kept and not formed anew.
    q.storedYear = "stored-2025";
    q.storedMonth = "stored-12";
    // From 23:58:30, 75 seconds lead to 23:59:45 and 95 seconds to 00:00:05 of the next day and
    // year. A negative distance counts as zero, so the clock does not run back. A null pointer
    // means that the field must hold the new value enciphered, "2026" or "1" without a leading
    // zero.
    const struct Case {
        qint64 seconds;
        const char *date, *time, *storedYear, *storedMonth;
    } cases[] = {
        {0, "31.12.2025", "23:58:30", "stored-2025", "stored-12"},
        {75, "31.12.2025", "23:59:45", "stored-2025", "stored-12"},
        {95, "01.01.2026", "00:00:05", nullptr, nullptr},   // both enciphered anew
        {-10, "31.12.2025", "23:58:30", "stored-2025", "stored-12"},
    };
    ClockParts unreadable = q;
    unreadable.day = "x";
    // Even with no time to add, a day that is not a number gives no clock.
    EXPECT_FALSE(ClockAfter(unreadable, 0).has_value());
    for (const Case& c : cases) {
        const auto later = ClockAfter(q, c.seconds);
        ASSERT_TRUE(later.has_value()) << c.seconds;
        EXPECT_EQ(DateText(*later).value_or("?"), c.date) << c.seconds;
        EXPECT_EQ(TimeText(*later).value_or("?"), c.time) << c.seconds;
        EXPECT_EQ(later->storedYear.value_or("?"), c.storedYear ? QString(c.storedYear) : Encipher("2026")) << c.seconds;
        EXPECT_EQ(later->storedMonth.value_or("?"), c.storedMonth ? QString(c.storedMonth) : Encipher("1")) << c.seconds;
    }
}

class ServerClockDb : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so the tests can rely on
        // the connection.
        ASSERT_TRUE(testDb.connectClient(database, state));
    }
    void run(const QString& sql, const QVariantList& values = {}) {
        // Changes go through a connection separate from the client's, as if made by the server.
        QSqlDatabase d = testDb.open();
        QSqlQuery q(d);
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    // Stores a clock part enciphered, as the readers expect it. The row must already exist, since
    // this is an update.
    void setClockPart(const char* key, const QString& plain) {
        run(QStringLiteral("update %1 set c2=? where c1=?").arg(db::SettingsTableName()), {Encipher(plain), key});
    }

    // Declared first and so destroyed last, after the database object that uses its files. The
    // clock rows are seeded from kClock.
    testing_support::TestDatabase testDb{kClock};
    db::Database database;
    ProgramState state;
};

TEST_F(ServerClockDb, MainConnectionReaders) {
    EXPECT_EQ(ServerYear(database), "2024");
    // Single parts come back as stored, "3" for the month, while the date below pads them.
    EXPECT_EQ(ServerMonth(database), "3");
    EXPECT_EQ(ServerDay(database), "7");
    EXPECT_EQ(ServerDate(database), "07.03.2024");
    EXPECT_EQ(ServerTime(database), "09:05:30");

    // A part stored with a leading zero keeps two digits.
    setClockPart("S_DT5", "07");
    EXPECT_EQ(ServerTime(database), "09:07:30");
    // A missing day reads as "0" at once.
    run(QStringLiteral("delete from %1 where c1='S_DT3'").arg(db::SettingsTableName()));
    EXPECT_EQ(ServerDate(database), "0.03.2024");
    // The day reader gives empty text for a missing row, whereas the date shows "0" in its place.
    EXPECT_EQ(ServerDay(database), "");

    testing_support::fakes().internet.setOnline(false);
    for (const QString& v : {ServerYear(database), ServerMonth(database), ServerDay(database), ServerDate(database),
                             ServerTime(database)})
        EXPECT_EQ(v, "");
}

TEST_F(ServerClockDb, AWorkerReadsEveryPartOverItsOwnConnection) {
    QString date, time, year;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The connection is made inside the thread because Qt allows an SQL connection to be used
        // only in the thread that created it.
        db::ConnectionPtr own = database.NewConnection();
        date = ServerDate_2(database, own);
        time = ServerTime_2(database, own);
        // Read over a connection of the worker's own: nothing is handed to
        // the window thread (which would wait for it outside a named wait).
        year = ServerYear(database);
        // Released in the thread that made it, before done tells the test that the work is over.
        own.reset();
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(date, "07.03.2024");
    EXPECT_EQ(time, "09:05:30");
    EXPECT_EQ(year, "2024");
}

TEST_F(ServerClockDb, CachePassInstallsAllFourFieldsOrNothing) {
    const auto before = state.sc.get();
    EXPECT_EQ(RefreshServerClock(state, database.CON_4), PassStatus::Updated);
    RShortCuts sc = state.sc.get();
    // Year and month are cached exactly as stored, still enciphered. Date and time are formed from
    // several parts and enciphered again, so they are deciphered for the comparison.
    EXPECT_EQ(sc.ServerYear, testDb.storedSetting("S_DT1"));
    EXPECT_EQ(sc.ServerMonth, testDb.storedSetting("S_DT2"));
    EXPECT_EQ(Decipher(sc.ServerDate), "07.03.2024");
    EXPECT_EQ(Decipher(sc.ServerTime), "09:05:30");
    EXPECT_EQ(sc.TR, before.TR);   // the markers are untouched

    // A part that is not a number fails the pass and changes nothing.
    setClockPart("S_DT4", "nine");
    // Hour "nine" fails while the texts are being formed, before anything is installed, so the
    // earlier time is still there afterwards.
    EXPECT_THROW(RefreshServerClock(state, database.CON_4), ConversionError);
    EXPECT_EQ(Decipher(state.sc.get().ServerTime), "09:05:30");
    // No rows at all leave the cache as it was.
    EXPECT_EQ(InstallServerClock(state, {}), PassStatus::NoRows);
    EXPECT_EQ(Decipher(state.sc.get().ServerDate), "07.03.2024");
    // Without a year row the cached year stays, the date is formed anyway.
    EXPECT_EQ(InstallServerClock(state, {{"S_DT2", Encipher("4")}, {"S_DT3", Encipher("1")}}), PassStatus::Updated);
    EXPECT_EQ(state.sc.get().ServerYear, testDb.storedSetting("S_DT1"));
    // The date is formed from these rows alone: day and month are padded, and the missing year
    // leaves nothing after the last dot, although the cached year stays.
    EXPECT_EQ(Decipher(state.sc.get().ServerDate), "01.04.");
}

TEST_F(ServerClockDb, RefreshWorkerFillsAfterFirstWaitAndFollowsTheClock) {
    // The timing is shared by the workers, so it is saved here and put back once this worker is
    // gone.
    const workers::WorkerTiming previous = workers::CurrentTiming();
    workers::SetTiming({30, 100});
    {
        refresh::TServerDateTimeTimerThread timer(workers::WorkerEnv{&state, &database});
        timer.start();
        ASSERT_TRUE(waitUntil([&] { return !state.sc.get().ServerTime.isEmpty(); }));
        EXPECT_EQ(Decipher(state.sc.get().ServerTime), "09:05:30");
        {
            QSqlDatabase d = testDb.open();
            devdb::WriteClock(d, QDateTime(QDate(2024, 3, 8), QTime(0, 0, 1)));
        }
        ASSERT_TRUE(waitUntil([&] { return Decipher(state.sc.get().ServerDate) == "08.03.2024"; }));
        // The time is checked without another wait. This relies on a pass installing date and time
        // together, so a reader that sees the new date also sees its time.
        EXPECT_EQ(Decipher(state.sc.get().ServerTime), "00:00:01");
        timer.requestStop();
    }
    workers::SetTiming(previous);
    // The worker object ended with the block above, and its scope must have taken it off the
    // count.
    EXPECT_EQ(state.PocetVlaken.load(), 0);
}

} // namespace server_clock_test
