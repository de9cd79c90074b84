#pragma once
// The "Initial Investment" page of the automated-trading options window
// (TFrame42, hosted as Frame421): the initial investment as the service
// recorded it and whether and since when automated trading is connected.
#include "analytics/option_page_parts.h"

class TFrame42 : public QWidget {
public:
    explicit TFrame42(atopt::PageContext context, QWidget* parent = nullptr);
    // The values beside "Calculated in BTC : ", "in USD : ", "in EUR : ",
    // "Automated trading  : " and "Connected since : ".
    QLabel* btc = nullptr;
    QLabel* usd = nullptr;
    QLabel* eur = nullptr;
    QLabel* connected = nullptr;
    QLabel* since = nullptr;
    void LoadData();

private:
    atopt::PageContext ctx_;
};
