/*
 * Creates the analytics windows in the form registry and joins them through callbacks. The
 * automated-trading window is the hub: its callbacks open the other windows modally and supply
 * them with its current values. Commands that need a confirmation code pass a text key to the code
 * window, and the operations registered at the end under the same keys carry on from there. The
 * refresh switch is shared state: its position is recorded before a window opens and handed back
 * through a restore callback.
 */
#include "analytics/analytics_windows.h"

#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "analytics/alert_window.h"
#include "analytics/balance_details_window.h"
#include "analytics/monthly_report_window.h"
#include "analytics/watched_positions_window.h"
#include "analytics/at_withdrawal_request_page.h"
#include "analytics/referral_program_window.h"
#include "analytics/trading_chart_options_frame.h"
#include "core/busy_window.h"
#include "core/code_mail.h"
#include "exchange/coin_helpers.h"
#include "shell/login_flow.h"
#include "analytics/program_choice_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "analytics/tax_advisor_window.h"
#include "shell/product_hub_window.h"
#include "analytics/trading_chart_options_frame.h"
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/program_state.h"
#include "core/unlock_window.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "platform/seams.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>

// Run this once the busy window and TForm49 are registered: both are fetched during the wiring,
// and if TForm49 is absent its callbacks are simply not set. The callbacks keep plain pointers and
// a reference to the registry, so the registry and its windows must outlive them.
void registerAnalyticsWindows(platform::Forms& forms, db::Database& database) {
    TForm6* at = forms.create<TForm6>();
    forms.create<TForm64>();
    TForm102* options = forms.create<TForm102>();
    TForm69* referral = forms.create<TForm69>();
    forms.create<TForm145>();
    forms.create<TForm151>();
    TForm68* details = forms.create<TForm68>();
    database.registerWindow(db::ConnectionWindow::AutomatedTrading, connectionHooks(at, &TForm6::Image6, false));

    TForm33* report = forms.create<TForm33>();
    TForm36* special = forms.create<TForm36>();
    TForm53* alert = forms.create<TForm53>();
    special->owner = at;
    at->busy = forms.get<TForm58>();

    // What the automated-trading window opens.
    report->busy = forms.get<TForm58>();
    details->busy = forms.get<TForm58>();
    // The busy window appears before the connection check, which may take time. The report opens
    // only if the check returns 1; otherwise the busy window is closed here, as no report follows.
    at->openReport = [report, &database] {
        if (report->busy) report->busy->show();
        if (database.CheckConnection() == 1) platform::ExecModal(report);
        else if (report->busy) report->busy->close();
    };
    at->openSpecialAttention = [special] { platform::ExecModal(special); };
    at->openAlert = [at, alert] {
        // The text is copied at each opening, so the alert shows what Label40 holds at that
        // moment.
        alert->Label2->setText(at->Label40->text());
        platform::ExecModal(alert);
    };
    at->openDetails = [details] {
        if (details->busy) details->busy->show();
        platform::ExecModal(details);
    };
    // The options window gives the "Refresh" switch back when it closes.
    at->openOptions = [at, options] {
        // The state must be read before the next line turns the switch off; in the other order
        // "off" would be recorded each time and the switch could not return to "on".
        options->AfterClose = at->ToggleSwitch1->State();
        at->ToggleSwitch1->setChecked(false);
        platform::ExecModal(options);
    };
    options->restoreRefresh = [at](bool on) { at->ToggleSwitch1->setChecked(on); };
    options->openReferral = [referral] { platform::ExecModal(referral); };
    referral->discount = [at](const QString& code) { return at->Discount(code); };
    referral->invitingDiscount = [at](const QString& code) { return at->InvitingDiscount(code); };
    // The form is looked up when the command runs, and nothing happens if it is absent. The key
    // "frame461" must match the operation registered below, which shows the withdrawal page.
    options->openWithdrawalCode = [&forms] {
        if (TForm52* code = forms.get<TForm52>())
            OpenCodeWindow(code, QStringLiteral("frame461"),
                           CodeMailFor(ProgramState::current(), login::MailSender(), CodeMailKind::Withdrawal),
                           forms.get<TForm58>());
    };
    options->openUnlockDialog = [&forms] {
        // The key "102" ties the dialog to the box registered at the end of this function; change
        // both together.
        OpenUnlockDialog(forms.get<TForm45>(), QStringLiteral("102"),
                         CodeMailFor(ProgramState::current(), login::MailSender(), CodeMailKind::Withdrawal));
    };
    options->Frame471->reprintPortfolio = [at] {
        // A hidden window is skipped, so the portfolio is reprinted only where it can be seen.
        if (at->isVisible()) at->Print_Wallets();
    };
    // Reads the radio button at each call, so a changed choice counts at once. A missing window or
    // frame gives false.
    at->profitOrder = [&forms] {
        TForm102* w = forms.get<TForm102>();
        return w && w->Frame471 && w->Frame471->RadioButton1->isChecked();
    };
    // Reads the same check box that the unlock dialog sets; without the options window the answer
    // is false, so withdrawals count as locked.
    at->withdrawalsUnlocked = [&forms] {
        TForm102* w = forms.get<TForm102>();
        return w && w->CheckBox1->isChecked();
    };
    // The profit withdrawal (registered before this window) reads the selected
    // coin's values and returns the refresh switch to its former state when it
    // closes.
    if (TForm49* w = forms.get<TForm49>()) {
        // The values are read when the withdrawal window asks for them, not at registration, so
        // they follow the coin selected by then.
        w->inputs = [at] {
            atwithdrawal::ProfitInputs in;
            in.canWithdraw = at->CanWithdraw;
            in.netProfit = at->WithdrawalNetProfit;
            return in;
        };
        w->restoreRefresh = [at](bool on) { at->ToggleSwitch1->setChecked(on); };
    }
    // Keeps the switch state as text on the withdrawal window; the cancel handler below later
    // compares it with "tssOn".
    at->recordAfterClose = [&forms](const QString& state) {
        if (TForm49* w = forms.get<TForm49>()) w->AfterClose = state;
    };
    at->withdrawalControl = [](const QString& coin) { return WithdrawalControl(coin); };
    at->openProfitWithdrawal = [&forms, at] {
        TForm49* w = forms.get<TForm49>();
        if (!w) return;
        // The coin must be set before ExecModal, which does not return until the window closes.
        w->Coin = at->CoinGen;
        platform::ExecModal(w);
    };
    at->openProfitCode = [&forms] {
        TForm52* code = forms.get<TForm52>();
        if (!code) return;
        OpenCodeWindow(code, QStringLiteral("form49"),
                       CodeMailFor(ProgramState::current(), login::MailSender(), CodeMailKind::Withdrawal), forms.get<TForm58>());
    };

    // The withdrawals that wait behind the confirmation code window.
    confirmation::Operation profit;
    // Runs under the key "form49", the one openProfitCode passes to the code window. The coin is
    // taken again from the trading window at this point; if that window is absent, the earlier
    // coin stays and the withdrawal still opens.
    profit.run = [&forms] {
        TForm49* w = forms.get<TForm49>();
        if (!w) return;
        if (TForm6* at = forms.get<TForm6>()) w->Coin = at->CoinGen;
        platform::ExecModal(w);
    };
    // A cancelled code returns the window's switch to its state before the command.
    profit.onCancel = [&forms] {
        TForm6* at = forms.get<TForm6>();
        TForm49* w = forms.get<TForm49>();
        // Only the exact text "tssOn" turns the switch on again; any other recorded state, an
        // empty one included, leaves it off.
        if (at && w) at->ToggleSwitch1->setChecked(w->AfterClose == QLatin1String("tssOn"));
    };
    confirmation::RegisterOperation(QStringLiteral("form49"), profit);
    // The profit withdrawal reads the minimum period again where its request is stored.
    if (TForm49* w = forms.get<TForm49>())
        w->periodRefusal = [](const db::ConnectionPtr& c, const QString& loginKey) {
            // A fresh snapshot at each call means that the check uses the options in force when
            // the request is stored, not those at start-up.
            const auto options = ProgramState::current().Options.snapshot();
            return atopt::ProfitPeriodRefusalNow(c, loginKey, options->ForceMinPeriod, options->NB2);
        };
    // Only the first callback is given; the other two stay empty, as this operation has no switch
    // to restore.
    confirmation::RegisterOperation(QStringLiteral("frame461"), {[&forms] {
        if (TForm102* w = forms.get<TForm102>()) w->ShowWithdrawalPage();
    }, {}, {}});
    // The unlock dialog sets the options window's box without running its command.
    unlock::RegisterBox(QStringLiteral("102"), [&forms](bool checked) {
        if (TForm102* w = forms.get<TForm102>()) {
            // The blocker must exist before setChecked, and it ends with this block, so later
            // clicks by the user send their signals as usual.
            const QSignalBlocker quiet(w->CheckBox1);
            w->CheckBox1->setChecked(checked);
        }
    });
}
