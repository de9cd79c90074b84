#pragma once
// The one look-up of a partner's deposit addresses: his Investors row by
// referral code, the key pair of his receiving account (the consumer account,
// c168/c169, or the free-trading account, c103/c104) unwrapped with his own
// prefix (c69) for this one exchange call only, and the exchange's address
// list of that account. The pair never leaves here.
#include "core/database.h"
#include "exchange/exchange_records.h"

#include <QString>

class TQuillmontApi;

namespace funds {

// Which of the partner's accounts receives.
enum class PartnerAccount { ConsumerAccount, FreeTrading };

struct PartnerDeposit {
    bool found = false;   // the partner's row with a usable pair
    bool ok = false;      // the exchange answered
    TAddresses addresses; // in the exchange's order
};

// Database errors go to the caller (the statement runs under the retry rule).
PartnerDeposit PartnerDepositAddresses(const db::ConnectionPtr& connection, const QString& investorsTable,
                                       const QString& referralCode, TQuillmontApi& api,
                                       PartnerAccount account = PartnerAccount::ConsumerAccount);

} // namespace funds
