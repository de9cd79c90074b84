#pragma once
// What the investor reads after an order of the order ticket or a quick-trade
// frame, beyond the pop-up of a placed order: the refusal, and for an order
// whose placing ended unknown (it left, and no answer says what became of
// it) the order as sent and where to see whether it stands. An unknown order
// is looked up on the account (exchange::FoundOrder); one that no look-up
// found stays unresolved for its account and market, and the next order of
// that market is sent only after the investor was asked.
#include "exchange/quillmont_api.h"

#include <QList>
#include <QString>

class TForm58;

namespace trading {

// The unknown orders of one client that no look-up found yet, per account
// (the product account's key as stored) and market.
class UnresolvedOrders {
public:
    void add(const QString& account, const exchange::SentOrder& sent);
    QList<exchange::SentOrder> of(const QString& account, const QString& market) const;
    // Every order of the account and market, or the one order `sent`.
    void forget(const QString& account, const QString& market);
    void forget(const QString& account, const exchange::SentOrder& sent);
    void clear() { orders_.clear(); }
    bool isEmpty() const { return orders_.isEmpty(); }

private:
    struct Entry {
        QString account;
        exchange::SentOrder sent;
    };
    QList<Entry> orders_;
};

// "BUY 100 ADA on ADA-BTC".
QString describeOrder(const exchange::SentOrder& sent);

// The box of an order that never left: "Order was not sent to the exchange"
// and the reason in brackets.
QString orderNotSentMessage(const QString& reason);
// The box of an order whose placing ended unknown and that the look-up did
// not find: the order as sent, why nothing is known (`reason`; `taken`: the
// exchange took it but its answer could not be read), that it may stand, and
// where to see it (`whereToSee`: "the open and closed orders of free
// trading").
QString orderUnknownMessage(const exchange::SentOrder& sent, bool taken, const QString& reason,
                            const QString& whereToSee);

// An earlier unknown order of the market, as a look-up made before the next
// order found it.
struct EarlierOrder {
    exchange::SentOrder sent;
    bool found = false;  // it stands after all
};
// The question asked before another order of a market with earlier unknown
// orders: what each of them is now, and whether to place another one.
QString anotherOrderQuestion(const QList<EarlierOrder>& earlier, const QString& market, const QString& whereToSee);

// Looks unknown orders up, one after the other, on the account whose pair is
// stored wrapped (`ak`, `sc` with `prefix`, as the order windows take it),
// for the client whose exchange caches are current: an order the client
// knows already is never taken (exchange::KnownOrders). The look-ups run
// while the busy window `busy` shows and the windows keep painting
// (runWhileBusy): a slow order list can take many seconds. One result per
// order, in order.
QList<exchange::FoundOrder> lookUpOrders(TForm58* busy, const QString& prefix, const QString& ak, const QString& sc,
                                         const QList<exchange::SentOrder>& sent);

} // namespace trading
