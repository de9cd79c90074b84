#pragma once
// The program as main runs it, built by one function so that tests build
// exactly the same program: the run flag and the worker bookkeeping of the
// connection manager, the splash, the main window and its creation step,
// then (when the run may start) the splash told which window to show and its
// timer started, and the windows of every subsystem and every link the lower
// layers registered for. The main window's first showing needs none of them:
// when the splash's time is up before they are all built, the main window
// shows after the window being built, its first showing runs (user input
// held back), and the building goes on; a run ended by that showing is
// reported (`ended`) and runs no event loop. Last, every link is checked once
// (app/wiring_audit.h); an unset one is reported on the diagnostic output,
// and so is one of a window built later (by a factory, while the program
// runs), once the event loop runs again after its building
// (platform::checkLinksMadeLater, platform::linksReportedLater).
#include "core/program_state.h"

#include <QStringList>

#include <optional>

class TForm1;
class TForm154;
namespace db { class Database; }
namespace platform { class Forms; }

struct BuiltProgram {
    StartStatus started = StartStatus::NoDatabase;
    // The code the run was ended with during the main window's first
    // showing, before the program was built (a forced update, the attempt
    // limit): the event loop must not run.
    std::optional<int> ended;
    TForm154* splash = nullptr;
    TForm1* mainWindow = nullptr;
    QStringList unsetLinks;  // window.member of every link left unset
};

BuiltProgram buildProgram(ProgramState& state, db::Database& database, platform::Forms& forms);
