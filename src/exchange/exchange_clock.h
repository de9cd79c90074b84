#pragma once
// The exchange's clock as this client sees it: bounds on the difference
// between the exchange's clock and this client's (the exchange's less the
// client's, in milliseconds). An order is created on the exchange's clock;
// the client's send time is on its own. Only through this difference can a
// look-up, or a check of an answer, tell an order created before the send
// from the order sent.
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
// clock says so, and a look-up takes nothing.
#include <QDateTime>
#include <QList>

#include <mutex>
#include <optional>

namespace exchange {

// What one answer tells of the difference: at least `lowerMs`, at most
// `upperMs` (none: no bound from above). `at`: the client's clock when the
// answer arrived. Invalid (no `at`) when a time it needs is missing.
struct ClockReading {
    qint64 lowerMs = 0;
    std::optional<qint64> upperMs;
    QDateTime at;
    bool isValid() const { return at.isValid(); }
};

// An answer whose Date header read `date` (the exchange's clock stood
// within [date, date + 1 s) when it made the answer) to a request that left
// at `leftAt` and whose answer arrived at `arrivedAt`, both on this client's
// clock: the difference lies within [date - arrivedAt, date + 1 s - leftAt].
ClockReading DateReading(const QDateTime& date, const QDateTime& leftAt, const QDateTime& arrivedAt);
// An order created at `createdAt` (the exchange's clock) that an answer
// arriving at `arrivedAt` named: it stood then, so the difference is at
// least createdAt - arrivedAt.
ClockReading SeenOrderReading(const QDateTime& createdAt, const QDateTime& arrivedAt);
// An order this client placed, whose request left at `leftAt` and whose
// answer, naming it as this order, arrived at `arrivedAt`: the exchange
// created it in between, so the difference lies within
// [createdAt - arrivedAt, createdAt - leftAt].
ClockReading PlacedOrderReading(const QDateTime& createdAt, const QDateTime& leftAt, const QDateTime& arrivedAt);

// The tightest bounds the recent readings the clock took give (none: no
// reading gave one), and whether recent readings disagreed on the difference
// by more than the tolerance (a Date header not taken or dropped, or orders'
// times at odds with each other).
struct ClockBounds {
    std::optional<qint64> lowerMs, upperMs;
    bool disagree = false;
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
    // disagreement the clock remembers. Returns whether it was taken.
    bool noteDate(const ClockReading& reading, const Rules& rules);
    // A reading from the exchange's own order times: always taken. Date
    // readings it contradicts are dropped (by more than the tolerance: a
    // disagreement); order readings it contradicts by more than the
    // tolerance are a disagreement.
    void noteOrder(const ClockReading& reading, const Rules& rules);
    // As of the client's clock `now`: readings older than the memory, or
    // noted later than `now` by more than the tolerance (the client's clock
    // was set back), no longer count; a disagreement counts within the
    // memory of `now`.
    ClockBounds bounds(const QDateTime& now, const Rules& rules) const;

private:
    void forget(const QDateTime& now, const Rules& rules);
    mutable std::mutex mutex_;
    QList<ClockReading> dates_, orders_;
    QDateTime disagreedAt_;  // the latest disagreement, on the client's clock
};

// The earliest time, on the exchange's clock, at which the exchange can have
// created an order this client sent at `sentAt` (its own clock just before
// the order left): the send moved by the upper bound of the difference, so
// never earlier than it can have been, less `toleranceS` seconds; while the
// clock has no upper bound, the send less `marginS` seconds. Negative
// seconds count as 0. UTC.
QDateTime EarliestCreation(const QDateTime& sentAt, const ClockBounds& bounds, int toleranceS, int marginS);
// The latest time, on the exchange's clock, at which the exchange can have
// created an order whose call ended at `endedAt` (the client's clock when its
// answer arrived or the client stopped waiting) before that call ended: the
// end moved by the upper bound of the difference. Invalid (no end) without
// an end or an upper bound. UTC.
QDateTime LatestCreation(const QDateTime& endedAt, const ClockBounds& bounds);

} // namespace exchange
