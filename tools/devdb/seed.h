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

// Brings an existing development database up to the current seed without
// touching what the investor did: adds missing example rows. Throws SeedError.
void Upgrade(const QString& dir);

// Statement creating one registered table (or view) under `physical`.
QStringList CreateStatements(const db::TableDef& def, const QString& physical, const QString& investorsTable);

// The settings rows: key, plain value of c2, plain value of c3 (key "V" only).
struct SettingRow {
    QString key, value, value3;
};
QList<SettingRow> SettingsRows(const QDateTime& now);

// Updates the clock rows S_DT1..S_DT7 to `now` (one transaction).
void WriteClock(QSqlDatabase& database, const QDateTime& now);

// Keeps the clock rows of the main catalog in `dir` current once a second
// until `stop` becomes true. Throws SeedError when the catalog is missing.
void RunTick(const QString& dir, const std::atomic<bool>& stop);

} // namespace devdb
