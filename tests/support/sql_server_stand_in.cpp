#include "support/sql_server_stand_in.h"

#include "core/database.h"
#include "core/sql_dialect.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlDriverCreatorBase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <stdexcept>

namespace testing_support {

namespace {

// One statement: prepared and run on the SQLite connection without its hints.
class StandInResult final : public QSqlResult {
public:
    StandInResult(const QSqlDriver* driver, const QSqlDatabase& sqlite)
        : QSqlResult(driver), sqlite_(sqlite), query_(sqlite) {}

protected:
    QVariant data(int i) override { return query_.value(i); }
    bool isNull(int i) override { return query_.isNull(i); }
    // Qt calls this for a statement run without a separate prepare; going through prepare() takes
    // its hints out too.
    bool reset(const QString& sql) override { return prepare(sql) && exec(); }
    bool prepare(const QString& sql) override {
        query_ = QSqlQuery(sqlite_);
        // Each prepare() starts a new inner query, which would otherwise lose the forward-only
        // setting.
        query_.setForwardOnly(isForwardOnly());
        if (query_.prepare(SqlServerStandIn::withoutLockHints(sql))) return true;
        setLastError(query_.lastError());
        return false;
    }
    bool exec() override {
        // Qt has already turned named placeholders into positional ones, as hasFeature() claims
        // only these, so the values go over in order.
        for (const QVariant& v : boundValues()) query_.addBindValue(v);
        if (!query_.exec()) {
            setLastError(query_.lastError());
            setActive(false);
            return false;
        }
        setSelect(query_.isSelect());
        setActive(true);
        // QSqlQuery::next() goes by this position: before the first row it calls fetchFirst(),
        // later fetchNext(). Without it a statement run again would carry on from its old row.
        setAt(QSql::BeforeFirstRow);
        return true;
    }
    bool fetch(int i) override { return moved(query_.seek(i)); }
    bool fetchNext() override { return moved(query_.next()); }
    bool fetchPrevious() override { return moved(query_.previous()); }
    bool fetchFirst() override { return moved(query_.first()); }
    bool fetchLast() override { return moved(query_.last()); }
    int size() override { return query_.size(); }
    int numRowsAffected() override { return query_.numRowsAffected(); }
    QSqlRecord record() const override { return query_.record(); }
    QVariant lastInsertId() const override { return query_.lastInsertId(); }

private:
    bool moved(bool ok) {
        if (ok) setAt(query_.at());
        return ok;
    }

    QSqlDatabase sqlite_;
    QSqlQuery query_;
};

// The driver over the stand-in's SQLite connection. It never adds or removes
// a connection itself: Qt frees a driver while it holds its list of
// connections.
class StandInDriver final : public QSqlDriver {
public:
    explicit StandInDriver(QSqlDatabase sqlite) : sqlite_(std::move(sqlite)) {}

    bool hasFeature(DriverFeature f) const override {
        switch (f) {
        case Transactions:
        case PreparedQueries:
        case PositionalPlaceholders:
        case LastInsertId:
        case Unicode: return true;
        default: return false;
        }
    }
    bool open(const QString&, const QString&, const QString&, const QString&, int, const QString&) override {
        const bool ok = sqlite_.isOpen();
        if (!ok) setLastError(QSqlError(QStringLiteral("the stand-in's file is not open"), {}, QSqlError::ConnectionError));
        setOpen(ok);
        setOpenError(!ok);
        return ok;
    }
    // Marks this driver alone as closed; the SQLite connection stays open for the others.
    void close() override { setOpen(false); }
    QSqlResult* createResult() const override { return new StandInResult(this, sqlite_); }
    bool beginTransaction() override { return sqlite_.transaction(); }
    bool commitTransaction() override { return sqlite_.commit(); }
    bool rollbackTransaction() override { return sqlite_.rollback(); }

private:
    QSqlDatabase sqlite_;
};

class StandInCreator final : public QSqlDriverCreatorBase {
public:
    explicit StandInCreator(QSqlDatabase sqlite) : sqlite_(std::move(sqlite)) {}
    QSqlDriver* createObject() const override { return new StandInDriver(sqlite_); }

private:
    QSqlDatabase sqlite_;
};

const QString kOdbc = QStringLiteral("QODBC");
const QString kConnection = QStringLiteral("qm-sqlserver-stand-in");
bool g_standing = false;

} // namespace

SqlServerStandIn::SqlServerStandIn(const QString& sqliteFile) {
    if (g_standing) throw std::logic_error("one SQL Server stand-in at a time");
    g_standing = true;
    QSqlDatabase sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    sqlite.setDatabaseName(sqliteFile);
    sqlite.open();   // a file that cannot be opened makes every connection fail to open
    QSqlDatabase::registerSqlDriver(kOdbc, new StandInCreator(sqlite));
}

SqlServerStandIn::~SqlServerStandIn() {
    // Goes first: Qt deletes the creator here, and with it a handle on the SQLite connection that
    // removeDatabase() would otherwise find in use.
    QSqlDatabase::registerSqlDriver(kOdbc, nullptr);   // the plugin's driver again
    QSqlDatabase::database(kConnection, false).close();
    QSqlDatabase::removeDatabase(kConnection);
    g_standing = false;
}

QString SqlServerStandIn::lockHints() { return db::dialect::GuardedTable(db::Driver::Odbc, QString()); }

// Plain text removal: "select c1 from T with (updlock, holdlock) where c2=?" becomes "select c1
// from T where c2=?". A hint spaced differently stays in.
QString SqlServerStandIn::withoutLockHints(const QString& sql) {
    QString out = sql;
    return out.remove(lockHints(), Qt::CaseInsensitive);
}

} // namespace testing_support
