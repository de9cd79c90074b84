#pragma once
// The swap-balance account window (TForm112), with the quick-trade frame on
// its "Trader" card.
#include "platform/link.h"
#include "products/partner_account_window.h"
#include "products/partner_request_store.h"

#include <functional>
#include <optional>

class TFrame162;

// Whether the investor (login key `loginKey`) has confirmed his own side of
// the current swap-balance request: trading the account's funds is refused then.
bool swapSideConfirmed(const sbreq::RRequest& request, const QString& loginKey);

class TForm112 : public PartnerAccountWindow {
public:
    // Menu: "Trader", "Balance", "Open orders", "Open deposits", "Crypto",
    // "EUR", "Open withdrawals".
    explicit TForm112(QWidget* parent = nullptr);

    QWidget* Card1 = nullptr;  // Trader
    TFrame162* Frame1591 = nullptr;
    // The investor's current swap-balance request as the table holds it now
    // (set at start-up); nullopt when it could not be read: the lock is not
    // known, and the commands it guards refuse (gates::kNotRead).
    platform::Link<std::optional<sbreq::RRequest>()> currentRequest{this, "currentRequest"};
    // The same read for another thread, on a connection of its own (given on
    // the window thread): the lock read with the balances off it.
    platform::Link<std::function<std::optional<sbreq::RRequest>()>()> requestRead{this, "requestRead"};

    // "Trader": the swap gate, then the quick-trade frame with the swap-balance pair.
    void Label51Click();
};
