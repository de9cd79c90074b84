/*
 * Turns the choices made in the list's controls into rows and a selection. The statement built
 * from mode and quote is run by the loader, and its rows then pass through the search filter. Ring
 * stepping and the reselect rule are plain arithmetic on indexes and counts, and nothing here
 * keeps state between calls.
 */
#include "trading/market_list.h"

namespace trading {

// The order must match the values of ListMode, because the panel casts the ring's index straight
// to that enum.
const QStringList& listModeNames() {
    static const QStringList names = {QStringLiteral("Recommended"), QStringLiteral("Withdrawable"), QStringLiteral("All")};
    return names;
}

const QStringList& quoteNames() {
    static const QStringList names = {QStringLiteral("BTC"), QStringLiteral("ETH"), QStringLiteral("EUR"), QStringLiteral("USD")};
    return names;
}

std::optional<MarketQuery> marketListQuery(ListMode mode, const QString& quote, const QString& bankCurrency,
                                           const QString& tr, const QString& table) {
    switch (mode) {
    case ListMode::Recommended: {
        QString column;
        if (bankCurrency == QLatin1String("EUR")) column = QStringLiteral("c11");
        else if (bankCurrency == QLatin1String("USD")) column = QStringLiteral("c12");
        else return std::nullopt;
        // The table and column names are put into the text because a placeholder can only stand
        // for a value; the bound values follow the order of the question marks.
        return MarketQuery{QStringLiteral("select * from %1 where c3=? and %2=? order by c2").arg(table, column), {quote, tr}};
    }
    case ListMode::Withdrawable:
        return MarketQuery{QStringLiteral("select * from %1 where c3=? and c10=? order by c2").arg(table), {quote, tr}};
    case ListMode::All:
        return MarketQuery{QStringLiteral("select * from %1 where c3=? order by c2").arg(table), {quote}};
    }
    return std::nullopt;
}

QList<RDBMarket> loadMarketRows(const db::ConnectionPtr& connection, const MarketQuery& query, int attempts) {
    QList<RDBMarket> rows;
    // With `attempts` at 0 or less nothing is run and the result is empty.
    for (int run = 0; run < attempts && rows.isEmpty(); ++run) {
        db::Query q(connection, query.sql);
        q.bindAll(query.values);
        q.exec();
        while (q.next()) {
            RDBMarket r;
            QString RDBMarket::* fields[] = {&RDBMarket::c1, &RDBMarket::c2,  &RDBMarket::c3,  &RDBMarket::c4,  &RDBMarket::c5,
                                             &RDBMarket::c6, &RDBMarket::c7,  &RDBMarket::c8,  &RDBMarket::c9,  &RDBMarket::c10,
                                             &RDBMarket::c11, &RDBMarket::c12, &RDBMarket::c13};
            // Entry i takes column i + 1, so i = 9 reads "c10" into c10; the bound 13 must match
            // the array's length.
            for (int i = 0; i < 13; ++i) r.*fields[i] = q.value(QStringLiteral("c%1").arg(i + 1)).toString();
            rows.append(r);
        }
    }
    return rows;
}

bool searchActive(const QString& text) { return !text.isEmpty() && text != kSearchPlaceholder; }

bool matchesSearch(const RDBMarket& row, const QString& text) {
    if (!searchActive(text)) return true;
    return row.c2.toLower().contains(text.toLower());
}

QList<RDBMarket> filterRows(const QList<RDBMarket>& rows, const QString& text) {
    QList<RDBMarket> out;
    for (const RDBMarket& r : rows)
        if (matchesSearch(r, text)) out.append(r);
    return out;
}

int ringStep(int index, int count, int step) {
    if (count <= 0) return 0;
    // The remainder of a negative number is negative in C++, hence the added count: index 0, step
    // -1, count 4 gives -1, then 3.
    return ((index + step) % count + count) % count;
}

Reselect afterReload(int count, int lastSelectionCount, bool marketListed) {
    if (count == 0) return Reselect::Nothing;
    if (lastSelectionCount < 0) return Reselect::SelectFirst;
    // With 12 rows before and 12 now, a market that is gone still gives Keep; with 11 now it gives
    // SelectFirst.
    return marketListed || count == lastSelectionCount ? Reselect::Keep : Reselect::SelectFirst;
}

bool rowOffline(const RDBMarket& row) { return row.c5.toLower() != QLatin1String("online"); }
// Case matters here: "offline" passes rowOffline but not this test.
bool marketOfflineExactly(const RDBMarket& row) { return row.c5 == QLatin1String("OFFLINE"); }

} // namespace trading
