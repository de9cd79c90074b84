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
    QTimer ends;  // gone with the loop, should the loop end otherwise
    ends.setSingleShot(true);
    QObject::connect(&ends, &QTimer::timeout, [&loop] { loop.quit(); });
    ends.start(ms);
    loop.exec(flags);
}

} // namespace platform
