#pragma once
// The investor's own options: key/value rows of the individual options table
// (c1 key plain, c2 value enciphered, c4 the investor key; the chart-layer
// rows also use c3 and c5). A row is identified by (c1, c4).
#include "core/database.h"

#include <QList>
#include <QString>

namespace options {

// The physical name of the individual options table (configuration).
QString individualOptionsTable();

struct OptionRow {
    QString key;    // c1
    QString value;  // c2 deciphered
};

// Every row of the investor, in the order the database returns them. A
// second failure of the statement throws db::DbError.
QList<OptionRow> readOptions(const db::ConnectionPtr& connection, const QString& investorKey);

enum class OptionStatus { Inserted, Updated, NoConnection };

// Stores one option: looks the row up by (key, investor key) and updates its
// value, or inserts (c1, c2, c4) when there is none. Both statements follow
// the retry rule (the write waits for another client's lock up to the
// statement time-out); a second failure throws db::DbError.
OptionStatus writeOption(const db::ConnectionPtr& connection, const QString& investorKey, const QString& key,
                         const QString& plainValue);
// The same on the main connection after the connection guard (NoConnection
// when it fails).
OptionStatus Update_Individual_Option(db::Database& database, const QString& investorKey, const QString& key,
                                      const QString& plainValue);

// What the hub's loader takes from the rows (values deciphered; defaults
// when the investor has no row of the key).
struct LoadedOptions {
    QString ftMainLayerStart = QStringLiteral("0");
    QString ftMainLayerEnd = QStringLiteral("100");
    QString mainToolbar;                 // "F73.TS1" (empty: no row)
    QList<OptionRow> automatedTrading;   // "OB", "NB1", "TS2", "TS3" rows, in order
};
LoadedOptions interpretOptions(const QList<OptionRow>& rows);

// A whole percent from stored text; `fallback` when it is not a whole number.
int percentOr(const QString& text, int fallback);

} // namespace options
