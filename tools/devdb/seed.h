#pragma once
// The development database: both SQLite catalogs with every registered table
// under its physical name, seeded with what the service would have written
// (all settings keys, the server clock, the "NewInvestors" switch, markets,
// banned countries and one verified demo investor). The tool
// quillmont-devdb and the test fixture use the same code.
//
// Everything is enciphered with the program key of the current configuration
// (platform::Config::current()).
#include "core/schema.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <stdexcept>

namespace devdb {

class SeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The demo investor (login, passwords and mail of the development database).
struct DemoAccount {
    QString login = QStringLiteral("demo");
    QString password = QStringLiteral("Demo-2026!");
    QString secondaryPassword = QStringLiteral("Second-2026!");
    QString mail = QStringLiteral("demo@localhost");
    QString investorNumber = QStringLiteral("1");   // c54, deciphered
    QString referralCode = QStringLiteral("DEMO0001");
};
const DemoAccount& Demo();

// Lowercase hex SHA-512 of the lower-cased login followed by the secret, as
// ANSI bytes of the configured code page.
QString PasswordDigest(const QString& login, const QString& secret);

struct Catalogs {
    QString mainFile;     // <dir>/<catalog>.sqlite
    QString secondFile;   // <dir>/<second_catalog>.sqlite
};
// The two catalog files in `dir`, named after the configuration [bootstrap].
Catalogs CatalogFiles(const QString& dir);

// Creates both catalogs in `dir` (replacing existing files) and seeds them.
// `now` is the server clock written into S_DT1..S_DT7. Throws SeedError.
Catalogs Init(const QString& dir, const QDateTime& now);

// Brings the catalogs in `dir` up to the current seed without losing what
// is stored: creates them when missing, adds missing tables and columns and
// the seed's missing rows (settings keys, markets, the demo investor, its
// wallets, coin prices, curves); rows that exist, whatever the investor or
// the service changed in them, stay as they are. Throws SeedError.
Catalogs Ensure(const QString& dir, const QDateTime& now);

// Ensure, counting what it added: the number of tables and rows the
// catalogs gained (0 for a database already at the current seed).
int Upgrade(const QString& dir, const QDateTime& now = QDateTime::currentDateTime());

// Statement creating one registered table (or view) under `physical`.
QStringList CreateStatements(const db::TableDef& def, const QString& physical, const QString& investorsTable);

// The settings rows: key, plain value of c2, plain value of c3 (key "V" only).
struct SettingRow {
    QString key, value, value3;
};
QList<SettingRow> SettingsRows(const QDateTime& now);

// Updates the clock rows S_DT1..S_DT7 to `now` (one transaction).
void WriteClock(QSqlDatabase& database, const QDateTime& now);

// The service's part in the consumer account's monthly fee: every pending
// monthly-fee order (CAWithdrawal, c52 the enciphered "true") is executed,
// that is closed, and its month (c12, "month/year") marked paid in the
// payer's investor row (c115/c116; a later paid month stays). An order whose
// month cannot be read stays pending. Nothing changes when no order waits, so
// running it again is harmless. Returns the number of orders executed.
// Throws SeedError (nothing changed) when a statement fails.
int ExecuteMonthlyFees(QSqlDatabase& database);

// Keeps the clock rows of the main catalog in `dir` current once a second,
// and executes the waiting monthly-fee orders (ExecuteMonthlyFees) as the
// service would, until `stop` becomes true. Throws SeedError when the
// catalog is missing.
void RunTick(const QString& dir, const std::atomic<bool>& stop);

} // namespace devdb
