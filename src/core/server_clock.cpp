/*
 * Turns the enciphered clock rows of the settings table into plain date and time text, and keeps
 * an enciphered copy in the shared state. Rows pass from ReadSettingsRows through ClockFromRows,
 * which deciphers them, to DateText and TimeText, which check and pad the numbers. ServerDate and
 * ServerTime return that text plain, while InstallServerClock enciphers it again before storing
 * it. The year, month and day readers query one row each instead. ClockAfter works on parts alone
 * and touches neither database nor state.
 */
#include "core/server_clock.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/numeric.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/worker.h"

#include <QDateTime>

namespace serverclock {

namespace {

const QString kYear = QStringLiteral("S_DT1");
const QString kMonth = QStringLiteral("S_DT2");
const QString kDay = QStringLiteral("S_DT3");
const QString kHour = QStringLiteral("S_DT4");
const QString kMinute = QStringLiteral("S_DT5");
const QString kSecond = QStringLiteral("S_DT6");

bool Guard(db::Database& database) {
    return workers::OnWindowThread() ? database.CheckConnection() == 1 : database.ConnectionForThread();
}

// The deciphered c2 of one key.
QString SingleKey(db::Database& database, const QString& key) {
    try {
        const db::ConnectionPtr connection = database.ConnectionOfThisThread();
        if (!connection) return {};
        db::Query q(connection, QStringLiteral("select c2 from %1 where c1=?").arg(db::SettingsTableName()));
        q.bind(key);
        q.exec();
        return q.next() ? Decipher(q.text(0)) : QString();
    } catch (const std::exception&) {
        // No connection, a failed statement and a missing row all end as empty text, so a caller
        // of ServerYear, ServerMonth or ServerDay cannot tell them apart.
        return {};
    }
}

// A reader of the clock over the connection of the thread it runs on.
QString OverMain(db::Database& database, QString (*reader)(db::Database&, const db::ConnectionPtr&)) {
    try {
        const db::ConnectionPtr connection = workers::OnWindowThread() ? database.CON_4 : database.ConnectionOfThisThread();
        return connection ? reader(database, connection) : QString();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

SettingsRows ReadSettingsRows(const db::ConnectionPtr& connection) {
    db::Query q(connection, QStringLiteral("select c1, c2 from %1").arg(db::SettingsTableName()));
    q.exec();
    SettingsRows rows;
    while (q.next()) rows.append({q.text(0), q.text(1)});
    return rows;
}

ClockParts ClockFromRows(const SettingsRows& rows) {
    ClockParts p;
    for (const auto& [key, stored] : rows) {
        if (key == kYear) {
            // The stored text is kept beside the plain one only for year and month, the two parts
            // the cache also holds on their own. An absent optional means the row was missing,
            // which InstallServerClock needs to know.
            p.storedYear = stored;
            p.year = Decipher(stored);
        } else if (key == kMonth) {
            p.storedMonth = stored;
            p.month = Decipher(stored);
        } else if (key == kDay) {
            p.day = Decipher(stored);
        } else if (key == kHour) {
            p.hour = Decipher(stored);
        } else if (key == kMinute) {
            p.minute = Decipher(stored);
        } else if (key == kSecond) {
            p.second = Decipher(stored);
        }
    }
    return p;
}

std::optional<QString> PadPart(const QString& part) {
    const QString t = part.trimmed();
    if (t.isEmpty()) return QStringLiteral("0");
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok || n < 0) return std::nullopt;
    // Going through the number drops extra zeros: "007" becomes 7 and then "07". A written "0"
    // gives "00", unlike an empty part. Only sign and number form are checked here, not the range
    // of the part.
    return n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n);
}

std::optional<QString> DateText(const ClockParts& parts) {
    const auto day = PadPart(parts.day), month = PadPart(parts.month);
    if (!day || !month) return std::nullopt;
    // The year is joined as deciphered, so only day and month can cause nullopt: "7", "3" and
    // "2024" give "07.03.2024".
    return *day + QLatin1Char('.') + *month + QLatin1Char('.') + parts.year;
}

std::optional<QString> TimeText(const ClockParts& parts) {
    const auto h = PadPart(parts.hour), m = PadPart(parts.minute), s = PadPart(parts.second);
    if (!h || !m || !s) return std::nullopt;
    return *h + QLatin1Char(':') + *m + QLatin1Char(':') + *s;
}

std::optional<ClockParts> ClockAfter(const ClockParts& parts, qint64 seconds) {
    // An empty part counts as 0, as PadPart reads it.
    const auto number = [](const QString& text) -> std::optional<int> {
        if (text.trimmed().isEmpty()) return 0;
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        return ok ? std::optional<int>(v) : std::nullopt;
    };
    const auto y = number(parts.year), mo = number(parts.month), d = number(parts.day), h = number(parts.hour),
               mi = number(parts.minute), s = number(parts.second);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    const QDate date(*y, *mo, *d);
    const QTime time(*h, *mi, *s);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // UTC has no daylight-saving jumps, so the sum is plain: 31.12.2024 23:59:50 plus 15 seconds
    // is 1.1.2025 0:0:5. A negative count is raised to 0, so the clock is not moved back.
    const QDateTime later = QDateTime(date, time, Qt::UTC).addSecs(qMax<qint64>(0, seconds));
    ClockParts out = parts;
    out.year = QString::number(later.date().year());
    out.month = QString::number(later.date().month());
    out.day = QString::number(later.date().day());
    out.hour = QString::number(later.time().hour());
    out.minute = QString::number(later.time().minute());
    out.second = QString::number(later.time().second());
    // A cipher text already present is reused as it was read; a missing one is filled in. The
    // month is also enciphered anew when only the year differs, as from March 2024 to March 2025.
    if (later.date().year() != *y || !out.storedYear) out.storedYear = Encipher(out.year);
    if (later.date().month() != *mo || later.date().year() != *y || !out.storedMonth) out.storedMonth = Encipher(out.month);
    return out;
}

QString ServerDate_2(db::Database& database, const db::ConnectionPtr& connection) {
    if (!Guard(database)) return {};
    return DateText(ClockFromRows(ReadSettingsRows(connection))).value_or(QString());
}

QString ServerTime_2(db::Database& database, const db::ConnectionPtr& connection) {
    if (!Guard(database)) return {};
    return TimeText(ClockFromRows(ReadSettingsRows(connection))).value_or(QString());
}

QString ServerYear(db::Database& database) { return SingleKey(database, kYear); }
QString ServerMonth(db::Database& database) { return SingleKey(database, kMonth); }
QString ServerDay(db::Database& database) { return SingleKey(database, kDay); }
QString ServerDate(db::Database& database) { return OverMain(database, &ServerDate_2); }
QString ServerTime(db::Database& database) { return OverMain(database, &ServerTime_2); }

PassStatus InstallServerClock(ProgramState& state, const SettingsRows& rows) {
    // Without this return, no rows would mean six empty parts, and the texts "0.0." and "0:0:0"
    // would overwrite the cached clock.
    if (rows.isEmpty()) return PassStatus::NoRows;
    const ClockParts parts = ClockFromRows(rows);
    const auto date = DateText(parts);
    const auto time = TimeText(parts);
    if (!date || !time) throw ConversionError(QStringLiteral("The server clock holds a part that is not a number"));
    // Both texts are checked and enciphered before the update begins, so a bad hour also holds
    // back a good date and the cached fields stay as they were.
    const QString encDate = Encipher(*date), encTime = Encipher(*time);
    // The four clock fields change together.
    state.sc.update([&](RShortCuts& sc) {
        if (parts.storedYear) sc.ServerYear = *parts.storedYear;
        if (parts.storedMonth) sc.ServerMonth = *parts.storedMonth;
        sc.ServerDate = encDate;
        sc.ServerTime = encTime;
    });
    return PassStatus::Updated;
}

PassStatus RefreshServerClock(ProgramState& state, const db::ConnectionPtr& connection) {
    return InstallServerClock(state, ReadSettingsRows(connection));
}

} // namespace serverclock
