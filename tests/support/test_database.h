#pragma once
// A fresh development database per test: both SQLite catalogs in a private
// temporary folder, created and seeded by the same code as quillmont-devdb,
// with the configuration's bootstrap server pointed at that folder for the
// fixture's lifetime (the previous configuration comes back afterwards).
#include "core/database.h"
#include "core/schema.h"
#include "platform/config.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariant>
#include <memory>
#include <ostream>

class ProgramState;

namespace testing_support {

class TestDatabase {
public:
    // `now`: the server clock written into the settings (default: the
    // installed clock seam).
    explicit TestDatabase(const QDateTime& now = {});
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString dir() const { return dir_.path(); }
    QString mainFile() const { return mainFile_; }
    QString secondFile() const { return secondFile_; }
    const platform::Config& config() const { return config_; }

    // A direct Qt connection of the calling thread for checking or preparing
    // rows (closed when the fixture ends).
    QSqlDatabase open(db::Catalog catalog = db::Catalog::Main);

    // Points a connection manager at this database, with the working
    // connection's values as the seeded settings hold them (enciphered).
    void configure(db::Database& database) const;
    // configure() and opening the working connections: true when the main
    // working connection is open.
    bool connect(db::Database& database) const;
    // The configuration values that point the program at this database
    // ("bootstrap/driver", "bootstrap/server"), to merge into a test's own.
    QMap<QString, QString> bootstrapValues() const;
    // connect() and readying one investor's client on it: `state` may start
    // workers and has the database objects' names and markers formed.
    bool connectClient(db::Database& database, ProgramState& state) const;

    // The seeded value of a settings key (enciphered, as stored).
    QString storedSetting(const QString& key);

    // Columns of an investor's row (login plain; `columns` e.g. "c2,c162"),
    // as stored; empty when there is no such row.
    QStringList investorColumns(const QString& login, const QString& columns);
    // Writes one column of an investor's row (value as stored).
    bool setInvestorColumn(const QString& login, const QString& column, const QString& value);

private:
    QTemporaryDir dir_;
    platform::Config previous_;
    platform::Config config_;
    QString mainFile_, secondFile_;
    QStringList openNames_;
};

// The rows of a statement run on `d`, each as texts (a failing statement
// fails the test and gives no rows).
QList<QStringList> rowsOf(QSqlDatabase d, const QString& sql, const QVariantList& values = {});

// One column as stored: its value as text and its SQL type as typeof()
// names it ("text", "integer", "real", "blob", "null"). Row tests compare
// both, so that '' never passes for NULL, nor '5' for 5.
struct Stored {
    QString value;
    QString type;
    static Stored text(const QString& value) { return {value, QStringLiteral("text")}; }
    static Stored integer(qint64 value) { return {QString::number(value), QStringLiteral("integer")}; }
    static Stored null() { return {QString(), QStringLiteral("null")}; }
    bool operator==(const Stored& o) const { return type == o.type && value == o.value; }
};
using StoredRow = QList<Stored>;
void PrintTo(const Stored& s, std::ostream* os);

// The columns `columns` ("c4,c7,c8") of the rows of `table` that `where`
// selects (its "?" bound to `values` in order; every row when empty), in id
// order, each as stored (a failing statement fails the test and gives no rows).
QList<StoredRow> storedRows(QSqlDatabase d, const QString& table, const QString& columns, const QString& where = {},
                            const QVariantList& values = {});
// The first of those rows (empty when there is none).
StoredRow storedRow(QSqlDatabase d, const QString& table, const QString& columns, const QString& where = {},
                    const QVariantList& values = {});
// The same row as texts, each stored as text ("" included).
StoredRow storedTexts(const QStringList& values);

// Drops `database`'s working connection before the first run of the next
// statement that starts with `*prefix` (case aside), then clears `*prefix`;
// nothing while it is empty. `prefix` lives as long as the observer.
void dropConnectionBefore(db::Database& database, QString* prefix);

} // namespace testing_support
