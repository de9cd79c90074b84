// A whole login of the demo investor: captcha, password, the code mailed
// through a loopback SMTP server over STARTTLS and read back from the
// captured message, the login-code window, the login record and the entry
// to the hub; plus the notices, the countdown and "Cancel".
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/mail.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/worker.h"
#include "platform/registry.h"
#include "shell/login_code_window.h"
#include "shell/login_flow.h"
#include "shell/login_window.h"
#include "shell/login_window_cards.h"
#include "support/fake_seams.h"
#include "support/https_json_peer.h"
#include "support/mail_peers.h"
#include "support/test_database.h"
#include "support/threads.h"
#include "support/tls_cert.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QStackedWidget>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using testing_support::fakes;

using testing_support::waitUntil;

// Runs a worker to its end on its own thread while the window thread keeps
// serving its synchronised calls.
bool runWorker(workers::Worker* w) {
    // Returns only after the worker has ended or the join has given up. Used as LaunchWorker, it
    // makes the digit click that starts a worker complete before the test goes on, so hubOpened
    // can be checked right away.
    w->start();
    return testing_support::joinThread(w, 60000, true);
}

// Runs the real windows over a seeded test database, with the mail going to a loopback peer.
// Windows, mail workers and tests share state and database; sender is declared after both and so
// destroyed before them, because its hooks are built from them.
class LoginCode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // These stored values outlive a test, so they are removed before and after; otherwise one
        // login could affect what the next window starts with.
        for (const char* v : {"p1", "p2", "p3", "p6", "l1", "l2"}) reg.remove(QString::fromLatin1(v));
        cert = testing_support::makeTestCertificate(dir.path());
        QMap<QString, QString> values;
        // fromValues() takes a whole map, so the fixture's settings are copied and one key is
        // replaced. The replacement keeps location lookups on this machine.
        for (const QString& k : fixture.config().keys()) values.insert(k, fixture.config().text(k));
        values.insert(QStringLiteral("geolocation/url"), QStringLiteral("https://127.0.0.1:9/json"));
        platform::Config::setCurrent(platform::Config::fromValues(values, fixture.config().baseDir()));
        fixture.configure(database);
        database.setRunFlag([this] { return state.CanStart(); });

        transport.smtpHost = QStringLiteral("127.0.0.1");
        transport.caFile = cert.caFile;
        transport.timeoutSeconds = 15;
        sender.setTransport(transport);
        sender.setHooks(login::ProgramMailHooks(state, database));
        login::SetMailSender(&sender);
    }
    void TearDown() override {
        // No mail worker may outlive the state and the connections it counts in.
        EXPECT_TRUE(waitUntil([this] { return state.PocetVlaken.load() == 0 && state.ThreadList.size() == 0; }));
        // Only a pointer was handed over in SetUp, so it is cleared before sender is destroyed.
        // The connections go after the wait above, when no mail worker can be using them.
        login::SetMailSender(nullptr);
        database.CON_4.reset();
        database.CON_6.reset();
        for (const char* v : {"p1", "p2", "p3", "p6", "l1", "l2"}) reg.remove(QString::fromLatin1(v));
    }

    // The main window started and shown, the mail account pointed at `smtp`.
    void start(TForm1& main, quint16 smtpPort) {
        ASSERT_EQ(main.FormCreate(), StartStatus::Ready);
        ASSERT_EQ(testing_support::asOpening([&] { return main.FormShow(); }), ShowStatus::Ready);
        // The SMTP option holds the port as enciphered text, for example Encipher of 25. It is set
        // after the form has started, so start-up cannot replace the peer's port.
        state.Options.update([&](ROptions& o) {
            o.SMTP = Encipher(QString::number(smtpPort));
            o.IMAPdeleteMails = false;
        });
        // Counters stand in for closing the program and opening the hub, so the test process
        // survives and can check how often either was asked for.
        main.Login->CloseRequest = [this] { ++closeRequests; };
        main.Login->ExitStep = [this] { ++exitSteps; };
        TForm9* code = main.Login->Form9;
        code->CloseProgram = [this] { ++closeRequests; };
        code->LaunchWorker = runWorker;
        code->OpenHub = [this] { ++hubOpened; };
    }
    // Captcha, login and password: the code window opens and the code is mailed.
    void passwordStep(TForm1& main) {
        TLoginCards& cards = *main.Login;
        for (const QChar c : cards.Captcha.value()) testing_support::handled([&] { return cards.DigitClick(c.digitValue()); });
        ASSERT_TRUE(cards.loginCommandsEnabled());
        cards.LoginTyped(QStringLiteral("Demo"));
        cards.PasswordTyped(QStringLiteral("Demo-2026!"));
        ASSERT_EQ(cards.login(), login::PasswordStatus::Accepted);
    }
    QString codeFrom(const testing_support::CapturedMail& mail) {
        // Takes the first run of digits after the label. Without a match the result is empty,
        // which callers catch by checking its length or emptiness.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Code : (\\d+)")).match(QString::fromUtf8(mail.data));
        return m.hasMatch() ? m.captured(1) : QString();
    }
    QSqlQuery investorRow() {
        // Reads through a connection of its own, so the values come from the database and not from
        // the program's memory. The query is returned positioned on the row, with c51, c20, c21
        // and c29 at indexes 0 to 3.
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("select c51,c20,c21,c29 from %1 where c1=?").arg(db::Schema::physicalName("Investors")));
        q.addBindValue(investor::loginKey("demo"));
        EXPECT_TRUE(q.exec() && q.next());
        return q;
    }

    QTemporaryDir dir;
    testing_support::TestCertificate cert;
    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    TForm3 sender;
    MailTransport transport;
    const platform::Registry reg{QStringLiteral("Form1")};
    int closeRequests = 0, exitSteps = 0, hubOpened = 0;
};

TEST_F(LoginCode, DemoInvestorLogsInWithTheMailedCodeAndReachesTheHub) {
    testing_support::SmtpPeer smtp(cert);
    // "readme" occurs only inside another value: the field stays "N/A".
    testing_support::HttpsJsonPeer geo(cert, R"({"ip":"203.0.113.9","hostname":"h.example","city":"Graz","country":"AT",)"
                           R"("org":"readme networks","timezone":"Europe/Vienna"})");
    TForm1 main(state, database);
    start(main, smtp.port());
    TForm9* code = main.Login->Form9;
    // Replaces the address set in SetUp; the IP, host and country checked below come from this
    // peer's JSON.
    code->Geolocation = geo::Request{geo.url(), cert.caFile, 10000};

    passwordStep(main);
    EXPECT_TRUE(code->isVisible());
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(main.Login->Timer1->isActive());
    // The middle of the name is masked: demo becomes d**o, the domain stays readable.
    EXPECT_EQ(code->Label2->text(), "d**o@localhost");
    EXPECT_TRUE(main.psw.isEmpty());
    EXPECT_EQ(state.Investor.snapshot()->Is_SF_Open, state.sc.snapshot()->FL);

    // The mail leaves on a worker thread, so its arrival has to be awaited before the message is
    // read.
    ASSERT_TRUE(waitUntil([&] { return smtp.mails().size() == 1; }));
    const testing_support::CapturedMail mail = smtp.mails().first();
    EXPECT_TRUE(mail.overTls);
    EXPECT_EQ(mail.rcptTo, QStringList{"demo@localhost"});
    EXPECT_TRUE(mail.data.contains("Subject: Quillmont login confirmation"));
    const QString typed = codeFrom(mail);
    ASSERT_EQ(typed.size(), 6);
    EXPECT_EQ(state.Code2.get(), typed);

    // A wrong digit first: never reported; cleared with Image1.
    testing_support::handled([&] { return code->Label7Click((typed.at(0).digitValue() + 1) % 10); });
    EXPECT_EQ(hubOpened, 0);
    testing_support::handled([&] { return code->Image1Click(); });
    EXPECT_TRUE(code->Label8->text().isEmpty());
    // Five of the six digits: the window must still wait, and a direct check reports NoMatch for
    // the incomplete code.
    for (int i = 0; i < typed.size() - 1; ++i) testing_support::handled([&] { return code->Label7Click(typed.at(i).digitValue()); });
    EXPECT_EQ(hubOpened, 0);
    EXPECT_EQ(code->Control(), TForm9::CodeStatus::NoMatch);
    // The last digit starts the check by itself; there is no confirming click. runWorker() has
    // joined the login worker by the time the click returns.
    testing_support::handled([&] { return code->Label7Click(typed.back().digitValue()); });
    EXPECT_EQ(hubOpened, 1);
    EXPECT_FALSE(code->isVisible());
    EXPECT_FALSE(code->Timer1->isActive());
    EXPECT_TRUE(state.Code2.get().isEmpty());   // used once

    // The row and the login record.
    QSqlQuery row = investorRow();
    EXPECT_FALSE(row.value(0).toString().isEmpty());
    EXPECT_EQ(Decipher(row.value(1).toString()), "203.0.113.9");
    EXPECT_EQ(Decipher(row.value(2).toString()), "h.example");
    EXPECT_EQ(Decipher(row.value(3).toString()), "N/A");
    QSqlQuery act(fixture.open());
    act.prepare(QStringLiteral("select c1,c3,c5,c6 from %1 where c4=?").arg(db::Schema::physicalName("Activity")));
    act.addBindValue(Encipher("login"));
    ASSERT_TRUE(act.exec() && act.next());
    EXPECT_EQ(act.value(0).toString(), investor::loginKey("demo"));
    EXPECT_EQ(Decipher(act.value(1).toString()), "AT");
    EXPECT_EQ(Decipher(act.value(2).toString()), "203.0.113.9");
    // The install code is stored as it is, unlike the country and address beside it, so it is
    // compared without Decipher().
    EXPECT_EQ(act.value(3).toString(), state.Options.snapshot()->InstallCode);
    EXPECT_FALSE(act.next());
    EXPECT_FALSE(state.Investor.snapshot()->timestamp.isEmpty());

    // The successful-login notice.
    ASSERT_TRUE(waitUntil([&] { return smtp.mails().size() == 2; }));
    const QByteArray notice = smtp.mails().at(1).data;
    EXPECT_TRUE(notice.contains("This is to notify you of a successful login to your account."));
    EXPECT_TRUE(notice.contains("IP address : 203.0.113.9"));
    EXPECT_EQ(closeRequests, 0);
    EXPECT_EQ(exitSteps, 0);
}

TEST_F(LoginCode, WithoutSmtpHostTheCodeCanBeReadFromTheOutboxFolder) {
    QTemporaryDir outbox;
    ASSERT_TRUE(outbox.isValid());
    QMap<QString, QString> values;
    const platform::Config current = platform::Config::current();
    for (const QString& k : current.keys()) values.insert(k, current.text(k));
    values.insert(QStringLiteral("mail/smtp_host"), QString());
    values.insert(QStringLiteral("mail/outbox"), outbox.path());
    platform::Config::setCurrent(platform::Config::fromValues(values, current.baseDir()));
    // The program's sender: configured transport, the program's hooks.
    TForm3 programSender;
    programSender.setHooks(login::ProgramMailHooks(state, database));
    login::SetMailSender(&programSender);

    TForm1 main(state, database);
    // No mail server is started for this test; with an empty host the port is only a filler.
    start(main, 25);
    passwordStep(main);
    ASSERT_TRUE(waitUntil([&] { return !QDir(outbox.path()).entryList({"*.eml"}, QDir::Files).isEmpty(); }));
    const QStringList files = QDir(outbox.path()).entryList({"*.eml"}, QDir::Files);
    QFile file(QDir(outbox.path()).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    testing_support::CapturedMail mail;
    mail.data = file.readAll();
    const QString typed = codeFrom(mail);
    ASSERT_FALSE(typed.isEmpty());
    TForm9* code = main.Login->Form9;
    for (const QChar c : typed) testing_support::handled([&] { return code->Label7Click(c.digitValue()); });
    EXPECT_EQ(hubOpened, 1);
    // programSender and main are gone before TearDown runs, so a mail still being sent, such as
    // the login notice, has to finish here.
    ASSERT_TRUE(waitUntil([&] { return state.PocetVlaken.load() == 0; }));
}

// Shut-down ends the program once the count is 0: a mail in flight counts
// and its thread is listed until the send worker has ended.
TEST_F(LoginCode, MailInFlightKeepsTheCountAndTheThreadListed) {
    testing_support::SmtpPeer smtp(cert);
    TForm1 main(state, database);
    start(main, smtp.port());
    // The hold has to be set before the password step; otherwise the mail could pass before the
    // checks below run.
    smtp.holdNextMail();
    passwordStep(main);   // mails the login code
    ASSERT_TRUE(smtp.waitUntilHeld());
    EXPECT_GE(state.PocetVlaken.load(), 1);
    EXPECT_GE(state.ThreadList.size(), 1);
    EXPECT_EQ(state.VlaknoList.at(23), "Form3.TSendThread");
    EXPECT_TRUE(shutdownView(state).listed);
    smtp.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return state.PocetVlaken.load() == 0; }));
    // No further wait: when the count reads 0 the worker must already be off both lists, since
    // shut-down acts on the count.
    EXPECT_EQ(state.ThreadList.size(), 0);
    EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());
    EXPECT_EQ(smtp.mails().size(), 1);
}

// The process's own mail sender is made once; the program state it counts
// and lists its mails in is the one current when a mail runs, never the one
// current when the sender was made (which may have ended since).
TEST(ProcessMailSender, CountsItsMailsInTheProgramStateCurrentWhenTheyRun) {
    login::SetMailSender(nullptr);
    ProgramState first, second;
    first.Options.update([](ROptions& o) { o.ThreadErrors = QStringLiteral("tssOff"); });
    second.Options.update([](ROptions& o) { o.ThreadErrors = QStringLiteral("tssOn"); });
    ProgramState::setCurrent(&first);
    // The hooks are copied while first is current and called while second is, which separates a
    // lookup at call time from a state captured at creation.
    const MailHooks hooks = login::MailSender().hooksCopy();
    ProgramState::setCurrent(&second);
    EXPECT_TRUE(hooks.reportErrors());
    // enter and leave are called directly with a null thread, so only the count and the name slot
    // are exercised and no mail is sent.
    hooks.enter(TSendThread::ProcessNumber, QStringLiteral("Form3.TSendThread"), nullptr);
    EXPECT_EQ(second.PocetVlaken.load(), 1);
    EXPECT_EQ(second.VlaknoList.at(TSendThread::ProcessNumber), QStringLiteral("Form3.TSendThread"));
    EXPECT_EQ(first.PocetVlaken.load(), 0);
    hooks.leave(TSendThread::ProcessNumber, nullptr);
    EXPECT_EQ(second.PocetVlaken.load(), 0);
    // first and second end with this test, so the current-state pointer must not keep one of them.
    ProgramState::setCurrent(nullptr);
}

TEST_F(LoginCode, NoticesFollowTheInvestorsStates) {
    RInvestor inv;
    RShortCuts sc;
    sc.TR = Encipher("true");
    sc.FL = Encipher("false");
    inv.IsVerified = Encipher("confirm_true");
    inv.AutomatedTradingActivated = Encipher("confirm_true");
    inv.lite = sc.TR;
    inv.medium = sc.FL;
    inv.profi = sc.TR;   // the last match wins
    login::LoginNotices n = login::NoticesFor(inv, sc);
    EXPECT_TRUE(n.verificationAccepted);
    EXPECT_FALSE(n.verificationRefused);
    EXPECT_EQ(n.automatedTradingText,
              "In accordance with the business strategy, your BTC balance will be divided into 150 cryptocurrencies");
    // With none of lite, medium and profi set the number stays empty, which leaves the two spaces
    // in the text expected below.
    inv.lite = inv.profi = sc.FL;
    inv.IsVerified = Encipher("confirm_false");
    n = login::NoticesFor(inv, sc);
    EXPECT_EQ(n.automatedTradingText,
              "In accordance with the business strategy, your BTC balance will be divided into  cryptocurrencies");
    EXPECT_FALSE(n.verificationAccepted);
    EXPECT_TRUE(n.verificationRefused);
    inv.AutomatedTradingActivated = Encipher("true");
    EXPECT_FALSE(login::NoticesFor(inv, sc).automatedTradingStarted);
}

TEST_F(LoginCode, CancelReturnsToTheLoginAndTheCountdownClosesTheProgram) {
    testing_support::SmtpPeer smtp(cert);
    TForm1 main(state, database);
    start(main, smtp.port());
    TForm9* code = main.Login->Form9;
    passwordStep(main);
    ASSERT_TRUE(code->isVisible());
    // The spam hint names the address the code mail came from.
    const QString sender = MailAccountFrom(*state.Options.snapshot()).user;
    ASSERT_FALSE(sender.isEmpty());
    EXPECT_EQ(code->Label5->text(), QStringLiteral("Please check that mails from ") + sender +
                                        QStringLiteral(" are not marked as spam"));
    EXPECT_EQ(code->ProgressBar1->value(), 120);
    EXPECT_TRUE(code->Timer1->isActive());

    testing_support::handled([&] { return code->Cancel(); });
    EXPECT_FALSE(code->isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.Login->Timer1->isActive());
    // The login window as it was left: the login card, its captcha solved.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(main.Login->CardPanel->currentWidget(), main.Login->Card2);
    ASSERT_TRUE(main.Login->loginCommandsEnabled());

    // Only the password is typed again; login name and captcha are taken over from the first
    // attempt.
    main.Login->PasswordTyped(QStringLiteral("Demo-2026!"));
    ASSERT_EQ(main.Login->login(), login::PasswordStatus::Accepted);
    ASSERT_TRUE(code->isVisible());
    // The ticks are called directly in place of waiting for the timer. The countdown starts at
    // 120, so 119 ticks leave 1 and the next one closes the program.
    for (int i = 0; i < 119; ++i) testing_support::handled([&] { return code->Timer1Timer(); });
    EXPECT_EQ(closeRequests, 0);
    testing_support::handled([&] { return code->Timer1Timer(); });
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(code->Timer1->isActive());
    EXPECT_EQ(hubOpened, 0);
    // One code mail for each password step. Waiting for both also keeps smtp alive until they are
    // through.
    ASSERT_TRUE(waitUntil([&] { return smtp.mails().size() == 2; }));
}

TEST_F(LoginCode, RecordKeepsTheNewest99LoginsOfTheInvestor) {
    // No main window is started here, so the connections, the run flag and the markers are set up
    // by hand before RecordLogin() needs them.
    database.OpenWorkingConnections();
    state.setCanStart(true);
    formNamesAndMarkers(state);
    const QString table = db::Schema::physicalName("Activity");
    const QString key = investor::loginKey("demo");
    {
        // The block ends the query and its connection before RecordLogin() writes; an open
        // statement could keep the SQLite file locked.
        QSqlQuery q(fixture.open());
        for (int i = 0; i < 130; ++i) {
            q.prepare(QStringLiteral("insert into %1 (c1,c4) values (?,?)").arg(table));
            q.addBindValue(key);
            // i runs from 0 to 129 and every fifth row is a false one: 26 false and 104 login
            // rows. The new login makes 105, so the six oldest have to go to leave 99.
            q.addBindValue(Encipher(i % 5 == 0 ? "false" : "login"));
            ASSERT_TRUE(q.exec());
        }
    }
    RInvestor inv;
    inv.login = key;
    login::RecordLogin(state, database, database.CON_4, inv);
    QSqlQuery count(fixture.open());
    count.prepare(QStringLiteral("select c4, count(*) from %1 where c1=? group by c4").arg(table));
    count.addBindValue(key);
    ASSERT_TRUE(count.exec());
    // Grouping the enciphered c4 gives one group for an outcome only because equal texts encipher
    // to equal values; the assignment below relies on that.
    QMap<QString, int> kinds;
    while (count.next()) kinds[Decipher(count.value(0).toString())] = count.value(1).toInt();
    EXPECT_EQ(kinds.value("login"), 99);
    EXPECT_EQ(kinds.value("false"), 26);   // other outcomes are not touched
}

} // namespace
