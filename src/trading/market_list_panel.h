#pragma once
// The market list both trading desks show, the free-trading window (TForm77)
// and the quick-trade frame (TFrame162): the list, the quote and list-mode
// rings, the search, and the selection kept or renewed over reloads. The
// rules it applies are in trading/market_list.h; what differs between the
// desks (the looks of a row, what a selection or a new quote does, how a
// failing step is reported) they hand over as a MarketListHost.
#include "core/database.h"
#include "core/program_state.h"
#include "exchange/exchange_records.h"
#include "platform/read_state.h"
#include "trading/market_list.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QWidget;
namespace platform { class ClickLabel; class CurrentRowFollower; }

namespace trading {

// The selected market of a desk (the desks inherit it, so the names are theirs).
struct MarketSelection {
    QString marketQuoteCurrency;
    QString marketBaseCurrency;
    QString MarketName;
    int ControlListPosition = 0;
    int ControlListCount = -1;
    // MarketName from the base and quote: "<base>-<quote>".
    void nameMarket() { MarketName = marketBaseCurrency + QLatin1Char('-') + marketQuoteCurrency; }
};

// The controls of the list, with the names the desks give them.
struct MarketListControls {
    QListWidget* ControlList1 = nullptr;
    QComboBox* ComboBox4 = nullptr;  // quote ring (hidden)
    QLabel* Label93 = nullptr;       // its caption
    platform::ClickLabel* Image47 = nullptr;  // previous quote
    platform::ClickLabel* Image27 = nullptr;  // next quote
    QComboBox* ComboBox1 = nullptr;  // list-mode ring (hidden)
    QLabel* Label21 = nullptr;       // its caption
    platform::ClickLabel* Image49 = nullptr;  // previous mode
    platform::ClickLabel* Image48 = nullptr;  // next mode
    platform::ClickLabel* Image1 = nullptr;   // restrictions pop-up (the desk connects it)
    QLineEdit* Edit1 = nullptr;               // search text
    platform::ClickLabel* Image20 = nullptr;  // search
    platform::ClickLabel* Image22 = nullptr;  // reset the search
};

// The arrows and search commands as plain text captions (the free-trading
// window) or as pictures of the icon table (the quick-trade frame).
enum class MarketListLook { TextCaptions, Pictures };
// The list and the tabs "Market" (quote ring), "Search" and "Show" (mode ring
// and restrictions) below it, made inside `column` and named in `controls`.
// The caller adds them to its layout: the list first, then the tabs.
QTabWidget* buildMarketListControls(QWidget* column, MarketListControls& controls, MarketListLook look);

struct MarketListHost {
    // The connection guard: false leaves every step undone.
    std::function<bool()> connected;
    // The catalog connection the markets are read on.
    std::function<db::ConnectionPtr()> connection;
    // Fills one list item for a row (the desk's looks); default: the coin.
    std::function<void(QListWidgetItem*, const RDBMarket&)> decorate;
    // Runs a step that may throw (search, quote or mode change); default: directly.
    std::function<void(const std::function<void()>&)> guard;
    // The investor chose the current row (a click, keys, type-ahead): the
    // desk's selection click.
    std::function<void()> select;
    // A reload selected its first row anew: the desk's selection click.
    std::function<void()> selectFirst;
    // A refresh (applyRefresh) selected another row (the desk's market gone,
    // or its first row anew): the desk's selection with its reads off the
    // window thread; default: select or selectFirst.
    std::function<void()> refreshSelect;
    // A reload that left rows selected (kept or renewed).
    std::function<void()> listed;
    // The quote ring moved: before the list is read for the new quote.
    std::function<void()> quoteChanging;
    // ... and after, with the first row of the new quote selected.
    std::function<void(const RDBMarket& first)> quoteListed;
    // ... or the new quote (`quote`, as its list was read) lists no market:
    // none is chosen (the selection's coin and market name are empty; the
    // next list read selects its first row).
    std::function<void(const QString& quote)> noMarket;
    // A failing read keeps the list as it was (true) or throws db::DbError to
    // the step's guard (false).
    bool keepListOnError = false;
};

class MarketListPanel : public QObject {
public:
    // Connects the rings and the search of `controls`; `selection` is the desk's.
    MarketListPanel(MarketSelection& selection, const MarketListControls& controls, MarketListHost host,
                    QObject* parent = nullptr);

    const MarketListControls& controls() const { return c_; }
    const QList<RDBMarket>& shownRows() const { return rows_; }
    // The quote of the rows read last (empty: none read).
    QString listedQuote() const { return listedQuote_; }
    // The row under the list's current index (an empty row when none).
    RDBMarket currentRow() const;

    // The opening state: the placeholder, no filter, the first quote (and,
    // with `listModeToo`, the first list mode), captions to match.
    void reset(bool listModeToo);
    // Opening: forgets the last selection and reads the list (its first row
    // runs the desk's selection click), then selects the first row; the row,
    // if any. A list that could not be read for the ring's quote is emptied.
    std::optional<RDBMarket> open();

    // Reads the list for the current mode and quote and keeps or renews the
    // selection; false when nothing was read, or no row is left selected.
    // The desk's market (marketBaseCurrency) stays selected wherever the list
    // holds it, also when the list has grown or shrunk meanwhile (a refresh,
    // `refresh`: the desk's timer; a search and its reset; another list
    // mode); when it is no longer listed, the row at the kept position (the
    // same count) or the first row is selected anew (the desk's selection
    // click), so that the row the list shows selected is always the desk's
    // market.
    bool Print_Markets(bool refresh = false);

    // A refresh of the list whose read runs off the window thread (the desk's
    // timer): the statement is formed now, on the window thread; readRefresh
    // runs it on a connection of its own (on any thread) and applyRefresh (on
    // the window thread) keeps or renews the selection as Print_Markets(true)
    // does. An answer read for another quote than the ring's now, or begun
    // before the list was read or filtered since, is dropped; a failed read
    // keeps the list.
    struct ListRefresh {
        std::optional<MarketQuery> query;
        QString quote;
        quint64 number = 0;
    };
    struct RefreshRows {
        QList<RDBMarket> rows;
        bool ok = false;
    };
    // Nothing while the connection guard fails.
    std::optional<ListRefresh> beginRefresh();
    // On any thread: the statement on a new connection of `database`.
    static RefreshRows readRefresh(db::Database& database, const ListRefresh& refresh);
    // True when the answer was applied.
    bool applyRefresh(const ListRefresh& refresh, const RefreshRows& answer);
    void stepQuote(int step);
    void stepListMode(int step);
    // The quote ring moved: the list is read for the new quote; when that read
    // fails (or the connection is down) the previous quote stays, so rows are
    // never named with a quote they do not belong to. A quote that lists no
    // market leaves none chosen (MarketListHost::noMarket), never the market
    // of the quote before.
    void ComboBox4Change();
    void Image20Click();  // search
    void Image22Click();  // reset the search

private:
    std::optional<MarketQuery> listQuery() const;
    // Shows `rows` read for the ring's quote and keeps or renews the selection.
    bool showRows(QList<RDBMarket> rows, bool refresh);
    void fillList();
    void run(const std::function<void()>& step);
    // A quote change whose list could not be read: the ring, the selection's
    // quote and the desk's captions go back to the quote the list holds.
    void keepListedQuote();
    // Empties the list when it holds the rows of another quote than the ring's.
    void dropRowsOfOtherQuote();

    MarketSelection& sel_;
    MarketListControls c_;
    MarketListHost host_;
    platform::CurrentRowFollower* rowsFollower_ = nullptr;  // the investor's moves run the desk's selection
    QList<RDBMarket> allRows_;
    QList<RDBMarket> rows_;
    QString listedQuote_;  // the quote of the rows read last (empty: none read)
    bool filterOn_ = false;
    quint64 reads_ = 0;  // every read and filter of the list counts one
};

// What a desk's prices timer reads off the window thread: the market's ticker
// (from the one-market call, or picked from the list of every ticker) and the
// free balance of the quote currency, each nullopt when its read failed (a
// ticker list without the market gives no ticker: its prices are unknown; a
// ticker whose answer lacked a price holds that price as not read).
struct DeskPrices {
    std::optional<TTicker> ticker;
    std::optional<TBalance> quoteBalance;
};
enum class TickerSource { OneMarket, AllTickers };
DeskPrices readDeskPrices(const QString& market, const QString& quote, const QString& key, const QString& secret,
                          TickerSource source);
// The two reads of it alone, on any thread.
std::optional<TTicker> readTicker(const QString& market, TickerSource source);
// Shows a ticker's ask and bid in a desk's two price labels, or keeps the last
// ones (marked not current) when it, or that price of it, was not read; the
// state of the ask.
platform::FigureState showTickerPrices(QLabel* ask, QLabel* bid, const QString& market,
                                       const std::optional<TTicker>& ticker);
// One currency's free balance (the balances read whole: `all`, or the
// one-currency call); nullopt when they could not be read. A currency the
// account does not hold has the balance 0.
enum class BalanceSource { OneCurrency, AllBalances };
std::optional<TBalance> readBalance(const QString& key, const QString& secret, const QString& currency,
                                    BalanceSource source = BalanceSource::OneCurrency);

} // namespace trading
