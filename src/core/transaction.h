#pragma once
// One database transaction around a piece of work.
#include "core/database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace db {

// Runs `work` inside one transaction of `c`: committed when it returns true,
// rolled back when it returns false or throws. Returns whether it was committed.
// Inside it a failing statement throws at once (no retry on a rebuilt
// connection, which would lose the transaction's earlier statements).
template <class Work>
bool InTransaction(const ConnectionPtr& c, Work work) {
    BeginTransaction(c);
    QSqlDatabase h = c->handle();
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
enum class RerunOutcome {
    Committed,
    RolledBack,
    Failed,
    Busy,   // another client held a lock past the statement time-out: nothing written, no rerun
};

// The status a write gives for how its transaction ended: `stored` when it
// committed; `refused` when it rolled back because its own check refused
// (`checkRefused`), `failed` for any other roll-back; `busy` after a lock
// time-out; `failed` after the second failure.
template <class Status>
Status StatusOf(RerunOutcome outcome, bool checkRefused, Status stored, Status refused, Status busy, Status failed) {
    switch (outcome) {
    case RerunOutcome::Committed: return stored;
    case RerunOutcome::RolledBack: return checkRefused ? refused : failed;
    case RerunOutcome::Busy: return busy;
    case RerunOutcome::Failed: break;
    }
    return failed;
}

namespace detail {
template <class Work, class Rebuild>
RerunOutcome RerunOnce(const ConnectionPtr& c, Work& work, QString* error, Rebuild rebuild) {
    QString why;
    for (int run = 0; run < 2; ++run) {
        try {
            return InTransaction(c, work) ? RerunOutcome::Committed : RerunOutcome::RolledBack;
        } catch (const DbError& e) {
            why = e.message();
            if (e.timedOut()) {
                if (error) *error = why;
                return RerunOutcome::Busy;
            }
        }
        if (run == 0) {
            try {
                rebuild();
            } catch (const DbError& e) {
                why = e.message();
            }
        }
    }
    if (error) *error = why;
    return RerunOutcome::Failed;
}
} // namespace detail

// Runs `work` in one transaction (InTransaction); when a statement or the
// commit fails, rebuilds the connection and runs the whole transaction once
// more. `work` returning false rolls back and ends at once (RolledBack).
// Failed after the second failure, with the last error in *error. A
// time-out is not rerun (a rebuilt connection waits for the same lock): Busy
// at once.
template <class Work>
RerunOutcome InTransactionRerunOnce(Database& database, const ConnectionPtr& c, Work work, QString* error = nullptr) {
    return detail::RerunOnce(c, work, error, [&] { database.rebuild(c); });
}

// The same, rebuilding through the connection's own manager (a connection
// without one is not rebuilt: the second run finds it as it is).
template <class Work>
RerunOutcome InTransactionRerunOnce(const ConnectionPtr& c, Work work, QString* error = nullptr) {
    return detail::RerunOnce(c, work, error, [&] {
        if (c && c->owner()) c->owner()->rebuild(c);
    });
}

} // namespace db
