#pragma once
// The reads of the automated-trading window that go to the exchange and the
// database: the portfolio reload (with its marker and alert pass) and the
// selection of a position (profit chart, alert line and withdrawal state).
// They run on workers of the window (never on the window thread); the window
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
    exchange::Listing listed;    // the markets the exchange lists
};

// The marker and alert pass of a reload.
struct MarkerPass {
    // false: the tickers could not be read, or their answer lacked a price
    // the value needs (no value, no markers)
    bool pricesRead = true;
    // false: a figure the markers need (a price, a blockchain fee) was not
    // read: `effective` judges nothing, the markers stay as they were
    bool markersRead = true;
    overview::RAccountBalance balance;
    QList<bool> effective;       // index 1..500
    QList<QString> alerts;       // index 1..500
};
// The account value at fresh tickers; the withdrawal-effect marker of every
// position of `positions` (taken in row order: of two rows of one coin index
// the later decides), computed only while the period is over and the account
// is above both initial values; the alert text of every index.
MarkerPass EffectiveWithdrawAndAlerts(const db::ConnectionPtr& c, const PortfolioRequest& r,
                                      const QList<Position>& positions);

struct PortfolioRead {
    bool pricesRead = true;   // false: `balance` is not to be shown
    bool markersRead = true;  // false: `effective` is not to be shown
    overview::RAccountBalance balance;
    QList<bool> effective;       // index 1..500
    QList<QString> alerts;       // index 1..500
    QList<Position> shown;       // after the search, in list order
};

// The marker and alert pass, then the positions shown. A failed statement
// throws db::DbError; an unanswered exchange request counts as no prices.
PortfolioRead ReadPortfolio(const db::ConnectionPtr& c, const PortfolioRequest& r);

// ---- Selection of a position ----------------------------------------------------------

struct SelectionRequest {
    QString historyTable, wallet, coin;
    QString feeCoin;             // upper case
    QString exchangeName;        // the configured name shown as "Blockchain"
    Decimal share;
};

// The profit chart of one position: the chart pass with its thinning
// deletes, then the rows that remain for the details list.
struct ChartRead {
    bool historyRead = false;    // the balance history could be read
    ChartPass pass;
    bool tooManyRequests = false;     // the rows after thinning could not be read
    QList<DetailItem> items;     // newest first
    QString balance0;            // the balance before the newest row
};
ChartRead Print_Chart(const db::ConnectionPtr& c, const SelectionRequest& r);

// The alert line and withdrawal state of a coin: the exchange's notices, the
// two withdrawal fees and whether "Withdraw selected" is enabled for
// `profit` (the position's profit in the coin).
struct AlertState {
    AlertLine line;
    // The two blockchain fees as the currencies' answer gave them (nullopt: not read).
    exchange::Figure withdrawalFee, defaultWithdrawalFee;
    bool withdrawEnabled = false;
};
AlertState Check_Alerts(const SelectionRequest& r, const Decimal& profit);

struct SelectionRead {
    bool historyRead = false;    // the balance history could be read
    ChartPass pass;
    bool tooManyRequests = false;     // the rows after thinning could not be read
    QList<DetailItem> items;     // newest first
    QString balance0;            // the balance before the newest row
    AlertLine line;
    exchange::Figure withdrawalFee, defaultWithdrawalFee;
    bool withdrawEnabled = false;
};

// The profit chart, then the alert line and the profit rule of one position.
// A position whose history could not be read has no profit: "Withdraw
// selected" stays disabled for it.
SelectionRead ReadSelection(const db::ConnectionPtr& c, const SelectionRequest& r);

} // namespace at
