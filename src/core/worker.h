#pragma once
// The worker pattern, implemented once for every background operation.
//
// A worker body with process number N:
//  - does nothing while the run flag CanStart is off, or while the worker
//    guard ConnectionForThread fails (no report);
//  - otherwise takes slot N of VlaknoList, counts itself in PocetVlaken and
//    lists its thread in ThreadList for the time of its work; all three are
//    released on every path, failures included;
//  - hands every change of a window to the window thread (RunOnWindowThread);
//  - on a failure reports "Process #N error" on the window thread, only when
//    the service switches error reports on (Options.ThreadErrors "tssOn").
//
// A looping worker (class LoopingWorker) sleeps a fixed interval after each
// pass whatever the pass did; the first pass follows a short first wait. A
// stop request cuts the current sleep short; a pass that fails, or a guard
// that fails for a moment, skips to the next period.
#include "core/program_state.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace db {
class Database;
class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;
}

namespace workers {

// The fixed process numbers of the workers of the core, the exchange caches
// and the investor shell. Product windows number theirs 14..20, 36..47,
// 51..59, 61..64 and 70..77, the trading windows' reads (core/window_read.h)
// 80..89, 92, 93, 97, 98 and 160..163, the ask-bid table's 164, the
// automated-trading window's 90 and 91, the partner account's 94, the accounts overview's 95 and 96, the consumer
// account's crypto deposit address 99 and payment balance 100, the
// regular-savings Balance card's 101, and the window reads of the other
// windows' followers and passes from 102 on, each named beside its window
// (102..124 so far; a new one takes the next free number). See WorkerId below.
enum class Process : int {
    DBMarketTimer = 1,                // market-row refresh, loop
    NewConnection6 = 2,               // builds a second-catalog connection
    NewConnection = 3,                // builds a main-catalog connection
    IsFromBannedCountry = 4,          // banned-country check
    BannedTimer = 6,                  // banned-country refresh, loop
    CurrencyTimer = 7,                // currency refresh, loop
    LoadBannedCountries = 8,          // banned-country refresh, pass
    MarketTimerPass = 9,              // exchange-market refresh, pass
    CurrencyTimerPass = 10,           // currency refresh, pass
    TickerTimerPass = 11,             // ticker refresh, pass
    DBMarketTimerPass = 12,           // market-row refresh, pass
    PublicChatTimer = 13,             // public chat refresh
    Gmail = 22,                       // mail hand-off
    SendMail = 23,                    // SMTP send
    LoadMessageDetails = 24,          // message details loader (no failure report)
    HeartbeatLoop = 25,               // hub heartbeat loop
    LoadPartners = 26,                // partner list reload
    NewMessagesCount = 27,            // unread-message count
    CheckRemoval = 28,                // delisting notices
    AccountControl = 29,              // account control
    RefreshProductActivation = 30,    // product states
    IsCAFeeRequest = 31,              // monthly-fee request state
    IsCAFeePaid = 32,                 // monthly-fee paid state
    CheckNewPartnerRequest = 33,      // partner requests count
    UpdateUserActivity = 34,          // login record in Activity
    UpdateUser = 35,                  // investor row update at login
    LoadOptions = 48,                 // settings reload
    TickerTimer = 49,                 // ticker refresh, loop
    MarketTimer = 50,                 // exchange-market refresh, loop
    WithdrawCAFeeRequest = 60,        // monthly-fee withdrawal request
    ServerDateTimeTimer = 65,         // server-clock refresh, loop
    ServerDateTimeTimerPass = 66,     // server-clock refresh, pass
    InsertLog = 67,                   // activity-log row
    ShowActivity = 68,                // history window: activity log
    ShowLogins = 69,                  // history window: logins
    LoadMessageHistory = 78,          // message thread loader (no failure report)
};

// One row of the process table.
struct ProcessInfo {
    Process process;
    const char* slotText;   // exactly as written into VlaknoList
    bool reportsFailure;    // false for the two message loaders
};

// The whole table, in number order.
const QList<ProcessInfo>& ProcessTable();
const ProcessInfo& Info(Process process);
inline int Number(Process process) { return static_cast<int>(process); }
QString SlotText(Process process);

// A worker body's identity: a process of the table, or a number and slot
// text of a product window's worker.
struct WorkerId {
    int number = 0;
    QString slotText;
    bool reportsFailure = true;

    WorkerId() = default;
    WorkerId(Process process);  // NOLINT: implicit on purpose
    WorkerId(int number, QString slotText, bool reportsFailure = true);
};

// ---- Periods ------------------------------------------------------------------

// The periods of the looping workers. Tests shorten them; the program keeps
// the defaults.
struct WorkerTiming {
    int firstWaitMs = 2000;   // from the loop's start to its first pass
    int periodMs = 60000;     // from one pass's start of sleep to the next pass
    int shortPeriodMs = 5000; // the period of the 5-second loops (public chat refresh)
};
WorkerTiming CurrentTiming();
void SetTiming(const WorkerTiming& timing);

// ---- Window thread hand-off ---------------------------------------------------

// Runs `call` on the window thread and waits for it to finish. On the window
// thread itself (or without an application) it runs at once.
void RunOnWindowThread(const std::function<void()>& call);
bool OnWindowThread();

// ---- Body ---------------------------------------------------------------------

// What the workers need of the program: its state and its database manager.
struct WorkerEnv {
    ProgramState* state = nullptr;
    db::Database* database = nullptr;

    // The process's own (ProgramState::current(), db::Database::instance()).
    static WorkerEnv current();
    ProgramState& S() const { return *state; }
    db::Database& Db() const { return *database; }
};

// RunOnWindowThread for a window step that may write (a notice whose answer
// is stored, a forced log-out): while a held transaction of the client's
// database is open (db::HeldTransaction: a withdrawal request's claim, whose
// order windows let the window thread's events run meanwhile) the step is
// not run but handed over again after a short pause, until none is open, so
// that what it writes never waits on the client's own lock. False when the
// run flag went off meanwhile (nothing ran). On the window thread itself it
// runs at once.
bool RunOnWindowThreadOutsideHeldTransactions(const WorkerEnv& env, const std::function<void()>& call);

// Thrown inside a body when the program stops under it (no connection is
// given any more): the body ends silently, without a failure report.
struct Stopping {};

enum class BodyStatus {
    Done,        // the work ran to its end
    NotRunning,  // the run flag is off: nothing was done
    NoGuard,     // the worker guard failed: nothing was done, nothing reported
    Failed,      // the work threw; reported under the ThreadErrors switch
};

// The body of worker `id` on the calling thread: run flag, guard, the three
// records, the work, the release and the failure report. `thread` is the
// thread to list (nullptr lists nothing).
BodyStatus RunBody(const WorkerEnv& env, const WorkerId& id, QThread* thread, const std::function<void()>& work);

// The bookkeeping of building a private connection (db::Database::
// setConnectionBookkeeping): process 3 (main catalog) or 2 (second catalog)
// takes its slot and counts for the time of the build, on the calling thread,
// which its own body lists already (a thread is listed once). A build that
// throws is reported as "Process #3 error" (or #2) under the ThreadErrors
// switch and the error goes on to the caller.
std::function<db::ConnectionPtr(int process, const std::function<db::ConnectionPtr()>& build)>
ConnectionBookkeeping(ProgramState& state);

// ---- Worker threads ------------------------------------------------------------

// A short-lived worker: one body, then the thread ends and (when launched
// through Launch) frees itself.
class Worker : public QThread {
    Q_OBJECT
public:
    Worker(WorkerId id, WorkerEnv env = WorkerEnv::current());

    // Starts `worker` when the run flag is on and lets it free itself when it
    // ends; otherwise deletes it at once. The caller does not wait.
    static bool Launch(Worker* worker);

    const WorkerId& id() const { return id_; }
    BodyStatus status() const { return status_.load(); }

protected:
    // The work of the body (on the worker thread).
    virtual void Execute() = 0;
    // After the body, whatever its status, while the worker still counts (on
    // the worker thread). Anything a worker does after its body goes here.
    virtual void Ended(BodyStatus) {}
    void run() final;
    bool event(QEvent* e) override;

    // A private main-catalog connection of this thread (throws Stopping once
    // the run flag is off).
    db::ConnectionPtr NewConnection() const;

    WorkerEnv env_;

private:
    WorkerId id_;
    std::atomic<BodyStatus> status_{BodyStatus::NotRunning};
    bool launched_ = false;   // counted and listed by Launch, released by run()
};

// A looping worker: the loop body (its own number) wraps each pass body.
// Its owner frees it once it has ended, or lets it end on its own (LetEnd).
class LoopingWorker : public QThread {
    Q_OBJECT
public:
    LoopingWorker(WorkerId loop, WorkerId pass, WorkerEnv env = WorkerEnv::current());
    // Waits for a loop still running (a join: never a window's, see LetEnd).
    ~LoopingWorker() override;

    // Lets `worker` end on its own (window thread): asks it to stop and frees
    // it on the window thread once its thread has ended; the caller does not
    // wait. Until its loop has ended it counts among the running workers
    // (PocetVlaken), so shut-down and the end of the program state wait for
    // it. A worker never started, or whose loop has ended, is freed at once.
    // What its pass reaches it owns or reaches through a guarded handle.
    static void LetEnd(std::unique_ptr<LoopingWorker> worker);

    // Ends the loop at the next sleep (cuts the current sleep short).
    void requestStop();
    bool stopRequested() const;
    // Passes run so far, whatever their outcome (for tests and diagnostics).
    int passes() const { return passes_.load(); }
    BodyStatus lastPass() const { return lastPass_.load(); }

    // The loop period (ms); 0 takes the current WorkerTiming.
    int interval = 0;

    // One refresh pass as the pass body (callable from any thread).
    BodyStatus Timer();

protected:
    // The work of one pass.
    virtual void Pass() = 0;
    void run() final;
    bool event(QEvent* e) override;
    db::ConnectionPtr NewConnection() const;

    WorkerEnv env_;

private:
    // Sleeps `ms`; false when a stop request came in meanwhile.
    bool sleepFor(int ms);
    void loop();

    // Who frees the worker: its owner, or (let go) the window thread once the
    // thread has finished; the last of LetEnd and the finish decides.
    enum class Freeing { Owner, LetGo, Finished };
    std::atomic<Freeing> freeing_{Freeing::Owner};
    std::mutex endMutex_;
    bool loopEnded_ = false;   // run() has done its last step (under endMutex_)
    bool counted_ = false;     // counted by LetEnd until then (under endMutex_)

    WorkerId loop_, pass_;
    std::atomic<int> passes_{0};
    std::atomic<BodyStatus> lastPass_{BodyStatus::NotRunning};
    mutable std::mutex sleepMutex_;
    std::condition_variable wake_;
    bool stop_ = false;
};

} // namespace workers
