#include "exchange/sent_orders.h"

namespace exchange {

void KnownOrders::add(const QString& account, const QString& id) {
    if (id.isEmpty()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    accounts_[account].insert(id);
}

bool KnownOrders::knows(const QString& account, const QString& id) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto ids = accounts_.constFind(account);
    return ids != accounts_.constEnd() && ids->contains(id);
}

} // namespace exchange
