#pragma once
// The swap-balance account window (TForm112).
#include "products/partner_account_window.h"

class TForm112 : public PartnerAccountWindow {
public:
    // Menu: "Trader", "Balance", "Open orders", "Open deposits", "Crypto",
    // "EUR", "Open withdrawals".
    explicit TForm112(QWidget* parent = nullptr);
};
