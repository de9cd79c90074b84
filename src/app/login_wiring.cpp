/*
 * Fills the login's hooks with actions on windows the login code does not know itself. Each hook
 * finds its window when called and does nothing if it is absent; openPolicy also reports whether
 * accepting the policy led to another window.
 */
#include "app/login_wiring.h"

#include "analytics/automated_trading_options_window.h"
#include "consumer_account/consumer_account_window.h"
#include "core/program_state.h"
#include "onboarding/policy_window.h"
#include "onboarding/verification_accepted_window.h"
#include "onboarding/verification_refused_window.h"
#include "platform/seams.h"
#include "platform/window_base.h"
#include "shell/inheritance_notice_window.h"
#include "shell/login_flow.h"
#include "shell/password_recovery_windows.h"
#include "trading/free_trading_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSet>

namespace {
QSet<QWidget*> shownWindows() {
    QSet<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) shown.insert(w);
    return shown;
}
} // namespace

void registerLoginWiring(platform::Forms& forms) {
    // Created now, so the first code mail finds it ready.
    (void)login::MailSender();
    // Sets only the hooks named here, on the existing set, so hooks filled elsewhere stay in
    // place.
    login::UpdateLoginHooks([&forms](login::LoginHooks& h) {
        // The recovery chain and the inheritance notice: registerRecoveryWiring.
        h.openPolicy = [&forms] {
            auto* policy = forms.get<TForm164>();
            if (!policy) return false;
            // Whatever "I accept" opens is a window that was not showing before.
            const QSet<QWidget*> before = shownWindows();
            // Must be set before ExecModal, which returns only once the window has closed.
            policy->priznak = QStringLiteral("F89");
            platform::ExecModal(policy);
            const QSet<QWidget*> after = shownWindows();
            // Compares the two snapshots: {A} before and {A, B} after gives true, while {A} both
            // times gives false. The policy window itself does not count.
            for (QWidget* w : after)
                if (w != policy && !before.contains(w)) return true;
            return false;
        };
        h.showVerificationAccepted = [&forms] {
            if (auto* w = forms.get<TForm101>()) platform::ExecModal(w);
        };
        h.showVerificationRefused = [&forms] {
            if (auto* w = forms.get<TForm39>()) platform::ExecModal(w);
        };
        h.clearUnlockCheckBoxes = [&forms] {
            // Signals are not blocked here, so a box that was ticked emits toggled when it is
            // cleared.
            if (auto* w = forms.get<TForm102>(); w && w->CheckBox1) w->CheckBox1->setChecked(false);
            if (auto* w = forms.get<TForm77>(); w && w->CheckBox16) w->CheckBox16->setChecked(false);
        };
        h.setAutoTradeIndicator = [&forms](bool visible) {
            if (auto* w = forms.get<TForm94>(); w && w->Image9) w->Image9->setVisible(visible);
        };
    });
}
