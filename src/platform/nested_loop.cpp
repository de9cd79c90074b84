#include "platform/nested_loop.h"

#include "platform/named_waits.h"

#include <QTimer>

namespace platform {

int NestedLoop::exec(QEventLoop::ProcessEventsFlags flags) {
    const LoopRuns runs;
    return loop_.exec(flags);
}

void NestedLoop::quit() { loop_.quit(); }

void RunEventsFor(int ms, QEventLoop::ProcessEventsFlags flags) {
    if (ms <= 0) return;
    NestedLoop loop;
    const QObject pause;  // the end's context: gone with the loop, should the loop end otherwise
    QTimer::singleShot(ms, &pause, [&loop] { loop.quit(); });
    loop.exec(flags);
}

} // namespace platform
