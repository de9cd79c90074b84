#pragma once
// One investor's client in a test: its program state and exchange caches
// made the program's current ones, as the program does at start-up.
#include "core/program_state.h"
#include "exchange/exchange_caches.h"

namespace testing_support {

// Makes `state` and `caches` the current ones, lets workers start and forms
// the names and markers of the database's objects.
void makeClientCurrent(ProgramState& state, exchange::ExchangeCaches& caches);
// Leaves the program without a current state and caches.
void clearClientCurrent();

} // namespace testing_support
