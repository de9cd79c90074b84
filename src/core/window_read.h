#pragma once
// Reads of a window off the window thread: the one way a window's timer, a
// Refresh command or the refresh after a command reads the exchange (or the
// database) for rows it shows.
//
// A WindowRead serves one list (or one group of figures) of one window. Each
// read is a function that runs on a worker of its own (process `id`) and
// returns a value; the value is handed to the window thread, where `apply`
// refills the window in one short step. The window thread never waits for
// the read: while it runs, the rows shown stay the rows a click acts on.
//
//   workers::WindowRead* orders = new workers::WindowRead(this, {80, "Form77.TOpenOrdersRead"});
//   const QString key = ..., secret = ...;          // taken on the window thread
//   orders->start<TOpenOrders>(
//       [key, secret, hours] { TQuillmontApi api; return api.GetOpenOrders(key, secret, hours); },
//       [this](TOpenOrders& answer) { fill the grid through its follower's refill() });
//
// The read runs on another thread: it reaches nothing of the window's and no
// program-state snapshot it did not receive. Take what it needs (keys,
// time-zone hours, the market) on the window thread when starting it and
// capture it by value; a database read opens its own connection.
//
// One read in flight per WindowRead: a read started while another runs waits
// until that one has ended (a newer one takes its place while it waits).
// An answer is dropped, and its apply never runs, when
//   - a newer read was started (Start::Anew) or drop() was called since,
//   - the owner is gone, or was hidden since (its window closed or hidden,
//     its card left: every read started before is dropped then),
//   - the investor's session ended since the read was started
//     (platform::EndSession),
//   - the read did not run (the run flag off, the worker guard failed) or threw.
// Everything but the read itself runs on the window thread. The apply reads
// nothing: it is marked as a follower's pass is (platform/fill_reads.h), and
// an exchange call made in it fails the test that ran it.
//
// A read may name the figures it reads (FigureReads below: "prices:ADA-BTC",
// "balance:BTC"); its apply then learns which of them its answer may show.
// An answer shows a figure only if no read of that figure that started after
// it has been shown already, whichever read of the window started it (its
// other WindowReads, a read it made at once on the window thread: a click's,
// an opening's), success or failure alike: a late answer never replaces a
// newer one.
#include "core/worker.h"
#include "platform/read_state.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;
namespace db {
class Database;
}

namespace workers {

// Which figures of an answer may be shown: those no newer read of the window
// has shown already.
class Fresh {
public:
    bool operator()(const QString& figure) const { return fresh_.contains(figure); }
    bool any() const { return !fresh_.isEmpty(); }

private:
    friend class FigureReads;
    QSet<QString> fresh_;
};

// The order of the reads of one window's (or frame's) figures, named within
// it. Every read takes a number when it starts (a WindowRead's when its
// worker is launched, a read at once when it is made); its answer may show a
// figure only while no read of it with a higher number has been shown, and
// the figures it shows count as shown as of its number. Window thread only.
class FigureReads final : public QObject {
public:
    // Those of `owner` (made at first use, a child of it).
    static FigureReads& of(QWidget* owner);
    // A read starts now: its number.
    quint64 started() { return ++started_; }
    // The answer of read `number`: which of `figures` it may show. Those it
    // may show are shown as of `number` from now on.
    Fresh answered(quint64 number, const QStringList& figures);
    // What shows of `figures` was decided now without a read (cleared, or
    // marked not current): an answer of a read started before is older.
    void shownNow(const QStringList& figures) { answered(started(), figures); }

private:
    explicit FigureReads(QWidget* owner);
    quint64 started_ = 0;
    QHash<QString, quint64> shown_;  // by figure: the number of the newest read shown
};

// A read of `owner`'s `figures` made at once on the window thread (an
// opening's, a click's): it counts as a read started now, and its answer is
// given to `apply` with the figures it may show, as a WindowRead's is.
template <class T>
void readAtOnce(QWidget* owner, const QStringList& figures, const std::function<T()>& read,
                const std::function<void(T&, const Fresh&)>& apply) {
    FigureReads& order = FigureReads::of(owner);
    const quint64 number = order.started();
    T answer = read();
    const Fresh fresh = order.answered(number, figures);
    apply(answer, fresh);
}

class WindowRead final : public QObject {
public:
    // `owner` is the window or frame whose rows the answers refill; the
    // WindowRead is its child. The workers' guard is `database` (default: the
    // program's), their program state the current one at each start.
    WindowRead(QWidget* owner, WorkerId id, db::Database* database = nullptr);
    ~WindowRead() override;

    enum class Start {
        Anew,    // the answer of a read in flight is dropped; this one runs once it has ended
        IfIdle,  // nothing when a read is in flight or waiting (a timer's pass)
    };

    // Starts `read` (off the window thread) and, with its answer, `apply` (on
    // the window thread), as above. False when nothing was started (IfIdle
    // while busy, no owner).
    template <class T>
    bool start(std::function<T()> read, std::function<void(T&)> apply, Start how = Start::Anew) {
        auto answer = std::make_shared<std::optional<T>>();
        return startErased([answer, read = std::move(read)] { answer->emplace(read()); },
                           [answer, apply = std::move(apply)](const Fresh&) {
                               if (*answer && apply) apply(**answer);
                           },
                           how, {});
    }
    // The same for a read of the owner's `figures` (FigureReads): `apply`
    // learns which of them the answer may show (it runs whatever the answer
    // may show; the parts that are no figure, a selection's checks, apply as
    // ever).
    template <class T>
    bool start(QStringList figures, std::function<T()> read, std::function<void(T&, const Fresh&)> apply,
               Start how = Start::Anew) {
        auto answer = std::make_shared<std::optional<T>>();
        return startErased([answer, read = std::move(read)] { answer->emplace(read()); },
                           [answer, apply = std::move(apply)](const Fresh& fresh) {
                               if (*answer && apply) apply(**answer, fresh);
                           },
                           how, std::move(figures));
    }

    // A read in flight or waiting to start.
    bool busy() const;
    // The answers of every read started so far are dropped; a waiting read
    // does not start.
    void drop();
    void setDatabase(db::Database* database);
    // Its answers stay for the window when the owner is hidden (a choice
    // stored off the window thread, workers::ChoiceStore: a store that failed
    // is said and the choice taken back, whatever shows meanwhile). A newer
    // start, drop(), the owner gone and the session ended drop them as ever.
    void keepAnswersWhenHidden();
    // The workers' program state (default: the current one at each start),
    // for a window built with a client's own.
    void setState(ProgramState* state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct State;
    bool startErased(std::function<void()> read, std::function<void(const Fresh&)> apply, Start how,
                     QStringList figures);
    std::shared_ptr<State> state_;
};

// The window reads started and not yet answered or dropped, waiting ones
// included, in the whole program (for tests that wait for the refills).
int WindowReadsInFlight();

// A view that marks what it shows (or refuses a command) because a read it
// makes when it is filled failed, and whose fill reads and acts at once (as
// its opening runs it), follows that read while it shows: every `intervalMs`
// while `failed()` says so, `probe()` (taken on the window thread) gives the
// read, which runs off it as a window read of `shown` (process `id`) and
// returns its answer, or nullopt while it still fails; once it answers,
// `refill(answer)` fills the view again on the window thread with that
// answer, as its opening fills it, and reads nothing itself (a fill that
// reads again would wait on the exchange on the window thread). The
// follower timer (a child of `shown`, object name `name`) runs only while
// `shown` shows.
template <class T>
QTimer* readAgainWhileShown(QWidget* shown, WorkerId id, const QString& name, int intervalMs,
                            std::function<bool()> failed,
                            std::function<std::function<std::optional<T>()>()> probe,
                            std::function<void(T&)> refill);
// Marks a timer as made by readAgainWhileShown.
void markReadsAgain(QTimer* follower);
// A timer made by readAgainWhileShown.
bool readsAgainWhileShown(const QTimer* follower);

template <class T>
QTimer* readAgainWhileShown(QWidget* shown, WorkerId id, const QString& name, int intervalMs,
                            std::function<bool()> failed,
                            std::function<std::function<std::optional<T>()>()> probe,
                            std::function<void(T&)> refill) {
    auto* reads = new WindowRead(shown, std::move(id));
    QTimer* follower = platform::followWhileShown(
        shown, intervalMs, name,
        [reads, failed = std::move(failed), probe = std::move(probe), refill = std::move(refill)] {
            if (!failed()) return;
            std::function<std::optional<T>()> read = probe();
            if (!read) return;
            reads->start<std::optional<T>>(std::move(read),
                                           [failed, refill](std::optional<T>& answer) {
                                               if (answer && failed()) refill(*answer);
                                           },
                                           WindowRead::Start::IfIdle);
        });
    markReadsAgain(follower);
    return follower;
}

} // namespace workers
