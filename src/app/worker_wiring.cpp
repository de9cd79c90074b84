/*
 * Gives the database connection bookkeeping that is built on the program state.
 */
#include "app/worker_wiring.h"

#include "core/database.h"
#include "core/program_state.h"
#include "core/worker.h"

void registerWorkerWiring(ProgramState& state, db::Database& database) {
    database.setConnectionBookkeeping(workers::ConnectionBookkeeping(state));
}
