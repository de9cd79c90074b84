#pragma once
// The exchange's clock as this client sees it: bounds on the difference
// between the exchange's clock and this client's monotonic clock (the
// exchange's time less the client's monotonic time, in milliseconds). An
// order is created on the exchange's clock; the client keeps its send as a
// reading of both of its clocks (platform::Instant). Only through this
// difference can a look-up, or a check of an answer, tell an order created
// before the send from the order sent.
//
// Every answer bounds the difference from both sides: the exchange made it
// after its request left and before it arrived, so its Date header (whole
// seconds), less the arrival, is at most the difference, and that Date plus
// its whole second, less the time the request left, at least it. A late
// answer (held on the way) widens its own bounds; it never narrows the
// others'. The exchange's own times bound it too: an order an answer lists
// stood before that answer arrived, and an order this client placed was
// created between its request leaving and its answer arriving. Those are the
// reference: a Date header they contradict (an intermediary that rewrites
// it, a stale cache) is dropped, and one that lies outside what the recent
// answers give is not taken. While recent readings disagree like that, the
// clock says so, and a look-up takes nothing. Only an upper bound places a
// send on the exchange's clock (an order created before it is then never
// taken for it); the client's wall clock bounds nothing: with no Date
// header and no order this client placed among the recent readings, no
// send is placed, and a look-up takes nothing either.
//
// A reading's age is measured on the monotonic clock, so that no step of
// the wall clock ages or rejuvenates it. A step of the wall clock against
// the monotonic one (by more than the tolerance) cannot be told from the
// monotonic clock standing still while the machine slept: the readings
// taken before it no longer count, and while readings before it are recent
// and none after it gives an upper bound, the clock disagrees. A time on
// either side of a step is never placed by readings taken on the other.
#include "platform/seams.h"

#include <QDateTime>
#include <QList>

#include <mutex>
#include <optional>

namespace exchange {

// What one answer tells of the difference: at least `lowerMs`, at most
// `upperMs` (none: no bound from above). `at`: the client's clocks when the
// answer arrived; `leftAt`: when its request left (invalid when the reading
// does not depend on it). Invalid (no `at`) when a time it needs is missing.
struct ClockReading {
    qint64 lowerMs = 0;
    std::optional<qint64> upperMs;
    platform::Instant at;
    platform::Instant leftAt{};
    bool isValid() const { return at.isValid(); }
};

// An answer whose Date header read `date` (the exchange's clock stood
// within [date, date + 1 s) when it made the answer) to a request that left
// at `leftAt` and whose answer arrived at `arrivedAt`, both on this client's
// clocks: the difference lies within [date - arrivedAt, date + 1 s - leftAt].
ClockReading DateReading(const QDateTime& date, const platform::Instant& leftAt, const platform::Instant& arrivedAt);
// An order created at `createdAt` (the exchange's clock) that an answer
// arriving at `arrivedAt` named: it stood then, so the difference is at
// least createdAt - arrivedAt.
ClockReading SeenOrderReading(const QDateTime& createdAt, const platform::Instant& arrivedAt);
// An order this client placed, whose request left at `leftAt` and whose
// answer, naming it as this order, arrived at `arrivedAt`: the exchange
// created it in between, so the difference lies within
// [createdAt - arrivedAt, createdAt - leftAt].
ClockReading PlacedOrderReading(const QDateTime& createdAt, const platform::Instant& leftAt,
                                const platform::Instant& arrivedAt);

// Whether no step of the wall clock against the monotonic one larger than
// `toleranceMs` lies between the readings `a` and `b` (false when either is
// missing).
bool NoStepBetween(const platform::Instant& a, const platform::Instant& b, qint64 toleranceMs);

// The tightest bounds the recent readings the clock took give (none: no
// reading gave one), and whether recent readings disagreed on the difference
// by more than the tolerance (a Date header not taken or dropped, orders'
// times at odds with each other, or a step of the wall clock that no reading
// since bounds). `at`: the client's clocks they are for; `toleranceMs`: the
// step they allow between a time they place and `at`.
struct ClockBounds {
    std::optional<qint64> lowerMs, upperMs;
    bool disagree = false;
    platform::Instant at{};
    qint64 toleranceMs = 0;
    // Whether they can place `t` on the exchange's clock: no step lies
    // between `t` and `at` (bounds without `at` place any time).
    bool place(const platform::Instant& t) const { return !at.isValid() || NoStepBetween(t, at, toleranceMs); }
};

// Each client context holds one (its exchange caches); any thread may use it.
class ExchangeClock {
public:
    struct Rules {
        qint64 toleranceMs = 3000;  // [exchange] order_time_tolerance_s
        qint64 memoryMs = 600000;   // [exchange] clock_memory_s
    };
    // A Date header's reading: taken unless it lies outside the bounds of
    // the recent readings; when by more than the tolerance, that is a
    // disagreement the clock remembers. One across a step of the wall clock
    // (its request left before, its answer came after) is not taken.
    // Returns whether it was taken.
    bool noteDate(const ClockReading& reading, const Rules& rules);
    // A reading from the exchange's own order times: taken unless it lies
    // across a step of the wall clock. Date readings it contradicts are
    // dropped (by more than the tolerance: a disagreement); order readings it
    // contradicts by more than the tolerance are a disagreement.
    void noteOrder(const ClockReading& reading, const Rules& rules);
    // As of the client's clocks `now`: readings older than the memory on the
    // monotonic clock, or taken on the other side of a step of the wall
    // clock, no longer count; a disagreement counts within the memory of
    // `now`, and so does a step while no reading since gives an upper bound.
    ClockBounds bounds(const platform::Instant& now, const Rules& rules) const;

private:
    void forget(const platform::Instant& now, const Rules& rules);
    mutable std::mutex mutex_;
    QList<ClockReading> dates_, orders_;
    platform::Instant disagreedAt_;  // the latest disagreement
};

// The earliest time, on the exchange's clock, at which the exchange can have
// created an order this client sent at `sentAt` (its clocks just before the
// order left): the send moved by the upper bound of the difference, so
// never earlier than it can have been, less `toleranceS` seconds (negative
// counts as 0). Invalid when nothing places the send on the exchange's
// clock: no upper bound (no Date header, no order this client placed among
// the recent readings; the client's wall clock is no bound on the
// exchange's), or a step of the wall clock lies between. UTC.
QDateTime EarliestCreation(const platform::Instant& sentAt, const ClockBounds& bounds, int toleranceS);
// The latest time, on the exchange's clock, at which the exchange can have
// created an order whose call ended at `endedAt` (the client's clocks when
// its answer arrived or the client stopped waiting) before that call ended:
// the end moved by the upper bound of the difference. Invalid (no end)
// without an end or an upper bound, or when the bounds cannot place the end.
// UTC.
QDateTime LatestCreation(const platform::Instant& endedAt, const ClockBounds& bounds);
// The exchange's clock now, as `bounds` place their own moment: moved by the
// upper bound. Invalid without one (the wall clock is no bound). UTC.
QDateTime ExchangeNow(const ClockBounds& bounds);

} // namespace exchange
