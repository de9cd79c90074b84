#pragma once
// One database transaction around a piece of work.
#include "core/database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace db {

// Begins a transaction on `h`. SQLite begins it IMMEDIATE: the write lock is
// taken at the start (waiting, like any statement, for another writer), so a
// transaction that reads before it writes never fails at its first write
// because another connection began writing after its read.
inline bool BeginTransaction(QSqlDatabase& h, QString* error) {
    if (h.driverName() == QLatin1String("QSQLITE")) {
        QSqlQuery begin(h);
        if (begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) return true;
        *error = begin.lastError().text();
        return false;
    }
    if (h.transaction()) return true;
    *error = h.lastError().text();
    return false;
}

// Runs `work` inside one transaction of `c`: committed when it returns true,
// rolled back when it returns false or throws. Returns whether it was committed.
// Inside it a failing statement throws at once (no retry on a rebuilt
// connection, which would lose the transaction's earlier statements).
template <class Work>
bool InTransaction(const ConnectionPtr& c, Work work) {
    QSqlDatabase h = c->handle();
    if (!h.isOpen() && !h.open()) throw DbError(h.lastError().text());
    if (QString why; !BeginTransaction(h, &why)) throw DbError(why);
    // A failing statement fails the transaction instead of being retried on a
    // rebuilt connection (see Connection::setInTransaction).
    struct Mark {
        Connection* c;
        ~Mark() { c->setInTransaction(false); }
    } mark{c.get()};
    c->setInTransaction(true);
    bool keep = false;
    try {
        keep = work();
    } catch (...) {
        h.rollback();
        throw;
    }
    if (!keep) {
        h.rollback();
        return false;
    }
    if (!h.commit()) {
        const QString e = h.lastError().text();
        h.rollback();
        throw DbError(e);
    }
    return true;
}

// How a transaction with one rerun ended.
enum class RerunOutcome { Committed, RolledBack, Failed };

// Runs `work` in one transaction (InTransaction); when a statement or the
// commit fails, rebuilds the connection and runs the whole transaction once
// more. `work` returning false rolls back and ends at once (RolledBack).
// Failed after the second failure, with the last error in *error.
template <class Work>
RerunOutcome InTransactionRerunOnce(Database& database, const ConnectionPtr& c, Work work, QString* error = nullptr) {
    QString why;
    for (int run = 0; run < 2; ++run) {
        try {
            return InTransaction(c, work) ? RerunOutcome::Committed : RerunOutcome::RolledBack;
        } catch (const DbError& e) {
            why = e.message();
        }
        if (run == 0) {
            try {
                database.rebuild(c);
            } catch (const DbError& e) {
                why = e.message();
            }
        }
    }
    if (error) *error = why;
    return RerunOutcome::Failed;
}

} // namespace db
