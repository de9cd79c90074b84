#include "core/program_state.h"

#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/settings.h"
#include "platform/registry.h"
#include "platform/config.h"
#include "platform/seams.h"
#include "platform/window_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {
ProgramState* g_current = nullptr;
}

ProgramState& ProgramState::current() {
    if (!g_current) {
        // A process that never installed one (a tool, a test) gets one of its own.
        static ProgramState fallback;
        return fallback;
    }
    return *g_current;
}

void ProgramState::setCurrent(ProgramState* state) { g_current = state; }

ProgramState::~ProgramState() {
    endWorkers();
    if (g_current == this) g_current = nullptr;
}

void ProgramState::endWorkers() {
    // Every worker is counted from before it starts until its last touch of
    // the state (the count last), and none starts with the run flag off: a
    // count of 0 stays 0.
    setCanStart(false);
    // Nothing to wait for: no wait is opened (a state freed after main has
    // ended finds the window thread's own records of its waits gone).
    if (PocetVlaken.load() == 0) return;
    // The program's end: the one place the window thread waits for workers.
    const platform::NamedWait wait(platform::WaitFor::Session);
    platform::WaitRunningHandOffs([this] { return PocetVlaken.load() == 0; });
}

// ---- WorkerSlots --------------------------------------------------------------

namespace {
// The slots hold and hand out names of their own: a name shared with a
// worker's thread object would be freed by whichever thread lets go of it
// last (the window thread deleting the thread object, inside Qt), and the
// slots' own copy is let go of on the worker's thread.
QString ownCopy(const QString& name) { return QString(name.constData(), name.size()); }
}

void WorkerSlots::take(int number, const QString& name) {
    if (number < 1 || number > Count) return;
    std::lock_guard lock(mutex_);
    names_[number] = ownCopy(name);
    ++users_[number];
}

void WorkerSlots::release(int number) {
    if (number < 1 || number > Count) return;
    std::lock_guard lock(mutex_);
    if (users_[number] > 0 && --users_[number] == 0) names_[number].clear();
}

QString WorkerSlots::at(int number) const {
    if (number < 1 || number > Count) return {};
    std::lock_guard lock(mutex_);
    return ownCopy(names_[number]);
}

QList<std::pair<int, QString>> WorkerSlots::occupied() const {
    std::lock_guard lock(mutex_);
    QList<std::pair<int, QString>> out;
    for (int i = 1; i <= Count; ++i)
        if (!names_[i].isEmpty()) out.append({i, ownCopy(names_[i])});
    return out;
}

// ---- ThreadRegistry -------------------------------------------------------------

void ThreadRegistry::add(QThread* thread) {
    std::lock_guard lock(mutex_);
    threads_.insert(thread);
}

void ThreadRegistry::remove(QThread* thread) {
    std::lock_guard lock(mutex_);
    threads_.erase(thread);
}

bool ThreadRegistry::contains(QThread* thread) const {
    std::lock_guard lock(mutex_);
    return threads_.count(thread) > 0;
}

int ThreadRegistry::size() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(threads_.size());
}

void ThreadRegistry::forEach(const std::function<void(QThread*)>& visit) const {
    std::lock_guard lock(mutex_);
    for (QThread* t : threads_) visit(t);
}

// ---- WorkerScope ------------------------------------------------------------------

WorkerScope::WorkerScope(ProgramState& state, int number, const QString& name, QThread* thread, bool counted)
    : state_(state), number_(number), thread_(counted ? nullptr : thread), counted_(counted) {
    if (!counted_) state_.PocetVlaken.fetch_add(1);
    state_.VlaknoList.take(number_, name);
    if (thread_) state_.ThreadList.add(thread_);
}

WorkerScope::~WorkerScope() {
    if (thread_) state_.ThreadList.remove(thread_);
    state_.VlaknoList.release(number_);
    if (!counted_) state_.PocetVlaken.fetch_sub(1);
}

QString workerFailureText(int number) { return QStringLiteral("Process #%1 error").arg(number); }

void reportWorkerFailure(ProgramState& state, int number) {
    if (state.Options.snapshot()->ThreadErrors != QLatin1String("tssOn")) return;
    const QString text = workerFailureText(number);
    if (platform::OnWindowThread()) {
        platform::ShowError(text);
        return;
    }
    // The report is shown by the window thread; the worker does not wait.
    platform::PostToWindowThread([text] { platform::ShowError(text); });
}

void formNamesAndMarkers(ProgramState& state) {
    state.DB = db::FormDBTables();
    const auto& config = platform::Config::current();
    state.sc.update([&](RShortCuts& sc) {
        sc.TR = Encipher(QStringLiteral("true"));
        sc.FL = Encipher(QStringLiteral("false"));
        sc.Memo = config.text(QStringLiteral("markers/memo"), {});
        sc.PingPong = config.text(QStringLiteral("markers/pingpong"), {});
        sc.Pooled = config.text(QStringLiteral("markers/pooled"), {});
        sc.BT = config.text(QStringLiteral("markers/bt"), {});
        sc.RX = config.text(QStringLiteral("markers/rx"), {});
    });
}

// ---- Start of a run ----------------------------------------------------------------

void countAttempt(const platform::Registry& registry, int hour) {
    if (registry.RegReadInt(QStringLiteral("p1")) != hour) {
        registry.RegWriteInt(QStringLiteral("p1"), hour);
        registry.RegWriteInt(QStringLiteral("p2"), 0);
    }
    registry.RegWriteInt(QStringLiteral("p2"), registry.RegReadInt(QStringLiteral("p2")) + 1);
}

StartStatus beginRun(ProgramState& state, db::Database& database, const platform::Registry& registry) {
    if (!platform::IsOnline()) return StartStatus::Offline;
    db::ConnectionPtr boot = database.OpenBootstrap();
    if (!boot || !boot->isOpen()) return StartStatus::NoDatabase;
    const settings::LoadResult loaded = settings::Load_Options2(state, boot, database);
    boot->close();
    if (loaded.status != settings::LoadStatus::Loaded) return StartStatus::SettingsFailed;
    state.setCanStart(true);
    countAttempt(registry, platform::Now().time().hour());
    return StartStatus::Ready;
}

ShowStatus prepareShow(ProgramState& state, db::Database& database, const platform::Registry& registry) {
    database.OpenWorkingConnections();
    if (state.DB.Investors.isEmpty()) formNamesAndMarkers(state);

    const int attempts = registry.RegReadInt(QStringLiteral("p2"));
    // A missing value reads "0" (a stored one is enciphered, never "0").
    if (registry.RegReadString(QStringLiteral("p6")) == QLatin1String("0"))
        registry.RegWriteString(QStringLiteral("p6"), Encipher(QStringLiteral("0")));
    if (attempts > kMaxAttemptsPerHour) return ShowStatus::TooManyAttempts;

    if (state.Options.snapshot()->InstallCode.isEmpty())
        settings::assignInstallationCode(state, database.CON_4, registry);

    try {
        if (settings::CheckMaintanence(database.CON_4)) return ShowStatus::Maintenance;
    } catch (const db::DbError&) {
        // The server did not answer twice: the login cannot reach it either;
        // the connection monitor shows the state and keeps retrying.
    }
    return ShowStatus::Ready;
}

ShutdownView shutdownView(const ProgramState& state) {
    ShutdownView view;
    QString last;
    int k = 0;
    for (const auto& [number, name] : state.VlaknoList.occupied()) {
        Q_UNUSED(name);
        ++k;
        view.lines.append(QStringLiteral("Process : %1.%2").arg(k).arg(number));
        last = QString::number(number);
    }
    view.listed = k > 0;
    view.status = QStringLiteral("Quillmont is shutting down [%1.%2]").arg(state.PocetVlaken.load()).arg(last);
    return view;
}
