#pragma once
// The phases of the program's start, told to whoever watches them: the
// start-up benchmark's copy of the client prints each with its time, so that
// a slow phase shows in the benchmark's output. Nobody watches in the
// program itself, and then telling a phase costs nothing.
//
// The phases, in order (the benchmark's probe adds "application made", the
// libraries loaded and the application object made, before them): "splash
// shown", "configuration and database opened"
// (the settings read), "windows registered" (every window built and its
// links set), "main window shown", "workers started" (the refresh workers of
// the main window's first showing), "first showing done" (the main window's
// showing work ended: the login window takes input).
#include <functional>

namespace platform {

void setStartPhaseWatcher(std::function<void(const char* phase)> watcher);
void startPhaseReached(const char* phase);

} // namespace platform
