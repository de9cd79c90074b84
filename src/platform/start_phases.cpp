/*
 * Keeps one process-wide callback and passes it each phase name; while it is empty, reaching a
 * phase does nothing.
 */
#include "platform/start_phases.h"

#include <utility>

namespace platform {

namespace {
std::function<void(const char*)>& watcher() {
    static std::function<void(const char*)> w;
    return w;
}
} // namespace

void setStartPhaseWatcher(std::function<void(const char* phase)> w) { watcher() = std::move(w); }

void startPhaseReached(const char* phase) {
    if (watcher()) watcher()(phase);
}

} // namespace platform
