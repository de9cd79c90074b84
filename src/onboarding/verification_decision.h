#pragma once
// The investor's answer to the service's verification decision: closing the
// acceptance or refusal notice turns the service's "confirm_true" or
// "confirm_false" (Investors c33) into the final state, so the notice does
// not open again at the next login or account-control pass.
#include "core/database.h"
#include "core/program_state.h"

namespace platform { class Forms; }

namespace verification {

enum class Decision { Accepted, Refused };

enum class DecisionStatus {
    Stored,        // c33 and the logged-in record hold the final state
    NoConnection,  // the connection guard failed: nothing written
    NoRow,         // the investor's row was not found: nothing written
    Failed,        // the statement failed twice: nothing written
};

// The final state stored for a decision: the marker sc.TR (the enciphered
// "true") for an acceptance, the enciphered "false" for a refusal.
QString finalState(Decision decision, const RShortCuts& sc);

// Checks the connection, finds the logged-in investor's row by login key,
// writes the final state into c33 and then into Investor.IsVerified.
DecisionStatus StoreDecision(db::Database& database, ProgramState& state, Decision decision);

// The verification icons after a stored decision: the settings window's
// verified (Image4), request (Image12) and waiting (Image17) icons and the
// hub's request (Image12) and waiting (Image17) icons.
void ShowDecisionIcons(platform::Forms& forms, Decision decision);

} // namespace verification
