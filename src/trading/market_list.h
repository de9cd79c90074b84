#pragma once
// The market list of the free-trading window: which rows of the markets
// table it shows (list mode, quote currency, the investor's bank currency),
// the search filter, the rings of the quote and mode switches, and the rule
// that keeps or renews the selection after a reload.
#include "core/database.h"
#include "core/program_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace trading {

enum class ListMode { Recommended = 0, Withdrawable = 1, All = 2 };

// The captions of the list modes and quote currencies, in ring order.
const QStringList& listModeNames();
const QStringList& quoteNames();
// The search box's placeholder (shown while the box is empty; never its text).
inline const QString kSearchPlaceholder = QStringLiteral("Search ...");

struct MarketQuery {
    QString sql;
    QVariantList values;
};
// The statement for `mode` and quote `quote` over table `table`; `tr` is the
// enciphered "true" of the flag columns. "Recommended" reads c11 for a EUR
// investor and c12 for a USD investor; for any other bank currency there is
// no statement (nullopt) and the list stays empty.
std::optional<MarketQuery> marketListQuery(ListMode mode, const QString& quote, const QString& bankCurrency,
                                           const QString& tr, const QString& table);

// How often an empty answer is asked again before the list counts as empty.
inline constexpr int kMarketListAttempts = 3;
// Runs the statement (each run under the connection's retry rule) until it
// returns rows, at most `attempts` times; the rows in order (c1..c13).
// A run that fails twice throws db::DbError.
QList<RDBMarket> loadMarketRows(const db::ConnectionPtr& connection, const MarketQuery& query,
                                int attempts = kMarketListAttempts);

// The search text is active unless it is empty or the placeholder.
bool searchActive(const QString& text);
// Whether a row passes the search: its coin (c2) contains the text, both
// lower-cased; every row passes while the search is not active.
bool matchesSearch(const RDBMarket& row, const QString& text);
QList<RDBMarket> filterRows(const QList<RDBMarket>& rows, const QString& text);

// One step of a ring of `count` entries: +1 next, -1 previous, wrapping.
int ringStep(int index, int count, int step);

// After a reload of `count` rows: keep the selection while the list holds the
// desk's market (`marketListed`: a search, its reset, the list mode, the
// refresh), or while the count equals the count of the last selection (the
// row at its place then); select the first row anew otherwise, and at the
// first load of a showing (`lastSelectionCount` -1).
enum class Reselect { Nothing, Keep, SelectFirst };
Reselect afterReload(int count, int lastSelectionCount, bool marketListed);

// "Market is offline" mark of the row drawing: status not "online" (any case).
bool rowOffline(const RDBMarket& row);
// Chart icon "market offline": status exactly "OFFLINE".
bool marketOfflineExactly(const RDBMarket& row);

} // namespace trading
