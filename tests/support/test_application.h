#pragma once
// The application object of the test programs: a QApplication that counts
// how deep the window thread is in delivering events. A step that acts on a
// window from inside its modal loop waits until that loop delivers its event
// directly, not from inside one of the window's own handlers that lets events
// run meanwhile (a showing that processes events, a wait for an answer).
// While it lives, the guard (support/guard.h) watches the tests: a modal run
// or a wait that outlasts its step fails the test instead of hanging.
//
// It watches every input the window thread takes for a wait outside a named
// wait (platform/named_waits.h): each event it delivers (notify), and each
// signal the test's own code emits there (QtCore's signal-spy callbacks): a
// button's click(), a box's setText, setChecked or setCurrentIndex called by
// a test run the window's handlers as a person's input does, inside a
// delivery named after the signal and its sender.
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
