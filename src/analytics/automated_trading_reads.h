#pragma once
// The two reads of the automated-trading window that go to the exchange and
// the database: the portfolio reload and the selection of a position. Both
// run on a worker of the window (never on the window thread); the window
// gathers the request on its thread and applies the result there.
#include "analytics/automated_trading.h"
#include "shell/accounts_overview.h"

namespace at {

// ---- Portfolio reload -----------------------------------------------------------------

struct PortfolioRequest {
    QString investorKey, walletsTable, alertsTable;
    Order order = Order::Newest;
    QString search;              // the portfolio search text
    Decimal share;               // the service's share, a fraction
    bool periodOk = true;        // the minimum period of the markers is over
    QString initialUsd, initialEur;   // deciphered c60, c61
    QString feeCoin;             // deciphered fee currency, upper case
};

struct PortfolioRead {
    overview::RAccountBalance balance;
    QList<bool> effective;       // index 1..500
    QList<QString> alerts;       // index 1..500
    QList<Position> shown;       // after the search, in list order
};

// Wallet value, markers, alerts and the positions shown. A failed statement
// throws db::DbError; an unanswered exchange request counts as no prices.
PortfolioRead ReadPortfolio(const db::ConnectionPtr& c, const PortfolioRequest& r);

// ---- Selection of a position ----------------------------------------------------------

struct SelectionRequest {
    QString historyTable, wallet, coin;
    QString feeCoin;             // upper case
    QString exchangeName;        // the configured name shown as "Blockchain"
    Decimal share;
};

struct SelectionRead {
    bool historyRead = false;    // the balance history could be read
    ChartPass pass;
    bool tooManyRequests = false;     // the rows after thinning could not be read
    QList<DetailItem> items;     // newest first
    QString balance0;            // the balance before the newest row
    AlertLine line;
    QString withdrawalFee, defaultWithdrawalFee;
    bool withdrawEnabled = false;
};

// Chart pass (with the thinning deletes), details, alert line and the
// profit rule of one position.
SelectionRead ReadSelection(const db::ConnectionPtr& c, const SelectionRequest& r);

} // namespace at
