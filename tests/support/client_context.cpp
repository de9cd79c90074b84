#include "support/client_context.h"

namespace testing_support {

void makeClientCurrent(ProgramState& state, exchange::ExchangeCaches& caches) {
    ProgramState::setCurrent(&state);
    exchange::ExchangeCaches::setCurrent(&caches);
    state.setCanStart(true);
    formNamesAndMarkers(state);
}

void clearClientCurrent() {
    exchange::ExchangeCaches::setCurrent(nullptr);
    ProgramState::setCurrent(nullptr);
}

} // namespace testing_support
