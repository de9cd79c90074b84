// Service settings: the key table, the value forms, loading over a real
// SQLite catalog, the reload worker, the maintenance switch and the
// installation counter.
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/settings.h"
#include "platform/config.h"
#include "platform/registry.h"
#include "support/threads.h"
#include "support/test_config.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <functional>

using settings::Pass;
using settings::Row;

namespace {

// Builds a row as the table holds it: key, enciphered value and an empty third column.
Row enc(const QString& key, const QString& plain) { return {key, Encipher(plain), {}}; }

// ---- Value forms ---------------------------------------------------------------

TEST(SettingsForms, EachKeyLandsInItsFieldInItsForm) {
    // Sends one row of each form through applyRows, which picks the field and the form by key. The
    // same stored word tssOn ends up as cipher text, as a plain or enciphered "true", as a bool or
    // as itself, so code that reads an option must know its form. Row V is the one that uses its
    // third column.
    ROptions o;
    const auto r = settings::applyRows(o, {
        enc("E1", "quillmont"),
        enc("M_TS3", "tssOn"),
        enc("M_TS11", "tssOn"),
        enc("M_TS12", "tssOff"),
        enc("M_TS14", "tssOn"),
        enc("M_TS19", "tssOn"),
        enc("M_TS20", "tssOn"),
        enc("M_NB23", "30"),
        enc("M_NB24", "15"),
        enc("InsNum", "7"),
        {"V", Encipher("2026.1.0"), Encipher("01.02.2026")},
        enc("M_NB30", "1.5"),
    }, Pass::Startup);
    EXPECT_TRUE(r.malformed.isEmpty());
    // Tells the caller that a counter row exists, apart from its value, since a missing row also
    // leaves the number at 0.
    EXPECT_TRUE(r.counterSeen);
    EXPECT_EQ(o.initialCatalog, Encipher("quillmont"));        // as stored
    EXPECT_EQ(o.ForceNewVersion, Encipher("tssOn"));           // switch kept as stored
    EXPECT_EQ(o.FreeTrading, "true");                          // product switch: plain word
    EXPECT_EQ(o.RegularSaving, "false");
    EXPECT_EQ(o.RS_ForceMinPeriod, Encipher("true"));          // enciphered word
    EXPECT_TRUE(o.IMAPdeleteMails);
    EXPECT_EQ(o.ThreadErrors, "tssOn");                        // deciphered
    EXPECT_EQ(o.DBTimeout, 30);
    EXPECT_EQ(o.TradeTimeLock, 15);
    EXPECT_EQ(o.InstallationNum, 7);
    EXPECT_EQ(o.Version_c2, "2026.1.0");
    EXPECT_EQ(o.Version_c3, "01.02.2026");
    EXPECT_EQ(o.MaxFileSize, *Decimal::parse(u"1.5"));
}

TEST(SettingsForms, SwitchIsOnOnlyForExactlyTssOn) {
    struct Case { const char* stored; bool on; } cases[] = {
        {"tssOn", true}, {"tssOff", false}, {"tsson", false}, {"TSSON", false},
        {"tssOn ", false}, {" tssOn", false}, {"", false}, {"true", false},
    };
    for (const auto& c : cases) {
        ROptions o;
        // The three keys stand for the three switch forms: plain word, bool and enciphered word.
        // They must agree on the exact comparison, in which case and blanks count. Anything but
        // tssOn is off, even "true".
        settings::applyRows(o, {enc("M_TS11", c.stored), enc("M_TS19", c.stored), enc("M_TS14", c.stored)}, Pass::Startup);
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(o.FreeTrading, c.on ? "true" : "false");
        EXPECT_EQ(o.IMAPdeleteMails, c.on);
        EXPECT_EQ(o.RS_ForceMinPeriod, Encipher(c.on ? "true" : "false"));
        // isOn takes the enciphered text as stored and does the deciphering itself.
        EXPECT_EQ(settings::isOn(Encipher(c.stored)), c.on);
    }
}

TEST(SettingsForms, MissingKeysKeepDefaultsAndLaterRowsWin) {
    ROptions o;
    o.BTFee = "previous";
    // M_NB24 appears twice and the second value, 9, stays. If keys ignored case, the lower-case
    // row would put 4 into MaxAmountOfLimitOrders.
    settings::applyRows(o, {enc("M_NB24", "5"), enc("M_NB24", "9"), {"m_nb25", Encipher("4"), {}}}, Pass::Startup);
    EXPECT_EQ(o.TradeTimeLock, 9);
    EXPECT_EQ(o.MaxAmountOfLimitOrders, 0);   // keys compare case-sensitively
    EXPECT_EQ(o.BTFee, "previous");
    EXPECT_EQ(o.DBTimeout, 0);
    EXPECT_TRUE(o.MaxFileSize.isZero());
}

TEST(SettingsForms, MalformedNumberKeepsItsFieldAndTheLoadGoesOn) {
    ROptions o;
    // A starting value other than 0 shows that a malformed number leaves the field alone instead
    // of clearing it.
    o.DBTimeout = 12;
    const auto r = settings::applyRows(o, {enc("M_NB23", "ten"), enc("M_NB30", "1,5"), enc("M_NB24", "3"),
                                           enc("InsNum", "")}, Pass::Startup);
    // Bad keys are reported in row order. "1,5" is among them because stored numbers use a point,
    // while the empty InsNum is not.
    EXPECT_EQ(r.malformed, (QStringList{"M_NB23", "M_NB30"}));
    EXPECT_EQ(o.DBTimeout, 12);
    EXPECT_EQ(o.TradeTimeLock, 3);        // rows after the bad one are read
    EXPECT_EQ(o.InstallationNum, 0);      // empty counter counts as 0
}

TEST(SettingsForms, MaxFileSizeReadsPointTextUnderACommaLocale) {
    // A default-constructed QLocale copies the current default, which is restored at the end. The
    // loop uses EXPECT, so a failed check does not skip that step.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const auto& [text, expected] : {std::pair{"1.5", "1.5"}, std::pair{"2", "2"}, std::pair{"0.25", "0.25"}}) {
        // A fresh ROptions for each text keeps an earlier size from hiding a failed read.
        ROptions o;
        const auto r = settings::applyRows(o, {enc("M_NB30", text)}, Pass::Startup);
        EXPECT_TRUE(r.malformed.isEmpty()) << text;
        EXPECT_EQ(o.MaxFileSize.toString(), expected);
    }
    QLocale::setDefault(saved);
}

// The time-zone difference is read once, into hours: a whole number with a
// sign, under a day either way. Anything else, the stored value left plain
// among them, gives 0 hours (the exchange's own times), is reported, and the
// load goes on.
TEST(SettingsForms, TimeZoneDifferenceIsReadIntoHours) {
    struct Case {
        Row row;
        int hours;
        bool readable;
    };
    // Blanks around the number and a plus sign are accepted; a fraction, a word or a number too
    // large for an int is not. In the last case 10 is stored without the cipher, so deciphering it
    // does not give a number.
    const Case cases[] = {
        {enc("M_E13", "2"), 2, true},      {enc("M_E13", "10"), 10, true},   {enc("M_E13", "-1"), -1, true},
        {enc("M_E13", "+5"), 5, true},     {enc("M_E13", " 3 "), 3, true},   {enc("M_E13", "-23"), -23, true},
        {enc("M_E13", "0"), 0, true},      {enc("M_E13", ""), 0, false},     {enc("M_E13", "two"), 0, false},
        {enc("M_E13", "1.5"), 0, false},   {enc("M_E13", "24"), 24, true},   {enc("M_E13", "-"), 0, false},
        {enc("M_E13", "-30"), -30, true},  {enc("M_E13", "99999999999"), 0, false},
        {{"M_E13", "10", {}}, 0, false},   // stored without the cipher
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Decipher(c.row.c2).toStdString() + " stored as " + c.row.c2.toStdString());
        ROptions o;
        // Starting from 7 hours shows the difference from the other number fields: an unreadable
        // value does not keep the old one but sets 0.
        o.TimeZoneDiff = TimeZoneHours(7);
        const auto r = settings::applyRows(o, {c.row, enc("M_NB24", "3")}, Pass::Startup);
        EXPECT_EQ(o.TimeZoneDiff.hours, c.hours);
        // Tells a stored zero from the zero that stands in for an unreadable value.
        EXPECT_EQ(o.TimeZoneDiff.readable, c.readable);
        EXPECT_EQ(r.malformed, c.readable ? QStringList() : QStringList{"M_E13"});
        EXPECT_EQ(o.TradeTimeLock, 3);
    }
}

TEST(SettingsForms, ReloadLeavesStartupOnlyKeys) {
    ROptions o;
    // Both passes work on the same options. The first sets three fields that belong to start-up;
    // the second brings new values for them and for M_NB24, and just the last one changes.
    settings::applyRows(o, {enc("M_NB23", "30"), enc("M_TS20", "tssOn"), enc("M_E13", "2")}, Pass::Startup);
    settings::applyRows(o, {enc("M_NB23", "99"), enc("M_TS20", "tssOff"), enc("M_E13", "5"), enc("M_NB24", "8")},
                        Pass::Reload);
    EXPECT_EQ(o.DBTimeout, 30);
    EXPECT_EQ(o.ThreadErrors, "tssOn");
    EXPECT_EQ(o.TimeZoneDiff.hours, 2);
    EXPECT_EQ(o.TradeTimeLock, 8);
}

TEST(SettingsForms, ProviderRowsAndFiatPermissions) {
    // Each provider has its own keys for the same fields: M_E31 and M_E21 fill name and IBAN for
    // the first, M_E46 and M_E38 for the second.
    const QList<Row> rows = {enc("M_E31", "Quillmont s.r.o."), enc("M_E46", "Talvek & Partners AG"),
                             enc("M_E21", "SK00 EUR"), enc("M_E38", "AT00 EUR")};
    ROptions q, t, other;
    // The provider is chosen by its enciphered name, and the values are copied as stored. A name
    // that matches neither provider leaves the fields as they were, which "kept" shows.
    settings::applyProviderRows(q, rows, Encipher("Quillmont"));
    settings::applyProviderRows(t, rows, Encipher("Talvek & Partners"));
    other.C_Name = "kept";
    settings::applyProviderRows(other, rows, Encipher("Someone"));
    EXPECT_EQ(q.C_Name, Encipher("Quillmont s.r.o."));
    EXPECT_EQ(q.EUR_IBAN, Encipher("SK00 EUR"));
    EXPECT_EQ(t.C_Name, Encipher("Talvek & Partners AG"));
    EXPECT_EQ(t.EUR_IBAN, Encipher("AT00 EUR"));
    EXPECT_EQ(other.C_Name, "kept");

    ROptions o;
    // The switches are crossed: deposits are on for EUR and off for USD, withdrawals the other way
    // round. Mixing up currency or direction would change a result.
    o.CanEURDeposit = Encipher("tssOn");
    o.CanEURWithdraw = Encipher("tssOff");
    o.CanUSDDeposit = Encipher("tssOff");
    o.CanUSDWithdraw = Encipher("tssOn");
    RInvestor eur, usd, chf;
    eur.BankCurrency = Encipher("EUR");
    usd.BankCurrency = Encipher("USD");
    chf.BankCurrency = Encipher("CHF");
    // A currency without switches must leave the investor's earlier permission untouched.
    chf.CanFIATDeposit = "previous";
    settings::applyFiatPermissions(o, eur);
    settings::applyFiatPermissions(o, usd);
    settings::applyFiatPermissions(o, chf);
    EXPECT_EQ(eur.CanFIATDeposit, Encipher("true"));
    EXPECT_EQ(eur.CanFIATWithdraw, Encipher("false"));
    EXPECT_EQ(usd.CanFIATDeposit, Encipher("false"));
    EXPECT_EQ(usd.CanFIATWithdraw, Encipher("true"));
    EXPECT_EQ(chf.CanFIATDeposit, "previous");
}

// ---- Over a database -------------------------------------------------------------

class SettingsDb : public ::testing::Test {
protected:
    // Makes an empty catalog in a temporary directory and opens it as the bootstrap database. The
    // order matters: the configuration names the directory, the file must exist before it is
    // opened, and the table is created through the open connection.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The configuration is shared by the whole test program, so TearDown puts the usual one
        // back.
        platform::Config::setCurrent(testing_support::testConfigWith({{"bootstrap/server", dir.path()}}));
        // An empty file is an empty catalog.
        QFile file(dir.filePath(platform::Config::current().text("bootstrap/catalog") + ".sqlite"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        database.configure(platform::Config::current());
        database.setRunFlag([this] { return state.CanStart(); });
        boot = database.OpenBootstrap();
        ASSERT_TRUE(boot && boot->isOpen());
        table = db::SettingsTableName();
        // The column c1 holds the key, c2 the value and c3 a second value. Nothing makes c1
        // unique, so a key may have several rows.
        run(QStringLiteral("create table %1 (id integer primary key autoincrement, c1 text, c2 text, c3 text)").arg(table));
    }
    void TearDown() override {
        // The connections go first, because the temporary directory with the database file is
        // removed when the fixture is destroyed.
        boot.reset();
        database.CON_4.reset();
        database.CON_6.reset();
        platform::Config::setCurrent(testing_support::testConfig());
    }
    void run(const QString& sql, const QVariantList& values = {}) {
        db::Query q(boot, sql);
        q.bindAll(values);
        q.exec();
    }
    // Adds a row with an enciphered value. A second call for the same key adds another row, so use
    // set to change a value.
    void put(const QString& key, const QString& plain) {
        run(QStringLiteral("insert into %1 (c1,c2) values (?,?)").arg(table), {key, Encipher(plain)});
    }
    // Changes the rows that already have this key; without one, nothing is stored.
    void set(const QString& key, const QString& plain) {
        run(QStringLiteral("update %1 set c2=? where c1=?").arg(table), {Encipher(plain), key});
    }
    // Counts the rows instead of reading the value, because a second counter row would not show in
    // the number.
    int counterRows() {
        db::Query q(boot, QStringLiteral("select count(*) from %1 where c1='InsNum'").arg(table));
        q.exec();
        q.next();
        return q.value(0).toInt();
    }
    // Points the working connections at the same catalog and opens CON_4.
    void openWorkingConnections() {
        // E1 and E3 name the catalog and its place. Pointing them at the bootstrap file lets the
        // working connections see the same settings table.
        put("E1", platform::Config::current().text("bootstrap/catalog"));
        put("E3", dir.path());
        put("M_E12", "user");
        put("M_E16", "password");
        // This load must come before the connections are opened, because it brings in the place
        // and the login they use.
        ASSERT_EQ(settings::Load_Options2(state, boot, database).status, settings::LoadStatus::Loaded);
        database.OpenWorkingConnections();
        ASSERT_TRUE(database.ConnectionForThread());
    }

    // Declared first and so destroyed last, which keeps the directory in place for the
    // connections.
    QTemporaryDir dir;
    db::Database database;
    db::ConnectionPtr boot;
    ProgramState state;
    QString table;
};

TEST_F(SettingsDb, StartupLoadFillsOptionsAndCreatesTheCounterOnce) {
    put("M_NB23", "20");
    put("M_TS11", "tssOn");
    auto r = settings::Load_Options2(state, boot, database);
    ASSERT_EQ(r.status, settings::LoadStatus::Loaded);
    const auto o = state.Options.snapshot();
    EXPECT_EQ(o->DBTimeout, 20);
    // The load also passes the timeout on to the database object, not just into the options.
    EXPECT_EQ(database.timeout(), 20);
    EXPECT_EQ(o->FreeTrading, "true");
    EXPECT_EQ(o->InstallationNum, 0);
    // The test stored no InsNum row, so the load has created it with 0. The second load must find
    // that row and leave it alone.
    EXPECT_EQ(counterRows(), 1);
    settings::Load_Options2(state, boot, database);
    EXPECT_EQ(counterRows(), 1);
}

// Every key of the settings table, the field it fills and the form the value
// takes there, written out here on its own (not taken from the loader's
// table), and checked through the start-up load over a real table.
TEST_F(SettingsDb, EveryKeyFillsItsFieldInItsFormThroughTheLoad) {
    // The forms in which a value may reach its field. The first switch below makes stored text for
    // each form, and the second works out what the field must then hold.
    enum class K { AsStored, Deciphered, ProductSwitch, CipheredFlag, OnOff, Integer, Number, Hours };
    struct Entry {
        const char* key;
        K kind;
        std::function<QString(const ROptions&)> get;
    };
// Makes a function that reads one field as text. QVariant turns a bool into "true" or "false" and
// an int into digits, so one comparison serves the different field types. The hours and the
// decimal size have functions of their own.
#define QM_F(f) [](const ROptions& o) { return QVariant::fromValue(o.f).toString(); }
    const Entry keys[] = {
        {"E1", K::AsStored, QM_F(initialCatalog)},         {"E3", K::AsStored, QM_F(ServerDataSource)},
        {"E5", K::AsStored, QM_F(BaseURL)},                {"E6", K::AsStored, QM_F(ml)},
        {"E7", K::AsStored, QM_F(hs)},                     {"NB2", K::AsStored, QM_F(NB2)},
        {"NB3", K::AsStored, QM_F(NB3)},                   {"M_TS3", K::AsStored, QM_F(ForceNewVersion)},
        {"M_TS4", K::AsStored, QM_F(ForceMinPeriod)},      {"M_TS6", K::AsStored, QM_F(HideFiatCurrencies)},
        {"M_TS8", K::AsStored, QM_F(HideFiatSalesCost)},   {"M_E12", K::AsStored, QM_F(SQL_U)},
        {"M_E16", K::AsStored, QM_F(SQL_P)},               {"M_TS7", K::AsStored, QM_F(DeUnUs)},
        {"NB6", K::AsStored, QM_F(Share)},                 {"NB5", K::AsStored, QM_F(Fees)},
        {"NB10", K::AsStored, QM_F(NotLowerThan)},         {"M_TS9", K::AsStored, QM_F(GeneralWith)},
        {"M_NB1", K::AsStored, QM_F(ReferalDiscount)},     {"M_NB11", K::AsStored, QM_F(InvitingDiscount)},
        {"M_TS12", K::ProductSwitch, QM_F(RegularSaving)}, {"M_TS13", K::ProductSwitch, QM_F(AutomatedTrading)},
        {"M_TS11", K::ProductSwitch, QM_F(FreeTrading)},   {"M_TS15", K::ProductSwitch, QM_F(ConsumerAccount)},
        {"M_TS16", K::ProductSwitch, QM_F(SwapBalance)},   {"M_E29", K::AsStored, QM_F(MinTradeSize)},
        {"M_NB13", K::AsStored, QM_F(RS_Deposit_Fee)},     {"M_NB14", K::AsStored, QM_F(RS_Withdrawal_Fee)},
        {"M_TS14", K::CipheredFlag, QM_F(RS_ForceMinPeriod)},
        {"M_NB15", K::AsStored, QM_F(RS_MinWithdrawalPeriod)},
        {"M_E30", K::AsStored, QM_F(BTFee)},               {"M_E9", K::AsStored, QM_F(FeeCurrency)},
        {"M_NB16", K::AsStored, QM_F(CA_FeeQuantity)},     {"M_NB17", K::AsStored, QM_F(CA_FeeDay)},
        {"M_E33", K::AsStored, QM_F(Default_Address)},     {"M_E34", K::AsStored, QM_F(Default_Tag)},
        {"M_E35", K::AsStored, QM_F(Quillmont_ReferalCode)},
        {"M_NB18", K::AsStored, QM_F(FT_Withdrawal_Fee)},  {"M_NB19", K::AsStored, QM_F(FT_Withdrawal_Fee_minBTCeq)},
        {"M_NB20", K::AsStored, QM_F(ProductActivation_FeeQuantity)},
        {"M_NB7", K::AsStored, QM_F(SwapBalance_FeeQuantity)},
        {"InsNum", K::Integer, QM_F(InstallationNum)},
        {"M_NB8", K::AsStored, QM_F(SB_Withdrawal_Fee)},   {"M_NB9", K::AsStored, QM_F(SB_Withdrawal_Fee_minBTCeq)},
        {"M_TS17", K::ProductSwitch, QM_F(DD)},            {"M_NB12", K::AsStored, QM_F(DD_FeeQuantity)},
        {"M_NB21", K::AsStored, QM_F(DD_Withdrawal_Fee)},  {"M_NB22", K::AsStored, QM_F(DD_Withdrawal_Fee_minBTCeq)},
        {"M_TS18", K::ProductSwitch, QM_F(SF)},            {"M_E10", K::AsStored, QM_F(SMTP)},
        {"M_E8", K::AsStored, QM_F(IMAP)},                 {"M_E11", K::AsStored, QM_F(IMAPhost)},
        {"M_TS19", K::OnOff, QM_F(IMAPdeleteMails)},       {"M_E13", K::Hours, [](const ROptions& o) { return QString::number(o.TimeZoneDiff.hours); }},
        {"M_NB23", K::Integer, QM_F(DBTimeout)},           {"M_TS20", K::Deciphered, QM_F(ThreadErrors)},
        {"M_TS21", K::Deciphered, QM_F(CanRegisterEURAccount)},
        {"M_TS22", K::Deciphered, QM_F(CanRegisterUSDAccount)},
        {"M_TS23", K::AsStored, QM_F(CanEURDeposit)},      {"M_TS24", K::AsStored, QM_F(CanUSDDeposit)},
        {"M_TS25", K::AsStored, QM_F(CanEURWithdraw)},     {"M_TS26", K::AsStored, QM_F(CanUSDWithdraw)},
        {"M_NB24", K::Integer, QM_F(TradeTimeLock)},       {"M_NB25", K::Integer, QM_F(MaxAmountOfLimitOrders)},
        {"M_NB30", K::Number, [](const ROptions& o) { return o.MaxFileSize.toString(); }},
    };
#undef QM_F
    // The switches of one round are on or off by the bits of their number,
    // so over four rounds no two switches ever read alike.
    for (int round = 0; round < 4; ++round) {
        // Rows of the previous round would otherwise remain beside the new ones, since put
        // inserts.
        run(QStringLiteral("delete from %1").arg(table));
        QMap<QString, QString> plain;
        int switchNo = 0, number = 0;
        for (const Entry& e : keys) {
            const QString key = QString::fromLatin1(e.key);
            switch (e.kind) {
            case K::AsStored:
            // The text holds both key and round, so a value in the wrong field or one left from an
            // earlier round is noticed.
            case K::Deciphered: plain[key] = QStringLiteral("%1-%2").arg(key).arg(round); break;
            case K::ProductSwitch:
            case K::CipheredFlag:
            case K::OnOff:
                ++switchNo;
                // Nine switches need four bits. The fifth, for example, is 0101 in binary and
                // therefore on in rounds 0 and 2 and off in rounds 1 and 3. Two switches with
                // exchanged fields would differ in at least one round.
                plain[key] = (switchNo >> round) & 1 ? QStringLiteral("tssOn") : QStringLiteral("tssOff");
                break;
            // The hundreds give the round and the rest the position among the integer keys: M_NB24
            // is the third, so it holds 203 in round 2.
            case K::Integer: plain[key] = QString::number(100 * round + ++number); break;
            case K::Number: plain[key] = QStringLiteral("%1.25").arg(round + 1); break;
            // Gives -7, -2, 3 and 8 over the rounds, so both signs pass through the load.
            case K::Hours: plain[key] = QString::number(5 * round - 7); break;
            }
            put(key, plain[key]);
        }
        // The version row is written apart because it also fills the third column, which put
        // leaves empty.
        run(QStringLiteral("insert into %1 (c1,c2,c3) values ('V',?,?)").arg(table),
            {Encipher(QStringLiteral("2026.%1").arg(round)), Encipher(QStringLiteral("%1.3.2026").arg(round + 1))});
        ASSERT_EQ(settings::Load_Options2(state, boot, database).status, settings::LoadStatus::Loaded);
        const auto o = state.Options.snapshot();
        for (const Entry& e : keys) {
            const QString value = plain[QString::fromLatin1(e.key)];
            const bool on = value == QLatin1String("tssOn");
            QString expected;
            switch (e.kind) {
            // Enciphering the plain text again must give the stored text, so this compares the
            // field with the row unchanged.
            case K::AsStored: expected = Encipher(value); break;
            case K::Deciphered:
            case K::Integer:
            case K::Number:
            case K::Hours: expected = value; break;
            case K::ProductSwitch: expected = on ? QStringLiteral("true") : QStringLiteral("false"); break;
            case K::CipheredFlag: expected = Encipher(on ? QStringLiteral("true") : QStringLiteral("false")); break;
            // The field is a bool, and its getter turns it into these words.
            case K::OnOff: expected = on ? QStringLiteral("true") : QStringLiteral("false"); break;
            }
            EXPECT_EQ(e.get(*o), expected) << e.key << " in round " << round;
        }
        EXPECT_EQ(o->Version_c2, QStringLiteral("2026.%1").arg(round));
        EXPECT_EQ(o->Version_c3, QStringLiteral("%1.3.2026").arg(round + 1));
    }

    // The provider rows, as the login reads them, for each provider.
    const struct {
        // A pointer to the member lets one loop compare the same field in both providers' results.
        QString ROptions::* field;
        const char* quillmont;
        const char* talvek;
    } providerTable[] = {
        {&ROptions::C_Name, "M_E31", "M_E46"},          {&ROptions::C_Add1, "M_E17", "M_E14"},
        {&ROptions::C_Add2, "M_E18", "M_E15"},          {&ROptions::C_Add3, "M_E19", "M_E32"},
        {&ROptions::C_Add4, "M_E20", "M_E37"},          {&ROptions::EUR_IBAN, "M_E21", "M_E38"},
        {&ROptions::USD_IBAN, "M_E22", "M_E40"},        {&ROptions::EUR_SWIFTCODE, "M_E25", "M_E42"},
        {&ROptions::USD_SWIFTCODE, "M_E26", "M_E43"},   {&ROptions::EUR_IBAN_to_crypto, "M_E23", "M_E41"},
        {&ROptions::USD_IBAN_to_crypto, "M_E24", "M_E39"},
    };
    for (const auto& p : providerTable)
        for (const char* key : {p.quillmont, p.talvek}) put(QString::fromLatin1(key), QStringLiteral("row-") + key);
    // The rows are read once and applied twice. Each value names its own key, so a field filled
    // from the other provider's row is noticed.
    const QList<Row> rows = settings::readRows(boot);
    ROptions q, t;
    settings::applyProviderRows(q, rows, Encipher("Quillmont"));
    settings::applyProviderRows(t, rows, Encipher("Talvek & Partners"));
    for (const auto& p : providerTable) {
        EXPECT_EQ(q.*p.field, Encipher(QStringLiteral("row-") + p.quillmont)) << p.quillmont;
        EXPECT_EQ(t.*p.field, Encipher(QStringLiteral("row-") + p.talvek)) << p.talvek;
    }
}

TEST_F(SettingsDb, AFailedLoadLeavesOptionsUnchanged) {
    put("M_NB24", "5");
    ASSERT_EQ(settings::Load_Options2(state, boot, database).status, settings::LoadStatus::Loaded);
    // Without the table the query fails although the connection is good. The options must keep the
    // 5 from the first load, and a null connection has a status of its own.
    run(QStringLiteral("drop table %1").arg(table));
    EXPECT_EQ(settings::Load_Options2(state, boot, database).status, settings::LoadStatus::Failed);
    EXPECT_EQ(state.Options.snapshot()->TradeTimeLock, 5);
    EXPECT_EQ(settings::Load_Options2(state, nullptr, database).status, settings::LoadStatus::NoConnection);
}

TEST_F(SettingsDb, ReloadWorkerPicksUpChangedSettings) {
    put("M_NB24", "5");
    put("M_TS13", "tssOff");
    put("M_NB23", "20");
    put("M_TS23", "tssOn");
    // This runs the start-up load, so the four settings above have to be stored before it. Later
    // changes reach the options through the reload worker.
    openWorkingConnections();
    // The reload also sets the investor's permissions, and it needs a currency to choose the
    // switches. With EUR, M_TS23 decides about deposits.
    state.Investor.update([](RInvestor& i) { i.BankCurrency = Encipher("EUR"); });

    // Not started while the run flag is off.
    EXPECT_EQ(settings::Load_Options(state, database), nullptr);
    state.setCanStart(true);

    set("M_NB24", "11");
    set("M_TS13", "tssOn");
    set("M_NB23", "99");   // start-up only
    QThread* worker = settings::Load_Options(state, database);
    ASSERT_NE(worker, nullptr);
    // The options and the bookkeeping are read after the thread has ended, so the checks below do
    // not race with it.
    ASSERT_TRUE(worker->wait(10000));
    // No event loop runs here, so a pending deferred deletion has to be carried out by hand. The
    // worker pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const auto o = state.Options.snapshot();
    EXPECT_EQ(o->TradeTimeLock, 11);
    EXPECT_EQ(o->AutomatedTrading, "true");
    // The table now holds 99, but the timeout belongs to start-up and stays at 20.
    EXPECT_EQ(o->DBTimeout, 20);
    EXPECT_EQ(state.Investor.snapshot()->CanFIATDeposit, Encipher("true"));
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    // The reload worker takes slot 48 while it runs and must have given it back.
    EXPECT_TRUE(state.VlaknoList.at(48).isEmpty());
    EXPECT_EQ(state.ThreadList.size(), 0);
}

TEST_F(SettingsDb, MaintenanceSwitch) {
    // A missing row means no maintenance, so an empty settings table does not lock users out. A
    // value with a trailing blank is off as well.
    EXPECT_FALSE(settings::CheckMaintanence(boot));   // no row
    put("TS1", "tssOn");
    EXPECT_TRUE(settings::CheckMaintanence(boot));
    set("TS1", "tssOn ");
    EXPECT_FALSE(settings::CheckMaintanence(boot));
    set("TS1", "tssOff");
    EXPECT_FALSE(settings::CheckMaintanence(boot));
}

TEST_F(SettingsDb, InstallationCodeIsAssignedOnceAndSurvivesARestart) {
    put("InsNum", "41");
    platform::Registry registry(QStringLiteral("FormInstallOnce"));
    // The registry keeps values between runs, and a code left from an earlier run would be taken
    // as existing.
    registry.remove(QStringLiteral("p3"));

    // Takes the next number from the database, 41 + 1, and stores the enciphered code in both the
    // options and registry value p3.
    EXPECT_EQ(settings::assignInstallationCode(state, boot, registry), settings::InstallCodeStatus::Assigned);
    const QString code = state.Options.snapshot()->InstallCode;
    EXPECT_EQ(code, Encipher("InstallationCode_42"));
    EXPECT_EQ(registry.RegReadString("p3"), code);
    EXPECT_EQ(settings::InstallationNum(boot), 42);

    // The next start of the same user keeps the code and takes no number.
    ProgramState restarted;
    // The new state has no code yet, so it comes from p3. The counter is still 42 afterwards,
    // which shows that no number was used up.
    EXPECT_EQ(settings::assignInstallationCode(restarted, boot, registry), settings::InstallCodeStatus::Existing);
    EXPECT_EQ(restarted.Options.snapshot()->InstallCode, code);
    EXPECT_EQ(settings::InstallationNum(boot), 42);
}

TEST_F(SettingsDb, WithoutADatabaseNoCodeIsWrittenSoTheNextStartTriesAgain) {
    platform::Registry registry(QStringLiteral("FormInstallOffline"));
    registry.remove(QStringLiteral("p3"));
    EXPECT_EQ(settings::assignInstallationCode(state, nullptr, registry), settings::InstallCodeStatus::NoConnection);
    // A value that does not exist reads as "0". Had a code been written without a number, the next
    // start would have taken it as existing.
    EXPECT_EQ(registry.RegReadString("p3"), "0");
    EXPECT_EQ(settings::assignInstallationCode(state, boot, registry), settings::InstallCodeStatus::Assigned);
    EXPECT_EQ(registry.RegReadString("p3"), Encipher("InstallationCode_1"));  // missing counter row = 0
}

TEST_F(SettingsDb, ConcurrentFirstStartsNeverShareANumber) {
    // Runs the start-up load, which creates the counter row with 0 before the two threads compete
    // for it.
    openWorkingConnections();
    state.setCanStart(true);
    constexpr int perThread = 15;
    QList<int> got[2];
    QString codes[2];
    // Runs in both threads. Each has its own connection, state and registry name and writes to its
    // own element of got and codes, so the counter row is what they compete for.
    auto body = [&](int t) {
        db::ConnectionPtr c = database.NewConnection();
        ASSERT_TRUE(c);
        for (int i = 0; i < perThread; ++i)
            if (auto n = settings::claimInstallationNumber(c)) got[t].append(*n);
        // With a shared name, one thread could find the code written by the other and take it over
        // without claiming a number.
        platform::Registry registry(QStringLiteral("FormConcurrent%1").arg(t));
        registry.remove(QStringLiteral("p3"));
        ProgramState own;
        settings::assignInstallationCode(own, c, registry);
        codes[t] = own.Options.snapshot()->InstallCode;
        // Closed in the thread that opened it, as Qt requires of an SQL connection.
        c->close();
    };
    QThread* a = testing_support::startThread([&] { body(0); });
    QThread* b = testing_support::startThread([&] { body(1); });
    // Both threads must have ended before got and codes are read, because nothing else guards
    // them.
    ASSERT_TRUE(testing_support::joinThread(a));
    ASSERT_TRUE(testing_support::joinThread(b));

    QSet<int> all;
    for (const auto& list : got)
        for (int n : list) all.insert(n);
    // Every claim must have succeeded, 30 in total. The next line then requires 30 different
    // numbers, so a failed claim cannot pass as the absence of duplicates.
    EXPECT_EQ(got[0].size() + got[1].size(), 2 * perThread);
    EXPECT_EQ(all.size(), 2 * perThread);
    EXPECT_NE(codes[0], codes[1]);
    EXPECT_FALSE(codes[0].isEmpty());
    // The counter began at 0. The 30 direct claims and one for each of the two installation codes
    // bring it to 32.
    EXPECT_EQ(settings::InstallationNum(boot), 2 * perThread + 2);
}

} // namespace
