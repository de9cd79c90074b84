// The Quillmont investor client.
#include <QApplication>

#include <cstdlib>

#include "core/database.h"
#include "core/forced_update.h"
#include "core/numeric.h"
#include "core/program_state.h"
#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/seams.h"
#include "platform/version.h"
#include "platform/window_base.h"
#include "app/program.h"
#include "app/program_run.h"
#include "shell/login_window.h"

namespace {
bool workersDone(const ProgramState& state) { return state.PocetVlaken.load() == 0 && state.ThreadList.size() == 0; }

const QString kOffline = QStringLiteral("Connection failed. Try again later");
const QString kNoDatabase = QStringLiteral("Database provider is not installed. Application will be closed");
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmont"));
    QApplication::setApplicationName(QStringLiteral("QuillmontClient"));
    QApplication::setApplicationVersion(platform::RunningVersion());
    platform::installRealSeams();
    prepareApplication(app);
    try {
        const QString path = platform::Config::locate(QApplication::arguments());
        platform::Config::setCurrent(platform::Config::load(path));
        platform::CodePage::setCurrent(platform::Config::current().text(QStringLiteral("cipher/codepage"), QStringLiteral("windows-1252")));
    } catch (const std::exception& e) {
        platform::ShowError(QString::fromUtf8(e.what()));
        return 1;
    }
    if (!platform::applyGlowStyle(app)) platform::ShowError(QStringLiteral("The \"Glow\" style could not be set"));
    TakeNumberFormatFromLocale();

    // The program-wide state lives for the whole run; workers of every layer
    // reach it through ProgramState::current().
    ProgramState state;
    ProgramState::setCurrent(&state);
    db::Database& database = db::Database::instance();
    database.configure(platform::Config::current());
    const BuiltProgram program = buildProgram(state, database, platform::forms());
    TForm1* mainWindow = program.mainWindow;
    int rc = 0;
    if (program.started == StartStatus::Offline) {
        platform::ShowError(kOffline);
    } else if (program.started != StartStatus::Ready) {
        platform::ShowInfo(kNoDatabase);
    } else {
        // A run ended by the main window's first showing has no event loop to run.
        rc = program.ended ? *program.ended : QApplication::exec();
        // Exit step: the verified setup of a forced update starts now, when
        // this is the only running instance.
        update::StartSetupAtExit(mainWindow->NewVersionMark,
                                 update::UpdateSettings::fromConfig(platform::Config::current()));
    }
    state.setCanStart(false);
    // A worker that still runs after the close request's wait (a hung
    // statement, a mail in flight) must not keep the process alive, be
    // destroyed running, or lose CON_4 and the program state under it: end
    // the process here, as the shut-down step does. Every worker is counted
    // from before it starts until its last touch of the state, and none
    // starts any more, so a count of 0 stays 0.
    if (!workersDone(state)) std::_Exit(rc);
    platform::forms().clear();
    database.releaseConnections();
    ProgramState::setCurrent(nullptr);
    return rc;
}
