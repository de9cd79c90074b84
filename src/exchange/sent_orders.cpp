/*
 * Numbers order ids in the sequence they become known, per account, so that a mark taken before a
 * send can later tell whether an answered id was already there. One mutex guards the table and the
 * counter.
 */
#include "exchange/sent_orders.h"

namespace exchange {

void KnownOrders::add(const QString& account, const QString& id) {
    if (id.isEmpty()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    QHash<QString, quint64>& ids = accounts_[account];
    // A repeated id keeps its first number; a fresh one would make knewBefore deny an order known
    // at an earlier mark.
    if (!ids.contains(id)) ids.insert(id, ++added_);
}

bool KnownOrders::knows(const QString& account, const QString& id) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto ids = accounts_.constFind(account);
    return ids != accounts_.constEnd() && ids->contains(id);
}

quint64 KnownOrders::mark() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return added_;
}

bool KnownOrders::knewBefore(const QString& account, const QString& id, quint64 mark) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto ids = accounts_.constFind(account);
    if (ids == accounts_.constEnd()) return false;
    const auto known = ids->constFind(id);
    // With a mark of 5, an id numbered 5 was known and one numbered 6 came later.
    return known != ids->constEnd() && *known <= mark;
}

} // namespace exchange
