/*
 * Tells interested objects on the window thread that balances of an account have changed.
 * balancesMoved brings a move to that thread, publishHere hands it to the followers still alive,
 * and a follower uses touches, movedOf or markMovedRows to find what it shows of the move.
 */
#include "platform/balance_moves.h"

#include "platform/read_state.h"
#include "platform/window_thread.h"

#include <QList>
#include <QPointer>
#include <QTableWidget>

#include <atomic>
#include <memory>

namespace platform {

namespace {

// The QPointer turns null when the object is destroyed, so nobody has to unregister. The shared
// pointer lets copies of the list share one function.
struct Follower {
    QPointer<QObject> object;
    std::shared_ptr<std::function<void(const BalanceMove&)>> react;
};

// Window thread only.
QList<Follower>& followers() {
    static QList<Follower> list;
    return list;
}

// Counts moves when they are delivered, so a posted one is not included until the window thread
// runs it. Atomic, as the count may be read from another thread.
std::atomic<quint64> published{0};

bool sameCurrency(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

void publishHere(const BalanceMove& move) {
    ++published;
    QList<Follower>& list = followers();
    // Followers gone since are dropped; one that begins to follow during a
    // reaction learns the next move, not this one.
    list.removeIf([](const Follower& f) { return f.object.isNull(); });
    // A reaction may append to the list, so the loop walks a copy. The object is tested again
    // before each call because an earlier reaction may have destroyed it.
    const QList<Follower> now = list;
    for (const Follower& f : now)
        if (f.object) (*f.react)(move);
}

} // namespace

bool BalanceMove::touches(const QString& onAccount, const QString& currency) const {
    if (!touches(onAccount)) return false;
    // No currencies named means the whole account: {"BTC"} touches "btc" but not "EUR", an empty
    // list touches both.
    if (currencies.isEmpty()) return true;
    for (const QString& c : currencies)
        if (sameCurrency(c, currency)) return true;
    return false;
}

bool BalanceMove::touches(const QString& onAccount) const { return !account.isEmpty() && account == onAccount; }

// Keeps the order and spelling of the shown list: for a move of the whole account, "BTC", "btc",
// "", "EUR" gives "BTC", "EUR".
QStringList BalanceMove::movedOf(const QString& onAccount, const QStringList& shown) const {
    QStringList out;
    for (const QString& currency : shown)
        if (!currency.isEmpty() && touches(onAccount, currency) && !out.contains(currency, Qt::CaseInsensitive))
            out << currency;
    return out;
}

void balancesMoved(const BalanceMove& move) {
    if (move.account.isEmpty()) return;
    if (OnWindowThread()) {
        publishHere(move);
        return;
    }
    // The move is captured by value, since the caller's object may be gone when the window thread
    // gets to it.
    PostToWindowThread([move] { publishHere(move); });
}

void followBalanceMoves(QObject* follower, std::function<void(const BalanceMove&)> react) {
    if (!follower || !react) return;
    // Nothing looks for an earlier entry, so an object registered twice reacts twice to each move.
    followers().append({follower, std::make_shared<std::function<void(const BalanceMove&)>>(std::move(react))});
}

QStringList markMovedRows(QTableWidget* grid, const BalanceMove& move, const QString& account, int currencyColumn) {
    QStringList marked;
    if (!grid || !move.touches(account)) return marked;
    // Unlike movedOf, two rows of the same currency are both marked and both listed.
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QTableWidgetItem* currency = grid->item(r, currencyColumn);
        if (!currency || !move.touches(account, currency->text())) continue;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (c != currencyColumn) markCellMoved(grid->item(r, c));
        marked << currency->text();
    }
    return marked;
}

quint64 balanceMovesPublished() { return published.load(); }

} // namespace platform
