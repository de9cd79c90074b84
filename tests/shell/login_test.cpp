// The login window over the development database: captcha rules and
// lockout, password tries, the password check, remembered logins, the
// registrations switch, the loading of the investor, and the 180-second
// login window.
#include "core/cipher.h"
#include "core/onscreen_keyboard_window.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "platform/registry.h"
#include "shell/captcha.h"
#include "shell/login_code_window.h"
#include "shell/login_flow.h"
#include "shell/login_window.h"
#include "shell/login_window_cards.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/window_input.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using testing_support::fakes;
using Check = login::CaptchaGate::Check;

// The tests read and write the same key that the login code under test uses: RememberedLogins is
// built on it, and what the window's LoginTyped stores can be read back through it. Values
// therefore outlast a test unless they are removed.
const platform::Registry kReg(QStringLiteral("Form1"));

// Removes values by name, so a value stored under a further name would survive into the next test.
// Twelve numbered logins are covered, well above the three remembered at most in these tests.
void clearRegistry() {
    for (const char* v : {"p1", "p2", "p3", "p6", "Left", "Top"}) kReg.remove(QString::fromLatin1(v));
    for (int i = 1; i <= 12; ++i) kReg.remove(QStringLiteral("l%1").arg(i));
}

// ---------------------------------------------------------------- pure rules

TEST(LoginCaptcha, ChecksAgainstTheCurrentValue) {
    // The last line of the test expects an exact number in p2, so the attempt count has to start
    // from nothing.
    clearRegistry();
    login::CaptchaGate gate;
    ASSERT_EQ(gate.next(), login::CaptchaGate::Next::Shown);
    EXPECT_EQ(gate.value().size(), 5);
    // The generated value is replaced by a known one, because the rows below depend on which
    // digits it contains: 2345 is a part of 12345, 9999 is not.
    gate.setValue(QStringLiteral("12345"));
    // The rows run in order on one gate. Eight of the nine are counted in p2 and the 256-character
    // one is not, so adding a row here usually means changing the expected 8 as well. The Lockout
    // row does not bar later entries in the gate itself: 12345 is still solved after it.
    const struct {
        QString typed;
        bool online;
        Check expected;
    } cases[] = {
        {"", true, Check::Empty},
        {"1", true, Check::Wrong},
        {"2345", true, Check::Wrong},      // four digits inside the captcha: no lockout
        {"9999", true, Check::Lockout},    // four digits not inside it
        {"99999", true, Check::Wrong},     // five or more never lock
        {"123456", true, Check::Wrong},
        {"12345", true, Check::Solved},
        {"12345", false, Check::SolvedOffline},
        {QString(256, QLatin1Char('1')), true, Check::TooLong},
    };
    for (const auto& c : cases) EXPECT_EQ(gate.check(c.typed, c.online, kReg), c.expected) << c.typed.left(10).toStdString();
    // Every check but the too-long one is counted by the attempt limiter.
    EXPECT_EQ(kReg.RegReadInt(QStringLiteral("p2")), 8);
}

// The lockout is the captcha's number times 2000 ms: 2000 after the first next(), 6000 after the
// third. The fourth call answers Suspicious and brings the counter to 4, where it stays however
// often next() is called again.
TEST(LoginCaptcha, CounterLockoutAndFourthCaptcha) {
    login::CaptchaGate gate;
    EXPECT_EQ(gate.next(), login::CaptchaGate::Next::Shown);
    EXPECT_EQ(gate.lockoutMs(), 2000);
    const QString first = gate.value();
    EXPECT_EQ(gate.next(), login::CaptchaGate::Next::Shown);
    EXPECT_EQ(gate.next(), login::CaptchaGate::Next::Shown);
    EXPECT_EQ(gate.lockoutMs(), 6000);
    EXPECT_EQ(gate.next(), login::CaptchaGate::Next::Suspicious);
    EXPECT_EQ(gate.counter(), 4);
    EXPECT_EQ(gate.next(), login::CaptchaGate::Next::Suspicious);
    EXPECT_EQ(gate.counter(), 4);
    EXPECT_NE(gate.value(), first);
}

// The result is compared pixel by pixel with the background passed in, so DrawCaptcha has to leave
// its argument untouched; painting into it would spoil the comparison. GlyphX counts digits from
// one: the first starts at 10 and the fifth at 110, which is 25 pixels a digit if they are evenly
// spaced.
TEST(LoginCaptcha, PictureIsDrawnOnTheBackground) {
    QImage blank(captcha::kWidth, captcha::kHeight, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    const QImage drawn = captcha::DrawCaptcha(QStringLiteral("48213"), blank);
    EXPECT_EQ(drawn.size(), blank.size());
    int changed = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != blank.pixel(x, y)) ++changed;
    EXPECT_GT(changed, 200);
    EXPECT_EQ(captcha::GlyphX(1), 10);
    EXPECT_EQ(captcha::GlyphX(5), 110);
}

// shown() is the number of the try about to be made, not the number of failures: it starts at 1
// and is 3 after two failures. The failure of that third try is the one that answers CloseProgram.
TEST(LoginTries, ThirdFailureClosesTheProgram) {
    login::PasswordTries tries;
    EXPECT_EQ(tries.shown(), 1);
    EXPECT_EQ(tries.failed(), login::PasswordTries::After::TryAgain);
    EXPECT_EQ(tries.failed(), login::PasswordTries::After::LastTry);
    EXPECT_EQ(tries.shown(), 3);
    EXPECT_EQ(tries.failed(), login::PasswordTries::After::CloseProgram);
}

// The words true and false count in any of the letter cases listed, and whole numbers count as
// true unless they are zero, negative ones included. Anything else gives no value instead of
// false, which leaves the decision to the caller; NewInvestors, for one, treats such a text as
// closed.
TEST(LoginSwitch, StatusWords) {
    const struct {
        const char* text;
        std::optional<bool> value;
    } cases[] = {{"true", true}, {"TRUE", true}, {"False", false}, {"0", false}, {"17", true}, {"-1", true},
                 {"", std::nullopt}, {"yes", std::nullopt}, {"1.5", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(login::SwitchValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(RememberedLogins, AddRemoveRenumberAndSurviveARestart) {
    clearRegistry();
    {
        // The inner block ends this object before the list is read again, so what the second
        // object finds can only have come from the registry.
        login::RememberedLogins logins(kReg);
        EXPECT_EQ(logins.count(), 0);
        EXPECT_TRUE(logins.add(QStringLiteral("alice")));
        EXPECT_FALSE(logins.add(QStringLiteral("alice")));   // remembered once
        EXPECT_TRUE(logins.add(QStringLiteral("Alice")));    // case differs: remembered again
        EXPECT_TRUE(logins.add(QStringLiteral("bob")));
        EXPECT_FALSE(logins.add(QString()));
    }
    // Stored enciphered under the window's value names.
    EXPECT_EQ(Decipher(kReg.RegReadString(QStringLiteral("p6"))), QStringLiteral("3"));
    // Logins are stored under l1, l2 and so on, numbered from one, with their count in p6.
    // Comparing with a fresh Encipher of the same text works because equal input gives equal
    // output.
    EXPECT_EQ(kReg.RegReadString(QStringLiteral("l2")), Encipher(QStringLiteral("Alice")));

    login::RememberedLogins again(kReg);   // a new run reads the same list
    EXPECT_EQ(again.list(), (QStringList{"alice", "Alice", "bob"}));
    // Positions given to removeAt start at zero while the value names start at one. Removing
    // position 0 moves the later logins down: Alice from l2 to l1 and bob from l3 to l2, which
    // leaves l3 without an owner.
    EXPECT_TRUE(again.removeAt(0));
    EXPECT_EQ(again.list(), (QStringList{"Alice", "bob"}));
    EXPECT_EQ(kReg.RegReadString(QStringLiteral("l3")), QStringLiteral("0"));   // the last value is gone
    // Two logins are left, so position 5 is refused and the list stays as it is. The next two
    // calls remove from the end, since removing position 0 first would make position 1 invalid.
    EXPECT_FALSE(again.removeAt(5));
    EXPECT_TRUE(again.removeAt(1));
    EXPECT_TRUE(again.removeAt(0));
    EXPECT_EQ(again.count(), 0);
    EXPECT_TRUE(again.list().isEmpty());

    // A damaged count reads as an empty list.
    kReg.RegWriteString(QStringLiteral("p6"), QStringLiteral("zz"));
    EXPECT_EQ(again.count(), 0);
    kReg.RegWriteInt(QStringLiteral("p6"), 4);   // wrong type
    EXPECT_EQ(again.count(), 0);
    // Adding over an unreadable count starts a new list: carol is its only entry, and the 4 stored
    // as a number is not taken for four logins.
    EXPECT_TRUE(again.add(QStringLiteral("carol")));
    EXPECT_EQ(again.list(), QStringList{"carol"});
    // Without this, carol would stay in the registry and show up in the list of a login window
    // opened by a later test.
    clearRegistry();
}

// ---------------------------------------------------------------- database

class LoginDb : public ::testing::Test {
protected:
    // GoogleTest builds a new LoginDb for each test, so the members start fresh, but the registry
    // lies outside the object and has to be cleared by hand.
    void SetUp() override {
        clearRegistry();
        // Login attempts ask the geolocation service: a closed loopback port.
        QMap<QString, QString> values;
        // The new configuration is built from this map alone, so the fixture's values are copied
        // first. The two geolocation values follow because inserting an existing key in a QMap
        // replaces its value; the other way round the copy would overwrite them.
        for (const QString& k : fixture.config().keys()) values.insert(k, fixture.config().text(k));
        values.insert(QStringLiteral("geolocation/url"), QStringLiteral("https://127.0.0.1:9/json"));
        values.insert(QStringLiteral("geolocation/timeout_ms"), QStringLiteral("2000"));
        platform::Config::setCurrent(platform::Config::fromValues(values, fixture.config().baseDir()));
        fixture.configure(database);
        // The state is asked when the flag is needed, not when it is set, so a change in the state
        // takes effect at once. The function captures the fixture object and must not be called
        // after it is gone.
        database.setRunFlag([this] { return state.CanStart(); });
    }
    // Runs after the windows local to a test have been destroyed and before the members are, so
    // both connections are let go while the test database still exists.
    void TearDown() override {
        database.CON_4.reset();
        database.CON_6.reset();
        clearRegistry();
    }
    // There is no where clause: the value goes into the column in all investor rows. A failed
    // ASSERT here returns from this helper only; the calling test goes on, with the failure
    // recorded.
    void setInvestorColumn(int column, const QVariant& value) {
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("update %1 set c%2=?").arg(db::Schema::physicalName("Investors")).arg(column));
        q.addBindValue(value);
        ASSERT_TRUE(q.exec());
    }
    // The kind is stored enciphered, so the search text is enciphered the same way and compared as
    // it is, without deciphering rows. EXPECT is used because GoogleTest's fatal assertions cannot
    // stand in a function that returns a value.
    int activityRows(const QString& kind) {
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("select count(*) from %1 where c4=?").arg(db::Schema::physicalName("Activity")));
        q.addBindValue(Encipher(kind));
        EXPECT_TRUE(q.exec() && q.next());
        return q.value(0).toInt();
    }
    // Creates and shows the main window as start-up does (without painting).
    void startMain(TForm1& main) {
        ASSERT_EQ(main.FormCreate(), StartStatus::Ready);
        ASSERT_EQ(testing_support::asOpening([&] { return main.FormShow(); }), ShowStatus::Ready);
        // Both callbacks become counters, so a test sees the wish to close or leave as a number.
        // They are set after FormCreate and FormShow, which means that a request made during the
        // first showing is not counted.
        main.Login->CloseRequest = [this] { ++closeRequests; };
        main.Login->ExitStep = [this] { ++exitSteps; };
    }
    // Types the captcha digit by digit, with no confirming step, since the entry is checked while
    // it is typed. With 12345 the first four digits are a part of the value and so cause no
    // lockout; the fifth solves it. The entry field must be empty and the keypad enabled
    // beforehand.
    void solveCaptcha(TLoginCards& cards) {
        for (const QChar c : cards.Captcha.value()) testing_support::handled([&] { return cards.DigitClick(c.digitValue()); });
    }

    // Members are destroyed in reverse order, so declaring the test database first keeps it alive
    // until the database object and the state are gone.
    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    int closeRequests = 0;
    int exitSteps = 0;
};

TEST_F(LoginDb, PasswordCheckOutcomes) {
    database.OpenWorkingConnections();
    const QString table = db::Schema::physicalName("Investors");
    // The demo's safe-box password: the primary followed by the extension.
    setInvestorColumn(163, Encipher("Box7"));
    // Column 162 holds the digest of the two parts joined, column 163 only the extension. The
    // primary password keeps its own digest, which is why both the short and the long form are
    // accepted below.
    setInvestorColumn(162, login::Digest("demo", "Demo-2026!Box7"));
    // Rows that give three fields keep the default inheritance password; the last three set their
    // own. The final one shows that only the typed password is compared with it: the inheritance
    // password equals the long form, yet the primary alone is accepted.
    const struct {
        const char* login;
        const char* password;
        login::PasswordStatus status;
        const char* inheritance = "Heir-2026!";  // the inheritance password stored (c68)
    } cases[] = {
        {"demo", "Demo-2026!", login::PasswordStatus::Accepted},
        {"DeMo", "Demo-2026!", login::PasswordStatus::Accepted},   // the row of the lower-cased login
        {"demo", "Demo-2026!Box7", login::PasswordStatus::Accepted},
        {"demo", "demo-2026!", login::PasswordStatus::WrongPassword},
        {"demo", "Second-2026!", login::PasswordStatus::WrongPassword},
        {"demo", "Heir-2026!", login::PasswordStatus::WrongPassword},
        {"nobody", "Demo-2026!", login::PasswordStatus::UnknownLogin},
        {"demo", "", login::PasswordStatus::Incomplete},
        // Digests stored equal to the inheritance password's (by an earlier
        // client): it opens no session, as the primary nor with the extension.
        {"demo", "Demo-2026!", login::PasswordStatus::WrongPassword, "Demo-2026!"},
        {"demo", "Demo-2026!Box7", login::PasswordStatus::WrongPassword, "Demo-2026!Box7"},
        {"demo", "Demo-2026!", login::PasswordStatus::Accepted, "Demo-2026!Box7"},
    };
    for (const auto& c : cases) {
        // Written anew for each row, so that an inheritance password from one row cannot decide
        // the next.
        setInvestorColumn(68, login::Digest("demo", c.inheritance));
        EXPECT_EQ(login::CheckPassword(database, table, c.login, c.password).status, c.status)
            << c.login << " " << c.password << " / inheritance " << c.inheritance;
    }

    // The last row of the table was accepted with this login and password, so the refusal that
    // follows comes from column 52 alone.
    setInvestorColumn(52, Encipher("true"));
    EXPECT_EQ(login::CheckPassword(database, table, "demo", "Demo-2026!").status, login::PasswordStatus::Blocked);
    // The investor is still blocked here, yet the answer is NoConnection: the connection is judged
    // before the investor's row.
    fakes().internet.setOnline(false);
    EXPECT_EQ(login::CheckPassword(database, table, "demo", "Demo-2026!").status, login::PasswordStatus::NoConnection);
    // The fake connection is shared through fakes() and is not a member of the fixture, so it is
    // put back online by hand.
    fakes().internet.setOnline(true);
}

TEST_F(LoginDb, LoadingSetsSafeBoxStateFiatPermissionsAndProviderValues) {
    TForm1 main(state, database);
    startMain(main);
    // Safe-box password: primary password followed by the extension.
    setInvestorColumn(163, Encipher("Box7"));
    setInvestorColumn(162, login::Digest("demo", "Demo-2026!Box7"));
    // The two switches get different values, so that mixing up deposit and withdrawal would show:
    // tssOn has to reach the investor as an enciphered true, tssOff as an enciphered false. C_Name
    // gets a marker to show that loading replaces it with the stored setting.
    state.Options.update([](ROptions& o) {
        o.CanEURDeposit = Encipher("tssOn");
        o.CanEURWithdraw = Encipher("tssOff");
        o.C_Name = "before";
    });

    const login::PasswordCheck plain = login::CheckPassword(database, state.DB.Investors, "demo", "Demo-2026!");
    ASSERT_EQ(plain.status, login::PasswordStatus::Accepted);
    // matchedExtension carries the finding of the check over to the loading. The primary password
    // alone leaves it unset and the investor gets the FL value; the password with the extension
    // gives TR further down.
    ASSERT_EQ(login::LoadInvestor(state, database, "demo", plain.matchedExtension), login::LoadStatus::Loaded);
    auto inv = state.Investor.snapshot();
    EXPECT_EQ(inv->Is_SF_Open, state.sc.snapshot()->FL);
    EXPECT_EQ(Decipher(inv->Mail), "demo@localhost");
    EXPECT_EQ(inv->CanFIATDeposit, Encipher("true"));
    EXPECT_EQ(inv->CanFIATWithdraw, Encipher("false"));
    EXPECT_EQ(state.Options.snapshot()->C_Name, fixture.storedSetting("M_E31"));

    const login::PasswordCheck box = login::CheckPassword(database, state.DB.Investors, "demo", "Demo-2026!Box7");
    ASSERT_EQ(box.status, login::PasswordStatus::Accepted);
    ASSERT_EQ(login::LoadInvestor(state, database, "demo", box.matchedExtension), login::LoadStatus::Loaded);
    EXPECT_EQ(state.Investor.snapshot()->Is_SF_Open, state.sc.snapshot()->TR);

    // Another bank currency sets no fiat permission (nothing carries over from
    // the previous login); another provider leaves the earlier company values.
    setInvestorColumn(77, Encipher("CHF"));
    setInvestorColumn(177, Encipher("Elsewhere Ltd"));
    state.Options.update([](ROptions& o) { o.C_Name = "kept"; });
    // The loading does not check a password itself, so it can be called with a plain false. The
    // options still hold tssOn and tssOff from above, which means the empty permissions come from
    // the currency and not from missing switches.
    ASSERT_EQ(login::LoadInvestor(state, database, "demo", false), login::LoadStatus::Loaded);
    inv = state.Investor.snapshot();
    EXPECT_TRUE(inv->CanFIATDeposit.isEmpty());
    EXPECT_TRUE(inv->CanFIATWithdraw.isEmpty());
    EXPECT_EQ(state.Options.snapshot()->C_Name, "kept");
}

TEST_F(LoginDb, EveryLoginStartsFromAnEmptyInvestorRecord) {
    // What the previous investor's session left in the record: fields the
    // login does not load (banned state, fee flags and months, mails set by
    // product windows, the trade time stamp).
    RInvestor previous;
    previous.login = Encipher("someone-else");
    previous.Banned = true;
    previous.CA_IsFeePaid = "false";
    previous.CA_IsFeeRequest = "true";
    previous.CA_Fee_Month = Encipher("11");
    previous.SB_Mail = Encipher("previous@example.test");
    previous.inheritance_password = "digest-of-someone-else";
    previous.TradeTimeStamp = {QDateTime(QDate(2026, 12, 1), QTime(8, 0)), 1000};
    // The filled record is put in place before the loading. Were the loading to write its fields
    // over the existing record, the values set above would still be found afterwards.
    state.Investor.replace(previous);

    const login::PasswordCheck plain = login::CheckPassword(database, state.DB.Investors, "demo", "Demo-2026!");
    ASSERT_EQ(plain.status, login::PasswordStatus::Accepted);
    ASSERT_EQ(login::LoadInvestor(state, database, "demo", plain.matchedExtension), login::LoadStatus::Loaded);
    const auto inv = state.Investor.snapshot();
    EXPECT_EQ(Decipher(inv->login), "demo");
    EXPECT_FALSE(inv->Banned);
    EXPECT_TRUE(inv->CA_IsFeePaid.isEmpty());
    EXPECT_TRUE(inv->CA_IsFeeRequest.isEmpty());
    // The month comes from the demo's own row (the seed's paid month), not the previous record.
    EXPECT_EQ(inv->CA_Fee_Month, fixture.investorColumns("demo", "c115").value(0));
    EXPECT_TRUE(inv->SB_Mail.isEmpty());
    EXPECT_TRUE(inv->inheritance_password.isEmpty());
    EXPECT_FALSE(inv->TradeTimeStamp.isValid());
}

TEST_F(LoginDb, NewAccountFollowsTheInfoSwitch) {
    TForm1 main(state, database);
    startMain(main);
    EXPECT_TRUE(main.Login->NewInvestors());
    // The main window has not been put on the screen, and a child of such a window never counts as
    // visible in Qt. isHidden tells whether the label itself was hidden, which is what the test
    // needs.
    EXPECT_FALSE(main.Login->Label4->isHidden());

    const QString info = db::Schema::physicalName("Info");
    auto setStatus = [&](const QString& stored) {
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("update %1 set status=?").arg(info));
        q.addBindValue(stored);
        ASSERT_TRUE(q.exec());
    };
    setStatus(Encipher("0"));
    // The stored switch is read at each call, so the change counts without a new window. The label
    // does not follow by itself; it is hidden only by the next showing below.
    EXPECT_FALSE(main.Login->NewInvestors());
    setStatus(Encipher("not a switch"));
    EXPECT_FALSE(main.Login->NewInvestors());
    testing_support::asOpening([&] { return main.FormShow(); });
    EXPECT_TRUE(main.Login->Label4->isHidden());
    // The connection monitor does not reopen it while registrations are closed.
    main.Login->SetLoginControlsVisible(false);
    // Label12 and the card panel take turns: with the controls hidden the label shows, and with
    // them visible the cards do. Label4 is left out of the second step because the stored switch
    // is still unreadable.
    EXPECT_FALSE(main.Login->Label12->isHidden());
    EXPECT_TRUE(main.Login->CardPanel->isHidden());
    main.Login->SetLoginControlsVisible(true);
    EXPECT_TRUE(main.Login->Label12->isHidden());
    EXPECT_FALSE(main.Login->CardPanel->isHidden());
    EXPECT_TRUE(main.Login->Label4->isHidden());
    QSqlQuery q(fixture.open());
    ASSERT_TRUE(q.exec(QStringLiteral("delete from %1").arg(info)));
    // With no row at all registrations count as closed, as they do for an unreadable value; only a
    // switch that clearly says yes opens them.
    EXPECT_FALSE(main.Login->NewInvestors());
}

TEST_F(LoginDb, CaptchaCardOpensTheLoginCardAndLocksOnWrongEntries) {
    TForm1 main(state, database);
    startMain(main);
    TLoginCards& cards = *main.Login;
    EXPECT_EQ(cards.CardPanel->currentWidget(), cards.Card1);
    // The first showing has already drawn one captcha. The interval expected after the wrong entry
    // follows from this: 1 × 2000 ms.
    EXPECT_EQ(cards.Captcha.counter(), 1);
    EXPECT_FALSE(cards.loginCommandsEnabled());
    EXPECT_TRUE(cards.Label9->isHidden());

    // A wrong four-digit entry locks the keypad for counter × 2 seconds.
    cards.Captcha.setValue(QStringLiteral("12345"));
    for (int d : {9, 9, 9, 9}) testing_support::handled([&] { return cards.DigitClick(d); });
    EXPECT_FALSE(cards.keypadEnabled());
    EXPECT_TRUE(cards.Timer2->isActive());
    EXPECT_EQ(cards.Timer2->interval(), 2000);
    EXPECT_EQ(cards.Label3->text(), "Wait please");
    // The timer's handler is called directly, so the test does not have to wait out the lockout.
    testing_support::handled([&] { return cards.Timer2Timer(); });   // the lockout ends: a new captcha
    EXPECT_TRUE(cards.keypadEnabled());
    EXPECT_EQ(cards.Captcha.counter(), 2);
    EXPECT_TRUE(cards.Edit3->text().isEmpty());
    // Asking for a new captcha also costs a lockout, here 2 × 2000 ms. The counter moves on only
    // when the timer's handler runs, so the third captcha appears with the call after next.
    testing_support::handled([&] { return cards.NewCaptcha(); });
    EXPECT_EQ(cards.Timer2->interval(), 4000);
    testing_support::handled([&] { return cards.Timer2Timer(); });
    EXPECT_FALSE(cards.Label9->isHidden());   // 3 / 3
    EXPECT_EQ(cards.Label9->text(), "3");
    EXPECT_EQ(closeRequests, 0);

    // Solved while offline stays on the captcha card; online opens the login card.
    fakes().internet.setOnline(false);
    solveCaptcha(cards);
    EXPECT_EQ(cards.CardPanel->currentWidget(), cards.Card1);
    fakes().internet.setOnline(true);
    // The digits typed offline must not stand before the new ones: ten digits would be a wrong
    // entry.
    cards.Edit3->clear();
    solveCaptcha(cards);
    EXPECT_EQ(cards.CardPanel->currentWidget(), cards.Card2);
    EXPECT_TRUE(cards.loginCommandsEnabled());

    // The fourth captcha closes the program.
    testing_support::handled([&] { return cards.NewCaptcha(); });
    testing_support::handled([&] { return cards.Timer2Timer(); });
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(cards.Label9->text(), "3");   // never more than its limit
    EXPECT_TRUE(fakes().dialogs.texts().contains("Suspicious activity detected. Can not continue."));
}

TEST_F(LoginDb, ThreeWrongPasswordsCloseTheProgramAndAreRecorded) {
    TForm1 main(state, database);
    startMain(main);
    TLoginCards& cards = *main.Login;
    // The login commands are enabled only once the captcha is solved, so this comes before any try
    // with a password.
    solveCaptcha(cards);
    cards.LoginTyped(QStringLiteral("demo"));
    for (int i = 1; i <= 3; ++i) {
        // The password has to be typed again in each round, because a failed login wipes both
        // main.psw and the mask. The mask has three stars for a password of seven characters, so
        // it does not give away the length.
        cards.PasswordTyped(QStringLiteral("wrong-%1").arg(i));
        EXPECT_EQ(cards.Label28->text(), "*..*..*");
        EXPECT_EQ(cards.login(), login::PasswordStatus::WrongPassword);
        EXPECT_TRUE(main.psw.isEmpty());
        EXPECT_TRUE(cards.Label28->text().isEmpty());
        EXPECT_EQ(closeRequests, i == 3 ? 1 : 0);
        // Two failures make the next try the third and last, and from then on Label7 shows. The
        // third failure makes the close request but does not raise the number.
        if (i == 2) {
            EXPECT_FALSE(cards.Label7->isHidden());   // reads 3 / 3
        }
    }
    EXPECT_EQ(cards.Label7->text(), "3");   // never more than its limit
    EXPECT_EQ(fakes().dialogs.texts().count("Incorrect login or password"), 3);
    EXPECT_EQ(activityRows("false"), 3);
    // Nothing happens without a password.
    EXPECT_EQ(cards.login(), login::PasswordStatus::Incomplete);
}

// A showing after a window of the login flow returned keeps the cards as
// they were left, only the typed password gone; under maintenance neither
// the keypad nor the login commands take a click.
TEST_F(LoginDb, AReturnKeepsTheCardsAndMaintenanceBarsTheLogin) {
    TForm1 main(state, database);
    startMain(main);
    TLoginCards& cards = *main.Login;
    solveCaptcha(cards);
    cards.LoginTyped(QStringLiteral("demo"));
    // Two failures are the most that leave the program open, so a return that wrongly reset the
    // tries would show in Label7.
    for (int i = 1; i <= 2; ++i) {
        cards.PasswordTyped(QStringLiteral("wrong-%1").arg(i));
        ASSERT_EQ(cards.login(), login::PasswordStatus::WrongPassword);
    }
    cards.PasswordTyped(QStringLiteral("typed before leaving"));

    EXPECT_EQ(testing_support::asOpening([&] { return main.FormShow(TForm1::Showing::Return); }), ShowStatus::Ready);
    EXPECT_EQ(cards.CardPanel->currentWidget(), cards.Card2);
    EXPECT_TRUE(cards.loginCommandsEnabled());
    // Still the first captcha: a return draws no new one, which would bring the investor closer to
    // the limit of three.
    EXPECT_EQ(cards.Captcha.counter(), 1);
    EXPECT_EQ(cards.Label7->text(), "3");
    EXPECT_FALSE(cards.Label7->isHidden());
    EXPECT_TRUE(main.psw.isEmpty());
    EXPECT_TRUE(cards.Label28->text().isEmpty());

    {
        // The block ends the query before the next showing reads the setting.
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("update %1 set c2=? where c1='TS1'").arg(db::SettingsTableName()));
        q.addBindValue(Encipher("tssOn"));
        ASSERT_TRUE(q.exec());
    }
    // The login card was already open and its commands enabled, so maintenance has to take them
    // away again and not merely keep a new window closed.
    EXPECT_EQ(testing_support::asOpening([&] { return main.FormShow(TForm1::Showing::Return); }), ShowStatus::Maintenance);
    EXPECT_FALSE(cards.loginCommandsEnabled());
    EXPECT_FALSE(cards.keypadEnabled());
    EXPECT_EQ(cards.Label7->text(), "3");
    EXPECT_EQ(closeRequests, 0);
}

TEST_F(LoginDb, BlockedInvestorIsToldAndNoTryIsCounted) {
    setInvestorColumn(52, Encipher("true"));
    TForm1 main(state, database);
    startMain(main);
    TLoginCards& cards = *main.Login;
    solveCaptcha(cards);
    cards.LoginTyped(QStringLiteral("demo"));
    cards.PasswordTyped(QStringLiteral("Demo-2026!"));
    EXPECT_EQ(cards.login(), login::PasswordStatus::Blocked);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Can not continue. Investor is blocked. More info on Your email"});
    // The password is correct and the try still counts as the first: a block is reported without
    // using up one of the three tries. The list comparison above also proves that this was the
    // only dialog.
    EXPECT_EQ(cards.Tries.shown(), 1);
    EXPECT_TRUE(main.psw.isEmpty());
}

TEST_F(LoginDb, RememberedLoginsFillTheListAndCanBeRemoved) {
    {
        TForm1 main(state, database);
        startMain(main);
        // No login remembered yet: the empty login field shows beside its caption.
        EXPECT_FALSE(main.Login->ComboBox2->isHidden());
        EXPECT_EQ(main.Login->ComboBox2->count(), 0);
        auto* caption = main.Login->Card2->findChild<QLabel*>(QStringLiteral("Label31"));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), "Login");
        EXPECT_FALSE(caption->isHidden());
        // Typing demo a second time selects it again without adding an entry, so three entries
        // typed leave two in the list.
        main.Login->LoginTyped(QStringLiteral("demo"));
        main.Login->LoginTyped(QStringLiteral("other"));
        main.Login->LoginTyped(QStringLiteral("demo"));
        EXPECT_EQ(main.Login->ComboBox2->currentText(), "demo");
        EXPECT_EQ(main.Login->ComboBox2->count(), 2);
    }
    // The first window and its list are gone by now, so both entries must come from the registry.
    TForm1 again(state, database);   // the next run
    startMain(again);
    QComboBox* list = again.Login->ComboBox2;
    EXPECT_FALSE(list->isHidden());
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), "demo");
    testing_support::handled([&] { return again.Login->RemoveSelectedLogin(); });
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText(), "other");
    testing_support::handled([&] { return again.Login->RemoveSelectedLogin(); });
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->isHidden());   // the empty field stays
    // A new object reads the registry, which shows that the removals went beyond the list on the
    // screen.
    EXPECT_EQ(login::RememberedLogins(kReg).count(), 0);
}

TEST_F(LoginDb, AClickOnTheEmptyLoginFieldOpensTheKeyboard) {
    // The keyboard is created through the shared forms before the login window needs it, so the
    // handler can recognise it by its pointer. Other dialogs get 0, which is QDialog::Rejected.
    auto* keyboard = platform::forms().create<TForm71>();
    int opened = 0;
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        if (d != keyboard) return 0;
        ++opened;
        for (const QString& k : {QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("m"), QStringLiteral("o")})
            keyboard->key(k)->click();
        keyboard->Enter->click();
        return int(QDialog::Accepted);
    });
    {
        TForm1 main(state, database);
        startMain(main);
        // This test sends real mouse clicks to the field instead of calling a handler, so the
        // window is shown first.
        main.show();
        solveCaptcha(*main.Login);
        QComboBox* field = main.Login->ComboBox2;
        QTest::mouseClick(field, Qt::LeftButton);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(field->currentText(), "demo");
        EXPECT_EQ(login::RememberedLogins(kReg).count(), 1);
        // With a remembered login the click opens the list, not the keyboard.
        QTest::mouseClick(field, Qt::LeftButton);
        EXPECT_EQ(opened, 1);
        // The second click has left the list open; it is closed before its window is hidden and
        // destroyed.
        field->hidePopup();
        main.hide();
    }
    // Runs after the block has destroyed the login window, as the keyboard pointer must not be
    // used once the forms are cleared.
    platform::forms().clear();
}

TEST_F(LoginDb, LoginWindowRunsOutAfter180Seconds) {
    TForm1 main(state, database);
    startMain(main);
    TLoginCards& cards = *main.Login;
    EXPECT_TRUE(cards.Timer1->isActive());
    EXPECT_EQ(cards.Timer1->interval(), 180000);
    // Windows returning to the login find the login window's timer by name.
    EXPECT_EQ(main.findChild<QTimer*>(QStringLiteral("Timer1")), cards.Timer1);
    EXPECT_EQ(cards.ProgressBar1->value(), 180);
    // Each tick takes one off the bar: 179 ticks bring it from 180 to 1 and the remaining 21
    // change nothing. The bar only displays the time; leaving is decided by Timer1, so exitSteps
    // is still 0 here.
    for (int i = 0; i < 200; ++i) testing_support::handled([&] { return cards.Timer5Timer(); });
    EXPECT_EQ(cards.ProgressBar1->value(), 1);
    EXPECT_EQ(exitSteps, 0);
    testing_support::handled([&] { return cards.Timer1Timer(); });
    EXPECT_EQ(exitSteps, 1);

    // Leaving for another window stops the timers; coming back restarts them.
    cards.StopLoginWindow();
    EXPECT_FALSE(cards.Timer1->isActive());
    EXPECT_FALSE(cards.Timer5->isActive());
    cards.ResumeLoginWindow();
    EXPECT_TRUE(cards.Timer1->isActive());
}

TEST_F(LoginDb, MaintenanceKeepsTheKeypadDisabled) {
    {
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("update %1 set c2=? where c1='TS1'").arg(db::SettingsTableName()));
        q.addBindValue(Encipher("tssOn"));
        ASSERT_TRUE(q.exec());
    }
    TForm1 main(state, database);
    // startMain cannot be used because it insists on a Ready showing. The setting was stored
    // before the window was created, so the first showing already finds maintenance.
    ASSERT_EQ(main.FormCreate(), StartStatus::Ready);
    EXPECT_EQ(testing_support::asOpening([&] { return main.FormShow(); }), ShowStatus::Maintenance);
    EXPECT_FALSE(main.Login->keypadEnabled());
    EXPECT_TRUE(main.Login->Timer1->isActive());
}

TEST_F(LoginDb, NewAccountOfflineIsRefusedAndCommandsWithoutWindowsStay) {
    TForm1 main(state, database);
    startMain(main);
    int policies = 0;
    // The hooks are shared by the whole program, so they are saved here and put back at the end.
    // The ones set below refer to the local counter and must not stay in place after the test.
    // Starting from an empty set also leaves the password recovery without a window.
    login::LoginHooks saved = login::CurrentLoginHooks();
    login::SetLoginHooks({});
    login::UpdateLoginHooks([&](login::LoginHooks& h) { h.openPolicy = [&] { ++policies; return true; }; });
    fakes().internet.setOnline(false);
    testing_support::handled([&] { return main.Login->NewAccount(); });
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Database server is currently offline. Please, try again later"});
    fakes().internet.setOnline(true);
    testing_support::handled([&] { return main.Login->NewAccount(); });
    // One call, not two: the offline attempt was refused before the hook was asked.
    EXPECT_EQ(policies, 1);
    EXPECT_FALSE(main.Login->Timer1->isActive());
    // A registration that shows nothing leaves the login window and its countdown.
    main.show();
    main.Login->StartLoginWindow();
    login::UpdateLoginHooks([&](login::LoginHooks& h) { h.openPolicy = [&] { ++policies; return false; }; });
    testing_support::handled([&] { return main.Login->NewAccount(); });
    EXPECT_EQ(policies, 2);
    EXPECT_TRUE(main.Login->Timer1->isActive());
    EXPECT_FALSE(main.isHidden());
    // No recovery window registered: nothing happens, the countdown goes on.
    main.Login->StartLoginWindow();
    testing_support::handled([&] { return main.Login->ForgotPassword(); });
    EXPECT_TRUE(main.Login->Timer1->isActive());
    login::SetLoginHooks(saved);
}

} // namespace
