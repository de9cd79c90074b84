/*
 * Builds what the order grids show and answers a few questions around them: the date range of a
 * year's closed orders, whether a withdrawal is pending, and what is open now. The row functions
 * copy the record's texts as they are and compute only the percentage.
 */
#include "trading/order_lists.h"

#include "exchange/deposit_reference.h"

#include "core/cipher.h"
#include "core/numeric.h"
#include "exchange/quillmont_api.h"

namespace trading {

// The cells of openOrderRow and closedOrderRow follow this order, so a column added or moved here
// must change in both.
const QStringList& orderHeaders() {
    static const QStringList h = {QStringLiteral("CeatedAt"),     QStringLiteral("Market"),   QStringLiteral("Direction"),
                                  QStringLiteral("Quantity"),     QStringLiteral("FillQuantity"), QStringLiteral("% filled"),
                                  QStringLiteral("Commission"),   QStringLiteral("Proceeds")};
    return h;
}

// Multiplies before dividing and rounds to two decimals: 1 filled of 3 gives 100 / 3, shown as
// 33.33 %. Zero is tested before the division, and a text that does not parse ends in the catch as
// an empty cell.
QString fillPercent(const QString& quantity, const QString& fillQuantity) {
    if (quantity.isEmpty() || fillQuantity.isEmpty()) return {};
    try {
        const Decimal q = MyStrToFloat(quantity);
        if (q.isZero()) return {};
        const Decimal f = MyStrToFloat(fillQuantity);
        return MyFloatToStr(RoundTo(f * 100 / q, -2)) + QStringLiteral(" %");
    } catch (const std::exception&) {
        return {};
    }
}

QStringList openOrderRow(const TOpenOrder& o) {
    return {o.createdAt, o.MarketSymbol, o.Direction, o.quantity, o.FillQuantity,
            fillPercent(o.quantity, o.FillQuantity), o.Commission, o.Proceeds};
}

QStringList closedOrderRow(const TClosedOrder& o) {
    return {o.createdAt, o.MarketSymbol, o.Direction, o.quantity, o.FillQuantity,
            fillPercent(o.quantity, o.FillQuantity), o.Commission, o.Proceeds};
}

YearRange closedOrdersRange(int year) {
    // Padded to four digits to keep the date's fixed form: 2024 runs from 2024-01-01T00:00:01Z to
    // 2024-12-31T23:59:59Z, both in UTC.
    const QString y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    return {y + QStringLiteral("-01-01T00:00:01Z"), y + QStringLiteral("-12-31T23:59:59Z")};
}

bool hasPendingWithdrawal(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                          const QString& coin) {
    // A table name can not be bound, so it goes into the statement's text; the values are bound in
    // the order of the question marks.
    db::Query q(connection, QStringLiteral("select c1 from %1 where c1=? and c10=? and c2=?").arg(table));
    // Status and coin are compared in enciphered form, which matches only while Encipher gives the
    // same result for the same text.
    q.bind(loginKey).bind(Encipher(QStringLiteral("pending"))).bind(Encipher(coin));
    q.exec();
    return q.next();
}

QString pendingWithdrawalText() {
    return QStringLiteral("There is another Your pending cryptocurrency withdrawal request. You can not insert more "
                          "than one request on one cryptocurrency");
}

QString fiatDepositMessage(const QString& login, const QString& bankCurrency, const QString& address) {
    return deposits::depositReference(QStringLiteral("FT"), login, bankCurrency, address);
}

OpenOrdersRead readOpenOrders(const QString& key, const QString& secret, TimeZoneHours hours) {
    TQuillmontApi api;
    OpenOrdersRead a;
    a.orders = api.GetOpenOrders(key, secret, hours);
    // Read after the call it reports on. It tells an account without open orders from a failed
    // read, as both may give an empty list.
    a.ok = api.lastStatus() == exchange::CallStatus::Ok;
    return a;
}

} // namespace trading
