#pragma once
// The order windows: the SELL window (TForm78) and the BUY window (TForm79),
// one design in two members. An opener fills the public fields and shows the
// window modally; the window sends exactly one order on its first tick, and
// three seconds later asks the free-trading window to refresh its order lists
// and closes itself with OK. The investor cannot close it before.
//
// The window keeps what became of its order (outcome(): placed with the
// exchange's answer, not sent, refused, or unknown after it left; the order
// as sent; the exchange's code or the failure) for an opener that tells the
// investor, looks an unknown order up, or pays with the order.
//
// The order's gate (`gate`, set by its opener) is asked in the tick that
// sends the order, after every read the window makes (the SELL's balance,
// a BUY by total's ask and balance), just before the request leaves: a
// refusal sends nothing and ends the showing at once (gateRefusal()).
//
// The last step meets the plan as its terms say (`Terms`,
// trading::ticket::PlanTerms): a SELL cut to the coin's free balance read
// then, or refused above it when it goes as shown; a BUY by total sized at
// the ask read then, within the total and the quote's free balance, one price
// step allowed for before the fill (a LIMIT BUY by total at its limit price,
// the highest it can fill at; no ask is read for it). A plan that cannot go sends nothing and
// ends the showing at once (planRefusal()); the window shows the quantity it
// sends.
#include "exchange/exchange_records.h"
#include "exchange/quillmont_api.h"
#include "platform/link.h"
#include "platform/window_base.h"
#include "trading/order_outcome.h"
#include "trading/ticket_rules.h"

#include <functional>

class QLabel;
class QTimer;

// The refusal of an order at a step before it leaves: the market's own
// (`marketGate` with the quantity sent, `quantity`), else the command's
// `gate`; each asked as gates::refusalNow asks it (none: no refusal).
// Empty: the order may leave.
QString orderRefusalNow(const std::function<QString(const QString&)>& marketGate, const QString& quantity,
                        const std::function<QString()>& gate);

class OrderWindow : public platform::WindowBase {
    Q_OBJECT
public:
    // ---- Fields the opener sets (see the members for which price is the limit)
    QString Ask, Bid;
    QString marketQuoteCurrency;
    QString Coin;         // base coin; upper-cased when shown
    QString TimeInForce;
    QString Plan;         // quantity, "." as separator (a BUY by total: the quantity it was sized to)
    // The market sent, as the opener's market read names it; empty: Coin +
    // "-" + quote (the fee orders of a withdrawal).
    QString MarketSymbol;
    // How the last step meets the plan (the default: a quantity a SELL cuts
    // to the coin's free balance).
    trading::ticket::PlanTerms Terms;
    QString Order_Type;   // "LIMIT" or "MARKET"
    QString AK_Glob, SC_Glob, Prefix_Glob;
    bool ClosePriznak = true;
    // The gates of the command that opened the window, as the tables hold
    // them now: the refusal's text, empty when the order may go (none: no
    // gate). Asked right before the order leaves; an exception it throws is
    // a gate not read (gates::kNotRead).
    std::function<QString()> gate;
    // The market's own refusal of the order of quantity `quantity` (the
    // desk's list row as it is now: the market no longer chosen, not online,
    // the quantity below its minimum), asked in the same last step, with the
    // quantity the window sends; empty when the market lets it go.
    std::function<QString(const QString& quantity)> marketGate;

    QLabel* Label1 = nullptr;   // "SELL" or "BUY"
    QLabel* Label37 = nullptr;  // the coin
    QLabel* QuantityLine = nullptr;  // the quantity sent (and, by total, what it was sized within)
    QLabel* RepeatCaption = nullptr;
    QLabel* RepeatCount = nullptr;
    QLabel* RepeatSlash = nullptr;
    QLabel* RepeatTotal = nullptr;
    QTimer* Timer1 = nullptr;

    trading::ticket::Side side() const { return side_; }
    // The limit price this member sends: Bid for SELL, Ask for BUY.
    QString limitPrice() const { return side_ == trading::ticket::Side::Sell ? Bid : Ask; }
    // The market sent: MarketSymbol, or coin + "-" + quote without one.
    QString market() const {
        return MarketSymbol.isEmpty() ? Coin + QLatin1Char('-') + marketQuoteCurrency : MarketSymbol;
    }

    // Starts a showing: log, counter 0 of 1, the SELL cap, the first tick.
    void FormShow();
    // Ends the showing: its own close at the second tick, or its modal run
    // ended from outside.
    void done(int result) override;
    // First tick: sends the order. Next tick: refreshes the free-trading
    // window's order lists and closes with OK.
    void Timer1Timer();

    // What became of the order of the last showing.
    bool sent() const { return sent_; }
    exchange::OrderOutcome outcome() const { return outcome_; }
    bool accepted() const { return outcome_ == exchange::OrderOutcome::Placed; }
    // The exchange's code of a refusal, else the failure's text (the status
    // answered, the transport's reason); empty for a placed order.
    QString exchangeCode() const { return exchangeCode_; }
    // The order as the window sent it, or tried to (its quantity after the
    // SELL cap), and when; empty before the first tick.
    const exchange::SentOrder& sentOrder() const { return sentOrder_; }
    // The exchange took the order (201) whatever became of its answer.
    bool taken() const { return taken_; }
    // What the gate said when it refused the order of the last showing
    // (nothing was sent); empty when it let the order go or none was asked.
    QString gateRefusal() const { return gateRefusal_; }
    // Why the last step of the last showing could not send the plan as it
    // stood (a SELL above the free balance that goes as shown, a BUY by total
    // without an ask read or that buys less than the minimum): nothing was
    // sent. Empty when the plan went.
    QString planRefusal() const { return planRefusal_; }
    // The size the last showing gave a BUY by total (nullopt: none sized).
    std::optional<trading::ticket::BuySize> sized() const { return sized_; }
    // The order the exchange answered with (empty unless placed): what this
    // order itself did, which an opener that pays with it reads instead of
    // the account's balances.
    const TPlacedOrder& placedOrder() const { return placed_; }

    // The free-trading window's open and closed order refresh (set at start-up).
    platform::Link<void()> refreshFreeTradingOrders{this, "refreshFreeTradingOrders"};

    // The orders of this side whose placing ended unknown and that no
    // look-up found yet (trading::placeOrder keeps them); forgotten when the
    // session ends.
    trading::UnresolvedOrders unresolved;
    void forgetSession() override { unresolved.clear(); }

protected:
    OrderWindow(const QString& componentName, trading::ticket::Side side, QWidget* parent);
    void showEvent(QShowEvent* e) override;

private:
    void sendOrder();
    // Forgets the order of the showing before.
    void forgetOrder();
    // The plan cannot go: nothing is sent and the showing ends now.
    void refusePlan(const QString& reason);
    bool showing_ = false;   // shown, and its showing not ended
    quint64 showings_ = 0;   // counts the showings' starts and ends
    trading::ticket::Side side_;
    int count_ = 0;
    int total_ = 1;
    bool sent_ = false;
    bool taken_ = false;
    exchange::OrderOutcome outcome_ = exchange::OrderOutcome::NotSent;
    QString exchangeCode_;
    exchange::SentOrder sentOrder_;
    TPlacedOrder placed_;
    QString gateRefusal_;
    QString planRefusal_;
    std::optional<trading::ticket::BuySize> sized_;
};

// The SELL window: quantity SellPlan, limit price Bid; the quantity is capped
// at the coin's free balance when shown (or refused above it, as its terms say).
class TForm78 : public OrderWindow {
    Q_OBJECT
public:
    explicit TForm78(QWidget* parent = nullptr);
    QString& SellPlan = Plan;
};

// The BUY window: quantity BuyPlan (or a total it sizes), limit price Ask.
class TForm79 : public OrderWindow {
    Q_OBJECT
public:
    explicit TForm79(QWidget* parent = nullptr);
    QString& COIN = Coin;
    QString& BuyPlan = Plan;
};
