#pragma once
// An order as the client sent it, and the orders a client already knows by
// their id, which a look-up of an order whose placing ended unknown never
// takes for it.
#include <QDateTime>
#include <QHash>
#include <QString>

#include "platform/seams.h"

#include <mutex>

namespace exchange {

// An order as it was sent, to find it when its placing ended Unknown.
struct SentOrder {
    QString market;     // "BASE-QUOTE"
    QString direction;  // "BUY" or "SELL"
    QString quantity;   // the quantity as sent
    platform::Instant sentAt;   // the client's clocks just before it left
    // The client's clocks when its call ended (the answer arrived, or the
    // client stopped waiting); invalid when not known. An order the exchange
    // created after that cannot be told from another client's identical one.
    platform::Instant endedAt{};
    bool isEmpty() const { return market.isEmpty(); }
    bool operator==(const SentOrder&) const = default;
};

// The orders one client knows by their id, per account (its API key): each
// order the exchange answered with (placed, or read by its id) and each
// order a look-up found. A look-up never takes a known order for an order
// sent, so that two sends of the same market, direction and quantity never
// both count one order. Each client context holds its own (its exchange
// caches); any thread may use it.
class KnownOrders {
public:
    void add(const QString& account, const QString& id);
    bool knows(const QString& account, const QString& id) const;
    // What is known now, to ask later whether an order was known already
    // then (an order sent after the mark names an order known before it: not
    // the order sent).
    quint64 mark() const;
    bool knewBefore(const QString& account, const QString& id, quint64 mark) const;

private:
    mutable std::mutex mutex_;
    QHash<QString, QHash<QString, quint64>> accounts_;  // account -> id -> its number in the order they became known
    quint64 added_ = 0;
};

} // namespace exchange
