#pragma once
// Placing one order through the SELL or BUY window and telling the investor,
// shared by the order ticket and the quick-trade frame:
// - placed: the progress pop-up, saying what the order's own answer holds
//   (filled whole or in part, closed with nothing filled, or resting on the
//   book: trading::placedOrderLines);
// - not sent, or refused for certain by the exchange: the box with the
//   exchange's code or the reason;
// - unknown (it left, and no answer says what became of it): the order is
//   looked up on the account (an order the client knows already, its own
//   earlier order of the same market, direction and quantity among them, is
//   never taken for it); found, it counts as placed (the pop-up, by the
//   order found); otherwise the box names the order as sent, why nothing is
//   known, that it may stand and where to see it, and the order stays
//   unresolved for its market;
// - while an earlier order of the account and market is unresolved, the next
//   one is sent only after the investor was told what the earlier one is now
//   (looked up again) and said Yes;
// - once the investor's session has ended meanwhile (a log-out, forced or
//   chosen, while the order window ran or an order was looked up), nothing:
//   nothing is shown over the login window and nothing kept for the next
//   session.
#include "trading/ticket_rules.h"

#include <QString>

#include <functional>

class TForm78;
class TForm79;
class TForm107;
class TForm58;

namespace trading {

struct OrderToPlace {
    ticket::Side side = ticket::Side::Buy;
    QString market;        // the market's symbol as the market read gives it (ticket::TicketMarket)
    QString coin;          // base coin (the window upper-cases it)
    QString quote;         // quote currency
    QString quantity;      // number text with "."; empty for a BUY by total
    // How the order window meets the amount (a quantity cut to the SELL's
    // balance, a quantity as shown, a BUY by total it sizes at the ask it reads).
    ticket::PlanTerms terms;
    QString timeInForce;
    QString orderType;     // "LIMIT" or "MARKET"
    QString limitPrice;    // sent only with "LIMIT"
    QString otherPrice;    // the window's other price field (not sent)
    QString ak, sc, prefix;  // the product account's pair as stored and the prefix
    // Where the investor sees the account's orders ("the open and closed
    // orders of free trading"), named when an order's outcome is unknown.
    QString whereToSee;
    // The command's gates (a lock, the verification, a blocked account, the
    // monthly fee), read from the tables: the first refusal's text, empty when
    // the order may go (gates::kNotRead when a gate could not be read). Asked
    // before the order window opens, after any question about an earlier
    // order, and again by the order window in the last step before the order
    // leaves, after every read it makes (the SELL's balance): a refusal sends
    // nothing, and the investor reads its text.
    std::function<QString()> gate;
    // The market's own refusal of the order of `quantity` (OrderWindow::marketGate):
    // asked with the gate, before the order window opens (with `quantity`, empty
    // for a BUY by total) and in its last step (with the quantity it sends).
    std::function<QString(const QString& quantity)> marketGate;
};

enum class PlaceStatus {
    NothingToPlace,  // no market, an empty or zero quantity (or total), or no window
    Accepted,        // the exchange took the order (said so, or a look-up found it); the pop-up was shown
    Refused,         // it never left or the exchange refused it; the box was shown
    Unknown,         // it may have been placed and the look-up did not find it; the box named it
    Withheld,        // an earlier order of the market is unresolved and the investor said No: nothing sent
    Gated,           // the command's gate, read again just before the send, refused it: nothing sent (its text shown)
    PlanRefused,     // the window's last step could not send the plan as it stood (a SELL above the coin's free
                     // balance, a BUY by total it could not size): nothing sent (its reason shown)
    SessionEnded,    // the session ended before the investor was told: nothing shown, nothing kept
};

// Fills the window of the side, shows it modally, lets the window repaint,
// then tells the investor as above. The busy window `busy` shows while
// orders are looked up.
PlaceStatus placeOrder(TForm78* sellWindow, TForm79* buyWindow, TForm107* popup, TForm58* busy,
                       const OrderToPlace& order);

// Before another order of `market` on the account of `order` (its pair as
// stored, its prefix; `whereToSee` is named) while earlier orders of that
// account and market kept by the order windows of either side ended unknown: each is looked up again
// (one found stands and is settled), the investor reads what each is now and
// is asked. True (Yes, or none earlier) lets the order go, and the earlier
// ones count as seen; No sends nothing, and so does a session that ended
// during the look-up (nothing asked, nothing changed). Every opener that places an order on
// a product account (the order ticket, the quick-trade frames, the fee orders
// of a withdrawal) asks through it.
bool anotherOrderAllowed(TForm78* sellWindow, TForm79* buyWindow, TForm58* busy, const OrderToPlace& order,
                         const QString& market);

} // namespace trading
