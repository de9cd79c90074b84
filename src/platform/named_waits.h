#pragma once
// The window thread waits for the exchange or the database only in a named
// wait. An investor's typing, a search or filter over rows already read, a
// choice in a box or list, a share button, a tab, card or row change never
// wait: they use what the window's reads hold, or start a window read
// (core/window_read.h) whose answer shows only if it is the newest.
//
// The named waits are the one list below (namedWaits(), each with its
// reason; the README's list of what still waits is this list). Code that
// must wait says which one it is for as long as it waits:
//
//     const platform::NamedWait wait(platform::WaitFor::Opening);
//
// Every event the window thread delivers (the application's notify) is a
// delivery (EventDelivery): inside one, an exchange call, a database
// statement or a new connection made outside a named wait is written to the
// diagnostic output and kept (readsOutsideNamedWaits()); the test main fails
// the test that made it. An event the waiting code sends itself (a window it
// shows, closes or resizes) is delivered inside its wait. An event loop run
// inside a named wait (a modal window's, the busy window's, RunEvents) runs
// outside it (LoopRuns): the wait covers only the code that opened it, never
// what the investor does in the window it opened, nor a timer's pass.
//
// Code the window thread runs outside any delivery (the program's main
// before its loop, a test's own steps) is not a window's: nothing there is
// kept. Neither is what a test runs inside a delivery as its own step
// (NotTheWindows). A named wait opened there holds for what that code sends
// or emits, as in a delivery.
//
// Input a test drives itself, not through the window system, is a delivery
// too (TestInput): the test programs' application opens one for every signal
// the test's own code emits on the window thread (a button's click(), a box's
// setText, setChecked, setCurrentIndex: "a clicked() of Form93.Button1
// (QPushButton)"), and a test that calls a window's handler itself does so
// through testing_support::handled (support/window_input.h).
#include <QEvent>
#include <QEventLoop>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

class QObject;

namespace platform {

enum class WaitFor {
    Opening,          // a window's opening
    MarketChoice,     // the desk's choice of a market or quote
    FreshAnswer,      // a command that decides by a fresh answer
    Command,          // a command that writes, and the listing that shows what it wrote
    ConnectionCheck,  // the connection guard
    Session,          // the start of the program, a log-in and a log-out
};

struct NamedWaitKind {
    WaitFor kind;
    const char* name;    // as the diagnostic output and the README say it
    const char* reason;  // why the window thread waits there
};

// The one list of named waits.
const std::vector<NamedWaitKind>& namedWaits();
const NamedWaitKind& namedWait(WaitFor kind);

// The window thread may wait for `kind` while this lives (in the innermost
// delivery of this thread). Waits nest; the innermost names the wait.
class NamedWait {
public:
    explicit NamedWait(WaitFor kind);
    ~NamedWait();
    NamedWait(const NamedWait&) = delete;
    NamedWait& operator=(const NamedWait&) = delete;

private:
    const NamedWaitKind* outer_;
};

// The name of the wait open in this thread's innermost delivery; empty when
// none (or outside any delivery).
QString namedWaitOpen();

// One event delivered on the window thread; made by the application's
// notify on the window thread only. Deliveries nest: one begins inside the
// wait of the delivery it is sent from, or with no wait open when an event
// loop delivers it (LoopRuns).
class EventDelivery {
public:
    EventDelivery(QObject* receiver, QEvent* event);
    ~EventDelivery();
    EventDelivery(const EventDelivery&) = delete;
    EventDelivery& operator=(const EventDelivery&) = delete;
};

// An event loop runs on this thread while this lives (a modal window's run,
// events run while waiting): the events it delivers begin with no wait open.
class LoopRuns {
public:
    LoopRuns();
    ~LoopRuns();
    LoopRuns(const LoopRuns&) = delete;
    LoopRuns& operator=(const LoopRuns&) = delete;
};

// QCoreApplication::processEvents under LoopRuns: the window thread's way of
// letting events run inside its own code (a repaint, a wait that keeps
// windows painting).
void RunEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
void RunEvents(QEventLoop::ProcessEventsFlags flags, int maxMs);

// What a test runs inside a delivery as its own step (a scripted investor's
// turn inside a modal loop, its check of stored rows) is not the window's:
// nothing it reads is kept while this lives. An event it delivers to a
// window is a delivery of its own, watched again.
class NotTheWindows {
public:
    NotTheWindows();
    ~NotTheWindows();
    NotTheWindows(const NotTheWindows&) = delete;
    NotTheWindows& operator=(const NotTheWindows&) = delete;
};

// Whether the code running on this thread now is a test's own: outside any
// delivery, or a test's step inside one (NotTheWindows). What it drives
// itself is input (TestInput).
bool testDrivesNow();

// Input a test drives itself, watched as a delivered event while this lives:
// `what` names it ("a clicked() of", said before `sender`'s name; "the test's
// call at order_ticket_test.cpp:114" with no sender). It begins inside the
// named wait of the code it is driven from, or with none when a loop runs
// there, as an event sent from there does. The test programs' application
// makes one for each signal of the test's own code (beginTestInput, then
// endTestInput with what it returned as the signal's emission ends: the
// deliveries begun since end with it, also one whose end an exception skipped).
class TestInput {
public:
    TestInput(QObject* sender, QString what);
    ~TestInput();
    TestInput(const TestInput&) = delete;
    TestInput& operator=(const TestInput&) = delete;

private:
    std::size_t depth_;
};
std::size_t beginTestInput(QObject* sender, QString what);
void endTestInput(std::size_t depth);

// Whether this thread is inside a delivery with no named wait open, where a
// read would be kept.
bool waitWouldBeKept();

// A wait made on this thread: `what` says which ("an exchange call: GET
// /v3/markets/tickers", "a database statement: select ...", "a new database
// connection"). Inside a delivery outside a named wait it is written to the
// diagnostic output and kept, naming the delivery; elsewhere nothing happens.
void waitedOnWindowThread(const QString& what);

// The waits kept since the last take, one line each: the delivery that made
// it and the wait ("a key press to Form108.Edit1 (QLineEdit): an exchange
// call: GET /v3/markets/tickers"). The second form empties the list.
QStringList readsOutsideNamedWaits();
QStringList takeReadsOutsideNamedWaits();

} // namespace platform
