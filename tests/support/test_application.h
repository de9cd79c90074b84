#pragma once
// The application object of the test programs: a QApplication that counts
// how deep the window thread is in delivering events. A step that acts on a
// window from inside its modal loop waits until that loop delivers its event
// directly, not from inside one of the window's own handlers that lets events
// run meanwhile (a showing that processes events, a wait for an answer).
// While it lives, the guard (support/guard.h) watches the tests: a modal run
// or a wait that outlasts its step fails the test instead of hanging.
#include <QApplication>

namespace testing_support {

class TestApplication final : public QApplication {
public:
    TestApplication(int& argc, char** argv);
    ~TestApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
    // Events being delivered on the calling thread right now, one inside
    // another; -1 when the running application is not a TestApplication.
    static int depth();
};

} // namespace testing_support
