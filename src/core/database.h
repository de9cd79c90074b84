#pragma once
// Access to the central database: the connection-string template and its
// adapter to the Qt drivers, the two program-wide connections CON_4 (main
// catalog) and CON_6 (second catalog), private per-thread connections, the
// connection guard CheckConnection, the worker guard ConnectionForThread, the
// in-place rebuild Reconnect and the one-retry rule that every statement of
// every subsystem goes through (class Query).
//
// Threads: a Qt SQL connection belongs to the thread that opened it. CON_4
// and CON_6 belong to the window thread; a worker takes its own connection
// from NewConnection()/NewConnection6() in its own thread.
#include "platform/link.h"
#include "platform/seams.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QPair>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

class QThread;

namespace platform { class Config; }

namespace db {

class Database;

// A database error that reaches the caller (a statement failed twice, or a
// connection was used from a thread that does not own it).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, const QString& sql = {}, bool timedOut = false);
    QString message() const { return message_; }
    QString sql() const { return sql_; }   // the statement text (bound values are never included)
    // The last attempt ran into the statement time-out (a lock it waited
    // for, or a statement interrupted at its time limit).
    bool timedOut() const { return timedOut_; }
private:
    QString message_, sql_;
    bool timedOut_ = false;
};

enum class Driver { Sqlite, Odbc };

// Which parameters a connection is built from.
enum class Target {
    Bootstrap,  // fixed bootstrap values of the configuration
    Main,       // CS4 filled from the settings values (index 4)
    Second,     // CS6 filled with the second catalog and the bootstrap server/account (index 6)
};

// ---- Connection-string template ------------------------------------------

// The 20-part template (CS4 and CS6 hold the same text).
QString ConnectionStringTemplate();
// Fills the four placeholders, each replaced everywhere without regard to
// case, in this order: "xixixi" catalog, "xaxaxa" server, "xexexe" password
// part, "xoxoxo" user part. Values holding ";", quotes or surrounding spaces
// are written quoted ("..." with "" for a quote) so the string stays parseable.
QString FillConnectionString(const QString& tmpl, const QString& catalog, const QString& server,
                             const QString& passwordPart, const QString& userPart);
// Attribute names of the password and user parts ("Password=", "User ID=").
QString PasswordKeyword();
QString UserKeyword();
// Quotes a value for the template when it needs it.
QString QuoteConnectionValue(const QString& value);
// Parses a filled string into attribute -> value (names lower-cased, quotes removed).
QMap<QString, QString> ParseConnectionString(const QString& filled);

// The filled string in the Qt driver's own terms.
struct DriverSpec {
    Driver driver = Driver::Sqlite;
    QString qtDriver;         // "QSQLITE" or "QODBC"
    QString databaseName;     // SQLite: the catalog file; ODBC: the ODBC connection string
    QString userName, password;
    QString connectOptions;   // Qt connect options (time-outs)
    QString catalog, server;  // as parsed (for messages and tests)
};

// Adapter settings from the configuration [bootstrap].
struct AdapterSettings {
    Driver driver = Driver::Sqlite;
    QString odbcDriver = QStringLiteral("FreeTDS");
    QString odbcEncryption = QStringLiteral("require");
    // SQLite: relative server folders are resolved against this folder.
    QString baseFolder;
    // Login, connection and (SQLite) busy time-out; 0 = none. The Database
    // always passes its statement time-out here.
    int timeoutSeconds = 0;
    static AdapterSettings fromConfig(const platform::Config& config);
};

// SQLite: server = folder, catalog file = <folder>/<catalog>.sqlite (user and
// password ignored). ODBC: DRIVER={driver};SERVER;PORT;DATABASE;UID;PWD;
// Encryption=require (certificate verification via the generated FreeTDS
// configuration, see Database::prepareOdbc). Never throws; an empty or
// unusable string gives parameters that will not open.
DriverSpec AdaptConnectionString(const QString& filled, const AdapterSettings& settings);

// ---- Connection -------------------------------------------------------------

// One connection object; Reconnect rebuilds it in place, so references held
// elsewhere stay valid. Closing and destroying remove the Qt connection.
class Connection {
public:
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Target target() const { return target_; }
    Driver driver() const;
    bool isOpen() const;              // no database round trip
    QString lastError() const;        // last open error (no secrets)
    QThread* thread() const;          // the thread that (re)built it
    Database* owner() const { return owner_; }
    // The Qt connection; throws DbError when used from another thread.
    QSqlDatabase handle() const;
    void close();
    // Set by db::InTransaction while a transaction is open: a failed
    // statement then fails at once instead of rebuilding the connection,
    // which would drop the transaction's earlier statements and run the
    // retried one on its own.
    void setInTransaction(bool on) { inTransaction_ = on; }
    bool inTransaction() const { return inTransaction_; }

private:
    friend class Database;
    Connection(Database* owner, Target target);
    void rebuild(const DriverSpec& params, bool emptyString);
    void removeQt();

    Database* owner_;
    Target target_;
    mutable std::mutex mutex_;
    QString qtName_;
    DriverSpec spec_;
    QString lastError_;
    QThread* thread_ = nullptr;
    bool open_ = false;   // as last seen by the owning thread
    bool inTransaction_ = false;
};
using ConnectionPtr = std::shared_ptr<Connection>;

// ---- Connection-dependent windows ------------------------------------------

// The windows whose icons and controls follow the connection state, in the
// order the icons are hidden or shown. The windows live in higher layers and
// register their callbacks at start-up.
enum class ConnectionWindow {
    Hub,                 // TForm73 (icon only)
    AutomatedTrading,    // TForm6 (icon only)
    RegularSavings,      // TForm74
    ConsumerAccount,     // TForm94
    Fees,                // TForm51
    SwapBalance,         // TForm112
    DepositDistribution, // TForm126
    SafeBox,             // TForm136
    Partners,            // TForm93
    FreeTrading,         // TForm77 (icon only)
};
constexpr int ConnectionWindowCount = 10;

// The windows with controls (all but the hub, automated trading and free trading).
bool HasControls(ConnectionWindow window);

struct ConnectionWindowHooks : platform::LinkGroup {
    ConnectionWindowHooks() = default;  // a value (what a window registers)
    // The place of `window` in a connection manager (`manager`'s links).
    ConnectionWindowHooks(const platform::LinkGroup* manager, ConnectionWindow window);

private:
    platform::LinkSlot::May controls_ = platform::LinkSlot::May::BeEmpty;

public:
    platform::Link<void(bool visible)> setProblemIconVisible{this, "setProblemIconVisible"};
    // The seven windows with controls (HasControls) must set both.
    platform::Link<void()> enableControls{this, "enableControls", controls_};
    platform::Link<void()> disableControls{this, "disableControls", controls_};
};

// ---- Database ---------------------------------------------------------------

enum class ExecStatus { Done, NoConnection };

// Waiting for another client's lock. On SQLite a statement that needs the
// write lock while another client holds it waits up to the statement
// time-out. A thread with these hooks (the window thread) waits outside the
// driver instead, between attempts of the statement, so that its windows
// keep painting: `began` once the wait has lasted a moment (the busy window
// is shown), `pass` between attempts (window events other than input run),
// `ended` when the statement ran or the time-out ended the wait. Only
// statements outside a transaction, and the begin of one, wait this way;
// a statement run from `pass` waits inside the driver. A thread that holds a
// held transaction of the manager (transactionHeldHere) does not wait: the
// lock it finds taken is its own, which no pass can let go, so the statement
// fails at once as timed out (the busy answer).
struct LockWait {
    std::function<void()> began, pass, ended;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The program's manager (the main window forwards to it).
    static Database& instance();

    // Reads adapter settings, bootstrap values and the second catalog from
    // the configuration (called at start; tests call it after changing it).
    void configure(const platform::Config& config);
    // Working-connection values as stored in the settings table (enciphered):
    // E1 catalog, E3 server, M_E12 user, M_E16 password. Deciphered here.
    void setMainParameters(const QString& storedCatalog, const QString& storedServer,
                           const QString& storedUser, const QString& storedPassword);
    // Time-out of every statement: Options.DBTimeout (seconds) once the
    // settings are loaded; before that, or when it is 0 or less, the
    // configuration's [bootstrap] statement_timeout (seconds, 30 when absent).
    // A statement that reaches it fails and is retried once like any other
    // failed statement. Takes effect from the next statement.
    void setTimeout(int seconds);
    // The same in milliseconds (0 or less: back to the configuration's value).
    void setTimeoutMs(int milliseconds);
    // The time-out in force, in milliseconds and in whole seconds (rounded up).
    int statementTimeoutMs() const;
    int timeout() const { return (statementTimeoutMs() + 999) / 1000; }
    // Diagnostics: called before every run of a statement on a connection of
    // this manager (the begin of a transaction included, where the driver
    // sends one), with the statement text and the attempt (1, or 2 for the
    // retry). Nothing is called when unset.
    void setStatementObserver(std::function<void(const QString& sql, int attempt)> observer);
    // How the calling thread waits when a statement of its own finds another
    // client holding the lock it needs (see LockWait); the composition sets
    // it for the window thread. Empty hooks: the thread waits inside the
    // driver, as every other thread does.
    void setLockWait(LockWait wait);
    // The run flag (CanStart): NewConnection gives nullptr while it is false.
    void setRunFlag(std::function<bool()> canStart);
    bool hasRunFlag() const;

    // The templates (both the same text).
    QString CS4, CS6;

    // Filled strings and their driver settings, by target.
    QString filledString(Target target) const;
    DriverSpec driverSpec(Target target) const;

    // The bootstrap connection of the main window's creation, opened when the
    // server answers (test isOpen()).
    ConnectionPtr OpenBootstrap();
    // Creates and opens CON_4 and CON_6 when they do not exist yet (a failed
    // opening gets one silent Reconnect).
    void OpenWorkingConnections();

    ConnectionPtr CON_4;
    ConnectionPtr CON_6;
    // Closes and drops CON_4 and CON_6 (at the end of the run, before the
    // application object goes).
    void releaseConnections();

    // Rebuilds a connection in place (Index 4 main, 6 second); creates it when
    // null. Any other index returns `connection` unchanged. Failures to open
    // are ignored. A bootstrap connection is rebuilt with bootstrap values.
    ConnectionPtr Reconnect(int index, ConnectionPtr connection);
    // Rebuilds with the parameters of the connection's own target.
    void rebuild(const ConnectionPtr& connection);

    // Guard of window-thread statements: 1 when online and CON_4 connected
    // (after reconnecting if needed); updates the icons and controls of the
    // registered windows. Offline: 0 without touching the database.
    int CheckConnection();
    // Worker guard: CON_4 exists and is open, and the system is online.
    bool ConnectionForThread() const;
    // The connection a read or write of the calling thread runs over: CON_4
    // on the window thread (under CheckConnection), a new connection of its
    // own on a worker (under ConnectionForThread), so a worker hands the
    // window thread nothing to wait for. Null when the guard fails.
    ConnectionPtr ConnectionOfThisThread();
    // "true", "false" or empty before the first check.
    QString net_s0() const;

    // A private connection owned by the calling thread (nullptr when the run
    // flag is off). May be unopened; the first statement then rebuilds it.
    // Built in the calling thread (a Qt connection cannot change threads).
    ConnectionPtr NewConnection();
    ConnectionPtr NewConnection6();
    // Optional wrapper around building a private connection, given the
    // process number (3 main catalog, 2 second catalog): the worker layer
    // installs its bookkeeping (slot, count, list, failure report) here.
    using ConnectionBuilder = std::function<ConnectionPtr()>;
    void setConnectionBookkeeping(std::function<ConnectionPtr(int process, const ConnectionBuilder& build)> wrap);
    bool hasConnectionBookkeeping() const;

    // One statement without rows on CON_4 under the retry rule; NoConnection
    // when CheckConnection gives 0. A second failure throws DbError.
    ExecStatus Execute_SQL_4(const QString& sql, const QVariantList& values = {});

    // Stored number text for display: "." replaced by the locale's separator.
    static QString ToReg(const QString& s, const QLocale& locale);
    static QString ToReg(const QString& s);

    // Connection-dependent windows.
    void registerWindow(ConnectionWindow window, ConnectionWindowHooks hooks);
    // The hooks registered for `window` (empty ones when none).
    ConnectionWindowHooks windowHooks(ConnectionWindow window) const;
    void clearWindows();
    // Shows or hides the icons and enables or disables the controls, in order.
    void applyConnectionState(bool ok);

    // Counters for tests and diagnostics.
    int rebuildCount() const { return rebuilds_.load(); }

    // ODBC only: writes the FreeTDS configuration that requires encryption and
    // verifies the server certificate, and points FREETDSCONF at it.
    void prepareOdbc();

    // ---- Held transactions (db::HeldTransaction, core/transaction.h) ----
    // A transaction held open across work that is not a statement (the
    // exchange orders a withdrawal request pays with). On SQLite it holds the
    // database's write lock: every other write waits for it, this client's
    // own included, and nothing can move the stored server clock meanwhile.
    // What one noted when it took hold: the stored server clock as it read it
    // (the settings rows; empty when they could not be read) and the clock
    // seam's time then.
    struct HoldClock {
        QList<QPair<QString, QString>> rows;
        platform::Instant since;  // the client's clocks when the hold noted the rows
    };
    // Whether a held transaction of this manager is open (on any thread).
    bool transactionHeld() const;
    // Whether one begun on the calling thread is open: a statement of this
    // thread that finds the lock taken then waits for nobody but itself
    // (see LockWait), and fails at once as a busy database.
    bool transactionHeldHere() const;
    // While one is held: keeps `then` to run right after the last open one
    // ends (on the thread that ends it; several in the order kept), sets
    // `clock` to what the first open one noted, and returns true. None held:
    // keeps nothing and returns false.
    bool keepUntilNoTransactionHeld(std::function<void()> then, HoldClock* clock = nullptr);

    // The links the start-up fills (run flag, bookkeeping, the windows'
    // hooks): "Database.runFlag", "Database.window(TForm112).enableControls".
    const platform::LinkGroup& links() const { return links_; }

private:
    friend class Connection;
    friend class HeldTransaction;
    friend void BeginTransaction(const ConnectionPtr& c);
    // A held transaction took hold on the calling thread / ended there.
    void holdTaken(HoldClock clock);
    void holdEnded();
    void observe(const QString& sql, int attempt);
    platform::LinkGroup links_{"Database", platform::LinkGroup::Scope::Own};
    ConnectionPtr create(Target target);
    int check(bool storeBack);

    mutable std::mutex mutex_;
    AdapterSettings adapter_;
    AdapterSettings bootstrapAdapter_;
    QString bootCatalog_, bootServer_, bootUser_, bootPassword_, secondCatalog_;
    QString mainCatalog_, mainServer_, mainUser_, mainPassword_;
    std::atomic<int> timeoutMs_{0};
    std::atomic<int> configuredTimeoutMs_{30000};
    std::function<void(const QString&, int)> observer_;
    // The window thread's lock wait (setLockWait), each hook a link of the manager.
    platform::Link<void()> lockWaitBegan_{&links_, "lockWait.began"};
    platform::Link<void()> lockWaitPass_{&links_, "lockWait.pass"};
    platform::Link<void()> lockWaitEnded_{&links_, "lockWait.ended"};
    QThread* lockWaitThread_ = nullptr;
    friend class Query;
    friend class LockWaiter;
    platform::Link<bool()> canStart_{&links_, "runFlag"};
    platform::Link<ConnectionPtr(int, const ConnectionBuilder&)> bookkeeping_{&links_, "connectionBookkeeping"};
    QString netState_;
    std::unique_ptr<ConnectionWindowHooks> windows_[ConnectionWindowCount];
    std::atomic<int> rebuilds_{0};
    // Held transactions: how many are open, what the first open one noted,
    // the steps kept for when none is (under mutex_).
    int held_ = 0;
    HoldClock firstHold_;
    std::vector<std::function<void()>> afterHolds_;
    QString odbcCaFile_;
    bool odbcConfigPending_ = false;
};

// ---- Transactions ---------------------------------------------------------------

// Begins a transaction on `c` (opening it when closed). SQLite begins it
// IMMEDIATE: the write lock is taken at the start, waiting for another
// client's lock like any statement, so a transaction that reads before it
// writes never fails at its first write, and a read in it that guards its
// write (see dialect::GuardedTable) sees every row another client committed
// before. On SQL Server the driver begins it (autocommit off). Throws
// DbError; timedOut() when another client held the lock past the statement
// time-out. Commit or roll back on c->handle(); db::InTransaction
// (core/transaction.h) does both.
void BeginTransaction(const ConnectionPtr& c);

// What the investor reads when a write gave up waiting for another client
// (a DbError with timedOut()): nothing was stored.
QString BusyText();
// The text for a failed write: BusyText() when it timed out, else `otherwise`.
QString WriteFailureText(const DbError& e, const QString& otherwise);

// ---- Bound values -------------------------------------------------------------

// One rule for every value a statement stores: text without a value (a null
// QString, or a QVariant holding nothing) is stored as empty text (''),
// never as SQL NULL. SQL NULL is stored only where a caller asks for it with
// Null(). Query applies the rule to every bound value; code that binds on a
// QSqlQuery of its own passes its values through StoredValue.

// SQL NULL, asked for explicitly. `type` is the column's type (text by
// default; an integer column passes QMetaType::fromType<qint64>()), so that
// ODBC binds the NULL as a parameter of that type.
QVariant Null(QMetaType type = QMetaType::fromType<QString>());
// Whether `value` is the explicit NULL of Null().
bool IsNull(const QVariant& value);
// The value a statement binds for `value` under the rule above.
QVariant StoredValue(const QVariant& value);

// ---- Query ------------------------------------------------------------------

// One statement on one connection: prepare, bind, exec under the retry rule
// (on a failure the connection is rebuilt once and the statement run once
// more; a second failure throws DbError), then read rows. A statement that
// reached its time-out (waiting for another client's lock, or running too
// long) is not run again: a rebuilt connection would wait for the same lock
// or do the same work; it throws DbError with timedOut() at once.
class Query {
public:
    explicit Query(ConnectionPtr connection);
    Query(ConnectionPtr connection, const QString& sql);
    ~Query();

    void prepare(const QString& sql);
    // Positional ("?") values in order, or named (":name") values, each
    // stored as StoredValue gives it (a null QString as '').
    Query& bind(const QVariant& value);
    Query& bind(const QString& placeholder, const QVariant& value);
    Query& bindAll(const QVariantList& values);

    // Runs the statement; throws DbError after the second failure.
    void exec();
    bool next();
    bool isActive() const;
    QVariant value(int index) const;
    QVariant value(const QString& column) const;
    // Text of a column ("" for NULL).
    QString text(int index) const;
    QString text(const QString& column) const;
    int columnCount() const;
    int rowsAffected() const;
    // The id of the row just inserted by this statement on this connection
    // (embedded database only; portable code uses InsertRow).
    QVariant lastInsertId() const;
    void close();

    ConnectionPtr connection() const { return connection_; }
    QString sql() const { return sql_; }
    // How many times exec() rebuilt the connection (0 or 1).
    int retries() const { return retries_; }

private:
    bool runOnce(QString* error, int attempt);

    ConnectionPtr connection_;
    QString sql_;
    QVariantList positional_;
    QList<QPair<QString, QVariant>> named_;
    std::unique_ptr<QSqlQuery> query_;
    int retries_ = 0;
    bool timedOut_ = false;
};

// Inserts one row (column -> value) and returns the new row's id, read from
// the inserting statement itself (never by re-selecting the highest id).
qint64 InsertRow(const ConnectionPtr& connection, const QString& table,
                 const QList<QPair<QString, QVariant>>& values);

} // namespace db
