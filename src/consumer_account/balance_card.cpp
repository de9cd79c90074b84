/*
 * Turns the consumer account's balances into grid rows, decides whether a coin may be deposited,
 * and reads the balances from the exchange. The rules are plain functions of their arguments;
 * readBalances alone calls the exchange, and it reports failure through `ok`, so that an empty
 * account can be told apart.
 */
#include "consumer_account/balance_card.h"

#include "core/keys.h"
#include "core/numeric.h"
#include "exchange/quillmont_api.h"
#include "trading/market_checks.h"

namespace consumer_account {

bool keepBalance(const TBalance& balance, const QString& search, bool showZero) {
    if (!search.isEmpty() && !balance.Currency.contains(search, Qt::CaseInsensitive)) return false;
    // An available amount of 0.0000000000004 rounds to 0 and is dropped, while 0.000000000001
    // stays.
    if (!showZero && !(RoundTo(balance.Available, -12) > Decimal())) return false;
    return balance.Currency != kCreditToken;
}

QList<QStringList> balanceRows(const TBalances& balances, const QString& search, bool showZero) {
    QList<QStringList> rows;
    for (int i = 0; i < balances.Count(); ++i) {
        const TBalance& b = balances[i];
        if (keepBalance(b, search, showZero))
            rows << QStringList{b.Currency, MyFloatToStr(b.Balance), MyFloatToStr(b.Available)};
    }
    return rows;
}

DepositState depositState(const QString& currency, bool banned, const TCurrencies& currencies,
                          const exchange::CoinTypeMarkers& markers) {
    DepositState s;
    // A ban ends the check, so it is the single reason listed.
    if (banned) {
        s.enabled = false;
        s.reasons << kBannedReason;
        return s;
    }
    // Any answer other than the exact text "true" closes the deposit.
    if (trading::WithdrawalControlLite(currencies.GetCurrency(currency), markers) != QLatin1String("true")) {
        s.enabled = false;
        s.reasons << kControlReason;
    }
    return s;
}

BalancePass readBalances(const QString& prefix, const QString& ak, const QString& sc) {
    BalancePass pass;
    ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
    TQuillmontApi api;
    pass.balances = api.GetBalances(pair.key, pair.secret);
    pair.key.fill(QChar(u'0'));
    pair.secret.fill(QChar(u'0'));
    pass.ok = api.lastStatus() == exchange::CallStatus::Ok;
    return pass;
}

} // namespace consumer_account
