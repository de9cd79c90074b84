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
#include <initializer_list>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QWidget;
namespace platform { class ClickLabel; class CurrentRowFollower; }

namespace trading {

class MarketListPanel;

// The selected market of a desk (the desks inherit it, so the names are
// theirs): the list's current row, as the panel alone sets it. Everything
// else reads it; nothing outside MarketListPanel can assign it, so a desk
// has no market of its own beside the list's.
class MarketSelection {
    friend class MarketListPanel;
    struct Values {
        QString quote, base, name;
        int position = 0;
        int count = -1;
    } market_;

public:
    MarketSelection() = default;
    MarketSelection(const MarketSelection&) = delete;
    MarketSelection& operator=(const MarketSelection&) = delete;

    const QString& marketQuoteCurrency = market_.quote;
    const QString& marketBaseCurrency = market_.base;  // empty: no market
    const QString& MarketName = market_.name;          // "<base>-<quote>"; empty: no market
    const int& ControlListPosition = market_.position;
    // The row count when the market was last set (-1: none, the next reload selects anew).
    const int& ControlListCount = market_.count;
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
    // What the desk does when the panel has set its market (MarketSelection)
    // to the list's current row:
    // the investor chose the current row (a click, keys, type-ahead): the
    // desk's selection click, also for the row current already;
    std::function<void()> select;
    // a reload, an opening or a new quote made another row current (the
    // first, or the one at the place of the desk's market gone): the desk's
    // selection click;
    std::function<void()> selectFirst;
    // a refresh (applyRefresh) made another row current: the desk's
    // selection with its reads off the window thread; default: selectFirst.
    std::function<void()> refreshSelect;
    // a reload, a new quote or a refresh kept the desk's market: the desk
    // applies every field of its row as listed now (its status, minimum,
    // notices, the precision of its prices) as a choice of that row would,
    // keeping what the investor typed;
    std::function<void()> kept;
    // no row is current (the list lists none, or none of its rows is
    // chosen): the desk has no market. `quote` is the quote whose list was
    // read and lists none; empty while rows are listed but none is current,
    // or the list could not be read. Told once for each time the desk
    // loses its market (and at every opening).
    std::function<void(const QString& quote)> noMarket;
    // A reload, an opening, a new quote or a refresh left a row current.
    std::function<void()> listed;
    // Reads the list again off the window thread for the rings' mode and
    // quote as they are now (the desk's list read: beginRefresh, readRefresh
    // and applyRefresh, a newer read taking the place of one on its way),
    // for what the investor changes that is no choice of a market: the
    // list-mode ring, the search, the chart's period. The list keeps its
    // rows until the answer; a market it no longer lists is selected anew as
    // a refresh selects it (refreshSelect), one it keeps is handed to the
    // desk as listed then (kept). None: the list-mode ring reads the list at
    // once (Print_Markets); the search filters the rows read and reads nothing.
    std::function<void()> readList;
    // A failing read keeps the list as it was (true) or throws db::DbError to
    // the step's guard (false).
    bool keepListOnError = false;
};

// The desk's market is the list's current row, decided in one place
// (MarketListPanel::settle) that every change of the list passes through:
// the investor's moves, an opening, the quote and list-mode rings, the
// search and its reset, the desk's reloads and refreshes, and any change of
// the list's rows made by other code (the list's follower reports it). No
// row current: no market (MarketListHost::noMarket).
class MarketListPanel : public QObject {
public:
    // Connects the rings and the search of `controls`; `selection` is the desk's.
    MarketListPanel(MarketSelection& selection, const MarketListControls& controls, MarketListHost host,
                    QObject* parent = nullptr);

    const MarketListControls& controls() const { return c_; }
    const QList<RDBMarket>& shownRows() const { return rows_; }
    // The quote of the rows read last (empty: none read).
    QString listedQuote() const { return listedQuote_; }
    // The row under the list's current row (an empty row when none is current).
    RDBMarket currentRow() const;

    // The opening state: the placeholder, no filter, the first quote (and,
    // with `listModeToo`, the first list mode), captions to match.
    void reset(bool listModeToo);
    // Opening: reads the list and makes its first row the desk's market (the
    // desk's selection click), whatever market the desk had before; the row,
    // if any. A list that could not be read is emptied: no market.
    std::optional<RDBMarket> open();

    // Reads the list for the current mode and quote and keeps or renews the
    // desk's market; false when nothing was read, or no row is left current.
    // The desk's market stays current wherever the list holds it, also when
    // the list has grown or shrunk meanwhile (a refresh, a search and its
    // reset, another list mode); when it is no longer listed, the row at the
    // kept position (the same count) or the first row becomes the desk's
    // market; a list of none leaves the desk none.
    bool Print_Markets();

    // A refresh of the list whose read runs off the window thread (the desk's
    // timer): the statement is formed now, on the window thread; readRefresh
    // runs it on a connection of its own (on any thread) and applyRefresh (on
    // the window thread) keeps or renews the desk's market as Print_Markets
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
    // The list-mode ring moved: the list is read for the new mode through
    // readList (off the window thread), else at once.
    void stepListMode(int step);
    // The quote ring moved: the list is read for the new quote and its first
    // row is the desk's market; when that read fails (or the connection is
    // down) the previous quote stays, so rows are never named with a quote
    // they do not belong to. A quote that lists no market leaves none. The
    // desk's choice of a quote: it reads in the named wait for it
    // (platform::WaitFor::MarketChoice), as the investor's choice of a row does.
    void ComboBox4Change();
    // The search: a filter over the rows already read, at once, and the
    // list read again through readList (its answer filtered the same way);
    // a text that matches no row says "Cryptocurrency not found" and lists
    // every market again (the desk's market stays), never an empty list. A
    // market the filter no longer lists is selected anew as a refresh
    // selects it (refreshSelect: its reads off the window thread).
    void Image20Click();
    void Image22Click();  // reset the search

private:
    // How the list came to show what it shows.
    enum class ListChange { Investor, Opening, Reload, Refresh, Filter, Quote };
    // The one place that sets the desk's market: the list's current row, or
    // none; then the desk's hook for `change`.
    void settle(ListChange change);
    std::optional<MarketQuery> listQuery() const;
    // The rows of the ring's mode and quote; nullopt when not read (the
    // connection guard, or a failing read kept quiet).
    std::optional<QList<RDBMarket>> readRows();
    // Shows `rows` read for the ring's quote, chooses the current row for
    // `change`, and settles the desk's market; true when a row is current.
    bool showRows(QList<RDBMarket> rows, ListChange change);
    void fillList();
    void run(const std::function<void()>& step);
    // A quote change whose list could not be read: the ring and its caption
    // go back to the quote the list holds.
    void keepListedQuote();

    MarketSelection& sel_;
    MarketListControls c_;
    MarketListHost host_;
    platform::CurrentRowFollower* rowsFollower_ = nullptr;  // every move of the current row settles the market
    QList<RDBMarket> allRows_;
    QList<RDBMarket> rows_;
    QString listedQuote_;  // the quote of the rows read last (empty: none read)
    bool filterOn_ = false;
    std::optional<QString> noneTold_;  // the desk was told it has no market (of this quote), and has none since
    quint64 reads_ = 0;  // every read of the list counts one
};

// The figures among `figures` shown for another subject than `subject` (a
// market, a currency) are cleared: a new market shows none of the one before.
void clearFiguresOfOther(std::initializer_list<QLabel*> figures, const QString& subject);

// The names of a desk's figures (workers::FigureReads): every read of the
// desk names those it reads, so that no answer replaces what a newer read of
// the same figure showed. The prices of a market (ask and bid come in one
// read), the free balance of a currency, the daily information of a market,
// its candles of an interval.
QString pricesFigure(const QString& market);
QString balanceFigure(const QString& currency);
QString dailyFigure(const QString& market);
QString candlesFigure(const QString& market, const QString& interval);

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
// What a desk's pass reads: both (`prices`), or the quote's free balance
// alone while the market's prices are not read (not online); and the figures
// that read names.
DeskPrices readDeskFigures(bool prices, const QString& market, const QString& quote, const QString& key,
                           const QString& secret, TickerSource source);
QStringList deskFigures(bool prices, const QString& market, const QString& quote);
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
// The free balances of `currencies`, in their order, from one read (a single
// currency as `source` says, several from the balances read whole); each
// nullopt when the read failed.
QList<std::optional<TBalance>> readBalances(const QString& key, const QString& secret, const QStringList& currencies,
                                            BalanceSource source = BalanceSource::OneCurrency);

// Whether a desk's prices can be read now for `row`, its market `market`.
// With no market there are none: `ask` and `bid` cleared. A market not online
// has none read: cleared, and `forgetPrices` makes the ticket forget them.
// Without a connection (`connected`, asked only then) those shown are kept,
// marked as not current by `keepMarked`.
// What is cleared or marked counts as shown now among `owner`'s figures
// (workers::FigureReads): an answer of a read started before is older.
bool pricesReadable(QWidget* owner, const RDBMarket& row, const QString& market, QLabel* ask, QLabel* bid,
                    const std::function<void()>& forgetPrices, const std::function<bool()>& connected,
                    const std::function<void()>& keepMarked);
// Whether a desk whose prices are not read now (pricesReadable false) still
// reads the free balance of its quote: that balance is the account's figure,
// whatever the market's state, read at every pass as the coin's is. So with
// a market `market` shown (`row`) that is not online, and a connection
// (`connected`, asked only then).
bool quoteBalanceReadAlone(const RDBMarket& row, const QString& market, const std::function<bool()>& connected);

} // namespace trading
