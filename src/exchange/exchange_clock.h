#pragma once
// The exchange's clock as this client sees it: the difference between the
// exchange's clock and this client's, from the Date header of the exchange's
// answers. An order is created on the exchange's clock; the client's send time
// is on its own. Only through this difference can a look-up, or a check of an
// answer, tell an order created before the send from the order sent.
#include <QDateTime>

#include <mutex>
#include <optional>

namespace exchange {

// Each client context holds one (its exchange caches); any thread may use it.
class ExchangeClock {
public:
    // An answer whose Date header read `exchangeTime` arrived when this
    // client's clock read `clientTime`. The latest such answer counts.
    void note(const QDateTime& exchangeTime, const QDateTime& clientTime);
    // The exchange's clock less this client's, in milliseconds; nothing while
    // no answer has given a time. It is never more than the true difference
    // (the header's whole seconds and the transfer make it less).
    std::optional<qint64> offsetMs() const;

private:
    mutable std::mutex mutex_;
    std::optional<qint64> offset_;
};

// The earliest time, on the exchange's clock, at which the exchange can have
// created an order this client sent at `sentAt` (its own clock just before the
// order left): the send moved onto the exchange's clock by `offsetMs`, less
// `toleranceS` seconds; while no answer has given a time (no offset), the send
// less `marginS` seconds. Negative seconds count as 0. UTC.
QDateTime EarliestCreation(const QDateTime& sentAt, std::optional<qint64> offsetMs, int toleranceS, int marginS);

} // namespace exchange
