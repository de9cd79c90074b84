#include "trading/order_placement.h"

#include "platform/seams.h"
#include "trading/order_progress_window.h"
#include "trading/order_window.h"

#include <QApplication>
#include <QLabel>

namespace trading {

PlaceStatus placeOrder(TForm78* sellWindow, TForm79* buyWindow, TForm107* popup, const OrderToPlace& o) {
    if (!ticket::placesOrder(o.quantity)) return PlaceStatus::NothingToPlace;
    const bool sell = o.side == ticket::Side::Sell;
    OrderWindow* w = sell ? static_cast<OrderWindow*>(sellWindow) : static_cast<OrderWindow*>(buyWindow);
    if (!w) return PlaceStatus::NothingToPlace;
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
    platform::ExecModal(w);
    QApplication::processEvents();
    if (!w->accepted()) {
        platform::ShowError(ticket::orderRefusedMessage(w->exchangeCode()));
        return PlaceStatus::Refused;
    }
    if (popup) {
        popup->Label2->setText(sell ? QStringLiteral("sold") : QStringLiteral("bought"));
        platform::ExecModal(popup);
    }
    return PlaceStatus::Accepted;
}

} // namespace trading
