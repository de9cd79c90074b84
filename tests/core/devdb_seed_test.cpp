// The development database: tables under their physical names, the seeded
// settings, server clock and demo investor, and the quillmont-devdb tool.
#include "core/cipher.h"
#include "core/keys.h"
#include "core/schema.h"
#include "devdb/seed.h"
#include "support/test_database.h"

#include <QCryptographicHash>
#include <QSet>
#include "support/test_config.h"
#include "platform/config.h"
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

using testing_support::TestDatabase;

namespace {

// Reads the settings table into a map from plain key to value, leaving the value enciphered as it
// is stored, so callers decipher what they look at. Its checks are EXPECTs, so a failing query
// still returns a map, an empty one, and the caller's own checks fail after it.
QMap<QString, QString> storedSettings(QSqlDatabase d) {
    QMap<QString, QString> out;
    QSqlQuery q(d);
    EXPECT_TRUE(q.exec(QStringLiteral("select c1, c2 from %1").arg(db::SettingsTableName())));
    while (q.next()) {
        // Has to run before the insert: QMap::insert replaces the value of a key it already holds,
        // so a doubled settings row would otherwise vanish without a trace.
        EXPECT_FALSE(out.contains(q.value(0).toString())) << "duplicate key " << q.value(0).toString().toStdString();
        out.insert(q.value(0).toString(), q.value(1).toString());
    }
    return out;
}

} // namespace

// Walks the schema registry and compares each fixed table of the main catalog with what SQLite
// reports for it, so a column added to the registry but not to the created table (or the other way
// round) fails by name.
TEST(DevDatabase, EveryRegisteredTableExistsWithItsColumns) {
    TestDatabase t;
    QSqlDatabase d = t.open();
    for (const db::TableDef& def : db::Schema::tables()) {
        // Tables named by a template and tables of the other catalogs are left out, because the
        // loop asks for one physical name per entry and looks it up through the main connection
        // alone.
        if (def.rule == db::NameRule::Template || def.catalog != db::Catalog::Main) continue;
        const QString physical = db::Schema::physicalName(def.logical);
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec(QStringLiteral("pragma table_info(%1)").arg(physical))) << def.logical.toStdString();
        QStringList columns;
        QMap<QString, QString> types;
        while (q.next()) {
            // In a table_info row, field 1 is the column's name and field 2 its declared type. The
            // list keeps the order of the columns, the map serves the lookup by name.
            columns << q.value(1).toString();
            types.insert(q.value(1).toString(), q.value(2).toString());
        }
        ASSERT_EQ(columns.size(), def.columns + (def.hasId ? 1 : 0)) << def.logical.toStdString();
        if (def.hasId) {
            EXPECT_EQ(columns.first(), QStringLiteral("id"));
        }
        // Column numbers start at 1. A column that is neither integer nor real must be TEXT, and a
        // column missing under its expected name gives an empty type from value(), which matches
        // none of the three.
        for (int i = 1; i <= def.columns; ++i)
            EXPECT_EQ(types.value(def.columnName(i)), def.isInteger(i) ? QStringLiteral("INTEGER") : def.isReal(i) ? QStringLiteral("REAL") : QStringLiteral("TEXT"))
                << def.logical.toStdString() << " " << def.columnName(i).toStdString();
    }
}

// Checks the seeded settings in three steps: the keys are there, every value has the form of
// cipher text, and chosen values decipher to what the configuration and the given clock say. Then
// it rewrites the clock and looks at the table again.
TEST(DevDatabase, SettingsHoldEveryKeyEnciphered) {
    // Month, day, hour, minute and second are all below ten, so a value written with a leading
    // zero, such as 03 or 05, would differ from the expected text below.
    const QDateTime now(QDate(2026, 3, 7), QTime(9, 5, 4));
    TestDatabase t(now);
    const auto s = storedSettings(t.open());
    // The list is checked for inclusion only: a further key in the table passes, a missing one is
    // reported by its name.
    const QStringList keys = {
        "E1", "E3", "E5", "E6", "E7", "NB2", "NB3", "M_TS3", "M_TS4", "M_TS6", "M_TS8", "M_E12", "M_E16", "M_TS7",
        "NB6", "NB5", "NB10", "M_TS9", "M_NB1", "M_NB11", "M_TS12", "M_TS13", "M_TS11", "M_TS15", "M_TS16", "M_E29",
        "M_NB13", "M_NB14", "M_TS14", "M_NB15", "M_E30", "M_E9", "M_NB16", "M_NB17", "M_E33", "M_E34", "M_E35",
        "M_NB18", "M_NB19", "M_NB20", "M_NB7", "InsNum", "V", "M_NB8", "M_NB9", "M_TS17", "M_NB12", "M_NB21",
        "M_NB22", "M_TS18", "M_E10", "M_E8", "M_E11", "M_TS19", "M_E13", "M_NB23", "M_TS20", "M_TS21", "M_TS22",
        "M_TS23", "M_TS24", "M_TS25", "M_TS26", "M_NB24", "M_NB25", "M_NB30", "TS1", "M_E31", "M_E17", "M_E18",
        "M_E19", "M_E20", "M_E21", "M_E22", "M_E25", "M_E26", "M_E23", "M_E24", "M_E46", "M_E14", "M_E15", "M_E32",
        "M_E37", "M_E38", "M_E40", "M_E42", "M_E43", "M_E41", "M_E39", "S_DT1", "S_DT2", "S_DT3", "S_DT4", "S_DT5",
        "S_DT6", "S_DT7"};
    for (const QString& k : keys) EXPECT_TRUE(s.contains(k)) << k.toStdString();
    // Stored values are lowercase hex of the cipher.
    static const QRegularExpression hex(QStringLiteral("^([0-9a-f]{2})*$"));
    // The pattern takes whole pairs of digits, so an odd length or an upper-case digit fails,
    // while an empty value passes.
    for (auto it = s.begin(); it != s.end(); ++it) EXPECT_TRUE(hex.match(it.value()).hasMatch()) << it.key().toStdString();

    // Compared with the configuration the database was seeded from instead of a literal, so the
    // test follows a change of the bootstrap entries.
    EXPECT_EQ(Decipher(s["E1"]), t.config().text(QStringLiteral("bootstrap/catalog")));
    EXPECT_EQ(Decipher(s["E3"]), QStringLiteral("."));
    EXPECT_EQ(Decipher(s["M_E12"]), t.config().text(QStringLiteral("bootstrap/user")));
    EXPECT_EQ(Decipher(s["TS1"]), QStringLiteral("tssOff"));
    EXPECT_EQ(Decipher(s["M_TS11"]), QStringLiteral("tssOn"));
    EXPECT_EQ(Decipher(s["InsNum"]), QStringLiteral("0"));
    bool ok = false;
    // toInt gives 0 for text that is no number, which already fails the comparison; ok then tells
    // whether the text was a number at all. It must be read after the conversion that sets it.
    EXPECT_GT(Decipher(s["M_NB23"]).toInt(&ok), 0);
    EXPECT_TRUE(ok);
    // The clock without leading zeros.
    const QStringList clock = {Decipher(s["S_DT1"]), Decipher(s["S_DT2"]), Decipher(s["S_DT3"]),
                               Decipher(s["S_DT4"]), Decipher(s["S_DT5"]), Decipher(s["S_DT6"])};
    // The clock lies in S_DT1 to S_DT6 as year, month, day, hour, minute and second, so 2026-03-07
    // 09:05:04 is stored as six separate texts.
    EXPECT_EQ(clock, (QStringList{"2026", "3", "7", "9", "5", "4"}));

    QSqlDatabase d = t.open();
    // WriteClock has to update the existing rows. If it inserted instead, storedSettings would
    // report duplicate keys; if it wrote other keys, the size compared below would grow.
    devdb::WriteClock(d, QDateTime(QDate(2027, 12, 31), QTime(23, 59, 58)));
    const auto after = storedSettings(d);
    EXPECT_EQ(Decipher(after["S_DT1"]), QStringLiteral("2027"));
    EXPECT_EQ(Decipher(after["S_DT6"]), QStringLiteral("58"));
    EXPECT_EQ(after.size(), s.size());

    QSqlQuery info(d);
    // The Info table has named columns in place of the numbered ones, but its values are
    // enciphered like the settings.
    ASSERT_TRUE(info.exec(QStringLiteral("select prvok, status from %1").arg(db::Schema::physicalName(QStringLiteral("Info")))));
    ASSERT_TRUE(info.next());
    EXPECT_EQ(Decipher(info.value(0).toString()), QStringLiteral("NewInvestors"));
    EXPECT_EQ(Decipher(info.value(1).toString()), QStringLiteral("true"));
}

// Looks the demo investor up the way a login does, by the enciphered lower-case name, and follows
// his row: password digests, plain attributes, wrapped exchange keys, and last an update through
// the fee view.
TEST(DevDatabase, DemoInvestorIsVerifiedWithDigestPasswords) {
    TestDatabase t;
    QSqlDatabase d = t.open();
    const auto& demo = devdb::Demo();
    QSqlQuery q(d);
    q.prepare(QStringLiteral("select * from %1 where c1=?").arg(db::Schema::physicalName(QStringLiteral("Investors"))));
    // Searching by cipher text works only because Encipher gives the same text for the same input.
    // With a varying cipher text no equality search on these columns would find a row.
    q.addBindValue(Encipher(demo.login.toLower()));
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.next());
    // The expected digest is built independently of the seed: SHA-512 over the lower-case login
    // followed directly by the secret, as lowercase hex of 128 characters. The login in front
    // makes equal passwords of two investors give different digests.
    auto digest = [&](const QString& secret) {
        return QString::fromLatin1(
            QCryptographicHash::hash((demo.login.toLower() + secret).toLatin1(), QCryptographicHash::Sha512).toHex());
    };
    EXPECT_EQ(q.value(QStringLiteral("c2")).toString(), digest(demo.password));
    EXPECT_EQ(q.value(QStringLiteral("c32")).toString(), digest(demo.secondaryPassword));
    // The safe-box password: the password followed by the extension c163.
    EXPECT_EQ(Decipher(q.value(QStringLiteral("c163")).toString()), QStringLiteral("Box7"));
    // Login, password and extension are joined without a separator, so the hashed text is the
    // login, then the password, then Box7. A changed c163 without a new c162 would break the
    // match.
    EXPECT_EQ(q.value(QStringLiteral("c162")).toString(), digest(demo.password + QStringLiteral("Box7")));
    EXPECT_EQ(Decipher(q.value(QStringLiteral("c33")).toString()), QStringLiteral("true"));
    EXPECT_EQ(Decipher(q.value(QStringLiteral("c52")).toString()), QStringLiteral("false"));
    EXPECT_EQ(Decipher(q.value(QStringLiteral("c54")).toString()), demo.investorNumber);
    EXPECT_EQ(Decipher(q.value(QStringLiteral("c5")).toString()), demo.mail);
    EXPECT_EQ(Decipher(q.value(QStringLiteral("c58")).toString()), QStringLiteral("-35"));   // strategy figure
    // Product key pairs unwrap, under the investor's prefix, to the sandbox exchange's demo accounts.
    const QString prefix = q.value(QStringLiteral("c69")).toString();
    // Each pair names a sandbox account and the column of its wrapped key; the wrapped secret lies
    // in the next column. Account 1 is thus read from c103 and c104, account 7 from c87 and c88.
    for (const auto& [account, column] : {std::pair{1, 103}, {2, 168}, {6, 101}, {7, 87}}) {
        const ApiKeyPair pair = UnwrapKeyPair(prefix, q.value(QStringLiteral("c%1").arg(column)).toString(),
                                              q.value(QStringLiteral("c%1").arg(column + 1)).toString());
        EXPECT_EQ(pair.key, t.config().text(QStringLiteral("sandbox/account%1_key").arg(account))) << column;
        EXPECT_EQ(pair.secret, t.config().text(QStringLiteral("sandbox/account%1_secret").arg(account))) << column;
    }
    // The row was found by login, so a second one would mean the investor had been seeded twice.
    EXPECT_FALSE(q.next());

    // The fee view writes through to the investor row.
    QSqlQuery u(d);
    // SQLite takes an update on a view only where an INSTEAD OF trigger carries it out, so this
    // statement depends on the trigger as well as on the view.
    u.prepare(QStringLiteral("update %1 set c166=? where c1=?").arg(db::FeeViewName()));
    u.addBindValue(Encipher(QStringLiteral("4")));
    // The login is enciphered as it stands, without toLower, so it meets the row found above only
    // because the demo login is lower case already.
    u.addBindValue(Encipher(demo.login));
    ASSERT_TRUE(u.exec());
    QSqlQuery back(d);
    back.prepare(QStringLiteral("select c166 from %1 where c1=?").arg(db::Schema::physicalName(QStringLiteral("Investors"))));
    back.addBindValue(Encipher(demo.login));
    // An update that matches no row also succeeds, so only reading the value back from the table
    // itself proves that the view wrote to this investor.
    ASSERT_TRUE(back.exec() && back.next());
    EXPECT_EQ(Decipher(back.value(0).toString()), QStringLiteral("4"));
}

namespace {

using testing_support::rowsOf;

// Takes the logical name and gives the physical one, which is what the SQL text needs; a query on
// the logical name would miss the table.
QString table(const char* logical) { return db::Schema::physicalName(QString::fromLatin1(logical)); }

} // namespace

// Checks the seeded deposit distribution between three investors, then strips the database of it
// and lets two upgrades bring it back without doubling anything or touching a name the demo
// investor chose.
TEST(DevDatabase, DemoPartnersShareDepositDistributionRequestsAndEnsureAddsThemOnce) {
    TestDatabase t;
    QSqlDatabase d = t.open();
    // Turns each partner row into one text of request id, login and state, for example
    // \"1:paula:done\" for request 1, so that a whole table can be compared with one list.
    auto states = [&] {
        QStringList out;
        for (const auto& r : rowsOf(d, QStringLiteral("select c1,c2,c4 from %1 order by id").arg(table("DDPartners"))))
            out << Decipher(r[0]) + ":" + Decipher(r[1]) + ":" + Decipher(r[2]);
        return out;
    };
    const auto requests = rowsOf(d, QStringLiteral("select id,c1,c5 from %1 order by id").arg(table("DDRequests")));
    // Asserted, not expected, because the rows are indexed directly below and a shorter list would
    // be read out of range.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(Decipher(requests[0][2]), "ready");
    EXPECT_EQ(Decipher(requests[1][1]), "paula");
    EXPECT_EQ(Decipher(requests[1][2]), "pending");
    // The ids are taken from the rows rather than assumed, since the partner rows refer to their
    // request by its enciphered id.
    const QString done = requests[0][0], pending = requests[1][0];
    EXPECT_EQ(states(), (QStringList{done + ":paula:done", done + ":demo:done", pending + ":paula:ready",
                                     pending + ":oskar:ready", pending + ":demo:pending"}));
    // Links both ways between the three; the product is active for each, with
    // a deposit-distribution pair of a sandbox account of his own.
    EXPECT_EQ(rowsOf(d, QStringLiteral("select id from %1").arg(table("Partners"))).size(), 6);
    for (const auto& [login, account] : {std::pair{"demo", 4}, std::pair{"paula", 8}, std::pair{"oskar", 9}}) {
        const QStringList c = t.investorColumns(QString::fromLatin1(login), QStringLiteral("c69,c146,c147,c148,c153"));
        ASSERT_EQ(c.size(), 5) << login;
        EXPECT_EQ(Decipher(c[1]), "true") << login;
        // c69 is the investor's own prefix, so each pair unwraps only with the prefix of the row
        // it came from. Only the key is compared, which is enough to tell the sandbox accounts
        // apart.
        EXPECT_EQ(UnwrapKeyPair(c[0], c[2], c[3]).key, t.config().text(QStringLiteral("sandbox/account%1_key").arg(account)));
    }
    // Paula's consumer and free-trading pairs, where the withdrawal windows send to a partner.
    for (const auto& [columns, account] : {std::pair{"c69,c168,c169", 10}, std::pair{"c69,c103,c104", 17}}) {
        const QStringList c = t.investorColumns(QStringLiteral("paula"), QString::fromLatin1(columns));
        ASSERT_EQ(c.size(), 3) << columns;
        EXPECT_EQ(UnwrapKeyPair(c[0], c[1], c[2]).key, t.config().text(QStringLiteral("sandbox/account%1_key").arg(account)));
    }

    // A database of an older version: no partners yet, and what the demo did.
    rowsOf(d, QStringLiteral("delete from %1").arg(table("DDPartners")));
    rowsOf(d, QStringLiteral("delete from %1").arg(table("DDRequests")));
    rowsOf(d, QStringLiteral("delete from %1").arg(table("Partners")));
    // The enciphered logins can stand between quotes in the SQL text because cipher text consists
    // of hex digits only.
    rowsOf(d, QStringLiteral("delete from %1 where c1 in ('%2','%3')").arg(table("Investors"), Encipher("paula"), Encipher("oskar")));
    // Dropped, not emptied: the upgrade must create a missing table, not just fill an existing
    // one.
    rowsOf(d, QStringLiteral("drop table %1").arg(table("PublicChat")));
    ASSERT_TRUE(t.setInvestorColumn("demo", "c164", Encipher("Nick of demo")));
    // The first upgrade restores the rows, the second meets a complete database. The counts are
    // taken after both, so a seed step that inserts without looking would show up as ten partner
    // rows instead of five or twelve links instead of six.
    devdb::Upgrade(t.dir(), QDateTime::currentDateTime());
    devdb::Upgrade(t.dir(), QDateTime::currentDateTime());
    EXPECT_EQ(states().size(), 5);
    EXPECT_EQ(rowsOf(d, QStringLiteral("select id from %1").arg(table("Partners"))).size(), 6);
    EXPECT_EQ(rowsOf(d, QStringLiteral("select id from %1").arg(table("PublicChat"))).size(), 0);
    // The seed would have to overwrite a filled column to change this, so it shows that an upgrade
    // leaves the investor's own value in place.
    EXPECT_EQ(t.investorColumns("demo", "c164"), QStringList{Encipher("Nick of demo")});
}

TEST(DevDatabase, HistoryAndCurveTablesAreFormedByTheirRules) {
    TestDatabase t;
    const auto& demo = devdb::Demo();
    // The history table's name is formed from investor number and login. Only its existence and
    // columns are tested; it may hold no rows.
    QSqlQuery h(t.open());
    EXPECT_TRUE(h.exec(QStringLiteral("select id, c1, c14 from %1")
                           .arg(db::BalanceHistoryTableName(demo.investorNumber, demo.login))));
    QSqlQuery c(t.open(db::Catalog::Second));
    // The curves live in the second catalog. The count of 241 fits one point at xx = 1 and 240
    // further ones at multiples of ten; the condition leaves out points lying between these.
    ASSERT_TRUE(c.exec(QStringLiteral("select count(*) from Krivka_BTC where xx = 1 or xx % 10 = 0")));
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.value(0).toInt(), 241);
    // The curve spans the BTC price in USD: BTC itself on the diagonal, a
    // coin at its BTC rate times the BTC price (within the wave).
    ASSERT_TRUE(c.exec(QStringLiteral("select yy from Krivka_BTC where xx = 92000")) && c.next());
    EXPECT_DOUBLE_EQ(c.value(0).toDouble(), 92000.0);
    ASSERT_TRUE(c.exec(QStringLiteral("select yy from Krivka_ETH where xx = 92000")) && c.next());
    // 0.0355 x 92000 is 3266, and the wave may move the value by five percent, 163.3 either way,
    // so anything from 3102.7 to 3429.3 passes.
    EXPECT_NEAR(c.value(0).toDouble(), 0.0355 * 92000, 0.05 * 0.0355 * 92000);
}

namespace {

// The quillmont-devdb tool on the program's configuration: each test starts
// with the tool's `init` run in a folder of its own (and is skipped where the
// tool is not built).
class DevDatabaseTool : public ::testing::Test {
protected:
    // A skip or a fatal failure in SetUp keeps the test body from running, so the tests below can
    // rely on a finished init and an existing database.
    void SetUp() override {
        if (!QFile::exists(tool)) GTEST_SKIP() << "quillmont-devdb is not built";
        init.start(tool, {QStringLiteral("--config"), config, QStringLiteral("init"), dir.path()});
        // Returns false when the tool could not be started as well as when it runs longer than 60
        // seconds, so the start needs no check of its own.
        ASSERT_TRUE(init.waitForFinished(60000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
    }

    const QString tool = QStringLiteral(QM_BINARY_DIR "/tools/quillmont-devdb");
    const QString config = QStringLiteral(QM_SOURCE_DIR "/config/quillmont.ini");
    // Declared before the process, so it is destroyed after it: the process object is gone by the
    // time the folder is removed.
    QTemporaryDir dir;
    // Kept as a member so that a test can still read what init printed after SetUp has returned.
    QProcess init;
};

} // namespace

// Runs the real tool as a second process on the same database file: the test sets the clock far
// back and waits for the tick to write the current time over it.
TEST_F(DevDatabaseTool, InitAndTickKeepTheClockCurrent) {
    EXPECT_TRUE(QString::fromUtf8(init.readAllStandardOutput()).contains(QStringLiteral("login \"demo\"")));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/quillmont.sqlite")));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/quillmont2.sqlite")));

    // Age the clock, then let the tick bring it back to now.
    {
        // A connection of its own name, inside a block: Qt wants every handle of a connection gone
        // before removeDatabase is called, and the closing brace drops this one.
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tooltest"));
        d.setDatabaseName(dir.path() + QStringLiteral("/quillmont.sqlite"));
        ASSERT_TRUE(d.open());
        // Init may already have written the current year. Only with 2001 in its place does a
        // current year found later prove that the tick wrote it.
        devdb::WriteClock(d, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0)));
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tooltest"));

    QProcess tick;
    tick.start(tool, {QStringLiteral("--config"), config, QStringLiteral("tick"), dir.path()});
    ASSERT_TRUE(tick.waitForStarted(10000));
    QString year;
    // Polls up to 100 times with 100 ms between, so it waits about ten seconds at worst and ends
    // as soon as the year is right. The current year is asked for in each round, so a run across
    // New Year still ends.
    for (int i = 0; i < 100 && year != QString::number(QDate::currentDate().year()); ++i) {
        QThread::msleep(100);
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tooltest"));
        d.setDatabaseName(dir.path() + QStringLiteral("/quillmont.sqlite"));
        // A failed open or query leaves the year as it was, and the next round tries again; the
        // tool may be writing to the file at that moment.
        if (d.open()) {
            QSqlQuery q(d);
            q.prepare(QStringLiteral("select c2 from %1 where c1='S_DT1'").arg(db::SettingsTableName()));
            if (q.exec() && q.next()) year = Decipher(q.value(0).toString());
        }
        d.close();
        // Replaces the handle with an empty one, which does what the closing brace did above,
        // since d is still in scope when the connection is removed.
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("tooltest"));
    }
    EXPECT_EQ(year, QString::number(QDate::currentDate().year()));
    tick.terminate();   // SIGTERM
    ASSERT_TRUE(tick.waitForFinished(10000));
    // A process killed by an unhandled signal reports a crash exit. A normal exit with code 0
    // therefore shows that the tool catches the signal and ends by itself.
    EXPECT_EQ(tick.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tick.exitCode(), 0);
}

// Takes seeded rows and one product state away, changes two values as the investor would, and
// expects the upgrade to fill the gaps and leave the changed values alone.
TEST(DevDatabase, UpgradeAddsMissingSeedRowsAndKeepsTheInvestorsOwn) {
    TestDatabase t;
    const QString markets = db::Schema::physicalName(QStringLiteral("Markets"));
    const QString requests = db::Schema::physicalName(QStringLiteral("FTWithdrawal"));
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    // Opens the database for each query and gives -1 when no row comes back, a value no count can
    // have, so a failed query is not mistaken for an empty table.
    auto count = [&](const QString& sql) {
        QSqlQuery q(t.open());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    };
    // Remembered as the goal for the upgrade, so the test does not depend on how many markets the
    // seed holds.
    const int seeded = count(QStringLiteral("select count(*) from %1").arg(markets));
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where c10='%2'").arg(requests, Encipher(QStringLiteral("pending")))), 1);
    // The return value is 0 when nothing had to be changed and above 0 when something was; the
    // test relies on no exact figure beyond that.
    EXPECT_EQ(devdb::Upgrade(t.dir()), 0);  // a current database stays as it is

    // An older database: fewer markets, no request, no product state; the
    // investor changed a market notice of its own and the name.
    {
        QSqlQuery q(t.open());
        // Leaves the markets whose c3 is BTC, so ETH-BTC survives and can carry the changed notice
        // of the next statement, while the others have to be added again.
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1 where c3<>'BTC'").arg(markets)));
        ASSERT_TRUE(q.exec(QStringLiteral("update %1 set c8='kept' where c1='ETH-BTC'").arg(markets)));
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1").arg(requests)));
        // The emptied c171 stands for a state an older seed did not know, the filled c3 for a
        // change by the investor. The upgrade must tell the two apart by whether the column holds
        // a value.
        ASSERT_TRUE(q.exec(QStringLiteral("update %1 set c171='', c3='%2'").arg(investors, Encipher(QStringLiteral("Renamed")))));
    }
    EXPECT_GT(devdb::Upgrade(t.dir()), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(markets)), seeded);
    // Exactly one row: a second ETH-BTC market or a notice reset to the seed's text would both
    // fail.
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where c1='ETH-BTC' and c8='kept'").arg(markets)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(requests)), 1);
    EXPECT_EQ(t.investorColumns(QStringLiteral("demo"), QStringLiteral("c3,c171")),
              (QStringList{Encipher(QStringLiteral("Renamed")), Encipher(QStringLiteral("true"))}));
}

// An older demo database the investor used: the tables, keys and rows a later
// seed adds are missing, and the investor changed a password, the mobile
// number and sent a message; the service moved a portfolio position.
TEST(DevDatabase, EnsureBringsAnOldDatabaseUpToTheSeedKeepingWhatChanged) {
    TestDatabase t;
    // The balances of account 7 are what Ensure fills the demo wallets from. The configuration
    // must be set after the database exists, because it names that database's folder.
    platform::Config::setCurrent(testing_support::testConfigWith(
        {{QStringLiteral("bootstrap/driver"), QStringLiteral("sqlite")},
         {QStringLiteral("bootstrap/server"), t.dir()},
         {QStringLiteral("sandbox/account7_balances"), QStringLiteral("BTC=1.2 ETH=8 SOL=40 EUR=500")}}));
    const auto& demo = devdb::Demo();
    // Rows of wallets and messages name their owner by number and login joined with an underscore,
    // enciphered as a whole, for example \"1_demo\" before enciphering for investor 1.
    const QString owner = Encipher(demo.investorNumber + QStringLiteral("_") + demo.login);
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    const QString wallets = db::Schema::physicalName(QStringLiteral("Wallets"));
    const QString currencies = db::Schema::physicalName(QStringLiteral("Currencies"));
    const QString layouts = db::Schema::physicalName(QStringLiteral("Layouts"));
    const QString messages = db::Schema::physicalName(QStringLiteral("Messages"));
    // A digest the seed would not produce itself, so finding it again later proves that the
    // password was not reset.
    const QString newDigest = devdb::PasswordDigest(demo.login, QStringLiteral("Changed-2026!"));
    {
        QSqlDatabase d = t.open();
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1").arg(wallets)));
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1").arg(currencies)));
        ASSERT_TRUE(q.exec(QStringLiteral("drop table %1").arg(layouts)));
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1 where c1='M_E20'").arg(db::SettingsTableName())));
        // Without a where clause this changes all investors; the checks below look only at the
        // demo row.
        ASSERT_TRUE(q.exec(QStringLiteral("update %1 set c2='%2', c8='%3', c103=null")
                               .arg(investors, newDigest, Encipher(QStringLiteral("+43 699 1")))));
        q.prepare(QStringLiteral("insert into %1 (c1, c2, c5) values (?, ?, ?)").arg(messages));
        q.addBindValue(owner);
        q.addBindValue(Encipher(QStringLiteral("1_support")));
        q.addBindValue(Encipher(QStringLiteral("Hello")));
        ASSERT_TRUE(q.exec());
        // One wallet entry remains, ETH with 3, where the configured balance says 8. It decides
        // whether Ensure adds missing coins only or writes over existing amounts.
        q.prepare(QStringLiteral("insert into %1 (c3, c5, c9) values (?, ?, ?)").arg(wallets));
        q.addBindValue(Encipher(QStringLiteral("ETH")));
        q.addBindValue(Encipher(QStringLiteral("3")));
        q.addBindValue(owner);
        ASSERT_TRUE(q.exec());
        QSqlQuery c(t.open(db::Catalog::Second));
        ASSERT_TRUE(c.exec(QStringLiteral("drop table Krivka_ETH")));
        // A curve of the earlier demo shape: a flat price over xx 1..240.
        ASSERT_TRUE(c.exec(QStringLiteral("delete from Krivka_LTC")));
        // Two points reaching only to xx = 240. The table exists and is not empty, so Ensure has
        // to recognise the old range instead of testing merely for missing rows.
        ASSERT_TRUE(c.exec(QStringLiteral("insert into Krivka_LTC (xx, yy) values (1, '70.00'), (240, '70.60')")));
    }

    for (int run = 0; run < 2; ++run) {   // a second run changes nothing
        // Both runs face the same checks: the first repairs the database, the second must leave
        // the repaired state as it is, without further wallets, prices or windows.
        devdb::Ensure(t.dir(), QDateTime(QDate(2026, 12, 12), QTime(20, 0)));
        QSqlDatabase d = t.open();
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec(QStringLiteral("select c3, c5 from %1 where c9='%2'").arg(wallets, owner)));
        QMap<QString, QString> held;
        while (q.next()) {
            const QString coin = Decipher(q.value(0).toString());
            // Inserting into the map would hide a second wallet row for the same coin, so this is
            // checked first.
            EXPECT_FALSE(held.contains(coin)) << coin.toStdString();
            held.insert(coin, Decipher(q.value(1).toString()));
        }
        // BTC, SOL and EUR come from the configured balances, while ETH stays at the 3 already
        // held and does not become 8.
        EXPECT_EQ(held, (QMap<QString, QString>{{"BTC", "1.2"}, {"ETH", "3"}, {"SOL", "40"}, {"EUR", "500"}}));

        // A price for every coin of the markets and the wallets.
        QSet<QString> coins;
        // Both sides of each market go into the set, which drops repetitions. The set must be
        // complete before the loop below, because that loop uses the same query object and ends
        // this result.
        ASSERT_TRUE(q.exec(QStringLiteral("select c2, c3 from %1").arg(db::Schema::physicalName(QStringLiteral("Markets")))));
        while (q.next()) coins << q.value(0).toString() << q.value(1).toString();
        for (const QString& coin : held.keys()) coins << coin;
        for (const QString& coin : coins) {
            // An aggregate gives one row even when no coin matches, with count 0 and a NULL
            // maximum, so next() succeeds and the two expectations report the coin by name.
            q.prepare(QStringLiteral("select count(*), max(Ask) from %1 where Coin=?").arg(currencies));
            q.addBindValue(coin);
            ASSERT_TRUE(q.exec() && q.next());
            EXPECT_EQ(q.value(0).toInt(), 1) << coin.toStdString();
            EXPECT_FALSE(q.value(1).toString().isEmpty()) << coin.toStdString();
        }

        // The demo's saved screen layout: one window of each kind.
        ASSERT_TRUE(q.exec(QStringLiteral("select c2 from %1 order by id").arg(layouts)));
        QStringList kinds;
        while (q.next()) kinds << Decipher(q.value(0).toString());
        EXPECT_EQ(kinds, (QStringList{"chart", "ratetable", "metadata", "recommended", "portfolio"}));
        // value() gives an empty text for a missing key, so the deleted setting must have been
        // added again to match.
        EXPECT_EQ(storedSettings(d).value(QStringLiteral("M_E20")), Encipher(QStringLiteral("Austria")));
        q.prepare(QStringLiteral("select c2, c8, c103 from %1 where c1=?").arg(investors));
        q.addBindValue(Encipher(demo.login.toLower()));
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(q.value(0).toString(), newDigest);
        EXPECT_EQ(Decipher(q.value(1).toString()), QStringLiteral("+43 699 1"));
        // The login still finds one row, so Ensure recognised the investor in spite of his changed
        // password and number.
        EXPECT_FALSE(q.next());   // still one demo investor
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from %1").arg(messages)) && q.next());
        // The one message is the one inserted above: it survives, and the second run brings no
        // other.
        EXPECT_EQ(q.value(0).toInt(), 1);
        QSqlQuery c(t.open(db::Catalog::Second));
        ASSERT_TRUE(c.exec(QStringLiteral("select count(*) from Krivka_ETH")) && c.next());
        EXPECT_EQ(c.value(0).toInt(), 241);
        ASSERT_TRUE(c.exec(QStringLiteral("select count(*), max(xx) from Krivka_LTC")) && c.next());
        EXPECT_EQ(c.value(0).toInt(), 241);
        // The old curve ended at 240; a maximum of 240000 with 241 points shows that it was
        // replaced by the present shape. The dropped Krivka_ETH must come back with the same
        // number of points.
        EXPECT_EQ(c.value(1).toInt(), 240000);
    }
}

// The portfolio window joins a layout seeded before it existed; a layout the
// investor saved stays as it is.
TEST(DevDatabase, EnsureAddsThePortfolioOnlyToTheOldSeededLayout) {
    TestDatabase t;
    platform::Config::setCurrent(testing_support::testConfigWith(
        {{QStringLiteral("bootstrap/driver"), QStringLiteral("sqlite")}, {QStringLiteral("bootstrap/server"), t.dir()}}));
    const QString layouts = db::Schema::physicalName(QStringLiteral("Layouts"));
    // Reads the window kinds in id order, which is the order in which they were stored, so the
    // place of an added window is checked too.
    auto kinds = [&] {
        QSqlQuery q(t.open());
        EXPECT_TRUE(q.exec(QStringLiteral("select c2 from %1 order by id").arg(layouts)));
        QStringList out;
        while (q.next()) out << Decipher(q.value(0).toString());
        return out;
    };
    // An assertion inside a lambda leaves only the lambda, so after a failed delete the test goes
    // on and reports the wrong layout as well.
    auto remove = [&](const QString& where) {
        QSqlQuery q(t.open());
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1 where %2").arg(layouts, where)));
    };
    // Leaves chart, ratetable, metadata and recommended, the layout as seeded before the portfolio
    // window. Ensure must recognise these four and append the missing one, which then comes last
    // by its id.
    remove(QStringLiteral("c2='%1'").arg(Encipher(QStringLiteral("portfolio"))));
    devdb::Ensure(t.dir(), QDateTime(QDate(2026, 12, 12), QTime(20, 0)));
    EXPECT_EQ(kinds(), (QStringList{"chart", "ratetable", "metadata", "recommended", "portfolio"}));
    // A single chart window differs from the old seeded four, so it counts as the investor's own
    // choice and Ensure must add nothing to it, neither the portfolio nor the other kinds.
    remove(QStringLiteral("c2<>'%1'").arg(Encipher(QStringLiteral("chart"))));
    devdb::Ensure(t.dir(), QDateTime(QDate(2026, 12, 12), QTime(20, 0)));
    EXPECT_EQ(kinds(), QStringList{"chart"});
}

// Empties two example tables and one investor column, then upgrades twice: the examples return
// once, the emptied column is filled and the changed name stays.
TEST(DevDatabase, UpgradeAddsTheRegistrationAndTaxExamplesWithoutTouchingTheInvestor) {
    TestDatabase t;
    const QString cashFlow = db::Schema::physicalName(QStringLiteral("CashFlow"));
    const QString mailRequest = db::Schema::physicalName(QStringLiteral("MailRequest"));
    auto count = [&](const QString& table) {
        QSqlQuery q(t.open());
        // The condition covers both the query and its first row, so a missing table gives -1 and
        // cannot pass for an empty one.
        return q.exec(QStringLiteral("select count(*) from %1").arg(table)) && q.next() ? q.value(0).toInt() : -1;
    };
    EXPECT_EQ(count(cashFlow), 6);
    EXPECT_EQ(count(mailRequest), 1);
    // An older database: no examples, and what the investor changed since.
    {
        QSqlQuery q(t.open());
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1").arg(cashFlow)));
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1").arg(mailRequest)));
    }
    // c165 loses its value, c3 gets one that differs from the seed. After the upgrade the first
    // must be true again and the second unchanged.
    ASSERT_TRUE(t.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c165"), QString()));
    ASSERT_TRUE(t.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c3"), Encipher(QStringLiteral("Renamed"))));
    devdb::Upgrade(t.dir());
    EXPECT_EQ(count(cashFlow), 6);
    EXPECT_EQ(count(mailRequest), 1);
    const QStringList demo = t.investorColumns(QStringLiteral("demo"), QStringLiteral("c3,c165"));
    EXPECT_EQ(demo, (QStringList{Encipher(QStringLiteral("Renamed")), Encipher(QStringLiteral("true"))}));
    devdb::Upgrade(t.dir());
    EXPECT_EQ(count(cashFlow), 6) << "a second upgrade adds nothing";
    // One account per login and per address.
    QSqlQuery q(t.open());
    // c1 holds a login that is not taken, so it is the address in c5, which the demo investor
    // already has, that the table must refuse. The insert is expected to fail.
    q.prepare(QStringLiteral("insert into %1 (c1,c5) values(?,?)").arg(db::Schema::physicalName(QStringLiteral("Investors"))));
    q.addBindValue(QStringLiteral("x"));
    q.addBindValue(Encipher(QStringLiteral("demo@localhost")));
    EXPECT_FALSE(q.exec());
}

// The automated-trading options content: deposits, closed withdrawals, the
// referrer and the invited investors, the strategy figure and discounts below
// the fee; ensure brings an older database there and keeps what changed.
TEST(DevDatabase, AutomatedTradingOptionsContentIsSeededAndUpgraded) {
    TestDatabase t;
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    const QString deposits = db::Schema::physicalName(QStringLiteral("Deposits"));
    const QString withdrawals = db::Schema::physicalName(QStringLiteral("Withdrawals"));
    const QString settings = db::SettingsTableName();
    // Deposits and withdrawals name their owner by number and login, so the demo investor appears
    // as 1_demo and not under the bare login.
    const QString key = Encipher(QStringLiteral("1_demo"));
    auto count = [&](const QString& sql) {
        QSqlQuery q(t.open());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    };
    // Holds the expected content in one place, run on the fresh database and again after the
    // upgrade, so both ways of getting there are held to the same result.
    auto check = [&] {
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where c1='%2'").arg(deposits, key)), 3);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where c1='%2' and c21='%3'")
                            .arg(withdrawals, key, Encipher(QStringLiteral("closed")))), 2);
        // Counted over all owners, unlike the two before, so no seeded withdrawal at all may be
        // waiting.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where c21='%2'").arg(withdrawals, Encipher(QStringLiteral("pending")))), 0);
        // c89 is an investor's own code and c90 the code of the one who invited him. Two rows
        // point to DEMO0001, while the demo row itself points to RITA0001, which makes a chain of
        // two steps.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where c90='DEMO0001'").arg(investors)), 2);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where c89='RITA0001' and c62='%2'")
                            .arg(investors, Encipher(QStringLiteral("true")))), 1);
        EXPECT_EQ(t.investorColumns(QStringLiteral("demo"), QStringLiteral("c90")), QStringList{"RITA0001"});
        EXPECT_EQ(Decipher(t.storedSetting(QStringLiteral("M_NB1"))), QStringLiteral("0.5"));
        EXPECT_EQ(Decipher(t.storedSetting(QStringLiteral("M_NB11"))), QStringLiteral("0.2"));
    };
    check();
    EXPECT_EQ(Decipher(t.investorColumns(QStringLiteral("demo"), QStringLiteral("c58")).value(0)), QStringLiteral("-35"));
    EXPECT_EQ(devdb::Upgrade(t.dir()), 0);

    // An older database: none of it, the older discounts, and a strategy figure the service wrote.
    {
        QSqlQuery q(t.open());
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1").arg(deposits)));
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1").arg(withdrawals)));
        // Removes the referrer and the two invited investors by their own codes; the update below
        // also clears c90, so the upgrade must restore the rows and the demo investor's link.
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1 where c89 in ('RITA0001','IVAN0001','INES0001')").arg(investors)));
        ASSERT_TRUE(q.exec(QStringLiteral("update %1 set c90='', c58='%2'").arg(investors, Encipher(QStringLiteral("12")))));
        // The older discounts are present, not missing. As check() wants 0.5 and 0.2 afterwards,
        // the upgrade has to replace these two values instead of only filling gaps.
        ASSERT_TRUE(q.exec(QStringLiteral("update %1 set c2='%2' where c1='M_NB1'").arg(settings, Encipher(QStringLiteral("10")))));
        ASSERT_TRUE(q.exec(QStringLiteral("update %1 set c2='%2' where c1='M_NB11'").arg(settings, Encipher(QStringLiteral("5")))));
    }
    EXPECT_GT(devdb::Upgrade(t.dir()), 0);
    check();
    // The seed's figure is -35. Finding 12 shows that the upgrade leaves a figure alone once the
    // column holds one, although it corrects the discounts beside it.
    EXPECT_EQ(Decipher(t.investorColumns(QStringLiteral("demo"), QStringLiteral("c58")).value(0)), QStringLiteral("12"));
}

TEST(DevDatabase, DemoConsumerAccountIsActiveAndPaidForTheSeedMonthAndEnsureKeepsLaterPayments) {
    // The seed's clock sets the paid month: 3 November 2026 gives c115 = 11 and c116 = 2026, both
    // stored as enciphered text.
    TestDatabase t(QDateTime(QDate(2026, 11, 3), QTime(9, 0)));
    EXPECT_EQ(t.investorColumns(QStringLiteral("demo"), QStringLiteral("c133,c115,c116")),
              (QStringList{Encipher(QStringLiteral("true")), Encipher(QStringLiteral("11")), Encipher(QStringLiteral("2026"))}));
    // An older database without the product, and a month the investor paid since.
    ASSERT_TRUE(t.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c133"), QString()));
    // A month later than the seeded one. The upgrade must switch c133 on again without setting the
    // paid month back, or the investor would lose a month already paid.
    ASSERT_TRUE(t.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c115"), Encipher(QStringLiteral("12"))));
    devdb::Upgrade(t.dir());
    const QStringList after = t.investorColumns(QStringLiteral("demo"), QStringLiteral("c133,c115,c116"));
    EXPECT_EQ(after.value(0), Encipher(QStringLiteral("true")));
    EXPECT_EQ(after.value(1), Encipher(QStringLiteral("12")));
    EXPECT_EQ(after.value(2), Encipher(QStringLiteral("2026")));
}

// Text columns that hold empty text where they have no value (the withdrawal
// and payment rows, the address book, the templates' unused columns, the new
// investor's registration columns): the seed stores no NULL there, and ensure
// turns the NULLs of an older database into ''. Picture columns without a
// picture and an unanswered questionnaire stay NULL.
TEST(DevDatabase, TextColumnsWithoutAValueHoldEmptyTextAndPicturesStayNull) {
    using testing_support::Stored;
    using testing_support::StoredRow;
    TestDatabase t;
    QSqlDatabase d = t.open();
    // Expands inclusive ranges to column names: {30, 33} gives c30, c31, c32 and c33, and a range
    // such as {51, 51} gives a single column.
    auto columns = [](std::initializer_list<std::pair<int, int>> ranges) {
        QStringList out;
        for (const auto& [first, last] : ranges)
            for (int n = first; n <= last; ++n) out << QStringLiteral("c%1").arg(n);
        return out;
    };
    // The gaps between the ranges matter as much as the ranges: the picture and answer columns
    // c53, c81, c175, c179 and c183 of the investors lie outside, because NULL is their proper
    // state.
    const QList<std::pair<QString, QStringList>> emptyTexts{
        {QStringLiteral("AddressBook"), columns({{1, 8}})},
        {QStringLiteral("CAWithdrawal"), columns({{1, 27}, {30, 33}, {38, 47}})},
        {QStringLiteral("FTWithdrawal"), columns({{1, 12}})},
        {QStringLiteral("SFWithdrawal"), columns({{1, 12}})},
        {QStringLiteral("RSWithdrawal"), columns({{1, 10}})},
        {QStringLiteral("CATemplates"), columns({{6, 7}})},
        {QStringLiteral("CAEncashTemplates"), columns({{6, 7}})},
        {QStringLiteral("Investors"),
         columns({{1, 33}, {47, 48}, {51, 51}, {68, 72}, {90, 90}, {105, 111}, {117, 129}, {162, 162}})},
    };
    // Returns the offending columns as table and column, for example FTWithdrawal.c6, so a failed
    // comparison with the empty list prints what has to be looked at.
    auto nulls = [&] {
        QStringList out;
        for (const auto& [table, names] : emptyTexts)
            for (const QString& c : names) {
                QSqlQuery q(d);
                EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from %1 where %2 is null")
                                       .arg(db::Schema::physicalName(table), c)));
                if (q.next() && q.value(0).toInt() > 0) out << table + QLatin1Char('.') + c;
            }
        return out;
    };
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    const QString vera = Encipher(QStringLiteral("vera"));
    // One entry for each of the five columns named below; a column added there needs another
    // entry.
    const StoredRow noPictureNoAnswers{Stored::null(), Stored::null(), Stored::null(), Stored::null(), Stored::null()};
    const QString pictureColumns = QStringLiteral("c53,c179,c183,c81,c175");
    EXPECT_EQ(nulls(), QStringList());
    EXPECT_EQ(testing_support::storedRow(d, investors, pictureColumns, QStringLiteral("c1=?"), {vera}), noPictureNoAnswers);
    // Compares the stored type along with the text, which a plain toString could not do, since
    // NULL and '' both read as an empty string.
    EXPECT_EQ(testing_support::storedRow(d, investors, QStringLiteral("c70,c105,c118,c129"), QStringLiteral("c1=?"), {vera}),
              testing_support::storedTexts({Encipher(QStringLiteral("true")), {}, {}, {}}));

    // An older database: what older clients and seeds left NULL.
    const QString ft = db::Schema::physicalName(QStringLiteral("FTWithdrawal"));
    {
        QSqlQuery q(d);
        // All columns set to NULL lie within the ranges above, so nulls() must report them and the
        // upgrade must turn each of them back into text.
        for (const QString& sql :
             {QStringLiteral("update %1 set c4=NULL, c7=NULL, c8=NULL").arg(db::Schema::physicalName(QStringLiteral("AddressBook"))),
              QStringLiteral("update %1 set c19=NULL, c33=NULL").arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal"))),
              QStringLiteral("update %1 set c70=NULL, c105=NULL, c118=NULL, c129=NULL").arg(investors),
              QStringLiteral("update %1 set c6=NULL, c7=NULL, c8=NULL, c9=NULL, c11=NULL, c12=NULL").arg(ft)})
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // Proves that the NULLs arrived and that nulls() sees them; otherwise the empty list after the
    // upgrade would say nothing.
    ASSERT_FALSE(nulls().isEmpty());
    devdb::Upgrade(t.dir());
    EXPECT_EQ(nulls(), QStringList());
    // The rule for empty text must not spread to the whole table: the pictures and the unanswered
    // questionnaire are still NULL after the upgrade.
    EXPECT_EQ(testing_support::storedRow(d, investors, pictureColumns, QStringLiteral("c1=?"), {vera}), noPictureNoAnswers);
    // The older seed's pending withdrawal gets the date, time and key a request row has.
    const StoredRow pending = testing_support::storedRow(d, ft, QStringLiteral("c6,c7,c8,c12"));
    ASSERT_EQ(pending.size(), 4);
    // c6 and c7 have no value and become ''. Turning every NULL into '' would not be enough for c8
    // and c12, which must receive real content.
    EXPECT_EQ(pending[0], Stored::text({}));
    EXPECT_EQ(pending[1], Stored::text({}));
    EXPECT_EQ(pending[2].type, QStringLiteral("text"));
    // The date and time depend on when the row was filled, so only the presence of a readable text
    // is checked.
    EXPECT_FALSE(Decipher(pending[2].value).isEmpty());
    EXPECT_EQ(pending[3], Stored::text(Encipher(QStringLiteral("---"))));
}

namespace {

// A monthly-fee order as the client writes it (the columns that matter here).
void insertFeeOrder(QSqlDatabase d, const QString& login, const QString& monthYear,
                    const QString& state = QStringLiteral("pending")) {
    // c10 carries the state, c12 the month to pay as month/year, and c52 set to true marks the row
    // as a fee order. The tests below select by that last column.
    QSqlQuery q(d);
    q.prepare(QStringLiteral("insert into %1 (c1, c2, c3, c10, c12, c30, c52) values (?, ?, ?, ?, ?, ?, ?)")
                  .arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal"))));
    // The values are bound by position, so their order here must follow the column list of the
    // statement.
    for (const QString& v : {Encipher(login), Encipher(QStringLiteral("XRP")), Encipher(QStringLiteral("25")), Encipher(state),
                             Encipher(monthYear), Encipher(QStringLiteral("Daily solutions monthly fee ")), Encipher(QStringLiteral("true"))})
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

// The deciphered states of the orders, in id order, joined by blanks.
QString orderStates(QSqlDatabase d, const QString& where = QStringLiteral("1=1")) {
    // The condition is placed in the SQL text as it stands; the default 1=1 takes all orders. The
    // id order lets a test read the result in the order in which it inserted the rows.
    QStringList out;
    for (const QStringList& r : testing_support::rowsOf(
             d, QStringLiteral("select c10 from %1 where %2 order by id")
                    .arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal")), where)))
        out << Decipher(r.value(0));
    return out.join(QLatin1Char(' '));
}

} // namespace

// The database clock plays the service for the monthly fee: a waiting fee
// order is closed and its month marked paid, once; a later paid month stays,
// other orders wait on, and an order without a readable month is left alone.
TEST(DevDatabase, MonthlyFeeOrdersAreExecutedOnceAndMarkThePaidMonth) {
    // The seed's date makes December 2026 the month the demo investor has paid, which the order
    // for November further down depends on.
    TestDatabase t(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    QSqlDatabase d = t.open();
    const QString tr = Encipher(QStringLiteral("true"));
    // The test for NULL is needed: in SQL, NULL <> 'x' is not true, so orders with no value in c52
    // would drop out of the comparison.
    const QString others = QStringLiteral("c52 is null or c52<>'%1'").arg(tr);
    const QString seeded = orderStates(d, others);
    // Without a waiting order of another kind, the later check that the others are unchanged would
    // hold even if the fee run closed everything.
    ASSERT_TRUE(seeded.contains(QStringLiteral("pending")));   // the seed's payments waiting for the service
    EXPECT_EQ(t.investorColumns(QStringLiteral("paula"), QStringLiteral("c115,c116")), (QStringList{QString(), QString()}));
    // Four cases: Paula's order is executed and marks 12/2026; the demo order is closed, but the
    // later paid month stays; \"December\" cannot be read as month/year and keeps waiting; the
    // unsigned order is not in the pending state and is passed over.
    insertFeeOrder(d, QStringLiteral("paula"), QStringLiteral("12/2026"));
    insertFeeOrder(d, QStringLiteral("demo"), QStringLiteral("11/2026"));   // paid for December already
    insertFeeOrder(d, QStringLiteral("oskar"), QStringLiteral("December"));
    insertFeeOrder(d, QStringLiteral("oskar"), QStringLiteral("11/2026"), QStringLiteral("unsigned"));

    // Two orders are closed, Paula's and the demo investor's. The second counts although it leaves
    // the paid month as it was.
    EXPECT_EQ(devdb::ExecuteMonthlyFees(d), 2);
    EXPECT_EQ(orderStates(d, QStringLiteral("c52='%1'").arg(tr)), QStringLiteral("closed closed pending unsigned"));
    EXPECT_EQ(orderStates(d, others), seeded);
    // Compares the stored type too, so the month and year must be written as enciphered text like
    // the seed's own.
    EXPECT_EQ(testing_support::storedRow(d, db::Schema::physicalName(QStringLiteral("Investors")), QStringLiteral("c115,c116"),
                                         QStringLiteral("c1=?"), {Encipher(QStringLiteral("paula"))}),
              testing_support::storedTexts({Encipher(QStringLiteral("12")), Encipher(QStringLiteral("2026"))}));
    EXPECT_EQ(t.investorColumns(QStringLiteral("demo"), QStringLiteral("c115,c116")),
              (QStringList{Encipher(QStringLiteral("12")), Encipher(QStringLiteral("2026"))}));
    EXPECT_EQ(t.investorColumns(QStringLiteral("oskar"), QStringLiteral("c115,c116")), (QStringList{QString(), QString()}));

    // The next tick finds nothing to do.
    EXPECT_EQ(devdb::ExecuteMonthlyFees(d), 0);
    EXPECT_EQ(orderStates(d, QStringLiteral("c52='%1'").arg(tr)), QStringLiteral("closed closed pending unsigned"));
    EXPECT_EQ(t.investorColumns(QStringLiteral("paula"), QStringLiteral("c115,c116")),
              (QStringList{Encipher(QStringLiteral("12")), Encipher(QStringLiteral("2026"))}));
}

// The same fee run as above, but carried out by the tool's tick in its own process, with the test
// writing the order beforehand and watching the file for the result.
TEST_F(DevDatabaseTool, TickExecutesAWaitingMonthlyFeeOrder) {
    const QString file = dir.path() + QStringLiteral("/quillmont.sqlite");
    const QDate today = QDate::currentDate();
    const QString month = QString::number(today.month()), year = QString::number(today.year());
    // Paula's consumer account: never paid; the client asked for this month's fee.
    const auto withDatabase = [&](const std::function<void(QSqlDatabase)>& use) {
        {
            // Opens a fresh connection for every use and gives it up afterwards, so each look at
            // the file sees what the other process has written by then.
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tooltest"));
            d.setDatabaseName(file);
            // The tick writes to the same file, so a lock can be met at any time; SQLite then
            // waits up to 5000 ms before it gives up. Qt applies connect options on opening, so
            // this must come before open().
            d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            ASSERT_TRUE(d.open());
            use(d);
            d.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tooltest"));
    };
    // Month and year are joined without a leading zero, so March 2026 is ordered as 3/2026, the
    // same form in which c115 is compared at the end.
    withDatabase([&](QSqlDatabase d) { insertFeeOrder(d, QStringLiteral("paula"), month + QLatin1Char('/') + year); });

    QProcess tick;
    tick.start(tool, {QStringLiteral("--config"), config, QStringLiteral("tick"), dir.path()});
    ASSERT_TRUE(tick.waitForStarted(10000));
    QString state;
    QStringList paid;
    // Up to 100 rounds with 100 ms between. The loop ends when the order is closed, or else leaves
    // the last state for the comparison below to report.
    for (int i = 0; i < 100 && state != QLatin1String("closed"); ++i) {
        QThread::msleep(100);
        withDatabase([&](QSqlDatabase d) {
            // The seed has no order with c52 true, so the text holds the state of the one order
            // inserted above and can be compared with a single word.
            state = orderStates(d, QStringLiteral("c52='%1'").arg(Encipher(QStringLiteral("true"))));
            // Read after the state in the same round, so the test counts on the paid month being
            // in place by the time the order shows as closed.
            const auto rows = testing_support::rowsOf(
                d, QStringLiteral("select c115, c116 from %1 where c1=?").arg(db::Schema::physicalName(QStringLiteral("Investors"))),
                {Encipher(QStringLiteral("paula"))});
            // value(0) gives an empty list when no row is found, so a missing investor fails the
            // comparison instead of ending the test run.
            paid = rows.value(0);
        });
    }
    tick.terminate();
    ASSERT_TRUE(tick.waitForFinished(10000));
    EXPECT_EQ(state, QStringLiteral("closed"));
    EXPECT_EQ(paid, (QStringList{Encipher(month), Encipher(year)}));
    EXPECT_EQ(tick.exitCode(), 0);
}
