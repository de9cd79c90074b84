#include "products/partner_addresses.h"

#include "core/database.h"
#include "core/keys.h"
#include "exchange/quillmont_api.h"

namespace partners {

QStringList OfferedCurrencies(const TAddresses& addresses, const TCurrencies& withdrawable, const QString& brandMarker,
                              const QString& addressMarker) {
    QStringList out;
    for (const TAddress& a : addresses) {
        const TCurrency c = withdrawable.GetCurrency(a.currencySymbol.toUpper());
        if (c.Symbol.isEmpty()) continue;
        if (c.Symbol == QLatin1StringView("EUR") || c.Symbol == QLatin1StringView("USD")) continue;
        if (!brandMarker.isEmpty() && a.cryptoAddress.contains(brandMarker)) continue;
        if (!addressMarker.isEmpty() && a.cryptoAddress.contains(addressMarker)) continue;
        out << a.currencySymbol;
    }
    return out;
}

PartnerAddresses LoadPartnerAddresses(const db::ConnectionPtr& c, const QString& investorsTable, const QString& referralCode) {
    PartnerAddresses out;
    db::Query q(c, QStringLiteral("select c69,c89,c168,c169 from %1 where c89=?").arg(investorsTable));
    q.bind(referralCode);
    q.exec();
    if (!q.next()) return out;
    ApiKeyPair pair = UnwrapKeyPair(q.text(0), q.text(2), q.text(3));
    if (pair.isEmpty()) return out;
    TQuillmontApi api;
    const TCurrencies withdrawable = api.GetCurrenciesOnlyWithdrawable();
    out.addresses = api.GetAddresses(pair.key, pair.secret);
    out.ok = api.lastStatus() == exchange::CallStatus::Ok;
    out.offered = OfferedCurrencies(out.addresses, withdrawable, api.markers().BT, api.markers().RX);
    return out;
}

} // namespace partners
