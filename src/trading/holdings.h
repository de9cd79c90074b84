#pragma once
// The rules of the holdings window (TForm80): which balances it lists and
// which commands the selected coin allows.
#include "core/numeric.h"
#include "exchange/exchange_records.h"

#include <QStringList>

namespace holdings {

// The balances shown, in list order: the currency contains `find` (any case;
// empty: all), Available rounded to 12 decimals is not zero unless
// `showZero`, and never a "BTXCRD" balance.
QList<TBalance> shownBalances(const TBalances& balances, const QString& find, bool showZero);

// The restriction check of one selected coin.
struct Restrictions {
    bool depositEnabled = true;
    bool withdrawEnabled = true;
    bool depositWarning = false;
    bool withdrawalWarning = false;
    QStringList depositReasons, withdrawalReasons;
};
// `withdrawalControl` is the lenient withdrawal rules' answer for the coin
// ("true" or the reason); `available` the row's Available.
Restrictions checkRestrictions(bool banned, const QString& caIsFeePaid, const QString& withdrawalControl,
                               const TCurrency& currency, const Decimal& available);

} // namespace holdings
