#pragma once
// The time limit of one statement, applied to the driver underneath Qt Sql:
// SQLite waits for another connection's lock at most until the deadline
// (busy time-out) and a running statement is interrupted when the deadline
// has passed (progress handler); ODBC gets the statement attribute
// SQL_ATTR_QUERY_TIMEOUT (whole seconds) on the prepared statement, which
// Qt's connect options cannot set.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <chrono>

namespace db {

class StatementDeadline {
public:
    // Starts the clock for a statement on `handle` limited to `limitMs`
    // (0 or less: no limit). Installs the SQLite handlers until destroyed.
    // With `callerWaits`, a SQLite statement outside a transaction does not
    // wait for another connection's lock: it fails at once with SQLITE_BUSY
    // (IsLockBusy) and the caller waits and runs it again until expired().
    StatementDeadline(const QSqlDatabase& handle, int limitMs, bool callerWaits = false);
    ~StatementDeadline();
    StatementDeadline(const StatementDeadline&) = delete;
    StatementDeadline& operator=(const StatementDeadline&) = delete;

    // ODBC: sets the query time-out of the prepared statement `query`
    // (rounded up to whole seconds). False when the driver refused it or the
    // query is not an ODBC statement.
    bool applyTo(const QSqlQuery& query) const;
    // Whether the limit has been reached.
    bool expired() const;
    int limitMs() const { return limitMs_; }
    // Whether a lock wait is left to the caller (see the constructor).
    bool callerWaits() const { return callerWaits_; }
    // Installs the SQLite handlers again: a statement run while the caller
    // waited (from its event pass) put its own and took them away.
    void reinstall() const;

private:
    static int onProgress(void* self);
    void* sqlite_ = nullptr;   // the sqlite3 handle, when the driver is SQLite
    int limitMs_ = 0;
    bool callerWaits_ = false;
    std::chrono::steady_clock::time_point deadline_;
};

// Whether a driver error is a lock wait or a statement interrupted by its
// time limit (SQLite BUSY, LOCKED, INTERRUPT; ODBC SQLSTATE HYT00/HYT01).
bool IsTimeoutError(bool sqlite, const QString& nativeCode, const QString& text);
// Whether a SQLite error is another connection's lock (SQLITE_BUSY).
bool IsLockBusy(const QString& nativeCode);

// ODBC statement time-out in whole seconds for a limit in milliseconds (at
// least 1 for any positive limit; 0 = none).
int OdbcTimeoutSeconds(int limitMs);

} // namespace db
