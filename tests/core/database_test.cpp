// Database access: connection-string template and driver adapter, table
// names, the connection guard with its windows, the one-retry rule, per-thread
// connections and new-row ids.
#include "core/cipher.h"
#include "core/connection_monitor.h"
#include "core/database.h"
#include "core/transaction.h"
#include "core/schema.h"
#include "core/sql_dialect.h"
#include "core/statement_timeout.h"
#include "support/threads.h"
#include "support/fake_seams.h"
#include "support/test_config.h"
#include "support/test_database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using testing_support::TestDatabase;
using testing_support::fakes;

namespace {

// Hand-written column cipher: two lowercase hex digits per byte of
// (character XOR key character), key repeating.
QString handCipher(const QByteArray& text, const QByteArray& key) {
    static const char hex[] = "0123456789abcdef";
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]) ^ static_cast<unsigned char>(key[i % key.size()]);
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 15]);
    }
    return out;
}

// The demo key of the embedded configuration: "AABBCCDDEE" with AA->Qm,
// BB->7x, CC->Lp, DD->3k, EE->Zr.
const QByteArray kDemoKey = "Qm7xLp3kZr";

} // namespace

// ---- Template and adapter ----------------------------------------------------

TEST(ConnectionString, TemplateHasTheTwentyPartsInOrder) {
    const QStringList parts = db::ConnectionStringTemplate().split(QLatin1Char(';'));
    ASSERT_EQ(parts.size(), 21);   // 20 parts, each followed by ";"
    EXPECT_EQ(parts.last(), QString());
    EXPECT_EQ(parts[0], QStringLiteral("Provider=SQLOLEDB"));
    EXPECT_EQ(parts[1], QStringLiteral("xexexe"));
    EXPECT_EQ(parts[3], QStringLiteral("xoxoxo"));
    EXPECT_EQ(parts[4], QStringLiteral("Initial Catalog=xixixi"));
    EXPECT_EQ(parts[5], QStringLiteral("Data Source=xaxaxa"));
    EXPECT_EQ(parts[9], QStringLiteral("Initial File Name=\"\""));
    EXPECT_EQ(parts[14], QStringLiteral("Trust Server Certificate=False"));
    EXPECT_EQ(parts[19], QStringLiteral("Access Token=\"\""));
}

TEST(ConnectionString, FillsEveryPlaceholderWithoutRegardToCase) {
    const QString filled = db::FillConnectionString(QStringLiteral("A=XIXIXI;B=xAxAxA;xexexe;XoXoXo;again=xixixi;"),
                                                    QStringLiteral("cat"), QStringLiteral("srv"),
                                                    QStringLiteral("Password=pw"), QStringLiteral("User ID=u"));
    EXPECT_EQ(filled, QStringLiteral("A=cat;B=srv;Password=pw;User ID=u;again=cat;"));
    // A value holding placeholder text is not searched again.
    EXPECT_EQ(db::FillConnectionString(QStringLiteral("xixixi;xoxoxo"), QStringLiteral("xoxoxo"), {}, {}, QStringLiteral("U")),
              QStringLiteral("xoxoxo;U"));
}

TEST(ConnectionString, QuotedValuesSurviveTheRoundTrip) {
    const QString pw = QStringLiteral("p;w\"x ");
    const QString filled = db::FillConnectionString(db::ConnectionStringTemplate(), QStringLiteral("main"),
                                                    QStringLiteral("host,1433"),
                                                    db::PasswordKeyword() + db::QuoteConnectionValue(pw),
                                                    db::UserKeyword() + QStringLiteral("svc"));
    const auto attrs = db::ParseConnectionString(filled);
    EXPECT_EQ(attrs.value(QStringLiteral("password")), pw);
    EXPECT_EQ(attrs.value(QStringLiteral("user id")), QStringLiteral("svc"));
    EXPECT_EQ(attrs.value(QStringLiteral("initial catalog")), QStringLiteral("main"));
    EXPECT_EQ(attrs.value(QStringLiteral("data source")), QStringLiteral("host,1433"));
    EXPECT_EQ(attrs.value(QStringLiteral("provider")), QStringLiteral("SQLOLEDB"));
}

TEST(ConnectionString, SqliteAdapterResolvesTheServerFolder) {
    db::AdapterSettings s;
    s.driver = db::Driver::Sqlite;
    s.baseFolder = QStringLiteral("/srv/quillmont/etc");
    auto fill = [](const QString& server) {
        return db::FillConnectionString(db::ConnectionStringTemplate(), QStringLiteral("quillmont"), server,
                                        QStringLiteral("Password=x"), QStringLiteral("User ID=y"));
    };
    EXPECT_EQ(db::AdaptConnectionString(fill(QStringLiteral("../var")), s).databaseName,
              QStringLiteral("/srv/quillmont/var/quillmont.sqlite"));
    EXPECT_EQ(db::AdaptConnectionString(fill(QStringLiteral(".")), s).databaseName,
              QStringLiteral("/srv/quillmont/etc/quillmont.sqlite"));
    EXPECT_EQ(db::AdaptConnectionString(fill(QStringLiteral("/data")), s).databaseName,
              QStringLiteral("/data/quillmont.sqlite"));
    EXPECT_TRUE(db::AdaptConnectionString(fill(QString()), s).databaseName.isEmpty());
}

TEST(ConnectionString, OdbcAdapterRequiresEncryptionAndQuotesValues) {
    db::AdapterSettings s;
    s.driver = db::Driver::Odbc;
    s.odbcDriver = QStringLiteral("FreeTDS");
    s.odbcEncryption = QStringLiteral("require");
    s.timeoutSeconds = 15;
    const QString filled = db::FillConnectionString(db::ConnectionStringTemplate(), QStringLiteral("invest"),
                                                    QStringLiteral("db.example,14330"),
                                                    db::PasswordKeyword() + db::QuoteConnectionValue(QStringLiteral("a;b}c")),
                                                    db::UserKeyword() + QStringLiteral("svc"));
    const db::DriverSpec params = db::AdaptConnectionString(filled, s);
    EXPECT_EQ(params.qtDriver, QStringLiteral("QODBC"));
    EXPECT_EQ(params.databaseName, QStringLiteral("DRIVER={FreeTDS};SERVER=db.example;PORT=14330;DATABASE=invest;"
                                                "UID=svc;PWD={a;b}}c};Encryption=require;ClientCharset=UTF-8;"));
    EXPECT_FALSE(params.databaseName.contains(QStringLiteral("Trust"), Qt::CaseInsensitive));
    EXPECT_TRUE(params.connectOptions.contains(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15")));
}

// ---- Table names and the registry ---------------------------------------------

TEST(TableNames, AllThirtyEightMatchAnIndependentCipher) {
    ASSERT_EQ(XorKey().toLatin1(), kDemoKey);
    const db::RDBTables t = db::FormDBTables();
    const QStringList names = db::RDBTables::logicalNames();
    ASSERT_EQ(names.size(), 38);
    EXPECT_EQ(names.first(), QStringLiteral("Investors"));
    EXPECT_EQ(names.last(), QStringLiteral("LogTable"));
    const QStringList values = t.values();
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray source = names[i] == QLatin1String("AML") ? QByteArray("aml") : names[i].toLatin1();
        EXPECT_EQ(values[i], QStringLiteral("qz") + handCipher(source, kDemoKey)) << names[i].toStdString();
    }
    EXPECT_EQ(t.AML, QStringLiteral("qz") + handCipher("aml", kDemoKey));
    EXPECT_NE(t.AML, QStringLiteral("qz") + handCipher("AML", kDemoKey));
    // The configured fixed names are the same cipher ("Options").
    EXPECT_EQ(db::SettingsTableName(), QStringLiteral("qz") + handCipher("Options", kDemoKey));
    EXPECT_EQ(db::BalanceHistoryTableName(QStringLiteral("7"), QStringLiteral("ann")),
              QStringLiteral("qz") + handCipher("w7_ann", kDemoKey));
    EXPECT_EQ(db::CurveTableName(QStringLiteral("BTC")), QStringLiteral("Krivka_BTC"));
}

TEST(SchemaRegistry, ListsEveryTableAndAcceptsAdditions) {
    for (const QString& name : db::RDBTables::logicalNames()) {
        const auto def = db::Schema::find(name);
        ASSERT_TRUE(def.has_value()) << name.toStdString();
        EXPECT_GT(def->columns, 0) << name.toStdString();
    }
    EXPECT_EQ(db::Schema::find(QStringLiteral("Markets"))->columns, 13);
    EXPECT_TRUE(db::Schema::find(QStringLiteral("LogTable"))->isInteger(10));
    EXPECT_EQ(db::Schema::physicalName(QStringLiteral("Settings")),
              testing_support::testConfig().text(QStringLiteral("tables/settings")));
    EXPECT_THROW(db::Schema::physicalName(QStringLiteral("NoSuchTable")), std::invalid_argument);

    db::TableDef extra;
    extra.logical = QStringLiteral("UnitTestExtra");
    extra.columns = 2;
    db::Schema::registerTable(extra);
    extra.columns = 3;
    db::Schema::registerTable(extra);   // replaces, never duplicates
    int count = 0;
    for (const auto& t : db::Schema::tables()) count += t.logical == QLatin1String("UnitTestExtra");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(db::Schema::find(QStringLiteral("UnitTestExtra"))->columns, 3);
}

TEST(SqlDialect, TopAndInsertDifferPerDriver) {
    EXPECT_EQ(db::dialect::SelectTop(db::Driver::Odbc, 1, QStringLiteral("c1,id"), QStringLiteral("from t order by id desc")),
              QStringLiteral("select top 1 c1,id from t order by id desc"));
    EXPECT_EQ(db::dialect::SelectTop(db::Driver::Sqlite, 1, QStringLiteral("c1,id"), QStringLiteral("from t order by id desc")),
              QStringLiteral("select c1,id from t order by id desc limit 1"));
    EXPECT_EQ(db::dialect::InsertReturningId(db::Driver::Odbc, QStringLiteral("t"), {QStringLiteral("c1"), QStringLiteral("c2")}),
              QStringLiteral("insert into t (c1,c2) output inserted.id values (?,?)"));
    EXPECT_EQ(db::dialect::InsertReturningId(db::Driver::Sqlite, QStringLiteral("t"), {QStringLiteral("c1")}),
              QStringLiteral("insert into t (c1) values (?)"));
}

// A read that guards a write of its transaction: what SQL Server receives
// holds update and key-range locks to the end of the transaction, so a
// second client's check waits for the first to commit and sees its row.
// SQLite's transaction holds the write lock from its begin instead.
TEST(SqlDialect, GuardingReadsHoldTheirLocksOnSqlServer) {
    const QString guard = QStringLiteral("select count(*) from %1 where c2=? and c4<>?");
    EXPECT_EQ(guard.arg(db::dialect::GuardedTable(db::Driver::Odbc, QStringLiteral("dd_partners"))),
              QStringLiteral("select count(*) from dd_partners with (updlock, holdlock) where c2=? and c4<>?"));
    EXPECT_EQ(guard.arg(db::dialect::GuardedTable(db::Driver::Sqlite, QStringLiteral("dd_partners"))),
              QStringLiteral("select count(*) from dd_partners where c2=? and c4<>?"));
    EXPECT_EQ(db::dialect::BeginStatement(db::Driver::Sqlite), QStringLiteral("BEGIN IMMEDIATE"));
    EXPECT_TRUE(db::dialect::BeginStatement(db::Driver::Odbc).isEmpty());   // the driver's own begin (autocommit off)
}

// ---- Connections, guard and retry ------------------------------------------------

class DatabaseTest : public ::testing::Test {
protected:
    TestDatabase testDb;
    db::Database database;
    QStringList calls;

    void SetUp() override { testDb.configure(database); }

    void registerRecordingWindows() {
        const char* names[] = {"73", "6", "74", "94", "51", "112", "126", "136", "93", "77"};
        for (int i = 0; i < db::ConnectionWindowCount; ++i) {
            const QString n = QString::fromLatin1(names[i]);
            db::ConnectionWindowHooks h;
            h.setProblemIconVisible = [this, n](bool v) { calls << (v ? QStringLiteral("show ") : QStringLiteral("hide ")) + n; };
            const bool hasControls = i >= 2 && i <= 8;
            if (hasControls) {
                h.enableControls = [this, n] { calls << QStringLiteral("enable ") + n; };
                h.disableControls = [this, n] { calls << QStringLiteral("disable ") + n; };
            }
            database.registerWindow(static_cast<db::ConnectionWindow>(i), h);
        }
    }

    QString settingsTable() const { return db::SettingsTableName(); }
};

TEST_F(DatabaseTest, WorkingConnectionsReachBothCatalogs) {
    database.OpenWorkingConnections();
    ASSERT_TRUE(database.CON_4 && database.CON_4->isOpen()) << database.CON_4->lastError().toStdString();
    ASSERT_TRUE(database.CON_6 && database.CON_6->isOpen()) << database.CON_6->lastError().toStdString();
    db::Query q(database.CON_4, QStringLiteral("select c2 from %1 where c1=?").arg(settingsTable()));
    q.bind(QStringLiteral("E1"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(Decipher(q.text(0)), testDb.config().text(QStringLiteral("bootstrap/catalog")));

    const auto boot = database.OpenBootstrap();
    EXPECT_TRUE(boot->isOpen());
    EXPECT_EQ(boot->target(), db::Target::Bootstrap);
}

TEST_F(DatabaseTest, MissingCatalogIsNotCreated) {
    QFile::rename(testDb.mainFile(), testDb.mainFile() + QStringLiteral(".away"));
    const auto c = database.NewConnection();
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->isOpen());
    EXPECT_FALSE(QFile::exists(testDb.mainFile()));
}

TEST_F(DatabaseTest, OfflineCheckTouchesNothingAndDisablesTheWindows) {
    registerRecordingWindows();
    fakes().internet.setOnline(false);
    EXPECT_EQ(database.CheckConnection(), 0);
    EXPECT_EQ(database.rebuildCount(), 0);
    EXPECT_FALSE(database.CON_4);
    EXPECT_EQ(database.net_s0(), QStringLiteral("false"));
    EXPECT_EQ(calls, (QStringList{"show 73", "show 6", "show 74", "disable 74", "show 94", "disable 94", "show 51",
                                  "disable 51", "show 112", "disable 112", "show 126", "disable 126", "show 136",
                                  "disable 136", "show 93", "disable 93", "show 77"}));
    EXPECT_EQ(database.Execute_SQL_4(QStringLiteral("delete from %1").arg(settingsTable())), db::ExecStatus::NoConnection);

    // Back online: the next check rebuilds CON_4 before testing it.
    calls.clear();
    fakes().internet.setOnline(true);
    EXPECT_EQ(database.CheckConnection(), 1);
    EXPECT_EQ(database.rebuildCount(), 1);
    ASSERT_TRUE(database.CON_4);
    EXPECT_TRUE(database.CON_4->isOpen());
    EXPECT_EQ(calls, (QStringList{"hide 73", "hide 6", "hide 74", "enable 74", "hide 94", "enable 94", "hide 51",
                                  "enable 51", "hide 112", "enable 112", "hide 126", "enable 126", "hide 136",
                                  "enable 136", "hide 93", "enable 93", "hide 77"}));
}

TEST_F(DatabaseTest, FirstCheckRebuildsOnceThenStaysOffTheDatabase) {
    database.OpenWorkingConnections();
    const auto con4 = database.CON_4;
    const int before = database.rebuildCount();
    EXPECT_EQ(database.CheckConnection(), 1);   // first check of the run: rebuild
    EXPECT_EQ(database.rebuildCount(), before + 1);
    EXPECT_EQ(database.CON_4, con4);             // rebuilt in place
    // The common path makes no database round trip: a vanished catalog goes
    // unnoticed by the guard (the statement's retry deals with it).
    QFile::rename(testDb.mainFile(), testDb.mainFile() + QStringLiteral(".away"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(database.CheckConnection(), 1);
    EXPECT_EQ(database.rebuildCount(), before + 1);
}

TEST_F(DatabaseTest, ClosedConnectionIsRebuiltByTheGuard) {
    database.OpenWorkingConnections();
    EXPECT_EQ(database.CheckConnection(), 1);
    database.CON_4->close();
    EXPECT_TRUE(database.ConnectionForThread() == false);
    EXPECT_EQ(database.CheckConnection(), 1);
    EXPECT_TRUE(database.ConnectionForThread());
    // The server does not answer: the guard gives 0 and disables the windows.
    registerRecordingWindows();
    QFile::rename(testDb.mainFile(), testDb.mainFile() + QStringLiteral(".away"));
    database.CON_4->close();
    EXPECT_EQ(database.CheckConnection(), 0);
    EXPECT_TRUE(calls.contains(QStringLiteral("disable 93")));
}

TEST_F(DatabaseTest, FailedStatementSucceedsAfterOneRebuild) {
    database.OpenWorkingConnections();
    database.CON_4->close();   // the first run fails
    const int before = database.rebuildCount();
    db::Query q(database.CON_4, QStringLiteral("select count(*) from %1").arg(settingsTable()));
    q.exec();
    EXPECT_EQ(q.retries(), 1);
    EXPECT_EQ(database.rebuildCount(), before + 1);
    ASSERT_TRUE(q.next());
    EXPECT_GT(q.value(0).toInt(), 50);
}

TEST_F(DatabaseTest, SecondFailureReachesTheCaller) {
    database.OpenWorkingConnections();
    const int before = database.rebuildCount();
    QList<int> attempts;
    database.setStatementObserver([&](const QString&, int attempt) { attempts << attempt; });
    db::Query bad(database.CON_4, QStringLiteral("select c1 from qz_no_such_table"));
    try {
        bad.exec();
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_FALSE(e.timedOut());
    }
    EXPECT_EQ(database.rebuildCount(), before + 1);   // exactly one rebuild
    EXPECT_EQ(attempts, (QList<int>{1, 2}));           // and never a third run
    database.setStatementObserver(nullptr);

    // The server is gone: the rebuild cannot open either.
    QFile::rename(testDb.mainFile(), testDb.mainFile() + QStringLiteral(".away"));
    database.CON_4->close();
    db::Query q(database.CON_4, QStringLiteral("select 1"));
    try {
        q.exec();
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.sql(), QStringLiteral("select 1"));
    }
    // Execute_SQL_4 asks the guard first, which now gives 0.
    EXPECT_EQ(database.Execute_SQL_4(QStringLiteral("select 1")), db::ExecStatus::NoConnection);
}

// A transaction whose statement fails is run whole once more on a rebuilt
// connection; work that declines rolls back without a rerun; a second
// failure rolls back and hands the error to the caller.
TEST_F(DatabaseTest, TransactionRerunsOnceOnARebuiltConnection) {
    database.OpenWorkingConnections();
    const db::ConnectionPtr c = database.CON_4;
    db::Query(c, QStringLiteral("create table qz_rerun (v integer)")).exec();
    auto count = [&] {
        db::Query q(c, QStringLiteral("select count(*) from qz_rerun"));
        q.exec();
        return q.next() ? q.value(0).toInt() : -1;
    };

    int runs = 0;
    int before = database.rebuildCount();
    QString error;
    EXPECT_EQ(db::InTransactionRerunOnce(database, c, [&] {
                  db::Query(c, QStringLiteral("insert into qz_rerun (v) values (1)")).exec();
                  // The first run fails after its first statement.
                  db::Query(c, ++runs == 1 ? QStringLiteral("insert into qz_no_such_table values (1)")
                                           : QStringLiteral("insert into qz_rerun (v) values (2)")).exec();
                  return true;
              }, &error),
              db::RerunOutcome::Committed);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(database.rebuildCount(), before + 1);
    EXPECT_EQ(count(), 2);   // the failed run left nothing behind
    EXPECT_TRUE(error.isEmpty());

    runs = 0;
    before = database.rebuildCount();
    EXPECT_EQ(db::InTransactionRerunOnce(database, c, [&] {
                  ++runs;
                  db::Query(c, QStringLiteral("insert into qz_rerun (v) values (3)")).exec();
                  return false;
              }),
              db::RerunOutcome::RolledBack);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(database.rebuildCount(), before);
    EXPECT_EQ(count(), 2);

    runs = 0;
    EXPECT_EQ(db::InTransactionRerunOnce(database, c, [&] {
                  ++runs;
                  db::Query(c, QStringLiteral("insert into qz_rerun (v) values (4)")).exec();
                  db::Query(c, QStringLiteral("insert into qz_no_such_table values (1)")).exec();
                  return true;
              }, &error),
              db::RerunOutcome::Failed);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(count(), 2);
}

// A transaction that reads before it writes holds the write lock from its
// start: another client that writes meanwhile waits for it, instead of the
// transaction failing when it comes to its own write.
TEST_F(DatabaseTest, TransactionThatReadsFirstKeepsItsWriteWhenAnotherClientWritesMeanwhile) {
    database.OpenWorkingConnections();
    database.setTimeoutMs(100);
    const db::ConnectionPtr c = database.CON_4;
    db::Query(c, QStringLiteral("create table qz_upgrade (v integer)")).exec();
    QSqlDatabase other = testDb.open();
    QSqlQuery otherWrite(other);
    ASSERT_TRUE(otherWrite.exec(QStringLiteral("PRAGMA busy_timeout = 50")));
    bool otherWrote = true;
    EXPECT_TRUE(db::InTransaction(c, [&] {
        db::Query read(c, QStringLiteral("select count(*) from qz_upgrade"));
        read.exec();
        read.next();
        otherWrote = otherWrite.exec(QStringLiteral("insert into qz_upgrade (v) values (2)"));
        db::Query(c, QStringLiteral("insert into qz_upgrade (v) values (1)")).exec();
        return true;
    }));
    EXPECT_FALSE(otherWrote);
    EXPECT_EQ(testing_support::rowsOf(other, QStringLiteral("select v from qz_upgrade")), (QList<QStringList>{{QStringLiteral("1")}}));
}

// A statement blocked by another client's lock fails at the statement
// time-out and is not run again: a rebuilt connection would wait for the
// same lock.
TEST_F(DatabaseTest, StatementBlockedByAnotherWriterTimesOutWithoutARerun) {
    database.OpenWorkingConnections();
    database.setTimeoutMs(100);
    QList<int> attempts;
    database.setStatementObserver([&](const QString&, int attempt) { attempts << attempt; });
    // Another client holds the write lock and does not let go.
    QSqlDatabase other = testDb.open();
    QSqlQuery lock(other);
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    ASSERT_TRUE(lock.exec(QStringLiteral("insert into %1 (c1,c2) values ('Other','1')").arg(settingsTable())));

    const int rebuilds = database.rebuildCount();
    db::Query q(database.CON_4, QStringLiteral("insert into %1 (c1,c2) values (?,?)").arg(settingsTable()));
    q.bind(QStringLiteral("Mine")).bind(QStringLiteral("2"));
    try {
        q.exec();
        FAIL() << "the blocked statement succeeded";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.timedOut()) << e.message().toStdString();
        EXPECT_EQ(db::WriteFailureText(e, QStringLiteral("other")), db::BusyText());
    }
    EXPECT_EQ(attempts, QList<int>{1});
    EXPECT_EQ(q.retries(), 0);
    EXPECT_EQ(database.rebuildCount(), rebuilds);
    // Reading is not blocked by the writer meanwhile.
    db::Query read(database.CON_4, QStringLiteral("select count(*) from %1").arg(settingsTable()));
    EXPECT_NO_THROW(read.exec());

    // Nor is a transaction rerun: the begin waits for the lock, gives up and
    // the work never runs.
    int runs = 0;
    QString error;
    EXPECT_EQ(db::InTransactionRerunOnce(database, database.CON_4, [&] {
                  ++runs;
                  return true;
              }, &error),
              db::RerunOutcome::Busy);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(database.rebuildCount(), rebuilds);

    // Once the lock is gone the same statement runs.
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    attempts.clear();
    EXPECT_NO_THROW(q.exec());
    EXPECT_EQ(attempts, QList<int>{1});
    database.setStatementObserver(nullptr);
}

// The thread with lock-wait hooks (the window thread) waits for another
// client's lock between attempts of the statement: the busy window shows,
// window events run meanwhile, and the statement runs once the lock is gone
// (or gives up at its time-out, the busy window closed again).
TEST_F(DatabaseTest, WindowThreadWaitsForAnotherClientsLockWithItsWindowsPainting) {
    database.OpenWorkingConnections();
    database.setTimeoutMs(400);
    const db::ConnectionPtr c = database.CON_4;
    db::Query(c, QStringLiteral("create table qz_wait (v integer)")).exec();
    QSqlDatabase other = testDb.open();
    QSqlQuery lock(other);
    QStringList seen;
    int passes = 0;
    std::function<void()> onPass;
    database.setLockWait({[&] { seen << QStringLiteral("began"); },
                          [&] {
                              ++passes;
                              if (onPass) onPass();
                          },
                          [&] { seen << QStringLiteral("ended"); }});
    QList<int> attempts;
    database.setStatementObserver([&](const QString& sql, int attempt) {
        if (sql.startsWith(QStringLiteral("insert"))) attempts << attempt;
    });

    // The other client lets go while this one waits: the statement runs. A
    // read that the window thread's events run meanwhile on the same
    // connection is not held up.
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    onPass = [&] {
        if (passes == 2) EXPECT_NO_THROW(db::Query(c, QStringLiteral("select count(*) from qz_wait")).exec());
        if (passes == 3) EXPECT_TRUE(lock.exec(QStringLiteral("COMMIT")));
    };
    EXPECT_NO_THROW(db::Query(c, QStringLiteral("insert into qz_wait (v) values (1)")).exec());
    EXPECT_EQ(seen, (QStringList{QStringLiteral("began"), QStringLiteral("ended")}));
    EXPECT_GE(passes, 3);
    EXPECT_EQ(attempts, QList<int>{1});

    // The same for the begin of a transaction.
    seen.clear();
    passes = 0;
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    EXPECT_TRUE(db::InTransaction(c, [&] {
        db::Query(c, QStringLiteral("insert into qz_wait (v) values (2)")).exec();
        return true;
    }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("began"), QStringLiteral("ended")}));

    // The lock stays: the wait ends at the time-out, nothing stored, no rerun.
    seen.clear();
    passes = 0;
    attempts.clear();
    onPass = nullptr;
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    QElapsedTimer waited;
    waited.start();
    try {
        db::Query(c, QStringLiteral("insert into qz_wait (v) values (3)")).exec();
        FAIL() << "the blocked statement succeeded";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.timedOut()) << e.message().toStdString();
    }
    EXPECT_GE(waited.elapsed(), 400);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("began"), QStringLiteral("ended")}));
    EXPECT_GT(passes, 0);
    EXPECT_EQ(attempts, QList<int>{1});
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(testing_support::rowsOf(other, QStringLiteral("select v from qz_wait order by v")),
              (QList<QStringList>{{QStringLiteral("1")}, {QStringLiteral("2")}}));

    // Another thread waits inside the driver and calls no hook.
    seen.clear();
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    bool timedOut = false;
    QThread* worker = testing_support::startThread([&] {
        const db::ConnectionPtr own = database.NewConnection();
        try {
            db::Query(own, QStringLiteral("insert into qz_wait (v) values (4)")).exec();
        } catch (const db::DbError& e) {
            timedOut = e.timedOut();
        }
    });
    ASSERT_TRUE(testing_support::joinThread(worker, 30000));
    EXPECT_TRUE(timedOut);
    EXPECT_TRUE(seen.isEmpty());
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    database.setStatementObserver(nullptr);
    database.setLockWait({});
}

// A thread that holds a transaction open (db::HeldTransaction: a withdrawal
// request's claim, whose order windows run the window thread's events) finds
// its own lock when it writes on another connection: nothing it lets run
// could end that hold, so the statement, or the begin of a transaction,
// fails at once as busy instead of waiting for itself.
TEST_F(DatabaseTest, TheHoldingThreadsOwnWritesElsewhereFailAtOnceInsteadOfWaitingForItself) {
    database.OpenWorkingConnections();
    database.setTimeoutMs(2000);
    const db::ConnectionPtr c = database.CON_4;
    db::Query(c, QStringLiteral("create table qz_own (v integer)")).exec();
    QStringList seen;
    int passes = 0;
    database.setLockWait({[&] { seen << QStringLiteral("began"); }, [&] { ++passes; }, [&] { seen << QStringLiteral("ended"); }});
    {
        db::HeldTransaction held(database, database.NewConnection(), [] { return true; });
        ASSERT_TRUE(held.held()) << held.error().toStdString();
        EXPECT_TRUE(database.transactionHeld());
        EXPECT_TRUE(database.transactionHeldHere());
        try {
            db::Query(c, QStringLiteral("insert into qz_own (v) values (1)")).exec();
            FAIL() << "the write went in while the lock was held";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.timedOut()) << e.message().toStdString();
            EXPECT_EQ(db::WriteFailureText(e, QStringLiteral("other")), db::BusyText());
        }
        EXPECT_EQ(db::InTransactionRerunOnce(database, c, [&] {
                      db::Query(c, QStringLiteral("insert into qz_own (v) values (2)")).exec();
                      return true;
                  }),
                  db::RerunOutcome::Busy);
        EXPECT_TRUE(seen.isEmpty()) << seen.join(' ').toStdString();
        EXPECT_EQ(passes, 0);
        // A read is not held up.
        EXPECT_NO_THROW(db::Query(c, QStringLiteral("select count(*) from qz_own")).exec());
    }
    EXPECT_FALSE(database.transactionHeld());
    EXPECT_NO_THROW(db::Query(c, QStringLiteral("insert into qz_own (v) values (3)")).exec());
    database.setLockWait({});
    EXPECT_EQ(testing_support::rowsOf(testDb.open(), QStringLiteral("select v from qz_own")),
              (QList<QStringList>{{QStringLiteral("3")}}));
}

TEST_F(DatabaseTest, LongStatementIsInterruptedAtItsTimeLimit) {
    database.OpenWorkingConnections();
    database.setTimeoutMs(100);
    db::Query q(database.CON_4, QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n "
                                               "where i < 2000000000) select count(*) from n"));
    try {
        q.exec();
        FAIL() << "the statement ran to its end";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.timedOut()) << e.message().toStdString();
    }
    EXPECT_EQ(q.retries(), 0);   // the same work would take as long again
    // The next statement on the same connection has its own time.
    db::Query next(database.CON_4, QStringLiteral("select 1"));
    EXPECT_NO_THROW(next.exec());
}

TEST_F(DatabaseTest, StatementTimeOutComesFromTheSettingsOrTheConfiguration) {
    EXPECT_EQ(database.statementTimeoutMs(), 30000);   // [bootstrap] statement_timeout of the configuration
    database.setTimeout(7);                             // Options.DBTimeout
    EXPECT_EQ(database.statementTimeoutMs(), 7000);
    EXPECT_EQ(database.timeout(), 7);
    database.setTimeout(0);                             // 0: the configuration's value again
    EXPECT_EQ(database.statementTimeoutMs(), 30000);
    database.setTimeoutMs(1500);
    EXPECT_EQ(database.timeout(), 2);                   // whole seconds, rounded up
    EXPECT_EQ(db::OdbcTimeoutSeconds(1500), 2);
    EXPECT_EQ(db::OdbcTimeoutSeconds(1), 1);
    EXPECT_EQ(db::OdbcTimeoutSeconds(0), 0);
    // The SQLite connection waits for locks as long as a statement may take.
    EXPECT_EQ(database.driverSpec(db::Target::Main).connectOptions, QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
}

TEST_F(DatabaseTest, ExecuteWithBoundValuesKeepsQuotesAsData) {
    database.OpenWorkingConnections();
    const QString evil = QStringLiteral("x'); drop table %1; --").arg(settingsTable());
    EXPECT_EQ(database.Execute_SQL_4(QStringLiteral("insert into %1 (c1,c2) values (?,?)").arg(settingsTable()),
                                     {QStringLiteral("UnitKey"), evil}),
              db::ExecStatus::Done);
    db::Query q(database.CON_4, QStringLiteral("select c2 from %1 where c1=?").arg(settingsTable()));
    q.bind(QStringLiteral("UnitKey")).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), evil);
}

TEST_F(DatabaseTest, ReconnectOnlyKnowsFourAndSix) {
    database.OpenWorkingConnections();
    const auto c6 = database.CON_6;
    const int before = database.rebuildCount();
    EXPECT_EQ(database.Reconnect(5, c6), c6);
    EXPECT_EQ(database.Reconnect(0, nullptr), nullptr);
    EXPECT_EQ(database.rebuildCount(), before);
    EXPECT_EQ(database.Reconnect(6, c6), c6);
    EXPECT_TRUE(c6->isOpen());
    const auto fresh = database.Reconnect(4, nullptr);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->isOpen());
    EXPECT_EQ(fresh->target(), db::Target::Main);
}

TEST_F(DatabaseTest, NewConnectionBelongsToTheCallingThread) {
    std::atomic<bool> runFlag{false};
    database.setRunFlag([&] { return runFlag.load(); });
    EXPECT_FALSE(database.NewConnection());
    EXPECT_FALSE(database.NewConnection6());
    runFlag = true;

    int rows = -1, curve = -1;
    QString error;
    db::ConnectionPtr made;
    QThread* worker = testing_support::startThread([&] {
        try {
            made = database.NewConnection();
            db::Query q(made, QStringLiteral("select count(*) from %1").arg(db::Schema::physicalName(QStringLiteral("Markets"))));
            q.exec();
            if (q.next()) rows = q.value(0).toInt();
            // The second catalog; its retry rebuilds with the second catalog's values.
            const auto second = database.NewConnection6();
            second->close();
            db::Query c(second, QStringLiteral("select count(*) from Krivka_BTC"));
            c.exec();
            if (c.next()) curve = c.value(0).toInt();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    });
    ASSERT_TRUE(testing_support::joinThread(worker, 30000));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_GT(rows, 0);
    EXPECT_EQ(curve, 241);
    // Another thread may not run statements on it.
    db::Query q(made, QStringLiteral("select 1"));
    EXPECT_THROW(q.exec(), db::DbError);
}

TEST_F(DatabaseTest, NewRowIdComesFromTheInsertingConnection) {
    const QString table = db::Schema::physicalName(QStringLiteral("Activity"));
    constexpr int kRows = 40;
    struct Result { QList<qint64> ids; QString error; };
    Result results[2];
    auto body = [&](int who) {
        return [&, who] {
            try {
                const auto c = database.NewConnection();
                for (int i = 0; i < kRows; ++i) {
                    const QString mark = QStringLiteral("w%1-%2").arg(who).arg(i);
                    results[who].ids << db::InsertRow(c, table, {{QStringLiteral("c1"), mark}, {QStringLiteral("c4"), QString()}});
                }
            } catch (const std::exception& e) {
                results[who].error = QString::fromUtf8(e.what());
            }
        };
    };
    QThread* a = QThread::create(body(0));
    QThread* b = QThread::create(body(1));
    a->start();
    b->start();
    ASSERT_TRUE(testing_support::joinThread(a));
    ASSERT_TRUE(testing_support::joinThread(b));
    QSqlDatabase check = testDb.open();
    for (int who = 0; who < 2; ++who) {
        ASSERT_TRUE(results[who].error.isEmpty()) << results[who].error.toStdString();
        ASSERT_EQ(results[who].ids.size(), kRows);
        for (int i = 0; i < kRows; ++i) {
            QSqlQuery q(check);
            q.prepare(QStringLiteral("select c1 from %1 where id=?").arg(table));
            q.addBindValue(results[who].ids[i]);
            ASSERT_TRUE(q.exec() && q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("w%1-%2").arg(who).arg(i));
        }
    }
}

TEST_F(DatabaseTest, MonitorWritesStatusLinesAndLoginControls) {
    db::ConnectionMonitor monitor(database);
    QStringList lines;
    QList<bool> visible;
    bool loginActive = true;
    monitor.showStatus = [&](const QString& a, const QString& b) { lines << a << b; };
    monitor.loginWindowActive = [&] { return loginActive; };
    monitor.setLoginControlsVisible = [&](bool v) { visible << v; };

    fakes().internet.setOnline(false);
    auto s = monitor.tick();
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(lines, (QStringList{"Localhost internet connection : failed", ""}));
    fakes().internet.setOnline(true);
    lines.clear();
    s = monitor.tick();
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(database.CON_4 && database.CON_4->isOpen());
    EXPECT_EQ(lines, (QStringList{"Localhost internet connection : OK", "Server connection : OK"}));
    EXPECT_EQ(visible, (QList<bool>{false, true}));

    loginActive = false;
    QFile::rename(testDb.mainFile(), testDb.mainFile() + QStringLiteral(".away"));
    database.CON_4->close();
    lines.clear();
    s = monitor.tick();
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(lines, (QStringList{"Localhost internet connection : OK", "Server connection : failed"}));
    EXPECT_EQ(visible.size(), 2);   // the login window is not active
}

TEST(DatabaseToReg, UsesTheLocaleSeparator) {
    EXPECT_EQ(db::Database::ToReg(QStringLiteral("1234.5"), QLocale(QLocale::German)), QStringLiteral("1234,5"));
    EXPECT_EQ(db::Database::ToReg(QStringLiteral("0.25"), QLocale(QLocale::English)), QStringLiteral("0.25"));
}

TEST(OdbcConnection, AsksForEncryptionWithAVerifiedCertificate) {
    const platform::Config config = testing_support::testConfigWith(
        {{QStringLiteral("bootstrap/driver"), QStringLiteral("odbc")},
         {QStringLiteral("bootstrap/server"), QStringLiteral("127.0.0.1,1")},
         {QStringLiteral("bootstrap/odbc_ca_file"), QStringLiteral("system")}});
    db::Database database;
    database.configure(config);
    // Without the settings' time-out the configuration's one holds.
    EXPECT_EQ(database.driverSpec(db::Target::Bootstrap).connectOptions,
              QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30;SQL_ATTR_CONNECTION_TIMEOUT=30"));
    database.setTimeout(2);
    const db::DriverSpec params = database.driverSpec(db::Target::Bootstrap);
    EXPECT_EQ(params.connectOptions, QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=2;SQL_ATTR_CONNECTION_TIMEOUT=2"));
    EXPECT_TRUE(params.databaseName.contains(QStringLiteral("Encryption=require")));
    EXPECT_TRUE(params.databaseName.contains(QStringLiteral("SERVER=127.0.0.1;PORT=1;")));
    // Nothing listens there: the connection stays closed, silently.
    const auto c = database.OpenBootstrap();
    EXPECT_FALSE(c->isOpen());
    EXPECT_FALSE(c->lastError().isEmpty());
    // The statement time-out is set on the ODBC driver's statements (the
    // driver is recognised by its class).
    ASSERT_TRUE(c->handle().driver());
    EXPECT_TRUE(c->handle().driver()->inherits("QODBCDriver"));
    QFile conf(qEnvironmentVariable("FREETDSCONF"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(conf.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("encryption = require")));
    EXPECT_TRUE(text.contains(QStringLiteral("ca file = system")));
    EXPECT_TRUE(text.contains(QStringLiteral("check certificate hostname = yes")));
}

// ---- Empty text and NULL ------------------------------------------------------

namespace {

using testing_support::Stored;

// What a statement stores for each way of giving a value: text without a
// value is empty text, NULL only where asked for.
struct BoundCase {
    const char* what;
    QVariant value;
    Stored stored;
};

QList<BoundCase> boundCases() {
    return {
        {"null-text", QVariant(QString()), Stored::text(QString())},
        {"empty-text", QVariant(QString(QLatin1String(""))), Stored::text(QString())},
        {"typed-null-text", QVariant(QMetaType::fromType<QString>()), Stored::text(QString())},
        {"no-value", QVariant(), Stored::text(QString())},
        {"text", QVariant(QStringLiteral("abc")), Stored::text(QStringLiteral("abc"))},
        {"number", QVariant(qint64(7)), Stored::integer(7)},
        {"explicit-null", db::Null(), Stored::null()},
        {"explicit-integer-null", db::Null(QMetaType::fromType<qint64>()), Stored::null()},
    };
}

enum class Way { Positional, Named, List, NewRow };

// Stores every case in every way through db::Query on `c` into the untyped
// column v of a fresh table (so that typeof() shows what was bound), then
// compares what each row holds.
void expectTheRuleOnEveryWay(const db::ConnectionPtr& c, const QList<Way>& ways) {
    const QString table = QStringLiteral("bound_values");
    db::Query(c, QStringLiteral("create table %1 (id integer primary key, k text, v)").arg(table)).exec();
    for (const Way way : ways)
        for (const BoundCase& bc : boundCases()) {
            const QString key = QStringLiteral("%1/%2").arg(int(way)).arg(QLatin1String(bc.what));
            switch (way) {
            case Way::Positional:
                db::Query(c, QStringLiteral("insert into %1 (k,v) values (?,?)").arg(table)).bind(key).bind(bc.value).exec();
                break;
            case Way::Named:
                db::Query(c, QStringLiteral("insert into %1 (k,v) values (:k,:v)").arg(table))
                    .bind(QStringLiteral(":k"), key)
                    .bind(QStringLiteral(":v"), bc.value)
                    .exec();
                break;
            case Way::List:
                db::Query(c, QStringLiteral("insert into %1 (k,v) values (?,?)").arg(table)).bindAll({key, bc.value}).exec();
                break;
            case Way::NewRow:
                db::InsertRow(c, table, {{QStringLiteral("k"), key}, {QStringLiteral("v"), bc.value}});
                break;
            }
        }
    for (const Way way : ways)
        for (const BoundCase& bc : boundCases()) {
            const QString key = QStringLiteral("%1/%2").arg(int(way)).arg(QLatin1String(bc.what));
            EXPECT_EQ(testing_support::storedRow(c->handle(), table, QStringLiteral("v"), QStringLiteral("k=?"), {key}),
                      testing_support::StoredRow{bc.stored})
                << key.toStdString();
        }
}

} // namespace

TEST_F(DatabaseTest, TextWithoutAValueIsStoredAsEmptyTextAndNullOnlyWhenAskedFor) {
    database.OpenWorkingConnections();
    ASSERT_TRUE(database.CON_4 && database.CON_4->isOpen());
    expectTheRuleOnEveryWay(database.CON_4, {Way::Positional, Way::Named, Way::List, Way::NewRow});
    // Code binding on a statement of its own passes its values through the same rule.
    EXPECT_EQ(db::StoredValue(QString()), QVariant(QString(QLatin1String(""))));
    EXPECT_FALSE(db::StoredValue(QString()).toString().isNull());
    EXPECT_TRUE(db::IsNull(db::Null()));
    EXPECT_FALSE(db::IsNull(QVariant()));
}

// The production driver binds through QODBC: the same rule holds there. The
// ODBC driver of SQLite (Debian libsqliteodbc, registered as "SQLite3")
// stands in for the server, so that the values pass through Qt's ODBC binding.
TEST(OdbcConnection, TextWithoutAValueIsStoredAsEmptyTextAndNullOnlyWhenAskedFor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const platform::Config config = testing_support::testConfigWith(
        {{QStringLiteral("bootstrap/driver"), QStringLiteral("odbc")},
         {QStringLiteral("bootstrap/odbc_driver"), QStringLiteral("SQLite3")},
         {QStringLiteral("bootstrap/server"), QStringLiteral("localhost")},
         {QStringLiteral("bootstrap/catalog"), dir.filePath(QStringLiteral("odbc.sqlite"))}});
    db::Database database;
    database.configure(config);
    const auto c = database.OpenBootstrap();
    ASSERT_TRUE(c->isOpen()) << "the SQLite ODBC driver (scripts/setup installs libsqliteodbc): "
                             << c->lastError().toStdString();
    ASSERT_TRUE(c->handle().driver()->inherits("QODBCDriver"));
    // New rows take their id from the server's own syntax there: not on SQLite.
    expectTheRuleOnEveryWay(c, {Way::Positional, Way::Named, Way::List});
}
