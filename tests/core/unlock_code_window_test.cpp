// The confirmation code window and the unlock dialog: the mailed code and
// the secondary password must both match, in either order, before the
// waiting operation runs or the withdrawals are unlocked.
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/mail.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/onscreen_keyboard_window.h"
#include "core/program_state.h"
#include "core/unlock_window.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/window_input.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>

using testing_support::fakes;

namespace {

// As the keyboard types it: its shifted "7" gives "&&".
const QString kCwPassword = QStringLiteral("Safe&&Sound 7");

// Types `text` on the keyboard window key by key, with Shift for the
// shifted faces, as the investor would.
void cwTypeOn(TForm71& kb, const QString& text) {
    // Matches whole key faces rather than single characters, since a face can be longer than one.
    // In "Safe&&Sound 7" the "&&" at index 4 is one Shift and one key, and the walk goes on at
    // index 6.
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] == QLatin1Char(' ')) {
            kb.Space->click();
            ++at;
            continue;
        }
        const auto& keys = VirtualKeyboard::keys();
        qsizetype typed = 0;
        // The loop index serves both the key table and characterKeys, so the two must keep the
        // same order. The first key with a matching face wins, and its lower face is tried before
        // its shifted one.
        for (int i = 0; i < keys.size() && typed == 0; ++i) {
            if (text.mid(at).startsWith(keys[i].lower)) {
                kb.characterKeys[i]->click();
                typed = keys[i].lower.size();
            } else if (text.mid(at).startsWith(keys[i].shifted)) {
                // Shift is clicked anew for each shifted face and never clicked off again, so the
                // helper counts on it lasting for one key: after "S" the "a" is clicked with no
                // further Shift.
                kb.ShiftLeft->click();
                kb.characterKeys[i]->click();
                typed = keys[i].shifted.size();
            }
        }
        // The step of at least one also ends the loop: with typed left at 0 the same character
        // would be tried forever.
        at += qMax<qsizetype>(typed, 1);   // a character no key types is skipped
    }
}

void cwTypeDigits(CodeEntryWindow& w, const QString& digits) {
    // The digit's value is the index of its key. QChar::digitValue() gives -1 for anything but a
    // digit, which is no valid index, so pass digits only.
    for (const QChar d : digits) w.digitKeys[d.digitValue()]->click();
}

} // namespace

class CodeWindowTest : public ::testing::Test {
protected:
    // Alice's row: the windows read her secondary password there at each check.
    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    TForm71 keyboard;
    // The modal handler reads this when the keyboard opens, so it has to be set before the click
    // that opens it.
    QString typedOnKeyboard = kCwPassword;
    // Counted by the three callbacks of "form86": the operation run, the cancel, and the close of
    // the window for whatever reason.
    int runs = 0, cancels = 0, closes = 0;

    void SetUp() override {
        ASSERT_TRUE(fixture.connectClient(database, state));
        // The password goes in while the row is still addressed as "demo". The next step changes
        // its login column, and from then on the tests address the row as "alice". The digest is
        // built with the new login, because the login is part of what is hashed.
        ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c32"),
                                              PasswordDigest(QStringLiteral("alice"), kCwPassword)));
        ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c1"), Encipher(QStringLiteral("alice"))));
        RInvestor investor;
        investor.login = Encipher(QStringLiteral("alice"));   // the login key: lower-cased login
        // The same digest as in the row, so record and database agree at the start; a test that
        // needs them to differ changes the row only.
        investor.secondary_password = PasswordDigest(QStringLiteral("alice"), kCwPassword);
        investor.Mail = Encipher(QStringLiteral("alice@example.com"));
        state.Investor.replace(investor);
        state.Code2.replace(QStringLiteral("4711"));
        // Stands in for the user at each modal dialog: the keyboard gets the current text and
        // Enter, and another dialog is accepted at once, so a message box cannot block a test.
        fakes().dialogs.setModalHandler([this](QDialog* d) {
            if (d == &keyboard) {
                cwTypeOn(keyboard, typedOnKeyboard);
                keyboard.Enter->click();
            }
            return int(QDialog::Accepted);
        });
        confirmation::RegisterOperation(QStringLiteral("form86"),
                                        {[this] { ++runs; }, [this] { ++cancels; }, [this] { ++closes; }});
    }
    // The registered callbacks capture the fixture or a test's local variables by reference, so
    // they are dropped here before a later test could reach them. The connections are released
    // while the test database still exists.
    void TearDown() override {
        confirmation::ClearOperations();
        unlock::Clear();
        database.releaseConnections();
    }

    // The click opens the keyboard modally and the handler types inside that call. When this
    // returns, the password has been handed over and checked against the code entered so far.
    void enterPassword(CodeEntryWindow& w, const QString& password) {
        typedOnKeyboard = password;
        w.Image3->click();
    }
};

// The digest is the hex form of SHA-512 over login and password with nothing between them: "Alice"
// and "Pass&1" hash as alicePass&1. Only the login is lower-cased, so "pass&1" gives another
// digest. The accented pair hashes as five bytes, where UTF-8 would give seven.
TEST(PasswordDigestTest, LowerCasedLoginFollowedByThePasswordAsTyped) {
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray("alicePass&1"), QCryptographicHash::Sha512).toHex());
    EXPECT_EQ(PasswordDigest(QStringLiteral("Alice"), QStringLiteral("Pass&1")), expected);
    EXPECT_NE(PasswordDigest(QStringLiteral("alice"), QStringLiteral("pass&1")), expected);
    // Characters of the code page count as single bytes.
    EXPECT_EQ(PasswordDigest(QStringLiteral("j\u00f6rg"), QStringLiteral("\u00e9")),
              QString::fromLatin1(QCryptographicHash::hash(QByteArray("j\xf6rg\xe9"), QCryptographicHash::Sha512).toHex()));
}

TEST_F(CodeWindowTest, OperationRunsOnlyAfterCodeAndPasswordMatchInEitherOrder) {
    for (bool codeFirst : {true, false}) {
        // Both passes share one fixture, so the counts of the first must not carry over into the
        // second.
        runs = closes = 0;
        TForm52 w(state, database);
        w.setKeyboard(&keyboard);
        w.Label2->setText(QStringLiteral("a***e@example.com"));
        w.toOpen = QStringLiteral("form86");
        w.show();
        if (codeFirst) {
            cwTypeDigits(w, QStringLiteral("4711"));
            EXPECT_EQ(runs, 0);
            EXPECT_TRUE(w.isVisible());
            enterPassword(w, kCwPassword);   // the match comes with the keyboard's close
        } else {
            enterPassword(w, kCwPassword);
            // The label shows a mask of seven characters for a password of thirteen, so neither
            // the password nor its length can be read from it.
            EXPECT_EQ(w.Label6->text(), QStringLiteral("*..*..*"));
            cwTypeDigits(w, QStringLiteral("471"));
            EXPECT_EQ(runs, 0);
            cwTypeDigits(w, QStringLiteral("1"));   // the match comes with the last digit
        }
        EXPECT_EQ(runs, 1) << "code first: " << codeFirst;
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(w.psw.isEmpty());   // no copy of the password stays behind
        EXPECT_TRUE(keyboard.typedText().isEmpty());
    }
}

TEST_F(CodeWindowTest, WrongInputKeepsTheWindowOpenAndTheOperationWaiting) {
    TForm52 w(state, database);
    w.setKeyboard(&keyboard);
    w.toOpen = QStringLiteral("form86");
    w.show();
    // A wrong password with the right code (the ampersand key pressed twice).
    cwTypeDigits(w, QStringLiteral("4711"));
    // Typed as two shifted "7" keys, four ampersands in all, where the stored password has one
    // such key press.
    enterPassword(w, QStringLiteral("Safe&&&&Sound 7"));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(w.isVisible());
    // One digit too many never matches, also with the right password.
    cwTypeDigits(w, QStringLiteral("5"));
    enterPassword(w, kCwPassword);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(w.Label8->text(), QStringLiteral("47115"));
    // Forgetting the password and typing it again changes nothing for the code.
    w.Image4->click();
    EXPECT_TRUE(w.psw.isEmpty());
    EXPECT_TRUE(w.Label6->text().isEmpty());
    enterPassword(w, kCwPassword);
    EXPECT_EQ(runs, 0);
    // The window refuses every other way of closing while it waits.
    w.close();
    EXPECT_TRUE(w.isVisible());
    w.Image1->click();
    EXPECT_TRUE(w.Label8->text().isEmpty());
    // Image1 cleared the digits but not the password entered before, so the fourth digit completes
    // the match without the keyboard being opened again.
    cwTypeDigits(w, QStringLiteral("4711"));
    EXPECT_EQ(runs, 1);
}

// The secondary password is read where it is stored, at each check: one
// another client stored after the log-in is the one that matches (the
// record's copy no longer does), and a read that fails matches nothing and
// says so. The code window and the unlock dialog alike.
TEST_F(CodeWindowTest, TheSecondaryPasswordIsTheOneStoredAtTheCheck) {
    const QString replaced = QStringLiteral("Other 2");
    // Changes the row alone. The record in the program state keeps the old digest, which is how
    // the test tells which of the two is compared.
    ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("alice"), QStringLiteral("c32"),
                                          PasswordDigest(QStringLiteral("alice"), replaced)));
    TForm52 w(state, database);
    w.setKeyboard(&keyboard);
    w.toOpen = QStringLiteral("form86");
    w.show();
    cwTypeDigits(w, QStringLiteral("4711"));
    enterPassword(w, kCwPassword);   // the record's copy: no longer stored
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(w.isVisible());
    // Remembers how many messages were shown so far, so the check below sees just those of the
    // failed read and expects exactly one.
    const qsizetype said = fakes().dialogs.texts().size();
    fakes().internet.setOnline(false);   // the row cannot be read
    enterPassword(w, replaced);
    fakes().internet.setOnline(true);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(fakes().dialogs.texts().mid(said), QStringList{kSecondaryPasswordNotRead});
    // The digits 4711 are still in place, and this entry replaces the earlier ones, so the same
    // password that failed offline now matches.
    enterPassword(w, replaced);
    EXPECT_EQ(runs, 1);

    QList<bool> box;
    unlock::RegisterBox(QStringLiteral("77"), [&](bool checked) { box << checked; });
    TForm45 d(state, database);
    d.setKeyboard(&keyboard);
    OpenUnlockDialog(&d, QStringLiteral("77"), [&] { state.Code2.replace(QStringLiteral("2468")); });
    cwTypeDigits(d, QStringLiteral("2468"));
    enterPassword(d, kCwPassword);
    EXPECT_TRUE(d.isVisible());
    // Opening the dialog already reported false to the box, so the list is not empty here; what
    // matters is that no true has come.
    EXPECT_FALSE(box.contains(true));
    enterPassword(d, replaced);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(box.last(), true);
}

TEST_F(CodeWindowTest, OnlyTheNewestCodeCounts) {
    TForm52 w(state, database);
    w.setKeyboard(&keyboard);
    w.toOpen = QStringLiteral("form86");
    w.show();
    state.Code2.replace(QStringLiteral("9000"));   // a newer code mail went out
    // The window was shown while 4711 was current. That it no longer matches shows the code is
    // taken from the state at the check, not kept from the showing.
    enterPassword(w, kCwPassword);
    cwTypeDigits(w, QStringLiteral("4711"));
    EXPECT_EQ(runs, 0);
    testing_support::handled([&] { return w.Image1Click(); });
    cwTypeDigits(w, QStringLiteral("9000"));
    EXPECT_EQ(runs, 1);
    // Before any code mail nothing matches, an empty entry included.
    EXPECT_FALSE(ConfirmationMatches(QString(), QString(), state.Investor.get().login, kCwPassword,
                                     state.Investor.get().secondary_password));
}

TEST_F(CodeWindowTest, CountdownClosesTheWindowAtItsLimitAndRestartsOnTheNextShowing) {
    TForm52 w(state, database);
    w.toOpen = QStringLiteral("form86");
    w.show();
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 1000);
    EXPECT_EQ(w.ProgressBar1->value(), 120);
    // The tick handler is called directly instead of waiting two minutes. From 120, 119 ticks
    // leave 1 with the window still open, and the next one closes it.
    for (int i = 0; i < 119; ++i) testing_support::handled([&] { return w.Timer1Timer(); });
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ProgressBar1->value(), 1);
    testing_support::handled([&] { return w.Timer1Timer(); });
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(closes, 1);   // the free-trading timers restart whatever closed the window
    w.show();
    EXPECT_EQ(w.ProgressBar1->value(), 120);
    EXPECT_FALSE(w.ClosePriznak);
    w.close();
    EXPECT_TRUE(w.isVisible());
    w.Label29->click();   // "Cancel"
    EXPECT_FALSE(w.isVisible());
    // One is the total for the time-out and this click together.
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(runs, 0);
}

TEST_F(CodeWindowTest, PasswordTypedAfterTheTimeOutRunsNothing) {
    TForm52 w(state, database);
    w.setKeyboard(&keyboard);
    w.toOpen = QStringLiteral("form86");
    w.show();
    cwTypeDigits(w, QStringLiteral("4711"));
    // The countdown runs out while the keyboard is open.
    fakes().dialogs.setModalHandler([&](QDialog*) {
        for (int i = 0; i < CodeEntryWindow::kCountdown; ++i) testing_support::handled([&] { return w.Timer1Timer(); });
        cwTypeOn(keyboard, kCwPassword);
        return int(QDialog::Accepted);
    });
    w.Image3->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(runs, 0);

    TForm45 d(state, database);
    d.setKeyboard(&keyboard);
    QList<bool> box;
    unlock::RegisterBox(QStringLiteral("77"), [&](bool checked) { box << checked; });
    fakes().dialogs.setModalHandler([&](QDialog*) {
        for (int i = 0; i < CodeEntryWindow::kCountdown; ++i) testing_support::handled([&] { return d.Timer1Timer(); });
        cwTypeOn(keyboard, kCwPassword);
        return int(QDialog::Accepted);
    });
    // With no mail function given the code in the state stays 4711, which is the one typed next.
    OpenUnlockDialog(&d, QStringLiteral("77"), {});
    cwTypeDigits(d, QStringLiteral("4711"));
    d.Image3->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(box.contains(true));
}

TEST_F(CodeWindowTest, OpenerSendsTheCodeUnderTheBusyWindowAndNamesTheOperation) {
    TForm52 w(state, database);
    w.setKeyboard(&keyboard);
    bool mailed = false;
    OpenCodeWindow(&w, QStringLiteral("form86"), [&] {
        mailed = true;
        state.Code2.replace(QStringLiteral("1234"));
    });
    EXPECT_TRUE(mailed);
    EXPECT_EQ(w.Label2->text(), QStringLiteral("a***e@example.com"));
    EXPECT_EQ(w.toOpen, QStringLiteral("form86"));
    ASSERT_TRUE(w.isVisible());
    cwTypeDigits(w, QStringLiteral("1234"));
    enterPassword(w, kCwPassword);
    EXPECT_EQ(runs, 1);
}

TEST_F(CodeWindowTest, UnknownOperationRunsNothing) {
    TForm52 w(state, database);
    w.setKeyboard(&keyboard);
    w.toOpen = QStringLiteral("Form86");   // names compare exactly
    w.show();
    cwTypeDigits(w, QStringLiteral("4711"));
    enterPassword(w, kCwPassword);
    // A match closes the window even when no operation has the name; there is then no close
    // callback to call either.
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(closes, 0);
}

TEST_F(CodeWindowTest, OnlyADeclaredOperationIsRegisteredAndClearingKeepsItDeclared) {
    int ran = 0;
    // Registering fails for a name that is not declared, and the result tells the caller so. Only
    // the first callback, run, is given here.
    EXPECT_FALSE(confirmation::RegisterOperation(QStringLiteral("Form86"), {[&ran] { ++ran; }}));
    EXPECT_EQ(confirmation::FindOperation(QStringLiteral("Form86")), nullptr);
    ASSERT_TRUE(confirmation::RegisterOperation(QStringLiteral("form114"), {[&ran] { ++ran; }}));
    const confirmation::Operation* op = confirmation::FindOperation(QStringLiteral("form114"));
    ASSERT_NE(op, nullptr);
    op->run();
    EXPECT_EQ(ran, 1);
    confirmation::ClearOperations();
    // Clearing empties the callbacks but leaves the entry at its address. A pointer from
    // FindOperation still finds it, but run has to be tested before it is called.
    EXPECT_EQ(confirmation::FindOperation(QStringLiteral("form114")), op);
    EXPECT_FALSE(op->run);
}

TEST_F(CodeWindowTest, UnlockChecksTheOpenersBoxOnlyAfterAMatch) {
    QList<bool> box;
    int restarts = 0;
    unlock::RegisterBox(QStringLiteral("77"), [&](bool checked) { box << checked; });
    // Fails on any call, also one that merely unchecks, so the dialog may touch only the box
    // registered under its opener's name.
    unlock::RegisterBox(QStringLiteral("102"), [&](bool) { ADD_FAILURE() << "the other opener's box"; });
    unlock::SetTimersRestart([&] { ++restarts; });

    TForm45 d(state, database);
    d.setKeyboard(&keyboard);
    OpenUnlockDialog(&d, QStringLiteral("77"), [&] { state.Code2.replace(QStringLiteral("2468")); });
    EXPECT_TRUE(d.GeneralUnlock);
    EXPECT_EQ(d.Label2->text(), QStringLiteral("a***e@example.com"));
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(box, QList<bool>{false});   // cleared when it shows
    enterPassword(d, kCwPassword);
    cwTypeDigits(d, QStringLiteral("246"));
    EXPECT_EQ(box.last(), false);
    EXPECT_EQ(restarts, 0);
    cwTypeDigits(d, QStringLiteral("8"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(box.last(), true);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(d.psw.isEmpty());
}

TEST_F(CodeWindowTest, UnlockCancelAndTimeOutLeaveTheBoxUnchecked) {
    QList<bool> box;
    int restarts = 0;
    unlock::RegisterBox(QStringLiteral("102"), [&](bool checked) { box << checked; });
    unlock::SetTimersRestart([&] { ++restarts; });
    TForm45 d(state, database);
    d.setKeyboard(&keyboard);

    OpenUnlockDialog(&d, QStringLiteral("102"), {});
    d.Image17->click();   // "Cancel" by its icon
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(box.last(), false);
    EXPECT_EQ(restarts, 1);

    OpenUnlockDialog(&d, QStringLiteral("102"), {});
    // The right code without a password: the time-out must not count as a match, though half of
    // the input is correct.
    cwTypeDigits(d, QStringLiteral("4711"));
    for (int i = 0; i < CodeEntryWindow::kCountdown; ++i) testing_support::handled([&] { return d.Timer1Timer(); });
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(box.last(), false);
    EXPECT_FALSE(box.contains(true));
}

TEST_F(CodeWindowTest, TheMailedCodeIsTheOneTheWindowAccepts) {
    QTemporaryDir outbox;
    TForm3 sender;
    MailTransport transport;
    // Mails are written as files to this directory, where the test can count and read them.
    transport.outboxDir = outbox.path();
    sender.setTransport(transport);
    bool mayRun = false;
    // The first hook decides whether a mail may be sent; it reads mayRun at each call, so the test
    // can switch it between the two openings.
    sender.setHooks({[&] { return mayRun; }, [] { return false; }, {}, {}});
    ROptions options;
    options.ml = Encipher(QStringLiteral("service@quillmont.test"));
    options.hs = Encipher(QStringLiteral("account-password"));
    state.Options.replace(options);
    RInvestor investor = state.Investor.get();
    investor.name = Encipher(QStringLiteral("Alice"));
    investor.Surname = Encipher(QStringLiteral("Smith"));
    state.Investor.replace(investor);
    TForm52 w(state, database);
    w.setKeyboard(&keyboard);

    // Not running: nothing is sent, but the code is replaced all the same.
    OpenCodeWindow(&w, QStringLiteral("form86"), CodeMailFor(state, sender, CodeMailKind::Withdrawal));
    const QString unsent = state.Code2.get();
    EXPECT_NE(unsent, QStringLiteral("4711"));
    EXPECT_TRUE(QDir(outbox.path()).entryList(QDir::Files).isEmpty());
    w.Label29->click();

    mayRun = true;
    // The spy is connected before the opener starts the mail, so that it is already listening when
    // the signal comes.
    QSignalSpy done(&sender, &TForm3::mailDone);
    OpenCodeWindow(&w, QStringLiteral("form86"), CodeMailFor(state, sender, CodeMailKind::Withdrawal));
    ASSERT_TRUE(done.wait(30000));
    const QString code = state.Code2.get();
    EXPECT_NE(code, unsent);
    const QStringList files = QDir(outbox.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile mail(QDir(outbox.path()).filePath(files.first()));
    ASSERT_TRUE(mail.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mail.readAll().contains(("Code : " + code).toLatin1()));
    // The unsent code was current until the second opening replaced it. It fails now even with the
    // right password, which stays entered for the mailed code below.
    cwTypeDigits(w, unsent);
    enterPassword(w, kCwPassword);
    EXPECT_EQ(runs, 0);
    w.Image1->click();
    cwTypeDigits(w, code);
    EXPECT_EQ(runs, 1);
}
