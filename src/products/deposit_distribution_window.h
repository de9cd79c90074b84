#pragma once
// The deposit-distribution account window (TForm126), with the quick-trade
// frame on its "Trader" card.
#include "products/partner_account_window.h"

class TFrame162;

class TForm126 : public PartnerAccountWindow {
public:
    // Menu: "Trader", "Balance", "Open orders", "Deposits", "Minimal deposit ",
    // "EUR", "Withdrawals".
    explicit TForm126(QWidget* parent = nullptr);

    QWidget* Card1 = nullptr;  // Trader
    QWidget* CardBalance = nullptr;
    TFrame162* Frame1601 = nullptr;

    // "Trader": the quick-trade frame with the deposit-distribution pair.
    void Label51Click();
    void showBalanceCard();
};
