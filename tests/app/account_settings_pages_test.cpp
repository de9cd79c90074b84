// The account settings window with the registration subsystem's
// verification pages as the program wires them: the wizard starts on the ID
// documents with Passport chosen, each page is reset as it comes to the
// front and moves on through the window's page selector.
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "onboarding/bank_account_page.h"
#include "onboarding/id_document_page.h"
#include "onboarding/selfie_capture_frame.h"
#include "app/settings_wiring.h"
#include "shell/inheritance_notice_window.h"
#include "shell/login_flow.h"
#include "shell/login_window.h"
#include "shell/password_recovery_windows.h"
#include "support/fake_seams.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace account_settings_pages_test {

// Runs the verification steps against a local state and database, so the outcome depends only on
// the values set here: the ID page passes to the bank page through NextStep, then the capture page
// is selected directly by its frame name.
TEST(AccountSettingsPages, WizardRunsThroughTheRegisteredPages) {
    ProgramState state;
    db::Database database;
    // The state installed below is a local of this test, so the earlier pointer is kept and put
    // back at the end; otherwise the global would point at a destroyed object.
    ProgramState* previous = &ProgramState::current();
    ProgramState::setCurrent(&state);
    state.sc.update([](RShortCuts& sc) { sc.TR = Encipher(QStringLiteral("true")); });
    // These options are stored as plain text, while IsVerified below is stored enciphered. With
    // USD off and EUR on, the bank page's currency list must hold one entry, EUR, as checked
    // further down.
    state.Options.update([](ROptions& o) {
        o.CanRegisterUSDAccount = QStringLiteral("tssOff");
        o.CanRegisterEURAccount = QStringLiteral("tssOn");
    });
    state.Investor.update([](RInvestor& i) { i.IsVerified = Encipher(QStringLiteral("false")); });
    SetVerificationPagesFactory(&makeSettingsVerificationPages);
    {
        TForm7 window(state, database);
        window.IdentityVerification();
        ASSERT_EQ(window.currentFrame(), QStringLiteral("frame231"));
        auto* id = dynamic_cast<TFrame23*>(window.Pages->currentWidget());
        ASSERT_NE(id, nullptr);
        EXPECT_TRUE(id->RadioButton1->isChecked());
        EXPECT_EQ(id->Edit1->text(), QStringLiteral("... file"));

        // No file is chosen in this test, so the page's check is replaced by one that passes,
        // leaving NextStep to show only the move to the next page.
        id->validate = [] { return true; };
        EXPECT_TRUE(id->NextStep());
        ASSERT_EQ(window.currentFrame(), QStringLiteral("frame651"));
        auto* bank = dynamic_cast<TFrame65*>(window.Pages->currentWidget());
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->ComboBox1->count(), 1);
        EXPECT_EQ(bank->ComboBox1->currentText(), QStringLiteral("EUR"));

        window.Select_Frame(QStringLiteral("frame1671"));
        auto* capture = window.Pages->currentWidget()->findChild<QWidget*>(QStringLiteral("Panel1"));
        ASSERT_NE(capture, nullptr);
        // isHidden reads the panel's own flag, so the check holds even if the window itself is not
        // on screen.
        EXPECT_FALSE(capture->isHidden());
        window.AboutEntry.caption->click();  // leaving switches the capture camera off
        EXPECT_EQ(window.currentFrame(), QStringLiteral("frame321"));
    }
    SetVerificationPagesFactory(nullptr);
    ProgramState::setCurrent(previous);
}

// Fetches the login hooks after the wiring has registered them and calls them directly, without a
// login window.
TEST(AccountSettingsPages, LoginCommandsOpenRecoveryAndInheritance) {
    registerRecoveryWiring();
    const login::LoginHooks hooks = login::CurrentLoginHooks();
    ASSERT_TRUE(hooks.openRecovery && hooks.openInheritance);
    EXPECT_TRUE(hooks.openRecovery());
    auto* chain = dynamic_cast<TForm14*>(recovery::CurrentChainWindow());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->Edit2->text(), QStringLiteral("@"));
    EXPECT_TRUE(chain->Edit1->text().isEmpty());
    chain->Label29->click();  // back to the login window (none in this test)
    EXPECT_EQ(recovery::CurrentChainWindow(), nullptr);

    EXPECT_TRUE(hooks.openInheritance());
    TForm61* notice = CurrentInheritanceNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    notice->Label28->click();
    EXPECT_EQ(CurrentInheritanceNotice(), nullptr);
    // The test runs no event loop, so deletions the closed windows may have posted are delivered
    // here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The hooks are global, so they are cleared to keep later tests in the process from inheriting
    // this wiring.
    login::UpdateLoginHooks([](login::LoginHooks& h) {
        h.openRecovery = nullptr;
        h.openInheritance = nullptr;
    });
    recovery::SetReturnToLogin(nullptr);
}

} // namespace account_settings_pages_test
