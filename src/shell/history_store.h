#pragma once
// The reading side of the history window: the investor's activity log
// (LogTable) and login record (Activity) as rows ready for the grids, the
// filters of the activity list, and the generation counter that keeps the
// rows of a superseded load out of a list.
//
// Everything here is plain code: the window's workers call it on their own
// connection, tests call it directly.
#include "core/database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>

namespace history {

// The filter state of the activity list, read on the window thread when a
// load starts and handed to the worker.
struct ActivityFilter {
    bool byDate = false;   // the date check box
    int year = 0;          // the picker's year and month (1..12)
    int month = 0;
    bool byAddress = false;  // the address check box
    QString address;         // the typed address (exact match on the stored one)
};

// One row of the activity grid, deciphered.
struct ActivityRow {
    QString when;      // column 0: date + " - " + time
    QString ip;        // column 1: IP address
    QString text;      // column 2: the logged sentence
    QString provider;  // column 3: net provider (hidden)
    QString timeZone;  // column 4: time zone (hidden)
    QString country;   // column 5: country by IP (hidden)

    // The seven grid columns in order (the last one stays empty).
    QStringList columns() const;
    bool operator==(const ActivityRow&) const = default;
};

// One row of the login grid, deciphered.
struct LoginRow {
    QString when;   // column 0: date and time as stored
    QString place;  // column 1: country + ", " + IP address (LoginPlace)
    QString kind;   // column 2: the kind of entry in words (LoginKindText)

    QStringList columns() const;
    bool operator==(const LoginRow&) const = default;
};

// Column 1 of a login row: country and IP address joined by ", ", or the
// one that is known, or nothing.
QString LoginPlace(const QString& country, const QString& address);
// Column 2 of a login row: the stored kind, a failed attempt ("false") in
// words.
QString LoginKindText(const QString& storedKind);

// The heading row of both grids.
QStringList HeadingRow();

// The limit of the login list.
constexpr int kLoginRows = 100;

// The statement of the activity list for one investor (login key) and
// filter, with its bound values in order. Newest first. The address filter
// alone lists the rows of that address in every month.
struct Statement {
    QString sql;
    QVariantList values;
};
Statement ActivityStatement(const QString& table, const QString& loginKey, const ActivityFilter& filter);
Statement LoginStatement(db::Driver driver, const QString& table, const QString& loginKey);

// Reads the activity rows of one investor, newest first, calling `row` for
// each as it is read (returns false from `row` to stop early). Throws
// db::DbError after the retry rule's second failure.
void ReadActivity(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                  const ActivityFilter& filter, const std::function<bool(const ActivityRow&)>& row);
QList<ActivityRow> LoadActivity(const db::ConnectionPtr& connection, const QString& table,
                                const QString& loginKey, const ActivityFilter& filter);

// Reads at most 100 login rows of one investor, newest first.
void ReadLogins(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                const std::function<bool(const LoginRow&)>& row);
QList<LoginRow> LoadLogins(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey);

// The widths of the grid columns for a grid of `gridWidth` pixels: the
// activity grid's three visible columns take a quarter, a quarter and a half
// of (width - 15), its four hidden columns 0; the login grid's three columns
// a third each (0.33). Rounded to whole pixels, never negative.
QList<int> ActivityColumnWidths(int gridWidth);
QList<int> LoginColumnWidths(int gridWidth);

// The load generation of one list. Each new load takes the next generation
// on the window thread; a load's rows are applied only while its generation
// is still the newest, so a superseded load never mixes its rows into the
// list of a later one.
class LoadGeneration {
public:
    // Starts a new load: every earlier generation becomes stale.
    quint64 begin() { return ++current_; }
    bool isCurrent(quint64 generation) const { return generation == current_.load(); }
    quint64 current() const { return current_.load(); }

private:
    std::atomic<quint64> current_{0};
};

} // namespace history
