#pragma once
// Start-up wiring of the registration chain: the program state and database
// it works on, the on-screen keyboard, the mail sender, the location query of
// the registering connection, the configured sanctions page, and the ways
// back to the login window (a cancel restarts its login period; the end of
// the chain shows it with the timer off). Called once by main after every
// window exists, after the login wiring.
class ProgramState;
namespace db { class Database; }
namespace platform { class Forms; }

void registerOnboardingWiring(platform::Forms& forms, ProgramState& state, db::Database& database);
