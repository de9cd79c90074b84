#include "core/worker.h"

#include "core/database.h"
#include "platform/thread_sanitizer.h"
#include "platform/window_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

namespace workers {

// ---- Process table ---------------------------------------------------------------

const QList<ProcessInfo>& ProcessTable() {
    static const QList<ProcessInfo> table = {
        {Process::DBMarketTimer, "TDBMarketTimerThread", true},
        {Process::NewConnection6, "TNewConnection6Thread", true},
        {Process::NewConnection, "TNewConnectionThread", true},
        {Process::IsFromBannedCountry, "TIsFromBannedCountryThread", true},
        {Process::BannedTimer, "TBannedTimerThread", true},
        {Process::CurrencyTimer, "TCurrencyTimerThread", true},
        {Process::LoadBannedCountries, "TLoadBannedCountriesThread", true},
        {Process::MarketTimerPass, "TMarketTimerThread", true},
        {Process::CurrencyTimerPass, "TCurrencTimerThread", true},
        {Process::TickerTimerPass, "TTickerTimerThread", true},
        {Process::DBMarketTimerPass, "TDBMarketTimerThread.Timer", true},
        {Process::PublicChatTimer, "Form140.TTimer1Thread", true},
        {Process::Gmail, "Form3.Gmail", true},
        {Process::SendMail, "Form3.TSendThread", true},
        {Process::LoadMessageDetails, "Form34.TLoad_DetailsThread.Load", false},
        {Process::HeartbeatLoop, "Form73.TTimer10Thread.Execute", true},
        {Process::LoadPartners, "Form73.TLoadPartnersThread.Execute", true},
        {Process::NewMessagesCount, "Form73.TNewMessagesCountThread.Execute", true},
        {Process::CheckRemoval, "Form73.TCheck_RemovalThread.Execute", true},
        {Process::AccountControl, "Form73.TAccountControlThread.Execute", true},
        {Process::RefreshProductActivation, "Form73.TRefreshProductActivationThread.Execute", true},
        {Process::IsCAFeeRequest, "Form73.TIsCAFeeRequestThread.Execute", true},
        {Process::IsCAFeePaid, "Form73.TIsCAFeePaidThread.Execute", true},
        {Process::CheckNewPartnerRequest, "Form73.TCheckNewPartnerRequestThread.Execut", true},
        {Process::UpdateUserActivity, "Form9.TUpdateUserActivityThread.Execute", true},
        {Process::UpdateUser, "Form9.TUpdateUserThread.Execute", true},
        {Process::LoadOptions, "TLoad_OptionsThread", true},
        {Process::TickerTimer, "TTickerTimerThread", true},
        {Process::MarketTimer, "TMarketTimerThread", true},
        {Process::WithdrawCAFeeRequest, "Form73.TWithdrawCAFeeRequestThread", true},
        {Process::ServerDateTimeTimer, "TServerDateTimeTimerThread", true},
        {Process::ServerDateTimeTimerPass, "TServerDateTimeTimerThread.Timer", true},
        {Process::InsertLog, "Form1.TInsertLogThread.Insert", true},
        {Process::ShowActivity, "Form161.TShowActivityThread.Execute", true},
        {Process::ShowLogins, "Form161.TShowLoginsThread.Execute", true},
        {Process::LoadMessageHistory, "Form34.TLoad_HistoryThread.Load", false},
    };
    return table;
}

const ProcessInfo& Info(Process process) {
    for (const ProcessInfo& p : ProcessTable())
        if (p.process == process) return p;
    // Every enumerator has its row (checked by the tests).
    static const ProcessInfo none{process, "", true};
    return none;
}

QString SlotText(Process process) { return QString::fromLatin1(Info(process).slotText); }

WorkerId::WorkerId(Process process)
    : number(Number(process)), slotText(SlotText(process)), reportsFailure(Info(process).reportsFailure) {}

WorkerId::WorkerId(int n, QString text, bool reports) : number(n), slotText(std::move(text)), reportsFailure(reports) {}

// ---- Periods ------------------------------------------------------------------

namespace {
std::atomic<int> g_firstWait{2000};
std::atomic<int> g_period{60000};
std::atomic<int> g_shortPeriod{5000};
}

WorkerTiming CurrentTiming() { return {g_firstWait.load(), g_period.load(), g_shortPeriod.load()}; }

void SetTiming(const WorkerTiming& timing) {
    g_firstWait.store(qMax(0, timing.firstWaitMs));
    g_period.store(qMax(0, timing.periodMs));
    g_shortPeriod.store(qMax(0, timing.shortPeriodMs));
}

// ---- Window thread hand-off ---------------------------------------------------

bool OnWindowThread() { return platform::OnWindowThread(); }

void RunOnWindowThread(const std::function<void()>& call) { platform::RunOnWindowThread(call); }

// ---- Body ---------------------------------------------------------------------

WorkerEnv WorkerEnv::current() { return {&ProgramState::current(), &db::Database::instance()}; }

bool RunOnWindowThreadOutsideHeldTransactions(const WorkerEnv& env, const std::function<void()>& call) {
    if (OnWindowThread()) {
        call();
        return true;
    }
    constexpr int kPauseMs = 20;
    for (;;) {
        bool ran = false;
        RunOnWindowThread([&] {
            if (env.Db().transactionHeld()) return;
            call();
            ran = true;
        });
        if (ran) return true;
        if (!env.S().CanStart()) return false;
        QThread::msleep(kPauseMs);
    }
}

namespace {
BodyStatus runCounted(const WorkerEnv& env, const WorkerId& id, QThread* thread, bool counted,
                      const std::function<void()>& work) {
    ProgramState& state = env.S();
    if (!state.CanStart()) return BodyStatus::NotRunning;
    // Slot, count and list entry are held until the failure report has been
    // handed over: shut-down never sees 0 while the body still reaches the
    // program state.
    WorkerScope scope(state, id.number, id.slotText, thread, counted);
    try {
        if (!env.Db().ConnectionForThread()) return BodyStatus::NoGuard;
        if (work) work();
        return BodyStatus::Done;
    } catch (const Stopping&) {
        return BodyStatus::NotRunning;
    } catch (...) {
        // Nothing escapes a worker body; the report is the failure's only trace.
    }
    if (id.reportsFailure) reportWorkerFailure(state, id.number);
    return BodyStatus::Failed;
}
} // namespace

BodyStatus RunBody(const WorkerEnv& env, const WorkerId& id, QThread* thread, const std::function<void()>& work) {
    return runCounted(env, id, thread, false, work);
}

std::function<db::ConnectionPtr(int, const std::function<db::ConnectionPtr()>&)>
ConnectionBookkeeping(ProgramState& state) {
    return [&state](int process, const std::function<db::ConnectionPtr()>& build) -> db::ConnectionPtr {
        const WorkerId id(process == Number(Process::NewConnection6) ? Process::NewConnection6 : Process::NewConnection);
        if (!state.CanStart()) return nullptr;
        WorkerScope scope(state, id.number, id.slotText, nullptr);
        try {
            return build ? build() : nullptr;
        } catch (...) {
            reportWorkerFailure(state, id.number);
            throw;
        }
    };
}

// ---- Worker -------------------------------------------------------------------

Worker::Worker(WorkerId id, WorkerEnv env) : env_(env), id_(std::move(id)) {
    // Named after its slot, for what it hands to the window thread (platform/named_waits.h).
    setObjectName(id_.slotText);
}

bool Worker::Launch(Worker* worker) {
    if (!worker) return false;
    ProgramState& state = worker->env_.S();
    if (!state.CanStart()) {
        delete worker;
        return false;
    }
    // Counted and listed from before it starts until the end of its body, so
    // that shut-down, which waits for the count, never ends the program
    // between the start and the body. run() undoes both.
    state.PocetVlaken.fetch_add(1);
    state.ThreadList.add(worker);
    worker->launched_ = true;
    // Freed by the window thread's event loop once it has ended, whichever
    // thread launched it (a launching worker may have no event loop).
    if (QCoreApplication* app = QCoreApplication::instance()) worker->moveToThread(app->thread());
    platform::DeleteLaterWhenFinished(worker);
    worker->start();
    return true;
}

void Worker::run() {
    QM_MARK_THREAD_END(this);
    if (!launched_) {
        // Started without Launch: counted for the time of the body only.
        WorkerScope scope(env_.S(), 0, QString(), this);
        status_.store(runCounted(env_, id_, nullptr, true, [this] { Execute(); }));
        Ended(status_.load());
        return;
    }
    ProgramState& state = env_.S();
    status_.store(runCounted(env_, id_, nullptr, true, [this] { Execute(); }));
    Ended(status_.load());
    // The last touch of the program state.
    state.ThreadList.remove(this);
    state.PocetVlaken.fetch_sub(1);
}

bool Worker::event(QEvent* e) {
    // Before the event is read at all: the events after the end of run()
    // (the queued finished, the deferred deletion) are built by the thread
    // that ran it or after it, and see everything run() did.
    QM_HANDOFF_ACQUIRE(this);
    return QThread::event(e);
}

db::ConnectionPtr Worker::NewConnection() const {
    db::ConnectionPtr c = env_.Db().NewConnection();
    if (!c) throw Stopping{};
    return c;
}

// ---- LoopingWorker --------------------------------------------------------------

LoopingWorker::LoopingWorker(WorkerId loop, WorkerId pass, WorkerEnv env)
    : env_(env), loop_(std::move(loop)), pass_(std::move(pass)) {
    setObjectName(pass_.slotText);
    // A worker let go is freed by the window thread's event loop once its
    // thread has finished (emitted on the ending thread, after run()).
    connect(
        this, &QThread::finished, this,
        [this] {
            const bool letGo = freeing_.exchange(Freeing::Finished) == Freeing::LetGo;
            // What this call touched of the worker (its own connection too) is
            // done before whoever frees it: its owner after the join, or the
            // window thread's deferred deletion (both acquire it).
            QM_HANDOFF_RELEASE(this);
            if (!letGo) return;
            QM_QT_BOOKKEEPING_BEGIN();
            deleteLater();
            QM_QT_BOOKKEEPING_END();
        },
        Qt::DirectConnection);
}

LoopingWorker::~LoopingWorker() {
    requestStop();
    bool looping = false;
    {
        std::lock_guard l(endMutex_);
        looping = isRunning() && !loopEnded_;
    }
    // Only a loop still under way is waited for; a thread past its loop ends at once.
    std::optional<platform::WaitForAThread> join;
    if (looping) join.emplace(objectName());
    wait();
    QM_HANDOFF_ACQUIRE(this);
}

void LoopingWorker::LetEnd(std::unique_ptr<LoopingWorker> worker) {
    if (!worker) return;
    worker->requestStop();
    if (!worker->isRunning() && !worker->isFinished()) return;   // never started: freed here
    {
        std::lock_guard l(worker->endMutex_);
        if (!worker->loopEnded_) {
            // The count last touched at the end of its run (run() undoes it).
            worker->env_.S().PocetVlaken.fetch_add(1);
            worker->counted_ = true;
        }
    }
    // Its thread finished already: freed here (its end is past); otherwise the
    // finish frees it.
    if (worker->freeing_.exchange(Freeing::LetGo) != Freeing::Finished) (void)worker.release();
}

void LoopingWorker::requestStop() {
    {
        std::lock_guard l(sleepMutex_);
        stop_ = true;
    }
    requestInterruption();
    wake_.notify_all();
}

bool LoopingWorker::stopRequested() const {
    std::lock_guard l(sleepMutex_);
    return stop_ || isInterruptionRequested();
}

bool LoopingWorker::sleepFor(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, ms));
    std::unique_lock l(sleepMutex_);
    // Short slices so that a bare QThread::requestInterruption is noticed too.
    while (!stop_ && !isInterruptionRequested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return true;
        wake_.wait_for(l, std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(100)));
    }
    return false;
}

BodyStatus LoopingWorker::Timer() {
    const BodyStatus s = RunBody(env_, pass_, nullptr, [this] { Pass(); });
    lastPass_.store(s);
    ++passes_;
    return s;
}

void LoopingWorker::run() {
    QM_MARK_THREAD_END(this);
    loop();
    std::lock_guard l(endMutex_);
    loopEnded_ = true;
    // The last touch of the program state of a worker let go.
    if (std::exchange(counted_, false)) env_.S().PocetVlaken.fetch_sub(1);
}

bool LoopingWorker::event(QEvent* e) {
    // The deferred deletion of a worker let go is posted by its ending thread.
    QM_HANDOFF_ACQUIRE(this);
    return QThread::event(e);
}

void LoopingWorker::loop() {
    for (;;) {
        const WorkerTiming t = CurrentTiming();
        const int period = interval > 0 ? interval : t.periodMs;
        const int first = qMin(t.firstWaitMs, period);
        if (!sleepFor(first)) return;
        // The loop's own body wraps the pass: its slot names the loop while
        // the pass runs. A failed pass is reported under its own number and
        // leaves its cache as it was; the loop goes on.
        const BodyStatus loop = RunBody(env_, loop_, this, [this] { Timer(); });
        if (loop == BodyStatus::NotRunning) return;   // the program is shutting down
        if (loop == BodyStatus::NoGuard) {
            lastPass_.store(BodyStatus::NoGuard);
            ++passes_;
        }
        if (!sleepFor(period - first)) return;
    }
}

db::ConnectionPtr LoopingWorker::NewConnection() const {
    db::ConnectionPtr c = env_.Db().NewConnection();
    if (!c) throw Stopping{};
    return c;
}

} // namespace workers
