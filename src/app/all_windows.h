#pragma once
// Start-up creation of the windows of every subsystem above the core, and
// their registration with the connection guard. The program calls
// registerAllWindows once, after the main window exists; the holder
// destroys them in reverse order when it is cleared.
namespace db { class Database; }
namespace platform { class Forms; }

void registerAllWindows(platform::Forms& forms, db::Database& database);
