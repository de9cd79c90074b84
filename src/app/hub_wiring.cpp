/*
 * Fills the hub's link table with actions on windows of other subsystems, and gives some of those
 * windows callbacks that lead back to the hub. The links fall into groups: closing windows and
 * clearing boxes, choosing a program, applying stored options, and counting partner requests.
 * Windows are mostly looked up at call time, and a missing one is skipped. Stored option values
 * travel from the hub through applyAutomatedTradingOption into the options frame with signals
 * blocked, so that loading them does not look like a user's change.
 */
#include "app/hub_wiring.h"

#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "analytics/program_choice_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "analytics/trading_chart_options_frame.h"
#include "consumer_account/consumer_account_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/settings.h"
#include "onboarding/legislative_toolbar_window.h"
#include "platform/seams.h"
#include "platform/tray.h"
#include "products/partner_requests_window.h"
#include "products/partners_window.h"
#include "shell/heartbeat.h"
#include "products/regular_saving_settings_window.h"
#include "products/regular_saving_window.h"
#include "products/safe_box_window.h"
#include "shell/fees_window.h"
#include "shell/login_window.h"
#include "shell/product_hub_window.h"
#include "trading/free_trading_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

void wireHubWindows(platform::Forms& forms, db::Database& database) {
    TForm73* hub = forms.get<TForm73>();
    if (!hub) return;
    HubLinks& links = hubLinks();
    links.setTrayHint = [](const QString& hint) {
        if (TForm1* main = TForm1::instance()) main->SetTrayHint(hint);
    };
    links.minimise = [] { platform::hideToTray(); };
    // Builds a close action from a window type and one of its methods. The tag is a null pointer
    // that only carries the type and is never dereferenced; for Form6, W becomes TForm6 and the
    // action calls Image14Click if that window exists.
    auto closer = [&forms](auto* tag, auto method) {
        using W = std::remove_pointer_t<decltype(tag)>;
        return [&forms, method] {
            if (W* w = forms.get<W>()) (w->*method)();
        };
    };
    links.closers[QStringLiteral("Form6")] = closer(static_cast<TForm6*>(nullptr), &TForm6::Image14Click);
    links.closers[QStringLiteral("Form74")] = closer(static_cast<TForm74*>(nullptr), &TForm74::Image4Click);
    links.closers[QStringLiteral("Form77")] = closer(static_cast<TForm77*>(nullptr), &TForm77::CloseWindow);
    links.closers[QStringLiteral("Form94")] = closer(static_cast<TForm94*>(nullptr), &TForm94::Label140Click);
    links.closers[QStringLiteral("Form136")] = closer(static_cast<TForm136*>(nullptr), &TForm136::Label53Click);
    // The screen-layout toolbar closes only while its ClosePriznak is set.
    links.closers[QStringLiteral("Form145")] = [&forms] {
        if (TForm145* w = forms.get<TForm145>()) {
            w->Close_Layout();
            // Has to be set before close(), which the window would otherwise refuse.
            w->ClosePriznak = true;
            w->close();
        }
    };
    links.uncheckUnlockBoxes = [&forms] {
        if (TForm102* w = forms.get<TForm102>()) {
            // Keeps the box from emitting its toggled signal, so clearing it runs no handler
            // connected to it; the blocker ends with this block.
            const QSignalBlocker quiet(w->CheckBox1);
            w->CheckBox1->setChecked(false);
        }
        if (TForm77* w = forms.get<TForm77>()) {
            const QSignalBlocker quiet(w->CheckBox16);
            w->CheckBox16->setChecked(false);
        }
    };

    // The program choice: "Continue" stores the window's own choice (c70..c72
    // of the investor's row, after the connection guard) and confirms. The
    // registration record (NewInvestor) is not touched, so a later
    // registration of the run stores none of it.
    if (TForm64* choice = forms.get<TForm64>()) {
        // Turns null when the hub is destroyed, so the stored lambda can test it instead of
        // holding a dangling pointer.
        QPointer<TForm73> h(hub);
        // A storeChoice that is already set is kept.
        if (!choice->storeChoice) {
            choice->storeChoice = [&database](const atopt::ProgramChoice& c) {
                // Any result other than 1 means no write is tried, and the caller gets false.
                if (database.CheckConnection() != 1) return false;
                ProgramState& state = ProgramState::current();
                try {
                    // Only the table name is put into the text; the values are bound.
                    db::Query q(database.CON_4, QStringLiteral("update %1 set c70=?, c71=?, c72=? where c1=?")
                                                    .arg(db::Schema::physicalName(QStringLiteral("Investors"))));
                    // The binds follow the order of the placeholders: c70, c71, c72, then the
                    // login for c1. Swapping two would store a choice in the wrong column.
                    q.bind(c.lite).bind(c.medium).bind(c.profi).bind(state.Investor.snapshot()->login);
                    q.exec();
                } catch (const db::DbError&) {
                    return false;
                }
                return true;
            };
        }
        links.chooseProgram = [&forms, h] {
            TForm64* w = forms.get<TForm64>();
            if (!w || !h) return false;
            // Blocks until the choice window closes, so confirmed() is read only afterwards. A
            // choice that was not confirmed leaves AT_Confirm as it was and returns false.
            platform::ExecModal(w);
            if (w->confirmed()) h->AT_Confirm = 1;
            return w->confirmed();
        };
    }
    links.openRegularSavingSettings = [&forms](const QString& currency) {
        if (TForm72* w = forms.get<TForm72>()) {
            w->Label41->setText(currency);
            platform::ExecModal(w);
        }
    };
    // Each login starts from the defaults, with writing off, before the
    // investor's stored rows are applied.
    links.resetAutomatedTradingOptions = [&forms] {
        TForm102* options = forms.get<TForm102>();
        if (options && options->Frame471) options->Frame471->ResetToDefaults();
    };
    // Applies one stored key and value pair. A key that is not recognised changes no control.
    links.applyAutomatedTradingOption = [&forms](const QString& key, const QString& value) {
        TForm102* options = forms.get<TForm102>();
        TFrame47* frame = options ? options->Frame471 : nullptr;
        // Handled before the frame check because this switch sits on the automated-trading window
        // and can be set without the options frame.
        if (key == QLatin1String("TS3")) {
            if (TForm6* at = forms.get<TForm6>()) at->ToggleSwitch3->setChecked(value == QLatin1String("tssON"));
            return;
        }
        if (!frame) return;
        frame->UpdateDB = 0;  // the frame does not write the values back
        // With signals blocked the setters below trigger no handlers, so any side effect that is
        // needed must be called by hand, as TS2 does.
        const QSignalBlocker a(frame->RadioButton1), b(frame->RadioButton2), c(frame->ToggleSwitch2), d(frame->NumberBox1);
        if (key == QLatin1String("OB")) {
            // Any value other than by_profit, an empty one included, selects RadioButton2.
            if (value == QLatin1String("by_profit")) frame->RadioButton1->setChecked(true);
            else frame->RadioButton2->setChecked(true);
        } else if (key == QLatin1String("NB1")) {
            bool ok = false;
            const double v = value.toDouble(&ok);
            // The stored text may hold a fraction, which is rounded: "59.6" gives 60. Text that is
            // not a number leaves the box unchanged.
            if (ok) frame->NumberBox1->setValue(qRound(v));
        } else if (key == QLatin1String("TS2")) {
            frame->ToggleSwitch2->setChecked(value == QLatin1String("tssON"));
            // Called directly because the blocked switch emits nothing. wireFreeTradingWindow sets
            // applySatoshi after this function has run, hence the test at call time.
            if (frame->applySatoshi) frame->applySatoshi(frame->ToggleSwitch2->isChecked());
        }
    };
    links.applyChartPlacement = [&forms](int start, int end) {
        TForm77* ft = forms.get<TForm77>();
        if (!ft) return;
        TForm102* options = forms.get<TForm102>();
        const int points = options && options->Frame471 ? options->Frame471->NumberBox1->value() : 60;
        ft->setChartPlacement(chartPlacementFrom(start, end, points));
    };
    // The fees window reloads the service settings each time it is shown.
    if (hub->Form88) hub->Form88->reloadSettings = [&database] { settings::Load_Options(ProgramState::current(), database); };
    links.preparePartnerRequests = [&forms] {
        if (TForm138* w = forms.get<TForm138>()) w->PrepareRequestsForMe();
    };
    // After an accept or a reject both partner windows recount the hub's
    // requests (the heartbeat's worker, once it runs).
    const auto countRequests = [] {
        // Looked up on each call because registerAllWindows registers the heartbeat after this
        // wiring; until one is current, the count is skipped.
        if (auto h = heartbeat::current()) h->Check_Partners_Request();
    };
    if (TForm93* w = forms.get<TForm93>()) w->checkPartnersRequest = countRequests;
    if (TForm138* w = forms.get<TForm138>()) w->checkPartnersRequest = countRequests;
    if (TForm120* legislative = forms.get<TForm120>()) {
        QPointer<TForm73> h(hub);
        legislative->activateTaxAdvisor = [h] {
            if (h) h->Activate_TaxAdvisor();
        };
    }
}
