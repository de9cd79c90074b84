#pragma once
// The rules of the consumer account's Balance card: which balances the grid
// lists, the deposit state of the chosen currency, and the read of the
// balances from the exchange with the consumer account's key pair.
#include "exchange/exchange_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace consumer_account {

// The exchange's credit token, never listed.
inline const QString kCreditToken = QStringLiteral("BTXCRD");

// Whether the grid lists a balance: the search text is empty or contained
// in the symbol (case ignored); "Show zero balances" is on or the available
// amount rounded to 12 decimals is above 0 (the total plays no part); and
// the symbol is not the credit token.
bool keepBalance(const TBalance& balance, const QString& search, bool showZero);
// The grid rows (symbol, total, available) of the kept balances, in the
// exchange's order.
QList<QStringList> balanceRows(const TBalances& balances, const QString& search, bool showZero);

// Whether the chosen currency can be deposited, and the lines of the
// deposit alert window when it cannot.
struct DepositState {
    bool enabled = true;
    QStringList reasons;
};
inline const QString kBannedReason = QStringLiteral("You are from banned country");
inline const QString kControlReason = QStringLiteral("Withdrawal and deposit control disabled deposit function");
DepositState depositState(const QString& currency, bool banned, const TCurrencies& currencies,
                          const exchange::CoinTypeMarkers& markers);

// The answer of one balance read: `ok` false when the request failed (the
// card then keeps its rows and says so), an empty `balances` with `ok` is
// an empty account.
struct BalancePass {
    bool ok = false;
    TBalances balances;
};
inline const QString kBalancesUnavailable = QStringLiteral("Balances are not available now. Try again later");

// The consumer account's balances, read with its stored pair (`prefix`,
// `ak`, `sc` as stored; unwrapped for the call only). On any thread; it opens
// no database connection.
BalancePass readBalances(const QString& prefix, const QString& ak, const QString& sc);

} // namespace consumer_account
