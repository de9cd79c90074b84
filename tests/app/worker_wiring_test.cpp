// The worker wiring of the composition root: building a private connection
// goes through the program's worker bookkeeping (processes 3 and 2).
#include "app/worker_wiring.h"
#include "core/database.h"
#include "core/program_state.h"
#include "support/fake_seams.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace workerwiring {

TEST(WorkerWiring, PrivateConnectionsAreBuiltUnderTheProgramsBookkeeping) {
    testing_support::TestDatabase testDb;
    db::Database database;
    testDb.configure(database);
    ProgramState state;
    // The database's own run flag lets the build through; the program state
    // is what the bookkeeping asks.
    database.setRunFlag([] { return true; });
    EXPECT_TRUE(database.NewConnection());   // no bookkeeping yet

    registerWorkerWiring(state, database);
    state.setCanStart(false);
    EXPECT_FALSE(database.NewConnection());
    EXPECT_FALSE(database.NewConnection6());
    state.setCanStart(true);
    EXPECT_TRUE(database.NewConnection());
    EXPECT_TRUE(database.NewConnection6());
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());
}

} // namespace workerwiring
