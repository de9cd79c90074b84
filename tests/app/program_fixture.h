#pragma once
// The program as main builds it (buildProgram), on a seeded test database and
// the sandbox exchange, its mail going into an outbox folder; the splash has
// shown the login window. logIn() signs an investor (the demo investor by
// default) in through the login window and the code window, as he types and
// clicks them, and leaves the hub showing. stopProgram() and startProgram()
// end the program and build it again for another client (its own state) on
// the same database and exchange.
#include "app/program.h"
#include "app/program_run.h"
#include "core/confirmation_code_window.h"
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
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace apptest {

using testing_support::fakes;
using testing_support::waitUntil;

// Types `text` on the on-screen keyboard key by key (Shift for capitals and
// the upper signs).
inline void typeOn(TForm71* keyboard, const QString& text) {
    for (const QChar ch : text) {
        const QString c(ch);
        QString lower;
        bool shift = false;
        for (const VirtualKeyboard::Key& k : VirtualKeyboard::keys()) {
            if (k.lower == c) lower = k.lower;
            else if (k.shifted == c || (k.lower.size() == 1 && k.lower.at(0).isLetter() && k.lower.toUpper() == c)) {
                lower = k.lower;
                shift = true;
            }
            if (!lower.isEmpty()) break;
        }
        ASSERT_FALSE(lower.isEmpty()) << "no key for " << c.toStdString();
        if (shift) keyboard->ShiftLeft->click();
        platform::ClickLabel* key = keyboard->key(lower);
        ASSERT_NE(key, nullptr) << lower.toStdString();
        key->click();
    }
}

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
        running = &client;
        for (const char* v : {"p1", "p2", "p3", "p6", "l1", "l2"})
            platform::Registry(QStringLiteral("Form1")).remove(QString::fromLatin1(v));
        ProgramState::setCurrent(&client);
        // The client's own exchange caches: nothing of an earlier program stays in them.
        caches = std::make_unique<exchange::ExchangeCaches>();
        exchange::ExchangeCaches::setCurrent(caches.get());
        fixture.configure(database());
        program = buildProgram(client, database(), platform::forms());
        ASSERT_EQ(program.started, StartStatus::Ready);
        main = program.mainWindow;
        hub = nullptr;
        MailTransport transport;
        transport.outboxDir = outbox.path();
        mailer.setTransport(transport);
        mailer.setHooks(login::ProgramMailHooks(client, database()));
        login::SetMailSender(&mailer);
        fakes().dialogs.setModalHandler([this](QDialog* d) { return asInvestor(d); });
        // The splash shows the login window, whose showing prepares it.
        ASSERT_TRUE(waitUntil([this] { return main->isVisible(); }, 5000));
        settle();
    }

    // Ends the running program: no worker runs any more, every window and
    // link is gone and the connections are closed.
    void stopProgram() {
        if (!running) return;
        running->setCanStart(false);
        waitUntil([&] { return running->PocetVlaken.load() == 0; }, 30000);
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
        ProgramState::setCurrent(nullptr);
        exchange::ExchangeCaches::setCurrent(nullptr);
        caches.reset();
        main = nullptr;
        hub = nullptr;
        running = nullptr;
    }

    static db::Database& database() { return db::Database::instance(); }

    // Lets the window thread run what is already posted (the steps a window
    // defers to just after its showing, say).
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            bool ran = false;
            QTimer::singleShot(0, [&ran] { ran = true; });
            waitUntil([&ran] { return ran; }, 5000);
        }
    }

    // A modal window as an investor meets it: shown, used, closed. The
    // on-screen keyboard types the next text of `typed` ("demo" when none)
    // and takes Enter; the policy window is accepted; a window with a script
    // in `onModal` (by component name) runs it; any other modal window is
    // recorded in `modals` and closed.
    int asInvestor(QDialog* d) {
        d->show();
        if (const auto script = onModal.find(d->objectName()); script != onModal.end()) {
            const int result = script->second(d);
            if (d->isVisible()) d->done(result);
            return result;
        }
        if (auto* keyboard = dynamic_cast<TForm71*>(d)) {
            const QString text = typed.empty() ? QStringLiteral("demo") : typed.front();
            if (!typed.empty()) typed.pop_front();
            typeOn(keyboard, text);
            keyboard->Enter->click();
            return QDialog::Accepted;
        }
        if (auto* policy = dynamic_cast<TForm164*>(d)) {
            policy->acceptCommand->click();
            return QDialog::Accepted;
        }
        modals << d->objectName();
        d->done(QDialog::Rejected);
        return QDialog::Rejected;
    }

    // The login window on its login card with a fresh login period.
    void toLoginCard() {
        TLoginCards& cards = *main->Login;
        if (cards.CardPanel->currentWidget() != cards.Card2) {
            cards.PrepareShowing(ShowStatus::Ready);
            for (const QChar c : cards.Captcha.value()) cards.DigitButtons.at(c.digitValue())->click();
        }
        ASSERT_EQ(cards.CardPanel->currentWidget(), cards.Card2);
        cards.StartLoginWindow();
    }

    // The investor signs in (the demo investor when none is named): login,
    // password, "Login", then the mailed code on the code window's keypad;
    // the hub shows.
    void logIn(const QString& login = QStringLiteral("demo"), const QString& password = QStringLiteral("Demo-2026!")) {
        toLoginCard();
        TLoginCards& cards = *main->Login;
        typed = {login, password};
        cards.Image3->click();
        cards.Image5->click();
        cards.Label15->click();
        ASSERT_TRUE(waitUntil([&] { return cards.Form9->isVisible() && !running->Code2.get().isEmpty(); }, 20000))
            << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
        for (const QChar c : running->Code2.get()) cards.Form9->DigitButtons.at(c.digitValue())->click();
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
    QStringList modals;
    std::map<QString, std::function<int(QDialog*)>> onModal;
};

} // namespace apptest
