#pragma once
// The "Cryptocurrencies" page of the automated-trading options window
// (TFrame63, hosted as Frame631): the coins the service trades, with a search.
#include "analytics/automated_trading_options.h"
#include "analytics/option_page_parts.h"

class QLineEdit;
class QListWidget;

class TFrame63 : public QWidget {
public:
    explicit TFrame63(atopt::PageContext context, QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;       // "Find"
    QListWidget* ControlList1 = nullptr;
    platform::ClickLabel* searchPicture = nullptr;
    platform::ClickLabel* clearPicture = nullptr;
    atopt::MovePictures moves;
    // The page opened: reads `Currencies` (off the window thread) and shows
    // the rows that pass the filter (the filter applies from the first
    // search on), from the first.
    void Load_CryptoCurrencies();
    // The search (or its clear) lists the rows read again, reading nothing:
    // the coin chosen stays chosen while it is listed, none is chosen otherwise.
    void Search();
    void ClearSearch();

private:
    void listCoins();

    atopt::PageContext ctx_;
    bool filtered_ = false;
    QList<atopt::CoinItem> coins_;  // as read when the page opened
    workers::WindowRead* reads_ = nullptr;
};
