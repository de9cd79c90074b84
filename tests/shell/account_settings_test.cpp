// The account settings window over the development database: verification
// state and the wizard's start, the profile lines, the two-step password
// change (primary, safe-box and secondary digests, question and answer),
// the PIN, the profile photo with its limits, the failures that must never
// look like success, and the camera test without a camera.
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/investor_pictures.h"
#include "core/program_state.h"
#include "platform/window_base.h"
#include "shell/account_settings.h"
#include "shell/account_settings_window.h"
#include "shell/camera_test.h"
#include "platform/camera_panel.h"
#include "support/camera_double.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/held_statement.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace account_settings_test {

using account_settings::PhotoStatus;
using account_settings::WriteStatus;

// Runs the real settings window against a test database with demo as the investor. Tests compare
// three places that must agree after a write: the database row, the record in state.Investor and
// what the window shows.
class AccountSettings : public ::testing::Test {
protected:
    // The order matters: the fakes are reset before anything uses them, the client is connected
    // before loadInvestor reads through CON_4, and the window is built last on the filled state.
    void SetUp() override {
        testing_support::fakes().reset();
        testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(18, 0)));
        ASSERT_TRUE(fixture.connectClient(database, state));
        loadInvestor();
        // The logger holds this fixture's address, so TearDown has to remove it before the fixture
        // is gone.
        platform::setActivityLogger([this](const QString& s) { logged << s; });
        window = std::make_unique<TForm7>(state, database);
        window->keyboard = [](bool) { return QString(); };
        // The path is looked up when the window asks for a file, so a test sets chosenFile just
        // before the click and no file dialog opens.
        window->choosePhotoFile = [this] { return chosenFile; };
    }
    // The window goes first, while the database it was built on still has its connections. The
    // connections are released last.
    void TearDown() override {
        window.reset();
        // The factory is global and a test's version refers to that test's local variables, so it
        // must not survive into the next test.
        SetVerificationPagesFactory(nullptr);
        platform::setActivityLogger(nullptr);
        database.releaseConnections();
    }
    // Replaces the whole record with what the row holds now. A failed ASSERT leaves only this
    // helper, so the calling test would go on with the old record.
    void loadInvestor() {
        auto loaded = investor::loadInvestor(database.CON_4, Encipher(QStringLiteral("demo")));
        ASSERT_TRUE(loaded.has_value());
        state.Investor.replace(*loaded);
    }
    QStringList row(const QString& columns) { return fixture.investorColumns(QStringLiteral("demo"), columns); }
    // Writes the database row only. The record in state.Investor keeps its old value until
    // loadInvestor is called.
    void setColumn(const QString& column, const QString& value) {
        ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), column, value));
    }
    // The login goes into the digest along with the secret, so the same password gives demo's
    // expected value only when hashed under "demo".
    QString digest(const QString& secret) { return PasswordDigest(QStringLiteral("demo"), secret); }
    QStringList messages() { return testing_support::fakes().dialogs.texts(); }
    // Fills the six fields by position, so the values must stand in the order of Frame131's
    // fields(): each password followed by its retype, then question and answer.
    void fillNew(const account_settings::NewPasswords& p) {
        const QString values[] = {p.primary, p.primaryRetype, p.secondary, p.secondaryRetype, p.question, p.answer};
        for (int i = 0; i < 6; ++i) window->Frame131->fields()[i]->setText(values[i]);
    }
    // The file is closed when f goes out of scope on return, so the caller finds all bytes on
    // disk.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A square of one colour, so the side length alone steers the file size.
    QString writePng(const QString& name, int side) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Members are destroyed from the last to the first, so the window goes before the state and
    // the database it was given, even if TearDown did not run to its end.
    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    std::unique_ptr<TForm7> window;
    QStringList logged;
    QTemporaryDir files;
    QString chosenFile;
};

// Goes through the stored verification states on one window. Each sets which icon shows, whether
// the identity entry gives a message, and whether it opens the wizard.
TEST_F(AccountSettings, VerificationStateDecidesIconsAndTheWizard) {
    QStringList prepared;
    int passport = 0;
    // Stands in for the real wizard pages. Plain widgets fill the five places, and the two
    // callbacks only record that the window called them before bringing the first page forward.
    SetVerificationPagesFactory([&](QWidget* parent, std::function<void(const QString&)>) {
        SettingsVerificationPages p;
        // Giving each widget the parent hands its ownership to Qt, so nothing here deletes it.
        for (const char* name : {"frame231", "frame651", "frame261", "frame1661", "frame1671"})
            p.pages.insert(QString::fromLatin1(name), new QWidget(parent));
        p.beforeFront = [&](const QString& f) { prepared << f; };
        p.selectPassport = [&] { ++passport; };
        return p;
    });
    // The three flags are the expected visibility of Image12, Image4 and Image17. An empty message
    // means that no box may appear.
    struct Case {
        QString stored;
        bool request, verified, waiting;
        QString message;
        QString frame;
    };
    // The approved state is stored as this shared value, not as an enciphered word like the other
    // three.
    const QString tr = state.sc.snapshot()->TR;
    // Only "false" leads into the wizard. "confirm_true" shows none of the three icons, gives no
    // message and stays on the profile.
    const Case cases[] = {
        {Encipher(QStringLiteral("false")), true, false, false, {}, QStringLiteral("frame231")},
        {Encipher(QStringLiteral("waiting")), false, false, true,
         QStringLiteral("Your identity verification request has been sent, please wait for answer"),
         QStringLiteral("frame81")},
        {tr, false, true, false,
         QStringLiteral("Your identity verification request has been approved. No further activity required"),
         QStringLiteral("frame81")},
        {Encipher(QStringLiteral("confirm_true")), false, false, false, {}, QStringLiteral("frame81")},
    };
    for (const Case& c : cases) {
        testing_support::fakes().dialogs.clear();
        prepared.clear();
        passport = 0;
        state.Investor.update([&](RInvestor& i) { i.IsVerified = c.stored; });
        window->show();
        // isVisibleTo asks whether the icon would show inside the window, so the result does not
        // hang on the window really being on screen.
        EXPECT_EQ(window->Image12->isVisibleTo(window.get()), c.request) << c.stored.toStdString();
        EXPECT_EQ(window->Image4->isVisibleTo(window.get()), c.verified) << c.stored.toStdString();
        EXPECT_EQ(window->Image17->isVisibleTo(window.get()), c.waiting) << c.stored.toStdString();
        // The first case leaves the wizard page in front, so the second opening shows that show()
        // goes back to the profile.
        EXPECT_EQ(window->currentFrame(), QStringLiteral("frame81")) << "every opening starts on the profile";
        window->IdentityEntry.caption->click();
        EXPECT_EQ(messages(), c.message.isEmpty() ? QStringList{} : QStringList{c.message}) << c.stored.toStdString();
        EXPECT_EQ(window->currentFrame(), c.frame) << c.stored.toStdString();
        EXPECT_EQ(passport, c.frame == QLatin1String("frame231") ? 1 : 0);
        EXPECT_EQ(prepared, c.frame == QLatin1String("frame231") ? QStringList{c.frame} : QStringList{});
        // Without hiding, the next show() would act on a window already visible and would not
        // count as a new opening.
        window->hide();
    }
    // An unknown name leaves no page selected instead of keeping the last one.
    window->Select_Frame(QStringLiteral("no such page"));
    EXPECT_TRUE(window->currentFrame().isEmpty());
}

TEST_F(AccountSettings, ProfileLinesForPersonAndCompany) {
    // The mail address is masked between the first and last letter of its local part, so demo
    // becomes d**o.
    account_settings::ProfileLines p = account_settings::ProfileFor(*state.Investor.snapshot());
    EXPECT_EQ(p.line1, QStringLiteral("Name : Demo"));
    EXPECT_EQ(p.line2, QStringLiteral("Surname : Investor"));
    EXPECT_EQ(p.login, QStringLiteral("Login : demo"));
    EXPECT_EQ(p.mail, QStringLiteral("Mail : d**o@localhost"));
    EXPECT_EQ(p.referralCode, QStringLiteral("DEMO0001"));

    // Changes only the record in memory. The window already exists, so show() has to fill its
    // lines from the current snapshot, joining company name and form with a comma.
    state.Investor.update([](RInvestor& i) {
        i.AccountType = Encipher(QStringLiteral("company"));
        i.Company.name = Encipher(QStringLiteral("Acme"));
        i.Company.Form = Encipher(QStringLiteral("Ltd"));
        i.Company.RegistrationNumber = Encipher(QStringLiteral("HRB 42"));
        i.MyReferalCode.clear();
    });
    window->show();
    EXPECT_EQ(window->Frame81->Lines[0]->text(), QStringLiteral("Company : Acme, Ltd"));
    EXPECT_EQ(window->Frame81->Lines[1]->text(), QStringLiteral("Registration number : HRB 42"));
    EXPECT_EQ(window->Frame81->ReferalCode->text(), QStringLiteral("N/A"));
    // The copy command takes the text as shown, so a missing referral code puts "N/A" on the
    // clipboard.
    window->Frame81->CopyCode.caption->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("N/A"));
    EXPECT_TRUE(window->Frame81->CopyConfirmation->isVisibleTo(window->Frame81));
}

// Follows the change from the check page to the stored row. The first page opens the second only
// when both current passwords and the answer match, and the second writes all the values together.
TEST_F(AccountSettings, TwoStepPasswordChangeRewritesEveryDigest) {
    // This is the safe-box extension, appended to the primary password for a second digest. The
    // record was loaded in SetUp, so it must be read again to know about it.
    setColumn(QStringLiteral("c163"), Encipher(QStringLiteral("-box7")));
    loadInvestor();
    window->show();
    window->ChangePasswordEntry.caption->click();
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the card's read answered
    EXPECT_EQ(window->currentFrame(), QStringLiteral("frame121"));
    EXPECT_EQ(window->Frame121->Memo1->toPlainText(), QStringLiteral("Name of the demo city?"));
    window->Frame121->Edit1->setText(QStringLiteral("Demo-2026!"));
    window->Frame121->Edit2->setText(QStringLiteral("Second-2026!"));
    window->Frame121->Edit3->setText(QStringLiteral("vienna "));  // one character too many
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(window->currentFrame(), QStringLiteral("frame121"));
    // Letter case in the answer does not matter, while the trailing blank tried before did.
    window->Frame121->Edit3->setText(QStringLiteral("ViEnNa"));
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_EQ(window->currentFrame(), QStringLiteral("frame131"));

    fillNew({"Primary-N1", "Primary-N1", "Second-N1", "Second-N1", "Favourite colour?", "Teal"});
    EXPECT_EQ(window->UpdatePassword(), WriteStatus::Stored);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Passwords, security question and answer updated")});
    EXPECT_EQ(window->currentFrame(), QStringLiteral("frame81"));

    // In this order the columns hold the primary digest, the safe-box digest, the secondary
    // digest, the question and the answer.
    const QStringList stored = row(QStringLiteral("c2,c162,c32,c30,c31"));
    ASSERT_EQ(stored.size(), 5);
    EXPECT_EQ(stored[0], digest(QStringLiteral("Primary-N1")));
    // The safe-box digest covers the new password and the extension joined: "Primary-N1" and
    // "-box7". If it were left alone, it would still belong to the old password.
    EXPECT_EQ(stored[1], digest(QStringLiteral("Primary-N1-box7")));
    EXPECT_EQ(stored[2], digest(QStringLiteral("Second-N1")));
    EXPECT_EQ(Decipher(stored[3]), QStringLiteral("Favourite colour?"));
    // The answer is stored in lower case, which is what lets the check page accept it in any case.
    EXPECT_EQ(Decipher(stored[4]), QStringLiteral("teal"));
    const auto investor = state.Investor.snapshot();
    // The record in memory must take the same digests as the row, or later checks in this session
    // would compare with the old ones.
    EXPECT_EQ(investor->password, stored[0]);
    EXPECT_EQ(investor->password_EXT, stored[1]);
    EXPECT_EQ(investor->secondary_password, stored[2]);
    // The typed passwords do not stay in the form once they are stored.
    for (QLineEdit* e : window->Frame131->fields()) EXPECT_TRUE(e->text().isEmpty());
}

// The check page compares what is typed with the credentials stored now,
// read off the window thread: typing waits for nothing while the read is
// held, and only the newest read decides, while the fields still hold what it
// compared.
TEST_F(AccountSettings, TheCheckPageComparesOffTheWindowThreadAndTheNewestTypingDecides) {
    window->show();
    window->ChangePasswordEntry.caption->click();
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the card's read answered
    {
        // The text has to match the start of the window's own query. If its column list changes,
        // nothing is held and the wait below fails. The hold ends with this block, so the later
        // read runs freely.
        testing_support::HeldStatement held(database, QStringLiteral("select id, c2, c30, c31, c32, c162"));
        window->Frame121->Edit1->setText(QStringLiteral("Demo-2026!"));
        window->Frame121->Edit2->setText(QStringLiteral("Second-2026!"));
        window->Frame121->Edit3->setText(QStringLiteral("vienna"));
        // Reaching this line while the statement is held shows that setText returned without
        // waiting for the database.
        ASSERT_TRUE(testing_support::waitUntil([&] { return held.held(); })) << "the comparison read on the window thread";
        // The held read was started for "vienna", which is right. By the time it answers, the
        // field says "prague", so its result must be dropped.
        window->Frame121->Edit3->setText(QStringLiteral("prague"));
        held.release();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        EXPECT_EQ(window->currentFrame(), QStringLiteral("frame121")) << "the right answer typed past moved on";
        // The page not moving is only half of it: a dropped comparison must leave no checked
        // credentials behind either.
        EXPECT_FALSE(window->checked().has_value());
    }
    window->Frame121->Edit3->setText(QStringLiteral("vienna"));
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(window->currentFrame(), QStringLiteral("frame131"));
    EXPECT_TRUE(window->checked().has_value());
}

TEST_F(AccountSettings, NewPasswordChecksReportTheFirstFailureOnly) {
    // The current passwords checked first, so a form that passed every
    // check would be stored. The investor gave an inheritance password at
    // his registration, and a safe-box extension: the log-in takes the
    // primary password alone or followed by it.
    setColumn(QStringLiteral("c163"), Encipher(QStringLiteral("Box7")));
    // The inheritance digest covers the password together with the extension. Typing
    // "Heir-2026!Box7" matches it directly, and typing "Heir-2026!" matches once "Box7" is
    // appended, so both forms must be refused.
    setColumn(QStringLiteral("c68"), digest(QStringLiteral("Heir-2026!Box7")));
    window->show();
    window->ChangePasswordEntry.caption->click();
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the card's read answered
    window->Frame121->Edit1->setText(QStringLiteral("Demo-2026!"));
    window->Frame121->Edit2->setText(QStringLiteral("Second-2026!"));
    window->Frame121->Edit3->setText(QStringLiteral("vienna"));
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_EQ(window->currentFrame(), QStringLiteral("frame131"));
    // The checks in their order; each form fails from its row on.
    const std::vector<std::pair<account_settings::NewPasswords, QString>> cases = {
        {{"", "", "", "", "", ""}, "Primary password can not be empty"},
        {{"", "x", "", "y", "", ""}, "Primary password can not be empty"},
        {{"P", "P", "", "", "", ""}, "Secondary password can not be empty"},
        {{"P", "P", "S", "S", "", ""}, "Security question can not be empty"},
        {{"P", "P", "S", "S", "Q?", ""}, "Security answer can not be empty"},
        {{"P", "x", "S", "y", "Q?", "A"}, "Primary password and Retype do not match"},
        {{"P", "P", "S", "y", "Q?", "A"}, "Secondary password and Retype do not match"},
        {{"Mail-2026!", "Mail-2026!", "Mail-2026!", "Mail-2026!", "Q?", "A"},
         "Secondary password can not be the same as primary passsword"},
        // The inheritance password never logs in nor signs: neither as the
        // primary password, alone or followed by the extension, nor as the
        // secondary password.
        {{"Heir-2026!Box7", "Heir-2026!Box7", "S", "S", "Q?", "A"},
         "Inheritance password can not be the same as primary password"},
        {{"Heir-2026!", "Heir-2026!", "S", "S", "Q?", "A"}, "Inheritance password can not be the same as primary password"},
        {{"P", "P", "Heir-2026!Box7", "Heir-2026!Box7", "Q?", "A"},
         "Secondary password can not be the same as inheritance passsword"},
    };
    // The same form is refused again and again without leaving the page. A row with two faults,
    // such as both retypes wrong, must give one message, for the check that comes first.
    for (const auto& [form, first] : cases) {
        testing_support::fakes().dialogs.clear();
        fillNew(form);
        EXPECT_EQ(window->UpdatePassword(), WriteStatus::Invalid);
        EXPECT_EQ(messages(), QStringList{first}) << first.toStdString();
        ASSERT_EQ(testing_support::fakes().dialogs.messages().size(), 1);
        EXPECT_EQ(testing_support::fakes().dialogs.messages()[0].kind, platform::MessageKind::Error);
    }
    // Nothing stored: both digests as they were, and still different.
    EXPECT_EQ(row(QStringLiteral("c2,typeof(c2),c32,typeof(c32)")),
              (QStringList{digest(QStringLiteral("Demo-2026!")), QStringLiteral("text"), digest(QStringLiteral("Second-2026!")),
                           QStringLiteral("text")}));
    // The same passwords in another case are two passwords.
    testing_support::fakes().dialogs.clear();
    // The two differ only in the case of one letter, which gives different digests. The form is
    // stored, so the refusals before it did not use up the check made on the first page.
    fillNew({"Mail-2026!", "Mail-2026!", "mail-2026!", "mail-2026!", "Q?", "A"});
    EXPECT_EQ(window->UpdatePassword(), WriteStatus::Stored);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Passwords, security question and answer updated")});
}

// Covers three kinds of failure: no connection, a statement the database rejects, and an update
// that finds no row. After each, the row and the record must be as before.
TEST_F(AccountSettings, WritesThatFailNeverReportSuccess) {
    const QString pngPath = writePng(QStringLiteral("me.png"), 8);
    // Photo, PIN and passwords are all filled in, so an empty field cannot be the reason for a
    // refusal. The check page was never passed, yet the missing connection is what gets reported.
    window->Frame81->ProfilePhotoPath = pngPath;
    window->Frame701->Edit1->setText(QStringLiteral("1234"));
    fillNew({"Primary-N1", "Primary-N1", "Second-N1", "Second-N1", "Q?", "A"});
    // A copy by value, kept to compare with after the failed writes.
    const RInvestor before = *state.Investor.snapshot();

    testing_support::fakes().internet.setOnline(false);
    EXPECT_EQ(window->UpdatePassword(), WriteStatus::NoConnection);
    EXPECT_EQ(window->UpdatePin(), WriteStatus::NoConnection);
    EXPECT_EQ(window->UploadProfilePhoto(), PhotoStatus::NoConnection);
    testing_support::fakes().internet.setOnline(true);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Internet connection failed. Can not update passwords"),
                                       QStringLiteral("Internet connection failed. Can not update PIN code"),
                                       QStringLiteral("Internet connection failed. Can not upload photo")}));
    for (const auto& m : testing_support::fakes().dialogs.messages())
        EXPECT_EQ(m.kind, platform::MessageKind::Error);

    // A statement that fails twice: an error, and the record keeps its values.
    RInvestor copy = before;
    investor::Credentials checked;
    // ReadCredentials shares the status type of the writes, so a successful read also answers
    // Stored.
    ASSERT_EQ(account_settings::ReadCredentials(database, before.login, checked), WriteStatus::Stored);
    // The credentials are valid and the table name does not exist, so the failure can come only
    // from the statement. The record passed in may be changed by a success, hence the check that
    // its password is still the old one.
    EXPECT_EQ(account_settings::UpdatePasswords(database, QStringLiteral("qzMissing"), copy, checked,
                                                {"P", "P", "S", "S", "Q", "A"}),
              WriteStatus::Failed);
    EXPECT_EQ(copy.password, before.password);
    EXPECT_EQ(account_settings::UpdatePin(database, QStringLiteral("qzMissing"), before.login, QStringLiteral("1")),
              WriteStatus::Failed);
    // An update that matches no row is no error to the database, so it needs its own status;
    // otherwise it would pass for a stored PIN.
    EXPECT_EQ(account_settings::UpdatePin(database, state.DB.Investors, Encipher(QStringLiteral("nobody")),
                                          QStringLiteral("1")),
              WriteStatus::NotFound);

    // The PIN and photo columns start out empty and must still be so, next to the two unchanged
    // digests.
    const QStringList stored = row(QStringLiteral("c2,c32,c91,c53"));
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored[0], before.password);
    EXPECT_EQ(stored[1], before.secondary_password);
    EXPECT_TRUE(stored[2].isEmpty());
    EXPECT_TRUE(stored[3].isEmpty());
    EXPECT_EQ(state.Investor.snapshot()->password, before.password);
}

TEST_F(AccountSettings, PinIsStoredEnciphered) {
    window->show();
    // The click goes to the icon here and to the caption further down; both have to run the same
    // command. The log count catches a command run twice by one click.
    window->ChangePinEntry.image->click();  // the icon runs the entry's command once
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the card's read answered
    EXPECT_EQ(logged.count(QStringLiteral("Options - Change PIN code command")), 1);
    EXPECT_EQ(window->currentFrame(), QStringLiteral("frame701"));
    // The label tells that no PIN is stored yet, which is also why the first update, with nothing
    // typed, is refused.
    EXPECT_TRUE(window->Frame701->NoPinLabel->isVisibleTo(window->Frame701));
    EXPECT_EQ(window->UpdatePin(), WriteStatus::Invalid);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("PIN can not be empty")});

    window->Frame701->Digits[7]->click();
    EXPECT_EQ(window->UpdatePin(), WriteStatus::Stored);
    // Comparing with a fresh Encipher result works because the same text enciphers to the same
    // value.
    EXPECT_EQ(row(QStringLiteral("c91")), QStringList{Encipher(QStringLiteral("7"))});
    // Storing a PIN updates the label and empties the field at once, without opening the page
    // again.
    EXPECT_FALSE(window->Frame701->NoPinLabel->isVisibleTo(window->Frame701));
    EXPECT_TRUE(window->Frame701->Edit1->text().isEmpty());

    testing_support::fakes().dialogs.clear();
    // One character past the limit of 255. The whole entry is thrown away with a message, not cut
    // to length.
    window->Frame701->Edit1->setText(QString(256, QLatin1Char('1')));
    EXPECT_TRUE(window->Frame701->Edit1->text().isEmpty());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Max 255 characters")});
    // Opening the page again reads the row anew, so the hidden label now rests on the stored PIN
    // and not on the update before.
    window->ChangePinEntry.caption->click();
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the card's read answered
    EXPECT_FALSE(window->Frame701->NoPinLabel->isVisibleTo(window->Frame701));
}

// Goes through the refused files first, then one that passes, with the limit set so low that a
// small picture can exceed it.
TEST_F(AccountSettings, ProfilePhotoChecksFileAndSizeBeforeStoring) {
    state.Options.update([](ROptions& o) { o.MaxFileSize = *Decimal::parse(QStringLiteral("0.001")); });  // 1048 bytes
    struct Case {
        QString path;
        PhotoStatus status;
    };
    // A picture's name does not help a file with other content, and a missing file gets the same
    // answer as an unreadable one. The 400 x 400 picture has to come out above 1048 bytes, the 8 x
    // 8 one used later below it.
    const Case refused[] = {
        {QString(), PhotoStatus::NoFile},
        {writeFile(QStringLiteral("notes.png"), "not a picture at all"), PhotoStatus::NotAPicture},
        {writeFile(QStringLiteral("notes.txt"), "hello"), PhotoStatus::NotAPicture},
        {files.filePath(QStringLiteral("missing.jpg")), PhotoStatus::NotAPicture},
        {writePng(QStringLiteral("big.png"), 400), PhotoStatus::TooLarge},
    };
    for (const Case& c : refused) {
        testing_support::fakes().dialogs.clear();
        window->Frame81->ProfilePhotoPath = c.path;
        EXPECT_EQ(window->UploadProfilePhoto(), c.status) << c.path.toStdString();
        ASSERT_EQ(testing_support::fakes().dialogs.messages().size(), 1);
        EXPECT_EQ(testing_support::fakes().dialogs.messages()[0].kind, platform::MessageKind::Error);
    }
    // The messages are cleared in every pass, so this is the one for the last file. It quotes the
    // limit from the options.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Photo file is more than 0.001 MB. Take smaller file")});
    // None of the refused files may have reached the photo column.
    EXPECT_TRUE(row(QStringLiteral("c53")).value(0).isEmpty());

    window->show();
    // Set before the click, since the replaced file chooser returns it at that moment. Choosing
    // only fills in the path; storing takes the separate upload.
    chosenFile = writePng(QStringLiteral("me.png"), 8);
    window->Frame81->NewPhoto.caption->click();
    EXPECT_EQ(window->Frame81->ProfilePhotoPath, chosenFile);
    testing_support::fakes().dialogs.clear();
    EXPECT_EQ(window->UploadProfilePhoto(), PhotoStatus::Stored);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("New photo uploaded")});
    // Reads the picture back through the database, so the test covers the stored bytes and not
    // only the copy in the record.
    const LoadedPicture stored = LoadPictureFromDB(database, state.Investor.snapshot()->login, QStringLiteral("c53"));
    ASSERT_EQ(stored.status, PictureStatus::Loaded);
    EXPECT_EQ(stored.image.size(), QSize(8, 8));
    EXPECT_EQ(state.Investor.snapshot()->ProfilePhoto.size(), QSize(8, 8));
    EXPECT_EQ(window->UploadProfilePhoto(), PhotoStatus::Stored) << "a second Update uploads the same file again";
    // The limit itself still passes: 1 MB is 1048576 bytes, and one byte more is refused.
    EXPECT_TRUE(account_settings::WithinSizeLimit(1048576, Decimal(1)));
    EXPECT_FALSE(account_settings::WithinSizeLimit(1048577, Decimal(1)));
}

// The page must open without a device and without a connection, and stay quiet about it.
TEST_F(AccountSettings, CameraTestWorksWithoutAnyCamera) {
    // An empty list of devices stands for a computer without a camera.
    testing_support::CameraDouble::install({});
    testing_support::fakes().internet.setOnline(false);  // needs no connection
    window->show();
    window->CameraEntry.caption->click();
    EXPECT_EQ(window->currentFrame(), QStringLiteral("frame1672"));
    EXPECT_EQ(window->Frame1672->cameraCount(), 0);
    EXPECT_FALSE(window->Frame1672->isActive());
    // With no device there is nothing to set, so the controls are disabled instead of failing when
    // used.
    EXPECT_FALSE(window->Frame1672->Settings->ComboBoxFormat->isEnabled());
    EXPECT_FALSE(window->Frame1672->Settings->ButtonDefaultValues->isEnabled());
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty()) << "no message without a camera";
    window->AboutEntry.caption->click();
    EXPECT_EQ(window->currentFrame(), QStringLiteral("frame321"));
    EXPECT_TRUE(logged.contains(QStringLiteral("Options - Camera test")));

    // With a camera the test starts its last 640 x 480 format; leaving stops it.
    testing_support::CameraDouble::install(
        {{QStringLiteral("Test camera"), testing_support::CameraDouble::StandardDevice()}});
    // This view stands alone, outside the settings window, so the test starts and stops it itself.
    CameraTestView page;
    page.Start();
    EXPECT_TRUE(page.isActive());
    EXPECT_EQ(page.Settings->ComboBoxFormat->currentText(), QStringLiteral("640x480 24bpp"));
    page.Stop();
    EXPECT_FALSE(page.isActive());
    // The double replaces the cameras for the whole process, so it is taken out before other tests
    // run. The checks above are all EXPECTs, so a failed one does not skip this line.
    testing_support::CameraDouble::uninstall();
}

} // namespace account_settings_test
