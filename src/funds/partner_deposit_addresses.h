#pragma once
// The one look-up of a partner's consumer-account deposit addresses: his
// Investors row by referral code, his consumer-account pair (c168/c169)
// unwrapped with his own prefix (c69) for this one exchange call only, and
// the exchange's address list of that account. The pair never leaves here.
#include "core/database.h"
#include "exchange/exchange_records.h"

#include <QString>

class TQuillmontApi;

namespace funds {

struct PartnerDeposit {
    bool found = false;   // the partner's row with a usable pair
    bool ok = false;      // the exchange answered
    TAddresses addresses; // in the exchange's order
};

// Database errors go to the caller (the statement runs under the retry rule).
PartnerDeposit PartnerDepositAddresses(const db::ConnectionPtr& connection, const QString& investorsTable,
                                       const QString& referralCode, TQuillmontApi& api);

} // namespace funds
