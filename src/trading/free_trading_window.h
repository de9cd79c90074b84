#pragma once
// The free-trading window (TForm77, "Free trading"): the investor's desk for
// the free-trading account. Market list on the left, chart and order panel
// on the right, the open and closed orders below, a bottom bar.
//
// The rules live beside it: trading/market_list.h (which rows, search,
// rings), trading/market_checks.h (deposit and withdrawal checks, fee
// minimum, notices) and trading/order_lists.h (order rows, pending request).
// Windows of higher layers (deposit, withdrawal, automated-trading options)
// are reached through the links the composition root fills.
#include "platform/link.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "exchange/exchange_records.h"
#include "platform/current_row.h"
#include "platform/read_state.h"
#include "platform/window_base.h"
#include "trading/chart_layers.h"
#include "trading/market_checks.h"
#include "trading/market_list_panel.h"
#include "trading/order_ticket.h"

#include <QHash>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTableWidget;
class QTimer;
class FreeTradingChart;
class TForm80;
class TForm142;
namespace db { class Database; }
namespace trading { struct SelectionChecks; }

// The three chart properties the hub's option loader sets: the left axis's
// start and end positions (whole percent of the chart height) and the
// maximum number of points per page.
struct ChartPlacement {
    int leftAxisStartPercent = 0;
    int leftAxisEndPercent = 100;
    int maxPointsPerPage = 60;
};
// The placement from stored option values; out-of-range or crossed values
// fall back to the defaults (0, 100) so the axis never collapses.
ChartPlacement chartPlacementFrom(int startPercent, int endPercent, int pointsPerPage);

// What the window needs of the layers above it (filled at start-up).
struct FreeTradingLinks : platform::LinkGroup {
    using LinkGroup::LinkGroup;
    // The crypto deposit window for `coin` (account "FT"), shown modally.
    platform::Link<void(const QString& coin)> openCryptoDeposit{this, "openCryptoDeposit"};
    // The fiat deposit window: its caption label and message to recipient.
    platform::Link<void(const QString& currency, const QString& message)> openFiatDeposit{this, "openFiatDeposit"};
    // Sets the coin of the free-trading withdrawal window.
    platform::Link<void(const QString& coin)> setWithdrawalCoin{this, "setWithdrawalCoin"};
    // Shows the free-trading withdrawal window modally.
    platform::Link<void()> openWithdrawal{this, "openWithdrawal"};
    // The "Points per page" value of the automated-trading chart settings.
    platform::Link<int()> pointsPerPage{this, "pointsPerPage"};
};

class TForm77 : public platform::WindowBase, public trading::MarketSelection, public trading::MarketListControls {
    Q_OBJECT
public:
    explicit TForm77(QWidget* parent = nullptr);
    ~TForm77() override;

    // Where the window finds the shared dialogs and the connection guard
    // (default: the program's).
    void setEnvironment(platform::Forms* forms, db::Database* database);
    FreeTradingLinks links{this, "links"};

    // ---- Fields --------------------------------------------------------------------
    // The selected market (marketQuoteCurrency, marketBaseCurrency,
    // MarketName, ControlListPosition, ControlListCount): trading::MarketSelection.
    TOpenOrdersList OpenOrder_UUID;
    bool OpenOrders = false;
    bool ClosedOrders = false;
    QString TimeInterval = QStringLiteral("MINUTE_5");
    bool Working = false;
    int TA_Indicator_Count = 12;
    int TA_Indicator = 0;
    int Axis_Index = 0;
    bool CheckBox_Pom = true;
    bool ChartOnMouse = true;

    // ---- Controls other windows touch ----------------------------------------------
    // Price refresh (30 s) and list refresh (60 s): follow timers of the
    // desk's showing (platform::followWhileShown), held and released only
    // through stopTimers and startTimers.
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    // The refreshes held (a command's window over the desk, a selection, a
    // press on the desk) until startTimers or the desk's next showing.
    void stopTimers();
    // Released (a window opened over the desk closed): while the desk shows,
    // it reads at once what the passes read (off the window thread), and
    // their periods begin again.
    void startTimers();
    // While the desk shows, the selection's withdrawal check follows the
    // currencies read (every 5 s): a read that turns failing refuses Withdraw
    // with its reason, one that answers again gives the checks back.
    QTimer* followTimer = nullptr;
    // The box beside "Unlock withdrawals": checked only after the unlock
    // dialog matched; cleared at every login and log-out.
    QCheckBox* CheckBox16 = nullptr;
    platform::ConnectionIcon* Image6 = nullptr;
    // "Monthly fee" (picture Image25, caption Label56).
    platform::MenuEntry monthlyFee;
    // The main chart's placement (set by the hub's option loader).
    ChartPlacement DBChart1;
    void setChartPlacement(const ChartPlacement& placement);
    // The candle chart and its "Chart configuration" card (trading/free_trading_chart.h).
    FreeTradingChart* Chart = nullptr;
    void Fill_Candles(const QString& MarketSymbol, const QString& candleInterval, const QString& candleType);

    // ---- Market header and list ----------------------------------------------------
    // The list, its rings and search (trading/market_list_panel.h); their
    // controls (ControlList1, ComboBox4, Label93, ... Image22) are the
    // trading::MarketListControls this class inherits.
    trading::MarketListPanel* Markets = nullptr;
    QLabel* Label1 = nullptr;     // market symbol
    QFrame* Panel2 = nullptr;     // ask
    QLabel* Label20 = nullptr;
    QFrame* Panel3 = nullptr;     // bid
    QLabel* Label22 = nullptr;

    // ---- Chart icons -------------------------------------------------------------
    platform::ClickLabel* Image5 = nullptr;   // market offline
    platform::ClickLabel* Image7 = nullptr;   // market notice
    platform::ClickLabel* Image8 = nullptr;   // wallet notice
    platform::ClickLabel* Image14 = nullptr;  // deposit and withdrawal disabled

    // ---- Order panel ---------------------------------------------------------------
    QTabWidget* PageControl1 = nullptr;  // "Buy - Sell", "Deposit - Withdraw", "Chart configuration", "Info"
    platform::ClickLabel* Image38 = nullptr;  // collapse the order panel
    // "Buy - Sell": the order ticket (trading/order_ticket.h); the labels
    // below are its controls.
    OrderTicket* Ticket = nullptr;
    QLabel* Label34 = nullptr;  // the ticket's amount currency
    QLabel* Label36 = nullptr;  // the coin of the ticket's market
    QLabel* Label42 = nullptr;  // "Available <quote> for buying"
    QLabel* Label43 = nullptr;  // "Available <coin> for selling"
    QLabel* Label44 = nullptr;  // quote free balance
    QLabel* Label45 = nullptr;  // coin free balance
    // "Deposit - Withdraw"
    platform::MenuEntry deposit;      // Image33, Label67
    platform::ClickLabel* Label68 = nullptr;  // "Withdraw"
    platform::ClickLabel* Image35 = nullptr;  // hover only
    platform::MenuEntry fiatCard;     // Image34, Label69 (bank currency)
    platform::ClickLabel* Label48 = nullptr;  // "Unlock withdrawals"
    platform::ClickLabel* Image9 = nullptr;   // fee not paid
    platform::ClickLabel* Image12 = nullptr;  // withdrawal alerts
    platform::ClickLabel* Image24 = nullptr;  // deposit alerts
    // "Info"
    QLabel* Label23 = nullptr;  // quote free balance
    QLabel* Label24 = nullptr;  // "<quote> free balance"
    QLabel* Label59 = nullptr;  // status
    QLabel* Label61 = nullptr;  // min trade size
    QLabel* InfoHigh = nullptr;
    QLabel* InfoLow = nullptr;
    QLabel* InfoVolume = nullptr;
    QLabel* InfoChange = nullptr;
    QLabel* InfoUpdatedAt = nullptr;

    // ---- Orders ----------------------------------------------------------------------
    QTabWidget* OrdersPages = nullptr;  // "Open orders", "Closed orders"
    QFrame* OrdersRow = nullptr;
    QTableWidget* StringGrid1 = nullptr;  // open
    QTableWidget* StringGrid2 = nullptr;  // closed
    // Their current rows, kept by order id through every refill.
    platform::CurrentRowFollower* openRows = nullptr;
    platform::CurrentRowFollower* closedRows = nullptr;
    platform::MenuEntry cancelOrder;      // Image23, Label51
    platform::ClickLabel* Label54 = nullptr;  // "Refresh" open
    platform::ClickLabel* Image13 = nullptr;
    platform::MenuEntry refreshClosed;    // Image4, Label55
    // Say when a list could not be read (the rows read before stay).
    platform::ReadNote* openOrdersNote = nullptr;
    platform::ReadNote* closedOrdersNote = nullptr;

    // ---- Bottom bar ------------------------------------------------------------------
    platform::MenuEntry closeEntry;   // Image21, Label53
    platform::MenuEntry balance;      // Image26, Label52
    platform::MenuEntry fiatBar;      // Image10, Label62
    platform::ClickLabel* Image15 = nullptr;  // collapse the order lists

    // ---- Operations ------------------------------------------------------------------
    using Start = workers::WindowRead::Start;
    void FormShow();
    void CloseWindow();
    void LogOut() { CloseWindow(); }
    void DisableControls();
    void EnableControls();
    // The timers' passes. Their reads of the exchange and the market list run
    // off the window thread (core/window_read.h); each refills its part of the
    // window in one step when it answers. The prices' pass reads anew
    // (`Anew`: a read in flight dropped) when the market is online again.
    void Timer1Timer(workers::WindowRead::Start how = workers::WindowRead::Start::IfIdle);
    void Timer2Timer();

    void Print_Markets() { Markets->Print_Markets(); }
    // The desk's selection of the list's current row (the investor's click,
    // keys, an opening or a quote change): its reads run now.
    void ControlList1ItemClick();
    // The selection a refresh of the list made (the desk's market gone): the
    // same steps, its reads off the window thread; until they answer the
    // ticket, deposit, withdraw and fiat deposit are disabled (selectionPending()).
    void refreshSelection();
    // Its steps that read nothing (also a selection made while the
    // connection is down: the timer's next pass reads it).
    void awaitSelection();
    bool selectionPending() const { return selectionPending_; }
    void ComboBox4Change() { Markets->ComboBox4Change(); }
    void ComboBox1Change() { Markets->Print_Markets(); }
    void stepQuote(int step) { Markets->stepQuote(step); }
    void stepListMode(int step) { Markets->stepListMode(step); }
    void Edit1Click();
    void Image20Click() { Markets->Image20Click(); }
    void Image22Click() { Markets->Image22Click(); }
    // The shown rows (after the search filter) and the current one.
    const QList<RDBMarket>& shownRows() const { return Markets->shownRows(); }
    RDBMarket currentRow() const { return Markets->currentRow(); }

    // The daily information, the coin's balance and the candles of `market`,
    // read now (an opening, a selection or a new quote of the investor's).
    void Fill_DailyInfo(const QString& market);
    // The same read off the window thread (the list timer's pass); applied
    // while the desk still shows `market` (the candles while their interval is
    // still the chart's).
    void refreshDailyInfo(const QString& market);
    // The prices and the quote's free balance read off the window thread
    // (Timer1's read; `how`: Anew for a side switch or the chart's period,
    // whose answer replaces one on its way).
    void startPricesRead(Start how);
    // The market list read again off the window thread (Timer2's read; Anew:
    // the list-mode ring, the chart's period).
    void startListRead(Start how);
    // The free balance of `currency` read off the window thread, shown when
    // it is still the desk's quote or coin (a percentage found it not current).
    void startBalanceRead(const QString& currency);
    // The prices and the quote's free balance read now (an opening or a
    // choice of a market, in their named waits); a failed read keeps the
    // last figures marked as not current (platform::showFigure).
    void Get_Ask_Bid();
    void Get_Free_MarketBase_Balance();
    // The candle chart draws the "Ask", "Bid" and "AVG Price" lines and the
    // average point from what Get_Ask_Bid computed (set by the chart).
    platform::Link<void(const trading::ticket::PriceLines&)> drawPriceLines{this, "drawPriceLines"};
    trading::ticket::PriceLines lastPriceLines;

    // TRADE: the time lock, the connection, the quantity and the open-order
    // limit of the market, then PlaceOrder.
    void Label38Click();
    // Hands the ticket's order to the SELL or BUY window, then the pop-up (or
    // the refusal), then refreshes the order lists.
    void PlaceOrder();

    // The order lists, read off the window thread and refilled through their
    // followers when the answer comes (a failed read keeps the rows). A
    // command's refresh starts a read anew; a timer's pass only when none is
    // in flight.
    void ShowOpenOrders(Start how = Start::Anew);
    void ShowClosedOrders(Start how = Start::Anew);
    void StringGrid1Click();
    void Label51Click();
    void Label54Click();
    void Image13Click();
    void Label55Click();
    void showOrdersTab(int index);  // 0 open, 1 closed

    void Label67Click();  // deposit
    void Label68Click();  // withdraw
    void Label69Click();  // fiat deposit
    void Label48Click();  // unlock (toggles the box)
    void CheckBox16MouseUp();
    void Image25Click();  // monthly fee
    void Label56Click();
    void Label52Click();  // balance
    void Image6Click();   // connection alert (the icon opens it)
    void Image15Click();
    void Image38Click();
    void infoIconClick(platform::ClickLabel* icon);

    // Shows the fees window (registered by the hub's owner).
    platform::Link<void()> showFeesWindow{this, "showFeesWindow"};

    // Stores whether chart layer `index` is shown and on which axis, for the
    // logged-in investor, after the connection guard: offline NoConnection at
    // once (nothing stored); else the store runs off the window thread on a
    // connection of its own (Started, workers::ChoiceStore), and `stored`
    // gets its status on the window thread (Stored, or Failed with the text
    // to say), unless a newer store of the same layer took its place.
    LayerStoreStatus Set_Layout_Visible(int index, bool value, int axisIndex,
                                        std::function<void(LayerStoreStatus, const QString& error)> stored = {});

signals:
    void chartPlacementChanged();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class FreeTradingChart;
    void buildLeftColumn(QWidget* column);
    void buildOrderPanel();
    void buildOrders();
    void buildBottomBar(QWidget* bar);
    // The ticket shows the market of `row` (its symbol, coin, quote,
    // precision and minimum); the captions naming its quote and coin follow.
    void showTicketMarket(const RDBMarket& row);
    void applyMarketCaptions();
    // `quote` lists no market: the ticket has none (TRADE off, its note
    // says so), and nothing of the market before stays on the desk.
    void showNoMarket(const QString& quote);
    // The prices and the quote's free balance, read now (Timer1Timer's read,
    // for an opening or a selection of the investor's).
    void refreshPricesNow();
    // Whether the prices of the desk's market can be read now. When they
    // cannot, none is shown as current: no market or a market that is not
    // online shows none; without a connection those shown are marked.
    bool pricesReadable();
    // Whether the quote's free balance is read alone, its market's prices not
    // (trading::quoteBalanceReadAlone).
    bool quoteBalanceReadAlone();
    // A read's prices of `market` and free balance of `quote` (nullopt: the read failed).
    void applyTicker(const QString& market, const std::optional<TTicker>& ticker);
    void applyQuoteBalance(const QString& quote, const std::optional<TBalance>& balance);
    // A new showing: nothing of an earlier one's prices and balances.
    void clearFigures();
    // The selection's steps that read nothing, before its reads.
    void selectionShown(const RDBMarket& row);
    // A pass of the list kept the desk's market: its row's status, minimum,
    // notices and price decimals apply as a choice of it would (no prices
    // shown as current while it is not online, read at once when it is
    // online again), what the investor typed stays.
    void rowKept();
    // The timers released after the desk's own reads (its opening, a
    // selection, a press on it): their periods begin again.
    void resumeTimers();
    // The market's offline and notice marks; the checks' marks and reasons cleared.
    void clearSelectionMarks(const RDBMarket& row);
    void applySelectionChecks(const trading::SelectionChecks& checks);
    // The selection's reads off the window thread, for the desk's market now.
    void startSelectionRead(Start how);
    QWidget* formNamed(const QString& name) const;
    db::Database& database() const;
    QString ftKey() const;
    QString ftSecret() const;
    QString feeCoin() const;

    platform::Forms* forms_ = nullptr;
    db::Database* database_ = nullptr;
    // The reads of the timers and refreshes: the market list, the daily
    // information with its balance and candles, the prices with the quote's
    // balance, the open and the closed orders.
    workers::WindowRead* marketsRead_ = nullptr;
    workers::WindowRead* dailyRead_ = nullptr;
    workers::WindowRead* pricesRead_ = nullptr;
    workers::WindowRead* openOrdersRead_ = nullptr;
    workers::WindowRead* closedOrdersRead_ = nullptr;
    // The reads of a selection a refresh made, and whether its answer is
    // still awaited (a timer's pass starts it again when it did not run).
    workers::WindowRead* selectionRead_ = nullptr;
    bool selectionPending_ = false;
    // A balance the ticket found not current, read again.
    workers::WindowRead* balanceRead_ = nullptr;
    // The chart's candles for a period or kind the investor chose, and the
    // stores of its layers (one per layer, so that no toggle's store waits
    // behind another's or is taken over by it).
    workers::WindowRead* candlesRead_ = nullptr;
    QHash<int, workers::ChoiceStore*> layerStores_;
    // The selection's checks as the rules gave them, and whether the
    // currencies read failed when they were last applied (Withdraw refused).
    trading::SelectionChecks selectionChecks_;
    bool judgedFailing_ = false;
    bool selectionChecked_ = false;  // a selection's checks were applied since the desk's market was set
    bool shownOffline_ = false;      // the row last shown was not online
};


// The restrictions pop-up of the market list.
class TForm142 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm142(QWidget* parent = nullptr);
    platform::MenuEntry closeEntry;  // Image17, Label29
};
