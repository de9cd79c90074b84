#include "trading/order_placement.h"

#include "platform/balance_moves.h"
#include "platform/named_waits.h"

#include "platform/seams.h"
#include "platform/session_end.h"
#include "trading/order_outcome.h"
#include "trading/order_progress_window.h"
#include "trading/order_window.h"
#include "shell/command_gates.h"

#include <QApplication>
#include <QLabel>

namespace trading {

namespace {

// The window asks the order's gate, sends on the order's market and meets
// its plan as its terms say while this scope lives, and no other opener's
// order (a withdrawal's fee order) finds them there afterwards.
class WindowGate {
public:
    WindowGate(OrderWindow* w, std::function<QString()> gate, std::function<QString(const QString&)> marketGate,
               const QString& market, const ticket::PlanTerms& terms)
        : w_(w) {
        w_->gate = std::move(gate);
        w_->marketGate = std::move(marketGate);
        w_->MarketSymbol = market;
        w_->Terms = terms;
    }
    ~WindowGate() {
        w_->gate = {};
        w_->marketGate = {};
        w_->MarketSymbol.clear();
        w_->Terms = ticket::PlanTerms();
    }
    WindowGate(const WindowGate&) = delete;
    WindowGate& operator=(const WindowGate&) = delete;

private:
    OrderWindow* w_;
};

} // namespace

// Before another order of a market whose earlier orders of the account ended
// unknown: each is looked up again (one found stands and is settled), the
// investor reads what each is now and is asked. Yes (or none earlier) sends,
// and the earlier ones count as seen.
bool anotherOrderAllowed(TForm78* sellWindow, TForm79* buyWindow, TForm58* busy, const OrderToPlace& o,
                         const QString& market) {
    QList<OrderWindow*> windows;
    for (OrderWindow* side : {static_cast<OrderWindow*>(sellWindow), static_cast<OrderWindow*>(buyWindow)})
        if (side) windows << side;
    QList<exchange::SentOrder> sent;
    for (OrderWindow* w : windows) sent << w->unresolved.of(o.ak, market);
    if (sent.isEmpty()) return true;
    const unsigned long session = platform::SessionsEnded();
    const QList<exchange::FoundOrder> found = lookUpOrders(busy, o.prefix, o.ak, o.sc, sent);
    // A look-up that ends after the session tells and changes nothing.
    if (platform::SessionsEnded() != session) return false;
    QList<EarlierOrder> earlier;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        earlier.append({sent[i], found[i].found()});
        if (found[i].found())
            for (OrderWindow* w : windows) w->unresolved.forget(o.ak, sent[i]);
    }
    if (!platform::Ask(anotherOrderQuestion(earlier, market, o.whereToSee))) return false;
    for (OrderWindow* w : windows) w->unresolved.forget(o.ak, market);
    return true;
}

PlaceStatus placeOrder(TForm78* sellWindow, TForm79* buyWindow, TForm107* popup, TForm58* busy,
                       const OrderToPlace& o) {
    const bool sell = o.side == ticket::Side::Sell;
    const bool byTotal = o.terms.basis == ticket::PlanBasis::BuyTotal;
    if (byTotal ? sell || o.terms.total <= Decimal() : !ticket::placesOrder(o.quantity))
        return PlaceStatus::NothingToPlace;
    OrderWindow* w = sell ? static_cast<OrderWindow*>(sellWindow) : static_cast<OrderWindow*>(buyWindow);
    // The market as the opener's market read names it, never put together here.
    const QString market = o.market.toUpper();
    if (!w || market.isEmpty()) return PlaceStatus::NothingToPlace;
    // The session the order belongs to: once it has ended (the order window
    // and the look-up let events run), nothing more is shown or kept.
    const unsigned long session = platform::SessionsEnded();
    const auto sessionEnded = [session] { return platform::SessionsEnded() != session; };
    if (!anotherOrderAllowed(sellWindow, buyWindow, busy, o, market))
        return sessionEnded() ? PlaceStatus::SessionEnded : PlaceStatus::Withheld;
    // The gate the window checked when it opened or enabled TRADE may have
    // turned since (another client, the service): read again now, and once
    // more by the order window right before the order leaves.
    if (const QString refusal = orderRefusalNow(o.marketGate, o.quantity, o.gate); !refusal.isEmpty()) {
        if (sessionEnded()) return PlaceStatus::SessionEnded;
        gates::tellRefusal(refusal);
        return PlaceStatus::Gated;
    }

    w->AK_Glob = o.ak;
    w->SC_Glob = o.sc;
    w->Prefix_Glob = o.prefix;
    w->setWindowTitle((sell ? QStringLiteral("SELL ") : QStringLiteral("BUY ")) + o.coin);
    w->marketQuoteCurrency = o.quote.toUpper();
    w->Coin = o.coin;
    w->Plan = o.quantity;
    w->TimeInForce = o.timeInForce;
    w->Order_Type = o.orderType;
    if (sell) {
        w->Bid = o.limitPrice;
        w->Ask = o.otherPrice;
    } else {
        w->Ask = o.limitPrice;
        w->Bid = o.otherPrice;
    }
    {
        const WindowGate asked(w, o.gate, o.marketGate, market, o.terms);
        platform::ExecModal(w);
    }
    platform::RunEvents();
    if (sessionEnded()) return PlaceStatus::SessionEnded;
    // The gate turned while the window read the balance: nothing was sent.
    if (!w->gateRefusal().isEmpty()) {
        gates::tellRefusal(w->gateRefusal());
        return PlaceStatus::Gated;
    }
    // The plan could not go as it stood at the window's last step: nothing was sent.
    if (!w->planRefusal().isEmpty()) {
        platform::ShowInfo(w->planRefusal());
        return PlaceStatus::PlanRefused;
    }
    // An order that stands, or may stand, moved the account's coin and quote:
    // every window showing them marks them and reads them again now.
    if (w->outcome() == exchange::OrderOutcome::Placed || w->outcome() == exchange::OrderOutcome::Unknown)
        platform::balancesMoved({o.ak, {o.coin, o.quote}});
    // What the exchange did with the order, by its own answer: the answer
    // to the order, or the order a look-up found.
    TPlacedOrder answer = w->placedOrder();
    switch (w->outcome()) {
    case exchange::OrderOutcome::Placed: break;
    case exchange::OrderOutcome::NotSent:
        platform::ShowError(orderNotSentMessage(w->exchangeCode()));
        return PlaceStatus::Refused;
    case exchange::OrderOutcome::Refused:
        platform::ShowError(ticket::orderRefusedMessage(w->exchangeCode()));
        return PlaceStatus::Refused;
    case exchange::OrderOutcome::Unknown: {
        // It left: whether it stands is looked up on the account before the
        // investor is told anything.
        const exchange::FoundOrder found = lookUpOrders(busy, o.prefix, o.ak, o.sc, {w->sentOrder()}).constFirst();
        if (sessionEnded()) return PlaceStatus::SessionEnded;
        if (!found.found()) {
            w->unresolved.add(o.ak, w->sentOrder());
            platform::ShowError(
                orderUnknownMessage(w->sentOrder(), w->taken(), w->exchangeCode(), o.whereToSee, found.result));
            return PlaceStatus::Unknown;
        }
        answer = found.order;
        break;
    }
    }
    if (popup) {
        const PopupLines lines = placedOrderLines(answer, w->sentOrder());
        popup->Label1->setText(lines.first);
        popup->Label2->setText(lines.second);
        platform::ExecModal(popup);
    }
    return PlaceStatus::Accepted;
}

} // namespace trading
