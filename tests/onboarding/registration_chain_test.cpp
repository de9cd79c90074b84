// The registration chain end to end, offscreen, over the development
// database: the policy, type and consent windows, the company and personal
// forms with the on-screen keyboard scripted, the code mail through the
// outbox, the location from a loopback peer, the three password steps and the
// new investor row; every way out of the chain returns to the login window.
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/ip_details.h"
#include "core/mail.h"
#include "core/onscreen_keyboard_window.h"
#include "core/program_state.h"
#include "devdb/seed.h"
#include "onboarding/company_registration_window.h"
#include "onboarding/consent_window.h"
#include "onboarding/inheritance_password_window.h"
#include "onboarding/onboarding_windows.h"
#include "onboarding/personal_registration_window.h"
#include "onboarding/policy_window.h"
#include "onboarding/registration_code_window.h"
#include "onboarding/registration_type_window.h"
#include "onboarding/secondary_password_window.h"
#include "onboarding/security_question_window.h"
#include "shell/login_flow.h"
#include "support/fake_seams.h"
#include "support/keyboard_typing.h"
#include "support/https_json_peer.h"
#include "support/test_database.h"
#include "support/tls_cert.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <deque>

#include <gtest/gtest.h>

namespace registration_chain_test {

using testing_support::waitUntil;
using testing_support::Stored;

using testing_support::typeOn;

using testing_support::showing;

// A click as the system delivers it: press and release over the label.
void clickOn(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// A double click as the system delivers it: press, release, double click, release.
void doubleClickOn(QWidget* w) {
    const QPointF at = w->rect().center();
    // Qt delivers the second press of a double click as MouseButtonDblClick, not as another
    // MouseButtonPress. A digit label that reacted to plain presses alone would type once here,
    // while the keypad check below expects "77" from this sequence.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // On a release the set of buttons still held is empty, although the button that caused the
        // event is still the left one; the event constructor takes both.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and the widget has reacted before the next one is built.
        QCoreApplication::sendEvent(w, &e);
    }
}

// Wires the whole chain to members of the fixture and offers helpers for its stretches: start()
// goes from the policy to the first form, fillCompany() and fillPersonal() fill the forms,
// mailedCode() reads the outbox and finishChain() does the rest. The counters returned and
// finished tell which way a chain ended, so a test can run several chains in a row and check the
// totals.
class RegistrationChain : public ::testing::Test {
protected:
    // The fakes are reset first and the database is connected before the options are changed and
    // the windows registered, because the later steps work on that state and database.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        testing_support::fakes().reset();
        testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(18, 0)));
        cert = testing_support::makeTestCertificate(dir.path());
        // The answer gives only ip, city, country and loc. A location field missing from it is
        // stored as "N/A" instead of being left empty, which the personal test sees in c19.
        geoPeer = std::make_unique<testing_support::HttpsJsonPeer>(
            cert, QByteArray(R"({"ip":"203.0.113.7","city":"Graz","country":"AT","loc":"47.0,15.4"})"));
        ASSERT_TRUE(fixture.connectClient(database, state));
        // InstallCode and ml are held enciphered, while the two account switches are plain words.
        // The activity row is later expected to carry exactly this enciphered install code in c6.
        state.Options.update([](ROptions& o) {
            o.InstallCode = Encipher(QStringLiteral("QM-TEST-7"));
            o.ml = Encipher(QStringLiteral("noreply@quillmont.test"));
            o.CanRegisterEURAccount = QStringLiteral("tssOn");
            o.CanRegisterUSDAccount = QStringLiteral("tssOff");
        });
        // The logger captures the fixture, so TearDown has to set it back to nullptr before the
        // fixture goes away.
        platform::setActivityLogger([this](const QString& s) { logged << s; });

        forms.create<TForm71>();
        registerOnboardingWindows(forms, database);
        MailTransport transport;
        transport.outboxDir = dir.filePath(QStringLiteral("outbox"));
        // The outbox directory is made before the first mail; mailedCode() looks there for the
        // .eml files that the sender writes.
        QDir().mkpath(transport.outboxDir);
        sender.setTransport(transport);
        sender.setHooks(login::ProgramMailHooks(state, database));

        registration::ChainLinks& l = registration::Links();
        // The links are shared beyond a single test, so they start from an empty set; a callback
        // not assigned below is then unset rather than left over from an earlier test.
        l = registration::ChainLinks{};
        // The links hold plain pointers to fixture members and lambdas that capture this. They are
        // valid only as long as the fixture, which is why TearDown replaces them.
        l.state = &state;
        l.database = &database;
        l.forms = &forms;
        // Ask shows the keyboard as a modal dialog, which ends in the modal handler below. The
        // answer is therefore the next text queued in typed.
        l.keyboard = [this](bool isPasswd) { return TForm71::Ask(forms.get<TForm71>(), isPasswd); };
        l.sender = [this] { return &sender; };
        l.fetchLocation = [this]() -> std::optional<QByteArray> {
            geo::Request r;
            r.url = geoPeer->url();
            // The peer uses a certificate made for the test, so the request has to name that
            // certificate's file as its authority for the TLS connection to be accepted.
            r.caFile = cert.caFile;
            r.timeoutMs = 15000;
            const geo::Answer a = geo::Fetch(r);
            // An answer counts only if the transfer was completed and the status is 200; anything
            // else is reported to the chain as no location at all.
            if (!a.transferred || a.status != 200) return std::nullopt;
            return a.body;
        };
        // One counter for leaving the chain early and one for reaching its end. A completed
        // registration raises finished and leaves returned alone.
        l.returnToLogin = [this] { ++returned; };
        l.finished = [this] { ++finished; };
        l.sanctionsUrl = [] { return QStringLiteral("https://sanctions.example/list"); };

        installModalHandler();
    }
    // The keyboard types the queued texts; other modal windows are shown.
    void installModalHandler() {
        // The handler returns at once for both kinds of window, so no nested event loop blocks the
        // test. A window other than the keyboard is merely shown, and the test then works its
        // widgets directly.
        testing_support::fakes().dialogs.setModalHandler([this](QDialog* d) {
            if (auto* kb = qobject_cast<TForm71*>(d)) {
                // Each opening of the keyboard uses up one queued text, so texts must be queued in
                // the order in which the fields are opened. With an empty queue the keyboard
                // closes without typing.
                if (!typed.empty()) {
                    typeOn(kb, typed.front());
                    typed.pop_front();
                }
                return 0;
            }
            d->show();
            return 0;
        });
    }
    // Forgets the messages shown so far (the modal handler stays).
    void clearMessages() {
        testing_support::fakes().dialogs.clear();
        installModalHandler();
    }
    // The order matters: windows and counted work end first, then the callbacks into the fixture
    // are cut, then the remaining windows go, and the connections are released last.
    void TearDown() override {
        // The type and company windows are looked up among the visible windows in these tests and
        // not through forms, so they are collected here from the application's top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TForm89*>(w) || qobject_cast<TForm90*>(w)) w->deleteLater();
        // deleteLater only posts an event, and no event loop runs at this point. Sending the
        // DeferredDelete events by hand destroys the windows now, while the state and database
        // they may use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The links, forms and connections are taken away after this, so the counter has to fall
        // back to zero first.
        waitUntil([this] { return state.PocetVlaken.load() == 0; });
        registration::Links() = registration::ChainLinks{};
        platform::setActivityLogger(nullptr);
        testing_support::fakes().dialogs.setModalHandler(nullptr);
        database.clearWindows();
        forms.clear();
        database.releaseConnections();
    }

    // Policy accepted, type chosen, consent given: the next form is shown.
    void start(const QString& type) {
        // The helper uses ASSERT macros, which leave only the helper itself. Callers wrap it in
        // ASSERT_NO_FATAL_FAILURE, so that a test does not go on with a window that never opened.
        auto* policy = forms.get<TForm164>();
        // The value "F89" makes accepting the policy open the type window; with "---" the policy
        // is a mere notice and nothing follows it.
        policy->priznak = QStringLiteral("F89");
        policy->show();
        policy->acceptCommand->click();
        ASSERT_FALSE(policy->isVisible());
        // Below, the text "Company" picks the company entry and any other text picks the personal
        // one.
        auto* kind = showing<TForm89>();
        ASSERT_NE(kind, nullptr);
        (type == QLatin1String("Company") ? kind->company : kind->personal).caption->click();
        auto* consent = forms.get<TForm152>();
        ASSERT_TRUE(consent->isVisible());
        // The entry stays disabled until the box is ticked, so the order of the tick and the click
        // below is part of what is tested.
        EXPECT_FALSE(consent->continueEntry.caption->isEnabled());
        consent->CheckBox1->setChecked(true);
        consent->continueEntry.caption->click();
        EXPECT_FALSE(consent->isVisible());
    }
    // Two fields are left alone on purpose of the later checks: the date keeps its hint
    // "DD.MM.YYYY", which counts as filled in and is stored in c126, and the website stays empty,
    // which gives empty text in c120.
    void fillCompany(TForm90* f) {
        f->EditName->setText(QStringLiteral("Acme Trading"));
        f->EditForm->setText(QStringLiteral("GmbH"));
        f->EditBusinessType->setText(QStringLiteral("Wholesale"));
        // Sixty characters clear the minimum of 50 for the description.
        f->Memo1->setPlainText(QString(60, QLatin1Char('d')));
        f->ComboIncorporation->setCurrentText(QStringLiteral("Austria"));
        f->ComboOperating->setCurrentText(QStringLiteral("Germany"));
        f->EditRegistrationNumber->setText(QStringLiteral("FN 123"));
        // Three holders are declared but one name is given; the form asks for the name of the
        // first holder only.
        f->SpinHolders->setValue(3);
        f->EditHolder->setText(QStringLiteral("Ann Holder"));
    }
    // The text is queued before the click, because the click opens the keyboard and the modal
    // handler takes the text while click() is still running.
    void key(QWidget* w, const QString& field, const QString& text) {
        typed.push_back(text);
        // The picture is found by object name: the field "Edit2" has the label "Edit2Keyboard".
        // The object names differ from the member names, so "Edit1" here is the login field that
        // the form calls EditLogin.
        auto* k = w->findChild<platform::ClickLabel*>(field + QStringLiteral("Keyboard"));
        ASSERT_NE(k, nullptr) << field.toStdString();
        k->click();
    }
    // The login, both passwords and the mail go through the scripted keyboard, the other fields
    // are set directly. The country is Austria, which is not banned, so the filled form passes
    // unless a test spoils a field afterwards.
    void fillPersonal(TForm2* f, const QString& login, const QString& mail) {
        // A click on the login field itself opens the keyboard, as its picture does.
        typed.push_back(login);
        clickOn(f->EditLogin);
        key(f, QStringLiteral("Edit2"), QStringLiteral("Primary-1!"));
        key(f, QStringLiteral("Edit3"), QStringLiteral("Primary-1!"));
        f->EditName->setText(QStringLiteral("Nora"));
        f->EditSurname->setText(QStringLiteral("Newman"));
        f->ComboGender->setCurrentText(QStringLiteral("Female"));
        key(f, QStringLiteral("Edit6"), mail);
        f->EditMobile->setText(QStringLiteral("+43 660 1"));
        f->EditAddress->setText(QStringLiteral("1 New Street"));
        f->ComboCountry->setCurrentText(QStringLiteral("Austria"));
    }
    // Waits for the next unread mail, keeps its raw bytes in lastMail for further checks and
    // returns the digits of its code. The result is empty if no such mail turned up, so callers
    // test for that.
    QString mailedCode() {
        const QString outbox = dir.filePath(QStringLiteral("outbox"));
        QString code;
        waitUntil([&] {
            // QDir::Time sorts the newest file first, so files.first() is the latest mail.
            const QStringList files = QDir(outbox).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Time);
            // Waits until there are more files than mails already read. After one mail was read, a
            // single file is still the old one and the second file ends the wait; without this a
            // second chain would pick up the code of the first.
            if (files.size() <= mailsRead) return false;
            QFile f(QDir(outbox).filePath(files.first()));
            if (!f.open(QIODevice::ReadOnly)) return false;
            lastMail = f.readAll();
            const auto m = QRegularExpression(QStringLiteral("Code : (\\d+)")).match(QString::fromUtf8(lastMail));
            // A file may be seen before its text is complete, so a missing code line means another
            // try and not a failure.
            if (!m.hasMatch()) return false;
            code = m.captured(1);
            return true;
        });
        ++mailsRead;
        return code;
    }
    // From the code window to the end of the chain.
    std::optional<registration::StoreStatus> finishChain(const QString& code) {
        // Types the code, then answers the security question, the inheritance password and the
        // secondary password. The result is that of the last step, or nullopt if the question
        // window did not open or the last step gave no status.
        auto* codeWindow = forms.get<TForm4>();
        EXPECT_TRUE(codeWindow->isVisible());
        // No button confirms the code. The last right digit moves the chain on, so the question
        // window is expected directly after the loop.
        for (const QChar c : code) codeWindow->digits[c.digitValue()]->click();
        auto* question = forms.get<TForm10>();
        EXPECT_TRUE(question->isVisible());
        // Stops here when the code was not taken, since the windows further on would not be open
        // either and would only add misleading failures.
        if (!question->isVisible()) return std::nullopt;
        question->EditQuestion->setText(QStringLiteral("First pet?"));
        // The answer is typed with capitals but stored in lower case; the personal test expects
        // "rex dog" in c31.
        key(question, QStringLiteral("Edit2"), QStringLiteral("Rex Dog"));
        key(question, QStringLiteral("Edit3"), QStringLiteral("Rex Dog"));
        question->continueEntry.caption->click();
        auto* heir = forms.get<TForm60>();
        EXPECT_TRUE(heir->isVisible());
        // The framed fields open the keyboard when clicked and show only the mark.
        EXPECT_TRUE(heir->L5->text().isEmpty());
        typed.push_back(QStringLiteral("Heir-22#"));
        clickOn(heir->L5);
        // The mark has seven characters for the eight of "Heir-22#", and the retype field shows
        // the same one, so neither the text nor its length can be read off the window.
        EXPECT_EQ(heir->L5->text(), "*..*..*");
        typed.push_back(QStringLiteral("Heir-22#"));
        clickOn(heir->KeyRetype);
        EXPECT_EQ(heir->L8->text(), "*..*..*");
        heir->continueEntry.caption->click();
        auto* second = forms.get<TForm11>();
        EXPECT_TRUE(second->isVisible());
        // The secondary password has to differ from the primary and the inheritance password, or
        // the step refuses it. Hence three distinct passwords are used along the chain.
        key(second, QStringLiteral("Edit1"), QStringLiteral("Second-33$"));
        key(second, QStringLiteral("Edit2"), QStringLiteral("Second-33$"));
        // The handler is called directly instead of through a click, because its store status is
        // needed as the return value.
        return testing_support::handled([&] { return second->Label3Click(); });
    }
    // Every column of the row of `login` (c1..c183), as stored (value and type).
    QMap<int, Stored> row(const QString& login) {
        // Returns a map keyed by column number, so r[162] is c162. The map is empty when the login
        // has no row, which is how a test shows that nothing was stored.
        QStringList columns;
        for (int n = 1; n <= 183; ++n) columns << QStringLiteral("c%1").arg(n);
        // The login is stored lower-cased and enciphered, so the search value is built in the same
        // way and compared for equality.
        const testing_support::StoredRow r = testing_support::storedRow(
            fixture.open(), state.DB.Investors, columns.join(QLatin1Char(',')), QStringLiteral("c1=?"),
            {Encipher(login.toLower())});
        QMap<int, Stored> out;
        // The stored row counts from 0 and the columns from 1: index 0 becomes key 1 and index 161
        // becomes key 162.
        for (int i = 0; i < r.size(); ++i) out.insert(i + 1, r[i]);
        return out;
    }
    testing_support::StoredRow activity(const QString& login) {
        // The result starts at c2, so index 0 is the time stamp in c2 and index 4 is c6.
        return testing_support::storedRow(fixture.open(), state.DB.Activity, QStringLiteral("c2,c3,c4,c5,c6"),
                                          QStringLiteral("c1=?"), {Encipher(login.toLower())});
    }

    // Declared first and so destroyed last: the certificate files and the outbox used by the
    // members below lie in this directory.
    QTemporaryDir dir;
    testing_support::TestCertificate cert;
    std::unique_ptr<testing_support::HttpsJsonPeer> geoPeer;
    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    platform::Forms forms;
    TForm3 sender;
    // Texts waiting for the scripted keyboard, first in, first out.
    std::deque<QString> typed;
    QStringList logged;
    QByteArray lastMail;
    // Number of mails mailedCode() has been through; the files stay in the outbox, so this is what
    // separates old mails from new ones.
    int mailsRead = 0;
    int returned = 0;
    int finished = 0;
};

// Follows one personal registration through real clicks, then compares the stored row column by
// column, the activity row and a log-in with the new password.
TEST_F(RegistrationChain, PersonalAccountRegistersAndLogsIn) {
    // An earlier program choice of this run must not reach the new row.
    state.NewInvestor.lite = Encipher(QStringLiteral("true"));
    state.NewInvestor.RegSave1 = Encipher(QStringLiteral("x"));
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("Personal")));
    auto* form = forms.get<TForm2>();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->TitleLabel->text(), "Personal registration");
    EXPECT_EQ(form->EditMail->text(), "@");
    ASSERT_NO_FATAL_FAILURE(fillPersonal(form, QStringLiteral("NoraN"), QStringLiteral("Nora@Example.org")));
    EXPECT_EQ(form->EditLogin->text(), "NoraN");
    // The keyboard fields take no keyboard focus: typed keys never vanish into them.
    for (QLineEdit* e : {form->EditLogin, form->EditPassword, form->EditMail, form->EditExtension})
        EXPECT_EQ(e->focusPolicy(), Qt::NoFocus) << e->objectName().toStdString();
    // The code of an investor with automated trading: kept, stored plain.
    QTest::keyClicks(form->EditReferral, devdb::Demo().referralCode);
    // Empties the record of messages, so that the check below sees just what the submission itself
    // shows.
    clearMessages();
    clickOn(form->continueEntry.caption);
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty()) << testing_support::fakes().dialogs.texts().join("|").toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->EditPassword->text().isEmpty()) << "no password text outlives the form";
    // The code window is expected to show the address as CodeMail renders it, not the address as
    // typed.
    EXPECT_EQ(forms.get<TForm4>()->LabelMail->text(), CodeMail(QStringLiteral("Nora@Example.org")));
    const QString code = mailedCode();
    ASSERT_FALSE(code.isEmpty());
    EXPECT_TRUE(lastMail.contains("Quillmont new account registration"));
    EXPECT_TRUE(lastMail.contains("Dear Nora Newman"));

    // A wrong code of full length stays in the display and does nothing; a
    // double click on a digit types it twice; the code is valid however long
    // it takes.
    auto* codeWindow = forms.get<TForm4>();
    // The keypad reads 1 2 3 / 4 5 6 / 7 8 9 with 0 under the 8.
    EXPECT_EQ(codeWindow->digits[0]->geometry().center().x(), codeWindow->digits[8]->geometry().center().x());
    // Together with the check above this puts 0 in the column of the 8 and wholly below it.
    EXPECT_GT(codeWindow->digits[0]->geometry().top(), codeWindow->digits[8]->geometry().bottom());
    QString wrong;
    // Each digit is raised by one, with 9 turning into 0, so "1905" becomes "2016". The wrong code
    // has the full length and differs from the right one in each place.
    for (const QChar c : code) wrong += QString::number((c.digitValue() + 1) % 10);
    for (const QChar c : wrong) clickOn(codeWindow->digits[c.digitValue()]);
    EXPECT_EQ(codeWindow->LabelCode->text(), wrong);
    EXPECT_TRUE(codeWindow->isVisible());
    EXPECT_FALSE(forms.get<TForm10>()->isVisible());
    clickOn(codeWindow->ClearCode);
    doubleClickOn(codeWindow->digits[7]);
    EXPECT_EQ(codeWindow->LabelCode->text(), "77");
    // Digits are appended to the display, so it has to be emptied before finishChain() types the
    // right code.
    clickOn(codeWindow->ClearCode);
    EXPECT_TRUE(codeWindow->LabelCode->text().isEmpty());
    testing_support::fakes().clock.advance(600);
    const auto status = finishChain(code);
    ASSERT_EQ(status, registration::StoreStatus::Stored);
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains("Welcome to Quillmont. Log to Your new account."));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(returned, 0);
    // A stored registration is also copied to the current investor, with the login in lower case;
    // after a failed store that record stays empty.
    EXPECT_EQ(Decipher(state.Investor.snapshot()->login), "noran");

    const QMap<int, Stored> r = row(QStringLiteral("noran"));
    ASSERT_FALSE(r.isEmpty());
    // Stored holds the type as well as the value, so empty text and an unset column do not compare
    // as equal.
    const auto t = [](const QString& value) { return Stored::text(value); };
    // The digest is made from the lower-cased login and the password. As no safe-box extension was
    // entered, c2 and c162 hold the same digest.
    const QString digest = PasswordDigest(QStringLiteral("noran"), QStringLiteral("Primary-1!"));
    EXPECT_EQ(r[2], t(digest));
    EXPECT_EQ(r[162], t(digest));
    EXPECT_EQ(r[3], t(Encipher(QStringLiteral("Nora"))));
    EXPECT_EQ(r[5], t(Encipher(QStringLiteral("nora@example.org"))));
    EXPECT_EQ(r[7], t(Encipher(QStringLiteral("Austria"))));
    EXPECT_EQ(r[9], t(Encipher(QStringLiteral("new"))));
    EXPECT_EQ(r[10], t(Encipher(QStringLiteral("203.0.113.7"))));
    EXPECT_EQ(r[12], t(Encipher(QStringLiteral("Graz"))));
    EXPECT_EQ(r[14], t(Encipher(QStringLiteral("AT"))));
    EXPECT_EQ(r[19], t(Encipher(QStringLiteral("N/A"))));
    EXPECT_EQ(r[30], t(Encipher(QStringLiteral("First pet?"))));
    EXPECT_EQ(r[31], t(Encipher(QStringLiteral("rex dog"))));
    EXPECT_EQ(r[32], t(PasswordDigest(QStringLiteral("noran"), QStringLiteral("Second-33$"))));
    EXPECT_EQ(r[33], t(Encipher(QStringLiteral("false"))));
    EXPECT_EQ(r[47], t(Encipher(QStringLiteral("Female"))));
    EXPECT_EQ(r[68], t(PasswordDigest(QStringLiteral("noran"), QStringLiteral("Heir-22#"))));
    EXPECT_EQ(r[69].type, QStringLiteral("text"));
    EXPECT_EQ(Decipher(r[69].value).size(), 4);
    EXPECT_EQ(r[48].type, QStringLiteral("text"));
    EXPECT_FALSE(r[48].value.isEmpty());
    EXPECT_EQ(r[117], t(Encipher(QStringLiteral("personal"))));
    EXPECT_EQ(r[90], t(devdb::Demo().referralCode)) << "the referral code typed";
    EXPECT_EQ(r[163], t(QString())) << "no safe-box extension";
    // Nothing else: no earlier program choice, no company data, no c89.
    // The row's other columns are empty text; the columns the registration
    // does not write stay unset.
    const QSet<int> written{1, 2, 162, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                            30, 31, 32, 33, 47, 48, 68, 69, 90, 117, 163};
    // These 22 columns (3, 7 and 12) are written as empty text. With the 31 in written that makes
    // 53 columns, and the other 130 of the 183 must be unset.
    QSet<int> empty{70, 71, 72};
    for (int n = 105; n <= 111; ++n) empty.insert(n);
    for (int n = 118; n <= 129; ++n) empty.insert(n);
    for (int n = 1; n <= 183; ++n) {
        // The columns with content are skipped here, c163 among them, whose empty text was checked
        // above.
        if (written.contains(n)) continue;
        EXPECT_EQ(r[n], empty.contains(n) ? t(QString()) : Stored::null()) << "c" << n;
    }

    const testing_support::StoredRow a = activity(QStringLiteral("noran"));
    ASSERT_EQ(a.size(), 5);
    // Stamped with the database server's date (the seeded clock rows), not the fake clock.
    EXPECT_EQ(a[0].type, QStringLiteral("text"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{4}, ")).match(Decipher(a[0].value)).hasMatch())
        << Decipher(a[0].value).toStdString();
    // Columns c3 to c6: the country and the address from the location peer, with the kind of
    // activity between them, and the install code set in SetUp.
    EXPECT_EQ(a.mid(1), testing_support::storedTexts({Encipher(QStringLiteral("AT")), Encipher(QStringLiteral("registration")),
                                                      Encipher(QStringLiteral("203.0.113.7")),
                                                      Encipher(QStringLiteral("QM-TEST-7"))}));

    // The new login logs in with its password.
    EXPECT_EQ(login::CheckPassword(database, state.DB.Investors, QStringLiteral("NORAN"), QStringLiteral("Primary-1!")).status,
              login::PasswordStatus::Accepted);
    EXPECT_TRUE(logged.contains(QStringLiteral("Confirmation e-mail procedure successful")));
}

// Runs three chains on one fixture: a company abandoned at the personal form, a personal one and a
// company to the end. The windows are used again, so data left over from one chain would show up
// in the next row.
TEST_F(RegistrationChain, CompanyAccountStoresTheCompanyAndAnAbandonedOneLeavesNothing) {
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("Company")));
    auto* company = showing<TForm90>();
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(company->EditDate->text(), "DD.MM.YYYY");
    fillCompany(company);
    ASSERT_TRUE(company->NextStep());
    auto* form = forms.get<TForm2>();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->TitleLabel->text(), "Significant control person (SCP)");
    EXPECT_EQ(form->Label8->text(), "Company mail");
    // Abandoned at the personal form.
    form->cancel.caption->click();
    EXPECT_EQ(returned, 1);

    // A personal registration afterwards stores no company data.
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("Personal")));
    // The same window object served the company chain just before, so its caption has to be
    // switched back from "Company mail".
    EXPECT_EQ(form->Label8->text(), "Mail");
    ASSERT_NO_FATAL_FAILURE(fillPersonal(form, QStringLiteral("solo"), QStringLiteral("solo@example.org")));
    key(form, QStringLiteral("Edit10"), QStringLiteral("-box9"));
    key(form, QStringLiteral("Edit11"), QStringLiteral("-box9"));
    ASSERT_TRUE(testing_support::handled([&] { return form->Continue(); }));
    ASSERT_EQ(finishChain(mailedCode()), registration::StoreStatus::Stored);
    const QMap<int, Stored> solo = row(QStringLiteral("solo"));
    EXPECT_EQ(solo[117], Stored::text(Encipher(QStringLiteral("personal"))));
    // The company form was filled in the abandoned chain, yet these twelve columns must be empty
    // text, not the old company data.
    for (int n = 118; n <= 129; ++n) EXPECT_EQ(solo[n], Stored::text(QString())) << "c" << n;
    // The safe-box extension: its digest with the password and the extension
    // itself in the row, no reversible copy of it left in memory; the login
    // with password and extension opens the safe box.
    EXPECT_EQ(solo[162], Stored::text(PasswordDigest(QStringLiteral("solo"), QStringLiteral("Primary-1!-box9"))));
    EXPECT_EQ(solo[163], Stored::text(Encipher(QStringLiteral("-box9"))));
    EXPECT_TRUE(state.NewInvestor.SF_EXT.isEmpty());
    EXPECT_TRUE(state.Investor.snapshot()->SF_EXT.isEmpty());
    const login::PasswordCheck withBox =
        login::CheckPassword(database, state.DB.Investors, QStringLiteral("solo"), QStringLiteral("Primary-1!-box9"));
    ASSERT_EQ(withBox.status, login::PasswordStatus::Accepted);
    // The log-in check reports whether the password matched with the extension, and LoadInvestor
    // needs this to mark the safe box as open.
    ASSERT_EQ(login::LoadInvestor(state, database, QStringLiteral("solo"), withBox.matchedExtension),
              login::LoadStatus::Loaded);
    EXPECT_EQ(state.Investor.snapshot()->Is_SF_Open, state.sc.snapshot()->TR);

    // And a company registration to the end.
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("Company")));
    // The company window is looked up again rather than reusing the old pointer, while form is
    // still the same window held by forms.
    company = showing<TForm90>();
    ASSERT_NE(company, nullptr);
    fillCompany(company);
    ASSERT_TRUE(company->NextStep());
    ASSERT_NO_FATAL_FAILURE(fillPersonal(form, QStringLiteral("acme"), QStringLiteral("ceo@acme.example")));
    ASSERT_TRUE(testing_support::handled([&] { return form->Continue(); }));
    ASSERT_EQ(finishChain(mailedCode()), registration::StoreStatus::Stored);
    const QMap<int, Stored> acme = row(QStringLiteral("acme"));
    EXPECT_EQ(acme[117], Stored::text(Encipher(QStringLiteral("company"))));
    EXPECT_EQ(acme[118], Stored::text(Encipher(QStringLiteral("Acme Trading"))));
    EXPECT_EQ(acme[120], Stored::text(QString()));  // no website
    EXPECT_EQ(acme[123], Stored::text(Encipher(QStringLiteral("Austria"))));
    EXPECT_EQ(acme[124], Stored::text(Encipher(QStringLiteral("Germany"))));
    EXPECT_EQ(acme[126], Stored::text(Encipher(QStringLiteral("DD.MM.YYYY"))));
    EXPECT_EQ(acme[128], Stored::text(Encipher(QStringLiteral("3"))));
    EXPECT_EQ(acme[129], Stored::text(Encipher(QStringLiteral("Ann Holder"))));
    // The two stored registrations give finished 2; the single abandoned chain gives returned 1.
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(returned, 1);
}

// Works on one open personal form and repairs or spoils single fields between submissions, so each
// list of messages shows just the refusals due to the fields changed last.
TEST_F(RegistrationChain, RefusalsComeInOrderAndARefusedSubmissionIsNotCounted) {
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("Personal")));
    auto* form = forms.get<TForm2>();
    auto& dialogs = testing_support::fakes().dialogs;
    // Forbidden words empty the field with their message.
    clearMessages();
    // The check ignores case and looks inside the text: "Admin7" contains ADMIN and "Groot"
    // contains ROOT. It applies both to text from the keyboard and to text set directly.
    key(form, QStringLiteral("Edit1"), QStringLiteral("Admin7"));
    EXPECT_TRUE(form->EditLogin->text().isEmpty());
    form->EditSurname->setText(QStringLiteral("Groot"));
    EXPECT_TRUE(form->EditSurname->text().isEmpty());
    EXPECT_EQ(dialogs.texts(), (QStringList{"ADMIN is not allowed word", "ROOT is not allowed word"}));

    // An empty login and an empty password, emptied with their clear pictures:
    // their messages in this order.
    clearMessages();
    ASSERT_NO_FATAL_FAILURE(fillPersonal(form, QStringLiteral("fresh"), QStringLiteral("fresh@example.org")));
    for (const char* field : {"Edit1Clear", "Edit2Clear", "Edit3Clear"})
        clickOn(form->findChild<platform::ClickLabel*>(QLatin1String(field)));
    clickOn(form->continueEntry.caption);
    // The retype field was emptied too, so the two password fields agree and no mismatch message
    // joins these two.
    EXPECT_EQ(dialogs.texts(), (QStringList{"Login can not be empty", "Password can not be empty"}));

    // A banned country and an empty name: both messages.
    clearMessages();
    ASSERT_NO_FATAL_FAILURE(fillPersonal(form, QStringLiteral("fresh"), QStringLiteral("fresh@example.org")));
    form->EditName->clear();
    form->ComboCountry->setCurrentText(QStringLiteral("North Korea"));
    EXPECT_FALSE(testing_support::handled([&] { return form->Continue(); }));
    // The checks run on after a refusal, so both messages appear in one submission, the country
    // first.
    EXPECT_EQ(dialogs.texts(), (QStringList{"North Korea is banned country. Can not continue", "Name can not be empty"}));
    EXPECT_TRUE(form->isVisible());

    // A login or address differing only in case.
    clearMessages();
    form->EditName->setText(QStringLiteral("Nora"));
    form->ComboCountry->setCurrentText(QStringLiteral("Austria"));
    key(form, QStringLiteral("Edit1"), QStringLiteral("DEMO"));
    EXPECT_FALSE(testing_support::handled([&] { return form->Continue(); }));
    EXPECT_EQ(dialogs.texts(), QStringList{"Type another login and e-mail"});
    clearMessages();
    // The login is made free again, so that the address alone causes the next refusal.
    key(form, QStringLiteral("Edit1"), QStringLiteral("fresh"));
    key(form, QStringLiteral("Edit6"), QStringLiteral("Demo@LOCALHOST"));
    EXPECT_FALSE(testing_support::handled([&] { return form->Continue(); }));
    EXPECT_EQ(dialogs.texts(), QStringList{"Type another login and e-mail"});

    // The blocked address of the demo (ten counted mails); the refused ones did not count.
    clearMessages();
    key(form, QStringLiteral("Edit6"), QStringLiteral("blocked@localhost"));
    EXPECT_FALSE(testing_support::handled([&] { return form->Continue(); }));
    EXPECT_EQ(dialogs.texts(), QStringList{"E-mail was blocked by Quillmont"});
    // Three submissions with this address were refused above, for the empty login, the banned
    // country and the taken login, and its counter is still 0.
    EXPECT_EQ(registration::MailRequest(database.CON_4, state.DB.MailRequest, QStringLiteral("fresh@example.org")), 0);
    EXPECT_EQ(registration::MailRequest(database.CON_4, state.DB.MailRequest, QStringLiteral("blocked@localhost")), 10);

    // An invalid referral code is dropped with its message, and the submission goes on.
    clearMessages();
    key(form, QStringLiteral("Edit6"), QStringLiteral("fresh@example.org"));
    form->EditReferral->setText(QStringLiteral("ZZZZ9999"));  // no investor has this code
    ASSERT_TRUE(testing_support::handled([&] { return form->Continue(); }));
    EXPECT_EQ(dialogs.texts(), QStringList{"Referal code is not correct. Registration will continue without it"});
    EXPECT_TRUE(form->EditReferral->text().isEmpty());
    // The first accepted submission brings the counter to 1, although it came with a message about
    // the referral code.
    EXPECT_EQ(registration::MailRequest(database.CON_4, state.DB.MailRequest, QStringLiteral("fresh@example.org")), 1);
    EXPECT_FALSE(mailedCode().isEmpty());
    // Cancelling the code window goes back to the login window.
    forms.get<TForm4>()->cancel.caption->click();
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(logged.contains(QStringLiteral("Confirmation e-mail procedure cancelled")));
}

// Leaves the chain at four different points, and the counter returned must go up by exactly one
// each time.
TEST_F(RegistrationChain, EveryWayOutReturnsToTheLoginWindow) {
    // The policy as a notice opens nothing.
    auto* policy = forms.get<TForm164>();
    policy->priznak = QStringLiteral("---");
    policy->show();
    policy->close();
    EXPECT_TRUE(policy->isVisible()) << "closes only by I accept";
    ASSERT_EQ(policy->StringGrid1->rowCount(), 12);
    EXPECT_EQ(policy->StringGrid1->item(0, 2)->text(), "disabled");
    policy->acceptImage->click();
    EXPECT_FALSE(policy->isVisible());
    // No type window may follow when the policy was shown as a notice.
    EXPECT_EQ(showing<TForm89>(), nullptr);
    EXPECT_TRUE(logged.contains(QStringLiteral("Quillmont policy window")));

    // Cancel of the type window, of the consent, of the company form; the title bar close of a step.
    policy->priznak = QStringLiteral("F89");
    policy->show();
    testing_support::handled([&] { return policy->Accept(); });
    auto* kind = showing<TForm89>();
    ASSERT_NE(kind, nullptr);
    EXPECT_TRUE(kind->CheckBox1->isChecked());
    EXPECT_FALSE(kind->CheckBox2->isChecked());
    kind->cancel.caption->click();
    EXPECT_EQ(returned, 1);

    policy->show();
    testing_support::handled([&] { return policy->Accept(); });
    showing<TForm89>()->personal.caption->click();
    forms.get<TForm152>()->cancel.caption->click();
    EXPECT_EQ(returned, 2);

    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("Company")));
    showing<TForm90>()->cancel.caption->click();
    EXPECT_EQ(returned, 3);

    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("Personal")));
    // Closing the window itself has to have the same effect as its cancel entry.
    forms.get<TForm2>()->close();
    EXPECT_EQ(returned, 4);
    EXPECT_EQ(finished, 0);
}

// Makes the last step fail and checks that the chain stays where it is: no row, no welcome
// message, no copied investor, and the window still open for another try or for cancelling.
TEST_F(RegistrationChain, LostConnectionBeforeTheRowGivesAnErrorAndNoRow) {
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("Personal")));
    auto* form = forms.get<TForm2>();
    ASSERT_NO_FATAL_FAILURE(fillPersonal(form, QStringLiteral("late"), QStringLiteral("late@example.org")));
    ASSERT_TRUE(testing_support::handled([&] { return form->Continue(); }));
    const QString code = mailedCode();
    auto* second = forms.get<TForm11>();
    // Break the Activity table's name so the write fails after the checks.
    state.DB.Activity = QStringLiteral("missing_activity");
    auto& dialogs = testing_support::fakes().dialogs;
    clearMessages();
    EXPECT_EQ(finishChain(code), registration::StoreStatus::Failed);
    EXPECT_TRUE(second->isVisible()) << "the window stays open";
    // The investor row is written together with the activity row, so the failure of the second
    // takes back the first.
    EXPECT_TRUE(row(QStringLiteral("late")).isEmpty());
    EXPECT_FALSE(dialogs.texts().contains("Welcome to Quillmont. Log to Your new account."));
    EXPECT_TRUE(state.Investor.snapshot()->login.isEmpty()) << "nothing copied";
    EXPECT_EQ(finished, 0);

    // Offline: "Continue" does nothing.
    testing_support::fakes().internet.setOnline(false);
    clearMessages();
    // When offline the handler gives no status at all, in contrast to the Failed above, and shows
    // no message.
    EXPECT_EQ(testing_support::handled([&] { return second->Label3Click(); }), std::nullopt);
    EXPECT_TRUE(dialogs.texts().isEmpty());
    testing_support::fakes().internet.setOnline(true);
    second->cancel.caption->click();
    EXPECT_EQ(returned, 1);
    // Cancelling must empty the password field, since the window object lives on in forms.
    EXPECT_TRUE(second->EditPassword->text().isEmpty());
}

} // namespace registration_chain_test
