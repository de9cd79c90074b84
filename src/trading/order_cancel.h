#pragma once
// What the exchange answered to the cancel of one open order, and what the
// window says about it: "Cancel selected open order" of free trading, of the
// quick-trade frame and of a product account's open orders each cancel the
// one order highlighted and tell the investor when the exchange did not
// cancel it (the order no longer open, a refusal, no answer). A cancel the
// exchange took says nothing: the order leaves the refreshed list.
#include "exchange/quillmont_api.h"

#include <QString>

namespace trading {

enum class CancelOutcome {
    Cancelled,     // the exchange took the cancel (a 2xx answer)
    NotOpen,       // the order was no longer open (filled or cancelled meanwhile): nothing cancelled
    UnknownOrder,  // the exchange knows no such order of the account: nothing cancelled
    Refused,       // the exchange refused the cancel with its own code: nothing cancelled
    Uncertain,     // an answer that says nothing certain (a server error, a status without the exchange's code)
    NoAnswer,      // sent, but no answer came: the order may or may not be cancelled
    NotSent,       // no internet connection: nothing was sent
};

struct CancelAnswer {
    CancelOutcome outcome = CancelOutcome::Cancelled;
    QString text;        // what the window says; empty for a cancel the exchange took
    bool error = false;  // said as an error (otherwise as information)
};

// The answer to a cancel from the call's status, the HTTP status and the
// exchange's own code of a refusal (TQuillmontApi::lastHttpStatus,
// lastErrorCode).
CancelAnswer cancelAnswer(exchange::CallStatus status, int httpStatus, const QString& exchangeCode);
// The same from the client that sent the cancel.
CancelAnswer cancelAnswer(const TQuillmontApi& api);
// Says `answer` through the message seam (nothing for a cancel the exchange took).
void tellCancelAnswer(const CancelAnswer& answer);

} // namespace trading
