// The investor record: its column mapping, the owner keys and the loads of
// the Investors table over a real SQLite catalog.
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/schema.h"
#include "platform/config.h"
#include "support/test_config.h"

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// columnFields() pairs a column number with a pointer to a QString member of RInvestor. Applied to
// one and the same probe record, two different members give two different addresses, so a repeated
// address in targets means that two columns would overwrite the same field during a load.
TEST(InvestorColumns, EveryColumnHasOneFieldAndEveryLoadedColumnIsMapped) {
    QSet<int> columns;
    RInvestor probe;
    QSet<const QString*> targets;
    for (const auto& c : investor::columnFields()) {
        EXPECT_TRUE(c.column >= 1 && c.column <= investor::kColumnCount) << c.column;
        EXPECT_FALSE(columns.contains(c.column)) << "column c" << c.column << " listed twice";
        columns.insert(c.column);
        EXPECT_FALSE(targets.contains(&(probe.*c.field))) << "two columns fill the field of c" << c.column;
        targets.insert(&(probe.*c.field));
    }
    for (const auto& c : investor::companyColumns()) EXPECT_FALSE(columns.contains(c.column));
    for (const auto& group : investor::loadGroups()) {
        for (int c : group) {
            if (c == 53) continue;   // the profile photo, a picture
            EXPECT_NE(investor::textOf(probe, c), nullptr) << "c" << c << " has no field";
        }
    }
    // Columns without a field: pictures, questionnaire, PIN.
    for (int c : {34, 35, 36, 58, 81, 91, 172, 175, 179, 183}) {
        EXPECT_EQ(investor::textOf(probe, c), nullptr) << c;
    }
}

TEST(InvestorKeys, LoginAndInvestorKeys) {
    // The login is lower-cased before it is enciphered, so Demo.User and demo.user lead to the
    // same key. Comparing keys for equality works because the same text enciphers to the same
    // value here.
    EXPECT_EQ(investor::loginKey("Demo.User"), Encipher("demo.user"));
    EXPECT_EQ(investor::loginKey("DEMO.USER"), investor::loginKey("demo.user"));
    RInvestor r;
    r.login = Encipher("demo");
    r.id = Encipher("17");
    // The key is not the two stored values joined: id and login are deciphered first, joined as
    // 17_demo, and the result is enciphered as one text.
    EXPECT_EQ(investor::investorKey(r), Encipher("17_demo"));

    const QString tr = Encipher("true");
    EXPECT_TRUE(investor::isActive(tr, tr));
    EXPECT_FALSE(investor::isActive(Encipher("pending"), tr));
    // The whole value has to equal the marker; confirm_true contains true and is still not active.
    EXPECT_FALSE(investor::isActive(Encipher("confirm_true"), tr));
    EXPECT_FALSE(investor::isActive("", ""));   // before the markers are set
}

// Gives the tests an empty SQLite catalog in a temporary folder with an Investors table as wide as
// kColumnCount. The configuration has to name the folder before the database is configured, and
// the connection has to be open before the table can be created.
class InvestorTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::Config::setCurrent(testing_support::testConfigWith({{"bootstrap/server", dir.path()}}));
        QFile file(dir.filePath(platform::Config::current().text("bootstrap/catalog") + ".sqlite"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        database.configure(platform::Config::current());
        conn = database.OpenBootstrap();
        ASSERT_TRUE(conn && conn->isOpen());
        table = db::Schema::physicalName("Investors");
        // Ids count up from 1 in insertion order, which the lookup test uses to tell duplicates
        // apart.
        QStringList cols{"id integer primary key autoincrement"};
        for (int c = 1; c <= investor::kColumnCount; ++c) cols << QStringLiteral("c%1 text").arg(c);
        db::Query q(conn, QStringLiteral("create table %1 (%2)").arg(table, cols.join(',')));
        q.exec();
    }
    void TearDown() override {
        conn.reset();
        // The current configuration is shared by the whole process; left in place, it would point
        // later tests at a folder that is gone.
        platform::Config::setCurrent(testing_support::testConfig());
    }
    // A row whose column N holds "v<N>" (the login key in c1, a picture in c53).
    void insertRow(const QString& login, const QString& tag, const QString& photo = {}) {
        QStringList names, marks;
        QVariantList values;
        for (int c = 1; c <= investor::kColumnCount; ++c) {
            names << QStringLiteral("c%1").arg(c);
            marks << "?";
            if (c == 1) values << investor::loginKey(login);
            else if (c == 53) values << photo;
            else values << QStringLiteral("%1%2").arg(tag).arg(c);
        }
        // A table or column name cannot be a bound parameter in SQL, so only the values go through
        // placeholders; they are bound in the order of names.
        db::Query q(conn, QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(','), marks.join(',')));
        q.bindAll(values);
        q.exec();
    }

    QTemporaryDir dir;
    db::Database database;
    db::ConnectionPtr conn;
    QString table;
};

TEST_F(InvestorTable, LoadFillsEachFieldFromItsColumnAndKeepsUnloadedFields) {
    // Unequal sides let the size check at the end notice a swapped width and height.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    insertRow("demo", "v", QString::fromLatin1(png.toBase64()));

    // insertRow() writes v68, v145, v20 and v51 into the table for these four fields. If the load
    // read those columns, the kept values of base would be replaced, so their survival shows that
    // base is the starting record and that the columns are skipped.
    RInvestor base;
    base.inheritance_password = "kept68";
    base.SB_Mail = "kept145";
    base.ip_login = "kept20";
    base.Date_of_Login = "kept51";
    const auto r = investor::loadInvestor(conn, investor::loginKey("Demo"), base);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->login, investor::loginKey("demo"));
    // The cases point into r, so r has to stay alive and unmoved until the loop has run. A value
    // such as v54 names the column the field came from: id is expected from c54.
    struct Expect { const QString* field; const char* value; } cases[] = {
        {&r->password, "v2"}, {&r->Stav, "v9"}, {&r->readme, "v19"}, {&r->IsVerified, "v33"},
        {&r->password_EXT, "v162"}, {&r->SF_EXT, "v163"}, {&r->id, "v54"}, {&r->prefix, "v69"},
        {&r->AK, "v87"}, {&r->SR, "v88"}, {&r->BankSWIFTCODE, "v178"}, {&r->BankBeneficiary, "v79"},
        {&r->MyReferalCode, "v89"}, {&r->SafetyRulesTimeStamp, "v176"}, {&r->Provider, "v177"},
        {&r->AccountType, "v117"}, {&r->Company.name, "v118"}, {&r->Company.FirstHolder, "v129"},
        {&r->AutoTradeDeposit, "v130"}, {&r->FreeTradingActivated, "v171"}, {&r->TaxAdvisorActivated, "v165"},
        {&r->CA_Mail, "v170"}, {&r->SF_Mail, "v161"}, {&r->CA_FeeRequestOnly_Year, "v167"},
        // not loaded at login: keep what they held
        {&r->inheritance_password, "kept68"}, {&r->SB_Mail, "kept145"}, {&r->ip_login, "kept20"},
        {&r->Date_of_Login, "kept51"},
    };
    for (const auto& c : cases) EXPECT_EQ(*c.field, c.value);
    ASSERT_FALSE(r->ProfilePhoto.isNull());
    EXPECT_EQ(r->ProfilePhoto.size(), QSize(4, 3));
}

TEST_F(InvestorTable, LookupsTakeTheFirstMatchAndMissingRowsGiveNothing) {
    insertRow("alice", "a");
    insertRow("bob", "b");
    insertRow("alice", "dup");
    EXPECT_FALSE(investor::loadInvestor(conn, investor::loginKey("nobody")));
    EXPECT_FALSE(investor::findInvestorId(conn, investor::loginKey("nobody")));
    EXPECT_EQ(investor::findInvestorId(conn, investor::loginKey("alice")), 1);
    // a3 is c3 of the first row; dup3 here would mean that the later duplicate was taken.
    EXPECT_EQ(investor::loadInvestor(conn, investor::loginKey("alice"))->name, "a3");

    const auto byCode = investor::findByReferralCode(conn, "b89");
    ASSERT_TRUE(byCode);
    EXPECT_EQ(byCode->login, investor::loginKey("bob"));
    EXPECT_EQ(byCode->id, "b54");
    // The mail is matched against c5, which differs between the duplicates, so the third row can
    // be reached this way although the login lookup stops at the first.
    EXPECT_EQ(investor::findByMail(conn, "dup5")->name, "dup3");
    // A quote in the value is data, not SQL.
    EXPECT_FALSE(investor::findByReferralCode(conn, "x' or '1'='1"));
}

} // namespace

// ---- The development database's demo investor ------------------------------------

#include "core/settings.h"
#include "support/test_database.h"
#include "core/confirmation_code_window.h"

namespace {

TEST(DemoInvestor, LoadsWithItsKeysProviderAndFiatPermissions) {
    testing_support::TestDatabase fixture;
    db::Database database;
    fixture.configure(database);
    const db::ConnectionPtr conn = database.OpenBootstrap();
    ASSERT_TRUE(conn && conn->isOpen());

    const auto r = investor::loadInvestor(conn, investor::loginKey("Demo"));
    ASSERT_TRUE(r);
    EXPECT_EQ(investor::investorKey(*r), Encipher("1_demo"));
    EXPECT_EQ(Decipher(r->Mail), "demo@localhost");
    EXPECT_EQ(r->MyReferalCode, "DEMO0001");
    EXPECT_EQ(r->IsVerified, Encipher("true"));
    // The safe-box password: the password followed by the extension.
    EXPECT_EQ(Decipher(r->SF_EXT), "Box7");
    EXPECT_EQ(r->password_EXT, PasswordDigest("demo", "Demo-2026!Box7"));
    EXPECT_NE(r->password_EXT, r->password);

    // The login's provider and fiat steps over the seeded settings.
    QList<settings::Row> rows;
    // The three columns fill settings::Row by position, so their order in the select matters.
    db::Query q(conn, QStringLiteral("Select c1,c2,c3 from %1").arg(db::SettingsTableName()));
    q.exec();
    while (q.next()) rows.append({q.text(0), q.text(1), q.text(2)});
    ROptions o;
    // The general rows are applied first, then those of the investor's provider, and the fiat
    // permissions are taken from the finished options.
    const auto applied = settings::applyRows(o, rows, settings::Pass::Startup);
    EXPECT_TRUE(applied.malformed.isEmpty()) << applied.malformed.join(',').toStdString();
    settings::applyProviderRows(o, rows, r->Provider);
    EXPECT_EQ(Decipher(o.C_Name), "Quillmont Capital Ltd.");
    RInvestor logged = *r;
    settings::applyFiatPermissions(o, logged);
    EXPECT_EQ(logged.CanFIATDeposit, Encipher("true"));
    EXPECT_EQ(logged.CanFIATWithdraw, Encipher("true"));
}

} // namespace
