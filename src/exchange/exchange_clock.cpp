#include "exchange/exchange_clock.h"

#include <QTimeZone>
#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace exchange {

namespace {

// At most this many readings of each kind are kept (the oldest go first).
constexpr qsizetype kKept = 512;

qint64 ms(const QDateTime& t) { return t.toMSecsSinceEpoch(); }

// How far `r` lies outside [lower, upper] (either may be missing); 0 or less: within.
qint64 outside(const ClockReading& r, const std::optional<qint64>& lower, const std::optional<qint64>& upper) {
    qint64 gap = std::numeric_limits<qint64>::min();
    if (upper) gap = std::max(gap, r.lowerMs - *upper);
    if (lower && r.upperMs) gap = std::max(gap, *lower - *r.upperMs);
    return gap;
}

// The bounds of the readings taken on the same side of every step as `at`.
void bound(const QList<ClockReading>& readings, const platform::Instant& at, qint64 toleranceMs,
           std::optional<qint64>& lower, std::optional<qint64>& upper) {
    for (const ClockReading& r : readings) {
        if (!NoStepBetween(r.at, at, toleranceMs)) continue;
        lower = lower ? std::max(*lower, r.lowerMs) : r.lowerMs;
        if (r.upperMs) upper = upper ? std::min(*upper, *r.upperMs) : *r.upperMs;
    }
}

// Whether `r` is recent as of `now`: not older than the memory on the
// monotonic clock (nor noted later than `now` by more than the tolerance).
bool recent(const ClockReading& r, const platform::Instant& now, const ExchangeClock::Rules& rules) {
    const qint64 age = r.at.msTo(now);
    return age <= rules.memoryMs && age >= -rules.toleranceMs;
}

// A reading whose request left before a step of the wall clock and whose
// answer came after it: which side its bounds belong to cannot be told.
bool acrossAStep(const ClockReading& r, const ExchangeClock::Rules& rules) {
    return r.leftAt.isValid() && !NoStepBetween(r.leftAt, r.at, rules.toleranceMs);
}

} // namespace

bool NoStepBetween(const platform::Instant& a, const platform::Instant& b, qint64 toleranceMs) {
    return a.isValid() && b.isValid() && qAbs(a.wallLessMonoMs() - b.wallLessMonoMs()) <= toleranceMs;
}

ClockReading DateReading(const QDateTime& date, const platform::Instant& leftAt, const platform::Instant& arrivedAt) {
    if (!date.isValid() || !leftAt.isValid() || !arrivedAt.isValid()) return {};
    return {ms(date) - arrivedAt.monoMs, ms(date) + 1000 - leftAt.monoMs, arrivedAt, leftAt};
}

ClockReading SeenOrderReading(const QDateTime& createdAt, const platform::Instant& arrivedAt) {
    if (!createdAt.isValid() || !arrivedAt.isValid()) return {};
    return {ms(createdAt) - arrivedAt.monoMs, std::nullopt, arrivedAt};
}

ClockReading PlacedOrderReading(const QDateTime& createdAt, const platform::Instant& leftAt,
                                const platform::Instant& arrivedAt) {
    if (!createdAt.isValid() || !leftAt.isValid() || !arrivedAt.isValid()) return {};
    return {ms(createdAt) - arrivedAt.monoMs, ms(createdAt) - leftAt.monoMs, arrivedAt, leftAt};
}

void ExchangeClock::forget(const platform::Instant& now, const Rules& rules) {
    dates_.removeIf([&](const ClockReading& r) { return !recent(r, now, rules); });
    orders_.removeIf([&](const ClockReading& r) { return !recent(r, now, rules); });
    while (dates_.size() > kKept) dates_.removeFirst();
    while (orders_.size() > kKept) orders_.removeFirst();
}

bool ExchangeClock::noteDate(const ClockReading& reading, const Rules& rules) {
    if (!reading.isValid() || acrossAStep(reading, rules)) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    forget(reading.at, rules);
    std::optional<qint64> lower, upper;
    bound(dates_, reading.at, rules.toleranceMs, lower, upper);
    bound(orders_, reading.at, rules.toleranceMs, lower, upper);
    const qint64 gap = outside(reading, lower, upper);
    if (gap > 0) {
        if (gap > rules.toleranceMs) disagreedAt_ = reading.at;
        return false;
    }
    dates_.append(reading);
    return true;
}

void ExchangeClock::noteOrder(const ClockReading& reading, const Rules& rules) {
    if (!reading.isValid() || acrossAStep(reading, rules)) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    forget(reading.at, rules);
    // The exchange's own times are the reference: a Date it contradicts goes.
    dates_.removeIf([&](const ClockReading& date) {
        if (!NoStepBetween(date.at, reading.at, rules.toleranceMs)) return false;
        const qint64 gap = outside(date, reading.lowerMs, reading.upperMs);
        if (gap > rules.toleranceMs) disagreedAt_ = reading.at;
        return gap > 0;
    });
    std::optional<qint64> lower, upper;
    bound(orders_, reading.at, rules.toleranceMs, lower, upper);
    if (outside(reading, lower, upper) > rules.toleranceMs) disagreedAt_ = reading.at;
    orders_.append(reading);
}

ClockBounds ExchangeClock::bounds(const platform::Instant& now, const Rules& rules) const {
    ClockBounds out;
    out.at = now;
    out.toleranceMs = rules.toleranceMs;
    if (!now.isValid()) return out;
    const std::lock_guard<std::mutex> lock(mutex_);
    QList<ClockReading> counting;
    bool stepped = false;  // a recent reading was taken on the other side of a step
    for (const QList<ClockReading>* kind : {&dates_, &orders_})
        for (const ClockReading& r : *kind) {
            if (!recent(r, now, rules)) continue;
            if (NoStepBetween(r.at, now, rules.toleranceMs)) counting << r;
            else stepped = true;
        }
    bound(counting, now, rules.toleranceMs, out.lowerMs, out.upperMs);
    out.disagree = (disagreedAt_.isValid() && qAbs(disagreedAt_.msTo(now)) <= rules.memoryMs) ||
                   (out.lowerMs && out.upperMs && *out.lowerMs - *out.upperMs > rules.toleranceMs) ||
                   (stepped && !out.upperMs);
    return out;
}

QDateTime EarliestCreation(const platform::Instant& sentAt, const ClockBounds& bounds, int toleranceS) {
    if (!sentAt.isValid() || !bounds.upperMs || !bounds.place(sentAt)) return {};
    return QDateTime::fromMSecsSinceEpoch(sentAt.monoMs + *bounds.upperMs - 1000 * qint64(std::max(0, toleranceS)),
                                          QTimeZone::utc());
}

QDateTime LatestCreation(const platform::Instant& endedAt, const ClockBounds& bounds) {
    if (!endedAt.isValid() || !bounds.upperMs || !bounds.place(endedAt)) return {};
    return QDateTime::fromMSecsSinceEpoch(endedAt.monoMs + *bounds.upperMs, QTimeZone::utc());
}

QDateTime ExchangeNow(const ClockBounds& bounds) {
    if (!bounds.upperMs) return {};
    const platform::Instant now = bounds.at.isValid() ? bounds.at : platform::ReadClocks();
    return QDateTime::fromMSecsSinceEpoch(now.monoMs + *bounds.upperMs, QTimeZone::utc());
}

} // namespace exchange
