#include "app/program.h"

#include "app/all_windows.h"
#include "app/login_wiring.h"
#include "app/onboarding_wiring.h"
#include "app/wiring_audit.h"
#include "app/worker_wiring.h"
#include "core/database.h"
#include "core/forced_update.h"
#include "platform/link.h"
#include "platform/start_phases.h"
#include "platform/window_base.h"
#include "shell/heartbeat.h"
#include "shell/login_window.h"
#include "shell/product_hub_window.h"
#include "shell/splash_window.h"

#include <QCoreApplication>
#include <QDebug>

BuiltProgram buildProgram(ProgramState& state, db::Database& database, platform::Forms& forms) {
    BuiltProgram program;
    // Until this program is checked, what is built belongs to its start-up.
    platform::stopCheckingLinksMadeLater();
    database.setRunFlag([&state] { return state.CanStart(); });
    registerWorkerWiring(state, database);

    // The splash first (it shows itself), then the main window; both live in
    // the window holder until the end of the run.
    program.splash = forms.create<TForm154>(state);
    program.splash->show();
    QCoreApplication::processEvents();
    platform::startPhaseReached("splash shown");
    program.mainWindow = forms.create<TForm1>(state, database);
    program.started = program.mainWindow->FormCreate();
    if (program.started != StartStatus::Ready) return program;
    platform::startPhaseReached("configuration and database opened");

    // The other windows exist from here until the end of the run.
    registerAllWindows(forms, database);
    registerLoginWiring(forms);
    registerOnboardingWiring(forms, state, database);
    // The heartbeat repeats the showing's version check.
    heartbeat::setVersionCheck([] {
        if (auto* main = TForm1::instance()) main->CheckNewVersion();
    });
    setProductAccessProvider([&state] { return productAccessOf(*state.Investor.snapshot()); });
    program.splash->setMainWindow(program.mainWindow);
    if (!program.splash->Timer1->isActive()) program.splash->Timer1->start();

    program.unsetLinks = unsetLinks(forms, database);
    for (const QString& link : program.unsetLinks) qWarning().noquote() << "Link not set at start-up:" << link;
    // The windows built from now on (by factories, while the program runs)
    // are checked as they are built.
    platform::checkLinksMadeLater(
        [](const QString& link) { qWarning().noquote() << "Link not set when its window was built:" << link; });
    platform::startPhaseReached("windows registered");
    return program;
}
