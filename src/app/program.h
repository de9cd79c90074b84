#pragma once
// The program as main runs it, built by one function so that tests build
// exactly the same program: the run flag and the worker bookkeeping of the
// connection manager, the splash, the main window and its creation step,
// then (when the run may start) the windows of every subsystem and every
// link the lower layers registered for, the splash told which window to show
// and its timer started. Last, every link is checked once
// (app/wiring_audit.h); an unset one is reported on the diagnostic output,
// and so is one of a window built later (by a factory, while the program
// runs), once the event loop runs again after its building
// (platform::checkLinksMadeLater, platform::linksReportedLater).
#include "core/program_state.h"

#include <QStringList>

class TForm1;
class TForm154;
namespace db { class Database; }
namespace platform { class Forms; }

struct BuiltProgram {
    StartStatus started = StartStatus::NoDatabase;
    TForm154* splash = nullptr;
    TForm1* mainWindow = nullptr;
    QStringList unsetLinks;  // window.member of every link left unset
};

BuiltProgram buildProgram(ProgramState& state, db::Database& database, platform::Forms& forms);
