/*
 * Finds a partner's row by referral code, unwraps the key pair of the chosen account and asks the
 * exchange for its addresses. An empty code, an absent row or an empty pair ends the look-up
 * before the exchange is called.
 */
#include "funds/partner_deposit_addresses.h"

#include "core/keys.h"
#include "exchange/quillmont_api.h"

namespace funds {

PartnerDeposit PartnerDepositAddresses(const db::ConnectionPtr& connection, const QString& investorsTable,
                                       const QString& referralCode, TQuillmontApi& api, PartnerAccount account) {
    PartnerDeposit out;
    if (referralCode.isEmpty()) return out;
    const QString keyColumns = account == PartnerAccount::ConsumerAccount ? QStringLiteral("c168, c169")
                                                                          : QStringLiteral("c103, c104");
    db::Query q(connection,
                QStringLiteral("select c69, c89, %1 from %2 where c89=?").arg(keyColumns, investorsTable));
    q.bind(referralCode);
    q.exec();
    if (!q.next()) return out;
    const ApiKeyPair pair = UnwrapKeyPair(q.text(0), q.text(2), q.text(3));
    if (pair.isEmpty()) return out;
    // Set before the call, so found without ok means that the exchange call did not succeed.
    out.found = true;
    out.addresses = api.GetAddresses(pair.key, pair.secret);
    out.ok = api.lastStatus() == exchange::CallStatus::Ok;
    return out;
}

} // namespace funds
