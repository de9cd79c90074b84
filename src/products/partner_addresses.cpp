/*
 * Reads a partner's deposit addresses and the exchange's withdrawable currencies in
 * LoadPartnerAddresses, then has OfferedAddresses filter the first by the second.
 */
#include "products/partner_addresses.h"

#include "core/database.h"
#include "funds/partner_deposit_addresses.h"
#include "exchange/coin_helpers.h"
#include "exchange/quillmont_api.h"

namespace partners {

QList<TAddress> OfferedAddresses(const TAddresses& addresses, const TCurrencies& withdrawable, const QString& brandMarker,
                                 const QString& addressMarker, const exchange::CoinTypeMarkers& coinTypes) {
    QList<TAddress> out;
    for (const TAddress& a : addresses) {
        // An address for "btc" is looked up as "BTC". A currency that is not withdrawable comes
        // back with an empty Symbol and is dropped.
        const TCurrency c = withdrawable.GetCurrency(a.currencySymbol.toUpper());
        if (c.Symbol.isEmpty()) continue;
        if (c.Symbol == QLatin1StringView("EUR") || c.Symbol == QLatin1StringView("USD")) continue;
        // Every string contains the empty string, so without the isEmpty() test an unset marker
        // would drop all addresses.
        if (!brandMarker.isEmpty() && a.cryptoAddress.contains(brandMarker)) continue;
        if (!addressMarker.isEmpty() && a.cryptoAddress.contains(addressMarker)) continue;
        if (!IdentityNotRead(a, TagNeeded(c.CoinType, coinTypes)).isEmpty()) continue;
        out << a;
    }
    return out;
}

PartnerAddresses LoadPartnerAddresses(const db::ConnectionPtr& c, const QString& investorsTable, const QString& referralCode) {
    PartnerAddresses out;
    TQuillmontApi api;
    const funds::PartnerDeposit deposit = funds::PartnerDepositAddresses(c, investorsTable, referralCode, api);
    // Returns with ok false but read still true, so a partner who was not found is not reported as
    // a failed exchange read.
    if (!deposit.found) return out;
    const TCurrencies withdrawable = api.GetCurrenciesOnlyWithdrawable();
    // Taken straight after the call it judges, before api is used for anything else.
    const bool currenciesRead = api.lastStatus() == exchange::CallStatus::Ok;
    out.addresses = deposit.addresses;
    out.ok = deposit.ok;
    out.read = deposit.ok && currenciesRead;
    out.offered =
        OfferedAddresses(out.addresses, withdrawable, api.markers().BT, api.markers().RX, api.markers().coinTypes());
    return out;
}

} // namespace partners
