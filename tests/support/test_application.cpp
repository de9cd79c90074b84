#include "support/test_application.h"

namespace testing_support {

namespace {
thread_local int delivering = 0;
}

bool TestApplication::notify(QObject* receiver, QEvent* event) {
    ++delivering;
    struct Leave {
        ~Leave() { --delivering; }
    } leave;
    return QApplication::notify(receiver, event);
}

int TestApplication::depth() { return dynamic_cast<TestApplication*>(QCoreApplication::instance()) ? delivering : -1; }

} // namespace testing_support
