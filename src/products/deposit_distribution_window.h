#pragma once
// The deposit-distribution account window (TForm126).
#include "products/partner_account_window.h"

class TForm126 : public PartnerAccountWindow {
public:
    // Menu: "Trader", "Balance", "Open orders", "Deposits", "Minimal deposit ",
    // "EUR", "Withdrawals".
    explicit TForm126(QWidget* parent = nullptr);
};
