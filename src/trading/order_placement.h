#pragma once
// Placing one order through the SELL or BUY window and telling the investor:
// the progress pop-up when the exchange accepted the order, an error box with
// the exchange's code when it did not. Shared by the order ticket and the
// quick-trade frame.
#include "trading/ticket_rules.h"

#include <QString>

class TForm78;
class TForm79;
class TForm107;

namespace trading {

struct OrderToPlace {
    ticket::Side side = ticket::Side::Buy;
    QString coin;          // base coin (the window upper-cases it)
    QString quote;         // quote currency
    QString quantity;      // number text with "."
    QString timeInForce;
    QString orderType;     // "LIMIT" or "MARKET"
    QString limitPrice;    // sent only with "LIMIT"
    QString otherPrice;    // the window's other price field (not sent)
    QString ak, sc, prefix;  // the product account's pair as stored and the prefix
};

enum class PlaceStatus {
    NothingToPlace,  // empty or zero quantity, or no window
    Accepted,        // the exchange took the order; the pop-up was shown
    Refused,         // the exchange did not take it (or it was not sent); the error box was shown
};

// Fills the window of the side, shows it modally, lets the window repaint,
// then shows the pop-up ("sold" / "bought") or the refusal.
PlaceStatus placeOrder(TForm78* sellWindow, TForm79* buyWindow, TForm107* popup, const OrderToPlace& order);

} // namespace trading
