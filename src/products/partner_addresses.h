#pragma once
// The deposit addresses of a partner's consumer account that the partners
// window offers: withdrawable currencies only, never EUR or USD, never an
// address holding one of the two brand markers, and only whole identities
// (the coin's type read, the tag it needs given).
#include "core/database.h"
#include "exchange/exchange_records.h"

#include <QStringList>

namespace partners {

// The addresses to list, in address order, each with its currency symbol as
// the exchange returned it (a currency with two addresses is listed twice).
// `withdrawable` is matched by the upper-cased symbol; its coin types, with
// `coinTypes`, decide whether an entry needs a tag (IdentityNotRead).
QList<TAddress> OfferedAddresses(const TAddresses& addresses, const TCurrencies& withdrawable, const QString& brandMarker,
                                 const QString& addressMarker, const exchange::CoinTypeMarkers& coinTypes = {});

// The partner's addresses read with his consumer-account pair (unwrapped for
// the one call, from his row found by referral code). `ok` is false when the
// row, the pair or the exchange read failed.
struct PartnerAddresses {
    TAddresses addresses;
    QList<TAddress> offered;
    bool ok = false;
    // False when the partner's account was found but the exchange did not
    // give its addresses or the withdrawable currencies: nothing listed then
    // is no account without addresses.
    bool read = true;
};
PartnerAddresses LoadPartnerAddresses(const db::ConnectionPtr& c, const QString& investorsTable, const QString& referralCode);

} // namespace partners
