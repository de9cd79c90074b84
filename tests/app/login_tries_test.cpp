// The three tries of a run's login. An investor who leaves the login window
// for another window of the login flow and comes back finds it as he left
// it: the login card, the captcha solved, the tries counted so far; only
// the 180-second login window starts again. So the third wrong password of
// the run ends it, whichever window he went through in between.
#include "program_fixture.h"

#include "onboarding/registration_type_window.h"
#include "shell/inheritance_notice_window.h"
#include "shell/login_code_window.h"
#include "shell/password_recovery_windows.h"

namespace logintries {

using apptest::fakes;
using testing_support::click;
using testing_support::waitUntil;

class TriesOfARun;

// A window of the login flow that returns to the login window: from the
// login card to it and back, with clicks.
struct ReturningWindow {
    const char* name;
    std::function<void(TriesOfARun&)> leaveAndReturn;
};

void PrintTo(const ReturningWindow& w, std::ostream* out) { *out << w.name; }

class TriesOfARun : public apptest::ProgramTest, public ::testing::WithParamInterface<ReturningWindow> {
public:   // the cases reach the fixture
    TLoginCards& cards() { return *main->Login; }
    // The captcha's digits on the keypad, as the investor reads them.
    void solveCaptcha() {
        for (const QChar c : cards().Captcha.value()) ASSERT_TRUE(click(cards().DigitButtons.at(c.digitValue())));
    }
    // A password typed on the keyboard, then "Login".
    void tryPassword(const QString& password) {
        typed = {password};
        ASSERT_TRUE(click(cards().Image5));
        ASSERT_TRUE(click(cards().Label15));
    }
    int wrongPasswordsSaid() const { return int(fakes().dialogs.texts().count(QStringLiteral("Incorrect login or password"))); }
};

TEST_P(TriesOfARun, TheThirdWrongPasswordEndsTheRunAfterAReturnFromAnotherWindow) {
    fakes().program.clear();
    ASSERT_EQ(cards().CardPanel->currentWidget(), cards().Card1);
    solveCaptcha();
    ASSERT_EQ(cards().CardPanel->currentWidget(), cards().Card2);
    typed = {QStringLiteral("demo")};
    ASSERT_TRUE(click(cards().Image3));
    tryPassword(QStringLiteral("Wrong-1!"));
    tryPassword(QStringLiteral("Wrong-2!"));
    ASSERT_EQ(wrongPasswordsSaid(), 2);
    ASSERT_TRUE(cards().Label7->isVisible());   // the last try: 3 / 3
    ASSERT_EQ(cards().Label7->text(), QStringLiteral("3"));
    const int captchas = cards().Captcha.counter();

    GetParam().leaveAndReturn(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([this] { return main->isVisible(); }, 10000)) << "the login window did not show again";
    settle();   // the showing's own steps
    EXPECT_EQ(fakes().program.ends(), 0);
    // As he left it, its 180 seconds running again.
    EXPECT_EQ(cards().CardPanel->currentWidget()->objectName(), QStringLiteral("Card2")) << "a new captcha";
    EXPECT_EQ(cards().Captcha.counter(), captchas);
    EXPECT_TRUE(cards().Label7->isVisible());
    EXPECT_EQ(cards().Label7->text(), QStringLiteral("3"));
    EXPECT_TRUE(cards().Timer1->isActive());
    EXPECT_TRUE(cards().loginCommandsEnabled());

    // A person solves a captcha when one shows, then tries again.
    if (cards().CardPanel->currentWidget() == cards().Card1) solveCaptcha();
    tryPassword(QStringLiteral("Wrong-3!"));
    EXPECT_EQ(wrongPasswordsSaid(), 3);
    EXPECT_TRUE(waitUntil([] { return fakes().program.ends() > 0; }, 20000))
        << "three wrong passwords and the program runs on";
}

INSTANTIATE_TEST_SUITE_P(
    Returning, TriesOfARun,
    ::testing::Values(
        ReturningWindow{"InheritanceThenClose",
                        [](TriesOfARun& t) {
                            ASSERT_TRUE(click(t.cards().Label27));
                            TForm61* notice = CurrentInheritanceNotice();
                            ASSERT_NE(notice, nullptr);
                            ASSERT_TRUE(waitUntil([notice] { return notice->isVisible(); }, 10000));
                            ASSERT_TRUE(click(notice->Label28));
                        }},
        ReturningWindow{"ForgotPasswordThenCancel",
                        [](TriesOfARun& t) {
                            ASSERT_TRUE(click(t.cards().Label26));
                            auto* recovery = qobject_cast<TForm14*>(recovery::CurrentChainWindow());
                            ASSERT_NE(recovery, nullptr);
                            ASSERT_TRUE(waitUntil([recovery] { return recovery->isVisible(); }, 10000));
                            ASSERT_TRUE(click(recovery->Label29));
                        }},
        // The right password opens the code window; its "Cancel" returns.
        ReturningWindow{"CodeWindowThenCancel",
                        [](TriesOfARun& t) {
                            t.tryPassword(QStringLiteral("Demo-2026!"));
                            TForm9* code = t.cards().Form9;
                            ASSERT_TRUE(waitUntil([code] { return code->isVisible(); }, 20000))
                                << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
                            ASSERT_TRUE(click(code->Label29));
                        }},
        ReturningWindow{"NewAccountThenCancel",
                        [](TriesOfARun& t) {
                            ASSERT_TRUE(click(t.cards().Label4));   // the policy, accepted, then the kind of account
                            TForm89* kind = testing_support::showing<TForm89>();
                            ASSERT_NE(kind, nullptr) << "the registration does not show";
                            ASSERT_TRUE(click(kind->cancel.caption));
                        }}),
    [](const ::testing::TestParamInfo<ReturningWindow>& info) { return std::string(info.param.name); });

} // namespace logintries
