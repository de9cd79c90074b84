#pragma once
// What the investor reads after an order of the order ticket or a quick-trade
// frame: for an order the exchange took, the pop-up's lines with what the
// order's own answer says it did; the refusal; and for an order whose placing
// ended unknown (it left, and no answer says what became of it) the order as
// sent, why nothing is known, and where to see whether it stands. An unknown order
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

// The two lines of the progress pop-up for an order the exchange took, from
// its own answer (`order`: the answer to the order, or the order a look-up
// found) and the order as sent (`sent`: its quantity stands in for one the
// answer leaves out):
// - filled whole: "Cryptocurrency" / "bought" ("sold");
// - filled in part: "Partly bought" / "40 of 100 ADA", and ", the rest
//   waiting" while the order stays open;
// - closed with nothing filled (IMMEDIATE_OR_CANCEL, FILL_OR_KILL): "Nothing
//   bought" / "the order closed unfilled";
// - open with nothing filled (it rests on the book): "Order placed" /
//   "waiting to be filled";
// - a fill that cannot be read: "Order placed" / "its fill could not be read".
struct PopupLines {
    QString first, second;
};
PopupLines placedOrderLines(const TPlacedOrder& order, const exchange::SentOrder& sent);

// The box of an order that never left: "Order was not sent to the exchange"
// and the reason in brackets.
QString orderNotSentMessage(const QString& reason);
// The box of an order whose placing ended unknown and that the look-up did
// not find: the order as sent, why nothing is known (`reason`: the failure
// of the call; `taken`: the exchange took it, and `reason` says why its
// answer is not taken for this order, empty when it could not be read at
// all), why the look-up could not tell (`lookUp`: its result; nothing is
// added for NotFound), that it may stand, and where to see it (`whereToSee`:
// "the open and closed orders of free trading").
QString orderUnknownMessage(const exchange::SentOrder& sent, bool taken, const QString& reason,
                            const QString& whereToSee,
                            exchange::FoundOrder::Result lookUp = exchange::FoundOrder::Result::NotFound);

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
