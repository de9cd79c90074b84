#pragma once
// The program as main builds it (buildProgram), on a seeded test database and
// the sandbox exchange, its mail going into an outbox folder; the splash has
// shown the login window. Modal windows run their own loop, as the program
// runs them; the scripted investor acts from inside that loop once the window
// is the modal one (asInvestor). logIn() signs an investor (the demo investor
// by default) in through the login window and the code window, as he types
// and clicks them, the code read from the mail in the outbox, and leaves the
// hub showing. stopProgram() and startProgram() end the program and build it
// again for another client (its own state) on the same database and exchange.
#include "app/program.h"
#include "app/program_run.h"
#include "core/confirmation_code_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/mail.h"
#include "core/onscreen_keyboard_window.h"
#include "core/program_state.h"
#include "core/unlock_window.h"
#include "exchange/exchange_caches.h"
#include "onboarding/policy_window.h"
#include "onboarding/registration_chain.h"
#include "platform/config.h"
#include "platform/registry.h"
#include "platform/window_base.h"
#include "shell/heartbeat.h"
#include "shell/login_code_window.h"
#include "shell/login_flow.h"
#include "shell/login_window.h"
#include "shell/login_window_cards.h"
#include "shell/product_hub_window.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/guard.h"
#include "support/keyboard_typing.h"
#include "support/sandbox_exchange.h"
#include "support/test_database.h"
#include "support/test_application.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QWindow>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <source_location>

#include <gtest/gtest.h>

namespace apptest {

using testing_support::fakes;
using testing_support::waitUntil;

using testing_support::typeOn;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        prepareApplication(*qApp);
        ASSERT_TRUE(outbox.isValid());
        ex.start();
        QMap<QString, QString> values;
        for (const QString& k : fixture.config().keys()) values.insert(k, fixture.config().text(k));
        const QMap<QString, QString> exchange = ex.configValues();
        for (auto it = exchange.begin(); it != exchange.end(); ++it) values.insert(it.key(), it.value());
        values.insert(QStringLiteral("geolocation/url"), QStringLiteral("https://127.0.0.1:9/json"));
        values.insert(QStringLiteral("mail/smtp_host"), QString());
        values.insert(QStringLiteral("mail/outbox"), outbox.path());
        for (auto it = configChanges.begin(); it != configChanges.end(); ++it) values.insert(it.key(), it.value());
        platform::Config::setCurrent(platform::Config::fromValues(values, fixture.config().baseDir()));
        startProgram(state);
    }

    void TearDown() override {
        stopProgram();
        qApp->setQuitOnLastWindowClosed(true);
    }

    // Builds the program for the client whose state is `client`, as main
    // does, and waits until the splash has shown the login window.
    void startProgram(ProgramState& client) {
        for (const char* v : {"p1", "p2", "p3", "p6", "l1", "l2"})
            platform::Registry(QStringLiteral("Form1")).remove(QString::fromLatin1(v));
        // The mail and the investor are in place before the build: the login
        // window may show while the program is built.
        MailTransport transport;
        transport.outboxDir = outbox.path();
        mailer.setTransport(transport);
        mailer.setHooks(login::ProgramMailHooks(client, database()));
        login::SetMailSender(&mailer);
        fakes().dialogs.setModalHandler([this](QDialog* d) { return asInvestor(d); });
        buildFor(client);
        ASSERT_EQ(program.started, StartStatus::Ready);
        main = program.mainWindow;
        hub = nullptr;
        // The splash shows the login window, whose showing prepares it.
        ASSERT_TRUE(waitUntil([this] { return main->isVisible(); }, 5000));
        settle();
    }

    // Builds the program for `client` as main does (buildProgram), the
    // remembered values of the login window as they are; stopProgram() ends it.
    void buildFor(ProgramState& client) {
        running = &client;
        ProgramState::setCurrent(&client);
        // The client's own exchange caches: nothing of an earlier program stays in them.
        caches = std::make_unique<exchange::ExchangeCaches>();
        exchange::ExchangeCaches::setCurrent(caches.get());
        fixture.configure(database());
        program = buildProgram(client, database(), platform::forms());
    }

    // Ends the running program: no worker runs any more, every window and
    // link is gone and the connections are closed.
    void stopProgram() {
        if (!running) return;
        running->setCanStart(false);
        // No worker outlives the program: each ends before what it reaches goes.
        EXPECT_TRUE(waitUntil([&] { return running->PocetVlaken.load() == 0; }, 30000))
            << running->PocetVlaken.load() << " workers of the program still run at its end";
        fakes().dialogs.clear();
        login::SetMailSender(nullptr);
        login::SetLoginHooks({});
        hubLinks() = HubLinks{};
        setProductAccessProvider(nullptr);
        heartbeat::setVersionCheck(nullptr);
        confirmation::ClearOperations();
        unlock::Clear();
        registration::Links() = registration::ChainLinks{};
        database().clearWindows();
        platform::forms().clear();
        platform::setActivityLogger(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        database().releaseConnections();
        database().CON_4.reset();
        database().CON_6.reset();
        // The run flag and the worker bookkeeping refer to this client's
        // state: the next user of the shared database must not reach them.
        database().setRunFlag(nullptr);
        database().setConnectionBookkeeping(nullptr);
        ProgramState::setCurrent(nullptr);
        exchange::ExchangeCaches::setCurrent(nullptr);
        caches.reset();
        main = nullptr;
        hub = nullptr;
        running = nullptr;
    }

    static db::Database& database() { return db::Database::instance(); }

    // The demo investor has requested every product, so that the menus'
    // product entries open their windows.
    void requestEveryProduct() {
        for (const char* column : {"c132", "c133", "c171", "c134", "c138", "c146", "c154"})
            ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QString::fromLatin1(column),
                                                  Encipher(QStringLiteral("true"))));
    }

    // Lets the window thread run what is already posted (the steps a window
    // defers to just after its showing, say).
    // Lets the window thread's queued events run, and the windows' reads in
    // flight land (or be dropped).
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            bool ran = false;
            QTimer::singleShot(0, [&ran] { ran = true; });
            waitUntil([&ran] { return ran; }, 5000);
        }
        testing_support::waitForWindowReads();
    }

    // A modal window as the program runs it: its own exec loop (the platform's
    // modal run). Once the window is the application's modal window and its
    // loop has begun waiting for input, the investor acts from inside that
    // loop, on an event the loop delivers itself (never from inside one of the
    // window's handlers that lets events run): the on-screen keyboard types
    // the next text of `typed` ("demo" when none) and takes Enter; the policy
    // window is accepted; a window with a script in `onModal` (by component
    // name) runs it; any other modal window is recorded in `modals` and
    // closed. A window the script leaves open is ended with the script's
    // result. Every run is recorded in `ranModally`. The investor's turn is a
    // step of the guard, inside the run's step (support/fake_seams.h).
    int asInvestor(QDialog* d) {
        using testing_support::TestApplication;
        ranModally << d->objectName();
        QPointer<QDialog> dialog(d);
        const int base = TestApplication::depth();
        const auto atLevel = [base](int level) { return base < 0 || TestApplication::depth() == base + level; };
        const auto isModal = [dialog] {
            return dialog && dialog->isVisible() && dialog->windowHandle() &&
                   QGuiApplication::modalWindow() == dialog->windowHandle();
        };
        QTimer investor;
        investor.setInterval(1);
        bool began = false;
        QObject::connect(&investor, &QTimer::timeout, [&, this] {
            if (!atLevel(1) || !isModal()) return;
            investor.stop();
            const testing_support::Step turn(QStringLiteral("the investor's turn in ") + dialog->objectName());
            const int result = actOn(dialog);
            if (dialog && dialog->isVisible()) dialog->done(result);
        });
        const QMetaObject::Connection waiting =
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, d, [&] {
                if (began || !atLevel(0) || !isModal()) return;
                began = true;
                investor.start();
            });
        // A run the investor never gets to act in, or one that stays open
        // after his turn, is ended by the guard (support/guard.h), which
        // fails the test naming it.
        const int result = d->exec();
        QObject::disconnect(waiting);
        investor.stop();
        return result;
    }

    int actOn(QDialog* d) {
        using testing_support::click;
        if (const auto script = onModal.find(d->objectName()); script != onModal.end()) return script->second(d);
        if (auto* keyboard = dynamic_cast<TForm71*>(d)) {
            const QString text = typed.empty() ? QStringLiteral("demo") : typed.front();
            if (!typed.empty()) typed.pop_front();
            typeOn(keyboard, text, testing_support::KeyPress::ThroughTheWindow);
            click(keyboard->Enter);
            return QDialog::Accepted;
        }
        if (auto* policy = dynamic_cast<TForm164*>(d)) {
            click(policy->acceptCommand);
            return QDialog::Accepted;
        }
        modals << d->objectName();
        return QDialog::Rejected;
    }

    // Every mail in the outbox so far counts as read: the next code is in a
    // mail sent after this.
    void mailsRead() {
        for (const QString& name : QDir(outbox.path()).entryList({QStringLiteral("*.eml")}, QDir::Files)) readMails.insert(name);
    }
    // The code of the newest code mail to `address` that no step has read
    // yet, from the outbox (waits for the mail; empty when none comes).
    QString mailedCode(const QString& address, int ms = 20000) {
        QString code;
        waitUntil([&] {
            QStringList files = QDir(outbox.path()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
            for (const QString& name : files) {
                if (readMails.contains(name)) continue;
                QFile file(QDir(outbox.path()).filePath(name));
                if (!file.open(QIODevice::ReadOnly)) continue;
                const QString mail = QString::fromUtf8(file.readAll());
                if (!mail.contains(QStringLiteral("\r\nTo: ") + address + QStringLiteral("\r\n"))) continue;
                const auto m = QRegularExpression(QStringLiteral("Code : (\\d+)")).match(mail);
                if (!m.hasMatch()) continue;
                readMails.insert(name);
                code = m.captured(1);
            }
            return !code.isEmpty();
        }, ms);
        return code;
    }

    // The login window on its login card with a fresh login period.
    void toLoginCard() {
        TLoginCards& cards = *main->Login;
        if (cards.CardPanel->currentWidget() != cards.Card2) {
            cards.PrepareShowing(ShowStatus::Ready);
            for (const QChar c : cards.Captcha.value()) ASSERT_TRUE(testing_support::click(cards.DigitButtons.at(c.digitValue())));
        }
        ASSERT_EQ(cards.CardPanel->currentWidget(), cards.Card2);
        cards.StartLoginWindow();
    }

    // The investor signs in (the demo investor when none is named): login,
    // password, "Login", then the mailed code on the code window's keypad;
    // the hub shows. Every click goes through the window.
    void logIn(const QString& login = QStringLiteral("demo"), const QString& password = QStringLiteral("Demo-2026!"),
               const std::source_location& where = std::source_location::current()) {
        using testing_support::click;
        const testing_support::Step step(QStringLiteral("the log-in of ") + login, where);
        toLoginCard();
        TLoginCards& cards = *main->Login;
        typed = {login, password};
        mailsRead();
        ASSERT_TRUE(click(cards.Image3));
        ASSERT_TRUE(click(cards.Image5));
        ASSERT_TRUE(click(cards.Label15));
        ASSERT_TRUE(waitUntil([&] { return cards.Form9->isVisible(); }, 20000))
            << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString() << " / login typed '"
            << cards.ComboBox2->currentText().toStdString() << "', password of " << main->psw.size() << " characters";
        const QString code = mailedCode(Decipher(running->Investor.snapshot()->Mail));
        ASSERT_FALSE(code.isEmpty()) << "no login code mail to " << Decipher(running->Investor.snapshot()->Mail).toStdString();
        for (const QChar c : code) ASSERT_TRUE(click(cards.Form9->DigitButtons.at(c.digitValue())));
        hub = platform::forms().get<TForm73>();
        ASSERT_TRUE(waitUntil([&] { return hub->isVisible(); }, 20000));
    }

    QTemporaryDir outbox;
    testing_support::TestDatabase fixture;
    testing_support::SandboxExchange ex;
    ProgramState state;     // the client the test starts with
    ProgramState* running = nullptr;  // the client whose program runs
    std::unique_ptr<exchange::ExchangeCaches> caches;  // the running client's
    TForm3 mailer;
    BuiltProgram program;
    TForm1* main = nullptr;
    TForm73* hub = nullptr;
    std::deque<QString> typed;
    QStringList modals;      // modal windows closed unused
    QStringList ranModally;  // every modal run, in order
    QSet<QString> readMails; // outbox files whose code a step has read
    std::map<QString, std::function<int(QDialog*)>> onModal;
    // Configuration values a fixture changes for its programs (set in its
    // constructor: they are in place before the first program is built).
    QMap<QString, QString> configChanges;
};

} // namespace apptest
