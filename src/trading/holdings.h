#pragma once
// The rules of the holdings window (TForm80): which balances it lists and
// which commands the selected coin allows.
#include "core/numeric.h"
#include "exchange/exchange_records.h"

#include <QStringList>

#include <functional>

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
// `withdrawalControl` is the strict withdrawal rules' answer for the coin
// (trading::WithdrawalControlLite: "true" or the reason); `available` the
// row's Available (nullopt: a command of this program moved it and its read
// is on its way: nothing is withdrawn on it, platform::kBalanceBeingRead says why). A TxFee that is empty or not a number gives "Can not load
// minimal withdrawal amount". `currenciesRefusal` says why the currencies
// read `currency` was taken from is not current (exchange::CurrenciesRefusal;
// empty: it answers): nothing is withdrawn on it, the first reason says why.
Restrictions checkRestrictions(bool banned, const QString& caIsFeePaid, const QString& withdrawalControl,
                               const TCurrency& currency, const std::optional<Decimal>& available,
                               const QString& currenciesRefusal = {});

} // namespace holdings

namespace holdings {

// ---- Histories ---------------------------------------------------------------

// The page the closed histories ask for: next-page token "0", previous-page
// token "2", at most "100" entries.
inline constexpr const char* kClosedNextPage = "0";
inline constexpr const char* kClosedPreviousPage = "2";
inline constexpr int kClosedPageSize = 100;

// The rows of the four history grids, in list order, as the exchange client
// returned the values. The closed lists keep at most kClosedPageSize rows
// (the one page requested).
QList<QStringList> closedDepositRows(const TClosedDeposits& list);
QList<QStringList> openDepositRows(const TOpenDeposits& list);
QList<QStringList> closedWithdrawalRows(const TClosedWithdrawals& list);
QList<QStringList> openWithdrawalRows(const TOpenWithdrawals& list);

// The grids of the window, for their headers and column widths.
enum class Grid { Balances, ClosedDeposits, OpenDeposits, ClosedWithdrawals, OpenWithdrawals };
QStringList headers(Grid grid);
// The column widths in whole pixels for a grid `width` pixels wide.
QList<int> columnWidths(Grid grid, int width);

// ---- Selection and navigation -------------------------------------------------

enum class Move { First, Previous, Next, Last };
// The row after a navigation picture from `current` in a grid of `rows`
// rows (-1 when the grid is empty). Previous stops at the first row, next
// at the last.
int navigate(Move move, int current, int rows);

// ---- Withdraw -------------------------------------------------------------------

// What "Withdraw" does with the selected coin.
enum class WithdrawStep {
    NoConnection,   // "Internet connection failed. Can not withdraw"
    Nothing,        // no selected currency: nothing happens
    NotVerified,    // "Your account is not verificated. Can not continue."
    Disabled,       // "Withdrawal is temporary disabled by administrator. Try again later."
    Pending,        // another pending request on the coin
    OpenWindow,     // unlocked: the withdrawal window at once
    SendCode,       // locked: a code mail and the code window
};
struct WithdrawInput {
    bool connected = false;
    QString coin;                     // the selected currency (any case)
    bool verified = false;            // IsVerified equals sc.TR
    QString generalWith;              // the deciphered Options.GeneralWith
    bool unlocked = false;            // the free-trading window's unlock switch
    std::function<bool()> hasPending; // the pending-request check (may throw db::DbError)
};
// The checks in order; `hasPending` runs only when every earlier check passed.
WithdrawStep withdrawStep(const WithdrawInput& in);
// The message of a refusing step (empty for the others).
QString withdrawMessage(WithdrawStep step);

} // namespace holdings
