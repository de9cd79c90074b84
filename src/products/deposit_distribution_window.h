#pragma once
// The deposit-distribution account window (TForm126), with the quick-trade
// frame on its "Trader" card.
#include "platform/link.h"
#include "products/dd_requests.h"
#include "products/partner_account_window.h"

#include <functional>
#include <optional>

class TFrame162;

class TForm126 : public PartnerAccountWindow {
public:
    // Menu: "Trader", "Balance", "Open orders", "Deposits", "Crypto",
    // "EUR", "Withdrawals".
    explicit TForm126(QWidget* parent = nullptr);

    QWidget* Card1 = nullptr;  // Trader
    // The investor's current request as the tables hold it now (set at
    // start-up); nullopt when it could not be read: the lock is not known,
    // and the commands it guards refuse (gates::kNotRead).
    platform::Link<std::optional<dd::RRequest>()> currentRequest{this, "currentRequest"};
    // The same read for another thread, on a connection of its own (given on
    // the window thread): the lock read with the balances off it.
    platform::Link<std::function<std::optional<dd::RRequest>()>()> requestRead{this, "requestRead"};
    TFrame162* Frame1601 = nullptr;

    // "Trader": the quick-trade frame with the deposit-distribution pair.
    void Label51Click();
};
