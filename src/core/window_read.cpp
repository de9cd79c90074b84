#include "core/window_read.h"

#include "core/database.h"
#include "platform/fill_reads.h"
#include "platform/read_state.h"
#include "platform/session_end.h"
#include "platform/window_thread.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>

namespace workers {

namespace {

// The property that marks a follower made by readAgainWhileShown.
constexpr const char* kReadsAgain = "readsAgainWhileShown";

std::atomic<int> g_inFlight{0};

// One read: its body on the worker's thread, then the finish handed to the
// window thread, whatever the body's status (a body that did not run, or
// threw, leaves the answer empty).
class ReadWorker final : public Worker {
public:
    ReadWorker(WorkerId id, WorkerEnv env, std::function<void()> read, std::function<void()> finish)
        : Worker(std::move(id), env), read_(std::move(read)), finish_(std::move(finish)) {}

protected:
    void Execute() override { read_(); }
    void Ended(BodyStatus) override { platform::PostToWindowThread(std::move(finish_)); }

private:
    std::function<void()> read_;
    std::function<void()> finish_;
};

} // namespace

FigureReads::FigureReads(QWidget* owner) : QObject(owner) { setObjectName(QStringLiteral("qmFigureReads")); }

FigureReads& FigureReads::of(QWidget* owner) {
    if (auto* order = owner->findChild<FigureReads*>(QStringLiteral("qmFigureReads"), Qt::FindDirectChildrenOnly))
        return *order;
    return *new FigureReads(owner);
}

Fresh FigureReads::answered(quint64 number, const QStringList& figures) {
    Fresh fresh;
    for (const QString& figure : figures) {
        quint64& shown = shown_[figure];
        if (number <= shown) continue;  // a read started later has been shown already
        shown = number;
        fresh.fresh_.insert(figure);
    }
    return fresh;
}

// Touched on the window thread only.
struct WindowRead::State {
    QPointer<QWidget> owner;
    WorkerId id;
    db::Database* database = nullptr;
    ProgramState* state = nullptr;
    quint64 newest = 0;    // the number of the newest read started
    bool running = false;  // a worker runs, or its finish is on its way
    bool keepWhenHidden = false;
    struct Waiting {
        quint64 number;
        unsigned long session;
        WorkerEnv env;  // the client's, as at the start
        std::function<void()> read;
        std::function<void(const Fresh&)> apply;
        QStringList figures;  // the owner's figures it reads (FigureReads)
    };
    std::optional<Waiting> waiting;

    void launch(const std::shared_ptr<State>& self, Waiting w);
    void finished(const std::shared_ptr<State>& self, quint64 number, unsigned long session, const WorkerEnv& env,
                  const std::function<void(const Fresh&)>& apply, const QStringList& figures, quint64 figureRead);
    void forgetWaiting() {
        if (!waiting) return;
        waiting.reset();
        --g_inFlight;
    }
};

void WindowRead::State::launch(const std::shared_ptr<State>& self, Waiting w) {
    running = true;
    ++g_inFlight;
    // The read of the owner's figures starts now (not when it was asked for,
    // if it waited behind another).
    const quint64 figureRead = !w.figures.isEmpty() && owner ? FigureReads::of(owner).started() : 0;
    auto finish = [self, number = w.number, session = w.session, env = w.env, apply = std::move(w.apply),
                   figures = std::move(w.figures), figureRead] {
        self->finished(self, number, session, env, apply, figures, figureRead);
    };
    auto* worker = new ReadWorker(id, w.env, std::move(w.read), std::move(finish));
    // Not started (the run flag is off): the worker is gone, nothing answers.
    if (!Worker::Launch(worker)) {
        running = false;
        --g_inFlight;
        forgetWaiting();
    }
}

void WindowRead::State::finished(const std::shared_ptr<State>& self, quint64 number, unsigned long session,
                                 const WorkerEnv& env, const std::function<void(const Fresh&)>& apply,
                                 const QStringList& figures, quint64 figureRead) {
    running = false;
    --g_inFlight;
    const bool current = number == newest && session == platform::SessionsEnded() && owner;
    if (current) {
        // Nothing escapes into the event loop: a failing refill is reported
        // as its worker's failure would be.
        try {
            // The answer is applied as a pass is: nothing read here
            // (platform/fill_reads.h).
            const platform::FollowPassRunning marked(id.slotText + QStringLiteral(" (its answer applied)"));
            // The figures no newer read of the owner has shown already.
            const Fresh fresh = figures.isEmpty() ? Fresh() : FigureReads::of(owner).answered(figureRead, figures);
            apply(fresh);
        } catch (...) {
            if (id.reportsFailure && env.state) reportWorkerFailure(*env.state, id.number);
        }
    }
    // The apply may have started another read itself.
    if (running || !waiting) return;
    Waiting next = std::move(*waiting);
    waiting.reset();
    --g_inFlight;
    if (!owner || next.number != newest || next.session != platform::SessionsEnded()) return;
    launch(self, std::move(next));
}

WindowRead::WindowRead(QWidget* owner, WorkerId id, db::Database* database)
    : QObject(owner), state_(std::make_shared<State>()) {
    state_->owner = owner;
    state_->id = std::move(id);
    state_->database = database;
    if (owner) owner->installEventFilter(this);
}

WindowRead::~WindowRead() {
    // An answer still on its way finds no owner and is dropped.
    state_->owner = nullptr;
    state_->forgetWaiting();
}

bool WindowRead::busy() const { return state_->running || state_->waiting.has_value(); }

void WindowRead::drop() {
    ++state_->newest;
    state_->forgetWaiting();
}

void WindowRead::setDatabase(db::Database* database) { state_->database = database; }

void WindowRead::setState(ProgramState* state) { state_->state = state; }

void WindowRead::keepAnswersWhenHidden() { state_->keepWhenHidden = true; }

bool WindowRead::startErased(std::function<void()> read, std::function<void(const Fresh&)> apply, Start how,
                             QStringList figures) {
    State& s = *state_;
    if (!s.owner) return false;
    if (how == Start::IfIdle && busy()) return false;
    WorkerEnv env = WorkerEnv::current();
    if (s.database) env.database = s.database;
    if (s.state) env.state = s.state;
    State::Waiting w{++s.newest, platform::SessionsEnded(), env, std::move(read), std::move(apply), std::move(figures)};
    if (s.running) {
        // The read in flight is answered first (and dropped); this one waits
        // for it, in place of any read that was waiting.
        if (!s.waiting) ++g_inFlight;
        s.waiting = std::move(w);
        return true;
    }
    s.forgetWaiting();
    s.launch(state_, std::move(w));
    return true;
}

bool WindowRead::eventFilter(QObject* watched, QEvent* event) {
    // The owner hidden (its window closed or hidden, its card left): what its
    // reads answer is no longer for what shows. A window minimised by the
    // window system still shows its rows.
    if (watched == state_->owner && event->type() == QEvent::Hide && !event->spontaneous() && !state_->keepWhenHidden)
        drop();
    return QObject::eventFilter(watched, event);
}

int WindowReadsInFlight() { return g_inFlight.load(); }

void markReadsAgain(QTimer* follower) { follower->setProperty(kReadsAgain, true); }

bool readsAgainWhileShown(const QTimer* follower) { return follower->property(kReadsAgain).toBool(); }

} // namespace workers
