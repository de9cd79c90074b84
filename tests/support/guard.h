#pragma once
// The guard of the test programs: a test that cannot finish fails with a
// message naming where it stands, instead of hanging until CTest's time-out.
//
// A test moves in steps: each wait (waitUntil, joinThread), each input of
// window_input.h (click, key, type, ...), each modal run of the fake seams and
// each turn of the scripted investor inside one is a Step, named with its
// place in the test's source. On the window thread some step must begin or
// end at least once within the step limit (stepLimitMs()). When none does:
//  - modal windows still running (platform::ModalRunWindows(), the runs of
//    the fake seams) are ended, the innermost first, and the test fails
//    naming them and the steps it stood in; this is done from the window
//    thread's own event loop, which a modal run waiting for input runs;
//  - a wait whose own time is longer than the limit ends at the limit and
//    fails the test, naming itself;
//  - when even that does not end the stand-still (the window thread blocked
//    on a lock, a loop that never lets a step end), a watchdog thread prints
//    the test, its steps and the modal windows running, and ends the test
//    program with exit code 1, an eighth of the limit (at least a second)
//    later.
//
// The limit is one value: 40 s times the build's slowdown, the value of the
// environment variable QM_TEST_SLOWDOWN when set, otherwise the build's own
// (1; 8 for the address sanitizer build, 20 for the thread sanitizer build),
// well under CTest's time-out of the build.
#include "platform/named_waits.h"
#include <QString>

#include <source_location>

class QDialog;

namespace testing {
class TestEventListener;
}

namespace testing_support {

// The step limit in milliseconds.
int stepLimitMs();

// The guard's own tests: the limit is `ms` while this lives.
class ShortStepLimit {
public:
    explicit ShortStepLimit(int ms);
    ~ShortStepLimit();
    ShortStepLimit(const ShortStepLimit&) = delete;
    ShortStepLimit& operator=(const ShortStepLimit&) = delete;

private:
    int before_;
};

// One step of the test, from its construction to its destruction. Counted
// on the window thread only; made on another thread it does nothing.
class Step {
public:
    // `what` names the step ("the click on Form73.Label5"), `where` is its
    // place in a test's source.
    Step(QString what, const std::source_location& where);
    // A step with no place of its own; `run`: the step is the modal run of
    // this dialog (the guard ends it when the test stands still).
    explicit Step(QString what, QDialog* run = nullptr);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    // For a wait of `waitMs` that is this step: when that is longer than the
    // limit and the step has lasted longer, fails the test naming the step,
    // and returns true (the wait ends here).
    bool endsAtLimit(int waitMs) const;

private:
    void begin(QDialog* run);
    // A step is the test's own, never a window's: what it reads itself is
    // not watched (platform/named_waits.h); an event it delivers or lets run
    // is, outside any wait of the code it runs in.
    platform::NotTheWindows testsOwn_;
    platform::LoopRuns loops_;
    bool counted_ = false;
    qint64 began_ = 0;
    QString what_;
    const char* file_ = nullptr;
    int line_ = 0;
};

// The test, its steps and the modal windows running, for failure messages.
QString whereTheTestStands();

// Starts the guard on the window thread of the running application (its
// timer and the watchdog thread); stopGuard ends the watchdog. The test
// application does both.
void startGuard();
void stopGuard();
// A listener that tells the guard which test runs (the test main appends it;
// GoogleTest owns it).
::testing::TestEventListener* newGuardListener();

} // namespace testing_support
