// The identity-verification wizard as the program wires it, offscreen with
// the camera double and a scripted file chooser: the account "vera" runs the
// five steps, its row then holds the pictures and the enciphered data with
// the state "waiting"; a lost connection or leaving the countdown stores
// nothing; the questionnaire window and the refusal notice.
#include "app/all_windows.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/memo_text.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "onboarding/bank_account_page.h"
#include "onboarding/camera_window.h"
#include "onboarding/date_field.h"
#include "onboarding/general_agreement_window.h"
#include "onboarding/id_document_page.h"
#include "onboarding/origin_of_funds_page.h"
#include "onboarding/photo_preview_window.h"
#include "onboarding/questionnaire_cards.h"
#include "onboarding/questionnaire_page.h"
#include "onboarding/questionnaire_window.h"
#include "onboarding/selfie_capture_frame.h"
#include "onboarding/verification_decision.h"
#include "onboarding/verification_upload.h"
#include "onboarding/verification_refused_window.h"
#include "core/investor_pictures.h"
#include "platform/camera_panel.h"
#include "shell/account_settings_window.h"
#include "shell/product_hub_window.h"
#include "support/camera_double.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/window_input.h"
#include "verification_request.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using testing_support::fakes;

namespace {

// The plain account name. The helpers of testDb take it as it stands, while the in-memory state
// and the direct row queries use investor::loginKey(kVera).
const QString kVera = QStringLiteral("vera");

// Builds a complete program state for each test and supplies the wizard's steps as helpers. The
// helpers depend on order: startWizard sets `capture` and hands the pages their database,
// passStepOne needs step 1 in front, passStepsTwoToFour needs the bank page, and
// takeSelfieAndCountDown needs the capture page.
class Wizard : public ::testing::Test {
protected:
    // The fakes and ProgramState::current() outlive a single test, so the state is rebuilt here
    // from the start. The windows are registered before TForm7 is asked for, and the investor is
    // in place before that window is shown.
    void SetUp() override {
        fakes().reset();
        testing_support::CameraDouble::install(
            {{QStringLiteral("Test camera"), testing_support::CameraDouble::StandardDevice()}});
        testDb.configure(database);
        registerAllWindows(forms, database);
        ProgramState& state = ProgramState::current();
        formNamesAndMarkers(state);
        state.Options.update([](ROptions& o) {
            // The limit is in megabytes and is itself refused: with the value 1, a file of exactly
            // 1048576 bytes is turned down by the picture limit test.
            o.MaxFileSize = *Decimal::parse(u"1");
            // Only the euro account is open for registration, which is why the funds page shows
            // [EUR] and column c77 ends up holding "EUR".
            o.CanRegisterUSDAccount = QStringLiteral("tssOff");
            o.CanRegisterEURAccount = QStringLiteral("tssOn");
        });
        RInvestor r;
        r.login = investor::loginKey(kVera);
        // The state is kept enciphered in memory as it is in the row, so tests compare it with
        // Encipher(...) and never with the plain word.
        r.IsVerified = Encipher(QStringLiteral("false"));
        state.Investor.replace(r);
        window = forms.get<TForm7>();
        window->show();
    }
    // Puts back what the next test would otherwise inherit: the camera double, the connection (a
    // test may end while offline) and the investor in the shared program state. The windows go
    // here too, while the database they point to still exists.
    void TearDown() override {
        testing_support::CameraDouble::uninstall();
        fakes().internet.setOnline(true);
        database.clearWindows();
        forms.clear();
        ProgramState::current().Investor.replace(RInvestor{});
    }
    // Gives null when the page in front is of another type, so after a change of page the frame's
    // name is asserted before the result is used.
    template <class T>
    T* page() {
        return dynamic_cast<T*>(window->Pages->currentWidget());
    }
    // The wizard's pages work on this test's database and folders.
    void startWizard() {
        // The wizard is opened first, and then its pages are looked up by object name among the
        // window's children. Renaming a frame object breaks this lookup.
        window->IdentityVerification();
        for (const char* name : {"Frame231", "Frame651", "Frame261", "Frame1661"}) {
            auto* p = window->findChild<VerificationPage*>(QString::fromLatin1(name));
            p->database = &database;
            p->forms = &forms;
        }
        // The capture page keeps its database and forms in a context, so it is set apart from the
        // four pages above. The photo folder lies in the temporary directory, so selfies vanish
        // with the test.
        capture = window->findChild<TFrame167*>(QStringLiteral("Frame1671"));
        capture->context.database = &database;
        capture->context.forms = &forms;
        capture->context.photoFolder = dir.filePath(QStringLiteral("photos"));
    }
    // Writes a small picture of a single colour and returns its full path. Different colours give
    // different stored texts, so a test can tell whose picture a column holds. Calling it again
    // with the same name overwrites the file.
    QString jpeg(const QString& name, QRgb colour) {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        image.save(path, "JPG", 100);
        return path;
    }
    // Reads one column of vera's row straight from the database, not from the client's copy. The
    // text comes back as stored, so enciphered columns still need Decipher.
    QString column(const QString& c) { return testDb.investorColumns(kVera, c).value(0); }
    // The settings window closed; this client's copy of the state and the
    // icons of the settings window and the hub say that a request waits.
    void expectClosedWithTheRequestWaiting() {
        EXPECT_FALSE(window->isVisible()) << "the settings window closes";
        // Comparing enciphered texts works because Encipher gives the same result for the same
        // word.
        EXPECT_EQ(ProgramState::current().Investor.snapshot()->IsVerified, Encipher(QStringLiteral("waiting")));
        // isHidden asks for the icon's own flag. isVisible would be false for both icons here,
        // since the window around them has closed.
        EXPECT_FALSE(window->Image17->isHidden());
        EXPECT_TRUE(window->Image12->isHidden());
        EXPECT_FALSE(forms.get<TForm73>()->Image17->isHidden());
        EXPECT_TRUE(forms.get<TForm73>()->Image12->isHidden());
    }
    // Steps 1 to 4 filled and passed; the capture page in front.
    void runStepsOneToFour() {
        startWizard();
        passStepOne();
        // A failed ASSERT inside passStepOne returns from that helper only. Without this check the
        // next steps would run on a page that is not there.
        if (HasFatalFailure()) return;
        passStepsTwoToFour();
    }
    // Step 1 filled and passed; the bank account page in front.
    void passStepOne() {
        // Fills in the page as a user would, through the file chooser and typed dates, and asserts
        // at the end that the wizard moved on. Both pictures are stored as soon as they are
        // chosen, not when the step is passed.
        auto* id = page<TFrame23>();
        ASSERT_NE(id, nullptr);
        // The chooser's answer has to be queued before the click, because the click opens the
        // chooser and takes the answer at once.
        fakes().dialogs.chooseNext(jpeg(QStringLiteral("front.jpg"), qRgb(200, 20, 20)));
        id->OpenFront.caption->click();
        fakes().dialogs.chooseNext(jpeg(QStringLiteral("back.jpg"), qRgb(20, 200, 20)));
        id->Image7->click();  // a status icon opens its row's picker too
        // Image6 is the tick of the front row, so this checks the picture chosen first, not the
        // one just picked for the back.
        EXPECT_FALSE(id->Image6->isHidden()) << "stored: the tick";
        id->Edit3->setText(QStringLiteral("Salzburg"));
        id->Edit4->setText(QStringLiteral("P7654321"));
        id->Edit5->setText(QStringLiteral("Salzburg office"));
        // Both dates typed over the preset one: select it, type the new one.
        EXPECT_EQ(id->DatePicker1->date(), platform::Now().date());
        QTest::keyClick(id->DatePicker1->edit, Qt::Key_A, Qt::ControlModifier);
        // Day and month are typed without leading zeros, day first: "4.3.1991" must be read as 4
        // March 1991, not 3 April.
        QTest::keyClicks(id->DatePicker1->edit, QStringLiteral("4.3.1991"));
        QTest::keyClick(id->DatePicker2->edit, Qt::Key_A, Qt::ControlModifier);
        // Counted from the current date, so it stays in the future whenever the test runs; a fixed
        // date would pass one day.
        QTest::keyClicks(id->DatePicker2->edit, DateField::Text(platform::Now().date().addDays(400)));
        EXPECT_EQ(id->DatePicker1->date(), QDate(1991, 3, 4));
        testing_support::handled([&] { return id->Label6Click(); });
        id->NextCommand.caption->click();
        // If the page refuses to go on, the failure prints the messages it showed, which name the
        // field at fault.
        ASSERT_EQ(window->currentFrame(), QStringLiteral("frame651")) << fakes().dialogs.texts().join("|").toStdString();
    }
    // Passes the bank, funds and questionnaire pages, and on the way provokes the refusals of each
    // one. After every refusal it checks that the wizard has not moved, or mends the input and
    // goes on.
    void passStepsTwoToFour() {
        auto* bank = page<TFrame65>();
        EXPECT_EQ(bank->BankCaption->text(), QStringLiteral("Your bank"));
        fakes().dialogs.chooseNext(jpeg(QStringLiteral("statement.jpg"), qRgb(20, 20, 200)));
        bank->OpenStatement.caption->click();
        bank->Edit1->setText(QStringLiteral("Alpine Bank"));
        bank->Edit2->setText(QStringLiteral("Main Square 1, Austria"));
        // The fake keeps every message since it was last cleared. Emptying it before an action
        // lets the next check demand exactly the messages of that action.
        fakes().dialogs.clear();
        // A space empties the whole field, not only the part after it, so the full number has to
        // be entered again below.
        bank->Edit3->setText(QStringLiteral("AT61 1904"));
        EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("No space please")});
        EXPECT_TRUE(bank->Edit3->text().isEmpty());
        bank->Edit3->setText(QStringLiteral("AT611904300234573201"));
        bank->Edit5->setText(QStringLiteral("Vera Newcomer"));
        bank->NextCommand.caption->click();
        ASSERT_EQ(window->currentFrame(), QStringLiteral("frame261"));

        auto* funds = page<TFrame26>();
        EXPECT_EQ(funds->CurrencyTag->text(), QStringLiteral("[EUR]"));
        QTest::keyClicks(funds->Edit1, QStringLiteral("Teacher"));
        QTest::keyClicks(funds->Edit4, QStringLiteral("Savings"));
        // Each consent box answers for its own text: the one left unticked is named.
        const struct {
            // Each row names the box to leave unticked and the message it must cause. If two boxes
            // had their texts swapped, ticking all of them would not reveal it.
            QCheckBox* unticked;
            const char* message;
        } consents[] = {{funds->CheckBox3, "Please, confirm that You accept cryptocurrency storage rules"},
                        {funds->CheckBox2, "Please, confirm that You accept fees"},
                        {funds->CheckBox1, "Please, confirm that funds are free and clear"}};
        for (const auto& c : consents) {
            // Clicks only the boxes whose state is wrong for this round. In round one boxes 1 and
            // 2 are clicked and 3 stays empty; in round two box 1 stays ticked, 2 is cleared and 3
            // is ticked; in round three 1 is cleared and 2 is ticked. The click lands 6 pixels
            // from the left edge, on the box itself, because the middle of a wide widget may lie
            // beyond its text.
            for (QCheckBox* b : {funds->CheckBox1, funds->CheckBox2, funds->CheckBox3})
                if (b->isChecked() == (b == c.unticked)) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
            fakes().dialogs.clear();
            QTest::mouseClick(funds->NextCommand.caption, Qt::LeftButton);
            EXPECT_EQ(fakes().dialogs.texts(), QStringList{QString::fromLatin1(c.message)});
            ASSERT_EQ(window->currentFrame(), QStringLiteral("frame261"));
        }
        // The last round left only CheckBox1 empty, so this one click completes the three
        // consents.
        QTest::mouseClick(funds->CheckBox1, Qt::LeftButton, {}, QPoint(6, funds->CheckBox1->height() / 2));
        funds->NextCommand.caption->click();
        ASSERT_EQ(window->currentFrame(), QStringLiteral("frame1661"));

        auto* questions = page<TFrame166>();
        // Both cards fit the page's width: no sideways scrolling, every
        // caption within the page.
        for (int card = 0; card < 2; ++card) {
            questions->Cards->showCard(card);
            // Lets the layout of the card just shown settle. Before that, widths and scroll bars
            // could still be those of an earlier state.
            QCoreApplication::processEvents();
            for (QScrollArea* area : questions->findChildren<QScrollArea*>()) {
                // Areas on the card that is not showing are skipped, since their geometry need not
                // be up to date.
                if (!area->isVisible()) continue;
                EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << "card " << card;
                EXPECT_LE(area->widget()->width(), area->viewport()->width()) << "card " << card;
            }
            for (QWidget* w : questions->Cards->findChildren<QWidget*>()) {
                if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w))) continue;
                // A widget's position counts from its own parent, so it is mapped to the page
                // before its right edge is compared with the page's width.
                const QRect r(w->mapTo(questions, QPoint(0, 0)), w->size());
                EXPECT_LE(r.right(), questions->width()) << "card " << card << " " << w->objectName().toStdString();
            }
        }
        questions->Cards->showCard(0);
        fakes().dialogs.clear();
        // With neither card confirmed, one click must report both and not stop at the first.
        questions->NextCommand.caption->click();
        EXPECT_EQ(fakes().dialogs.texts(), (QStringList{"Please confirm data on card WHO AM I",
                                                        "Please confirm data on card MY SKILLS"}));
        EXPECT_EQ(window->currentFrame(), QStringLiteral("frame1661"));
        questions->Cards->whoConfirmed->setChecked(true);
        questions->Cards->skillsConfirmed->setChecked(true);
        questions->NextCommand.caption->click();
        ASSERT_EQ(window->currentFrame(), QStringLiteral("frame1671"));
    }
    // "Take a selfie", "Finish verification" and the countdown's ticks: five
    // seconds, then a frame a second.
    void takeSelfieAndCountDown() {
        // Leads from the selfie to the end of the upload without waiting. The timers are only
        // checked for their state and interval, and their handlers are called directly, which
        // spares the real seconds.
        capture->Take.caption->click();
        ASSERT_FALSE(capture->ProfilePhotoPath.isEmpty());
        // isVisibleTo tells whether the button would show within the page, whatever the state of
        // the window around it.
        ASSERT_TRUE(capture->Finish.caption->isVisibleTo(capture));
        capture->Finish.caption->click();
        ASSERT_TRUE(capture->Timer1->isActive());
        EXPECT_EQ(capture->Timer1->interval(), 5000);
        EXPECT_EQ(capture->Timer2->interval(), 1000);
        // The first timer's handler ends the waiting time and starts the second timer, so it must
        // run before any tick of Timer2.
        testing_support::handled([&] { return capture->Timer1Timer(); });
        EXPECT_TRUE(capture->Timer2->isActive());
        // Six ticks see the countdown through to its end, though only five frames are stored. The
        // lost connection test makes five ticks and then calls FinishVerification itself.
        for (int tick = 0; tick < 6; ++tick) testing_support::handled([&] { return capture->Timer2Timer(); });
    }

    // Members are destroyed in reverse order: the forms go before the database their pages point
    // to, and the database goes before the test database it was configured from.
    testing_support::TestDatabase testDb;
    db::Database database;
    platform::Forms forms;
    // Neither pointer owns anything: `window` comes from `forms`, and `capture` is a child of that
    // window and stays null until startWizard has run.
    TForm7* window = nullptr;
    TFrame167* capture = nullptr;
    QTemporaryDir dir;
};

} // namespace

// The undisturbed run from step 1 to the stored request. It checks the row, the files on disk, the
// client's copy of the state, the icons, and the answer to a second attempt.
TEST_F(Wizard, FiveStepsStorePicturesDataAndTheWaitingState) {
    runStepsOneToFour();
    EXPECT_TRUE(fakes().dialogs.texts().last().startsWith(QStringLiteral("Now we will turn on Your camera")));
    EXPECT_EQ(capture->Settings->ComboBoxFormat->currentText(), QStringLiteral("640x480 24bpp"))
        << "the last 640 x 480 format runs";
    EXPECT_TRUE(capture->Take.isEnabled());
    fakes().dialogs.clear();
    takeSelfieAndCountDown();
    // The saved selfie and its folder are its owner's only.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfo selfieFile(capture->ProfilePhotoPath);
    // The owner's execute right is added to the mask for the file only. The folder below is
    // checked without it, because a folder cannot be entered without that right.
    EXPECT_EQ(selfieFile.permissions() & (others | QFileDevice::ExeOwner), QFileDevice::Permissions());
    EXPECT_TRUE(selfieFile.permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(QFileInfo(selfieFile.absolutePath()).permissions() & others, QFileDevice::Permissions());
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{QStringLiteral("We turned off Your camera. Your identity verification request has been "
                                         "sent. Please, wait for answer. Thank You")});
    EXPECT_FALSE(window->isVisible()) << "the settings window closes";

    // The nine picture columns: c34 and c35 hold the two sides of the ID, c80 the bank statement,
    // c36 the selfie, and c179 to c183 the countdown frames.
    for (const char* c : {"c34", "c35", "c80", "c36", "c179", "c180", "c181", "c182", "c183"}) {
        const QString text = column(QString::fromLatin1(c));
        ASSERT_FALSE(text.isEmpty()) << c;
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // The stored text is broken into lines of 76 characters with CRLF between them. A full
        // first line shows that the wrapping is in place.
        EXPECT_EQ(lines.first().size(), 76) << c;
        EXPECT_FALSE(PictureFromText(text).isNull()) << c;
    }
    // The selfie is picture 1; the frames 2..6, the first of them in c183.
    using testing_support::CameraDouble;
    // The frames are stored backwards: picture n goes to column 185 - n, so 2 lands in c183 and 6
    // in c179. The double gives each picture its own red value, which tells them apart; the
    // tolerance of 6 allows for small colour changes in encoding.
    EXPECT_NEAR(qRed(PictureFromText(column("c183")).pixel(4, 4)), CameraDouble::redOf(2), 6);
    EXPECT_NEAR(qRed(PictureFromText(column("c179")).pixel(4, 4)), CameraDouble::redOf(6), 6);
    EXPECT_EQ(Decipher(column("c33")), "waiting");
    EXPECT_EQ(Decipher(column("c38")), "Salzburg");
    EXPECT_EQ(Decipher(column("c37")), identity::DateText(QDate(1991, 3, 4)));
    EXPECT_EQ(Decipher(column("c39")), "Identity card");
    EXPECT_EQ(Decipher(column("c77")), "EUR");
    EXPECT_EQ(Decipher(column("c78")), "AT611904300234573201");
    EXPECT_EQ(Decipher(column("c74")), "Teacher");
    // The steps above never touch this choice, so the value the page was preset with is what must
    // be stored.
    EXPECT_EQ(Decipher(column("c73")), "from 10 000 to 50 000");
    // Compared without Decipher: this column holds the TR value of the program state just as it
    // is.
    EXPECT_EQ(column("c56"), ProgramState::current().sc.snapshot()->TR);
    EXPECT_FALSE(column("c175").isEmpty());

    EXPECT_FALSE(window->Image17->isHidden());
    EXPECT_TRUE(window->Image12->isHidden());
    EXPECT_FALSE(forms.get<TForm73>()->Image17->isHidden());
    EXPECT_EQ(ProgramState::current().Investor.snapshot()->IsVerified, Encipher(QStringLiteral("waiting")));
    fakes().dialogs.clear();
    // A second attempt is stopped before the wizard opens. This wording, "has been sent", differs
    // from the "has already been sent" shown when a request turns up during a run.
    window->IdentityVerification();
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{QStringLiteral("Your identity verification request has been sent, please wait for answer")});
}

// The investor's other client (its own state and connections) sends a
// request while the wizard runs here: finishing here stores nothing of this
// run, neither pictures nor data nor the state, says that the request was
// sent already, and this client's copy and icons follow the stored state.
TEST_F(Wizard, ARequestSentFromAnotherClientMeanwhileIsNotWrittenOver) {
    runStepsOneToFour();
    db::Database otherDatabase;
    ProgramState other;
    ASSERT_TRUE(testDb.connectClient(otherDatabase, other));
    const QString login = investor::loginKey(kVera);
    // The date differs from the 4.3.1991 typed into the wizard, so the two requests can be told
    // apart in the row.
    ASSERT_NO_FATAL_FAILURE(apptest::sendAnotherClientsRequest(otherDatabase, login, ProgramState::current().sc.snapshot()->TR,
                                                               QStringLiteral("02.02.1992")));
    otherDatabase.releaseConnections();
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    const QString columns = QStringLiteral("c33,c36,c37,c74,c179,c183");
    // The raw row is kept as the yardstick: after this client finishes, state, pictures and data
    // must all equal it. The columns are a sample of each kind.
    const testing_support::StoredRow stored =
        testing_support::storedRow(testDb.open(), investors, columns, QStringLiteral("c1=?"), {login});
    // Makes sure that the other client's request really is in the row; otherwise the comparison
    // after the countdown would prove nothing.
    ASSERT_EQ(stored.value(0), testing_support::Stored::text(Encipher(QStringLiteral("waiting"))));

    fakes().dialogs.clear();
    takeSelfieAndCountDown();
    EXPECT_EQ(testing_support::storedRow(testDb.open(), investors, columns, QStringLiteral("c1=?"), {login}), stored);
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{QStringLiteral("Your identity verification request has already been sent, please wait for answer")});
    expectClosedWithTheRequestWaiting();
}

// The wizard opened here while the state was "false"; the investor's other
// client then sends its request, with its own pictures. A picture chosen
// here afterwards, on step 1 or step 2, replaces none of the request's: the
// page says that the request was sent, the settings window closes, and this
// client's copy and icons follow the stored state.
TEST_F(Wizard, APictureChosenAfterARequestFromAnotherClientIsNotStored) {
    const QString login = investor::loginKey(kVera);
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    const Decimal max = *Decimal::parse(u"1");
    // Both steps store a picture at the moment it is chosen, so each needs its own guard against a
    // request that arrived in between.
    const struct {
        const char* step;
        const char* column;
        bool onStepTwo;
    } cases[] = {{"step 1, front of the ID", "c34", false}, {"step 2, bank statement", "c80", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const QString pictureColumn = QString::fromLatin1(c.column);
        // The round before leaves the state "waiting" and the window closed. Row, in-memory copy,
        // icons and window are all put back, since startWizard would be refused while a request
        // waits.
        ASSERT_TRUE(testDb.setInvestorColumn(kVera, QStringLiteral("c33"), Encipher(QStringLiteral("false"))));
        ProgramState::current().Investor.update([](RInvestor& r) { r.IsVerified = Encipher(QStringLiteral("false")); });
        verification::ShowStateIcons(forms, Encipher(QStringLiteral("false")), ProgramState::current().sc.snapshot()->TR);
        window->show();
        startWizard();
        if (c.onStepTwo) ASSERT_NO_FATAL_FAILURE(passStepOne());
        ASSERT_EQ(window->currentFrame(), c.onStepTwo ? QStringLiteral("frame651") : QStringLiteral("frame231"));

        // The other client chooses its picture and sends its request.
        const QString theirPicture = jpeg(QStringLiteral("theirs.jpg"), qRgb(0, 0, 200));
        {
            // The block ends the other client's life before this client acts, so only what it
            // stored in the database can have an effect.
            db::Database otherDatabase;
            ProgramState other;
            ASSERT_TRUE(testDb.connectClient(otherDatabase, other));
            // The picture has to be stored before the request is sent, because once the state is
            // "waiting" a chosen picture is refused, which is the very rule under test.
            ASSERT_EQ(identity::StoreChosenPicture(otherDatabase, login, pictureColumn, theirPicture, max),
                      identity::PictureStore::Stored);
            ASSERT_NO_FATAL_FAILURE(
                apptest::sendAnotherClientsRequest(otherDatabase, login, ProgramState::current().sc.snapshot()->TR));
            otherDatabase.releaseConnections();
        }
        const QString columns = QStringLiteral("c33,") + pictureColumn;
        const testing_support::StoredRow stored =
            testing_support::storedRow(testDb.open(), investors, columns, QStringLiteral("c1=?"), {login});
        ASSERT_EQ(stored.value(0), testing_support::Stored::text(Encipher(QStringLiteral("waiting"))));
        QFile theirFile(theirPicture);
        ASSERT_TRUE(theirFile.open(QIODevice::ReadOnly));
        // Value 1 is the picture column, following the order in `columns`. It must hold the other
        // client's picture, so that the later comparison would notice a replacement.
        ASSERT_EQ(stored.value(1), testing_support::Stored::text(PictureText(theirFile.readAll())));

        // Here, still on the page opened before: a picture is chosen.
        fakes().dialogs.clear();
        fakes().dialogs.chooseNext(jpeg(QStringLiteral("mine.jpg"), qRgb(200, 200, 20)));
        // Each page has its own tick for the picture row, Image6 for the front of the ID and
        // Image5 for the statement; it must stay hidden in both cases.
        platform::ClickLabel* tick = nullptr;
        if (c.onStepTwo) {
            auto* bank = page<TFrame65>();
            tick = bank->Image5;
            bank->OpenStatement.caption->click();
        } else {
            auto* id = page<TFrame23>();
            tick = id->Image6;
            id->OpenFront.caption->click();
        }
        EXPECT_EQ(testing_support::storedRow(testDb.open(), investors, columns, QStringLiteral("c1=?"), {login}), stored);
        EXPECT_EQ(fakes().dialogs.texts(),
                  QStringList{QStringLiteral("Your identity verification request has already been sent, please wait for answer")});
        // A request already sent is reported as information, not as an error.
        EXPECT_TRUE(fakes().dialogs.messages().value(0).kind == platform::MessageKind::Information);
        EXPECT_TRUE(tick->isHidden()) << "no tick for a picture not stored";
        expectClosedWithTheRequestWaiting();

        // The wizard does not open again over the request.
        fakes().dialogs.clear();
        // The refusal closed the settings window, so it is shown again before the wizard is asked
        // for.
        window->show();
        window->IdentityVerification();
        EXPECT_EQ(fakes().dialogs.texts(),
                  QStringList{QStringLiteral("Your identity verification request has been sent, please wait for answer")});
    }
}

// Four ways a run can end without a request: leaving the page, a camera that stops, a lost
// connection and "Cancel". They share one window and run one after another, so each also shows
// that the attempt before it left the page usable.
TEST_F(Wizard, LostConnectionOrLeavingTheCountdownStoresNothing) {
    runStepsOneToFour();
    // The yardstick for the attempts below: c183 takes the first countdown frame, so it would
    // change if any upload went through.
    const QString before = column("c183");
    // Leaving the page during the countdown stops it.
    capture->Take.caption->click();
    capture->Finish.caption->click();
    // Moves to another page while the first timer is still running; the page must stop both the
    // countdown and the camera.
    window->AboutEntry.caption->click();
    EXPECT_FALSE(capture->countdownRunning());
    EXPECT_FALSE(capture->camera()->isActive());
    EXPECT_EQ(column("c183"), before);
    EXPECT_EQ(Decipher(column("c33")), "false");

    // A camera that stopped giving pictures during the countdown: the frames
    // are missing, it says so and nothing is stored.
    window->Select_Frame(QStringLiteral("frame1671"));
    capture->Take.caption->click();
    capture->Finish.caption->click();
    testing_support::handled([&] { return capture->Timer1Timer(); });
    // The camera stops only after the selfie was saved and the waiting time is over, so the frames
    // alone are missing and the message must not blame the selfie.
    capture->camera()->setActive(false);
    fakes().dialogs.clear();
    for (int tick = 0; tick < 6; ++tick) testing_support::handled([&] { return capture->Timer2Timer(); });
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{TFrame167::UploadRefusal(verification::UploadStatus::NoFrames)});
    EXPECT_FALSE(fakes().dialogs.texts().value(0).contains(QStringLiteral("selfie"))) << "the selfie was saved";
    EXPECT_EQ(Decipher(column("c33")), "false");
    EXPECT_EQ(column("c183"), before);

    // The connection lost inside the upload: an error, nothing stored, the page stays.
    window->Select_Frame(QStringLiteral("frame1671"));
    capture->Take.caption->click();
    capture->Finish.caption->click();
    testing_support::handled([&] { return capture->Timer1Timer(); });
    // Five ticks collect the frames while still online. The connection is cut only then, so the
    // failure happens in the upload itself and not earlier.
    for (int tick = 0; tick < 5; ++tick) testing_support::handled([&] { return capture->Timer2Timer(); });
    fakes().dialogs.clear();
    fakes().internet.setOnline(false);
    capture->FinishVerification();
    fakes().internet.setOnline(true);
    EXPECT_EQ(fakes().dialogs.texts().size(), 1);
    EXPECT_TRUE(fakes().dialogs.messages().value(0).kind == platform::MessageKind::Error);
    EXPECT_EQ(Decipher(column("c33")), "false");
    EXPECT_EQ(column("c183"), before);
    EXPECT_EQ(window->currentFrame(), QStringLiteral("frame1671"));
    // The "Take" button is back, so the investor can start over from the same page.
    EXPECT_TRUE(capture->Take.caption->isVisibleTo(capture));

    // "Cancel": its message, nothing stored.
    fakes().dialogs.clear();
    capture->Cancel.caption->click();
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{QStringLiteral(
                  "We turned off Your camera. Your identity verification request has been canceled.")});
    EXPECT_EQ(Decipher(column("c33")), "false");
}

TEST_F(Wizard, PicturesOverTheLimitAndMissingFilesBlockStepOne) {
    startWizard();
    auto* id = page<TFrame23>();
    const QString big = dir.filePath(QStringLiteral("exact.jpg"));
    {
        // The inner block closes the file, which writes out its content before the page looks at
        // its size.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 1048576 bytes are 1024 x 1024, exactly the limit of 1 MB. Since the limit is exclusive,
        // this is the smallest size that must be refused.
        f.write(QByteArray(1048576, 'x'));
    }
    fakes().dialogs.clear();
    fakes().dialogs.chooseNext(big);
    id->OpenFront.caption->click();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Select file with size < 1 MB")});
    EXPECT_EQ(id->Edit1->text(), big) << "the path stays";
    EXPECT_TRUE(id->Image6->isHidden()) << "no tick for a refused picture";
    // A typed path to a file that does not exist. Text in the field is not enough to pass the
    // step, for this row or for the refused front picture.
    id->Edit2->setText(dir.filePath(QStringLiteral("typed.jpg")));
    id->Edit3->setText(QStringLiteral("Salzburg"));
    id->Edit4->setText(QStringLiteral("P1"));
    id->Edit5->setText(QStringLiteral("Office"));
    id->DatePicker1->setDate(QDate(1990, 1, 1));
    id->DatePicker2->setDate(platform::Now().date().addDays(100));
    fakes().dialogs.clear();
    id->NextCommand.caption->click();
    // All other fields are filled in, so exactly the two picture messages remain, and both come
    // from a single click.
    EXPECT_EQ(fakes().dialogs.texts(), (QStringList{QStringLiteral("Please, select front of government ID"),
                                                    QStringLiteral("Please, select back of government ID")}));
    EXPECT_EQ(window->currentFrame(), QStringLiteral("frame231"));
}

TEST_F(Wizard, CaptureWithoutCameraAndTheSettingsRows) {
    // Replaces the camera installed by SetUp with an empty list, before the wizard is started.
    testing_support::CameraDouble::install({});
    startWizard();
    // Goes straight to the capture page, past the four steps, which do not matter here. Without a
    // camera the page opens quietly and leaves only "Cancel" to use.
    window->Select_Frame(QStringLiteral("frame1671"));
    EXPECT_EQ(capture->Settings->ComboBoxCamera->count(), 0);
    EXPECT_FALSE(capture->Take.isEnabled());
    EXPECT_FALSE(capture->Finish.caption->isVisibleTo(capture));
    EXPECT_TRUE(capture->Cancel.caption->isVisibleTo(capture));
    EXPECT_FALSE(capture->Settings->ComboBoxFormat->isEnabled());
    EXPECT_TRUE(fakes().dialogs.texts().isEmpty());
    window->AboutEntry.caption->click();

    testing_support::CameraDouble::install(
        {{QStringLiteral("Test camera"), testing_support::CameraDouble::StandardDevice()}});
    // From here on the settings panel is tested alone with its own camera double, outside the
    // wizard.
    platform::CameraSettingsPanel panel;
    testing_support::CameraDouble camera;
    panel.attach(&camera, nullptr);
    panel.SetDevices();
    testing_support::handled([&] { return panel.ComboBoxCameraChange(); });
    QStringList entries;
    for (int i = 0; i < panel.ComboBoxFormat->count(); ++i) entries << panel.ComboBoxFormat->itemText(i);
    EXPECT_EQ(entries, (QStringList{"320x240 30Hz 24bpp", "640x480 30Hz 24bpp", "640x480 24bpp", "1280x720 15Hz 16bpp"}));
    // Two formats are 640x480, at index 1 and index 2; the later one is chosen, so the index must
    // be 2.
    EXPECT_EQ(panel.ComboBoxFormat->currentIndex(), 2);
    EXPECT_TRUE(camera.isActive());
    // The rows are indexed by the CameraProperty value. The four picked here cover every
    // combination: automatic and manual, automatic only, manual only, and not supported.
    const auto& brightness = panel.rows[size_t(platform::CameraProperty::Brightness)];
    const auto& gain = panel.rows[size_t(platform::CameraProperty::Gain)];
    const auto& zoom = panel.rows[size_t(platform::CameraProperty::Zoom)];
    const auto& hue = panel.rows[size_t(platform::CameraProperty::Hue)];
    EXPECT_TRUE(brightness.automatic->isEnabled());
    EXPECT_FALSE(gain.automatic->isEnabled()) << "auto only";
    EXPECT_FALSE(gain.slider->isEnabled()) << "automatic: no manual value";
    EXPECT_FALSE(zoom.automatic->isEnabled()) << "manual only";
    EXPECT_TRUE(zoom.slider->isEnabled());
    EXPECT_FALSE(hue.caption->isEnabled()) << "unsupported";
    // Moving the slider reaches the camera at once. The defaults button works in both directions:
    // the camera goes back from 30 to 10 and the slider follows.
    zoom.slider->setValue(30);
    EXPECT_EQ(camera.value(platform::CameraProperty::Zoom), 30);
    panel.ButtonDefaultValues->click();
    EXPECT_EQ(camera.value(platform::CameraProperty::Zoom), 10);
    EXPECT_EQ(zoom.slider->value(), 10);
}

// Follows the questionnaire window through a refused close, an unconfirmed submission, a stored
// one, and one without a connection.
TEST_F(Wizard, QuestionnaireWindowStoresOrOffersAWayOut) {
    auto* q = forms.get<TForm66>();
    q->database = &database;
    q->show();
    EXPECT_FALSE(q->close()) << "no close before a submission";
    EXPECT_TRUE(q->isVisible());
    fakes().dialogs.clear();
    q->SubmitCommand.image->click();
    // One message for each card that is not confirmed yet.
    EXPECT_EQ(fakes().dialogs.texts().size(), 2);
    for (int i = 0; i < 5; ++i) q->Cards->boxes[size_t(i)]->setChecked(true);
    q->Cards->whoConfirmed->setChecked(true);
    q->Cards->skillsConfirmed->setChecked(true);
    fakes().dialogs.clear();
    q->SubmitCommand.caption->click();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Thank You for Your answers")});
    EXPECT_FALSE(q->isVisible());
    EXPECT_EQ(Decipher(column("c172")), "3");

    // Offline: it says so and lets the investor leave without storing.
    q->show();
    // Index 4 is the last of the five boxes ticked above, so the answers shown on reopening are
    // those of the stored submission.
    EXPECT_TRUE(q->Cards->boxes[4]->isChecked()) << "the newest answers load";
    q->Cards->whoConfirmed->setChecked(true);
    q->Cards->skillsConfirmed->setChecked(true);
    fakes().internet.setOnline(false);
    // The "yes" is queued before the click, because the window asks its question while the click
    // is being handled.
    fakes().dialogs.answerNext(true);
    q->SubmitCommand.caption->click();
    EXPECT_EQ(fakes().dialogs.questions().size(), 1);
    EXPECT_FALSE(q->isVisible());
}

TEST_F(Wizard, RefusalStartsTheWizardAgainAtStepOne) {
    // The refusal is set in the row and in the client's copy, so both agree before the notice is
    // shown.
    testDb.setInvestorColumn(kVera, QStringLiteral("c33"), Encipher(QStringLiteral("confirm_false")));
    ProgramState::current().Investor.update([](RInvestor& r) { r.IsVerified = Encipher(QStringLiteral("confirm_false")); });
    auto* notice = forms.get<TForm39>();
    notice->show();
    // Closing the notice is what turns "confirm_false" back into "false" in the row; the wizard
    // then opens from the beginning.
    notice->closeCommand.caption->click();
    EXPECT_EQ(Decipher(column("c33")), "false");
    window->IdentityVerification();
    EXPECT_EQ(window->currentFrame(), QStringLiteral("frame231"));
}

// The two windows no command opens are built at start-up all the same.
TEST_F(Wizard, CameraWindowAndGeneralAgreementAreBuiltAtStartUp) {
    QStringList logged;
    platform::setActivityLogger([&](const QString& s) { logged << s; });
    const QString selfieBefore = column("c36");
    // No command leads to this window, so it is fetched by its object name, and the cast checks
    // that the name belongs to the right type.
    auto* cam = qobject_cast<TForm59*>(forms.byName(QStringLiteral("Form59")));
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->camera(), nullptr) << "no camera before the first showing";
    cam->show();
    EXPECT_EQ(cam->Cards->currentWidget(), cam->CameraCard);
    ASSERT_NE(cam->camera(), nullptr);
    EXPECT_TRUE(cam->camera()->isActive()) << "the last 640 x 480 format runs";
    EXPECT_TRUE(cam->Take.isEnabled());
    EXPECT_FALSE(cam->Show.isEnabled());
    cam->settingsEntry.caption->click();
    EXPECT_EQ(cam->Cards->currentWidget(), cam->Settings);
    EXPECT_EQ(cam->Settings->ComboBoxFormat->currentText(), QStringLiteral("640x480 24bpp"));
    cam->cameraEntry.image->click();
    EXPECT_EQ(cam->Cards->currentWidget(), cam->CameraCard);
    QStringList modal;
    // Takes the place of a modal dialog's own loop: it notes which dialog was to open and returns
    // at once, so the "Show" click below does not block.
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        modal << d->objectName();
        return 0;
    });
    cam->Take.caption->click();
    // "Show" becomes available only once there is a picture to show.
    EXPECT_TRUE(cam->Show.isEnabled());
    EXPECT_FALSE(cam->snapshot.isNull());
    cam->Show.caption->click();
    EXPECT_EQ(modal, QStringList{"Form25"});
    cam->closeEntry.caption->click();
    EXPECT_FALSE(cam->isVisible());
    EXPECT_FALSE(cam->camera()->isActive());
    // The list is exact: switching between the settings and the camera card above adds no entry.
    EXPECT_EQ(logged, (QStringList{"Camera window opened", "Camera - Take selfie command", "Camera - Show selfie command",
                                   "Camera - Close command"}));
    EXPECT_EQ(column("c36"), selfieBefore) << "a picture taken here is not stored";

    logged.clear();
    auto* agreement = qobject_cast<TForm67*>(forms.byName(QStringLiteral("Form67")));
    ASSERT_NE(agreement, nullptr);
    agreement->show();
    EXPECT_EQ(agreement->windowTitle(), QStringLiteral("General agreement"));
    EXPECT_EQ(logged, QStringList{"General agreement window opened"});
    agreement->closeEntry.caption->click();
    EXPECT_FALSE(agreement->isVisible());
    // Both callbacks refer to local lists of this test, so they are removed before those lists go
    // out of scope.
    fakes().dialogs.setModalHandler(nullptr);
    platform::setActivityLogger(nullptr);
}
