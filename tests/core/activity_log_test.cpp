// The activity log, the login record with its trimming, the geolocation
// query against a loopback HTTPS peer, and the banned-country check.
#include "core/activity_log.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/ip_details.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/sql_dialect.h"
#include "core/transaction.h"
#include "core/worker.h"
#include "support/fake_seams.h"
#include "support/held_statement.h"
#include "support/https_json_peer.h"
#include "support/test_database.h"
#include "support/tls_cert.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace activity_log_test {
using namespace activity;

using testing_support::waitUntil;

const QByteArray kFullAnswer = R"({"ip":"203.0.113.7","hostname":"host.example","city":"Vienna","region":"Vienna",
"country":"AT","loc":"48.2,16.37","org":"AS0 Example","postal":"1010","timezone":"Europe/Vienna","readme":"r"})";

class ActivityDb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testDb.connectClient(database, state));
        state.Options.update([](ROptions& o) {
            o.ThreadErrors = "tssOn";
            o.InstallCode = Encipher("PC-1");
        });
        state.Investor.update([](RInvestor& i) {
            i.login = Encipher("anna");
            i.ip = Encipher("198.51.100.1");
            i.org = Encipher("Org");
            i.timezone = Encipher("Europe/Bratislava");
            i.IP_Country = Encipher("SK");
        });
    }
    workers::WorkerEnv env() { return {&state, &database}; }

    QList<QStringList> rows(const QString& table, const QString& columns, const QString& rest = {}) {
        QSqlDatabase d = testDb.open();
        QSqlQuery q(d);
        EXPECT_TRUE(q.exec(QStringLiteral("select %1 from %2 %3").arg(columns, table, rest)));
        QList<QStringList> out;
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i) r << q.value(i).toString();
            out << r;
        }
        return out;
    }
    void exec(const QString& sql, const QVariantList& values = {}) {
        QSqlDatabase d = testDb.open();
        QSqlQuery q(d);
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    void setClockPart(const char* key, const QString& plain) {
        exec(QStringLiteral("update %1 set c2=? where c1=?").arg(db::SettingsTableName()), {Encipher(plain), key});
    }

    testing_support::TestDatabase testDb{QDateTime(QDate(2025, 6, 3), QTime(8, 4, 9))};
    db::Database database;
    ProgramState state;
};

// ---- Activity log ------------------------------------------------------------------

TEST_F(ActivityDb, LogRowCarriesTheServerClockAndPurgesOlderYears) {
    const QString log = state.DB.LogTable;
    const auto seed = [&](const QString& login, int year) {
        exec(QStringLiteral("insert into %1 (c1,c10) values (?,?)").arg(log), {login, year});
    };
    seed(Encipher("anna"), 2022);
    seed(Encipher("anna"), 2023);
    seed(Encipher("anna"), 2024);
    seed(Encipher("ben"), 2020);

    // sc is still empty (no clock pass yet): the sentence is not lost.
    ASSERT_TRUE(state.sc.get().ServerYear.isEmpty());
    TInsertLogThread worker("Free trading window opened", env());
    worker.start();
    ASSERT_TRUE(worker.wait(10000));
    EXPECT_EQ(worker.status(), workers::BodyStatus::Done);

    const auto kept = rows(log, "c1,c10", "order by c10");
    QStringList years;
    for (const auto& r : kept) years << Decipher(r[0]) + ":" + r[1];
    EXPECT_EQ(years, (QStringList{"ben:2020", "anna:2024", "anna:2025"}));

    const auto row = rows(log, "c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11", "where c10=2025").value(0);
    ASSERT_EQ(row.size(), 11);
    EXPECT_EQ(Decipher(row[0]), "anna");
    EXPECT_EQ(Decipher(row[1]), "198.51.100.1");
    EXPECT_EQ(Decipher(row[2]), "Org");
    EXPECT_EQ(Decipher(row[3]), "Europe/Bratislava");
    EXPECT_EQ(Decipher(row[4]), "2025");
    EXPECT_EQ(Decipher(row[5]), "03.06.2025");
    EXPECT_EQ(Decipher(row[6]), "08:04:09");
    EXPECT_EQ(Decipher(row[7]), "Free trading window opened");
    EXPECT_EQ(Decipher(row[8]), "6");
    EXPECT_EQ(Decipher(row[10]), "SK");
}

// A registration's rows name nobody until its investor is stored, then him
// with his registration data: those written before the store, one on its
// way while he is stored, and those logged after it. A registration
// never stored leaves its rows nobody's.
TEST_F(ActivityDb, ARegistrationsRowsNameItsInvestorOnceStored) {
    state.Investor.replace(RInvestor{});  // at the login window, nobody logged in
    const auto written = [](TInsertLogThread& worker) {
        worker.start();
        ASSERT_TRUE(worker.wait(10000));
        ASSERT_EQ(worker.status(), workers::BodyStatus::Done);
    };
    const auto naming = [&](const QString& sentence) {
        return rows(state.DB.LogTable, "c1,c2,c3,c4,c11", QStringLiteral("where c8='%1'").arg(Encipher(sentence)));
    };
    LogUnderRegistration(state);
    TInsertLogThread before("Open Confirmation e-mail window", env());
    ASSERT_NO_FATAL_FAILURE(written(before));
    const QStringList nobody(5, QString());
    EXPECT_EQ(naming("Open Confirmation e-mail window"), QList<QStringList>{nobody});
    TInsertLogThread onItsWay("Confirmation e-mail procedure successful", env());

    RInvestor nora;
    nora.login = Encipher("nora");
    nora.ip = Encipher("203.0.113.7");
    nora.org = Encipher("AS0 Example");
    nora.timezone = Encipher("Europe/Vienna");
    nora.IP_Country = Encipher("AT");
    {
        // Its insert waits until the investor is stored.
        testing_support::HeldStatement insert(database, QStringLiteral("insert into ") + state.DB.LogTable);
        onItsWay.start();
        ASSERT_TRUE(waitUntil([&] { return insert.held(); }));
        ASSERT_EQ(ClaimRegistrationRows(state, database.CON_4, nora), ClaimStatus::Named);
    }
    ASSERT_TRUE(onItsWay.wait(10000));
    ASSERT_EQ(onItsWay.status(), workers::BodyStatus::Done);
    TInsertLogThread after("Welcome", env());
    ASSERT_NO_FATAL_FAILURE(written(after));
    const QStringList ofNora{nora.login, nora.ip, nora.org, nora.timezone, nora.IP_Country};
    for (const char* sentence : {"Open Confirmation e-mail window", "Confirmation e-mail procedure successful", "Welcome"})
        EXPECT_EQ(naming(sentence), QList<QStringList>{ofNora}) << sentence;

    // Another registration, never stored.
    LogUnderRegistration(state);
    TInsertLogThread refused("Confirmation e-mail procedure cancelled", env());
    ASSERT_NO_FATAL_FAILURE(written(refused));
    EXPECT_EQ(naming("Confirmation e-mail procedure cancelled"), QList<QStringList>{nobody});
}

TEST_F(ActivityDb, ConcurrentLogWorkersShareSlot67AndAreCountedOut) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(InsertLog(QStringLiteral("Sentence %1").arg(i), env()));
    ASSERT_TRUE(waitUntil([&] { return rows(state.DB.LogTable, "c8").size() == 4 && state.PocetVlaken.load() == 0; }));
    EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());
    EXPECT_EQ(state.ThreadList.size(), 0);

    state.setCanStart(false);
    EXPECT_FALSE(InsertLog("not while stopping", env()));
}

TEST_F(ActivityDb, LogWithoutAServerYearWritesNothingAndReports) {
    exec(QStringLiteral("delete from %1 where c1='S_DT1'").arg(db::SettingsTableName()));
    TInsertLogThread worker("Lost", env());
    worker.start();
    ASSERT_TRUE(worker.wait(10000));
    EXPECT_EQ(worker.status(), workers::BodyStatus::Failed);
    EXPECT_TRUE(rows(state.DB.LogTable, "c8").isEmpty());
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"Process #67 error"});
}

namespace {
// The diagnostic output of the process while it lives (any thread).
class DiagnosticOutput {
public:
    DiagnosticOutput() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            std::lock_guard l(mutex());
            lines() << line;
        });
    }
    ~DiagnosticOutput() { qInstallMessageHandler(previous_); }
    QStringList text() const {
        std::lock_guard l(mutex());
        return lines();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous_ = nullptr;
};
} // namespace

// Another client holds the write lock past the statement time-out: the row is
// dropped with a line in the diagnostic output and no "Process #67 error" (the
// command that logged it answers the busy database itself). Any other failure
// still reports (above).
TEST_F(ActivityDb, ARowHeldUpByAnotherClientsLockIsDroppedQuietly) {
    database.setTimeoutMs(300);
    QSqlDatabase other = testDb.open();
    QSqlQuery lock(other);
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    TInsertLogThread worker("Address book - Other addresses - New command", env());
    {
        const DiagnosticOutput output;
        worker.start();
        ASSERT_TRUE(worker.wait(10000));
        EXPECT_TRUE(output.text().join('\n').contains("an activity-log row was dropped, the database is busy"))
            << output.text().join('\n').toStdString();
    }
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    EXPECT_TRUE(worker.dropped());
    EXPECT_NE(worker.status(), workers::BodyStatus::Failed);
    QCoreApplication::processEvents();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{});
    EXPECT_TRUE(rows(state.DB.LogTable, "c8").isEmpty());
    EXPECT_EQ(state.PocetVlaken.load(), 0);
}

// While the client holds a transaction (a withdrawal request's claim, which
// holds the database's write lock), its rows do not wait for that lock
// (they would be dropped at the time-out, or written late with the clock the
// hold froze): they are kept and written in order once it ends, each with
// its own time, the stored clock the hold found plus the time passed since.
TEST_F(ActivityDb, RowsLoggedWhileTheClientHoldsATransactionAreWrittenInOrderWithTheirOwnTimesWhenItEnds) {
    database.setTimeoutMs(300);
    testing_support::fakes().clock.set(QDateTime(QDate(2030, 1, 1), QTime(12, 0)));   // the PC's clock: only its steps count
    const QString log = state.DB.LogTable;
    {
        db::HeldTransaction held(database, database.NewConnection(), [] { return true; });
        ASSERT_TRUE(held.held()) << held.error().toStdString();
        ASSERT_TRUE(InsertLog("Sell window opened", env()));
        testing_support::fakes().clock.advance(75);
        ASSERT_TRUE(InsertLog("Buy window opened", env()));
        testing_support::fakes().clock.advance(16 * 3600);
        ASSERT_TRUE(InsertLog("Withdrawal window closed", env()));
        waitUntil([] { return false; }, 400);   // a row waiting for the lock would have given up by now
        EXPECT_TRUE(rows(log, "c8").isEmpty());
    }
    ASSERT_TRUE(waitUntil([&] { return rows(log, "c8").size() == 3 && state.PocetVlaken.load() == 0; }))
        << rows(log, "c8").size();
    QStringList written;
    for (const QStringList& r : rows(log, "c8,c6,c7,c5,c9,c10", "order by id"))
        written << QStringList{Decipher(r[0]), Decipher(r[1]), Decipher(r[2]), Decipher(r[3]), Decipher(r[4]), r[5]}.join('|');
    // The stored clock: 03.06.2025 08:04:09.
    EXPECT_EQ(written, (QStringList{"Sell window opened|03.06.2025|08:04:09|2025|6|2025",
                                    "Buy window opened|03.06.2025|08:05:24|2025|6|2025",
                                    "Withdrawal window closed|04.06.2025|00:05:24|2025|6|2025"}));
}

// The hold ends while the connection is down: the writer of the kept row
// cannot run (its guard fails). It leaves no claim behind: once the
// connection is back, the next row logged starts a writer that writes the
// kept row and then its own, in order; the log never stays shut for the rest
// of the session.
TEST_F(ActivityDb, AKeptRowsWriterThatCouldNotRunLeavesTheRowsToTheNextOne) {
    database.setTimeoutMs(300);
    const QString log = state.DB.LogTable;
    {
        db::HeldTransaction held(database, database.NewConnection(), [] { return true; });
        ASSERT_TRUE(held.held()) << held.error().toStdString();
        ASSERT_TRUE(InsertLog("Sell window opened", env()));
        testing_support::fakes().internet.setOnline(false);
    }
    // The writer the end of the hold started has ended without writing.
    ASSERT_TRUE(waitUntil([&] { return state.PocetVlaken.load() == 0; }));
    EXPECT_TRUE(rows(log, "c8").isEmpty());
    testing_support::fakes().internet.setOnline(true);
    ASSERT_TRUE(InsertLog("Buy window opened", env()));
    ASSERT_TRUE(waitUntil([&] { return state.PocetVlaken.load() == 0; }));
    QStringList written;
    for (const QStringList& r : rows(log, "c8", "order by id")) written << Decipher(r[0]);
    EXPECT_EQ(written, (QStringList{"Sell window opened", "Buy window opened"}));
}

// The time a kept row adds to the stored clock is the time passed, on the
// monotonic clock: the PC's wall clock set back or put ahead meanwhile (a
// time service, or a person, stepping it) moves no row.
TEST_F(ActivityDb, AStepOfThePcsClockDuringAHeldTransactionMovesNoKeptRow) {
    database.setTimeoutMs(300);
    auto& clock = testing_support::fakes().clock;
    clock.set(QDateTime(QDate(2030, 1, 1), QTime(12, 0)));
    const QString log = state.DB.LogTable;
    {
        db::HeldTransaction held(database, database.NewConnection(), [] { return true; });
        ASSERT_TRUE(held.held()) << held.error().toStdString();
        ASSERT_TRUE(InsertLog("Sell window opened", env()));
        clock.step(-700);
        clock.advance(75);
        ASSERT_TRUE(InsertLog("Buy window opened", env()));
        clock.step(1300);
        clock.advance(10);
        ASSERT_TRUE(InsertLog("Withdrawal window closed", env()));
    }
    ASSERT_TRUE(waitUntil([&] { return rows(log, "c8").size() == 3 && state.PocetVlaken.load() == 0; }))
        << rows(log, "c8").size();
    QStringList written;
    for (const QStringList& r : rows(log, "c8,c6,c7", "order by id"))
        written << QStringList{Decipher(r[0]), Decipher(r[1]), Decipher(r[2])}.join('|');
    // The stored clock: 03.06.2025 08:04:09.
    EXPECT_EQ(written, (QStringList{"Sell window opened|03.06.2025|08:04:09", "Buy window opened|03.06.2025|08:05:24",
                                    "Withdrawal window closed|03.06.2025|08:05:34"}));
}

// ---- Login record -------------------------------------------------------------------

TEST_F(ActivityDb, AttemptsAreTrimmedToTheNewest99PerNameAndKind) {
    const QString table = state.DB.Activity;
    const QString name = Encipher("ghost"), failed = Encipher("false"), login = Encipher("login");
    for (int i = 0; i < 3; ++i) RecordActivity(table, database.CON_4, {name, {}, {}, login, {}, {}});
    for (int i = 0; i < 100; ++i)
        RecordActivity(table, database.CON_4, {name, Encipher(QString::number(i)), {}, failed, {}, {}});
    RecordActivity(table, database.CON_4, {Encipher("anna"), {}, {}, failed, {}, {}});

    const auto f = rows(table, "c2", QStringLiteral("where c1='%1' and c4='%2' order by id").arg(name, failed));
    ASSERT_EQ(f.size(), 99);
    EXPECT_EQ(Decipher(f.first()[0]), "1");   // the oldest attempt went
    EXPECT_EQ(Decipher(f.last()[0]), "99");
    EXPECT_EQ(rows(table, "id", QStringLiteral("where c1='%1' and c4='%2'").arg(name, login)).size(), 3);
    EXPECT_EQ(rows(table, "id", QStringLiteral("where c1='%1'").arg(Encipher("anna"))).size(), 1);
}

class GeoFixture : public ActivityDb {
protected:
    QTemporaryDir certDir;
    testing_support::TestCertificate cert = testing_support::makeTestCertificate(certDir.path());
    testing_support::HttpsJsonPeer peer{cert};
    geo::Request request() const { return {peer.url(), cert.caFile, 5000}; }
};

TEST_F(GeoFixture, FailedAttemptIsRecordedWithTheLoginsLocation) {
    peer.answer(200, kFullAnswer);
    EXPECT_EQ(UpdateUserActivity(state, database, "Nobody", "false", request()), ActivityStatus::Stored);
    const auto r = rows(state.DB.Activity, "c1,c2,c3,c4,c5,c6").value(0);
    ASSERT_EQ(r.size(), 6);
    EXPECT_EQ(Decipher(r[0]), "Nobody");   // the typed name, not the earlier investor
    EXPECT_EQ(Decipher(r[1]), "03.06.2025, 08:04:09");
    EXPECT_EQ(Decipher(r[2]), "AT");
    EXPECT_EQ(Decipher(r[3]), "false");
    EXPECT_EQ(Decipher(r[4]), "203.0.113.7");
    EXPECT_EQ(r[5], Encipher("PC-1"));
    EXPECT_TRUE(peer.lastRequest().contains("Accept: application/json, text/plain; q=0.9, text/html;q=0"));

    testing_support::fakes().internet.setOnline(false);
    EXPECT_EQ(UpdateUserActivity(state, database, "Nobody", "false", request()), ActivityStatus::NoConnection);
    EXPECT_EQ(rows(state.DB.Activity, "id").size(), 1);
}

TEST_F(GeoFixture, GeolocationAnswersFillMissingKeysWithNAAndFailuresKeepTheData) {
    QByteArray noPostal = kFullAnswer;
    noPostal.replace("\"postal\":\"1010\",", "");
    peer.answer(200, noPostal);
    EXPECT_EQ(geo::IPDetails(state, request()), geo::Status::Updated);
    RInvestor i = state.Investor.get();
    EXPECT_EQ(i.postal_login, Encipher("N/A"));
    EXPECT_EQ(Decipher(i.city_login), "Vienna");
    EXPECT_EQ(Decipher(i.readme_login), "r");
    EXPECT_FALSE(i.Date_of_Login.isEmpty());

    // Status 429, an unreachable service and an untrusted certificate leave
    // every field as it was.
    peer.answer(429, R"({"ip":"1.1.1.1"})");
    EXPECT_EQ(geo::IPDetails(state, request()), geo::Status::Refused);
    EXPECT_EQ(geo::IPDetails(state, {"https://localhost:1/json", cert.caFile, 2000}), geo::Status::NoAnswer);
    peer.answer(200, kFullAnswer);
    EXPECT_EQ(geo::IPDetails(state, {peer.url(), {}, 2000}), geo::Status::NoAnswer);
    EXPECT_EQ(state.Investor.get().ip_login, i.ip_login);
    EXPECT_EQ(state.Investor.get().postal_login, Encipher("N/A"));

    // A 200 answer that is not an object gives "N/A" everywhere.
    peer.answer(200, "<html>busy</html>");
    EXPECT_EQ(geo::IPDetails(state, request()), geo::Status::Updated);
    EXPECT_EQ(state.Investor.get().ip_login, Encipher("N/A"));
}

// ---- Banned country -----------------------------------------------------------------

TEST_F(ActivityDb, BannedCountryMarksOnlyAnExactMatchAndSetsTheIcon) {
    state.BannedList.replace({"Iran", "North Korea"});
    std::optional<bool> icon;
    bool onWindowThread = false;
    SetBannedIconHook([&](bool visible) {
        icon = visible;
        onWindowThread = workers::OnWindowThread();
    });
    const struct { const char* country; bool banned; } cases[] = {{"North Korea", true}, {"north korea", false}, {"Austria", false}};
    for (const auto& c : cases) {
        state.Investor.update([&](RInvestor& i) { i.Country = Encipher(c.country); i.Banned = !c.banned; });
        icon.reset();
        QPointer<QThread> w = new TIsFromBannedCountryThread(env());
        ASSERT_TRUE(workers::Worker::Launch(static_cast<workers::Worker*>(w.data())));
        ASSERT_TRUE(waitUntil([&] { return w.isNull(); }));
        EXPECT_EQ(state.Investor.get().Banned, c.banned) << c.country;
        EXPECT_EQ(icon, std::optional<bool>(c.banned)) << c.country;
        EXPECT_TRUE(onWindowThread);
    }
    SetBannedIconHook({});
}

// A check that read one investor finds its answer after another investor
// logged in: it marks nothing of him and shows no icon over his hub.
TEST_F(ActivityDb, BannedCountryOfAnInvestorWhoLeftMarksNothingOfTheNext) {
    state.BannedList.replace({"Iran"});
    state.Investor.update([](RInvestor& i) {
        i.login = Encipher("leaver");
        i.Country = Encipher("Iran");
        i.Banned = false;
    });
    std::vector<bool> icons;
    SetBannedIconHook([&](bool visible) { icons.push_back(visible); });
    QPointer<QThread> w = new TIsFromBannedCountryThread(env());
    ASSERT_TRUE(workers::Worker::Launch(static_cast<workers::Worker*>(w.data())));
    // The worker has read the investor who leaves once his record is
    // marked; it then waits for the window thread, which runs no events
    // until the next investor is in.
    for (int i = 0; i < 500 && !state.Investor.get().Banned; ++i) QThread::msleep(10);
    ASSERT_TRUE(state.Investor.get().Banned);
    state.Investor.update([](RInvestor& i) {
        i = RInvestor{};
        i.login = Encipher("next");
        i.Country = Encipher("Austria");
    });
    ASSERT_TRUE(waitUntil([&] { return w.isNull(); }));
    EXPECT_FALSE(state.Investor.get().Banned);
    EXPECT_TRUE(icons.empty());
    SetBannedIconHook({});
}

} // namespace activity_log_test
