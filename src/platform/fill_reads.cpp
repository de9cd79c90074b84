#include "platform/fill_reads.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace platform {

namespace {
// The fill running on this thread (its view), if any.
thread_local QString runningView;
thread_local bool running = false;

QMutex& readsLock() {
    static QMutex lock;
    return lock;
}
QStringList& reads() {
    static QStringList list;
    return list;
}

// The follow pass running on this thread (its timer), if any.
thread_local QString runningPass;
thread_local bool passRunning = false;
QStringList& passReads() {
    static QStringList list;
    return list;
}
} // namespace

FillRunning::FillRunning(const QString& view) : outer_(runningView), hadOuter_(running) {
    runningView = view;
    running = true;
}

FillRunning::~FillRunning() {
    runningView = std::move(outer_);
    running = hadOuter_;
}

QString fillRunning() { return running ? (runningView.isEmpty() ? QStringLiteral("(unnamed view)") : runningView) : QString(); }

void readInFill(const QString& what) {
    if (!running) return;
    const QString line = fillRunning() + QStringLiteral(": ") + what;
    qWarning().noquote() << "A read made inside a fill (a window's fill reads nothing; its read reads):" << line;
    const QMutexLocker locker(&readsLock());
    reads() << line;
}

QStringList readsMadeInFill() {
    const QMutexLocker locker(&readsLock());
    return reads();
}

QStringList takeReadsMadeInFill() {
    const QMutexLocker locker(&readsLock());
    return std::exchange(reads(), {});
}

FollowPassRunning::FollowPassRunning(const QString& timer) : outer_(runningPass), hadOuter_(passRunning) {
    runningPass = timer;
    passRunning = true;
}

FollowPassRunning::~FollowPassRunning() {
    runningPass = std::move(outer_);
    passRunning = hadOuter_;
}

QString followPassRunning() {
    return passRunning ? (runningPass.isEmpty() ? QStringLiteral("(unnamed timer)") : runningPass) : QString();
}

void readInFollowPass(const QString& what) {
    if (!passRunning) return;
    const QString line = followPassRunning() + QStringLiteral(": ") + what;
    qWarning().noquote() << "A read made on the window thread by a follower's pass (it reads off the window thread):"
                         << line;
    const QMutexLocker locker(&readsLock());
    passReads() << line;
}

QStringList readsMadeInFollowPass() {
    const QMutexLocker locker(&readsLock());
    return passReads();
}

QStringList takeReadsMadeInFollowPass() {
    const QMutexLocker locker(&readsLock());
    return std::exchange(passReads(), {});
}

void noteRead(const QString& what) {
    if (running) readInFill(what);
    if (passRunning) readInFollowPass(what);
}

} // namespace platform
