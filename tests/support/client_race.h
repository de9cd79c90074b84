#pragma once
// Two clients of one investor at one guarded write, on one database.
//
// Client A (the calling thread, connection manager `first`) runs its write
// and stops right after its check passed, before its next statement, until
// client B (a thread of its own with a connection manager of its own) has
// run its check too, waits for A's lock, or is done; then A goes on. So both
// clients pass the check before either writes, unless the check holds off the
// second one: a check read in the writing transaction (guarded) makes B wait
// for A's lock and then find A's row, while a check made apart from its write
// lets both pass.
//
// Nothing here waits without an end: a side that is not reached in time is
// reported as a failure naming what it waited for, and the race goes on.
#include "core/database.h"
#include "support/guard.h"
#include "support/test_database.h"
#include "support/threads.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace testing_support {

// Where client A stops: before the statement that follows the `nth`
// statement starting with `after` (its check); with `after` empty, before the
// first statement that starts with `at` (a write that holds its check in
// itself).
struct RaceStop {
    QString after;
    QString at;
    int nth = 1;
};

// One side of the race: its connection manager (configured for the test's
// database, its working connections opened on the side's own thread).
struct RaceClient {
    db::Database& database;
    bool first;   // A (the calling thread) or B
};

template <class R>
struct RaceResult {
    R a{}, b{};
    bool aStopped = false;     // A reached its stop with its check passed
    bool bWaitedForA = false;  // B's statement waited for A's lock
};

// How long one side waits for the other before the race reports it: half
// the tests' step limit (so the guard's watchdog never finds the window
// thread, where A waits, standing still).
inline std::chrono::milliseconds raceStepLimit() { return std::chrono::milliseconds(stepLimitMs() / 2); }

template <class R>
RaceResult<R> raceOfTwoClients(const TestDatabase& fixture, const RaceStop& stop,
                               const std::function<R(RaceClient&)>& write,
                               const std::source_location& where = std::source_location::current()) {
    const Step race(QStringLiteral("the race of two clients"), where);
    const std::chrono::milliseconds limit = raceStepLimit();
    db::Database first, second;
    fixture.configure(first);
    fixture.configure(second);
    first.OpenWorkingConnections();
    std::mutex m;
    std::condition_variable changed;
    bool aStopped = false, aDone = false, bWaits = false, bDone = false;
    int checks = 0;   // statements of A that started with stop.after
    bool stopNext = false;
    auto starts = [](const QString& sql, const QString& prefix) {
        return !prefix.isEmpty() && sql.startsWith(prefix, Qt::CaseInsensitive);
    };
    first.setStatementObserver([&](const QString& sql, int) {
        std::unique_lock l(m);
        const bool here = stop.after.isEmpty() ? starts(sql, stop.at) : stopNext;
        stopNext = starts(sql, stop.after) && ++checks == stop.nth;
        if (aStopped || !here) return;
        aStopped = true;
        changed.notify_all();
        if (!changed.wait_for(l, limit, [&] { return bWaits || bDone; }))
            ADD_FAILURE() << "client B neither waited for A's lock nor ended while A stood before: "
                          << sql.toStdString();
    });
    RaceResult<R> out;
    QThread* b = startThread([&] {
        // B waits for A's lock through the hooks of its thread: they say when.
        second.setLockWait({[&] {
                                std::lock_guard l(m);
                                bWaits = true;
                                changed.notify_all();
                            },
                            {},
                            {}});
        second.OpenWorkingConnections();
        {
            std::unique_lock l(m);
            if (!changed.wait_for(l, limit, [&] { return aStopped || aDone; }))
                ADD_FAILURE() << "client A never reached its stop";
        }
        RaceClient client{second, false};
        try {
            out.b = write(client);
        } catch (const db::DbError& e) {
            ADD_FAILURE() << "B: " << e.message().toStdString();
        }
        second.releaseConnections();
        second.setLockWait({});
        std::lock_guard l(m);
        bDone = true;
        changed.notify_all();
    });
    RaceClient client{first, true};
    try {
        out.a = write(client);
    } catch (const db::DbError& e) {
        ADD_FAILURE() << "A: " << e.message().toStdString();
    }
    {
        std::lock_guard l(m);
        aDone = true;
        changed.notify_all();
    }
    // B may hand work to the window thread (this one): it is served meanwhile.
    if (!joinThread(b, int(2 * limit.count()), true)) {
        // B still runs on this frame's variables: nothing can go on safely.
        std::fprintf(stderr, "client B of the race did not end; the test program stops here\n");
        std::abort();
    }
    first.setStatementObserver(nullptr);
    first.releaseConnections();
    std::lock_guard l(m);
    out.aStopped = aStopped;
    out.bWaitedForA = bWaits;
    return out;
}

} // namespace testing_support
