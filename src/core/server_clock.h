#pragma once
// The service's clock: six rows of the settings table ("S_DT1".."S_DT6":
// year, month, day, hour, minute, second, each enciphered, stored without
// leading zeros). Records the client writes carry this clock, not the PC's.
//
// Readers ServerYear ... ServerTime read over the main connection on the
// window thread and over a connection of its own on a worker (nothing is
// handed to the window thread). ServerDate_2/ServerTime_2 read over the
// connection they are given. The refresh pass keeps a cached copy in sc.
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

class ProgramState;
namespace db {
class Database;
class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;
}

namespace serverclock {

// Key and stored (enciphered) value of one settings row.
using SettingsRows = QList<QPair<QString, QString>>;

// All rows of the settings table over `connection` (c1, c2), in table order,
// under the retry rule. Throws db::DbError after the second failure.
SettingsRows ReadSettingsRows(const db::ConnectionPtr& connection);

// The clock parts as found in the rows: a later row of a key wins, a missing
// key leaves its part empty.
struct ClockParts {
    QString year, month, day, hour, minute, second;   // deciphered
    std::optional<QString> storedYear, storedMonth;   // c2 of S_DT1 / S_DT2 as stored
};
ClockParts ClockFromRows(const SettingsRows& rows);

// Two-digit form of a month, day, hour, minute or second, formed from its
// number: "7" and "07" give "07", "12" stays "12"; an empty part counts as 0
// and gives "0". nullopt when the text is not a whole number.
std::optional<QString> PadPart(const QString& part);
// day.month.year (year as stored) and hour:minute:second; nullopt when a part
// is not a number.
std::optional<QString> DateText(const ClockParts& parts);
std::optional<QString> TimeText(const ClockParts& parts);

// The clock `seconds` (0 or more) after `parts`: the date rolls over, the
// parts are written without leading zeros as stored, and the stored year and
// month are the ones given while they stay the same (enciphered anew when
// they change). nullopt when a part of `parts` is not a number or no date.
std::optional<ClockParts> ClockAfter(const ClockParts& parts, qint64 seconds);

// ---- Readers (results plain, not enciphered) ----------------------------------

// Over the given connection. The guard is CheckConnection on the window
// thread and ConnectionForThread on a worker; a failed guard, or a part that
// is not a number, gives empty text. A statement failing twice throws DbError.
QString ServerDate_2(db::Database& database, const db::ConnectionPtr& connection);
QString ServerTime_2(db::Database& database, const db::ConnectionPtr& connection);

// On the window thread over the main connection under CheckConnection; on a
// worker over a connection of its own under ConnectionForThread. Empty when
// the guard fails, the row is missing or the statement fails.
QString ServerYear(db::Database& database);
QString ServerMonth(db::Database& database);
QString ServerDay(db::Database& database);
QString ServerDate(db::Database& database);
QString ServerTime(db::Database& database);

// ---- Cache ----------------------------------------------------------------------

enum class PassStatus {
    Updated,    // the four clock fields of sc were replaced together
    NoRows,     // the settings table gave no row: sc unchanged
};
// One server-clock pass over `connection`: reads the rows and installs
// ServerYear/ServerMonth (only when their row is present), ServerDate and
// ServerTime (always, enciphered) in one step. Throws db::DbError or
// ConversionError (sc unchanged).
PassStatus RefreshServerClock(ProgramState& state, const db::ConnectionPtr& connection);
// The same from rows already read.
PassStatus InstallServerClock(ProgramState& state, const SettingsRows& rows);

} // namespace serverclock
