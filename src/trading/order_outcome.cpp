/*
 * Keeps the orders whose fate is not known and words what the investor is told about an order:
 * placed, filled, not sent or unknown. UnresolvedOrders files each sent order under its account;
 * lookUpOrders asks the exchange about such orders, and its result kinds feed the sentences of
 * orderUnknownMessage. The message functions only build text and change no state. Throughout, a
 * text claims no more than the answer proves, so an unreadable fill or a missing answer is never
 * reported as a trade.
 */
#include "trading/order_outcome.h"

#include "core/busy_window.h"
#include "core/keys.h"
#include "core/numeric.h"
#include "exchange/exchange_caches.h"

#include <QStringList>

namespace trading {

// Entries stay in the order they were added, and an equal order added twice is kept twice.
void UnresolvedOrders::add(const QString& account, const exchange::SentOrder& sent) {
    orders_.append({account, sent});
}

// The account must match exactly, the market in any letter case, so btc-usdt finds orders sent on
// BTC-USDT. The result is a copy: later changes to the list do not reach it.
QList<exchange::SentOrder> UnresolvedOrders::of(const QString& account, const QString& market) const {
    QList<exchange::SentOrder> out;
    for (const Entry& e : orders_)
        if (e.account == account && e.sent.market.compare(market, Qt::CaseInsensitive) == 0) out << e.sent;
    return out;
}

// Uses the same match as of(), so that afterwards of() gives an empty list for this account and
// market. Keep the two conditions alike.
void UnresolvedOrders::forget(const QString& account, const QString& market) {
    orders_.removeIf([&](const Entry& e) {
        return e.account == account && e.sent.market.compare(market, Qt::CaseInsensitive) == 0;
    });
}

// Drops every entry of the account equal to this order, duplicates included, and leaves its other
// orders on the same market.
void UnresolvedOrders::forget(const QString& account, const exchange::SentOrder& sent) {
    orders_.removeIf([&](const Entry& e) { return e.account == account && e.sent == sent; });
}

QString describeOrder(const exchange::SentOrder& sent) {
    // The part before the first dash is the coin: a BUY of 0.5 on BTC-USDT reads "BUY 0.5 BTC on
    // BTC-USDT". A market without a dash is used whole.
    const QString base = sent.market.section(QLatin1Char('-'), 0, 0);
    return sent.direction + QLatin1Char(' ') + sent.quantity + QLatin1Char(' ') + base + QStringLiteral(" on ") +
           sent.market;
}

// Gives a title and a line below it. Direction, market and quantity come from the exchange's
// answer first and from the sent order where the answer lacks them; the fill has no such fallback,
// since only the exchange knows it.
PopupLines placedOrderLines(const TPlacedOrder& order, const exchange::SentOrder& sent) {
    const QString direction = order.Direction.isEmpty() ? sent.direction : order.Direction;
    // Any direction other than BUY, in whatever letter case, is worded as a sale.
    const bool buy = direction.compare(QLatin1String("BUY"), Qt::CaseInsensitive) == 0;
    const QString done = buy ? QStringLiteral("bought") : QStringLiteral("sold");
    const QString market = order.MarketSymbol.isEmpty() ? sent.market : order.MarketSymbol;
    const QString coin = market.section(QLatin1Char('-'), 0, 0).toUpper();
    const std::optional<Decimal> fill = Decimal::parse(order.FillQuantity.trimmed());
    std::optional<Decimal> quantity = Decimal::parse(order.quantity.trimmed());
    if (!quantity) quantity = Decimal::parse(sent.quantity.trimmed());
    // Anything but CLOSED still stands on the book.
    const bool open = !order.closed();
    // Must come before the tests below, which read the fill's value. Without a usable fill the
    // text says only that the order was placed.
    if (!fill || *fill < Decimal()) return {QStringLiteral("Order placed"), QStringLiteral("its fill could not be read")};
    if (fill->isZero())
        return open ? PopupLines{QStringLiteral("Order placed"), QStringLiteral("waiting to be filled")}
                    : PopupLines{QStringLiteral("Nothing ") + done, QStringLiteral("the order closed unfilled")};
    // With 0.4 filled of 1 on BTC-USDT, a buy gives "Partly bought" and "0.4 of 1 BTC", plus ",
    // the rest waiting" while the order is open. A closed order drops that ending, because nothing
    // more will fill.
    if (quantity && *fill < *quantity)
        return {QStringLiteral("Partly ") + done, FloatToStr(*fill) + QStringLiteral(" of ") + FloatToStr(*quantity) +
                                                      QLatin1Char(' ') + coin +
                                                      (open ? QStringLiteral(", the rest waiting") : QString())};
    // Reached when the fill covers the quantity, and also when neither quantity could be read and
    // the fill is above zero.
    return {QStringLiteral("Cryptocurrency"), done};
}

namespace {
// Why a look-up could not tell whether the order stands, as a sentence
// followed by a space; empty when it looked and found nothing.
QString lookUpSentence(exchange::FoundOrder::Result lookUp) {
    using Result = exchange::FoundOrder::Result;
    switch (lookUp) {
    case Result::ClockUnknown:
        return QStringLiteral("It was not looked for among the account's orders: no recent answer of the exchange gave "
                              "its time (a Date header), so an order found there could not be told from an earlier one. ");
    case Result::ClockDisagrees:
        return QStringLiteral("It was not looked for among the account's orders: the exchange's recent answers disagree "
                              "on its time, so an order found there could not be told from an earlier one. ");
    case Result::Unreadable: return QStringLiteral("The account's orders could not be read to look for it. ");
    case Result::Found:
    case Result::NotFound: break;
    }
    return {};
}
} // namespace

QString orderNotSentMessage(const QString& reason) {
    QString text = QStringLiteral("Order was not sent to the exchange");
    if (!reason.isEmpty()) text += QStringLiteral(" (") + reason + QLatin1Char(')');
    return text;
}

// Two cases share this text: `taken` means the exchange accepted the order but its answer does not
// settle what became of it; otherwise even the placing is open. Both end by sending the investor
// to `whereToSee` before another trade, as a repeat could double the order.
QString orderUnknownMessage(const exchange::SentOrder& sent, bool taken, const QString& reason,
                            const QString& whereToSee, exchange::FoundOrder::Result lookUp) {
    const QString order = describeOrder(sent);
    if (taken) {
        // An answer that was read but names another order, or one that may
        // have stood before the send: its reason, as the exchange client gives it.
        const QString why = reason.isEmpty() ? QStringLiteral(", but its answer could not be read. ")
                                             : QStringLiteral(", but its answer could not be taken for it. ") + reason +
                                                   QStringLiteral(". ");
        return QStringLiteral("The exchange took the order ") + order + why + lookUpSentence(lookUp) +
               QStringLiteral("Look at ") + whereToSee + QStringLiteral(" to see what it did before you trade again.");
    }
    QString text = QStringLiteral("The exchange did not answer whether it placed the order ") + order;
    if (!reason.isEmpty()) text += QStringLiteral(" (") + reason + QLatin1Char(')');
    return text + QStringLiteral(". ") + lookUpSentence(lookUp) + QStringLiteral("The order may have been placed: look at ") +
           whereToSee + QStringLiteral(" before you trade again.");
}

QString anotherOrderQuestion(const QList<EarlierOrder>& earlier, const QString& market, const QString& whereToSee) {
    QStringList found, unknown;
    // Splits the orders by whether they were found, keeping their sequence within each group. The
    // uncertain ones are named first, and with both groups empty only the closing question
    // remains.
    for (const EarlierOrder& e : earlier) (e.found ? found : unknown) << describeOrder(e.sent);
    QString text;
    if (!unknown.isEmpty())
        text += (unknown.size() == 1 ? QStringLiteral("The order ") : QStringLiteral("The orders ")) +
                unknown.join(QStringLiteral(", ")) + QStringLiteral(" sent before may have been placed: look at ") +
                whereToSee + QStringLiteral(". ");
    if (!found.isEmpty())
        text += (found.size() == 1 ? QStringLiteral("The order ") : QStringLiteral("The orders ")) +
                found.join(QStringLiteral(", ")) + QStringLiteral(" sent before ") +
                (found.size() == 1 ? QStringLiteral("was") : QStringLiteral("were")) +
                QStringLiteral(" placed after all. ");
    return text + QStringLiteral("Are You sure You want to place another order on ") + market +
           QStringLiteral(" ???");
}

// Returns one entry for each sent order, at the same index, even when no look-up is made. Entries
// not looked up keep their default state, as happens when the key pair comes out empty.
QList<exchange::FoundOrder> lookUpOrders(TForm58* busy, const QString& prefix, const QString& ak, const QString& sc,
                                         const QList<exchange::SentOrder>& sent) {
    QList<exchange::FoundOrder> found(sent.size());
    if (sent.isEmpty()) return found;
    const ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
    if (pair.isEmpty()) return found;
    // This client's known orders and exchange clock, taken here: the
    // look-ups run on a thread of their own.
    exchange::ExchangeCaches* caches = &exchange::ExchangeCaches::current();
    // The work uses this function's locals by reference, so it relies on runWhileBusy not
    // returning before the work is finished. `found` already has its full size, so the loop only
    // assigns to existing entries.
    runWhileBusy(busy, [&] {
        for (qsizetype i = 0; i < sent.size(); ++i) {
            // A new client for each order keeps one look-up's call state out of the next, while
            // the shared caches carry over what is known of orders and of the exchange's time.
            TQuillmontApi api;
            api.useCaches(caches);
            found[i] = api.FindSentOrder(pair.key, pair.secret, sent[i]);
        }
    });
    return found;
}

} // namespace trading
