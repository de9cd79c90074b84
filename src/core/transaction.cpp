#include "core/transaction.h"

#include "core/server_clock.h"
#include "core/statement_timeout.h"
#include "platform/seams.h"

namespace db {

HeldTransaction::HeldTransaction(Database& database, ConnectionPtr connection, Step check)
    : database_(database), connection_(std::move(connection)), check_(std::move(check)) {
    if (!connection_) return;
    // As a write runs its transaction: a failure (not a time-out) rebuilds
    // the connection and begins once more.
    for (int run = 0; run < 2; ++run) {
        try {
            BeginTransaction(connection_);
            open_ = true;
            connection_->setInTransaction(true);
            if (check_ && !check_()) {
                rollBack();
                state_ = State::Refused;
                return;
            }
            take();
            state_ = State::Held;
            return;
        } catch (const DbError& e) {
            error_ = e.message();
            rollBack();
            if (e.timedOut()) {
                state_ = State::Busy;
                return;
            }
        } catch (...) {
            rollBack();
            throw;
        }
        if (run == 0) {
            try {
                database_.rebuild(connection_);
            } catch (const DbError& e) {
                error_ = e.message();
            }
        }
    }
    state_ = State::Failed;
}

HeldTransaction::~HeldTransaction() { release(); }

void HeldTransaction::release() {
    rollBack();
    endHold();
    if (state_ == State::Held) state_ = State::Ended;
}

void HeldTransaction::rollBack() {
    if (!open_) return;
    open_ = false;
    try {
        QSqlDatabase h = connection_->handle();
        h.rollback();
    } catch (const DbError&) {
    }
    connection_->setInTransaction(false);
}

void HeldTransaction::take() {
    // The stored clock as the hold finds it: on SQLite nothing can write it
    // while the hold lasts, so what the client keeps meanwhile takes its time
    // from this reading and the time passed since.
    Database::HoldClock clock;
    try {
        clock.rows = serverclock::ReadSettingsRows(connection_);
    } catch (const DbError&) {
        clock.rows.clear();   // the rows kept meanwhile read the clock when they are written
    }
    clock.since = platform::ReadClocks();
    database_.holdTaken(std::move(clock));
    taken_ = true;
}

void HeldTransaction::endHold() {
    if (!taken_) return;
    taken_ = false;
    database_.holdEnded();
}

RerunOutcome HeldTransaction::store(const Step& work, QString* error) {
    if (state_ != State::Held) {
        if (error) *error = QStringLiteral("The transaction is not held");
        return RerunOutcome::Failed;
    }
    state_ = State::Ended;
    try {
        if (work && !work()) {
            release();
            return RerunOutcome::RolledBack;
        }
        QSqlDatabase h = connection_->handle();
        if (!h.commit()) {
            const QSqlError e = h.lastError();
            throw DbError(e.text(), QStringLiteral("COMMIT"),
                          IsTimeoutError(connection_->driver() == Driver::Sqlite, e.nativeErrorCode(), e.text()));
        }
        open_ = false;
        connection_->setInTransaction(false);
        endHold();
        return RerunOutcome::Committed;
    } catch (const DbError& e) {
        release();
        if (error) *error = e.message();
        if (e.timedOut()) return RerunOutcome::Busy;
    } catch (...) {
        release();
        throw;
    }
    // The held transaction is lost: once more in a new one on the rebuilt
    // connection, its check made again (another client may have written
    // meanwhile).
    try {
        database_.rebuild(connection_);
    } catch (const DbError& e) {
        if (error) *error = e.message();
    }
    try {
        return InTransaction(connection_, [&] { return (!check_ || check_()) && (!work || work()); })
                   ? RerunOutcome::Committed
                   : RerunOutcome::RolledBack;
    } catch (const DbError& e) {
        if (error) *error = e.message();
        return e.timedOut() ? RerunOutcome::Busy : RerunOutcome::Failed;
    }
}

} // namespace db
