#pragma once
// The activity log (LogTable), the login record (Activity) and the
// banned-country check.
//
// LogTable, one row per logged sentence:
//   c1 login key, c2 registration IP, c3 its organisation, c4 its time zone,
//   c5 enciphered server year, c6 enciphered server date, c7 enciphered
//   server time, c8 enciphered sentence, c9 enciphered server month,
//   c10 server year (integer), c11 registration country by IP.
// Activity, one row per login event:
//   c1 enciphered login name, c2 enciphered "date, time" of the server clock,
//   c3 login country by IP, c4 enciphered kind ("login", "false",
//   "registration"), c5 login IP, c6 installation code (as stored).
//   At most 99 rows stay per login name and kind.
#include "core/investor.h"
#include "core/server_clock.h"
#include "core/worker.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ProgramState;
namespace geo { struct Request; }

namespace activity {

// ---- Activity log ----------------------------------------------------------------

// A row names the investor it concerns, as he is when it is logged (a row
// logged before a log-out and written after it is still his): from a
// log-in's load of the investor until his log-out, the investor logged in;
// at the login window (before the first log-in, after a log-out), the
// investor a chain there concerns once it is known (the one recovering,
// the one registering), else nobody (an empty login and registration data).
// Never the investor logged in before.
//
// The log-in's load: rows are the investor's logged in until LogUnder.
void LogUnderInvestorLoggedIn(ProgramState& state);
// The log-out, a chain of the login window beginning (nobody: an empty
// record) or learning whom it concerns: rows name `subject`'s login key and
// registration data (ip, org, timezone, IP_Country; what it does not know
// stays empty).
void LogUnder(ProgramState& state, const RInvestor& subject = {});
// The investor a row logged now names (an empty record: nobody).
std::shared_ptr<const RInvestor> LoggedFor(ProgramState& state);

// The rows of a registration whose investor is not stored yet. Its login
// belongs to no investor until then (another client may store it first, or
// the registration is abandoned and someone takes the login later), so its
// rows are written naming nobody and noted here; once the registration
// stored its investor they are named after him (login key and registration
// data), a row still on its way as it is written.
class RegistrationRows {
public:
    // Whom a row written now names: the investor stored, or nobody yet.
    std::optional<RInvestor> namedAfter() const;
    // Row `id` of `table` was written naming nobody: named after the
    // investor at once when he was stored meanwhile, else noted for the
    // claim. Throws db::DbError.
    void written(const db::ConnectionPtr& connection, const QString& table, qint64 id);
    // The investor is stored: the rows noted so far, for the caller to name
    // after him; the rows written from now on name him themselves.
    std::vector<qint64> claim(const RInvestor& investor);

private:
    mutable std::mutex mutex_;
    std::optional<RInvestor> investor_;
    std::vector<qint64> noted_;
};
// A registration of the login window was accepted with its login: its rows
// name nobody until ClaimRegistrationRows, and stay nobody's when it is
// refused or abandoned.
void LogUnderRegistration(ProgramState& state);
enum class ClaimStatus {
    Named,           // the registration's rows name the investor
    NoRegistration,  // no registration was under way: only the rows from now on name him
    Failed,          // the rows written so far could not be named: they stay nobody's
};
// The registration under way stored `investor` (his row is committed): its
// rows name him, and so do the rows from now on (LogUnder him). Runs one
// statement on `connection`.
ClaimStatus ClaimRegistrationRows(ProgramState& state, const db::ConnectionPtr& connection, const RInvestor& investor);
// Names rows `ids` of the log table `table` that name nobody after `investor`.
// Throws db::DbError.
void NameRowsAfter(const db::ConnectionPtr& connection, const QString& table, const std::vector<qint64>& ids,
                   const RInvestor& investor);

// Starts one activity-log worker for the sentence and returns at once
// (nothing happens while the run flag is off). The caller never waits.
// While a held transaction of the client's database is open
// (db::HeldTransaction: a withdrawal request's claim, which on SQLite holds
// the write lock the row would wait for), the row is kept instead, and
// written when the last one has ended, after the rows kept before it, with
// its own time: the stored clock the hold noted plus the time passed from
// then to the logging (nothing moves the stored clock while the hold lasts).
// A row logged while kept rows wait is kept behind them (its time read when
// it is written, as any row's).
bool InsertLog(const QString& LogText, workers::WorkerEnv env = workers::WorkerEnv::current());

// The activity-log worker (process 67). Usable directly (tests) or through
// InsertLog, which lets it free itself. A row that cannot be written because
// another client holds the lock past the statement time-out is dropped
// quietly (a line in the diagnostic output, no "Process #67 error"): the
// investor reads the answer of the command he gave, which waited for the
// same lock. Any other failure is reported under the worker rule.
class TInsertLogThread final : public workers::Worker {
public:
    // The row names the investor it concerns as he is now (LoggedFor).
    explicit TInsertLogThread(QString text, workers::WorkerEnv env = workers::WorkerEnv::current());
    // The worker that writes the rows kept for the client (InsertLog), in
    // order, until none is left or a held transaction is open again.
    struct KeptRows {};
    TInsertLogThread(KeptRows, workers::WorkerEnv env);
    const QString ActivityText;
    // The row was dropped on a busy database.
    bool dropped() const { return dropped_.load(); }

protected:
    void Execute() override;
    // A writer of kept rows whose body never ran (the program stopping, the
    // connection guard failing) gives up its claim to write them, so that
    // the next row logged or the next end of a hold starts one again.
    void Ended(workers::BodyStatus status) override;

private:
    void writeKept();
    const bool kept_ = false;
    const std::shared_ptr<const RInvestor> investor_;  // whom the row names
    const std::shared_ptr<RegistrationRows> registration_;  // the registration it belongs to, if any
    bool keptWritten_ = false;  // writeKept ran (it gives up the claim itself)
    std::atomic<bool> dropped_{false};
};

// The work of one activity-log worker on its own connection: reads the
// server clock fresh (date and time of one reading; the cached clock in sc
// only when the settings give no year), deletes the investor's rows of years
// before last year and inserts the row naming `investor` (a row of
// `registration`: naming whom it names, RegistrationRows). Throws
// db::DbError, or ConversionError when no server year is known.
void WriteLogRow(ProgramState& state, const RInvestor& investor, const db::ConnectionPtr& connection,
                 const QString& sentence, RegistrationRows* registration = nullptr);
// The same for the investor `investor` at the server time `clock` (the
// clock parts as ClockFromRows gives them), without reading the clock.
void WriteLogRowAt(ProgramState& state, const RInvestor& investor, const db::ConnectionPtr& connection,
                   const QString& sentence, const serverclock::ClockParts& clock,
                   RegistrationRows* registration = nullptr);

// ---- Login record ------------------------------------------------------------------

struct ActivityRow {
    QString name;        // c1, enciphered login name
    QString when;        // c2, enciphered "date, time"
    QString country;     // c3, enciphered
    QString kind;        // c4, enciphered
    QString ip;          // c5, enciphered
    QString installCode; // c6, as stored
};

// Inserts the row and keeps the newest 99 rows of its name and kind (for the
// login-code window and the registration chain too). Returns the new id.
// Throws db::DbError.
qint64 RecordActivity(const QString& table, const db::ConnectionPtr& connection, const ActivityRow& row);
// Deletes all but the newest 99 rows of one login name and kind.
void TrimActivity(const QString& table, const db::ConnectionPtr& connection, const QString& name,
                  const QString& kind);
constexpr int kActivityRowsKept = 99;

enum class ActivityStatus {
    Stored,        // the row was written (and older ones trimmed)
    NoConnection,  // the connection guard failed: nothing was written
    Failed,        // a statement failed twice; rows already written stay
};

// One login attempt of kind `Stav` for the typed login name (unchanged, as
// in the login window's name box), on the window thread over the main
// connection: asks the geolocation service first, then records the row
// with the server clock and the login's IP data.
ActivityStatus UpdateUserActivity(ProgramState& state, db::Database& database, const QString& loginName,
                                  const QString& Stav, const geo::Request& geolocation);
ActivityStatus UpdateUserActivity(ProgramState& state, db::Database& database, const QString& loginName,
                                  const QString& Stav);

// ---- Banned country ---------------------------------------------------------------

// True when `country` (deciphered) equals an entry of the list exactly.
bool IsBannedCountry(const QStringList& bannedList, const QString& country);

// Where the banned-country icon lives (the legislative toolbar registers
// it at start-up); called on the window thread with the new state.
void SetBannedIconHook(std::function<void(bool visible)> hook);

// Starts one banned-country worker (process 4) and returns at once.
bool IsFromBannedCountry(workers::WorkerEnv env = workers::WorkerEnv::current());

class TIsFromBannedCountryThread final : public workers::Worker {
public:
    explicit TIsFromBannedCountryThread(workers::WorkerEnv env = workers::WorkerEnv::current());

protected:
    void Execute() override;
};

} // namespace activity
