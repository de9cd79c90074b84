#include "support/test_application.h"

#include "support/guard.h"

#include "platform/named_waits.h"

#include <QThread>
#include <optional>

namespace testing_support {

namespace {
thread_local int delivering = 0;
}

TestApplication::TestApplication(int& argc, char** argv) : QApplication(argc, argv) { startGuard(); }

TestApplication::~TestApplication() { stopGuard(); }

bool TestApplication::notify(QObject* receiver, QEvent* event) {
    ++delivering;
    struct Leave {
        ~Leave() { --delivering; }
    } leave;
    // Each event the window thread delivers is watched for a wait outside a
    // named wait (platform/named_waits.h).
    std::optional<platform::EventDelivery> delivery;
    if (QThread::currentThread() == thread()) delivery.emplace(receiver, event);
    return QApplication::notify(receiver, event);
}

int TestApplication::depth() { return dynamic_cast<TestApplication*>(QCoreApplication::instance()) ? delivering : -1; }

} // namespace testing_support
