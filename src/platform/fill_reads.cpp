/*
 * Marks, per thread, that a fill or a follower's pass is running, and records each read reported
 * under such a mark. RunMark sets the thread's Running entry and restores it, while keep() and
 * runningName() read that entry to decide whether to record and under which name. Both kinds go
 * through the same helpers and differ only in their Watch and their thread-local entry. The marks
 * belong to one thread, but the kept lines are shared by the whole process, under one lock.
 */
#include "platform/fill_reads.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace platform {

namespace {

// One kind of code that reads nothing on its thread: what runs on each
// thread, and the reads made inside it, kept for the test main.
struct Watch {
    const char* unnamed;  // the name said of one that gave none
    const char* warning;  // the diagnostic output's words before each read
    QStringList kept;
};

QMutex& readsLock() {
    static QMutex lock;
    return lock;
}

Watch& fills() {
    static Watch w{"(unnamed view)", "A read made inside a fill (a window's fill reads nothing; its read reads):", {}};
    return w;
}

Watch& passes() {
    static Watch w{"(unnamed timer)",
                   "A read made on the window thread by a follower's pass (it reads off the window thread):", {}};
    return w;
}

// An unnamed mark still yields text, so an empty result means only that nothing runs on this
// thread.
QString runningName(const detail::Running& running, const Watch& watch) {
    if (!running.on) return {};
    return running.name.isEmpty() ? QString::fromLatin1(watch.unnamed) : running.name;
}

void keep(const detail::Running& running, Watch& watch, const QString& what) {
    if (!running.on) return;
    const QString line = runningName(running, watch) + QStringLiteral(": ") + what;
    // Written before the lock is taken, so a message handler that calls back into these functions
    // cannot deadlock on the non-recursive mutex.
    qWarning().noquote() << watch.warning << line;
    const QMutexLocker locker(&readsLock());
    watch.kept << line;
}

QStringList kept(const Watch& watch) {
    const QMutexLocker locker(&readsLock());
    return watch.kept;
}

QStringList take(Watch& watch) {
    const QMutexLocker locker(&readsLock());
    // Copying and emptying happen under one lock, so a line added by another thread is either
    // returned here or left for the next take.
    return std::exchange(watch.kept, {});
}

} // namespace

namespace detail {

Running& fillOnThisThread() {
    thread_local Running running;
    return running;
}

Running& passOnThisThread() {
    thread_local Running running;
    return running;
}

// The outer name is copied before the body overwrites it. With A marked and B inside it, the entry
// reads B, then A again once B's mark ends, so marks must end in the reverse order of their start.
RunMark::RunMark(Running& running, const QString& name)
    : running_(running), outer_(running.name), hadOuter_(running.on) {
    running_.name = name;
    running_.on = true;
}

RunMark::~RunMark() {
    running_.name = std::move(outer_);
    running_.on = hadOuter_;
}

} // namespace detail

QString fillRunning() { return runningName(detail::fillOnThisThread(), fills()); }
void readInFill(const QString& what) { keep(detail::fillOnThisThread(), fills(), what); }
QStringList readsMadeInFill() { return kept(fills()); }
QStringList takeReadsMadeInFill() { return take(fills()); }

QString followPassRunning() { return runningName(detail::passOnThisThread(), passes()); }
void readInFollowPass(const QString& what) { keep(detail::passOnThisThread(), passes(), what); }
QStringList readsMadeInFollowPass() { return kept(passes()); }
QStringList takeReadsMadeInFollowPass() { return take(passes()); }

void noteRead(const QString& what) {
    readInFill(what);
    readInFollowPass(what);
    waitedOnWindowThread(what);
}

} // namespace platform
