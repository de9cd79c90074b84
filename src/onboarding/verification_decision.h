#pragma once
// The investor's answer to the service's verification decision: closing the
// acceptance or refusal notice turns the service's "confirm_true" or
// "confirm_false" (Investors c33) into the final state, so the notice does
// not open again at the next login or account-control pass.
//
// Several clients of one investor share the row: a notice writes only over
// the decision it showed, and a window that finds the state moved on writes
// nothing and tells the investor what it is now.
#include "core/database.h"
#include "core/program_state.h"

namespace platform { class Forms; }

namespace verification {

enum class Decision { Accepted, Refused };

enum class DecisionStatus {
    Stored,         // c33 and the logged-in record hold the final state
    AlreadyStored,  // c33 held the final state already (answered in another window or client): nothing written
    Moved,          // c33 no longer holds the decision the notice showed: nothing written
    NoConnection,   // the connection guard failed: nothing written
    NoRow,          // the investor's row was not found: nothing written
    Busy,           // another client held the lock past the statement time-out: nothing written
    Failed,         // the statement failed twice: nothing written
};

// The service's decision a notice shows, as stored: the enciphered
// "confirm_true" or "confirm_false".
QString shownState(Decision decision);
// The final state stored for a decision: the marker sc.TR (the enciphered
// "true") for an acceptance, the enciphered "false" for a refusal.
QString finalState(Decision decision, const RShortCuts& sc);

// Checks the connection, finds the logged-in investor's row by login key and
// writes the final state into c33 only while c33 still holds the decision the
// notice showed (one conditional statement). Investor.IsVerified then holds
// c33 as it stands: the final state when stored, the state found otherwise
// (Stored, AlreadyStored, Moved; also in *stateNow).
DecisionStatus StoreDecision(db::Database& database, ProgramState& state, Decision decision,
                             QString* stateNow = nullptr);

// The state a request of the wizard is sent from, as stored: the enciphered
// "false" (the only state in which the wizard starts).
QString requestState();

// What the investor reads when a verification window finds the state (c33 as
// stored) moved on from the one it showed.
QString stateNowText(const QString& stored, const QString& trMarker);

// What an answer to a notice that could not be stored says (Busy, NoRow,
// Failed; empty for the others: the notice then says nothing).
QString decisionFailureText(DecisionStatus status);

// The verification icons for a state as stored: the settings window's
// verified (Image4), request (Image12) and waiting (Image17) icons and the
// hub's request (Image12) and waiting (Image17) icons.
void ShowStateIcons(platform::Forms& forms, const QString& stored, const QString& trMarker);

// After a verification window found the state moved on: the session's copy
// (IsVerified of the investor `login`) takes the state as stored, and so do
// the icons (when `forms` is given).
void FollowStoredState(ProgramState& state, platform::Forms* forms, const QString& login, const QString& stored);

} // namespace verification
