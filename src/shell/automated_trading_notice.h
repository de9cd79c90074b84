#pragma once
// The investor's answer to the automated-trading start notice: "Continue"
// turns the service's "confirm_true" (Investors c132) into the active state
// sc.TR, so the notice does not open again at the next login or
// account-control pass.
//
// Several clients of one investor share the row, and the service writes it
// too: the notice writes only over the state it showed, and a notice that
// finds the state moved on writes nothing and tells the investor what it is
// now.
#include "core/database.h"
#include "core/program_state.h"

// What "Continue" did.
enum class NoticeConfirmStatus {
    Stored,         // c132 and the logged-in record hold sc.TR
    AlreadyStored,  // c132 held sc.TR already (answered in another window or client): nothing written
    Moved,          // c132 no longer holds "confirm_true": nothing written
    NoConnection,   // the connection guard failed: nothing written
    NoRow,          // the investor's row was not found: nothing written
    Busy,           // another client held the lock past the statement time-out: nothing written
    Failed,         // the statement failed twice: nothing written
};

namespace atnotice {

// The state the notice shows, as stored: the enciphered "confirm_true".
QString shownState();

// Checks the connection, finds the logged-in investor's row by login key and
// writes sc.TR into c132 only while c132 still holds "confirm_true" (one
// conditional statement). AutomatedTradingActivated then holds c132 as it
// stands: sc.TR when stored, the state found otherwise (Stored,
// AlreadyStored, Moved; also in *stateNow).
NoticeConfirmStatus StoreContinue(db::Database& database, ProgramState& state, QString* stateNow = nullptr);

// What the investor reads when the notice finds the state (c132 as stored)
// moved on from "confirm_true" to anything but sc.TR (which says nothing).
QString stateNowText(const QString& stored);

// What an answer that could not be stored says (Busy, NoRow, Failed; empty
// for the others: the notice then says nothing).
QString failureText(NoticeConfirmStatus status);

} // namespace atnotice
