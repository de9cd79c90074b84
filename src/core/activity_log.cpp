/*
 * Writes the activity log, the login record and the banned-country mark. InsertLog normally
 * launches a worker for one row, but while the client's own transaction is held, or earlier rows
 * still wait, the row joins a queue per database in g_kept, which a single writer empties in
 * order. LogSubject decides whose name a row carries, so it has to be set before the rows it
 * concerns are logged. Rows logged during a registration are written without a name and filled in
 * by ClaimRegistrationRows once the investor is known.
 */
#include "core/activity_log.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/ip_details.h"
#include "core/numeric.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/settings.h"
#include "core/sql_dialect.h"
#include "platform/seams.h"

#include <QDebug>

#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace activity {

using workers::Process;

namespace {

QString TableName(const QString& fromDB, const char* logical) {
    return fromDB.isEmpty() ? db::Schema::physicalName(QString::fromLatin1(logical)) : fromDB;
}

std::mutex g_hookMutex;
std::function<void(bool)> g_bannedIcon;

} // namespace

// ---- Activity log ----------------------------------------------------------------

namespace {

// A row kept while a held transaction of its client's database is open.
struct KeptRow {
    QString sentence;
    std::shared_ptr<const RInvestor> investor;   // as it was when logged
    std::shared_ptr<RegistrationRows> registration;  // the registration it belongs to, if any
    platform::Instant at;                         // when it was logged (the clock seam)
    db::Database::HoldClock hold;                 // what the open hold noted; none: read when written
};
// The rows kept for one client, in the order logged, and whether a writer runs.
struct Kept {
    std::deque<KeptRow> rows;
    // Set before a writer is launched and cleared under g_keptMutex when it stops, so at most one
    // writer runs for a database and the rows keep their order.
    bool writing = false;
};
std::mutex g_keptMutex;
std::map<const db::Database*, Kept> g_kept;

// Starts the writer of the client's kept rows unless one runs or none waits.
void WriteKept(const workers::WorkerEnv& env) {
    {
        // The flag is claimed inside the lock and the worker launched outside it, because the
        // worker takes the same mutex.
        std::lock_guard l(g_keptMutex);
        Kept& kept = g_kept[&env.Db()];
        if (kept.writing || kept.rows.empty() || !env.S().CanStart()) return;
        kept.writing = true;
    }
    if (workers::Worker::Launch(new TInsertLogThread(TInsertLogThread::KeptRows{}, env))) return;
    // The launch was refused: the flag is given back, or no later call could start a writer. The
    // rows stay queued.
    std::lock_guard l(g_keptMutex);
    g_kept[&env.Db()].writing = false;
}

void dropBusy(const db::DbError& e) {
    qWarning().noquote() << QStringLiteral("Process #%1: an activity-log row was dropped, the database is busy (%2)")
                                .arg(workers::Number(Process::InsertLog))
                                .arg(e.message());
}

} // namespace

void LogUnderInvestorLoggedIn(ProgramState& state) { state.LogSubject.replace(RLogSubject{}); }

void LogUnder(ProgramState& state, const RInvestor& subject) {
    // A fresh subject replaces the whole old one, so a registration in progress is dropped from
    // it. Only the five investor fields a log row stores are copied.
    RLogSubject next;
    next.atLoginWindow = true;
    next.concerned.login = subject.login;
    next.concerned.ip = subject.ip;
    next.concerned.org = subject.org;
    next.concerned.timezone = subject.timezone;
    next.concerned.IP_Country = subject.IP_Country;
    state.LogSubject.replace(std::move(next));
}

std::shared_ptr<const RInvestor> LoggedFor(ProgramState& state) {
    const std::shared_ptr<const RLogSubject> subject = state.LogSubject.snapshot();
    if (!subject->atLoginWindow) return state.Investor.snapshot();
    // Points at a member but shares ownership of the whole subject, which therefore outlives its
    // replacement in LogSubject for as long as a row refers to it.
    return std::shared_ptr<const RInvestor>(subject, &subject->concerned);
}

namespace {
// The registration a row logged now belongs to (none outside one).
std::shared_ptr<RegistrationRows> RegistrationNow(ProgramState& state) {
    const std::shared_ptr<const RLogSubject> subject = state.LogSubject.snapshot();
    return subject->atLoginWindow ? subject->registration : nullptr;
}
} // namespace

std::optional<RInvestor> RegistrationRows::namedAfter() const {
    std::lock_guard l(mutex_);
    return investor_;
}

// Either notes a nameless row for the later claim or, when the claim has already run, names it at
// once. For example row 7 is inserted, claim runs and returns a list without 7, then written finds
// investor_ set and updates row 7 itself.
void RegistrationRows::written(const db::ConnectionPtr& connection, const QString& table, qint64 id) {
    std::optional<RInvestor> investor;
    {
        std::lock_guard l(mutex_);
        if (!investor_) {
            noted_.push_back(id);
            return;
        }
        investor = investor_;
    }
    // Stored while the row was on its way: the claim did not see it.
    NameRowsAfter(connection, table, {id}, *investor);
}

// Storing the investor and taking the noted ids under one lock leaves no gap: an id is either in
// the returned list or reaches written after investor_ is set.
std::vector<qint64> RegistrationRows::claim(const RInvestor& investor) {
    std::lock_guard l(mutex_);
    investor_ = investor;
    return std::exchange(noted_, {});
}

void LogUnderRegistration(ProgramState& state) {
    RLogSubject next;
    next.atLoginWindow = true;
    next.registration = std::make_shared<RegistrationRows>();
    state.LogSubject.replace(std::move(next));
}

void NameRowsAfter(const db::ConnectionPtr& connection, const QString& table, const std::vector<qint64>& ids,
                   const RInvestor& investor) {
    // An empty list would produce "in ()", which many SQL dialects reject.
    if (ids.empty()) return;
    QStringList marks;
    // Three ids give "?,?,?"; they are bound after the five investor values, as the statement has
    // them.
    for (size_t i = 0; i < ids.size(); ++i) marks << QStringLiteral("?");
    // Only rows that still name nobody.
    db::Query q(connection, QStringLiteral("update %1 set c1=?, c2=?, c3=?, c4=?, c11=? where coalesce(c1,'')='' "
                                           "and id in (%2)")
                                .arg(table, marks.join(QLatin1Char(','))));
    q.bind(investor.login).bind(investor.ip).bind(investor.org).bind(investor.timezone).bind(investor.IP_Country);
    for (const qint64 id : ids) q.bind(id);
    q.exec();
}

ClaimStatus ClaimRegistrationRows(ProgramState& state, const db::ConnectionPtr& connection, const RInvestor& investor) {
    // Must be fetched before LogUnder, which replaces the subject and drops the registration from
    // it.
    const std::shared_ptr<RegistrationRows> registration = RegistrationNow(state);
    // The rows logged from now on name him.
    LogUnder(state, investor);
    if (!registration) return ClaimStatus::NoRegistration;
    // From here on, rows still under way get the investor's name on their own, even if the update
    // below fails.
    const std::vector<qint64> ids = registration->claim(investor);
    try {
        NameRowsAfter(connection, TableName(state.DB.LogTable, "LogTable"), ids, investor);
    } catch (const db::DbError& e) {
        qWarning().noquote() << QStringLiteral("The registration's activity-log rows name nobody: %1").arg(e.message());
        return ClaimStatus::Failed;
    }
    return ClaimStatus::Named;
}

// True means the row was handed on, to the queue or to a worker, not that it has been written.
bool InsertLog(const QString& LogText, workers::WorkerEnv env) {
    if (!env.S().CanStart()) return false;
    bool behind = false;
    {
        std::lock_guard l(g_keptMutex);
        const auto it = g_kept.find(&env.Db());
        // A row may not overtake earlier ones, so it also queues when a writer is running or rows
        // wait, even with no hold open.
        behind = it != g_kept.end() && (it->second.writing || !it->second.rows.empty());
        // Who and when are fixed now, as the subject may have changed by the time the row is
        // written. The lock stays held from the test above to the push, and
        // keepUntilNoTransactionHeld must not run its callback before returning, since WriteKept
        // takes this mutex too.
        KeptRow row{LogText, LoggedFor(env.S()), RegistrationNow(env.S()), platform::ReadClocks(), {}};
        // The database's lock is held by the client's own transaction: the
        // row waits for its end instead of for the lock.
        const bool held = env.Db().keepUntilNoTransactionHeld([env] { WriteKept(env); }, &row.hold);
        if (held || behind) {
            g_kept[&env.Db()].rows.push_back(std::move(row));
            if (held) return true;
        }
    }
    if (behind) {
        // Called after the lock is released. If a writer is already running this does nothing and
        // that writer picks the row up.
        WriteKept(env);
        return true;
    }
    return workers::Worker::Launch(new TInsertLogThread(LogText, env));
}

// The subject is captured on construction, so a log-out before Execute does not change whose row
// this is.
TInsertLogThread::TInsertLogThread(QString text, workers::WorkerEnv env)
    : Worker(Process::InsertLog, env), ActivityText(std::move(text)), investor_(LoggedFor(env.S())),
      registration_(RegistrationNow(env.S())) {}

TInsertLogThread::TInsertLogThread(KeptRows, workers::WorkerEnv env) : Worker(Process::InsertLog, env), kept_(true) {}

void TInsertLogThread::Execute() {
    if (kept_) {
        writeKept();
        return;
    }
    try {
        WriteLogRow(env_.S(), *investor_, NewConnection(), ActivityText, registration_.get());
    } catch (const db::DbError& e) {
        // Only a lock time-out is swallowed; other database errors leave Execute.
        if (!e.timedOut()) throw;
        // Another client held the lock past the statement time-out: the
        // investor reads the answer of his own command, not this worker's.
        dropped_.store(true);
        dropBusy(e);
    }
}

void TInsertLogThread::Ended(workers::BodyStatus) {
    // Covers a writer that ended before writeKept began: its flag would otherwise stay set and
    // block every later writer. Once writeKept has started, it clears the flag itself.
    if (!kept_ || keptWritten_) return;
    std::lock_guard l(g_keptMutex);
    g_kept[&env_.Db()].writing = false;
}

void TInsertLogThread::writeKept() {
    keptWritten_ = true;
    db::Database& database = env_.Db();
    // A copy, because the callback captures it and can run after this worker is gone.
    const workers::WorkerEnv env = env_;
    // Ended by a failure of its own (no connection any more): the next row
    // logged or the next end of a hold starts a writer again.
    bool ended = false;
    // Clears the flag when an exception leaves the loop. After a normal end it must do nothing:
    // the lock has been released by then, and another writer may already own the flag.
    struct Release {
        db::Database& database;
        const bool& ended;
        ~Release() {
            if (ended) return;
            std::lock_guard l(g_keptMutex);
            g_kept[&database].writing = false;
        }
    } release{database, ended};
    db::ConnectionPtr connection;
    std::exception_ptr failure;
    for (;;) {
        KeptRow row;
        {
            // Finding the queue empty and clearing the flag happen under one lock. InsertLog
            // therefore either adds its row in time for this writer or sees that none is running.
            std::lock_guard l(g_keptMutex);
            Kept& kept = g_kept[&database];
            // None left, or a hold open again (what is left waits for its end).
            if (kept.rows.empty() || database.keepUntilNoTransactionHeld([env] { WriteKept(env); })) {
                kept.writing = false;
                ended = true;
                break;
            }
            row = std::move(kept.rows.front());
            kept.rows.pop_front();
        }
        if (!connection) connection = NewConnection();
        try {
            // A row kept during a hold gets the clock noted for that hold, moved on by the time
            // passed: logged 4000 ms after since, it is stamped 4 seconds later. With nothing
            // noted, or no result from ClockAfter, the clock is read on writing.
            const std::optional<serverclock::ClockParts> at =
                row.hold.rows.isEmpty() ? std::nullopt
                                        : serverclock::ClockAfter(serverclock::ClockFromRows(row.hold.rows),
                                                                  row.hold.since.msTo(row.at) / 1000);
            if (at)
                WriteLogRowAt(env_.S(), *row.investor, connection, row.sentence, *at, row.registration.get());
            else
                WriteLogRow(env_.S(), *row.investor, connection, row.sentence, row.registration.get());
        } catch (const db::DbError& e) {
            // A row held up past the time-out by another client is dropped
            // quietly, as every row is; any other failure is reported once
            // the rows after it are written.
            if (e.timedOut()) {
                dropped_.store(true);
                dropBusy(e);
            } else if (!failure) {
                failure = std::current_exception();
            }
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void WriteLogRow(ProgramState& state, const RInvestor& investor, const db::ConnectionPtr& connection,
                 const QString& sentence, RegistrationRows* registration) {
    const serverclock::ClockParts clock = serverclock::ClockFromRows(serverclock::ReadSettingsRows(connection));
    WriteLogRowAt(state, investor, connection, sentence, clock, registration);
}

void WriteLogRowAt(ProgramState& state, const RInvestor& logged, const db::ConnectionPtr& connection,
                   const QString& sentence, const serverclock::ClockParts& clock, RegistrationRows* registration) {
    // A row of a registration names nobody until its investor is stored, him afterwards.
    const std::optional<RInvestor> stored = registration ? registration->namedAfter() : std::nullopt;
    const RInvestor nobody;
    // Three cases: a registration already claimed gives its investor, one still open gives nobody,
    // and without a registration the row goes to the investor it was logged for.
    const RInvestor& investor = stored ? *stored : registration ? nobody : logged;
    const auto time = serverclock::TimeText(clock);
    if (!time) throw ConversionError(QStringLiteral("The server time is not a number"));

    // One consistent copy of the cached clock.
    const auto sc = state.sc.snapshot();

    // Date and time of the same reading; the cache only stands in when the
    // settings give no year.
    QString storedYear, storedMonth, encDate;
    if (clock.storedYear) {
        const auto date = serverclock::DateText(clock);
        if (!date) throw ConversionError(QStringLiteral("The server date is not a number"));
        storedYear = *clock.storedYear;
        storedMonth = clock.storedMonth.value_or(sc->ServerMonth);
        encDate = Encipher(*date);
    } else {
        storedYear = sc->ServerYear;
        storedMonth = sc->ServerMonth;
        // The cached date is stored as it stands; only the freshly built one goes through
        // Encipher.
        encDate = sc->ServerDate;
    }
    bool ok = false;
    // The year is needed as a plain number for c10, which the delete compares; c5 keeps the stored
    // form.
    const int year = Decipher(storedYear).trimmed().toInt(&ok);
    if (storedYear.isEmpty() || !ok) throw ConversionError(QStringLiteral("No server year is known"));

    const QString table = TableName(state.DB.LogTable, "LogTable");
    // Each row written also trims the same login's old ones: with year 2024 the limit is 2023, so
    // 2022 and earlier go while 2023 and 2024 stay.
    db::Query del(connection, QStringLiteral("delete from %1 where c1=? and c10<?").arg(table));
    del.bind(investor.login).bind(year - 1);
    del.exec();

    const qint64 id = db::InsertRow(connection, table,
                                    {{QStringLiteral("c1"), investor.login},
                                     {QStringLiteral("c2"), investor.ip},
                                     {QStringLiteral("c3"), investor.org},
                                     {QStringLiteral("c4"), investor.timezone},
                                     {QStringLiteral("c5"), storedYear},
                                     {QStringLiteral("c6"), encDate},
                                     {QStringLiteral("c7"), Encipher(*time)},
                                     {QStringLiteral("c8"), Encipher(sentence)},
                                     {QStringLiteral("c9"), storedMonth},
                                     {QStringLiteral("c10"), year},
                                     {QStringLiteral("c11"), investor.IP_Country}});
    if (!registration || stored) return;
    try {
        registration->written(connection, table, id);
    } catch (const db::DbError& e) {
        // The row is written; it stays nobody's.
        qWarning().noquote() << QStringLiteral("A registration's activity-log row names nobody: %1").arg(e.message());
    }
}

// ---- Login record ------------------------------------------------------------------

void TrimActivity(const QString& table, const db::ConnectionPtr& connection, const QString& name,
                  const QString& kind) {
    // Takes the newest ids first, so after the loop last holds the smallest id to keep. If 3 were
    // kept and the ids were 9, 7, 4 and 2, last would be 4 and the delete would remove 2.
    db::Query top(connection, db::dialect::SelectTop(connection->driver(), kActivityRowsKept, QStringLiteral("id"),
                                                     QStringLiteral("from %1 where c1=? and c4=? order by id desc")
                                                         .arg(table)));
    top.bind(name).bind(kind);
    top.exec();
    int count = 0;
    qint64 last = 0;
    while (top.next()) {
        ++count;
        last = top.value(0).toLongLong();
    }
    // Releases the result set before the same connection runs the delete.
    top.close();
    if (count < kActivityRowsKept) return;
    db::Query del(connection, QStringLiteral("delete from %1 where c1=? and c4=? and id<?").arg(table));
    del.bind(name).bind(kind).bind(last);
    del.exec();
}

qint64 RecordActivity(const QString& table, const db::ConnectionPtr& connection, const ActivityRow& row) {
    const qint64 id = db::InsertRow(connection, table,
                                    {{QStringLiteral("c1"), row.name},
                                     {QStringLiteral("c2"), row.when},
                                     {QStringLiteral("c3"), row.country},
                                     {QStringLiteral("c4"), row.kind},
                                     {QStringLiteral("c5"), row.ip},
                                     {QStringLiteral("c6"), row.installCode}});
    // Trimmed after the insert, so the new row counts among those kept.
    TrimActivity(table, connection, row.name, row.kind);
    return id;
}

ActivityStatus UpdateUserActivity(ProgramState& state, db::Database& database, const QString& loginName,
                                  const QString& Stav, const geo::Request& geolocation) {
    if (database.CheckConnection() != 1) return ActivityStatus::NoConnection;
    // Runs before the snapshot below, so whatever it changes in state.Investor is in the values
    // copied from it.
    geo::IPDetails(state, geolocation);
    try {
        const QString date = serverclock::ServerDate_2(database, database.CON_4);
        const QString time = serverclock::ServerTime_2(database, database.CON_4);
        const auto investor = state.Investor.snapshot();
        ActivityRow row;
        // Name, time and kind are enciphered here; country, ip and install code are copied as the
        // state holds them. TrimActivity finds older rows by the enciphered name and kind, which
        // relies on the same input giving the same enciphered text.
        row.name = Encipher(loginName);
        row.when = Encipher(date + QStringLiteral(", ") + time);
        row.country = investor->IP_Country_login;
        row.kind = Encipher(Stav);
        row.ip = investor->ip_login;
        row.installCode = state.Options.snapshot()->InstallCode;
        RecordActivity(TableName(state.DB.Activity, "Activity"), database.CON_4, row);
    } catch (const std::exception&) {
        return ActivityStatus::Failed;
    }
    return ActivityStatus::Stored;
}

ActivityStatus UpdateUserActivity(ProgramState& state, db::Database& database, const QString& loginName,
                                  const QString& Stav) {
    return UpdateUserActivity(state, database, loginName, Stav, geo::RequestFromConfig());
}

// ---- Banned country ---------------------------------------------------------------

bool IsBannedCountry(const QStringList& bannedList, const QString& country) {
    // An exact, case-sensitive match, so the country must be plain text in the same spelling as
    // the list.
    for (const QString& entry : bannedList)
        if (entry == country) return true;
    return false;
}

void SetBannedIconHook(std::function<void(bool)> hook) {
    std::lock_guard l(g_hookMutex);
    g_bannedIcon = std::move(hook);
}

bool IsFromBannedCountry(workers::WorkerEnv env) {
    if (!env.S().CanStart()) return false;
    return workers::Worker::Launch(new TIsFromBannedCountryThread(env));
}

TIsFromBannedCountryThread::TIsFromBannedCountryThread(workers::WorkerEnv env)
    : Worker(Process::IsFromBannedCountry, env) {}

void TIsFromBannedCountryThread::Execute() {
    ProgramState& state = env_.S();
    const auto investor = state.Investor.snapshot();
    const QString login = investor->login;
    const QString country = Decipher(investor->Country);
    const bool banned = IsBannedCountry(*state.BannedList.snapshot(), country);
    // What was found is the investor's who was read: after a log-out and
    // another log-in meanwhile, it marks nothing of the next investor.
    state.Investor.update([&](RInvestor& current) {
        if (current.login == login) current.Banned = banned;
    });
    std::function<void(bool)> icon;
    {
        std::lock_guard l(g_hookMutex);
        // Copied out so that the hook runs without the mutex and may itself call
        // SetBannedIconHook.
        icon = g_bannedIcon;
    }
    // The lambda refers to locals of this method, so RunOnWindowThread has to finish the call
    // before it returns.
    if (icon)
        workers::RunOnWindowThread([&] {
            // Checked again on the window thread, as the investor may have changed between the
            // update and this call.
            if (state.Investor.snapshot()->login == login) icon(banned);
        });
}

} // namespace activity
