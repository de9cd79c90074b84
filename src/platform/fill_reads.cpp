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

} // namespace platform
