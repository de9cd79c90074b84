#pragma once
// Start-up creation of the shared dialogs of the core: the message store
// window, the confirmation code window, the unlock dialog, the connection
// alert, the busy window, the on-screen keyboard, the withdrawal and deposit
// alerts and the download notice.
class ProgramState;
namespace platform { class Forms; }
namespace db { class Database; }

// Creates TForm50, TForm52, TForm45, TForm54, TForm58, TForm71, TForm98,
// TForm100 and TForm155 in `forms` (once each) and lets the connection icons
// open the connection alert.
void registerCoreWindows(platform::Forms& forms, ProgramState& state, db::Database& database);
