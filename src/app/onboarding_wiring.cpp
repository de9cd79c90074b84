/*
 * Gives the registration chain all it needs from the rest of the program through one shared links
 * object. It stores addresses, not copies, so the holder, state and database must outlive the
 * chain.
 */
#include "app/onboarding_wiring.h"

#include "core/database.h"
#include "core/ip_details.h"
#include "core/onscreen_keyboard_window.h"
#include "core/program_state.h"
#include "onboarding/registration_chain.h"
#include "platform/config.h"
#include "platform/window_base.h"
#include "shell/login_flow.h"
#include "shell/login_window.h"
#include "shell/login_window_cards.h"

void registerOnboardingWiring(platform::Forms& forms, ProgramState& state, db::Database& database) {
    registration::ChainLinks& links = registration::Links();
    links.forms = &forms;
    links.state = &state;
    links.database = &database;
    // Read once, here, so the main window must already exist.
    links.owner = TForm1::instance();
    links.keyboard = [&forms](bool isPasswd) { return TForm71::Ask(forms.get<TForm71>(), isPasswd); };
    links.sender = [] { return &login::MailSender(); };
    links.fetchLocation = []() -> std::optional<QByteArray> {
        const geo::Answer a = geo::Fetch(geo::RequestFromConfig());
        // Only a completed transfer with status 200 yields a body; a 404 gives nullopt, while an
        // empty body with 200 still counts as an answer.
        if (!a.transferred || a.status != 200) return std::nullopt;
        return a.body;
    };
    links.sanctionsUrl = [] { return platform::Config::current().text(QStringLiteral("registration/sanctions_url")); };
    links.returnToLogin = [] {
        if (TForm1* main = TForm1::instance()) main->ReturnToLoginWindow();
    };
    links.finished = [] {
        if (TForm1* main = TForm1::instance()) main->show();
    };
}
