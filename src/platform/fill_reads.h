#pragma once
// A window's fill reads nothing. The fill of a grid or list (the follower's
// reload(), refill() and quietly(), platform/current_row.h) only puts into
// its rows what the window's read brought: every read the rows need (a
// database statement, an exchange call) is made by that read, under its
// note, so that a read that fails keeps the rows and the row chosen, marked
// and said (platform/read_state.h). A fill that reads for itself shows a
// failure as rows gone, with nothing said.
//
// The follower marks each fill on the thread that runs it (FillRunning);
// the layers that read (core's statements, the exchange client's calls) ask
// fillRunning() before each read, and one made inside a fill is written to
// the diagnostic output and kept (readsMadeInFill()); the test main fails
// the test that ran such a window.
#include <QString>
#include <QStringList>

#include "platform/named_waits.h"

namespace platform {

namespace detail {
// What runs on one thread of one kind (a fill, a pass): its name, whether one runs.
struct Running {
    QString name;
    bool on = false;
};
// Marks `running` with `name` while it lives; marks nest.
class RunMark {
public:
    RunMark(Running& running, const QString& name);
    ~RunMark();
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;

private:
    Running& running_;
    QString outer_;
    bool hadOuter_;
};
Running& fillOnThisThread();
Running& passOnThisThread();
} // namespace detail

// A fill of `view` (its window and view by object name, "Form82.StringGrid1")
// runs on this thread while the object lives; fills may nest.
class FillRunning : public detail::RunMark {
public:
    explicit FillRunning(const QString& view) : RunMark(detail::fillOnThisThread(), view) {}
};

// The view whose fill runs on this thread (the innermost); empty when none.
QString fillRunning();

// A read made on this thread: `what` says which ("a database statement:
// select ...", "an exchange call: GET /v3/currencies"). Inside a fill it is
// written to the diagnostic output and kept; outside one nothing happens.
void readInFill(const QString& what);

// The reads made inside fills since the last take, one line each: the view
// whose fill made it and the read ("Form82.StringGrid1: an exchange call:
// GET /v3/currencies").
QStringList readsMadeInFill();
// The same, emptying the list.
QStringList takeReadsMadeInFill();

// A follower or periodic pass (a timer of followWhileShown,
// platform/read_state.h) never waits on the exchange on the window thread
// either: it starts its reads off it (workers::WindowRead) and applies what
// they answered. The timer marks each pass on the window thread
// (FollowPassRunning), and so does a window read (core/window_read.h) the
// apply of each answer; an exchange call made while one runs (the exchange
// client asks followPassRunning()) is written to the diagnostic output and
// kept (readsMadeInFollowPass()); the test main fails the test that ran
// such a window.
class FollowPassRunning : public detail::RunMark {
public:
    explicit FollowPassRunning(const QString& timer) : RunMark(detail::passOnThisThread(), timer) {}
};

// The timer whose pass runs on this thread ("Form77.FollowTimer"); empty when none.
QString followPassRunning();
// A read made on this thread: inside a pass it is written to the diagnostic
// output and kept; outside one nothing happens.
void readInFollowPass(const QString& what);
// The reads made inside passes since the last take ("Form77.FollowTimer: an
// exchange call: GET /v3/markets/tickers"), and the same emptying the list.
QStringList readsMadeInFollowPass();
QStringList takeReadsMadeInFollowPass();

// The checks above, and the window thread's named waits
// (platform/named_waits.h), for one read.
void noteRead(const QString& what);

} // namespace platform
