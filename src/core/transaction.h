#pragma once
// One database transaction around a piece of work.
#include "core/database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>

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

// A transaction held open across work that is not a statement of its own:
// the exchange orders a withdrawal request pays with (withdrawal::RequestClaim).
// It begins on a connection it has to itself as every write begins
// (BeginTransaction: on SQLite the database's write lock; on SQL Server the
// locks its guarded reads take), makes its guarded reads (`check`) in it and
// stays open until store() stores in it and commits, or release() rolls it
// back; it is rolled back on every other path (destruction included), and a
// client that ends or loses its connection meanwhile leaves nothing of it.
// The busy and rebuild rules are InTransactionRerunOnce's: a failure (not a
// time-out) rolls back, rebuilds the connection and runs once more; a
// time-out is not run again.
//
// While it is held (Database::transactionHeld), the client's own writes never
// wait on it: its activity-log rows are kept and written when it ends
// (core/activity_log), the window steps of its background checks that may
// write run after it (workers::RunOnWindowThreadOutsideHeldTransactions), and
// a statement of its own thread on another connection that finds the lock
// taken fails at once as busy instead of waiting for itself. When it takes
// hold it notes the stored server clock (Database::HoldClock), which nothing
// can move on SQLite while it is held.
class HeldTransaction {
public:
    enum class State {
        Held,          // begun, the check passed: open
        Refused,       // the check refused: rolled back
        Busy,          // another client held the lock past the statement time-out (not run again)
        Failed,        // the begin or the check failed twice
        NoConnection,  // no connection was given
        Ended,         // committed or rolled back since
    };
    using Step = std::function<bool()>;

    // Begins on `connection` and runs `check` (statements on connection();
    // true holds, false refuses). `check` is kept for the rerun of store().
    HeldTransaction(Database& database, ConnectionPtr connection, Step check);
    ~HeldTransaction();
    HeldTransaction(const HeldTransaction&) = delete;
    HeldTransaction& operator=(const HeldTransaction&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // Why the begin or the check failed (Busy, Failed).
    QString error() const { return error_; }
    const ConnectionPtr& connection() const { return connection_; }

    // Runs `work` (statements on connection(); true commits, false rolls
    // back) in the held transaction and commits it: Committed. When a
    // statement or the commit fails, the transaction is rolled back, the
    // connection rebuilt, and `check` and `work` run once more in a new
    // transaction (RolledBack when either declines there; Busy after a
    // time-out, without a rerun; Failed after the second failure, with the
    // last error in *error). Not held: Failed, nothing run. The hold ends
    // either way.
    RerunOutcome store(const Step& work, QString* error = nullptr);
    // Ends the hold without storing: rolled back (what the destructor does).
    void release();

private:
    void rollBack();
    void take();
    void endHold();

    Database& database_;
    ConnectionPtr connection_;
    Step check_;
    State state_ = State::NoConnection;
    QString error_;
    bool open_ = false;    // a transaction of ours is open on the connection
    bool taken_ = false;   // registered with the manager as held
};

// The same, rebuilding through the connection's own manager (a connection
// without one is not rebuilt: the second run finds it as it is).
template <class Work>
RerunOutcome InTransactionRerunOnce(const ConnectionPtr& c, Work work, QString* error = nullptr) {
    return detail::RerunOnce(c, work, error, [&] {
        if (c && c->owner()) c->owner()->rebuild(c);
    });
}

} // namespace db
