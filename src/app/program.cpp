#include "app/program.h"
#include "platform/named_waits.h"

#include "app/all_windows.h"
#include "app/login_wiring.h"
#include "app/onboarding_wiring.h"
#include "app/wiring_audit.h"
#include "app/worker_wiring.h"
#include "core/database.h"
#include "core/forced_update.h"
#include "platform/link.h"
#include "platform/program_icon.h"
#include "platform/seams.h"
#include "platform/start_phases.h"
#include "platform/window_base.h"
#include "shell/heartbeat.h"
#include "shell/login_window.h"
#include "shell/product_hub_window.h"
#include "shell/splash_window.h"
#include "platform/nested_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QDebug>

namespace {

// The main window's first showing needs none of the other windows. When the
// splash's time is up while they are still being built, the window thread
// runs its events after the window being built until that showing is done
// and the window has painted (user input held back until the program is
// built), so the main window does not wait for windows it does not show.
class FirstShowing final : public QObject {
public:
    FirstShowing(TForm154* splash, TForm1* main) : splash_(splash), endsBefore_(platform::EndsSoFar().count) {
        connect(main, &TForm1::firstShowingDone, this, [this] {
            showingDone_ = true;
            // A window that does not paint (minimised, closed) is not waited for.
            if (!painted_) QTimer::singleShot(kPaintWaitMs, this, [this] { stopWaiting(); });
            finishWhenDone();
        });
        // A tick that shows no main window (the tray icon was clicked) has
        // no showing to wait for.
        connect(splash->Timer1, &QTimer::timeout, this, [this, main] {
            if (!main->isVisible()) stopWaiting();
        });
        main->installEventFilter(this);
    }
    // After each window built: the first showing, when its time has come.
    void whenDue() {
        if (started_ || !splash_->timeIsUp()) return;
        started_ = true;  // at most once
        loop_.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Whether the run was ended meanwhile (then nothing more is built).
    bool ended() const { return platform::EndsSoFar().count != endsBefore_; }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            finishWhenDone();
        }
        return false;
    }

private:
    static constexpr int kPaintWaitMs = 200;
    void stopWaiting() {
        showingDone_ = painted_ = true;
        finishWhenDone();
    }
    void finishWhenDone() {
        if (showingDone_ && painted_) loop_.quit();
    }
    TForm154* splash_;
    int endsBefore_;
    bool started_ = false;
    bool showingDone_ = false;
    bool painted_ = false;
    platform::NestedLoop loop_;
};

} // namespace

BuiltProgram buildProgram(ProgramState& state, db::Database& database, platform::Forms& forms) {
    BuiltProgram program;
    // Until this program is checked, what is built belongs to its start-up.
    platform::stopCheckingLinksMadeLater();
    database.setRunFlag([&state] { return state.CanStart(); });
    // Every window, the splash first, shows the program's icon.
    platform::useProgramIcon();
    registerWorkerWiring(state, database);

    // The splash first (it shows itself), then the main window; both live in
    // the window holder until the end of the run.
    program.splash = forms.create<TForm154>(state);
    program.splash->show();
    platform::RunEvents();
    platform::startPhaseReached("splash shown");
    program.mainWindow = forms.create<TForm1>(state, database);
    program.started = program.mainWindow->FormCreate();
    if (program.started != StartStatus::Ready) return program;
    platform::startPhaseReached("configuration and database opened");
    // Its look is taken while the splash shows, so that its showing is quick.
    platform::prepareLook(program.mainWindow);
    program.splash->setMainWindow(program.mainWindow);
    if (!program.splash->Timer1->isActive()) program.splash->Timer1->start();

    // The other windows exist from here until the end of the run. The main
    // window's first showing may come between two of them.
    FirstShowing firstShowing(program.splash, program.mainWindow);
    forms.setAfterEachWindow([&firstShowing] { firstShowing.whenDue(); });
    registerAllWindows(forms, database);
    forms.setAfterEachWindow(nullptr);
    if (firstShowing.ended()) {
        program.ended = platform::EndsSoFar().lastCode;
        return program;
    }
    registerLoginWiring(forms);
    registerOnboardingWiring(forms, state, database);
    // The heartbeat repeats the showing's version check.
    heartbeat::setVersionCheck([] {
        if (auto* main = TForm1::instance()) main->CheckNewVersion();
    });
    setProductAccessProvider([&state] { return productAccessOf(*state.Investor.snapshot()); });

    program.unsetLinks = unsetLinks(forms, database);
    for (const QString& link : program.unsetLinks) qWarning().noquote() << "Link not set at start-up:" << link;
    // The windows built from now on (by factories, while the program runs)
    // are checked as they are built.
    platform::checkLinksMadeLater(
        [](const QString& link) { qWarning().noquote() << "Link not set when its window was built:" << link; });
    platform::startPhaseReached("windows registered");
    return program;
}
