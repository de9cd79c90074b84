#pragma once
// The investor's saved screen layout (table Layouts): one row per floating
// market window, written and read apart from the widgets.
//
// c1 is the investor's login key as stored (already enciphered); every other
// value is enciphered with the column cipher, an empty value stays empty.
// c2 the kind word, c3 the window number, c4/c5 top and left, c6.. the
// kind's settings (chart c6-c13, ratetable c6-c20, metadata c6-c8,
// recommended c6 "RB1"/"RB2", portfolio none).
#include "core/database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace layout {

// The kind words, in the order the load restores them.
enum class Kind { Recommended, MetaData, Chart, Portfolio, RateTable };
inline constexpr Kind kLoadOrder[] = {Kind::Recommended, Kind::MetaData, Kind::Chart, Kind::Portfolio, Kind::RateTable};
// The order the save writes them.
inline constexpr Kind kSaveOrder[] = {Kind::Chart, Kind::Portfolio, Kind::RateTable, Kind::MetaData, Kind::Recommended};
QString KindWord(Kind kind);
// The last settings column a row of the kind writes (c6 + count - 1); 5 when none.
int LastColumn(Kind kind);
// At most this many markets in one ask-bid table.
inline constexpr int kMaxMarkets = 15;

struct Row {
    Kind kind = Kind::Chart;
    qint64 id = 0;          // the row number (loaded rows only)
    QString number;         // the window number (c3)
    int top = 0, left = 0;  // c4, c5
    QStringList values;     // c6 onwards, deciphered
};

enum class SaveStatus { Stored, NoConnection, Failed };

// Replaces the investor's layout by `rows` (in the order given): the delete
// and every insert in one transaction; on any failure nothing changes.
SaveStatus Save(const db::ConnectionPtr& c, const QString& table, const QString& loginKey, const QList<Row>& rows);
// Deletes the investor's layout.
SaveStatus Delete(const db::ConnectionPtr& c, const QString& table, const QString& loginKey);

// The rows of one kind, in id order. A failed statement throws db::DbError;
// a row whose top or left is not a whole number ends the list before it
// (`stoppedEarly` true).
struct Read {
    QList<Row> rows;
    bool stoppedEarly = false;
};
Read Load(const db::ConnectionPtr& c, const QString& table, const QString& loginKey, Kind kind);

// "-1" / "0" of a ticked / cleared box, and back (nullopt for other texts).
QString BoolText(bool on);
std::optional<bool> BoolOf(const QString& text);

} // namespace layout
