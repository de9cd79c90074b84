#pragma once
// Start-up wiring of the worker bookkeeping the database layer cannot do by
// itself: building a private connection (processes 3 and 2) takes its slot
// and counts in the program state like any worker body, so shut-down waits
// for it too. Called once by main before any worker starts.
class ProgramState;
namespace db { class Database; }

void registerWorkerWiring(ProgramState& state, db::Database& database);
