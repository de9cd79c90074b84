// Identity verification: the checks of steps 1 to 3 with their messages in
// order, the picture size limit, the questionnaire's risk level and store,
// and the upload that ends a run, each written whole or not at all.
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/investor_pictures.h"
#include "core/memo_text.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "devdb/seed.h"
#include "onboarding/date_field.h"
#include "onboarding/identity_checks.h"
#include "onboarding/picture_picker.h"
#include "onboarding/questionnaire.h"
#include "onboarding/questionnaire_cards.h"
#include "onboarding/verification_upload.h"
#include "support/fake_seams.h"
#include "support/test_database.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace identity_verification_test {

using identity::IdStep;

// The step checks get this fixed day instead of the clock, so the cases give the same result
// whenever they run. 2026 is no leap year, so 28 February is the month's last day; the cases with
// a birth on 29 February and the Up key's step into March depend on that.
const QDate kToday(2026, 2, 28);

// The content is plain letters, so a file made here passes or fails by its size and cannot be read
// as a picture. The QFile is closed as it goes out of scope, which writes out its buffer, so a
// caller can measure the size at once.
QString writeFile(const QTemporaryDir& dir, const QString& name, qint64 bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(bytes, 'x'));
    return path;
}

// The red part of the one colour equals `shade`. A test can therefore tell from a single pixel
// which picture ended up in which column.
QImage picture(int shade) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(shade, 255 - shade, 90));
    return image;
}

// Writes a real picture, unlike writeFile. A second call with the same name replaces the file, and
// different shades give different stored texts, so an unwanted overwrite shows up in a comparison.
QString writeJpeg(const QTemporaryDir& dir, const QString& name, int shade = 40) {
    const QString path = dir.filePath(name);
    picture(shade).save(path, "JPG", 100);
    return path;
}

// The baseline that passes the ID step: 35 years old and 400 days of validity on kToday. Each test
// changes as little as it needs, so that the messages come from that change. Nothing here creates
// front.jpg and back.jpg; the two stored flags say that the pictures were taken in.
IdStep completeIdStep() {
    IdStep s;
    s.frontField = QStringLiteral("front.jpg");
    s.backField = QStringLiteral("back.jpg");
    s.frontStored = s.backStored = true;
    s.placeOfBirth = QStringLiteral("Vienna");
    s.idNumber = QStringLiteral("P1234567");
    s.issuedBy = QStringLiteral("Vienna office");
    s.birth = QDate(1990, 5, 1);
    s.validUntil = kToday.addDays(400);
    return s;
}

TEST(IdentityChecks, IdStepMessagesInOrder) {
    const Decimal max = *Decimal::parse(u"1");
    const QString validDate = QStringLiteral("Valid date is not satisfactory");
    const QString minimal = QStringLiteral("Minimal days between today and ID Valid must be 30 days");
    // `expected` is the whole list of messages, so an additional message or a changed order fails
    // the case as well as a wanting one.
    struct Case {
        const char* what;
        std::function<void(IdStep&)> change;
        QStringList expected;
    };
    // Validity gives two separate messages. 30 days ahead passes and 29 gives the minimal-days
    // text alone. A date 10 days past gives both, yet 40 days past gives just the first: the
    // distance counts without its sign, 10 being below 30 and 40 not. For the age, someone born on
    // 29 February 2008 turns 18 on 28 February 2026, while 1 March 2008 is a day short.
    const Case cases[] = {
        {"complete", [](IdStep&) {}, {}},
        {"valid 30 days", [](IdStep& s) { s.validUntil = kToday.addDays(30); }, {}},
        {"valid 29 days", [](IdStep& s) { s.validUntil = kToday.addDays(29); }, {minimal}},
        {"valid 10 days past", [](IdStep& s) { s.validUntil = kToday.addDays(-10); }, {validDate, minimal}},
        {"valid 40 days past", [](IdStep& s) { s.validUntil = kToday.addDays(-40); }, {validDate}},
        {"born 29 Feb, 18 on 28 Feb", [](IdStep& s) { s.birth = QDate(2008, 2, 29); }, {}},
        {"born a day too late", [](IdStep& s) { s.birth = QDate(2008, 3, 1); },
         {QStringLiteral("You can not be younger than 18 years")}},
        {"front not stored in this run", [](IdStep& s) { s.frontStored = false; },
         {QStringLiteral("Please, select front of government ID")}},
        {"nothing filled",
         [](IdStep& s) {
             // Drops the complete values first, then puts the marker for "no file chosen" into
             // both picture fields. Setting the two dates to today shows that an ID valid until
             // today already counts as expired. The list fixes the order: files, texts, validity,
             // age, and the 30 days last.
             s = IdStep{};
             s.frontField = s.backField = identity::NoFile();
             s.birth = kToday;
             s.validUntil = kToday;
         },
         {QStringLiteral("Please, select front of government ID"), QStringLiteral("Please, select back of government ID"),
          QStringLiteral("Please, fill place of birth"), QStringLiteral("Please, fill government ID number"),
          QStringLiteral("Please, fill Issued by"), validDate, QStringLiteral("You can not be younger than 18 years"),
          minimal}},
    };
    for (const Case& c : cases) {
        // A fresh step for each case keeps one case's change from leaking into the next.
        IdStep s = completeIdStep();
        c.change(s);
        EXPECT_EQ(identity::IdStepErrors(s, kToday, max), c.expected) << c.what;
    }
    // The boundary belongs to the allowed side: on the 18th birthday itself the person is old
    // enough.
    EXPECT_TRUE(identity::OldEnough(QDate(2008, 2, 28), kToday));
}

TEST(IdentityChecks, TypedDates) {
    // Accepted forms put the day first and have a four-digit year, with dots, slashes or no
    // separator, and blanks around them do not matter. Refused input gives an invalid QDate, which
    // compares equal to QDate(), so one comparison covers both kinds of row. 29.2.2023 is refused
    // because that year has no such day.
    const struct {
        const char* typed;
        QDate date;
    } cases[] = {{"4. 3. 1991", QDate(1991, 3, 4)},  {"4.3.1991", QDate(1991, 3, 4)},
                 {"04/03/1991", QDate(1991, 3, 4)},  {" 04031991 ", QDate(1991, 3, 4)},
                 {"29.2.2024", QDate(2024, 2, 29)},  {"29.2.2023", QDate()},
                 {"4.3.91", QDate()},                {"1991-03-04", QDate()},
                 {"4.13.1991", QDate()},             {"", QDate()}};
    for (const auto& c : cases) EXPECT_EQ(DateField::Parse(QLatin1String(c.typed)), c.date) << c.typed;
    // The display form drops leading zeros and puts a blank after each dot. The first row above
    // shows that Parse reads this form back, so a date survives being shown and read again.
    EXPECT_EQ(DateField::Text(QDate(1991, 3, 4)), "4. 3. 1991");

    // The field: Up and Down step by a day; an unreadable text is no date,
    // and the step check refuses it.
    DateField field(QStringLiteral("DatePicker1"));
    // Starting on the last day of February makes one step up cross into the next month.
    field.setDate(QDate(2026, 2, 28));
    QTest::keyClick(field.edit, Qt::Key_Up);
    EXPECT_EQ(field.date(), QDate(2026, 3, 1));
    // Selecting the whole text first makes the typed keys replace the old date instead of being
    // added to it. April has 30 days, so the new text names no day.
    QTest::keyClick(field.edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field.edit, QStringLiteral("31.4.2026"));
    EXPECT_FALSE(field.date().isValid());
    IdStep s = completeIdStep();
    s.validUntil = field.date();
    // With both dates invalid the check still reports validity, age and the 30 days: a date that
    // cannot be read fails the rules and does not skip them.
    s.birth = QDate();
    EXPECT_EQ(identity::IdStepErrors(s, kToday, *Decimal::parse(u"1")),
              (QStringList{"Valid date is not satisfactory", "You can not be younger than 18 years",
                           "Minimal days between today and ID Valid must be 30 days"}));
}

TEST(IdentityChecks, FileSizeLimitsAndFieldRules) {
    QTemporaryDir dir;
    const Decimal max = *Decimal::parse(u"1");
    // 1 MB here means 1024 * 1024 = 1048576 bytes. The two files lie on either side of the
    // picker's boundary.
    const QString exact = writeFile(dir, "exact.jpg", 1048576);
    const QString below = writeFile(dir, "below.jpg", 1048575);
    // -1 marks a file that cannot be found and so differs from an empty file's size of 0.
    EXPECT_EQ(identity::FileSize(dir.filePath("missing.jpg")), -1);
    EXPECT_FALSE(identity::PickerAccepts(identity::FileSize(exact), max)) << "exactly the limit is refused";
    EXPECT_TRUE(identity::PickerAccepts(identity::FileSize(below), max));
    EXPECT_EQ(identity::PickerRefusal(max, true), QStringLiteral("Select file with size < 1 MB"));
    EXPECT_EQ(identity::PickerRefusal(max, false), QStringLiteral("Select file with size < 1MB"));

    // A picture over the limit named in the field shows the size message.
    IdStep s = completeIdStep();
    // One byte over the limit. The field now holds a real path, whose size the step check reads
    // from disk. frontStored stays true, so the size message stands alone.
    s.frontField = writeFile(dir, "big.jpg", 1048577);
    EXPECT_EQ(identity::IdStepErrors(s, kToday, max),
              QStringList{QStringLiteral("Front ID file is more than 1 MB. Make smaller photo")});

    identity::BankStep bank{QStringLiteral("Bank"), QStringLiteral("Street 1, Austria"), QStringLiteral("AT61"),
                            QStringLiteral("Demo"), identity::NoFile()};
    EXPECT_TRUE(identity::BankStepErrors(bank).isEmpty()) << "the statement is optional";
    // The step check refuses sizes above the limit, while the picker demands a size below it. The
    // same file of exactly 1 MB therefore passes here and is refused by PickerAccepts.
    bank.statementField = exact;
    EXPECT_TRUE(identity::BankStepErrors(bank).isEmpty()) << "exactly 1 MB is not more than 1 MB";
    // Two faults at once show that they are reported together, the IBAN before the statement.
    bank.statementField = s.frontField;
    bank.iban.clear();
    EXPECT_EQ(identity::BankStepErrors(bank),
              (QStringList{QStringLiteral("Please, enter IBAN"),
                           QStringLiteral("Account statement file is more than 1MB. Make smaller photo")}));

    // The empty braces stand for a step with nothing filled or ticked, which brings up its five
    // messages in order.
    EXPECT_EQ(identity::FundsStepErrors({}),
              (QStringList{QStringLiteral("Please, enter initiall Main business activity"),
                           QStringLiteral("Please, enter origin of BTC balance"),
                           QStringLiteral("Please, confirm that funds are free and clear"),
                           QStringLiteral("Please, confirm that You accept cryptocurrency storage rules"),
                           QStringLiteral("Please, confirm that You accept fees")}));

    // 250 characters is the longest text kept. One more and the whole text is replaced by the
    // message; it is not cut to length.
    EXPECT_EQ(identity::LimitedText(QString(250, 'a')), QString(250, 'a'));
    EXPECT_EQ(identity::LimitedText(QString(251, 'a')), QStringLiteral("Max 250 chars"));
    EXPECT_TRUE(identity::HasBlank(QStringLiteral("AT61 1904")));
    EXPECT_EQ(identity::Currencies("tssOn", "tssOn"), (QStringList{"USD", "EUR"}));
    EXPECT_TRUE(identity::Currencies("tssOff", "tssOff").isEmpty());
}

TEST(Questionnaire, RiskLevels) {
    // Pairs of ticked boxes and level, chosen at the edges: up to 2 boxes give 1, 3 and 4 give 2,
    // and from 5 up to all 13 the level is 3.
    const std::pair<int, int> first[] = {{0, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {13, 3}};
    for (auto [ticked, level] : first) EXPECT_EQ(questionnaire::RiskLevel1(ticked), level) << ticked;
    using A = std::array<int, 7>;
    // The lowest answers add up to 7 and give level 2. Raising a single answer brings the sum to 8
    // and already gives 3, and the highest sum, 21, gives 7.
    EXPECT_EQ(questionnaire::RiskLevel2(A{1, 1, 1, 1, 1, 1, 1}), 2);
    EXPECT_EQ(questionnaire::RiskLevel2(A{2, 1, 1, 1, 1, 1, 1}), 3);
    EXPECT_EQ(questionnaire::RiskLevel2(A{3, 3, 3, 3, 3, 3, 3}), 7);
    // The overall level is the mean of three parts, rounded to the nearest whole number. With 1 as
    // the third part, (1 + 2 + 1) / 3 = 1.33 gives 1 and (3 + 7 + 1) / 3 = 3.67 gives 4. Cutting
    // off the fraction would make the second one 3.
    EXPECT_EQ(questionnaire::RiskLevel(1, 2, questionnaire::Component(QString())), 1);
    EXPECT_EQ(questionnaire::RiskLevel(3, 7, questionnaire::Component(QString())), 4);
    EXPECT_EQ(questionnaire::Component(QStringLiteral("x")), 1);
    EXPECT_EQ(questionnaire::GateMessages(false, false),
              (QStringList{"Please confirm data on card WHO AM I", "Please confirm data on card MY SKILLS"}));
    EXPECT_TRUE(questionnaire::GateMessages(true, true).isEmpty());
}

// In a window taller than the card, the spare height goes below the last
// row: "I am :" stays right above the first box.
TEST(Questionnaire, WhoAmICardKeepsItsRowsTogetherInATallWindow) {
    QuestionnaireCards cards;
    cards.resize(1000, 1600);
    cards.show();
    // The positions measured below exist only once the layout has run, so the pending show and
    // resize events are handled first.
    QCoreApplication::processEvents();
    QLabel* iAm = nullptr;
    for (QLabel* l : cards.findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("I am"))) iAm = l;
    ASSERT_NE(iAm, nullptr);
    QCheckBox* first = cards.boxes[0];
    // Both points are mapped into the cards' coordinates because the label and the box may sit in
    // different parents. The gap runs from the label's bottom edge to the box's top edge.
    const int gap = first->mapTo(&cards, QPoint(0, 0)).y() - iAm->mapTo(&cards, QPoint(0, iAm->height())).y();
    EXPECT_LT(gap, 20);
    // A small gap alone proves little: a label stretched over the spare height would also end
    // right above the box, with its text far away. Its height must therefore stay near its size
    // hint.
    EXPECT_LE(iAm->height(), iAm->sizeHint().height() + 4);
}

// Gives each test its own database with a connected client. Results are read through the fixture
// and not through the client under test, so they show what really reached the database.
class Stores : public ::testing::Test {
protected:
    // The fakes are reset before connecting, so settings of an earlier test do not reach this one.
    // A failed ASSERT here keeps the test body from running without a connection.
    void SetUp() override {
        testing_support::fakes().reset();
        ASSERT_TRUE(fixture.connectClient(database, state));
        login = investor::loginKey(QStringLiteral("demo"));
    }
    void TearDown() override {
        // Some tests end offline, so the fake goes back online. The client's connections are
        // released while the fixture's database still exists.
        testing_support::fakes().internet.setOnline(true);
        database.releaseConnections();
    }
    // An empty result gives an empty string instead of an access past the end, so a wanting row
    // fails in the comparison.
    QString column(const QString& c) { return fixture.investorColumns(QStringLiteral("demo"), c).value(0); }
    // For columns stored enciphered. Marks and pictures are compared as they stand, through
    // column().
    QString plain(const QString& c) { return Decipher(column(c)); }
    // The trigger is part of the database itself, so it also hits a rebuilt connection and a
    // second run fails like the first. It stays until dropped by its name, for example fail_c73.
    void failUpdatesOf(const QString& c) {
        QSqlDatabase d = fixture.open();
        testing_support::rowsOf(d, QStringLiteral("create trigger fail_%1 before update of %1 on %2 begin select "
                                                  "raise(abort, 'refused'); end")
                                       .arg(c, db::Schema::physicalName(QStringLiteral("Investors"))));
    }
    // Refuses updates of column `c` on the client's present connection only:
    // a rebuilt connection no longer has the trigger.
    void failUpdatesOnThisConnection(const QString& c) {
        ASSERT_EQ(database.CheckConnection(), 1);  // a connection lost earlier is rebuilt first
        // The trigger has to be made on the client's own handle: SQLite keeps a temp trigger in
        // the connection that created it, so one made through fixture.open() would not touch the
        // client.
        QSqlQuery q(database.CON_4->handle());
        ASSERT_TRUE(q.exec(QStringLiteral("create temp trigger fail_here_%1 before update of %1 on %2 begin select "
                                          "raise(abort, 'dropped'); end")
                               .arg(c, db::Schema::physicalName(QStringLiteral("Investors")))))
            << q.lastError().text().toStdString();
    }
    int amlRows() {
        return int(testing_support::rowsOf(fixture.open(),
                                           QStringLiteral("select id from %1 where c1='%2'")
                                               .arg(db::Schema::physicalName(QStringLiteral("AML")), login))
                       .size());
    }
    // Declared before `database`, so it is destroyed after it: the client goes before the database
    // it is connected to.
    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    QString login;
    QTemporaryDir dir;
};

TEST_F(Stores, ChosenPictureStoredOnlyBelowTheLimit) {
    const Decimal max = *Decimal::parse(u"1");
    ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c34"), QString()));
    // A picture is taken in while the state is "false", so the refusals that follow come from the
    // picture or the connection and not from the state.
    ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c33"), Encipher(QStringLiteral("false"))));
    // The file is no picture either, yet the answer is TooLarge: the size is judged before the
    // content.
    EXPECT_EQ(identity::StoreChosenPicture(database, login, "c34", writeFile(dir, "exact.jpg", 1048576), max),
              identity::PictureStore::TooLarge);
    EXPECT_TRUE(column("c34").isEmpty());
    // Nothing creates typed.jpg. A name without a file behind it ends as NotAPicture.
    EXPECT_EQ(identity::StoreChosenPicture(database, login, "c34", dir.filePath("typed.jpg"), max),
              identity::PictureStore::NotAPicture);
    testing_support::fakes().internet.setOnline(false);
    // The picture itself is valid here, which leaves the connection as the one reason for refusal.
    EXPECT_EQ(identity::StoreChosenPicture(database, login, "c34", writeJpeg(dir, "front.jpg"), max),
              identity::PictureStore::NoConnection);
    testing_support::fakes().internet.setOnline(true);
    EXPECT_EQ(identity::StoreChosenPicture(database, login, "c34", writeJpeg(dir, "front.jpg"), max),
              identity::PictureStore::Stored);
    EXPECT_FALSE(PictureFromText(column("c34")).isNull());

    // A request sent meanwhile (or answered): the picture of the request in
    // the back office stays, and the state found is handed back.
    const QString stored = column("c34");
    for (const QString& moved : {Encipher(QStringLiteral("waiting")), Encipher(QStringLiteral("confirm_false"))}) {
        ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c33"), moved));
        QString now;
        // Shade 200 differs from the stored 40, so a replaced picture would change the column.
        // `now` receives the state as stored, still enciphered.
        EXPECT_EQ(identity::StoreChosenPicture(database, login, "c34", writeJpeg(dir, "other.jpg", 200), max, &now),
                  identity::PictureStore::StateMoved);
        EXPECT_EQ(now, moved);
        EXPECT_EQ(column("c34"), stored);
    }

    // Another client holds the lock past the statement time-out: busy, and
    // nothing stored.
    ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c33"), Encipher(QStringLiteral("false"))));
    // A short time-out keeps the wait for the held lock brief.
    database.setTimeoutMs(300);
    QSqlDatabase other = fixture.open();
    QSqlQuery lock(other);
    // In SQLite this takes the write lock at once, without changing a row. Readers may go on, but
    // the client's write has to wait.
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    EXPECT_EQ(identity::StoreChosenPicture(database, login, "c34", writeJpeg(dir, "held.jpg", 300), max),
              identity::PictureStore::Busy);
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(column("c34"), stored);
    EXPECT_EQ(PicturePicker::FailureMessage(identity::PictureStore::Busy), db::BusyText());
}

TEST_F(Stores, QuestionnaireStoresRowRiskAndDeclarationTogether) {
    // With c174 empty the third part of the risk mean is 1. The text put into c81 shows later
    // whether the declaration was touched.
    ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c174"), QString()));
    ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c81"), QStringLiteral("earlier")));
    const int before = amlRows();
    questionnaire::Answers a;
    // The answers add up to 8, which gives 3 in c173, and no ticked box gives 1 in c172. The mean
    // of 1.67 is rounded up to 2.
    a.answers = {1, 1, 1, 1, 1, 1, 2};
    a.note = QStringLiteral("Note : none");
    EXPECT_EQ(questionnaire::StoreAnswers(database, login, a, QStringLiteral("TRUE-MARK")),
              questionnaire::Status::Stored);
    EXPECT_EQ(amlRows(), before + 1);
    EXPECT_EQ(plain("c172"), "1");
    EXPECT_EQ(plain("c173"), "3");
    EXPECT_EQ(plain("c175"), "2");  // (1 + 3 + 1) / 3
    EXPECT_EQ(column("c81"), "earlier") << "no box: the declaration stays";

    questionnaire::Loaded loaded = questionnaire::LoadAnswers(database, login);
    ASSERT_EQ(loaded.status, questionnaire::Status::Loaded);
    EXPECT_EQ(loaded.answers.answers, a.answers);
    EXPECT_EQ(loaded.answers.note, a.note);

    // All 13 boxes and the highest answers give 3 and 7, and (3 + 7 + 1) / 3 = 3.67 makes 4. With
    // boxes ticked the declaration is written too, into c81 and c82.
    a.boxes.fill(true);
    a.answers.fill(3);
    EXPECT_EQ(questionnaire::StoreAnswers(database, login, a, QStringLiteral("TRUE-MARK")),
              questionnaire::Status::Stored);
    EXPECT_EQ(plain("c172"), "3");
    EXPECT_EQ(plain("c173"), "7");
    EXPECT_EQ(plain("c175"), "4");
    EXPECT_EQ(column("c81"), "TRUE-MARK");
    EXPECT_FALSE(plain("c82").isEmpty());
    // The investor now has two answer rows. Reading back 3 and not 1 shows that the latest
    // submission is the one loaded.
    loaded = questionnaire::LoadAnswers(database, login);
    EXPECT_EQ(loaded.answers.ticked(), 13);
    EXPECT_EQ(loaded.answers.answers[0], 3);

    // A statement failing on the present connection only: the whole
    // submission runs once more on a rebuilt one and is stored once.
    failUpdatesOnThisConnection(QStringLiteral("c81"));
    const int rebuilds = database.rebuildCount();
    // Seven answers of 2 add up to 14, which gives 5, a value not stored before. The boxes are
    // still ticked, so the update of c81 takes place and sets off the trigger. Three rows in all
    // mean that the aborted first run left none.
    a.answers.fill(2);
    EXPECT_EQ(questionnaire::StoreAnswers(database, login, a, QStringLiteral("RERUN-MARK")),
              questionnaire::Status::Stored);
    EXPECT_EQ(database.rebuildCount(), rebuilds + 1);
    EXPECT_EQ(amlRows(), before + 3);
    EXPECT_EQ(plain("c173"), "5");
    EXPECT_EQ(column("c81"), "RERUN-MARK");

    // A failing statement leaves no answer row and no risk column behind.
    failUpdatesOf(QStringLiteral("c81"));
    // These answers would put 2 into c173. The 5 still found there shows that the risk columns
    // were undone along with the answer row.
    a.answers.fill(1);
    EXPECT_EQ(questionnaire::StoreAnswers(database, login, a, QStringLiteral("OTHER")), questionnaire::Status::Failed);
    EXPECT_EQ(amlRows(), before + 3);
    EXPECT_EQ(plain("c173"), "5");
    testing_support::fakes().internet.setOnline(false);
    // The trigger is still in place, yet the answer is NoConnection and not Failed: being offline
    // is found before a statement runs.
    EXPECT_EQ(questionnaire::StoreAnswers(database, login, a, QStringLiteral("OTHER")),
              questionnaire::Status::NoConnection);
}

TEST_F(Stores, UploadWritesEverythingOrNothing) {
    ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c33"), Encipher("false")));
    verification::UploadData d;
    d.selfieJpeg = verification::Jpeg(picture(10));
    // The frames get the red values 50, 100, 150, 200 and 250, so a stored picture can be traced
    // back to its place in the array.
    for (int i = 0; i < 5; ++i) d.movement[size_t(i)] = picture(50 * (i + 1));
    d.record.DateOfBirth = QStringLiteral("1.5.1990");
    d.record.BankIBAN = QStringLiteral("AT611904300234573201");
    d.record.BTC_Balance_Initial = QStringLiteral("0");
    d.today = QStringLiteral("28.2.2026");
    d.depositMarker = QStringLiteral("TRUE-MARK");

    // c73 is one column among those the upload writes. Refusing it must leave both the state in
    // c33 and the birth date in c37 as they were.
    failUpdatesOf(QStringLiteral("c73"));
    EXPECT_EQ(verification::UploadVerification(database, login, d), verification::UploadStatus::Failed);
    EXPECT_EQ(plain("c33"), "false");
    EXPECT_NE(plain("c37"), "1.5.1990") << "nothing partial";
    // Left in place, this trigger would also refuse the successful upload further down.
    testing_support::rowsOf(fixture.open(), QStringLiteral("drop trigger fail_c73"));

    verification::UploadData noSelfie = d;
    // Each of the two copies lacks one thing, so the status has to name exactly that. The empty
    // frame sits in the middle: looking at just the first or last one would miss it.
    noSelfie.selfieJpeg.clear();
    EXPECT_EQ(verification::UploadVerification(database, login, noSelfie), verification::UploadStatus::NoSelfie);
    verification::UploadData frameMissing = d;
    frameMissing.movement[2] = QImage();
    EXPECT_EQ(verification::UploadVerification(database, login, frameMissing), verification::UploadStatus::NoFrames);
    EXPECT_EQ(plain("c33"), "false");
    testing_support::fakes().internet.setOnline(false);
    EXPECT_EQ(verification::UploadVerification(database, login, d), verification::UploadStatus::NoConnection);
    testing_support::fakes().internet.setOnline(true);

    // A statement failing on the present connection only: the whole upload
    // runs once more on a rebuilt one.
    failUpdatesOnThisConnection(QStringLiteral("c73"));
    const int rebuilds = database.rebuildCount();
    // A fatal check, since the lines below compare what this upload stored.
    ASSERT_EQ(verification::UploadVerification(database, login, d), verification::UploadStatus::Stored);
    EXPECT_EQ(database.rebuildCount(), rebuilds + 1);
    EXPECT_EQ(plain("c33"), "waiting");
    EXPECT_EQ(plain("c37"), "1.5.1990");
    EXPECT_EQ(plain("c78"), "AT611904300234573201");
    EXPECT_EQ(plain("c57"), "-");
    EXPECT_EQ(column("c56"), "TRUE-MARK");
    const QString selfie = column("c36");
    // The column holds the very bytes of the JPEG as Base64 text, not a picture encoded anew.
    // Lines of 76 characters ended by CR LF are the form MIME uses.
    EXPECT_EQ(selfie, Base64Lines(d.selfieJpeg));
    EXPECT_TRUE(selfie.split(QStringLiteral("\r\n")).first().size() == 76);
    // c183 holds the frame of index 5, taken first.
    const QImage first = PictureFromText(column("c183"));
    ASSERT_FALSE(first.isNull());
    // Red 250 belongs to movement[4] and red 50 to movement[0], so the array's end goes to c183
    // and its start to c179. JPEG is lossy, hence the tolerance of 8.
    EXPECT_NEAR(qRed(first.pixel(5, 5)), 250, 8);
    EXPECT_NEAR(qRed(PictureFromText(column("c179")).pixel(5, 5)), 50, 8);
}

TEST_F(Stores, DemoSeedHasAQuestionnaireAndAnAccountToVerify) {
    EXPECT_EQ(Decipher(fixture.investorColumns(QStringLiteral("vera"), QStringLiteral("c33")).value(0)), "false");
    const questionnaire::Loaded demo = questionnaire::LoadAnswers(database, login);
    ASSERT_EQ(demo.status, questionnaire::Status::Loaded);
    EXPECT_EQ(demo.answers.answers, (std::array<int, 7>{2, 2, 2, 1, 2, 1, 1}));
    // An investor without a questionnaire gets a status of their own, so callers can tell this
    // from a failed read.
    EXPECT_EQ(questionnaire::LoadAnswers(database, investor::loginKey(QStringLiteral("vera"))).status,
              questionnaire::Status::NoAnswers);
    // What the investor did stays: a sent request is not reset by ensure.
    ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("vera"), QStringLiteral("c33"), Encipher("waiting")));
    // Runs the seeding again over a database already in use. It must neither add a second
    // questionnaire for demo nor set vera's state back.
    devdb::Upgrade(fixture.dir(), QDateTime::currentDateTime());
    EXPECT_EQ(amlRows(), 1);
    EXPECT_EQ(Decipher(fixture.investorColumns(QStringLiteral("vera"), QStringLiteral("c33")).value(0)), "waiting");
}

} // namespace identity_verification_test
