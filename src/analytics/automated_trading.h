#pragma once
// The rules and reads of the automated-trading window (TForm6) and its two
// report windows, apart from the widgets:
//
//  - the portfolio, trade history, balance history, alerts and coin table
//    of the investor's automated-trading account (the service writes them;
//    the client only reads them, and thins the balance history);
//  - one pass over a position's balance history: the plotted points, the
//    rows that repeat the last plotted balance (deleted), rises, falls,
//    efficiency and profit;
//  - the withdrawal-effect marker and the profit rule that enables
//    "Withdraw selected", the alert line of a coin, the minimum period;
//  - the balance details rows and the month's sell-trade totals.
//
// BTC has no market against itself: wherever a value goes "over BTC", BTC
// counts at 1 and without a fee leg (as the accounts overview values it).
#include "core/database.h"
#include "core/numeric.h"
#include "exchange/exchange_records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace at {

inline constexpr int kCoinIndexes = 500;

// ---- Numbers as the service stores them -------------------------------------------

// True when a stored profit (Wallets c10, as stored) means "no profit
// recorded": empty, plain "NULL", or deciphering to empty, "NULL" or the
// configured one-character marker ([automated_trading] no_profit_marker).
bool NoProfit(const QString& stored);
// The profit of a stored c10: 0 for "no profit" and for any text that is not a number.
Decimal ProfitOf(const QString& stored);
// A deciphered amount; text that is not a number counts 0.
Decimal AmountOf(const QString& text);

// ---- Portfolio and history -------------------------------------------------------------

struct Position {
    qint64 id = 0;
    QString wallet;   // deciphered c1
    QString coin;     // deciphered c3, as stored
    int index = 0;    // deciphered c4; 0 when unreadable
    QString balance;  // deciphered c5, as stored
    QString profit;   // c8 as text
    QString storedProfit;  // c10 as stored
};
enum class Order { Profit, Newest };
// The investor's positions; a failed statement throws db::DbError.
QList<Position> ReadPositions(const db::ConnectionPtr& c, const QString& table, const QString& investorKey, Order order);
// Case-insensitive containment in any of `values`; an empty search passes everything.
bool Matches(const QString& search, const QStringList& values);

struct Trade {
    QString coin, amount, date, time;  // deciphered c1, c3, c4, c5
};
// The newest 100 trades of the investor, newest first.
QList<Trade> ReadTrades(const db::ConnectionPtr& c, const QString& table, const QString& investorKey);

// ---- The profit chart ------------------------------------------------------------------

struct HistoryRow {
    qint64 id = 0;
    QString date, time, balance;  // deciphered c1, c2, c4
};
// The rows of one position (wallet id and coin deciphered) whose balance is
// not the text "0", in id order.
QList<HistoryRow> ReadHistory(const db::ConnectionPtr& c, const QString& table, const QString& wallet,
                              const QString& coin, bool withZeroRows = false);

struct ChartPoint {
    double balance = 0;
    QString label;
};
struct ChartPass {
    bool empty = true;
    QList<ChartPoint> points;
    QList<qint64> deletions;   // ids, each once, in order
    int rises = 0, falls = 0;
    Decimal initial, current;
    QString firstDate, lastDate;
    Decimal level;             // initial + (current - initial) * share
    Decimal profit() const { return current - initial; }
    // "66.67"; "0" without rises and falls.
    QString efficiency() const;
    // current * 100 / initial - 100 rounded to one decimal; "–" when initial is 0.
    QString profitPercent() const;
};
// One pass over `rows` (id order) with the service's `share` (a fraction).
ChartPass PlotPass(const QList<HistoryRow>& rows, const Decimal& share);
// The texts above the chart.
QString InitialLabel(const ChartPass& p);
QString CurrentLabel(const ChartPass& p);
// Empty unless the profit is positive; the split prints the share and its complement.
QString ProfitLabel(const ChartPass& p, const Decimal& share);
QString StatisticsLabel(const ChartPass& p);
// Deletes the rows of `ids` from the balance history.
void DeleteRows(const db::ConnectionPtr& c, const QString& table, const QList<qint64>& ids);

// One item of the details list (rows newest first): date, time, profit,
// profit %, balance and the rise (+1) / fall (-1) / none (0) marker.
struct DetailItem {
    QString date, time, profit, percent, balance;
    int marker = 0;
};
QList<DetailItem> DetailItems(const QList<HistoryRow>& newestFirst);

// ---- Markers, alerts, withdrawal --------------------------------------------------------

// The withdrawal-effect marker of one position: the service's share of the
// profit, in the fee coin, exceeds five fee-coin fees, and the investor's
// part exceeds five fees of the coin or of the fee coin.
struct MarkerInput {
    Decimal share;        // fraction
    QString coin, feeCoin;
    Decimal profitCoin;
    Decimal coinBid;      // <COIN>-BTC bid (ignored for BTC)
    Decimal feeAsk;       // <FEE>-BTC ask (ignored for BTC)
    Decimal txFeeCoin, txFeeFee;
};
bool EffectiveMarker(const MarkerInput& in);

// The minimum number of months (Options.NB2, deciphered): a whole number of 0
// or more; anything else ("3.0", empty, text) is unreadable.
std::optional<int> MonthsOf(const QString& nb2);
// The refusal of a withdrawal gate whose minimum period cannot be read.
inline const QString kUnknownPeriod = QStringLiteral("The minimum withdrawal period is not known. Can not withdraw");

// The minimum period of the marker pass: false while `today` is before the
// start (eight digits yyyymmdd) plus `nb2` calendar months; an unreadable start
// keeps the markers off.
bool MarkerPeriodOver(const QString& startDigits, int nb2, const QDate& today);
// The period gate of "Withdraw selected": every month counts 31 days and
// every year 365; true when the withdrawal is too early.
bool TooEarly(const QString& startDigits, int nb2, int year, int month, int day);

// The profit rule of "Withdraw selected": the service's share of the profit
// exceeds five fees of the coin, or five fees of the fee coin converted into
// the coin over BTC. A missing price (coin ask or fee-coin bid; BTC needs
// none) gives no limit in the fee coin: only the coin's own fees decide.
struct WithdrawInput {
    Decimal share;  // fraction
    QString coin, feeCoin;
    Decimal profit;
    Decimal coinFee, feeCoinFee;
    Decimal feeBid;   // <FEE>-BTC bid
    Decimal coinAsk;  // <COIN>-BTC ask; 0 = no price
};
bool Check_Withdraw(const WithdrawInput& in);

struct AlertLine {
    QString text;                              // without the two leading spaces
    QString canWithdraw = QStringLiteral("yes");  // "yes", "onlyDefault", "no"
};
AlertLine BuildAlertLine(const QString& currencyNotice, const TMarket& market, const QString& exchangeName);
// The configured exchange name replaced by "Blockchain" ([automated_trading] exchange_name).
QString ExchangeName();

// The `Alerts` texts by index (1..500; others skipped); a later row wins.
QList<QString> ReadAlerts(const db::ConnectionPtr& c, const QString& table);
struct CoinAlert {
    QString coin, alert;
};
QList<CoinAlert> ReadCoinAlerts(const db::ConnectionPtr& c, const QString& table);
// (coin, ask) of the coin table, at most 500 rows.
QList<QPair<QString, Decimal>> ReadCoinAsks(const db::ConnectionPtr& c, const QString& table);

// ---- Referral discounts -------------------------------------------------------------------

// True when an investor whose column `column` ("c89" or "c90") equals `code`
// has automated trading connected (c62 equal to `trueMarker`). Empty code: false, no query.
bool ConnectedReferral(const db::ConnectionPtr& c, const QString& investorsTable, const QString& column,
                       const QString& code, const QString& trueMarker);

// ---- Reports ------------------------------------------------------------------------------

struct BalanceDetail {
    QString coin, initial, current;
};
QList<BalanceDetail> ReadBalanceDetails(const db::ConnectionPtr& c, const QString& table, const QString& investorKey);

// The day-index window of the month of `day` (first to last day).
QPair<int, int> MonthWindow(const QDate& day);
struct SellTotals {
    Decimal total4, gains4, losses4, total5, gains5, losses5;
};
SellTotals ReadSellTotals(const db::ConnectionPtr& c, const QString& table, const QString& investorKey,
                          const QDate& day);

struct Special {
    QString wallet, coin, figure;
};
QList<Special> ReadSpecial(const db::ConnectionPtr& c, const QString& table, const QString& investorKey);

} // namespace at
