#include "support/test_application.h"

#include "support/guard.h"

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
    return QApplication::notify(receiver, event);
}

int TestApplication::depth() { return dynamic_cast<TestApplication*>(QCoreApplication::instance()) ? delivering : -1; }

} // namespace testing_support
