#pragma once
// The rows of the free-trading window's open and closed order grids, and the
// window of the closed orders (the current calendar year).
#include "core/database.h"
#include "exchange/exchange_records.h"

#include <QString>
#include <Qt>
#include <QStringList>

namespace trading {

const QStringList& orderHeaders();

// RoundTo(fill x 100 / quantity, -2) with "." and " %"; empty when either
// text is empty or no number, or the quantity is 0.
QString fillPercent(const QString& quantity, const QString& fillQuantity);

QStringList openOrderRow(const TOpenOrder& order);
QStringList closedOrderRow(const TClosedOrder& order);
// The data role of a row's first cell that holds its order's id (the grids
// show no id): the key that keeps the row current through a refill and that
// a cancel acts on.
constexpr int kOrderIdRole = Qt::UserRole + 1;

// startDate and endDate of the closed orders of `year`.
struct YearRange {
    QString start, end;
};
YearRange closedOrdersRange(int year);

// Width of column 0 of both grids for a grid `gridWidth` pixels wide.
inline int firstColumnWidth(int gridWidth) { return 162 + (gridWidth - 904); }

// Whether the investor (login key `loginKey`) has a pending request for
// `coin` (upper-case) in the product's withdrawal table `table` (the table
// as the statement names it: inside a storing transaction, its guarded
// form). A statement that fails twice throws db::DbError.
bool hasPendingWithdrawal(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                          const QString& coin);
// The refusal while such a request is pending.
QString pendingWithdrawalText();

// The message to recipient of a fiat deposit of the free-trading account.
QString fiatDepositMessage(const QString& login, const QString& bankCurrency, const QString& address);

// The account's open orders as read off the window thread (times shifted by
// `hours`); `ok` false when the read failed: the rows shown then stay.
struct OpenOrdersRead {
    TOpenOrders orders;
    bool ok = false;
};
OpenOrdersRead readOpenOrders(const QString& key, const QString& secret, TimeZoneHours hours);

} // namespace trading
