#pragma once
// The program-wide state of one run, held for the whole process.
//
// Layering: this core part holds everything that needs no exchange type:
// the settings (Options), table names (DB), markers and server clock (sc),
// the logged-in investor and the one being registered, the confirmation code,
// the run flag CanStart, the worker bookkeeping and the caches of core types.
// The main window TForm1 (src/shell) refers to it and adds the caches of
// exchange types (currencies, markets, tickers). Values that workers write
// while windows read them sit in Shared<T> holders: readers take an immutable
// snapshot, writers replace the whole value.
#include "core/investor.h"
#include "core/schema.h"
#include "core/settings.h"

#include <QList>
#include <mutex>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <set>

class QThread;
namespace activity { class RegistrationRows; }
namespace db { class Database; }
namespace platform { class Registry; }

// A value read by many threads and replaced as a whole: snapshot() is a cheap
// immutable copy that stays valid however often the value is replaced later.
template <typename T>
class Shared {
public:
    Shared() : value_(std::make_shared<const T>()) {}
    explicit Shared(T initial) : value_(std::make_shared<const T>(std::move(initial))) {}

    std::shared_ptr<const T> snapshot() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    // A copy of the current value.
    T get() const { return *snapshot(); }
    void replace(T value) {
        auto next = std::make_shared<const T>(std::move(value));
        std::lock_guard lock(mutex_);
        value_ = std::move(next);
    }
    // Read-modify-write as one step: concurrent updates never lose each other.
    template <typename F>
    void update(F&& change) {
        std::lock_guard lock(updateMutex_);
        T copy = *snapshot();
        change(copy);
        replace(std::move(copy));
    }

private:
    mutable std::mutex mutex_;
    std::mutex updateMutex_;
    std::shared_ptr<const T> value_;
};

// Markers and server clock (the field sc).
struct RShortCuts {
    QString TR;          // cipher of "true"
    QString FL;          // cipher of "false"
    QString Memo;        // coin-type marker
    QString PingPong;    // coin-type marker
    QString Pooled;      // coin-type marker
    QString BT;          // exchange-name marker
    QString RX;          // address marker
    QString ServerYear;
    QString ServerMonth;
    QString ServerDate;
    QString ServerTime;
};

// Element of PartnerList.
struct RPartner1 {
    QString id, caption, partner_referal_code, login, can_encash, request_author_referal_code;
};

// Element of RemovalList (delisting notices).
struct RRemoval {
    QString name, notice;
};

// Whom the activity log files a row under (activity::InsertLog).
struct RLogSubject {
    // False: the Investor record (from a log-in's load of the investor until
    // his log-out the investor logged in; before the first log-in it is
    // empty: nobody). True from a log-out, or a chain of the login window
    // beginning, until the next log-in: `concerned`, the investor a chain
    // there concerns (the one recovering, the one registering) once it is
    // known; a record without login: nobody.
    bool atLoginWindow = false;
    RInvestor concerned;
    // A registration whose investor is not stored yet: its rows name nobody
    // until the registration names them after the investor it stored
    // (activity::ClaimRegistrationRows); refused or abandoned, they stay
    // nobody's.
    std::shared_ptr<activity::RegistrationRows> registration;
};

// One row of the Markets table, values as stored (c1..c13).
struct RDBMarket {
    QString c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13;
};

using TBannedList = QStringList;
using TPartnerList = QList<RPartner1>;
using TRemovalList = QList<RRemoval>;
using TDBMarketList = QList<RDBMarket>;
using TDBMarketSubList = QList<RDBMarket>;

// VlaknoList: slot N (1..500) names the running worker with process number N.
// Several instances of one worker share its slot; the slot is cleared when
// the last of them ends.
class WorkerSlots {
public:
    static constexpr int Count = 500;
    void take(int number, const QString& name);
    void release(int number);
    QString at(int number) const;
    // The occupied slots in ascending order.
    QList<std::pair<int, QString>> occupied() const;

private:
    mutable std::mutex mutex_;
    std::array<QString, Count + 1> names_;
    std::array<int, Count + 1> users_{};
};

// ThreadList: the running worker threads, each listed at most once.
class ThreadRegistry {
public:
    void add(QThread* thread);
    void remove(QThread* thread);
    bool contains(QThread* thread) const;
    int size() const;
    // Calls `visit` for every listed thread while the list is locked.
    void forEach(const std::function<void(QThread*)>& visit) const;

private:
    mutable std::mutex mutex_;
    std::set<QThread*> threads_;
};

class ProgramState {
public:
    ProgramState() = default;
    // The end of a state ends its workers first (endWorkers): no worker
    // outlives the state it registers with.
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    // The process's state (set by main; tests install their own).
    static ProgramState& current();
    static void setCurrent(ProgramState* state);

    // Service settings; reloads replace the whole record at once.
    Shared<ROptions> Options;
    // Physical table names: formed once on the window thread when the main
    // window is first shown, before any worker starts; read-only afterwards.
    db::RDBTables DB;
    // Markers (set once) and the server clock (refreshed by a worker).
    Shared<RShortCuts> sc;
    // The logged-in investor (workers refresh keys, permissions, fee states).
    Shared<RInvestor> Investor;
    // The account being registered (window thread only).
    RInvestor NewInvestor;
    // Whom the activity log's rows name (activity::LogUnder...).
    Shared<RLogSubject> LogSubject;
    // The current confirmation code (decimal text).
    Shared<QString> Code2;

    // Caches of core types (the exchange caches are held by the main window).
    Shared<TBannedList> BannedList;
    Shared<TPartnerList> PartnerList;
    Shared<TRemovalList> RemovalList;
    Shared<TDBMarketList> DBMarketList;
    Shared<TDBMarketSubList> DBMarketSubList;

    // Worker bookkeeping.
    ThreadRegistry ThreadList;
    std::atomic<int> PocetVlaken{0};
    WorkerSlots VlaknoList;

    // The run flag: false until the settings are loaded at creation, then
    // true until the first close request; never true again in this process.
    bool CanStart() const { return canStart_.load(); }
    void setCanStart(bool on) { canStart_.store(on); }

    // Turns the run flag off, so that no worker starts any more, and waits
    // until every worker counted in PocetVlaken has made its last touch of
    // the state. On the window thread the workers' hand-offs run meanwhile
    // (a worker may be waiting for one of its own); no other event does.
    void endWorkers();

private:
    std::atomic<bool> canStart_{false};
};

// A worker's registration for the time of its body: takes its slot, counts
// itself in PocetVlaken and lists its thread (nullptr lists nothing); the
// destructor undoes all three, lowering the count last, so that a count of 0
// means no body reaches the program state any more. `counted`: the worker was
// counted (and listed) before it started and stays counted after the scope;
// the scope then holds only the slot.
class WorkerScope {
public:
    WorkerScope(ProgramState& state, int number, const QString& name, QThread* thread, bool counted = false);
    ~WorkerScope();
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;

private:
    ProgramState& state_;
    int number_;
    QThread* thread_;
    bool counted_;
};

// The failure report of worker N ("Process #N error"), shown only when the
// service switches them on (Options.ThreadErrors deciphered "tssOn").
QString workerFailureText(int number);
void reportWorkerFailure(ProgramState& state, int number);

// Fills DB and the marker fields of sc (TR, FL and the five configured
// markers, held plain in the configuration [markers]).
void formNamesAndMarkers(ProgramState& state);

// ---- Start of a run ----------------------------------------------------------------

enum class StartStatus {
    Ready,           // settings loaded, run flag set
    Offline,         // no internet connection: nothing was touched
    NoDatabase,      // the bootstrap connection could not be opened
    SettingsFailed,  // the settings table could not be read
};

// The main window's creation: refuses offline, opens the bootstrap
// connection, loads the settings over it, sets the run flag, counts this
// start in the attempt limiter, and drops the bootstrap connection.
StartStatus beginRun(ProgramState& state, db::Database& database, const platform::Registry& registry);

// The attempt limiter: "p1" holds a clock hour (0..23), "p2" the count of
// starts and captcha checks within it. A different hour restarts the count.
void countAttempt(const platform::Registry& registry, int hour);
constexpr int kMaxAttemptsPerHour = 100;

enum class ShowStatus {
    Ready,            // go on to the login
    TooManyAttempts,  // more than 100 attempts within this clock hour
    Maintenance,      // the maintenance switch is on: no login, no refresh workers
};

// What each showing of the main window does before the login: opens the
// working connections (once), forms the table names and markers (once),
// prepares the remembered-logins count, tests the attempt limiter, assigns
// the installation code (once per user) and checks the maintenance switch.
ShowStatus prepareShow(ProgramState& state, db::Database& database, const platform::Registry& registry);

// ---- Shut-down -------------------------------------------------------------------

// What the close request shows while it waits for running workers: one line
// "Process : k.N" per occupied slot N (k counts from 1), and the status text
// "Quillmont is shutting down [<count>.<last listed N>]".
struct ShutdownView {
    QStringList lines;
    QString status;
    bool listed = false;   // at least one slot is occupied
};
ShutdownView shutdownView(const ProgramState& state);
