#pragma once
// The end of the investor's session: a log-out, chosen or forced. No window
// of his stays showing over the login window, and nothing his session left
// waiting (a code window's operation, a countdown, typed text) runs or stays
// afterwards. The windows that stay are the caller's to name (the login
// window and the windows of the login flow, which it owns; the hub, which
// closes itself once the log-out has returned). Everything here runs on the
// window thread.
#include <functional>

class QWidget;

namespace platform {

// Whether `window` is `owner` or a window it owns (its parent, or its
// parent's parent, and so on, is `owner`).
bool OwnedBy(const QWidget* window, const QWidget* owner);

// Ends the session for every top-level window for which `stays` is false, in
// this order:
// 1. each window of the window base forgets what it would still run for the
//    session (WindowBase::forgetSession), shown or not, before anything
//    closes, so that no close handler can set it off;
// 2. every modal run ends, with the windows shown during it (EndModalRuns);
//    a window that stays is left showing;
// 3. `closeInOrder` closes what the caller closes its own way, in its order
//    (windows that close through their own commands);
// 4. every dialog still showing ends (WindowBase::endSession; another dialog
//    closes or is rejected), again while a close handler showed another one
//    (three rounds at most).
void EndSession(const std::function<bool(const QWidget*)>& stays, const std::function<void()>& closeInOrder);

// The number of sessions ended so far (EndSession counts one at its start).
// Work a session started on another thread compares it before it acts on
// the window thread: a changed number means its session has ended.
unsigned long SessionsEnded();

} // namespace platform
