#pragma once
// The quick-trade frame (TFrame162): the "Trader" card of the safe-box,
// swap-balance, deposit-distribution and consumer-account windows. A market
// list, the prices and balances of the selected market, a market-order
// ticket (MARKET, "IMMEDIATE_OR_CANCEL") and the open orders of the product
// account in every market, all signed with the product account's key pair
// that the host hands over when it opens the card.
//
// One class serves the four hosts; the member table (quickTradeMember) says
// where they differ: log lines, balance captions, whether the frame stops
// itself when its host shows another card, and the monthly-fee stop.
//
// How a host mounts it:
//   auto* frame = new TFrame162(traderCard);        // once, in the host's constructor
//   frame->configure(QStringLiteral("Frame1621"));  // the member of this host
//   frame->traderCardActive = [this] { return CardPanel1->currentWidget() == Card14; };
//   frame->hostBalanceCard = [this] { Label149Click(); };   // members with the fee check
// and its "Trader" command runs openTraderCard(*frame, {...}) (steps 1 to 9).
// The frame's reads follow its showing (platform::followWhileShown): they run
// while the host shows the Trader card, a minimised host included, stop when
// the card is left or the host hidden or closed, and read at once at every
// showing (FormShow, and a restore of the host).
#include "platform/balance_moves.h"
#include "platform/current_row.h"
#include "platform/link.h"
#include "platform/read_state.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "exchange/exchange_records.h"
#include "trading/market_list_panel.h"
#include "trading/order_ticket.h"

#include <QFrame>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QVBoxLayout;
class QTimer;
namespace db { class Database; }
namespace platform { class Forms; }

// What differs between the four members.
struct QuickTradeMember {
    QString frameName;     // "Frame1571", "Frame1591", "Frame1601", "Frame1621"
    QString hostTag;       // Priznak_Glob of its host: "form136", "form112", "form126", "form94"
    QString cardLog;       // the host's log line when the card opens (empty: none)
    QString buyLog, sellLog, tradeLog, refreshLog, cancelLog;  // empty: none
    bool longCaptions = false;  // "Available <quote> for buying" instead of the quote alone
    bool selfStop = false;      // timers stop when the host's active card is not the Trader card
    bool feeCheck = false;      // the 60-second tick stops on an unpaid monthly fee
    bool darkTicket = false;    // the consumer-account look
};
// The member of `frameName`; an unknown name gives the consumer-account member.
const QuickTradeMember& quickTradeMember(const QString& frameName);
// What the members with the monthly-fee check say when the fee is due (at
// their 60-second tick, and when TRADE finds it due).
inline const QString kFeeNotPaid = QStringLiteral("Monthly fee not paid");

class TFrame162 : public QFrame, public trading::MarketSelection, public trading::MarketListControls {
    Q_OBJECT
public:
    explicit TFrame162(QWidget* parent = nullptr);
    ~TFrame162() override;

    // Chooses the member (and the object name) of this frame.
    void configure(const QString& frameName);
    const QuickTradeMember& member() const { return member_; }
    // Where the frame finds the shared windows and the connection guard
    // (default: the program's).
    void setEnvironment(platform::Forms* forms, db::Database* database);
    db::Database& database() const;

    // ---- Fields ------------------------------------------------------------------
    // Follow timers (platform::followWhileShown) of the frame's showing.
    QTimer* Timer1 = nullptr;  // 5 s: prices and the quote balance
    QTimer* Timer2 = nullptr;  // 60 s: list, daily information, coin balance, open orders
    // The selected market (marketQuoteCurrency, marketBaseCurrency,
    // MarketName, ControlListPosition, ControlListCount): trading::MarketSelection.
    TOpenOrdersList OpenOrder_UUID;
    QString AK_Glob, SC_Glob;  // the product account's pair, wrapped as stored
    QString Priznak_Glob;      // the host's tag
    QString Free_MarketBase_Balance;

    // ---- Host hooks (those its member needs must be set: selfStop, feeCheck) -------------
    // Whether the host shows its Trader card (members that stop themselves).
    platform::Link<bool()> traderCardActive{this, "traderCardActive"};
    // The host's "Balance" (Label149Click): run when the monthly fee is found unpaid.
    platform::Link<void()> hostBalanceCard{this, "hostBalanceCard"};
    // The host's gate of its Trader card (openTraderCard sets it at each
    // opening; none: the host has none): its refusal's text, empty when the
    // card may trade. It is asked again, after the investor's verification,
    // a blocked account, the host's product still available and, on the
    // members that close the card at their tick for it (feeCheck), the
    // monthly fee, each read from the tables (shell/command_gates.h), in the
    // last step before each order leaves: a lock that arrived while the card
    // was open, also while the SELL window read the balance, sends nothing.
    std::function<QString()> hostGate;
    // That check: the first refusal's text (gates::kNotRead when a gate
    // could not be read); empty when the order may go.
    QString orderRefusalNow();

    // ---- The daily candle frame ------------------------------------------------------
    // The third column holds the daily candle frame; Fill_DailyInfo hands it
    // the market and its daily candles (read by the frame; nullopt: the read
    // failed) through this hook, which creates the frame inside `slot` on
    // first use, sets its Market and interval ("DAY_1") and shows the read
    // (TFrame165::showCandles).
    QWidget* DailySlot = nullptr;
    using DailyChartFiller = void(QWidget* slot, const QString& market, const std::optional<TCandles>& candles);
    platform::OptionalLink<DailyChartFiller> fillDailyChart{this, "fillDailyChart"};
    // The hook of every frame without one of its own (set once by the
    // composition root; read at each use, so frames made earlier get it too).
    static void setDefaultDailyChartFiller(std::function<DailyChartFiller> filler);
    static bool hasDefaultDailyChartFiller();

    // ---- Controls ------------------------------------------------------------------------
    // The list, its rings and search (trading/market_list_panel.h); their
    // controls (ControlList1, ComboBox4, Label93, ... Image22) are the
    // trading::MarketListControls this class inherits.
    trading::MarketListPanel* Markets = nullptr;
    QLabel* Label1 = nullptr;                 // market
    platform::ClickLabel* Image38 = nullptr;  // chart toggle
    QLabel* Label61 = nullptr;                // min trade size
    QLabel* Label20 = nullptr;                // ask
    QLabel* Label22 = nullptr;                // bid
    OrderTicket* Ticket = nullptr;            // BUY Label9, SELL Label2, TRADE Label3
    // The market's state marks, beside its minimum (never in the ticket
    // column, which hides while the market is offline).
    platform::ClickLabel* IconOffline = nullptr;
    platform::ClickLabel* IconMarketNotice = nullptr;
    platform::ClickLabel* IconWalletNotice = nullptr;
    platform::ClickLabel* IconNoWithdrawal = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    platform::CurrentRowFollower* orderRows = nullptr;  // its current row, kept by order id
    platform::MenuEntry refreshEntry;         // "Refresh"
    platform::MenuEntry cancelEntry;          // "Cancel selected open order"
    // Says when the open orders could not be read (the rows read before stay).
    platform::ReadNote* ordersNote = nullptr;
    QWidget* TicketColumn = nullptr;
    QWidget* ChartColumn = nullptr;

    // ---- Operations ---------------------------------------------------------------------
    void Create();  // a new, empty OpenOrder_UUID
    // The card's opening: it reads in the named wait of an opening
    // (platform::WaitFor::Opening).
    void FormShow();
    // The timers released after a step that read (an opening, a selection):
    // their periods begin again, while the frame shows.
    void startTimers();
    // The timers held for a step (a selection under way, the host's
    // opening, the fee stop) until startTimers or the frame's next showing.
    void stopTimers();
    // The timers' passes: their reads of the exchange and the market list
    // run off the window thread (core/window_read.h), each refilling its part
    // of the frame in one step when it answers. The prices' pass reads anew
    // (`Anew`: a read in flight dropped) when the market is online again.
    void Timer1Timer(workers::WindowRead::Start how = workers::WindowRead::Start::IfIdle);
    void Timer2Timer();
    void Print_Markets() { Markets->Print_Markets(); }
    // The frame's selection of the list's current row (the investor's click,
    // keys, an opening or a quote change): its reads run now.
    void ControlList1ItemClick();
    // The selection a refresh of the list made (the frame's market gone): the
    // same steps, its reads off the window thread; until they answer the
    // ticket is disabled (selectionPending()).
    void refreshSelection();
    bool selectionPending() const { return selectionPending_; }
    void ComboBox4Change() { Markets->ComboBox4Change(); }
    void stepQuote(int step) { Markets->stepQuote(step); }
    void stepListMode(int step) { Markets->stepListMode(step); }
    void Image20Click() { Markets->Image20Click(); }
    void Image22Click() { Markets->Image22Click(); }
    // The daily chart and the coin's balance of `market`, read now (an
    // opening or a selection), then the open orders.
    void Fill_DailyInfo(const QString& market);
    // The same read off the window thread (the list timer's pass), applied
    // while the frame still shows `market`.
    void refreshDailyInfo(const QString& market);
    // The prices and the quote's balance read now (an opening or a choice of
    // a market, in their named waits).
    void Get_Ask_Bid();
    void Get_Free_MarketBase_Balance();
    // The prices and the quote's balance read off the window thread (Timer1's
    // read; Anew: a side switch, whose answer replaces one on its way).
    using Start = workers::WindowRead::Start;
    void startPricesRead(Start how);
    // The market list read again off the window thread (Timer2's read; Anew:
    // the list-mode ring).
    void startListRead(Start how);
    // The free balances of `currencies` read off the window thread, each
    // shown when it is still the card's quote or coin (a percentage found it
    // not current, or a command of this program moved it); asked while a
    // read of others is on its way, they are read with those.
    void startBalanceRead(const QStringList& currencies);
    // A command of this program moved balances (platform/balance_moves.h):
    // those of the card's quote and coin on its account (AK_Glob) are marked
    // as not current at once and read again off the window thread.
    void followMove(const platform::BalanceMove& move);
    void Label3Click();  // TRADE
    void PlaceOrder();
    // The open orders, read off the window thread and refilled through the
    // follower when the answer comes (a failed read keeps the rows). A
    // command's refresh starts a read anew; a timer's pass only when none is
    // in flight.
    void ShowOpenOrders(Start how = Start::Anew);
    void StringGrid1Click();
    void CancelSelected();
    void RefreshOrders();
    void Image38Click();
    void iconClick(platform::ClickLabel* icon);
    const QList<RDBMarket>& shownRows() const { return Markets->shownRows(); }
    RDBMarket currentRow() const { return Markets->currentRow(); }

private:
    void buildLeft(QWidget* column);
    void buildRight(QWidget* column);
    void buildOrders(QVBoxLayout* layout);
    void setIcons(const RDBMarket& row);
    void setControlsEnabled(bool on);
    // The balance captions name the ticket's market (its quote and coin).
    void applyCaptions();
    // The ticket shows the market of `row` (its symbol, coin, quote,
    // precision and minimum), the captions with it.
    void showTicketMarket(const RDBMarket& row);
    // `quote` lists no market: the ticket has none (TRADE off, its note
    // says so), and nothing of the market before stays on the card.
    void showNoMarket(const QString& quote);
    // The prices and the quote's balance read now (an opening or a selection).
    void refreshPricesNow();
    // Whether the prices of the card's market can be read now. When they
    // cannot, none is shown as current: no market or a market that is not
    // online shows none; without a connection those shown are marked.
    bool pricesReadable();
    // Whether the quote's free balance is read alone, its market's prices not
    // (trading::quoteBalanceReadAlone).
    bool quoteBalanceReadAlone();
    // The selection's steps that read nothing (a refresh's selection, or
    // one made while the connection is down: the timer's next pass reads it).
    void awaitSelection();
    // A read's prices of `market` and free balance of `quote` (nullopt: the
    // read failed; the figures shown keep their text, marked as not current).
    void applyTicker(const QString& market, const std::optional<TTicker>& ticker);
    void applyQuoteBalance(const QString& quote, const std::optional<TBalance>& balance);
    // The selection's steps that read nothing, before its reads.
    void selectionShown(const RDBMarket& row);
    // A pass of the list kept the card's market: its row's status, minimum,
    // notices and price decimals apply as a choice of it would (the ticket
    // hidden while the market is offline and shown again once it is not, no
    // prices shown as current while it is not online, read at once when it
    // is online again), what the investor typed stays.
    void rowKept();
    // The selection's reads off the window thread, for the frame's market now.
    void startSelectionRead(Start how);
    // The daily chart with candles read for `market`; false without a filler.
    bool drawDailyChart(const QString& market, const std::optional<TCandles>& candles);
    bool hasDailyChartFiller() const;
    QString key() const;
    QString secret() const;
    platform::Forms& hostForms() const;
    bool cardShown() const;
    // Runs a step that may fail (opening, selection, quote change): on an
    // error the frame is usable again and the error is said once.
    void guarded(const std::function<void()>& step);
    // After a failed step: list and search enabled, busy window closed,
    // timers running while the Trader card is shown.
    void makeUsable();
    // Runs a step of the timers' passes (a selection its list runs
    // included): its errors are swallowed, the frame made usable, nothing said.
    void quietStep(const std::function<void()>& step);

    void requireHostHooks();
    QuickTradeMember member_;
    platform::Forms* forms_ = nullptr;
    db::Database* database_ = nullptr;
    bool inStep_ = false;
    // The reads of the timers and refreshes: the market list, the daily chart
    // with the coin's balance, the prices with the quote's balance, the open orders.
    workers::WindowRead* marketsRead_ = nullptr;
    workers::WindowRead* dailyRead_ = nullptr;
    workers::WindowRead* pricesRead_ = nullptr;
    workers::WindowRead* ordersRead_ = nullptr;
    // The reads of a selection a refresh made, and whether its answer is
    // still awaited (a timer's pass starts it again when it did not run).
    workers::WindowRead* selectionRead_ = nullptr;
    bool selectionPending_ = false;
    // A balance the ticket found not current, read again, and the balances
    // that read is for.
    workers::WindowRead* balanceRead_ = nullptr;
    QStringList balancesAsked_;
    bool shownOffline_ = false;  // the row last shown was not online
};

// The steps of a host's "Trader" command.
struct TraderCardOpening {
    db::Database* database = nullptr;   // default: the frame's
    std::function<QString()> hostGate;  // the host's own gate (its refusal's text; empty: open)
    QString ak, sc;                     // the product account's pair from Investor
    std::function<void()> showCard;     // shows the host's Trader card
};
// Connection (nothing when offline), verification ("Your account is not
// verificated. Can not continue."), the host's gate (its text shown), Create,
// timers off, the member's log line, the card, the pair and tag, FormShow.
// True when the frame opened. It reads in the named wait of an opening
// (platform::WaitFor::Opening), as a window's opening does; what the card
// does afterwards (a side, a percentage, the list's mode and search) reads
// nothing on the window thread.
bool openTraderCard(TFrame162& frame, const TraderCardOpening& opening);
