#include "trading/quick_trade_frame.h"
#include "platform/link.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/keys.h"
#include "core/withdrawal_alert_window.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/named_waits.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "platform/table_rows.h"
#include "shell/command_gates.h"
#include "shell/heartbeat.h"
#include "trading/free_trading_window.h"
#include "trading/market_checks.h"
#include "trading/market_list.h"
#include "trading/order_cancel.h"
#include "trading/order_lists.h"
#include "trading/order_placement.h"
#include "trading/order_progress_window.h"
#include "trading/order_window.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

using namespace trading;

// ============================================================================ member table

const QuickTradeMember& quickTradeMember(const QString& frameName) {
    static const QuickTradeMember members[] = {
        {QStringLiteral("Frame1571"), QStringLiteral("form136"), {}, {}, {}, {}, {}, {}, true, true, true, false},
        {QStringLiteral("Frame1591"), QStringLiteral("form112"), QStringLiteral("Swap balance - Trader card active"),
         QStringLiteral("Swap balance - Set BUY command"), QStringLiteral("Swap balance - Set SELL command"),
         QStringLiteral("Swap balance - TRADE command"), QStringLiteral("Swap balance - Trade card - Refresh command"),
         QStringLiteral("Swap balance - Trade card - Cancel selected open order command"), false, false, false, false},
        {QStringLiteral("Frame1601"), QStringLiteral("form126"), QStringLiteral("Deposit distribution - Trader card active"),
         QStringLiteral("Deposit distribution - Set BUY command"), QStringLiteral("Deposit distribution - Set SELL command"),
         QStringLiteral("Deposit distribution - TRADE command"),
         QStringLiteral("Deposit distribution - Trader card - Refresh command"),
         QStringLiteral("Deposit distribution - Trader card - Cancel selected open order command"), false, false, false,
         false},
        {QStringLiteral("Frame1621"), QStringLiteral("form94"), {}, {}, {}, {}, {}, {}, false, true, true, true},
    };
    for (const QuickTradeMember& m : members)
        if (m.frameName == frameName) return m;
    return members[3];
}

namespace {

// Registered by the analytics at start-up, checked with the program.
platform::Link<TFrame162::DailyChartFiller> defaultDailyChartFiller{"TFrame162", "defaultDailyChartFiller"};
platform::Link<TFrame162::DailyChartFiller>& defaultDailyFiller() { return defaultDailyChartFiller; }

void logIf(const QString& line) {
    if (!line.isEmpty()) platform::logActivity(line);
}

// The frame's rows: the coin and its name, with a red "offline" and a yellow
// "notice" mark in the text (no withdrawal mark).
QString rowText(const RDBMarket& r) {
    QString text = r.c2.toUpper() + QStringLiteral("  ") + r.c6.toUpper();
    if (rowOffline(r)) text += QStringLiteral("  (offline)");
    if (!r.c8.isEmpty()) text += QStringLiteral("  (notice)");
    return text;
}

} // namespace

void TFrame162::setDefaultDailyChartFiller(std::function<DailyChartFiller> filler) {
    defaultDailyFiller() = std::move(filler);
}

bool TFrame162::hasDefaultDailyChartFiller() { return static_cast<bool>(defaultDailyFiller()); }

// ============================================================================ construction

// The host hooks a member needs: the Trader card's state when the timers
// stop themselves, the host's Balance when the tick checks the fee.
void TFrame162::requireHostHooks() {
    traderCardActive.setMayStayEmpty(!member_.selfStop);
    hostBalanceCard.setMayStayEmpty(!member_.feeCheck);
}

TFrame162::TFrame162(QWidget* parent) : QFrame(parent) {
    member_ = quickTradeMember(QStringLiteral("Frame1621"));
    setObjectName(member_.frameName);
    requireHostHooks();
    // The frame reads while it shows (its host shows the Trader card), a
    // minimised host included, and reads at once at a restore of its host
    // (FormShow reads at its opening).
    Timer1 = platform::followWhileShown(this, 5000, QStringLiteral("Timer1"), [this] { Timer1Timer(); });
    Timer2 = platform::followWhileShown(this, 60000, QStringLiteral("Timer2"), [this] { Timer2Timer(); });
    marketsRead_ = new workers::WindowRead(this, {85, QStringLiteral("Frame162.TMarketsRead.Execute")});
    dailyRead_ = new workers::WindowRead(this, {86, QStringLiteral("Frame162.TDailyInfoRead.Execute")});
    pricesRead_ = new workers::WindowRead(this, {87, QStringLiteral("Frame162.TPricesRead.Execute")});
    ordersRead_ = new workers::WindowRead(this, {88, QStringLiteral("Frame162.TOpenOrdersRead.Execute")});
    selectionRead_ = new workers::WindowRead(this, {98, QStringLiteral("Frame162.TSelectionRead.Execute")});
    balanceRead_ = new workers::WindowRead(this, {163, QStringLiteral("Frame162.TBalanceRead.Execute")});

    // The market list, the ticket and the chart side by side; the open
    // orders beneath all three, so that their columns have the frame's whole
    // width. The market list takes what the ticket leaves of the host's card.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    outer->addLayout(row, 1);
    auto* left = new QFrame(this);
    left->setObjectName(QStringLiteral("QuickLeft"));
    left->setMinimumWidth(180);
    buildLeft(left);
    row->addWidget(left, 1);
    auto* right = new QWidget(this);
    buildRight(right);
    row->addWidget(right);
    ChartColumn = new QFrame(this);
    ChartColumn->setObjectName(QStringLiteral("ChartColumn"));
    ChartColumn->setFixedWidth(0);
    auto* chartLayout = new QVBoxLayout(ChartColumn);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    DailySlot = new QWidget(ChartColumn);
    DailySlot->setObjectName(QStringLiteral("DailyChartSlot"));
    chartLayout->addWidget(DailySlot);
    row->addWidget(ChartColumn, 2);
    buildOrders(outer);
}

TFrame162::~TFrame162() = default;

void TFrame162::buildLeft(QWidget* column) {
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    Label1 = new QLabel(column);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color:white;font:bold 12pt;"));
    Image38 = platform::makePicture(QStringLiteral("Image38"), QStringLiteral("Free trading"), column,
                                    QStringLiteral("Chart"), 20);
    header->addWidget(Label1, 1);
    header->addWidget(Image38);
    v->addLayout(header);
    connect(Image38, &platform::ClickLabel::clicked, this, &TFrame162::Image38Click);

    QTabWidget* tabs = buildMarketListControls(column, *this, MarketListLook::Pictures);
    ControlList1->setStyleSheet(QStringLiteral("QListWidget{background:rgb(25,29,34);border:none;color:white;}"));
    // A row longer than the column (a long name with its offline and notice
    // marks) goes on to a second line instead of being cut.
    ControlList1->setWordWrap(true);
    ControlList1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(ControlList1, 1);
    tabs->setFixedHeight(80);
    connect(Image1, &platform::ClickLabel::clicked, this, [this] { iconClick(Image1); });
    v->addWidget(tabs);

    trading::MarketListHost host;
    host.connected = [this] { return database().CheckConnection() == 1; };
    host.connection = [this] { return database().CON_4; };
    host.decorate = [](QListWidgetItem* item, const RDBMarket& r) { item->setText(rowText(r)); };
    host.guard = [this](const std::function<void()>& step) { guarded(step); };
    host.select = [this] {
        // The selection disables the list while it works: keys go on moving it afterwards.
        const bool focused = ControlList1->window()->focusWidget() == ControlList1;
        ControlList1ItemClick();
        if (focused && ControlList1->isEnabled()) ControlList1->setFocus();
    };
    // Another market by a reload, an opening or a new quote: the whole selection.
    host.selectFirst = [this] { ControlList1ItemClick(); };
    host.refreshSelect = [this] { refreshSelection(); };
    host.kept = [this] { rowKept(); };
    host.noMarket = [this](const QString& quote) { showNoMarket(quote); };
    host.readList = [this] { startListRead(Start::Anew); };
    Markets = new trading::MarketListPanel(*this, *this, std::move(host), this);
}

void TFrame162::buildRight(QWidget* column) {
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(4, 0, 4, 0);
    // Top bar: the minimum trade size above the two prices, so that the
    // column stays narrow enough for the chart beside it.
    auto* sizeBar = new QHBoxLayout;
    auto* priceBar = new QHBoxLayout;
    auto pair = [&](QHBoxLayout* bar, const QString& caption, QLabel*& value, const QString& name) {
        auto* c = new QLabel(caption, column);
        c->setObjectName(name + QStringLiteral("Caption"));
        value = new QLabel(column);
        value->setObjectName(name);
        bar->addWidget(c);
        bar->addWidget(value);
        bar->addSpacing(10);
        return c;
    };
    pair(sizeBar, QStringLiteral("Min trade size"), Label61, QStringLiteral("Label61"));
    // The market's state marks beside its minimum, outside the ticket column,
    // which hides while the market is offline: "Market is offline" shows then.
    IconOffline = platform::makeWarningIcon(QStringLiteral("Image5"), column, QStringLiteral("Market is offline"));
    IconMarketNotice = platform::makeWarningIcon(QStringLiteral("Image7"), column, QStringLiteral("Market notice"));
    IconWalletNotice = platform::makeWarningIcon(QStringLiteral("Image8"), column, QStringLiteral("Wallet notice"));
    IconNoWithdrawal = platform::makeWarningIcon(QStringLiteral("Image14"), column, QStringLiteral("Withdrawal disabled"));
    for (auto* icon : {IconOffline, IconMarketNotice, IconWalletNotice, IconNoWithdrawal}) {
        sizeBar->addWidget(icon);
        connect(icon, &platform::ClickLabel::clicked, this, [this, icon] { iconClick(icon); });
    }
    sizeBar->addSpacing(10);
    QLabel* askCaption = pair(priceBar, QStringLiteral("ASK : "), Label20, QStringLiteral("Label20"));
    QLabel* bidCaption = pair(priceBar, QStringLiteral("BID : "), Label22, QStringLiteral("Label22"));
    askCaption->setStyleSheet(QStringLiteral("color:rgb(255,91,91);"));
    Label20->setStyleSheet(QStringLiteral("color:rgb(255,91,91);"));
    bidCaption->setStyleSheet(QStringLiteral("color:rgb(55,191,189);"));
    Label22->setStyleSheet(QStringLiteral("color:rgb(55,191,189);"));
    for (QHBoxLayout* bar : {sizeBar, priceBar}) {
        bar->addStretch(1);
        v->addLayout(bar);
    }

    auto* middle = new QHBoxLayout;
    TicketColumn = new QWidget(column);
    TicketColumn->setObjectName(QStringLiteral("TicketColumn"));
    TicketColumn->setFixedWidth(480);
    auto* tv = new QVBoxLayout(TicketColumn);
    tv->setContentsMargins(0, 0, 0, 0);
    Ticket = new OrderTicket(OrderTicket::Kind::QuickTrade, TicketColumn);
    tv->addWidget(Ticket);
    middle->addWidget(TicketColumn);
    middle->addStretch(1);
    v->addLayout(middle, 1);

    // A side switch and a percentage read nothing on the window thread: the
    // ticket shows what it holds, and these reads bring it anew.
    Ticket->refreshPrices = [this] { startPricesRead(Start::Anew); };
    Ticket->readBalance = [this](const QString& currency) { startBalanceRead({currency}); };
    // A command of this program that moves the account's money (an order
    // here, a withdrawal, a payment) moves the figures shown.
    platform::followBalanceMoves(this, [this](const platform::BalanceMove& move) { followMove(move); });
    Ticket->tradeCommand = [this] { Label3Click(); };
    Ticket->sideCommand = [this](OrderTicket::Side side) {
        logIf(side == OrderTicket::Side::Buy ? member_.buyLog : member_.sellLog);
    };
}

// The open orders with their two commands, beneath the frame's columns.

void TFrame162::buildOrders(QVBoxLayout* layout) {
    auto* orderBar = new QHBoxLayout;
    refreshEntry = platform::makeMenuEntry(this, QStringLiteral("Image10"), QStringLiteral("Label10"),
                                           QStringLiteral("Refresh"), orderBar);
    cancelEntry = platform::makeMenuEntry(this, QStringLiteral("Image11"), QStringLiteral("Label11"),
                                          QStringLiteral("Cancel selected open order"), orderBar);
    orderBar->addStretch(1);
    // Beside the commands: the rows stay where they are when it shows.
    ordersNote = new platform::ReadNote(QStringLiteral("OrdersNote"), QStringLiteral("The open orders"), this);
    orderBar->addWidget(ordersNote);
    layout->addLayout(orderBar);
    StringGrid1 = new QTableWidget(0, 6, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels(orderHeaders().mid(0, 6));
    StringGrid1->horizontalHeader()->setDefaultSectionSize(90);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setFixedHeight(150);
    StringGrid1->setStyleSheet(QStringLiteral("QTableWidget{background:black;color:white;}"
                                              "QTableWidget::item:selected{background:rgb(128,128,128);}"));
    layout->addWidget(StringGrid1);
    connect(refreshEntry.caption, &platform::ClickLabel::clicked, this, &TFrame162::RefreshOrders);
    connect(cancelEntry.caption, &platform::ClickLabel::clicked, this, &TFrame162::CancelSelected);
    orderRows = platform::followCurrentRow(StringGrid1, [this](int, platform::RowChange) { StringGrid1Click(); });
    orderRows->keyIn(0, kOrderIdRole);
    StringGrid1->hide();
    refreshEntry.setVisible(false);
    cancelEntry.setVisible(false);
}

void TFrame162::configure(const QString& frameName) {
    member_ = quickTradeMember(frameName);
    setObjectName(member_.frameName);
    requireHostHooks();
    if (member_.darkTicket) Ticket->setStyleSheet(QStringLiteral("#QuickTicket{background:rgb(36,41,48);}"));
    applyCaptions();
}

void TFrame162::setEnvironment(platform::Forms* forms, db::Database* database) {
    forms_ = forms;
    database_ = database;
    for (workers::WindowRead* read : {marketsRead_, dailyRead_, pricesRead_, ordersRead_, selectionRead_, balanceRead_})
        read->setDatabase(database);
}

platform::Forms& TFrame162::hostForms() const { return forms_ ? *forms_ : platform::forms(); }

db::Database& TFrame162::database() const { return database_ ? *database_ : db::Database::instance(); }

QString TFrame162::key() const { return GetKey(ProgramState::current().Investor.snapshot()->prefix, AK_Glob); }
QString TFrame162::secret() const { return GetKey(ProgramState::current().Investor.snapshot()->prefix, SC_Glob); }

bool TFrame162::cardShown() const { return !traderCardActive || traderCardActive(); }

// ============================================================================ timers and opening

void TFrame162::Create() { OpenOrder_UUID.Clear(); }

void TFrame162::startTimers() {
    // The step that started them read just now: their periods begin again.
    for (QTimer* timer : {Timer1, Timer2}) {
        platform::holdFollowing(timer, false);
        platform::passRan(timer);
    }
}

void TFrame162::stopTimers() {
    for (QTimer* timer : {Timer1, Timer2}) platform::holdFollowing(timer, true);
}

void TFrame162::guarded(const std::function<void()>& step) {
    if (inStep_) {  // a step inside a step: the outer one handles errors
        step();
        return;
    }
    inStep_ = true;
    try {
        step();
        inStep_ = false;
    } catch (const std::exception& e) {
        inStep_ = false;
        makeUsable();
        const auto* dbError = dynamic_cast<const db::DbError*>(&e);
        platform::ShowError(dbError ? dbError->message() : QString::fromUtf8(e.what()));
    }
}

void TFrame162::makeUsable() {
    setControlsEnabled(true);
    if (auto* busy = hostForms().get<TForm58>()) busy->close();
    if (cardShown()) startTimers();
}

void TFrame162::applyCaptions() {
    // The captions name the ticket's market.
    const QString quote = Ticket->shownMarket().quote.isEmpty() ? ComboBox4->currentText() : Ticket->shownMarket().quote;
    const QString coin = Ticket->shownMarket().coin;
    Ticket->Label42->setText(member_.longCaptions ? trading::ticket::availableCaption(quote, true) : quote);
    Ticket->Label43->setText(member_.longCaptions ? trading::ticket::availableCaption(coin, false) : coin);
}

void TFrame162::FormShow() {
    // The Trader card's opening (whichever host opens it): the market list
    // and the first market's figures are read before the investor trades
    // there, as a window's opening reads its figures.
    const platform::NamedWait wait(platform::WaitFor::Opening);
    guarded([this] {
        // The open orders show nothing of an earlier showing while their
        // first read runs; its fill makes the first order current.
        orderRows->reload([this] {
            StringGrid1->setRowCount(0);
            StringGrid1->hide();
            refreshEntry.setVisible(false);
            cancelEntry.setVisible(false);
        });
        orderRows->opening();
        ordersNote->reset();
        OpenOrder_UUID.Clear();
        // Nothing of an earlier showing's prices and balances while the first reads run.
        for (QLabel* figure : {Label20, Label22}) platform::clearFigure(figure);
        Ticket->clearFigures();
        // A refresh's selection of an earlier showing was dropped with it.
        selectionPending_ = false;
        Ticket->setEnabled(true);
        Markets->reset(false);
        // No market before the list's first row is selected.
        Ticket->setMarket(ticket::TicketMarket());
        applyCaptions();
        DailySlot->setStyleSheet(QStringLiteral("background:rgb(36,41,48);"));
        Ticket->applyBuyLooks();
        // The list's first row is the card's market (its selection sets the
        // minimum and the icons), or none.
        Markets->open();
        Edit1->clear();
        applyCaptions();
        Ticket->ComboBox2Change();
        refreshPricesNow();
        startTimers();
        if (auto* busy = hostForms().get<TForm58>()) busy->close();
    });
}

bool TFrame162::pricesReadable() {
    const QString market = MarketName.toUpper();
    return trading::pricesReadable(
        this, currentRow(), market, Label20, Label22, [this] { Ticket->forgetPrices(); },
        [this] { return database().CheckConnection() == 1; }, [this, market] { applyTicker(market, std::nullopt); });
}

bool TFrame162::quoteBalanceReadAlone() {
    return trading::quoteBalanceReadAlone(currentRow(), MarketName, [this] { return database().CheckConnection() == 1; });
}

void TFrame162::Timer1Timer(Start how) {
    startPricesRead(how);
    if (member_.selfStop && !cardShown()) stopTimers();
}

void TFrame162::startPricesRead(Start how) {
    // The quote's free balance is the account's figure: read with the
    // prices, and alone while the market's are not read (not online).
    const bool prices = pricesReadable();
    if (!prices && !quoteBalanceReadAlone()) return;
    const QString market = MarketName.toUpper(), quote = marketQuoteCurrency.toUpper();
    const QString k = key(), s = secret();
    pricesRead_->start<trading::DeskPrices>(
        trading::deskFigures(prices, market, quote),
        [market, quote, k, s, prices] {
            return trading::readDeskFigures(prices, market, quote, k, s, trading::TickerSource::AllTickers);
        },
        [this, market, quote, prices](trading::DeskPrices& p, const workers::Fresh& fresh) {
            // Only while the frame still shows the market and quote read,
            // and what no newer read showed.
            if (MarketName.toUpper() != market || marketQuoteCurrency.toUpper() != quote) return;
            if (prices && fresh(trading::pricesFigure(market)) && !rowOffline(currentRow()))
                applyTicker(market, p.ticker);
            if (fresh(trading::balanceFigure(quote))) applyQuoteBalance(quote, p.quoteBalance);
        },
        how);
}

void TFrame162::startBalanceRead(const QStringList& currencies) {
    // Those asked before that are still the card's, and these.
    const QStringList wanted = balancesAsked_ = Ticket->ownBalances(balancesAsked_ + currencies);
    if (wanted.isEmpty() || database().CheckConnection() != 1) return;
    QStringList figures;
    for (const QString& c : wanted) figures << trading::balanceFigure(c);
    const QString k = key(), s = secret();
    balanceRead_->start<QList<std::optional<TBalance>>>(
        figures, [wanted, k, s] { return trading::readBalances(k, s, wanted, trading::BalanceSource::AllBalances); },
        [this, wanted](QList<std::optional<TBalance>>& balances, const workers::Fresh& fresh) {
            for (const QString& c : wanted) balancesAsked_.removeAll(c);
            // Only a balance of the frame's market now, and what no newer read showed.
            if (!fresh.any()) return;
            quietStep([&] {
                for (qsizetype i = 0; i < wanted.size() && i < balances.size(); ++i) {
                    const QString& currency = wanted[i];
                    if (!fresh(trading::balanceFigure(currency))) continue;
                    const std::optional<TBalance>& balance = balances[i];
                    if (currency == marketQuoteCurrency.toUpper()) applyQuoteBalance(currency, balance);
                    else if (currency == marketBaseCurrency.toUpper())
                        Ticket->showCoinBalance(currency,
                                                balance ? std::optional<Decimal>(balance->Available) : std::nullopt);
                }
            });
        });
}

void TFrame162::followMove(const platform::BalanceMove& move) {
    // Marked now (an answer of a read started before the move is older).
    const QStringList moved = Ticket->followMove(move, AK_Glob, this);
    if (moved.isEmpty()) return;
    // Read at once while the card shows (its next showing reads them anyway).
    if (isVisible()) startBalanceRead(moved);
}

void TFrame162::startListRead(Start how) {
    if (how == Start::IfIdle && marketsRead_->busy()) return;
    const auto refresh = Markets->beginRefresh();
    if (!refresh) return;
    using Rows = trading::MarketListPanel::RefreshRows;
    db::Database* db = &database();
    marketsRead_->start<Rows>([db, r = *refresh] { return trading::MarketListPanel::readRefresh(*db, r); },
                              [this, r = *refresh](Rows& rows) { quietStep([&] { Markets->applyRefresh(r, rows); }); },
                              how);
}

void TFrame162::refreshPricesNow() {
    if (pricesReadable()) {
        Get_Ask_Bid();
        Get_Free_MarketBase_Balance();
    } else if (quoteBalanceReadAlone()) {
        Get_Free_MarketBase_Balance();
    }
}

void TFrame162::quietStep(const std::function<void()>& step) {
    const bool outer = inStep_;
    inStep_ = true;
    try {
        step();
    } catch (...) {  // the next tick runs normally
        makeUsable();
    }
    inStep_ = outer;
}

void TFrame162::Timer2Timer() {
    // The steps of the tick, and the refills its reads bring, leave their
    // errors to it, and it swallows them: the frame stays usable, no message.
    quietStep([this] {
        if (database().CheckConnection() == 1) {
            // The market list: read again on a connection of its own.
            startListRead(Start::IfIdle);
            // A refresh's selection whose reads did not answer (the
            // connection failed meanwhile) reads again.
            if (selectionPending_) startSelectionRead(Start::IfIdle);
            // The frame's market as selected (none while its quote lists none).
            if (!MarketName.isEmpty()) refreshDailyInfo(MarketName);
            ShowOpenOrders(Start::IfIdle);
            Timer1Timer();
        }
        if (member_.feeCheck && Priznak_Glob == member_.hostTag &&
            ProgramState::current().Investor.snapshot()->CA_IsFeePaid == QLatin1String("false")) {
            stopTimers();
            if (hostBalanceCard) hostBalanceCard();
            platform::ShowInfo(kFeeNotPaid);
        }
    });
    if (member_.selfStop && !cardShown()) stopTimers();
}

// ============================================================================ market list

void TFrame162::setControlsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Image20, Image22, ControlList1}) w->setEnabled(on);
}

void TFrame162::setIcons(const RDBMarket& row) {
    const QString tr = ProgramState::current().sc.snapshot()->TR;
    IconOffline->setVisible(marketOfflineExactly(row));
    IconMarketNotice->setVisible(!row.c8.isEmpty());
    IconWalletNotice->setVisible(!row.c9.isEmpty());
    IconNoWithdrawal->setVisible(row.c10 != tr);
}

void TFrame162::selectionShown(const RDBMarket& row) {
    // The market is the list's current row, as the list set it
    // (MarketSelection): the card names it, and shows nothing of another.
    const QString market = MarketName.toUpper();
    Label1->setText(market);
    clearFiguresOfOther({Label20, Label22}, market);
    Label61->setText(row.c4);
    const bool offline = marketOfflineExactly(row);
    Ticket->buy.setVisible(!offline);
    Ticket->sell.setVisible(!offline);
    TicketColumn->setVisible(!offline);
    showTicketMarket(row);
    shownOffline_ = rowOffline(row);
}

void TFrame162::rowKept() {
    const RDBMarket row = currentRow();
    const bool backOnline = shownOffline_ && !rowOffline(row);
    // As a choice of the row shows it: its minimum, the ticket shown or
    // hidden, the ticket's market (its minimum and price decimals, which
    // TRADE follows) and the marks the row sets.
    selectionShown(row);
    setIcons(row);
    // Not online: no prices shown as current. Online again: read now.
    if (rowOffline(row)) pricesReadable();
    else if (backOnline) Timer1Timer(Start::Anew);  // a read of its balance alone may be on its way
}

void TFrame162::showTicketMarket(const RDBMarket& row) {
    Ticket->setMarket(ticket::ticketMarket(row, *exchange::ExchangeCaches::current().MarketList.snapshot()));
    applyCaptions();
}

void TFrame162::showNoMarket(const QString& quote) {
    // A selection on its way is for a market no longer chosen.
    selectionRead_->drop();
    selectionPending_ = false;
    Ticket->setEnabled(true);
    // Nothing of the market before stays on the card: its name, prices and
    // balances, its chart and marks.
    Ticket->setMarket(ticket::noMarketOf(quote));
    applyCaptions();
    Label1->clear();
    Label61->clear();
    for (QLabel* figure : {Label20, Label22}) platform::clearFigure(figure);
    for (platform::ClickLabel* icon : {IconOffline, IconMarketNotice, IconWalletNotice, IconNoWithdrawal}) icon->hide();
    if (hasDailyChartFiller()) drawDailyChart(QString(), TCandles());
}

void TFrame162::ControlList1ItemClick() {
    if (database().CheckConnection() != 1) {
        // Nothing can be read now: the market is shown without figures of
        // any other, nothing trades it, and a pass once connected reads it.
        awaitSelection();
        return;
    }
    guarded([this] {
        // The investor's own selection: a refresh's selection still on its way is not shown.
        selectionRead_->drop();
        selectionPending_ = false;
        Ticket->setEnabled(true);
        stopTimers();
        BusyScope busy(hostForms().get<TForm58>());
        setControlsEnabled(false);
        const RDBMarket row = currentRow();
        selectionShown(row);
        Fill_DailyInfo(MarketName);
        Ticket->ComboBox2Change();
        refreshPricesNow();
        setIcons(row);
        if (auto* alert = hostForms().get<TForm98>()) alert->ClearReasons();
        setControlsEnabled(true);
        if (cardShown()) startTimers();
    });
}

void TFrame162::refreshSelection() {
    awaitSelection();
    if (database().CheckConnection() != 1) return;
    startSelectionRead(Start::Anew);
    ShowOpenOrders();
}

void TFrame162::awaitSelection() {
    const RDBMarket row = currentRow();
    const bool another = Ticket->shownMarket().symbol != MarketName.toUpper();
    selectionShown(row);
    setIcons(row);
    if (auto* alert = hostForms().get<TForm98>()) alert->ClearReasons();
    // Until its read: no daily candles of the market before.
    if (another && hasDailyChartFiller()) drawDailyChart(QString(), TCandles());
    // Nothing trades the market until its prices and balances are in.
    selectionPending_ = true;
    Ticket->setEnabled(false);
}

void TFrame162::iconClick(platform::ClickLabel* icon) {
    const RDBMarket row = currentRow();
    const QString word = heartbeat::delistingWord();
    if (icon == IconOffline) platform::ShowInfo(QStringLiteral("Market is offline"));
    else if (icon == IconMarketNotice) platform::ShowInfo(QStringLiteral("Market notice : ") + serviceNotice(row.c8, word));
    else if (icon == IconWalletNotice) platform::ShowInfo(QStringLiteral("Wallet notice : ") + serviceNotice(row.c9, word));
    else if (icon == IconNoWithdrawal) platform::ShowInfo(QStringLiteral("Withdrawal for this cryptocurrency is disabled."));
    else if (icon == Image1) {
        if (auto* w = hostForms().get<TForm142>()) platform::ExecModal(w);
    }
}

// ============================================================================ daily information and prices

bool TFrame162::hasDailyChartFiller() const { return fillDailyChart || defaultDailyFiller(); }

bool TFrame162::drawDailyChart(const QString& market, const std::optional<TCandles>& candles) {
    // The frame's own hook, else the one the composition root set for every frame.
    const auto& fill = fillDailyChart ? fillDailyChart : defaultDailyFiller();
    if (!fill) return false;
    fill(DailySlot, market, candles);
    return true;
}

namespace {

// The daily candles of a market, read on any thread (nullopt: the read failed).
std::optional<TCandles> dailyCandles(const QString& market) {
    TQuillmontApi api;
    TCandles candles = api.GetRecentCandles(market, QStringLiteral("DAY_1"), QStringLiteral("TRADE"));
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    return candles;
}

// A coin's free balance as the ticket holds it (nullopt: not read).
std::optional<Decimal> freeBalanceOf(const std::optional<TBalance>& balance) {
    if (!balance) return std::nullopt;
    return balance->Available;
}

} // namespace

void TFrame162::Fill_DailyInfo(const QString& market) {
    const QString shown = market.toUpper();
    Label1->setText(shown);
    // The chart of the market chosen (its candles not read: kept marked, or
    // empty for another market), each figure as no newer read showed it.
    if (hasDailyChartFiller()) {
        const QString figure = candlesFigure(shown, QStringLiteral("DAY_1"));
        workers::readAtOnce<std::optional<TCandles>>(
            this, {figure}, [&] { return dailyCandles(shown); },
            [&](std::optional<TCandles>& candles, const workers::Fresh& fresh) {
                if (fresh(figure)) drawDailyChart(shown, candles);
            });
    }
    const QString coin = marketBaseCurrency.toUpper();
    applyCaptions();
    workers::readAtOnce<std::optional<TBalance>>(
        this, {balanceFigure(coin)}, [&] { return readBalance(key(), secret(), coin, BalanceSource::AllBalances); },
        [&](std::optional<TBalance>& balance, const workers::Fresh& fresh) {
            if (fresh.any()) Ticket->showCoinBalance(coin, freeBalanceOf(balance));
        });
    ShowOpenOrders();
}

void TFrame162::refreshDailyInfo(const QString& market) {
    const QString shown = market.toUpper(), coin = marketBaseCurrency.toUpper(), k = key(), s = secret();
    const bool chart = hasDailyChartFiller();
    struct Daily {
        std::optional<TCandles> candles;
        std::optional<TBalance> coinBalance;
    };
    QStringList figures{balanceFigure(coin)};
    if (chart) figures << candlesFigure(shown, QStringLiteral("DAY_1"));
    dailyRead_->start<Daily>(
        figures,
        [shown, coin, k, s, chart] {
            Daily d;
            if (chart) d.candles = dailyCandles(shown);
            d.coinBalance = readBalance(k, s, coin, BalanceSource::AllBalances);
            return d;
        },
        [this, shown, coin, chart](Daily& d, const workers::Fresh& fresh) {
            // Only while the frame still shows the market read, and what no
            // newer read showed; what could not be read again keeps what it
            // showed (the balance marked).
            if (MarketName.toUpper() != shown || marketBaseCurrency.toUpper() != coin) return;
            quietStep([&] {
                Label1->setText(shown);
                if (chart && fresh(candlesFigure(shown, QStringLiteral("DAY_1")))) drawDailyChart(shown, d.candles);
                applyCaptions();
                if (fresh(balanceFigure(coin))) Ticket->showCoinBalance(coin, freeBalanceOf(d.coinBalance));
            });
        },
        Start::IfIdle);
}

void TFrame162::startSelectionRead(Start how) {
    const QString market = MarketName.toUpper(), coin = marketBaseCurrency.toUpper(), quote = marketQuoteCurrency.toUpper();
    const QString k = key(), s = secret();
    const bool chart = hasDailyChartFiller();
    const bool online = currentRow().c5.toLower() == QLatin1String("online");
    struct Selection {
        std::optional<TCandles> candles;
        std::optional<TBalance> coinBalance;
        bool pricesRead = false;  // the prices were asked for (the market is online)
        DeskPrices prices;  // the quote's balance read whatever the market's state
    };
    // The quote's balance whatever the market's state; its prices when it is online.
    QStringList figures{balanceFigure(coin), balanceFigure(quote)};
    if (chart) figures << candlesFigure(market, QStringLiteral("DAY_1"));
    if (online) figures << pricesFigure(market);
    selectionRead_->start<Selection>(
        figures,
        [market, coin, quote, k, s, chart, online] {
            Selection a;
            if (chart) a.candles = dailyCandles(market);
            a.coinBalance = readBalance(k, s, coin, BalanceSource::AllBalances);
            if (online) {
                a.prices = readDeskPrices(market, quote, k, s, TickerSource::AllTickers);
                a.pricesRead = true;
            } else {
                a.prices.quoteBalance = readBalance(k, s, quote);
            }
            return a;
        },
        [this, market, coin, quote, chart](Selection& a, const workers::Fresh& fresh) {
            // Only while the frame still shows the market read (a timer's
            // pass reads the one it shows then). A quote changed meanwhile
            // named another market without a selection of its own: while the
            // selection still waits, it is read for the market shown now.
            if (MarketName.toUpper() != market || marketBaseCurrency.toUpper() != coin ||
                marketQuoteCurrency.toUpper() != quote) {
                if (selectionPending_) startSelectionRead(Start::Anew);
                return;
            }
            // The figures no newer read showed.
            quietStep([&] {
                Label1->setText(market);
                if (chart && fresh(candlesFigure(market, QStringLiteral("DAY_1")))) drawDailyChart(market, a.candles);
                applyCaptions();
                if (fresh(balanceFigure(coin))) Ticket->showCoinBalance(coin, freeBalanceOf(a.coinBalance));
                Ticket->ComboBox2Change();
                if (a.pricesRead && fresh(pricesFigure(market)) && !rowOffline(currentRow()))
                    applyTicker(market, a.prices.ticker);
                if (fresh(balanceFigure(quote))) applyQuoteBalance(quote, a.prices.quoteBalance);
            });
            selectionPending_ = false;
            Ticket->setEnabled(true);
        },
        how);
}

void TFrame162::Get_Ask_Bid() {
    if (!pricesReadable()) return;
    const QString market = MarketName.toUpper();
    workers::readAtOnce<std::optional<TTicker>>(
        this, {pricesFigure(market)}, [&] { return readTicker(market, TickerSource::AllTickers); },
        [&](std::optional<TTicker>& ticker, const workers::Fresh& fresh) {
            if (fresh.any()) applyTicker(market, ticker);
        });
}

void TFrame162::applyTicker(const QString& market, const std::optional<TTicker>& t) {
    trading::showTickerPrices(Label20, Label22, market, t);
    Ticket->setPrices(market, t);
}

void TFrame162::Get_Free_MarketBase_Balance() {
    const QString quote = marketQuoteCurrency.toUpper();
    workers::readAtOnce<std::optional<TBalance>>(
        this, {balanceFigure(quote)}, [&] { return readBalance(key(), secret(), quote); },
        [&](std::optional<TBalance>& balance, const workers::Fresh& fresh) {
            if (fresh.any()) applyQuoteBalance(quote, balance);
        });
}

void TFrame162::applyQuoteBalance(const QString& quote, const std::optional<TBalance>& balance) {
    // A balance that was not read is no figure: Free_MarketBase_Balance stays
    // the last one read.
    if (balance) Free_MarketBase_Balance = FormatFixed(balance->Available, 8);
    Ticket->showQuoteBalance(quote, freeBalanceOf(balance));
}

// ============================================================================ TRADE

void TFrame162::Label3Click() {
    // TRADE decides by what the exchange and the tables say now (the order
    // window's last step, the gates read again).
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    ProgramState& state = ProgramState::current();
    const auto options = state.Options.snapshot();
    if (ticket::tradeTimeLocked(state.Investor.snapshot()->TradeTimeStamp, platform::ReadClocks(), options->TradeTimeLock)) {
        platform::ShowInfo(ticket::tradeTimeLockMessage(options->TradeTimeLock));
        return;
    }
    if (database().CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection failed. Can not place order"));
        return;
    }
    // A market the list gives as not online, or a quantity below its minimum,
    // refuses with the row's own reason.
    if (const QString refusal = Ticket->marketRefusal(Markets->currentRow()); !refusal.isEmpty()) {
        platform::ShowInfo(refusal);
        return;
    }
    // Nothing is sent at prices or with a balance the exchange did not give now.
    if (const std::optional<QString> refusal = Ticket->tradeRefusal()) {
        platform::ShowInfo(*refusal);
        return;
    }
    logIf(member_.tradeLog);
    PlaceOrder();
}

void TFrame162::PlaceOrder() {
    const auto investor = ProgramState::current().Investor.snapshot();
    // The order of the market the ticket shows, as it holds it.
    const ticket::TicketMarket& market = Ticket->shownMarket();
    OrderToPlace order;
    order.side = Ticket->side();
    order.market = market.symbol;
    order.coin = market.coin;
    order.quote = market.quote;
    order.terms = Ticket->planTerms();
    if (order.terms.basis != ticket::PlanBasis::BuyTotal)
        order.quantity = Ticket->quantity() ? MyFloatToStr(*Ticket->quantity()) : QString();
    order.timeInForce = ticket::kImmediateOrCancel;
    order.orderType = QStringLiteral("MARKET");
    order.ak = AK_Glob;
    order.sc = SC_Glob;
    order.prefix = investor->prefix;
    order.whereToSee = QStringLiteral("the open orders of the Trader card and the account's balances");
    // The market as the list holds it when the order leaves (a refresh may
    // have changed it while the order window ran): still the one chosen,
    // online, and the quantity sent not below its minimum.
    order.marketGate = [this, symbol = order.market, coin = order.coin](const QString& quantity) {
        return ticket::marketRefusal(Markets->currentRow(), symbol, quantity, coin);
    };
    order.gate = [this] { return orderRefusalNow(); };
    // The choice of a share ends with the order (what it moves is read
    // again while its window and pop-up show, and works out no share).
    Ticket->orderHandedOn();
    // A session that ended meanwhile leaves the frame as it is: nothing is
    // read for the next one.
    if (placeOrder(hostForms().get<TForm78>(), hostForms().get<TForm79>(), hostForms().get<TForm107>(),
                   hostForms().get<TForm58>(), order) == PlaceStatus::SessionEnded)
        return;
    // The order ends the amount and the share chosen (its balances were
    // marked and are read again as its outcome moved them).
    Ticket->orderEnded();
    ShowOpenOrders();
}

QString TFrame162::orderRefusalNow() {
    ProgramState& state = ProgramState::current();
    // The product of the host's account, as the hub's menus offer it.
    static const QMap<QString, products::MenuProduct> productOfHost{{QStringLiteral("form136"), products::MenuProduct::SF},
                                                                    {QStringLiteral("form112"), products::MenuProduct::SB},
                                                                    {QStringLiteral("form126"), products::MenuProduct::DD},
                                                                    {QStringLiteral("form94"), products::MenuProduct::CA}};
    const auto investor = state.Investor.snapshot();
    try {
        const QString tr = state.sc.snapshot()->TR;
        const auto product = productOfHost.constFind(member_.hostTag);
        const QString refusal = product == productOfHost.constEnd()
                                    ? gates::accountRefusalNow(database().CON_4, investor->login, tr)
                                    : gates::productRefusalNow(database().CON_4, investor->login, tr, *product);
        if (!refusal.isEmpty()) return refusal;
        // The gate the 60-second tick closes the card for (Timer2Timer).
        if (member_.feeCheck && !gates::feePaidNow(database().CON_4, *investor)) return kFeeNotPaid;
    } catch (const db::DbError&) {
        return gates::kNotRead;
    }
    return hostGate ? hostGate() : QString();
}

// ============================================================================ open orders

void TFrame162::ShowOpenOrders(Start how) {
    const QString k = key(), s = secret();
    const TimeZoneHours hours = ProgramState::current().Options.snapshot()->TimeZoneDiff;
    ordersRead_->start<trading::OpenOrdersRead>(
        [k, s, hours] { return trading::readOpenOrders(k, s, hours); },
        [this](trading::OpenOrdersRead& a) {
            ordersNote->readEnded(a.ok);
            if (!a.ok) {
                // The rows shown stay, and the order chosen; Refresh reads them again.
                orderRows->readFailed();
                refreshEntry.setVisible(true);
                return;
            }
            OpenOrder_UUID.Clear();
            QList<QStringList> rows;
            for (const TOpenOrder& o : a.orders) {
                OpenOrder_UUID.Add(o.OrderUuid);
                rows << openOrderRow(o).mid(0, 6);
            }
            // The row current before stays current by its order's id (the
            // first at the frame's opening; none when that order is no longer open).
            orderRows->refill([&] {
                platform::fillTableRows(StringGrid1, rows, OpenOrder_UUID.Items(), kOrderIdRole);
                const bool any = !rows.isEmpty();
                StringGrid1->setVisible(any);
                refreshEntry.setVisible(any);
                cancelEntry.setVisible(any);
            });
            // 162, 70, 70, the grid's 90 twice and 70, each column at least as wide
            // as its header ("Direction" and "FillQuantity" need a little more).
            // A text wider than its column takes the room the other columns spare.
            QList<int> widths{162, 70, 70, 90, 90, 70};
            for (int c = 0; c < 6; ++c) widths[c] = std::max(widths[c], StringGrid1->horizontalHeader()->sectionSizeHint(c));
            widths = platform::fitToContents(*StringGrid1, widths);
            for (int c = 0; c < 6; ++c) StringGrid1->setColumnWidth(c, widths[c]);
        },
        how);
}

void TFrame162::StringGrid1Click() { cancelEntry.setEnabled(!orderRows->currentKey().isEmpty()); }

void TFrame162::CancelSelected() {
    // A command: the cancel and the list that shows it.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (database().CheckConnection() != 1) return;
    // The order of the row current at the click, by its id; none current: nothing.
    const QString id = orderRows->currentKey();
    if (id.isEmpty()) return;
    logIf(member_.cancelLog);
    trading::CancelAnswer answer;
    {
        TQuillmontApi api;
        api.CancelUIDOpenOrder(id, key(), secret());
        answer = trading::cancelAnswer(api);
    }
    ShowOpenOrders();
    // What the exchange answered when it did not cancel the order.
    trading::tellCancelAnswer(answer);
}

void TFrame162::RefreshOrders() {
    logIf(member_.refreshLog);
    ShowOpenOrders();
}

void TFrame162::Image38Click() {
    const bool ticketShown = TicketColumn->maximumWidth() == 480;
    TicketColumn->setFixedWidth(ticketShown ? 0 : 480);
    // The chart column takes up to 480 pixels: in a host narrower than the
    // frame's columns it shrinks instead of running past the host's edge.
    ChartColumn->setMinimumWidth(ticketShown ? 240 : 0);
    ChartColumn->setMaximumWidth(ticketShown ? 480 : 0);
}

// ============================================================================ host

bool openTraderCard(TFrame162& frame, const TraderCardOpening& o) {
    // The host's "Trader" command opens the account's trading desk as the
    // free-trading window opens: its gates read again as it acts, then the
    // market list and the first market's figures before the investor can
    // trade there.
    const platform::NamedWait wait(platform::WaitFor::Opening);
    db::Database& database = o.database ? *o.database : frame.database();
    if (database.CheckConnection() != 1) return false;
    ProgramState& state = ProgramState::current();
    if (state.Investor.snapshot()->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue."));
        return false;
    }
    if (const QString refusal = gates::refusalNow(o.hostGate); !refusal.isEmpty()) {
        gates::tellRefusal(refusal);
        return false;
    }
    // Asked again before each order the card sends.
    frame.hostGate = o.hostGate;
    frame.Create();
    frame.stopTimers();
    logIf(frame.member().cardLog);
    if (o.showCard) o.showCard();
    frame.AK_Glob = o.ak;
    frame.SC_Glob = o.sc;
    frame.Priznak_Glob = frame.member().hostTag;
    frame.FormShow();
    return true;
}
