#include "core/statement_timeout.h"

#include <QSqlDriver>
#include <QSqlResult>
#include <QVariant>
#include <sqlite3.h>
#include <sql.h>
#include <sqlext.h>

namespace db {

namespace {

template <class T>
T handleOf(const QVariant& v, const char* typeName) {
    if (!v.isValid() || qstrcmp(v.typeName(), typeName) != 0) return nullptr;
    return *static_cast<T const*>(v.constData());
}

} // namespace

int OdbcTimeoutSeconds(int limitMs) { return limitMs <= 0 ? 0 : (limitMs + 999) / 1000; }

StatementDeadline::StatementDeadline(const QSqlDatabase& handle, int limitMs, bool callerWaits)
    : limitMs_(qMax(0, limitMs)), deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs_)) {
    if (limitMs_ == 0 || !handle.isValid() || !handle.driver()) return;
    auto* db = handleOf<sqlite3*>(handle.driver()->handle(), "sqlite3*");
    if (!db) return;
    sqlite_ = db;
    // Inside a transaction the statement waits where it is: the caller may
    // not let other work run on the connection meanwhile.
    callerWaits_ = callerWaits && sqlite3_get_autocommit(db) != 0;
    reinstall();
}

void StatementDeadline::reinstall() const {
    if (!sqlite_) return;
    auto* db = static_cast<sqlite3*>(sqlite_);
    sqlite3_busy_timeout(db, callerWaits_ ? 0 : limitMs_);
    // Checked every 1000 virtual machine steps: a long statement ends with
    // SQLITE_INTERRUPT once the deadline has passed.
    sqlite3_progress_handler(db, 1000, &StatementDeadline::onProgress, const_cast<StatementDeadline*>(this));
}

StatementDeadline::~StatementDeadline() {
    if (!sqlite_) return;
    sqlite3_progress_handler(static_cast<sqlite3*>(sqlite_), 0, nullptr, nullptr);
    // What runs on the handle outside a statement (a commit) waits as long
    // as a statement may.
    if (callerWaits_) sqlite3_busy_timeout(static_cast<sqlite3*>(sqlite_), limitMs_);
}

int StatementDeadline::onProgress(void* self) { return static_cast<StatementDeadline*>(self)->expired() ? 1 : 0; }

bool StatementDeadline::expired() const { return limitMs_ > 0 && std::chrono::steady_clock::now() >= deadline_; }

bool StatementDeadline::applyTo(const QSqlQuery& query) const {
    if (limitMs_ == 0 || !query.result() || !query.driver()) return false;
    // Only the ODBC driver's statement handle is an ODBC handle; Qt names
    // its type "SQLHANDLE" or, in newer versions, plainly "void*".
    if (!query.driver()->inherits("QODBCDriver")) return false;
    const QVariant v = query.result()->handle();
    SQLHANDLE stmt = handleOf<SQLHANDLE>(v, "SQLHANDLE");
    if (!stmt) stmt = handleOf<SQLHANDLE>(v, "void*");
    if (!stmt) return false;
    const SQLULEN seconds = static_cast<SQLULEN>(OdbcTimeoutSeconds(limitMs_));
    const SQLRETURN r = SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), SQL_IS_UINTEGER);
    return SQL_SUCCEEDED(r);
}

bool IsTimeoutError(bool sqlite, const QString& nativeCode, const QString& text) {
    if (sqlite) {
        bool ok = false;
        const int code = nativeCode.trimmed().toInt(&ok) & 0xff;   // primary result code
        return ok && (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_INTERRUPT);
    }
    return text.contains(QLatin1String("HYT00")) || text.contains(QLatin1String("HYT01")) ||
           text.contains(QLatin1String("timeout expired"), Qt::CaseInsensitive);
}

bool IsLockBusy(const QString& nativeCode) {
    bool ok = false;
    const int code = nativeCode.trimmed().toInt(&ok) & 0xff;
    return ok && code == SQLITE_BUSY;
}

} // namespace db
