// Password recovery over the development database: the four-window chain
// from login and address to the new primary password, what the new password
// replaces (both the primary and the safe-box digest), the refusals of each
// step, cancelling, and the inheritance notice.
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/program_state.h"
#include "platform/window_base.h"
#include "shell/inheritance_notice_window.h"
#include "shell/password_recovery.h"
#include "shell/password_recovery_windows.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/held_statement.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>

#include <deque>

#include <gtest/gtest.h>

namespace password_recovery_test {

using recovery::StoreStatus;

class Recovery : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fakes().reset();
        testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(18, 0)));
        ASSERT_TRUE(fixture.connectClient(database, state));
        platform::setActivityLogger([this](const QString& s) { logged << s; });
        recovery::SetReturnToLogin([this] { ++returned; });
        env.state = &state;
        env.database = &database;
        env.record = &record;
        env.keyboard = [this](bool) {
            if (typed.empty()) return QString();
            const QString t = typed.front();
            typed.pop_front();
            return t;
        };
    }
    void TearDown() override {
        if (QWidget* w = recovery::CurrentChainWindow()) w->deleteLater();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        recovery::SetReturnToLogin(nullptr);
        platform::setActivityLogger(nullptr);
        database.releaseConnections();
    }

    template <class W>
    W* current() {
        return qobject_cast<W*>(recovery::CurrentChainWindow());
    }
    QStringList row(const QString& columns) { return fixture.investorColumns(QStringLiteral("demo"), columns); }
    void setColumn(const QString& column, const QString& value) {
        ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), column, value));
    }
    QString digest(const QString& password) { return PasswordDigest(QStringLiteral("demo"), password); }
    // The field's text replaced as the keyboard replaces it; its check reads
    // off the window thread: done once the reads have answered.
    void enter(QLineEdit* field, const QString& text) {
        field->setText(text);
        ASSERT_TRUE(testing_support::waitForWindowReads());
    }

    // Runs the chain up to the secondary password's window.
    TForm15* reachSecondaryPasswordWindow(const QString& login = QStringLiteral("demo")) {
        EXPECT_TRUE(recovery::OpenPasswordRecovery(env));
        auto* w14 = current<TForm14>();
        if (!w14) return nullptr;
        typed.push_back(login);
        w14->Image1->click();
        w14->Edit2->setText(QStringLiteral("demo@localhost"));
        return current<TForm15>();
    }

    // Runs the chain up to the new-password window.
    TForm17* reachNewPasswordWindow(const QString& login = QStringLiteral("DEMO")) {
        auto* w15 = reachSecondaryPasswordWindow(login);
        if (!w15) return nullptr;
        enter(w15->Edit1, QStringLiteral("Second-2026!"));
        auto* w16 = current<TForm16>();
        if (!w16) return nullptr;
        EXPECT_EQ(w16->Label2->text(), QStringLiteral("Name of the demo city?"));
        enter(w16->Edit1, QStringLiteral("VIENNA"));  // answers are not case-sensitive
        return current<TForm17>();
    }
    StoreStatus submit(TForm17* w, const QString& password, const QString& retype) {
        w->Edit1->setText(password);
        w->Edit2->setText(retype);
        return testing_support::handled([&] { return w->Continue(); });
    }

    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    RRecoveryPassword record;
    recovery::ChainEnv env;
    std::deque<QString> typed;
    QStringList logged;
    int returned = 0;
};

TEST_F(Recovery, ForgottenPasswordIsReplacedForGood) {
    // An investor without a safe-box extension: c162 is the digest of the password alone.
    setColumn(QStringLiteral("c163"), QString());
    setColumn(QStringLiteral("c162"), digest(QStringLiteral("Demo-2026!")));
    TForm17* w = reachNewPasswordWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(submit(w, QStringLiteral("Fresh-Pass-9"), QStringLiteral("Fresh-Pass-9")), StoreStatus::Stored);
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{QStringLiteral("Primary password updated")});
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(recovery::CurrentChainWindow(), nullptr);

    // The login accepts a digest equal to c2 or c162: only the new password passes.
    const QStringList stored = row(QStringLiteral("c2,c162,c32"));
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0], digest(QStringLiteral("Fresh-Pass-9")));
    EXPECT_EQ(stored[1], digest(QStringLiteral("Fresh-Pass-9")));
    for (const QString& d : {stored[0], stored[1]}) EXPECT_NE(d, digest(QStringLiteral("Demo-2026!")));
    EXPECT_EQ(stored[2], digest(QStringLiteral("Second-2026!")));  // untouched

    EXPECT_TRUE(logged.contains(QStringLiteral("Recovery password (Login, Mail) procedure successfull")));
    EXPECT_TRUE(logged.contains(QStringLiteral("Recovery password (Secondary) procedure successful")));
    EXPECT_TRUE(logged.contains(QStringLiteral("New primary password procedure successful")));
    EXPECT_TRUE(record.Secondary_Passsword.isEmpty()) << "the secondary digest does not outlive the chain";
}

TEST_F(Recovery, SafeBoxDigestFollowsTheNewPasswordWithItsExtension) {
    setColumn(QStringLiteral("c163"), Encipher(QStringLiteral("-box7")));
    setColumn(QStringLiteral("c162"), digest(QStringLiteral("Demo-2026!-box7")));
    TForm17* w = reachNewPasswordWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(submit(w, QStringLiteral("Fresh-Pass-9"), QStringLiteral("Fresh-Pass-9")), StoreStatus::Stored);
    const QStringList stored = row(QStringLiteral("c2,c162"));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0], digest(QStringLiteral("Fresh-Pass-9")));
    EXPECT_EQ(stored[1], digest(QStringLiteral("Fresh-Pass-9-box7")));
    EXPECT_NE(stored[1], digest(QStringLiteral("Demo-2026!-box7")));
}

TEST_F(Recovery, LoginAndAddressMustBothMatch) {
    struct Case {
        const char* login;
        const char* mail;
        bool advances;
    };
    const Case cases[] = {
        {"Demo", "demo@localhost", true},    // the login key is lower-cased
        {"demo", "DEMO@localhost", false},   // the address is compared as typed
        {"nobody", "demo@localhost", false}, // no row: nothing ever matches
        {"demo", "demo@localhos", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(recovery::OpenPasswordRecovery(env));
        auto* w = current<TForm14>();
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->Edit2->isEnabled()) << "the address waits for the login";
        typed.push_back(QString::fromLatin1(c.login));
        w->Image1->click();
        EXPECT_TRUE(w->Edit2->isEnabled());
        EXPECT_EQ(w->pocet, QString::fromLatin1(c.login) == QLatin1String("nobody") ? 0 : 1);
        w->Edit2->setText(QString::fromLatin1(c.mail));
        EXPECT_EQ(current<TForm15>() != nullptr, c.advances) << c.login << " " << c.mail;
        EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty()) << "wrong entries give no message";
        recovery::CurrentChainWindow()->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Recovery, WrongSecondaryPasswordWaitsAndOnlyTheFirstAnswerCounts) {
    auto* w15 = reachSecondaryPasswordWindow();
    ASSERT_NE(w15, nullptr);
    enter(w15->Edit1, QStringLiteral("Demo-2026!"));  // the primary password is not the secondary
    EXPECT_EQ(current<TForm15>(), w15);
    enter(w15->Edit1, QStringLiteral("Second-2026!"));
    auto* w16 = current<TForm16>();
    ASSERT_NE(w16, nullptr);
    enter(w16->Edit1, QStringLiteral("prague"));
    EXPECT_FALSE(w16->AcceptsAnswer());
    EXPECT_TRUE(w16->WrongLabel->isVisibleTo(w16));
    enter(w16->Edit1, QStringLiteral("vienna"));
    EXPECT_EQ(current<TForm16>(), w16) << "after a wrong answer the chain must start again";
}

// The answer is compared with the one stored when it is typed: another
// client of the investor changed it after the question showed.
TEST_F(Recovery, TheAnswerIsTheOneStoredWhenItIsTyped) {
    ASSERT_NE(reachSecondaryPasswordWindow(), nullptr);
    enter(current<TForm15>()->Edit1, QStringLiteral("Second-2026!"));
    auto* w16 = current<TForm16>();
    ASSERT_NE(w16, nullptr);
    setColumn(QStringLiteral("c31"), Encipher(QStringLiteral("graz")));
    enter(w16->Edit1, QStringLiteral("vienna"));
    EXPECT_EQ(current<TForm16>(), w16) << "the answer replaced meanwhile was taken";
    EXPECT_TRUE(w16->WrongLabel->isVisibleTo(w16));

    recovery::CurrentChainWindow()->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(reachSecondaryPasswordWindow(), nullptr);
    enter(current<TForm15>()->Edit1, QStringLiteral("Second-2026!"));
    w16 = current<TForm16>();
    ASSERT_NE(w16, nullptr);
    setColumn(QStringLiteral("c31"), Encipher(QStringLiteral("linz")));
    enter(w16->Edit1, QStringLiteral("Linz"));
    EXPECT_NE(current<TForm17>(), nullptr) << "the answer stored now was refused";
}

// The secondary password and the answer are checked by a read off the
// window thread: the answer of a read the investor typed past (held at the
// database meanwhile) decides nothing, the newest read alone does.
TEST_F(Recovery, AnAnswerTypedPastDecidesNothing) {
    const QString credentials = QStringLiteral("select id, c2, c30, c31, c32");
    {
        testing_support::HeldStatement held(database, credentials);
        auto* w15 = reachSecondaryPasswordWindow();
        ASSERT_NE(w15, nullptr);
        w15->Edit1->setText(QStringLiteral("Second-2026!"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return held.held(); }));
        w15->Edit1->setText(QStringLiteral("Second-2025!"));
        held.release();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        ASSERT_EQ(current<TForm15>(), w15) << "the right password typed past advanced the chain";
        EXPECT_FALSE(record.checked.has_value());
        enter(w15->Edit1, QStringLiteral("Second-2026!"));
    }
    auto* w16 = current<TForm16>();
    ASSERT_NE(w16, nullptr);
    ASSERT_TRUE(w16->AcceptsAnswer());
    testing_support::HeldStatement held(database, credentials);
    w16->Edit1->setText(QStringLiteral("vienna"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return held.held(); }));
    w16->Edit1->setText(QStringLiteral("prague"));
    held.release();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(current<TForm16>(), w16) << "the right answer typed past advanced the chain";
    EXPECT_TRUE(w16->WrongLabel->isVisibleTo(w16)) << "the answer typed last was not the one compared";
    EXPECT_FALSE(w16->AcceptsAnswer());
}

// A read that fails never matches and says so; the field empties for the
// entry typed again, and the answer window still takes its first answer.
TEST_F(Recovery, AReadThatFailsNeverMatchesAndSaysSo) {
    const QString investors = state.DB.Investors;
    auto& dialogs = testing_support::fakes().dialogs;
    auto* w15 = reachSecondaryPasswordWindow();
    ASSERT_NE(w15, nullptr);

    state.DB.Investors = QStringLiteral("qzMissingTable");
    enter(w15->Edit1, QStringLiteral("Second-2026!"));
    EXPECT_EQ(dialogs.texts(), QStringList{recovery::kSecondaryPasswordNotChecked});
    EXPECT_EQ(current<TForm15>(), w15);
    EXPECT_TRUE(w15->Edit1->text().isEmpty());
    state.DB.Investors = investors;
    dialogs.clear();
    enter(w15->Edit1, QStringLiteral("Second-2026!"));
    auto* w16 = current<TForm16>();
    ASSERT_NE(w16, nullptr);
    EXPECT_TRUE(dialogs.texts().isEmpty());

    state.DB.Investors = QStringLiteral("qzMissingTable");
    enter(w16->Edit1, QStringLiteral("vienna"));
    EXPECT_EQ(dialogs.texts(), QStringList{recovery::kAnswerNotChecked});
    EXPECT_EQ(current<TForm16>(), w16);
    EXPECT_FALSE(w16->WrongLabel->isVisibleTo(w16));
    EXPECT_TRUE(w16->AcceptsAnswer()) << "an answer not read used up the one answer";
    state.DB.Investors = investors;
    enter(w16->Edit1, QStringLiteral("vienna"));
    EXPECT_NE(current<TForm17>(), nullptr);

    // The question itself not read: said, and no answer is taken.
    recovery::CurrentChainWindow()->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialogs.clear();
    ASSERT_NE(reachSecondaryPasswordWindow(), nullptr);
    {
        testing_support::HeldStatement held(database, QStringLiteral("select id, c2, c30, c31, c32"));
        current<TForm15>()->Edit1->setText(QStringLiteral("Second-2026!"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return held.held(); }));
        // The password's read took the table already; the question's read follows it.
        state.DB.Investors = QStringLiteral("qzMissingTable");
    }
    ASSERT_TRUE(testing_support::waitForWindowReads());
    state.DB.Investors = investors;
    w16 = current<TForm16>();
    ASSERT_NE(w16, nullptr);
    EXPECT_EQ(dialogs.texts(), QStringList{recovery::kQuestionNotRead});
    EXPECT_TRUE(w16->Label2->text().isEmpty());
    enter(w16->Edit1, QStringLiteral("vienna"));
    EXPECT_EQ(current<TForm16>(), w16);
}

TEST_F(Recovery, RefusedNewPasswordsStoreNothing) {
    // The investor gave an inheritance password at his registration, and a
    // safe-box extension: the log-in takes the primary password alone or
    // followed by it.
    setColumn(QStringLiteral("c163"), Encipher(QStringLiteral("Box7")));
    setColumn(QStringLiteral("c68"), digest(QStringLiteral("Heir-2026!Box7")));
    TForm17* w = reachNewPasswordWindow();
    ASSERT_NE(w, nullptr);
    const QStringList before = row(QStringLiteral("c2,c162"));
    auto& dialogs = testing_support::fakes().dialogs;
    struct Case {
        const char* password;
        const char* retype;
        StoreStatus status;
        QStringList messages;
    };
    const Case cases[] = {
        {"", "", StoreStatus::Invalid, {QStringLiteral("Primary password can not be empty")}},
        {"", "x",
         StoreStatus::Invalid,
         {QStringLiteral("Primary password can not be empty"), QStringLiteral("Primary password and Retype do not match")}},
        {"Fresh-1", "Fresh-2", StoreStatus::Invalid, {QStringLiteral("Primary password and Retype do not match")}},
        {"Second-2026!", "Second-2026!", StoreStatus::SameAsSecondary,
         {QStringLiteral("Primary and secondary password can not be the same")}},
        // The inheritance password never logs in, alone or after the extension.
        {"Heir-2026!Box7", "Heir-2026!Box7", StoreStatus::SameAsInheritance,
         {QStringLiteral("Inheritance password can not be the same as primary password")}},
        {"Heir-2026!", "Heir-2026!", StoreStatus::SameAsInheritance,
         {QStringLiteral("Inheritance password can not be the same as primary password")}},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        EXPECT_EQ(submit(w, QString::fromUtf8(c.password), QString::fromUtf8(c.retype)), c.status) << c.password;
        EXPECT_EQ(dialogs.texts(), c.messages) << c.password;
    }
    // Offline: a failure message and no success.
    dialogs.clear();
    testing_support::fakes().internet.setOnline(false);
    EXPECT_EQ(submit(w, QStringLiteral("Fresh-Pass-9"), QStringLiteral("Fresh-Pass-9")), StoreStatus::NoConnection);
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Internet connection failed. Can not update primary password")});
    testing_support::fakes().internet.setOnline(true);
    EXPECT_EQ(row(QStringLiteral("c2,c162")), before);
    EXPECT_EQ(current<TForm17>(), w) << "the window stays for another try";
    EXPECT_EQ(returned, 0);
}

TEST_F(Recovery, FailingStatementIsReportedNotSuccess) {
    RRecoveryPassword r;
    r.login = Encipher(QStringLiteral("demo"));
    r.checked = investor::Credentials{};
    EXPECT_EQ(recovery::StoreNewPrimaryPassword(database, QStringLiteral("qzMissingTable"), r, QStringLiteral("a"),
                                                QStringLiteral("a")),
              StoreStatus::Failed);
    r.login = Encipher(QStringLiteral("nobody"));
    EXPECT_EQ(recovery::StoreNewPrimaryPassword(database, state.DB.Investors, r, QStringLiteral("a"), QStringLiteral("a")),
              StoreStatus::NotFound);
    EXPECT_FALSE(recovery::StoreMessage(StoreStatus::Failed).isEmpty());
    EXPECT_NE(recovery::StoreMessage(StoreStatus::Failed), recovery::StoreMessage(StoreStatus::Stored));
}

// The new password is stored only over the credentials the chain compared:
// one of them changed after the answer matched (another client of the
// investor stored new ones), Continue stores nothing, says so and ends the
// chain at the login window. The primary password changed meanwhile is no
// credential the chain compared: the recovery replaces it.
TEST_F(Recovery, TheNewPasswordIsStoredOnlyOverTheCredentialsTheChainCompared) {
    const struct Case {
        const char* column;
        QString value;
        StoreStatus status;
    } cases[] = {
        {"c32", digest(QStringLiteral("Second-N2")), StoreStatus::Changed},
        {"c30", Encipher(QStringLiteral("First pet?")), StoreStatus::Changed},
        {"c31", Encipher(QStringLiteral("rex")), StoreStatus::Changed},
        {"c163", Encipher(QStringLiteral("-box9")), StoreStatus::Changed},
        // The inheritance password the new one was compared with is no
        // longer the stored one: the new password is now it.
        {"c68", digest(QStringLiteral("Fresh-Pass-9")), StoreStatus::Changed},
        {"c2", digest(QStringLiteral("Other-2027!")), StoreStatus::Stored},
    };
    const QString columns = QStringLiteral("c2,c30,c31,c32,c162,c163,c68");
    const QStringList seeded = row(columns);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        for (int i = 0; i < seeded.size(); ++i) setColumn(columns.split(QLatin1Char(','))[i], seeded[i]);
        TForm17* w = reachNewPasswordWindow();
        ASSERT_NE(w, nullptr);
        setColumn(QString::fromLatin1(c.column), c.value);
        const QStringList changed = row(columns);
        testing_support::fakes().dialogs.clear();
        const int returnedBefore = returned;
        EXPECT_EQ(submit(w, QStringLiteral("Fresh-Pass-9"), QStringLiteral("Fresh-Pass-9")), c.status);
        EXPECT_EQ(returned, returnedBefore + 1);
        EXPECT_EQ(recovery::CurrentChainWindow(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.status == StoreStatus::Stored) {
            EXPECT_EQ(row(QStringLiteral("c2")), QStringList{digest(QStringLiteral("Fresh-Pass-9"))});
            continue;
        }
        EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{recovery::kCredentialsChangedMeanwhile});
        EXPECT_EQ(row(columns), changed) << "a password stored over credentials the chain did not compare";
        EXPECT_FALSE(record.checked.has_value());
    }
}

TEST_F(Recovery, CancelReturnsToTheLoginWindowFromEveryStep) {
    ASSERT_TRUE(recovery::OpenPasswordRecovery(env));
    current<TForm14>()->Label29->click();
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(recovery::CurrentChainWindow(), nullptr);
    EXPECT_TRUE(logged.contains(QStringLiteral("Recovery password (Login, Mail) procedure cancelled")));

    TForm17* w = reachNewPasswordWindow();
    ASSERT_NE(w, nullptr);
    w->Image17->click();
    EXPECT_EQ(returned, 2);
    EXPECT_TRUE(logged.contains(QStringLiteral("New primary password procedure cancelled")));
    EXPECT_EQ(row(QStringLiteral("c2")), QStringList{digest(QStringLiteral("Demo-2026!"))});
}

TEST_F(Recovery, InheritanceNoticeShowsTheProviderAndReturns) {
    state.Options.update([](ROptions& o) {
        o.C_Name = Encipher(QStringLiteral("Quillmont Services Ltd"));
        o.C_Add1 = Encipher(QStringLiteral("Line one"));
        o.C_Add4 = Encipher(QStringLiteral("Line four"));
        o.FeeCurrency = Encipher(QStringLiteral("USDT"));
    });
    const QStringList lines = TForm61::ProviderLines(*state.Options.snapshot());
    EXPECT_EQ(lines.value(0), QStringLiteral("Quillmont Services Ltd"));
    EXPECT_EQ(lines.value(1), QStringLiteral("Line one"));
    EXPECT_EQ(lines.value(4), QStringLiteral("Line four"));
    EXPECT_EQ(lines.value(5), QStringLiteral("We recommend USDT for transfer"));

    // Before any login the address comes from the operating company's settings rows.
    const ROptions shown = TForm61::NoticeOptions(ROptions{}, database.CON_4);
    const QStringList seeded = TForm61::ProviderLines(shown);
    EXPECT_EQ(seeded.mid(1, 4), (QStringList{Decipher(fixture.storedSetting("M_E17")), Decipher(fixture.storedSetting("M_E18")),
                                             Decipher(fixture.storedSetting("M_E19")), Decipher(fixture.storedSetting("M_E20"))}));
    EXPECT_FALSE(seeded.value(1).isEmpty());
    // A logged-in investor's provider address stays.
    EXPECT_EQ(TForm61::NoticeOptions(*state.Options.snapshot(), database.CON_4).C_Add1, Encipher(QStringLiteral("Line one")));
    EXPECT_TRUE(TForm61::NoticeOptions(ROptions{}, nullptr).C_Add1.isEmpty());

    auto* notice = new TForm61(state);
    notice->show();
    EXPECT_EQ(notice->Recommendation->text(), QStringLiteral("We recommend USDT for transfer"));
    // The company line is the fixed caption, not the settings' company name.
    EXPECT_EQ(notice->CompanyLabel->text(), QStringLiteral("Quillmont Operations Ltd."));
    notice->Label28->click();
    EXPECT_EQ(returned, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace password_recovery_test
