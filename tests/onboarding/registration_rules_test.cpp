// The rules of the registration chain without windows: the policy grid, the
// country list and forbidden words, the checks of each step in their order,
// the mail counter, the code mail, the location fields and the new row.
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "onboarding/registration.h"
#include "support/fake_seams.h"
#include "support/test_database.h"

#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace registration_rules_test {

using registration::Message;

// Reduces messages to their texts, so that a whole list can be compared at once, including its
// order.
QStringList texts(const QList<Message>& messages) {
    QStringList out;
    for (const Message& m : messages) out << m.text;
    return out;
}

// The options come in two forms: the account switches are plain words, while the deposit and
// withdrawal switches are held enciphered and compared with the enciphered "tssOn" passed in.
TEST(RegistrationRules, PolicyGridFollowsTheSettings) {
    ROptions o;
    const QString on = Encipher(QStringLiteral("tssOn"));
    o.CanRegisterEURAccount = QStringLiteral("tssOn");
    o.CanRegisterUSDAccount = QStringLiteral("tssOff");
    o.CanEURDeposit = on;
    o.CanUSDDeposit = QStringLiteral("tssOn");  // held enciphered: the plain word does not count
    o.CanEURWithdraw = on;
    // For this kind of option just the word "false" disables, so an empty or unknown value counts
    // as enabled.
    o.AutomatedTrading = QStringLiteral("false");
    o.RegularSaving = QString();                // anything but "false" is enabled
    o.SF = QStringLiteral("true");
    const QList<registration::PolicyRow> rows = registration::PolicyRows(o, on);
    ASSERT_EQ(rows.size(), 12);
    // Finds a row by its caption, so these checks do not depend on the order of the grid. A
    // missing caption is reported and answered with an empty row, which lets the remaining checks
    // run.
    auto row = [&](const char* caption) {
        for (const auto& r : rows)
            if (r.caption == QLatin1String(caption)) return r;
        ADD_FAILURE() << caption;
        return registration::PolicyRow{};
    };
    EXPECT_EQ(row("Account opening").eur, "enabled");
    EXPECT_EQ(row("Account opening").usd, "disabled");
    EXPECT_EQ(row("Fiat deposits").eur, "enabled");
    EXPECT_EQ(row("Fiat deposits").usd, "disabled");
    // CanUSDWithdraw is not set here; an empty value is not the enciphered "tssOn" and so gives
    // "disabled".
    EXPECT_EQ(row("Fiat withdrawals").usd, "disabled");
    EXPECT_EQ(row("Crypto withdrawals").usd, "enabled");
    EXPECT_EQ(row("Automated trading").usd, "disabled");
    // This option is not split by currency: its state stands in the usd column and the eur column
    // stays empty.
    EXPECT_TRUE(row("Automated trading").eur.isEmpty());
    EXPECT_EQ(row("Regular saving").usd, "enabled");
    EXPECT_EQ(row("Safe box").usd, "enabled");
    EXPECT_EQ(rows.last().caption, "Deposit distrubiton");
}

TEST(RegistrationRules, CountryListAndForbiddenWords) {
    const QStringList& c = registration::Countries();
    ASSERT_EQ(c.size(), 197);
    EXPECT_EQ(c.first(), "Afghanistan");
    // The index counts from 0, so this is the 169th country. A country added or lost before it
    // would shift it even if the total still matched.
    EXPECT_EQ(c.at(168), "Suriname");
    EXPECT_EQ(c.last(), "Zimbabwe");
    // A set drops duplicates: one country listed twice would leave 196 here.
    EXPECT_EQ(QSet<QString>(c.begin(), c.end()).size(), 197);
    // Banned countries can still be chosen from the list; they are refused when the form is
    // submitted.
    for (const char* banned : {"North Korea", "Iran", "Syria"}) EXPECT_TRUE(c.contains(QLatin1String(banned)));

    // The search ignores case and finds the word anywhere in the text. "SupportCenter" holds two
    // forbidden words and reports SUPPORT, as that comes before CENTER in the order of the check.
    // An empty message means the text is allowed.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{"myAdmin", "ADMIN is not allowed word"},
                 {"Groot", "ROOT is not allowed word"},
                 {"quillmont-support", "QUILLMONT is not allowed word"},  // the first word in order wins
                 {"SupportCenter", "SUPPORT is not allowed word"},
                 {"datacenter", "CENTER is not allowed word"},
                 {"Alice", ""}};
    for (const auto& k : cases)
        EXPECT_EQ(registration::ForbiddenWordMessage(QLatin1String(k.text)), QLatin1String(k.message)) << k.text;
    // The limit lies between these two lines: 255 characters are accepted and 256 are too long.
    EXPECT_FALSE(registration::TooLong(QString(255, QLatin1Char('x'))));
    EXPECT_TRUE(registration::TooLong(QString(256, QLatin1Char('x'))));
}

// First an input with nearly everything wrong, to see all refusals in order, then one that just
// passes, and finally the record made from it.
TEST(RegistrationRules, CompanyChecksRunAllInOrder) {
    registration::CompanyInput in;
    in.incorporationCountry = QStringLiteral("Iran");
    in.operatingCountry = QStringLiteral("Austria");
    // One character short of the minimum of 50.
    in.description = QString(49, QLatin1Char('d'));
    in.equityHolders = 0;
    // The ban is handed in as a function, so the checks run here without a database.
    const auto banned = [](const QString& c) { return c == QLatin1String("Iran"); };
    const QList<Message> all = registration::CompanyRefusals(in, banned);
    EXPECT_EQ(texts(all), (QStringList{"Company is incomporated in banned country. Can not continue",
                                       "Business description has not minimal 50 characters",
                                       "Company legal name can not be empty", "Company legal form can not be empty",
                                       "Business type can not be empty", "Company registration number can not be empty",
                                       "Date of company registration can not be empty",
                                       "Number of equity holders can not lower than 1",
                                       "Equityholder #1 full name can not be empty"}));
    // The message about the description is marked as information.
    EXPECT_TRUE(all.at(1).information);

    in.incorporationCountry = QStringLiteral("Austria");
    // A line break counts as two characters (CR LF), in the check and in the stored text.
    in.description = QString(47, QLatin1Char('d')) + QLatin1Char('\n');
    // 47 letters and a line break counted as two make 49, one too few. value(0) gives an empty
    // text if the list is empty, so a missing refusal fails the comparison instead of reading past
    // the end.
    EXPECT_EQ(texts(registration::CompanyRefusals(in, banned)).value(0),
              "Business description has not minimal 50 characters");
    // 24 + 2 + 24 gives exactly 50, so this passes. With the break counted as one character it
    // would be 49 and be refused.
    in.description = QString(24, QLatin1Char('d')) + QLatin1Char('\n') + QString(24, QLatin1Char('d'));
    in.name = QStringLiteral("Acme");
    in.form = QStringLiteral("GmbH");
    in.businessType = QStringLiteral("Trade");
    in.registrationNumber = QStringLiteral("FN 1");
    in.dateOfRegistration = QStringLiteral("DD.MM.YYYY");  // the hint counts as filled in
    in.equityHolders = 3;
    in.equityHolder = QStringLiteral("A. Holder");
    EXPECT_TRUE(registration::CompanyRefusals(in, banned).isEmpty());
    const RCompany rec = registration::CompanyRecord(in);
    EXPECT_EQ(Decipher(rec.NUmOfEquityHolders), "3");
    EXPECT_EQ(rec.Website, QString());  // cipher of an empty text
    EXPECT_EQ(Decipher(rec.DateOfRegistration), "DD.MM.YYYY");
    // The single line feed of the input has become CR LF in the record, which matches the way the
    // length was counted.
    EXPECT_EQ(Decipher(rec.BusinessDescription), QString(24, 'd') + "\r\n" + QString(24, 'd'));
}

// Gives an input that trips nearly every check, to fix the order of the messages, and then a good
// one whose only blemish is the referral code.
TEST(RegistrationRules, PersonalChecksKeepTheirOrderAndTheReferralNeverRefuses) {
    registration::PersonalInput in;
    in.country = QStringLiteral("Syria");
    in.referral = QStringLiteral("NOPE");
    // Password and retype differ and are not empty, so the mismatch message appears and not the
    // one for an empty password. The extension has no retype and gives its own mismatch.
    in.password = QStringLiteral("a");
    in.retype = QStringLiteral("b");
    in.extension = QStringLiteral("x");
    registration::PersonalLookups l;
    // The four lookups stand in for database queries, so each outcome can be set by hand. They
    // ignore what they do not need, which is why an empty login is still reported as taken.
    l.isBanned = [](const QString& c) { return c == QLatin1String("Syria"); };
    l.referralValid = [](const QString&) { return false; };
    l.loginMailExists = [](const QString&, const QString&) { return true; };
    // Ten mails is the limit at which an address is blocked; further down nine are still accepted.
    l.mailRequests = [](const QString&) { return 10; };
    const registration::PersonalCheck r = registration::CheckPersonal(in, l);
    EXPECT_TRUE(r.refused);
    EXPECT_TRUE(r.referralDropped);
    // All eleven messages come from one pass, as no refusal ends the check early. The referral
    // message is in the list but is not itself a refusal.
    EXPECT_EQ(texts(r.messages),
              (QStringList{"Syria is banned country. Can not continue",
                           "Referal code is not correct. Registration will continue without it",
                           "Login can not be empty", "Password and Retype do not match",
                           "Safe box password extension and Retype do not match", "Name can not be empty",
                           "Surname can not be empty", "E-mail can not be empty", "Address can not be empty",
                           "Type another login and e-mail", "E-mail was blocked by Quillmont"}));

    // A good input with a dropped referral code goes on; nine mails are still allowed.
    in = {};
    in.login = QStringLiteral("Newbie");
    in.password = in.retype = QStringLiteral("Pw-1");
    in.name = QStringLiteral("N");
    in.surname = QStringLiteral("S");
    in.mail = QStringLiteral("@");  // no address format is tested
    in.address = QStringLiteral("A");
    in.country = QStringLiteral("Austria");
    in.referral = QStringLiteral("NOPE");
    // Only two lookups are replaced. The other two stay as set above, so Austria is not banned and
    // the code "NOPE" is still invalid.
    l.loginMailExists = [](const QString&, const QString&) { return false; };
    l.mailRequests = [](const QString&) { return 9; };
    const registration::PersonalCheck ok = registration::CheckPersonal(in, l);
    EXPECT_FALSE(ok.refused);
    EXPECT_TRUE(ok.referralDropped);
    // The one message is the note on the dropped referral code; it leaves refused at false.
    EXPECT_EQ(ok.messages.size(), 1);
}

// Covers how the typed input becomes an investor record, the text of the code mail and the
// location fields.
TEST(RegistrationRules, RecordDigestsAndTheCodeMail) {
    registration::PersonalInput in;
    in.login = QStringLiteral("NewBie");
    in.password = QStringLiteral("Pw-1");
    in.mail = QStringLiteral("New@Example.ORG");
    in.gender = QStringLiteral("Male");
    RInvestor r;
    registration::FillPersonal(r, in);
    // Login and mail are lower-cased before they are enciphered, so that later searches by
    // equality find them however they are typed.
    EXPECT_EQ(r.login, Encipher(QStringLiteral("newbie")));
    EXPECT_EQ(r.Mail, Encipher(QStringLiteral("new@example.org")));
    EXPECT_EQ(r.password, PasswordDigest(QStringLiteral("newbie"), QStringLiteral("Pw-1")));
    EXPECT_EQ(r.password_EXT, r.password);  // no extension: the primary digest
    EXPECT_EQ(r.password.size(), 128);
    in.extension = QStringLiteral("-box");
    // Filling the same record again replaces the earlier digest in password_EXT.
    registration::FillPersonal(r, in);
    // The extension is appended to the password before the digest is made: "Pw-1" and "-box" give
    // the digest of "Pw-1-box".
    EXPECT_EQ(r.password_EXT, PasswordDigest(QStringLiteral("newbie"), QStringLiteral("Pw-1-box")));
    EXPECT_EQ(Decipher(r.Stav), "new");
    EXPECT_EQ(Decipher(r.IsVerified), "false");

    const ComposedMail m = registration::ComposeRegistrationMail(QStringLiteral("Ann"), QStringLiteral("Lee"),
                                                                 QStringLiteral("123456"));
    EXPECT_EQ(m.subject, "Quillmont new account registration");
    EXPECT_TRUE(m.body.startsWith(QStringLiteral("Dear Ann Lee\r\n\r\nThis is confirmation mail of Your registration")));
    EXPECT_TRUE(m.body.contains(QStringLiteral("\r\n          Code : 123456\r\n")));
    EXPECT_TRUE(m.body.endsWith(QStringLiteral("Best regards\r\nQuillmont team\r\n")));

    // This answer has neither a readme nor a postal field, and both are filled with "N/A".
    registration::ApplyRegistrationLocation(r, R"({"ip":"203.0.113.7","country":"AT","city":"Vienna"})");
    EXPECT_EQ(Decipher(r.ip), "203.0.113.7");
    EXPECT_EQ(Decipher(r.IP_Country), "AT");
    EXPECT_EQ(Decipher(r.readme), "N/A");
    EXPECT_EQ(Decipher(r.postal), "N/A");
    EXPECT_TRUE(r.ip_login.isEmpty()) << "the login fields are not the registration's";
}

// The record holds digests and no plain passwords. A candidate is digested with the record's login
// and compared, so login and earlier digests have to be filled in before the later steps are
// checked.
TEST(RegistrationRules, PasswordStepsCompareDigests) {
    RInvestor r;
    r.login = Encipher(QStringLiteral("newbie"));
    r.password = PasswordDigest(QStringLiteral("newbie"), QStringLiteral("Primary-1"));
    // The empty answer and the retype "x" differ, so the mismatch is reported along with the two
    // empty fields.
    EXPECT_EQ(texts(registration::QuestionRefusals({}, {}, QStringLiteral("x"))),
              (QStringList{"Security question can not be empty", "Security answer can not be empty",
                           "Retype field is not the same as answer field"}));
    // The inheritance password logs in neither alone nor as the primary
    // password followed by the safe-box extension: at its entry it is
    // emptied, and "Continue" refuses it.
    r.password_EXT = PasswordDigest(QStringLiteral("newbie"), QStringLiteral("Primary-1-box"));
    const struct {
        const char* password;
        bool refused;
    } inheritance[] = {
        {"Primary-1", true},
        {"Primary-1-box", true},  // what the log-in takes as the primary with the extension
        {"primary-1", false},     // case-sensitive
        {"Primary-1-bo", false},
        {"-box", false},
    };
    // Each candidate goes through both checks, the one at the entry of the password and the one at
    // "Continue". They must agree on the verdict, though their messages are worded differently.
    for (const auto& c : inheritance) {
        const QString password = QString::fromLatin1(c.password);
        EXPECT_EQ(registration::InheritanceEntryRefusal(r, password),
                  c.refused ? QStringLiteral("Inheritance and primary password can not be the same") : QString())
            << c.password;
        EXPECT_EQ(texts(registration::InheritanceRefusals(r, password, password)),
                  c.refused ? QStringList{"Inheritance password can not be the same as primary password"} : QStringList{})
            << c.password;
    }
    EXPECT_EQ(texts(registration::InheritanceRefusals(r, QStringLiteral("Primary-1"), QStringLiteral("x"))),
              (QStringList{"Inheritance password can not be the same as primary password",
                           "Password and Retype do not match"}));
    // Two empty fields agree with each other, so just the message for the empty password appears.
    EXPECT_EQ(texts(registration::InheritanceRefusals(r, {}, {})), QStringList{"Password can not be empty"});
    // From here on the record also has an inheritance digest, and the secondary password is
    // compared with both earlier ones.
    r.inheritance_password = PasswordDigest(QStringLiteral("newbie"), QStringLiteral("Heir-1"));
    EXPECT_EQ(registration::SecondaryEntryRefusal(r, QStringLiteral("Heir-1")),
              "Secondary and inheritance password can not be the same");
    EXPECT_EQ(texts(registration::SecondaryRefusals(r, QStringLiteral("Primary-1"), QStringLiteral("Primary-1"))),
              QStringList{"Secondary password can not be the same as primary passsword"});
    EXPECT_EQ(texts(registration::SecondaryRefusals(r, QStringLiteral("Heir-1"), QStringLiteral("Heir-2"))),
              (QStringList{"Secondary password can not be the same as inheritance passsword",
                           "Password and Retype do not match"}));
    // A password unlike both earlier ones, with a matching retype, passes with no message.
    EXPECT_TRUE(registration::SecondaryRefusals(r, QStringLiteral("Second-1"), QStringLiteral("Second-1")).isEmpty());
}

TEST(RegistrationRules, PrefixHasFourDigitsWithLeadingZeros) {
    // One random value is drawn for each digit. The queue 0, 0, 7, 3 must give "0073"; handled as
    // a number, the leading zeros would be lost.
    for (quint64 v : {0, 0, 7, 3}) testing_support::fakes().random.queue(v);
    EXPECT_EQ(registration::NewPrefix(), "0073");
}

// Compares the column names as a list, so their order counts as well as their presence. There are
// 53 in all: 4 + 17 + 12 + 7 + 1 + 12.
TEST(RegistrationRules, NewRowColumnsAreExactlyTheRegistrations) {
    RInvestor r;
    // The record is empty, which shows that the set of columns does not depend on which fields
    // have content.
    const QList<QPair<QString, QVariant>> cols = registration::NewInvestorColumns(r);
    QStringList names;
    for (const auto& p : cols) names << p.first;
    QStringList expected{"c1", "c2", "c162", "c163"};
    for (int n = 3; n <= 19; ++n) expected << QStringLiteral("c%1").arg(n);
    expected << "c30" << "c31" << "c32" << "c33" << "c47" << "c68" << "c69" << "c70" << "c71" << "c72" << "c48"
             << "c90";
    for (int n = 105; n <= 111; ++n) expected << QStringLiteral("c%1").arg(n);
    expected << "c117";
    for (int n = 118; n <= 129; ++n) expected << QStringLiteral("c%1").arg(n);
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(names.contains("c89"));
}

// The mail counter and the store over the development database.
class RegistrationStore : public ::testing::Test {
protected:
    // The fakes are shared between tests, so a connection switched off or a random value queued by
    // an earlier test has to be undone first.
    void SetUp() override {
        testing_support::fakes().reset();
        ASSERT_TRUE(fixture.connectClient(database, state));
    }
    void TearDown() override { database.releaseConnections(); }
    // Builds the smallest record the store needs: login, mail and the digests of a fixed password.
    RInvestor record(const QString& login, const QString& mail) {
        RInvestor r;
        registration::PersonalInput in;
        in.login = login;
        in.password = QStringLiteral("Pw-1");
        in.mail = mail;
        registration::FillPersonal(r, in);
        return r;
    }
    // Counts rows through a connection of its own. A failed query gives -1, so it cannot pass for
    // "no rows" in the checks that expect 0.
    int rows(const QString& table, const QString& where, const QString& value) {
        QSqlQuery q(fixture.open());
        // Table and column names cannot be bound as parameters and are put into the text; the
        // value is bound.
        q.prepare(QStringLiteral("select count(*) from %1 where %2=?").arg(table, where));
        q.addBindValue(value);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
};

// Uses the seeded address "blocked@localhost", which already stands at the limit of ten, and a new
// one that has no count yet.
TEST_F(RegistrationStore, MailCounterStartsAtOneAndCountsPerLowerCasedAddress) {
    const QString table = state.DB.MailRequest;
    EXPECT_EQ(registration::MailRequest(database.CON_4, table, QStringLiteral("blocked@localhost")), 10);
    EXPECT_EQ(registration::MailRequest(database.CON_4, table, QStringLiteral("a@b.c")), 0);
    using registration::CountStatus;
    EXPECT_EQ(registration::CountMailRequest(database.CON_4, table, QStringLiteral("A@b.c")), CountStatus::Counted);
    EXPECT_EQ(registration::MailRequest(database.CON_4, table, QStringLiteral("a@B.C")), 1);
    EXPECT_EQ(registration::CountMailRequest(database.CON_4, table, QStringLiteral("a@b.c")), CountStatus::Counted);
    EXPECT_EQ(registration::MailRequest(database.CON_4, table, QStringLiteral("a@b.c")), 2);
    EXPECT_EQ(rows(table, QStringLiteral("mail"), Encipher(QStringLiteral("a@b.c"))), 1);
    // At the limit nothing more is counted.
    EXPECT_EQ(registration::CountMailRequest(database.CON_4, table, QStringLiteral("blocked@localhost")),
              CountStatus::Blocked);
    // The refused attempt must not move the counter past ten.
    EXPECT_EQ(registration::MailRequest(database.CON_4, table, QStringLiteral("blocked@localhost")), 10);

    // Either match is enough: here the login is taken and the address unknown, in the next line
    // the other way round, both in a different case.
    EXPECT_TRUE(registration::LoginMailExists(database.CON_4, state.DB.Investors, QStringLiteral("DEMO"), QStringLiteral("x@y")));
    EXPECT_TRUE(registration::LoginMailExists(database.CON_4, state.DB.Investors, QStringLiteral("x"), QStringLiteral("Demo@LocalHost")));
    EXPECT_FALSE(registration::LoginMailExists(database.CON_4, state.DB.Investors, QStringLiteral("x"), QStringLiteral("x@y")));
    EXPECT_TRUE(registration::IsBannedCountry(database.CON_4, state.DB.BannedCountries, QStringLiteral("North Korea")));
    EXPECT_FALSE(registration::IsBannedCountry(database.CON_4, state.DB.BannedCountries, QStringLiteral("Austria")));
}

// Tries each way a store can end: stored, taken, failed, busy and without connection. After each
// refusal the row counts show that neither table has gained anything.
TEST_F(RegistrationStore, RowAndActivityAreWrittenTogetherOrNotAtAll) {
    RInvestor r = record(QStringLiteral("Newbie"), QStringLiteral("n@x.org"));
    qint64 id = 0;
    ASSERT_EQ(registration::InsertNewUser(database, r, state.DB.Investors, state.DB.Activity, QStringLiteral("ts"),
                                          QStringLiteral("ic"), nullptr, &id),
              registration::StoreStatus::Stored);
    EXPECT_GT(id, 1);
    EXPECT_EQ(Decipher(r.prefix).size(), 4);
    EXPECT_EQ(rows(state.DB.Activity, QStringLiteral("c1"), r.login), 1);

    // The same login (or address) again: nothing written.
    RInvestor again = record(QStringLiteral("NEWBIE"), QStringLiteral("other@x.org"));
    // "NEWBIE" has a new address and the next record a new login, so each of the two matches is
    // seen to block the store by itself.
    EXPECT_EQ(registration::InsertNewUser(database, again, state.DB.Investors, state.DB.Activity, {}, {}),
              registration::StoreStatus::Taken);
    RInvestor sameMail = record(QStringLiteral("other"), QStringLiteral("N@X.org"));
    EXPECT_EQ(registration::InsertNewUser(database, sameMail, state.DB.Investors, state.DB.Activity, {}, {}),
              registration::StoreStatus::Taken);
    EXPECT_EQ(rows(state.DB.Investors, QStringLiteral("c1"), r.login), 1);
    EXPECT_EQ(rows(state.DB.Activity, QStringLiteral("c1"), r.login), 1);

    // A failing Activity insert takes the new row back with it.
    QString error;
    RInvestor third = record(QStringLiteral("third"), QStringLiteral("t@x.org"));
    EXPECT_EQ(registration::InsertNewUser(database, third, state.DB.Investors, QStringLiteral("NoSuchTable"), {}, {},
                                          &error),
              registration::StoreStatus::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(rows(state.DB.Investors, QStringLiteral("c1"), third.login), 0);

    // Another client holds the write lock: the store gives up at the
    // statement time-out without a rerun on a rebuilt connection.
    database.setTimeoutMs(200);
    // The lock is held on a separate connection, so the store meets it as it would meet another
    // client.
    QSqlQuery lock(fixture.open());
    // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would wait for the first
    // write and hold up nobody.
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    // Noted before the attempt, so that a rebuilt connection during it would show as a difference.
    const int rebuilds = database.rebuildCount();
    RInvestor held = record(QStringLiteral("held"), QStringLiteral("h@x.org"));
    EXPECT_EQ(registration::InsertNewUser(database, held, state.DB.Investors, state.DB.Activity, {}, {}),
              registration::StoreStatus::Busy);
    EXPECT_EQ(database.rebuildCount(), rebuilds);
    // The lock is given up before the rows are counted and before the next store is tried.
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(rows(state.DB.Investors, QStringLiteral("c1"), held.login), 0);

    testing_support::fakes().internet.setOnline(false);
    RInvestor offline = record(QStringLiteral("fourth"), QStringLiteral("f@x.org"));
    EXPECT_EQ(registration::InsertNewUser(database, offline, state.DB.Investors, state.DB.Activity, {}, {}),
              registration::StoreStatus::NoConnection);
    EXPECT_EQ(rows(state.DB.Investors, QStringLiteral("c1"), offline.login), 0);
}

} // namespace registration_rules_test
