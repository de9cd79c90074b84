// The program never vanishes. Every command of the login window, of the
// password-recovery chain, of the hub and of its menus runs inside the
// application's event loop, the application set up as main sets it up and
// every modal window shown and closed the way an investor would (the
// on-screen keyboard typed on and left with Enter). Afterwards a window the
// investor can use is showing, or the program ended on purpose (through the
// program-end seam); the application never quits by itself.
#include "program_fixture.h"

#include "core/cipher.h"
#include "onboarding/registration_type_window.h"
#include "shell/inheritance_notice_window.h"
#include "shell/password_recovery_windows.h"
#include "shell/product_menu_windows.h"
#include "shell/utilities_toolbar_window.h"
#include "support/window_input.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

namespace visibility {

using apptest::fakes;

constexpr int kScriptEnd = 4711;

QStringList showingWindows() {
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) names << w->objectName();
    return names;
}

class ProgramWindows : public apptest::ProgramTest {
protected:
    void SetUp() override {
        apptest::ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        run("showing the login window", [this] { main->show(); });
        ASSERT_TRUE(main->isVisible());
    }

    // Runs `command` inside the event loop and lets what it posts run; then
    // some window shows or the program ended through its own end.
    void run(const QString& what, const std::function<void()>& command) {
        fakes().program.clear();
        bool scriptDone = false;
        int hops = 0;
        QTimer start, settle;
        start.setSingleShot(true);
        settle.setSingleShot(true);
        QObject::connect(&settle, &QTimer::timeout, [&] {
            if (++hops < 6) {
                settle.start(0);
                return;
            }
            scriptDone = true;
            QCoreApplication::exit(kScriptEnd);
        });
        QObject::connect(&start, &QTimer::timeout, [&] {
            command();
            settle.start(0);
        });
        start.start(0);
        const int rc = QApplication::exec();
        start.stop();
        settle.stop();
        EXPECT_TRUE(scriptDone && rc == kScriptEnd) << what.toStdString() << ": the application quit by itself";
        EXPECT_TRUE(endedOnPurpose() || !showingWindows().isEmpty())
            << what.toStdString() << ": no window is showing and the program runs on";
    }
    bool endedOnPurpose() const { return fakes().program.ends() > 0; }
    // Logs the demo investor in and runs every command of the hub and of the
    // three menus, each from the hub alone on the screen (the log-out last).
    void sweepHub();

    // Back to a window of the program as the only one showing.
    void only(QWidget* window) {
        state.setCanStart(true);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window && w->isVisible()) {
                w->close();
                if (w->isVisible()) w->hide();
            }
        if (!window->isVisible()) window->show();
        fakes().program.clear();
    }
    void backToLoginCard() {
        only(main);
        TLoginCards& cards = *main->Login;
        if (cards.CardPanel->currentWidget() != cards.Card2) {
            cards.PrepareShowing(ShowStatus::Ready);
            for (const QChar c : cards.Captcha.value()) testing_support::handled([&] { return cards.DigitClick(c.digitValue()); });
        }
        ASSERT_EQ(cards.CardPanel->currentWidget(), cards.Card2);
        cards.StartLoginWindow();
    }
    template <class W>
    W* chainWindow() { return qobject_cast<W*>(recovery::CurrentChainWindow()); }
    static platform::ClickLabel* label(QWidget* w, const char* name) {
        return w ? w->findChild<platform::ClickLabel*>(QString::fromLatin1(name)) : nullptr;
    }

};

TEST_F(ProgramWindows, LoginWindowCommandsLeaveAWindowOrEndTheProgramOnPurpose) {
    TLoginCards& cards = *main->Login;
    // Captcha card.
    run("a digit", [&] { cards.DigitButtons[0]->click(); });
    run("New captcha", [&] {
        cards.Label14->click();
        testing_support::handled([&] { return cards.Timer2Timer(); });   // the lockout ends
    });
    backToLoginCard();

    // Login card.
    typed = {QStringLiteral("demo")};
    run("keyboard for the login", [&] { cards.Image3->click(); });
    typed = {QStringLiteral("Wrong-1!")};
    run("keyboard for the password", [&] { cards.Image5->click(); });
    run("clear the password", [&] { cards.Image7->click(); });
    typed = {QStringLiteral("Wrong-1!")};
    run("a wrong password", [&] {
        cards.Image5->click();
        cards.Label15->click();
    });
    EXPECT_TRUE(main->isVisible());
    run("remove the remembered login", [&] { cards.Image12->click(); });

    backToLoginCard();
    run("New account", [&] { cards.Label4->click(); });
    TForm89* kind = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* k = qobject_cast<TForm89*>(w); k && k->isVisible()) kind = k;
    ASSERT_NE(kind, nullptr) << "the registration chain opens";
    run("Cancel registration", [&] { testing_support::handled([&] { return kind->Cancel(); }); });
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(cards.Timer1->isActive());

    backToLoginCard();
    run("Inheritance", [&] { cards.Label27->click(); });
    ASSERT_NE(CurrentInheritanceNotice(), nullptr);
    EXPECT_TRUE(CurrentInheritanceNotice()->isVisible());
    run("Inheritance - Close", [&] { CurrentInheritanceNotice()->Label28->click(); });
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(cards.Timer1->isActive());

    backToLoginCard();
    run("Connection failed", [&] { cards.Label12->click(); });

    // The program's own ends.
    backToLoginCard();
    run("the login window's time limit", [&] { testing_support::handled([&] { return cards.Timer1Timer(); }); });
    EXPECT_TRUE(endedOnPurpose());
    backToLoginCard();
    run("Exit", [&] { cards.Image8->click(); });
    EXPECT_TRUE(endedOnPurpose());
}

TEST_F(ProgramWindows, RecoveryChainNeverLeavesTheInvestorWithoutAWindow) {
    TLoginCards& cards = *main->Login;
    backToLoginCard();
    run("Forgot password", [&] { cards.Label26->click(); });
    ASSERT_NE(chainWindow<TForm14>(), nullptr);
    EXPECT_FALSE(main->isVisible());

    typed = {QStringLiteral("demo")};
    run("recovery - keyboard for the login", [&] { chainWindow<TForm14>()->Image1->click(); });
    ASSERT_NE(chainWindow<TForm14>(), nullptr);
    EXPECT_TRUE(chainWindow<TForm14>()->isVisible());
    run("recovery - clear the login", [&] { chainWindow<TForm14>()->Image2->click(); });
    run("recovery - Cancel", [&] { chainWindow<TForm14>()->Label29->click(); });
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(cards.Timer1->isActive());

    // The whole chain.
    backToLoginCard();
    run("Forgot password again", [&] { cards.Label26->click(); });
    typed = {QStringLiteral("demo")};
    run("recovery - the login", [&] { chainWindow<TForm14>()->Image1->click(); });
    run("recovery - the address", [&] { chainWindow<TForm14>()->Edit2->setText(QStringLiteral("demo@localhost")); });
    ASSERT_NE(chainWindow<TForm15>(), nullptr);
    typed = {QStringLiteral("Second-2026!")};
    run("recovery - the secondary password", [&] { label(chainWindow<TForm15>(), "Image3")->click(); });
    // Checked by a read off the window thread; the question read likewise.
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_NE(chainWindow<TForm16>(), nullptr);
    typed = {QStringLiteral("vienna")};
    run("recovery - the answer", [&] { label(chainWindow<TForm16>(), "Image3")->click(); });
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_NE(chainWindow<TForm17>(), nullptr);
    typed = {QStringLiteral("Fresh-2026!")};
    run("recovery - the new password", [&] { label(chainWindow<TForm17>(), "Image3")->click(); });
    typed = {QStringLiteral("Fresh-2026!")};
    run("recovery - the retyped password", [&] { label(chainWindow<TForm17>(), "Image1")->click(); });
    run("recovery - Continue", [&] { chainWindow<TForm17>()->Label3->click(); });
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(cards.Timer1->isActive());
    EXPECT_EQ(recovery::CurrentChainWindow(), nullptr);
}

void ProgramWindows::sweepHub() {
    TLoginCards& cards = *main->Login;
    backToLoginCard();
    cards.LoginTyped(QStringLiteral("demo"));
    cards.PasswordTyped(QStringLiteral("Demo-2026!"));
    run("Login", [&] { cards.Label15->click(); });
    ASSERT_TRUE(cards.Form9->isVisible());
    const QString code = state.Code2.get();
    ASSERT_FALSE(code.isEmpty());
    run("the login code", [&] {
        for (const QChar c : code) testing_support::handled([&] { return cards.Form9->Label7Click(c.digitValue()); });
    });
    auto* hub = platform::forms().get<TForm73>();
    ASSERT_TRUE(hub->isVisible());

    // Every command of the hub and of the three menus, each from the hub
    // alone on the screen (the log-out last).
    const auto commandsOf = [](QWidget* w) {
        QList<platform::ClickLabel*> out;
        for (auto* c : w->findChildren<platform::ClickLabel*>())
            if (c->isVisibleTo(w) && c->isEnabled()) out << c;
        return out;
    };
    QList<platform::ClickLabel*> logout;
    for (platform::ClickLabel* c : commandsOf(hub)) {
        if (c == hub->logout.caption) {
            logout << c;
            continue;
        }
        only(hub);
        run(QStringLiteral("hub - ") + c->objectName() + QStringLiteral(" ") + c->text(), [&] { c->click(); });
    }
    for (QWidget* menu : {static_cast<QWidget*>(hub->Form132), static_cast<QWidget*>(hub->Form133),
                          static_cast<QWidget*>(hub->Form134)}) {
        ASSERT_NE(menu, nullptr);
        only(hub);
        menu->show();
        for (platform::ClickLabel* c : commandsOf(menu)) {
            only(hub);
            menu->show();
            run(menu->objectName() + QStringLiteral(" - ") + c->objectName() + QStringLiteral(" ") + c->text(),
                [&] { c->click(); });
        }
    }
    // The utilities toolbar the hub opens, and each of its commands.
    auto* utilities = platform::forms().get<TForm141>();
    ASSERT_NE(utilities, nullptr);
    only(hub);
    run("hub - Utilities", [&] { hub->utilities.caption->click(); });
    for (platform::ClickLabel* c : commandsOf(utilities)) {
        only(utilities);
        run(QStringLiteral("utilities - ") + c->objectName() + QStringLiteral(" ") + c->text(), [&] { c->click(); });
    }
    ASSERT_FALSE(logout.isEmpty());
    only(hub);
    run("hub - Logout", [&] { logout.first()->click(); });
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(hub->isVisible());
}


TEST_F(ProgramWindows, HubAndMenuCommandsLeaveAWindowOrEndTheProgramOnPurpose) { sweepHub(); }

TEST_F(ProgramWindows, ProductWindowsOfAnInvestorWithEveryProductLeaveAWindow) {
    // Every product requested: the menus' product entries open their windows.
    ASSERT_NO_FATAL_FAILURE(requestEveryProduct());
    sweepHub();
}

} // namespace visibility
