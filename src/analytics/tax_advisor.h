#pragma once
// The tax advisor's rules: the investor's CashFlow rows, every sale matched
// against the recorded purchases of its coin in list order (purchases are
// consumed across sales), the realised results grouped into years of 372
// days, one year's view (results, revenue and cost, net, transactions) and
// the summary mail.
#include "core/code_mail.h"
#include "core/database.h"
#include "core/numeric.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tax {

struct RHistory {
    QString operation, ttype, cryptoCurrency;
    Decimal cryptoQuantity, price, fiatQuantity, fiatPerOneCrypto;
    int timestamp = 0;
    QString fiatCurrency;
};
using THistoryList = QList<RHistory>;

struct RProfit {
    QString cryptoCurrency;
    Decimal cryptoQuantity, fiatCost, fiatRevenue, fiatProfit;
    int timestampRevenue = 0;
    QString fiatCurrency;
};
using TProfitList = QList<RProfit>;

constexpr int kDaysPerYear = 372;
inline int YearOf(int timestamp) { return timestamp / kDaysPerYear + 1; }

struct LoadResult {
    THistoryList history;   // the rows as read (readable ones)
    int skipped = 0;        // rows whose day count is not a whole number, or whose numbers cannot be read
};
// "CashFlow" rows of the login key, in ascending id. Throws db::DbError.
LoadResult LoadHistory(const db::ConnectionPtr& connection, const QString& cashFlowTable, const QString& loginKey);

// Matches every sale; `copy` is consumed (the purchases' used quantities).
// A partly used purchase whose price is 0 cannot be used in part and is skipped.
TProfitList MatchSales(THistoryList& copy);
// Years as text, in the order of their newest result (from the last result back).
QStringList Years(const TProfitList& profits);

struct YearView {
    QList<QPair<QString, QString>> profitRows;   // quantity + coin, profit + fiat (last result first)
    Decimal revenue;   // sum of the results of 0 or more
    Decimal cost;      // sum of the negative results
    Decimal net;
    QString heading;   // "Profit : ..." / "Loss : ..."
    QList<QPair<QString, QString>> transactions;  // quantity + coin, fiat + currency (last first)
};
YearView ShowYear(int year, const TProfitList& profits, const THistoryList& history, const QString& bankCurrency);

// The summary mail of a year.
ComposedMail ComposeTaxMail(const QString& name, const QString& surname, const QString& year, const YearView& view);

} // namespace tax
