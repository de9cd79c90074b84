#include "exchange/exchange_clock.h"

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

void bound(const QList<ClockReading>& readings, std::optional<qint64>& lower, std::optional<qint64>& upper) {
    for (const ClockReading& r : readings) {
        lower = lower ? std::max(*lower, r.lowerMs) : r.lowerMs;
        if (r.upperMs) upper = upper ? std::min(*upper, *r.upperMs) : *r.upperMs;
    }
}

bool counts(const ClockReading& r, const QDateTime& now, const ExchangeClock::Rules& rules) {
    const qint64 age = ms(now) - ms(r.at);
    return age <= rules.memoryMs && age >= -rules.toleranceMs;
}

} // namespace

ClockReading DateReading(const QDateTime& date, const QDateTime& leftAt, const QDateTime& arrivedAt) {
    if (!date.isValid() || !leftAt.isValid() || !arrivedAt.isValid()) return {};
    return {ms(date) - ms(arrivedAt), ms(date) + 1000 - ms(leftAt), arrivedAt};
}

ClockReading SeenOrderReading(const QDateTime& createdAt, const QDateTime& arrivedAt) {
    if (!createdAt.isValid() || !arrivedAt.isValid()) return {};
    return {ms(createdAt) - ms(arrivedAt), std::nullopt, arrivedAt};
}

ClockReading PlacedOrderReading(const QDateTime& createdAt, const QDateTime& leftAt, const QDateTime& arrivedAt) {
    if (!createdAt.isValid() || !leftAt.isValid() || !arrivedAt.isValid()) return {};
    return {ms(createdAt) - ms(arrivedAt), ms(createdAt) - ms(leftAt), arrivedAt};
}

void ExchangeClock::forget(const QDateTime& now, const Rules& rules) {
    dates_.removeIf([&](const ClockReading& r) { return !counts(r, now, rules); });
    orders_.removeIf([&](const ClockReading& r) { return !counts(r, now, rules); });
    while (dates_.size() > kKept) dates_.removeFirst();
    while (orders_.size() > kKept) orders_.removeFirst();
}

bool ExchangeClock::noteDate(const ClockReading& reading, const Rules& rules) {
    if (!reading.isValid()) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    forget(reading.at, rules);
    std::optional<qint64> lower, upper;
    bound(dates_, lower, upper);
    bound(orders_, lower, upper);
    const qint64 gap = outside(reading, lower, upper);
    if (gap > 0) {
        if (gap > rules.toleranceMs) disagreedAt_ = reading.at;
        return false;
    }
    dates_.append(reading);
    return true;
}

void ExchangeClock::noteOrder(const ClockReading& reading, const Rules& rules) {
    if (!reading.isValid()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    forget(reading.at, rules);
    // The exchange's own times are the reference: a Date it contradicts goes.
    dates_.removeIf([&](const ClockReading& date) {
        const qint64 gap = outside(date, reading.lowerMs, reading.upperMs);
        if (gap > rules.toleranceMs) disagreedAt_ = reading.at;
        return gap > 0;
    });
    std::optional<qint64> lower, upper;
    bound(orders_, lower, upper);
    if (outside(reading, lower, upper) > rules.toleranceMs) disagreedAt_ = reading.at;
    orders_.append(reading);
}

ClockBounds ExchangeClock::bounds(const QDateTime& now, const Rules& rules) const {
    ClockBounds out;
    if (!now.isValid()) return out;
    const std::lock_guard<std::mutex> lock(mutex_);
    QList<ClockReading> recent;
    for (const QList<ClockReading>* kind : {&dates_, &orders_})
        for (const ClockReading& r : *kind)
            if (counts(r, now, rules)) recent << r;
    bound(recent, out.lowerMs, out.upperMs);
    out.disagree = (disagreedAt_.isValid() && qAbs(ms(now) - ms(disagreedAt_)) <= rules.memoryMs) ||
                   (out.lowerMs && out.upperMs && *out.lowerMs - *out.upperMs > rules.toleranceMs);
    return out;
}

QDateTime EarliestCreation(const QDateTime& sentAt, const ClockBounds& bounds, int toleranceS, int marginS) {
    const QDateTime sent = sentAt.toUTC();
    if (!bounds.upperMs) return sent.addSecs(-qint64(std::max(0, marginS)));
    return sent.addMSecs(*bounds.upperMs - 1000 * qint64(std::max(0, toleranceS)));
}

QDateTime LatestCreation(const QDateTime& endedAt, const ClockBounds& bounds) {
    if (!endedAt.isValid() || !bounds.upperMs) return {};
    return endedAt.toUTC().addMSecs(*bounds.upperMs);
}

} // namespace exchange
