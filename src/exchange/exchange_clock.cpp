#include "exchange/exchange_clock.h"

#include <algorithm>

namespace exchange {

void ExchangeClock::note(const QDateTime& exchangeTime, const QDateTime& clientTime) {
    if (!exchangeTime.isValid() || !clientTime.isValid()) return;
    const qint64 offset = exchangeTime.toMSecsSinceEpoch() - clientTime.toMSecsSinceEpoch();
    const std::lock_guard<std::mutex> lock(mutex_);
    offset_ = offset;
}

std::optional<qint64> ExchangeClock::offsetMs() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return offset_;
}

QDateTime EarliestCreation(const QDateTime& sentAt, std::optional<qint64> offsetMs, int toleranceS, int marginS) {
    const QDateTime sent = sentAt.toUTC();
    if (!offsetMs) return sent.addSecs(-qint64(std::max(0, marginS)));
    return sent.addMSecs(*offsetMs - 1000 * qint64(std::max(0, toleranceS)));
}

} // namespace exchange
