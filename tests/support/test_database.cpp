/*
 * Gives a test its own seeded SQLite catalogs in a temporary folder and reads back what the
 * program stored there. The constructor saves the current configuration, makes one that points at
 * the folder current and then seeds the files; the destructor closes the connections open() handed
 * out and puts the saved configuration back. connect() points the program's database object at the
 * same files, while the free functions at the end read rows for comparison and can cut the
 * program's connection in mid-run.
 */
#include "support/test_database.h"

#include "core/cipher.h"
#include "core/program_state.h"
#include "devdb/seed.h"
#include "platform/seams.h"
#include "support/test_config.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <stdexcept>

#include <gtest/gtest.h>

namespace testing_support {

TestDatabase::TestDatabase(const QDateTime& now) : previous_(platform::Config::current()) {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
    config_ = testConfigWith({{QStringLiteral("bootstrap/driver"), QStringLiteral("sqlite")},
                              {QStringLiteral("bootstrap/server"), dir_.path()}});
    platform::Config::setCurrent(config_);
    const devdb::Catalogs files = devdb::Init(dir_.path(), now.isValid() ? now : platform::Now());
    mainFile_ = files.mainFile;
    secondFile_ = files.secondFile;
}

TestDatabase::~TestDatabase() {
    for (const QString& name : openNames_) {
        {
            // The handle lives in a block of its own because removeDatabase() needs every handle
            // on the connection gone.
            QSqlDatabase d = QSqlDatabase::database(name, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    platform::Config::setCurrent(previous_);
}

QSqlDatabase TestDatabase::open(db::Catalog catalog) {
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("qm-testdb-%1").arg(++counter);
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    d.setDatabaseName(catalog == db::Catalog::Main ? mainFile_ : secondFile_);
    // The program may hold a lock on the same file through its own connection; this waits up to 5
    // seconds for it instead of failing at once.
    d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!d.open()) throw std::runtime_error("cannot open the test catalog");
    openNames_ << name;
    return d;
}

// Reads over a new connection, so it sees only what has been committed. A missing key and a failed
// query both give a null string.
QString TestDatabase::storedSetting(const QString& key) {
    QSqlDatabase d = open();
    QSqlQuery q(d);
    q.prepare(QStringLiteral("select c2 from %1 where c1=?").arg(db::SettingsTableName()));
    q.addBindValue(key);
    if (!q.exec() || !q.next()) return {};
    return q.value(0).toString();
}

void TestDatabase::configure(db::Database& database) const {
    database.configure(config_);
    // storedSetting() opens a connection and records its name for the destructor, which a const
    // method could not do.
    TestDatabase& self = const_cast<TestDatabase&>(*this);
    database.setMainParameters(self.storedSetting(QStringLiteral("E1")), self.storedSetting(QStringLiteral("E3")),
                               self.storedSetting(QStringLiteral("M_E12")), self.storedSetting(QStringLiteral("M_E16")));
}

bool TestDatabase::connect(db::Database& database) const {
    // Connections an earlier user of `database` left (one that never opened,
    // say, from a connection check with no database configured) are not this
    // fixture's: they go first.
    database.releaseConnections();
    configure(database);
    database.OpenWorkingConnections();
    return database.CON_4 && database.CON_4->isOpen();
}

// The state is prepared even when the connection failed; the result tells about the connection
// alone.
bool TestDatabase::connectClient(db::Database& database, ProgramState& state) const {
    const bool connected = connect(database);
    state.setCanStart(true);
    formNamesAndMarkers(state);
    return connected;
}

QMap<QString, QString> TestDatabase::bootstrapValues() const {
    return {{QStringLiteral("bootstrap/driver"), QStringLiteral("sqlite")}, {QStringLiteral("bootstrap/server"), dir()}};
}

// `columns` goes into the SQL as it is and its commas are counted: "c2,c3" has one, so two values
// are read. Give plain column names, as a comma inside a function call would count too. Logins are
// stored enciphered, hence the enciphered key; an unknown login gives an empty list.
QStringList TestDatabase::investorColumns(const QString& login, const QString& columns) {
    QSqlQuery q(open());
    q.prepare(QStringLiteral("select %1 from %2 where c1=?")
                  .arg(columns, db::Schema::physicalName(QStringLiteral("Investors"))));
    q.addBindValue(Encipher(login));
    QStringList out;
    if (q.exec() && q.next())
        for (int i = 0; i < columns.count(QLatin1Char(',')) + 1; ++i) out << q.value(i).toString();
    return out;
}

// True means that the statement ran: an unknown login changes no row and still gives true. The
// value is stored as given, without enciphering.
bool TestDatabase::setInvestorColumn(const QString& login, const QString& column, const QString& value) {
    QSqlQuery q(open());
    q.prepare(QStringLiteral("update %1 set %2=? where c1=?")
                  .arg(db::Schema::physicalName(QStringLiteral("Investors")), column));
    q.addBindValue(value);
    q.addBindValue(Encipher(login));
    return q.exec();
}

// A statement that fails marks the test as failed and gives an empty list. NULL and an empty text
// look the same here; storedRows() tells them apart.
QList<QStringList> rowsOf(QSqlDatabase d, const QString& sql, const QVariantList& values) {
    QSqlQuery q(d);
    EXPECT_TRUE(q.prepare(sql)) << sql.toStdString();
    for (const QVariant& v : values) q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << sql.toStdString();
    QList<QStringList> out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
        out << row;
    }
    return out;
}

void PrintTo(const Stored& s, std::ostream* os) {
    if (s.type == QLatin1String("null")) *os << "NULL";
    else *os << '\'' << s.value.toStdString() << "' (" << s.type.toStdString() << ')';
}

// Each column is selected with its SQLite storage type beside it: "c1, c2" becomes
// "c1,typeof(c1),c2,typeof(c2)", so column i has its value at 2i and its type at 2i+1 (c2 at 2 and
// 3). The table needs an id column, which fixes the order of the rows.
QList<StoredRow> storedRows(QSqlDatabase d, const QString& table, const QString& columns, const QString& where,
                            const QVariantList& values) {
    QStringList names;
    QStringList select;
    for (const QString& c : columns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        names << c.trimmed();
        select << names.last() << QStringLiteral("typeof(%1)").arg(names.last());
    }
    QString sql = QStringLiteral("select %1 from %2").arg(select.join(QLatin1Char(',')), table);
    if (!where.isEmpty()) sql += QStringLiteral(" where ") + where;
    sql += QStringLiteral(" order by id");
    QSqlQuery q(d);
    QList<StoredRow> out;
    if (!q.prepare(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return out;
    }
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return out;
    }
    while (q.next()) {
        StoredRow row;
        for (int i = 0; i < names.size(); ++i) row << Stored{q.value(2 * i).toString(), q.value(2 * i + 1).toString()};
        out << row;
    }
    return out;
}

// The matching row with the lowest id, or an empty row when none matches or the query failed.
StoredRow storedRow(QSqlDatabase d, const QString& table, const QString& columns, const QString& where,
                    const QVariantList& values) {
    return storedRows(d, table, columns, where, values).value(0);
}

StoredRow storedTexts(const QStringList& values) {
    StoredRow row;
    for (const QString& v : values) row << Stored::text(v);
    return row;
}

// Closes the connection once, at the first attempt of a statement that starts with `*prefix`;
// later attempts pass, so a retry can succeed. The prefix is cleared as it fires, and an empty one
// does nothing, so the caller can see that it fired and can fill it again for another drop. The
// observer keeps the pointer and the database reference, so both must outlive it.
void dropConnectionBefore(db::Database& database, QString* prefix) {
    database.setStatementObserver([&database, prefix](const QString& sql, int attempt) {
        if (prefix->isEmpty() || attempt != 1 || !sql.startsWith(*prefix, Qt::CaseInsensitive)) return;
        prefix->clear();
        database.CON_4->handle().close();
    });
}

} // namespace testing_support
