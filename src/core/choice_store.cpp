/*
 * Stores an on-screen choice by giving a WindowRead two functions: one writes on the worker's own
 * connection, the other passes the outcome to the caller's callback. An Answer carries the result
 * between them.
 */
#include "core/choice_store.h"

#include "core/database.h"

#include <QWidget>

namespace workers {

ChoiceStore::ChoiceStore(QWidget* owner, WorkerId id) : QObject(owner), write_(new WindowRead(owner, std::move(id))) {
    write_->keepAnswersWhenHidden();
}

void ChoiceStore::setState(ProgramState* state) { write_->setState(state); }

bool ChoiceStore::busy() const { return write_->busy(); }

ChoiceStoreStatus ChoiceStore::store(db::Database& database, Write write, Answered answered) {
    if (database.CheckConnection() != 1) return ChoiceStoreStatus::NoConnection;
    write_->setDatabase(&database);
    struct Answer {
        ChoiceStoreStatus status = ChoiceStoreStatus::Failed;
        QString error;
    };
    // The database is captured by address, so it must outlive the worker; both callbacks are moved
    // in.
    write_->start<Answer>(
        [database = &database, write = std::move(write)] {
            Answer a;
            try {
                const db::ConnectionPtr connection = database->NewConnection();
                if (!connection) return a;  // the program ends: nothing stored, nothing to say
                write(connection);
                a.status = ChoiceStoreStatus::Stored;
            } catch (const db::DbError& e) {
                a.error = db::WriteFailureText(e, e.message());
            }
            return a;
        },
        [answered = std::move(answered)](Answer& a) {
            if (!answered) return;
            // Failed with an empty error means no connection was obtained, and that case is
            // dropped silently.
            if (a.status == ChoiceStoreStatus::Stored || !a.error.isEmpty()) answered(a.status, a.error);
        });
    return ChoiceStoreStatus::Started;
}

} // namespace workers
