#include "trading/free_trading_window.h"

#include "exchange/deposit_reference.h"

#include "core/busy_window.h"
#include "core/choice_store.h"
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/confirmation_code_window.h"
#include "core/connection_alert_window.h"
#include "core/database.h"
#include "core/deposit_alert_window.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/unlock_window.h"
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
#include "shell/login_flow.h"
#include "trading/free_trading_chart.h"
#include "trading/holdings_window.h"
#include "trading/market_checks.h"
#include "trading/market_list.h"
#include "trading/order_cancel.h"
#include "trading/order_lists.h"
#include "trading/order_placement.h"
#include "trading/order_progress_window.h"
#include "trading/order_window.h"
#include "trading/time_in_force_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using namespace trading;

ChartPlacement chartPlacementFrom(int startPercent, int endPercent, int pointsPerPage) {
    ChartPlacement p;
    if (startPercent >= 0 && endPercent <= 100 && startPercent < endPercent) {
        p.leftAxisStartPercent = startPercent;
        p.leftAxisEndPercent = endPercent;
    }
    if (pointsPerPage > 0) p.maxPointsPerPage = pointsPerPage;
    return p;
}

namespace {

const QColor kDark(25, 29, 34);
const QColor kTeal(55, 191, 189);
const QColor kRed(255, 91, 91);
const QColor kMaroon(128, 0, 0);
// Pixels left and right of an order-panel tab's caption.
constexpr int kOrderTabPadding = 4;

// Roles of the list rows.
enum Role { CoinRole = Qt::UserRole + 1, NameRole, OfflineRole, NoticeRole, NoTransferRole };

// One market row: the coin in bold, the coin name in silver below it, and
// the offline, notice and no-transfer marks as small coloured dots.
class MarketRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {150, 35}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        const bool lit = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        p->fillRect(option.rect, lit ? kTeal : kDark);
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(Qt::white);
        const QRect r = option.rect.adjusted(8, 2, -30, -2);
        p->drawText(QRect(r.left(), r.top(), r.width(), r.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(CoinRole).toString());
        QFont small = option.font;
        small.setPointSizeF(option.font.pointSizeF() * 0.85);
        p->setFont(small);
        p->setPen(QColor(192, 192, 192));
        p->drawText(QRect(r.left(), r.top() + r.height() / 2, r.width(), r.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(NameRole).toString());
        int x = option.rect.right() - 10;
        p->setRenderHint(QPainter::Antialiasing);
        const QPair<int, QColor> marks[] = {
            {OfflineRole, QColor(255, 60, 60)}, {NoticeRole, QColor(255, 200, 0)}, {NoTransferRole, QColor(160, 160, 160)}};
        for (const auto& [role, colour] : marks) {
            if (!index.data(role).toBool()) continue;
            p->setBrush(colour);
            p->setPen(Qt::NoPen);
            p->drawEllipse(QPoint(x, option.rect.center().y()), 3, 3);
            x -= 9;
        }
        p->restore();
    }
};

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QTableWidget* makeGrid(QWidget* parent, const QString& name, int defaultWidth) {
    auto* g = new QTableWidget(0, 8, parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(orderHeaders());
    g->horizontalHeader()->setDefaultSectionSize(defaultWidth);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setShowGrid(false);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setStyleSheet(QStringLiteral("QTableWidget{background:black;color:white;font:8pt 'Tahoma';}"
                                    "QHeaderView::section{background:grey;color:white;}"));
    return g;
}

// Fills an order grid, each row with its order's id; the row current before
// stays current by its id (the first at the window's opening).
void fillGrid(platform::CurrentRowFollower* follower, QTableWidget* grid, const QList<QStringList>& rows,
              const QStringList& ids) {
    follower->refill([&] {
        platform::fillTableRows(grid, rows, ids, kOrderIdRole);
        grid->setVisible(!rows.isEmpty());
    });
}

// Narrows the captions of `tabs` until every one shows whole in `room`
// pixels with `padding` pixels on each side: the font first gets narrower
// letters (down to three quarters), then smaller, never larger than `largest`.
void fitTabCaptions(QTabWidget* tabs, int room, int padding, const QFont& largest) {
    QTabBar* bar = tabs->tabBar();
    QFont f = largest;
    auto fits = [&] {
        const QFontMetrics m(f);
        int need = 0;
        for (int i = 0; i < bar->count(); ++i) need += m.horizontalAdvance(bar->tabText(i)) + 2 * padding + 2;
        return need <= room;
    };
    for (int stretch = 100; stretch >= 75 && !fits(); stretch -= 5) f.setStretch(stretch);
    while (!fits() && f.pointSizeF() > 6) f.setPointSizeF(f.pointSizeF() - 0.5);
    bar->setFont(f);
}

void setWidths(QTableWidget* grid, bool closed) {
    grid->setColumnWidth(0, qMax(40, firstColumnWidth(grid->width())));
    for (int c : {1, 2, 5}) grid->setColumnWidth(c, 82);
    if (closed)
        for (int c : {3, 4, 6, 7}) grid->setColumnWidth(c, 111);
}

} // namespace

// ============================================================================ construction

TForm77::TForm77(QWidget* parent) : platform::WindowBase(QStringLiteral("Form77"), parent, platform::WindowFrame::Framed) {
    setWindowTitle(QStringLiteral("Free trading"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    setSizeGripEnabled(true);
    setClientSize(1200, 750);
    setMinimumSize(1200, 750);
    setOpeningLog(QStringLiteral("Free trading window opened"));
    Timer1 = platform::followWhileShown(this, 30000, QStringLiteral("Timer1"), [this] { Timer1Timer(); });
    Timer2 = platform::followWhileShown(this, 60000, QStringLiteral("Timer2"), [this] { Timer2Timer(); });
    followTimer = platform::followWhileShown(this, 5000, QStringLiteral("FollowTimer"), [this] {
        if (!selectionChecked_ || selectionPending_ || MarketName.isEmpty() ||
            exchange::ExchangeCaches::current().CurrenciesState.get().failing() == judgedFailing_)
            return;
        if (TForm98* withdrawAlert = forms_ ? forms_->get<TForm98>() : nullptr) withdrawAlert->ClearReasons();
        if (TForm155* depositAlert = forms_ ? forms_->get<TForm155>() : nullptr) depositAlert->ClearReasons();
        applySelectionChecks(selectionChecks_);
    });
    marketsRead_ = new workers::WindowRead(this, {80, QStringLiteral("Form77.TMarketsRead.Execute")});
    balanceRead_ = new workers::WindowRead(this, {160, QStringLiteral("Form77.TBalanceRead.Execute")});
    candlesRead_ = new workers::WindowRead(this, {162, QStringLiteral("Form77.TCandlesRead.Execute")});
    dailyRead_ = new workers::WindowRead(this, {81, QStringLiteral("Form77.TDailyInfoRead.Execute")});
    pricesRead_ = new workers::WindowRead(this, {82, QStringLiteral("Form77.TPricesRead.Execute")});
    openOrdersRead_ = new workers::WindowRead(this, {83, QStringLiteral("Form77.TOpenOrdersRead.Execute")});
    closedOrdersRead_ = new workers::WindowRead(this, {84, QStringLiteral("Form77.TClosedOrdersRead.Execute")});
    selectionRead_ = new workers::WindowRead(this, {97, QStringLiteral("Form77.TSelectionRead.Execute")});

    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* left = new QFrame(body());
    left->setObjectName(QStringLiteral("LeftColumn"));
    left->setFixedWidth(160);
    buildLeftColumn(left);
    row->addWidget(left);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    auto* top = new QHBoxLayout;
    auto* chart = new QFrame(body());
    chart->setObjectName(QStringLiteral("ChartArea"));
    chart->setStyleSheet(QStringLiteral("#ChartArea{background:black;}"));
    auto* chartColumn = new QVBoxLayout(chart);
    chartColumn->setContentsMargins(2, 2, 2, 2);
    auto* chartIcons = new QHBoxLayout;
    chartColumn->addLayout(chartIcons);
    Image5 = platform::makeWarningIcon(QStringLiteral("Image5"), chart, QStringLiteral("Market is offline"));
    Image7 = platform::makeWarningIcon(QStringLiteral("Image7"), chart, QStringLiteral("Market notice"));
    Image8 = platform::makeWarningIcon(QStringLiteral("Image8"), chart, QStringLiteral("Wallet notice"));
    Image14 = platform::makeWarningIcon(QStringLiteral("Image14"), chart, QStringLiteral("Deposit and withdrawal disabled"));
    for (auto* icon : {Image5, Image7, Image8, Image14}) {
        chartIcons->addWidget(icon, 0, Qt::AlignTop);
        connect(icon, &platform::ClickLabel::clicked, this, [this, icon] { infoIconClick(icon); });
    }
    chartIcons->addStretch(1);
    top->addWidget(chart, 1);
    Image38 = new platform::ClickLabel(QStringLiteral("Image38"), QStringLiteral("<>"), body());
    connect(Image38, &platform::ClickLabel::clicked, this, &TForm77::Image38Click);
    top->addWidget(Image38, 0, Qt::AlignTop);
    Chart = new FreeTradingChart(*this);
    chartColumn->addWidget(Chart->chartWidget(), 1);
    buildOrderPanel();
    top->addWidget(PageControl1);
    right->addLayout(top, 1);
    buildOrders();
    right->addWidget(OrdersRow);
    auto* bar = new QFrame(body());
    bar->setObjectName(QStringLiteral("BottomBar"));
    bar->setFixedHeight(40);
    buildBottomBar(bar);
    right->addWidget(bar);
    row->addLayout(right, 1);
}

TForm77::~TForm77() = default;

void TForm77::buildLeftColumn(QWidget* column) {
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* header = new QFrame(column);
    header->setObjectName(QStringLiteral("MarketHeader"));
    header->setFixedHeight(70);
    header->setStyleSheet(QStringLiteral("#MarketHeader{background:rgb(25,29,34);}"));
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(6, 4, 6, 4);
    auto* titleRow = new QHBoxLayout;
    Label1 = makeLabel(header, QStringLiteral("Label1"));
    QFont big = Label1->font();
    big.setPointSize(13);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setStyleSheet(QStringLiteral("color:white;"));
    titleRow->addWidget(Label1, 1);
    Image6 = new platform::ConnectionIcon(QStringLiteral("Image6"), header);
    // The connection alert in its red look: the window's colour and its two
    // status lines in white, then shown modally.
    Image6->setOpener([this] {
        TForm54* alert = forms_ ? forms_->get<TForm54>() : nullptr;
        if (!alert) {
            platform::openConnectionAlert();
            return;
        }
        alert->body()->setStyleSheet(QStringLiteral("#qmBody{background-color:rgb(255,91,91);}"));
        for (QLabel* line : {alert->Label2, alert->Label4}) line->setStyleSheet(QStringLiteral("color:white;"));
        platform::ExecModal(alert);
    });
    titleRow->addWidget(Image6, 0, Qt::AlignTop | Qt::AlignRight);
    hv->addLayout(titleRow);
    // The ask price above the bid price: each has the column's width, as a
    // price of eight decimals needs.
    hv->setSpacing(0);
    auto* prices = new QVBoxLayout;
    prices->setSpacing(0);
    Panel2 = new QFrame(header);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Label20 = makeLabel(Panel2, QStringLiteral("Label20"));
    Label20->setStyleSheet(QStringLiteral("color:rgb(255,91,91);"));
    (new QHBoxLayout(Panel2))->addWidget(Label20);
    Panel3 = new QFrame(header);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Label22 = makeLabel(Panel3, QStringLiteral("Label22"));
    Label22->setStyleSheet(QStringLiteral("color:rgb(55,191,189);"));
    (new QHBoxLayout(Panel3))->addWidget(Label22);
    for (QFrame* f : {Panel2, Panel3}) f->layout()->setContentsMargins(0, 0, 0, 0);
    prices->addWidget(Panel2);
    prices->addWidget(Panel3);
    hv->addLayout(prices);
    v->addWidget(header);

    QTabWidget* tabs = buildMarketListControls(column, *this, MarketListLook::TextCaptions);
    ControlList1->setItemDelegate(new MarketRowDelegate(ControlList1));
    ControlList1->setMouseTracking(true);
    ControlList1->setStyleSheet(QStringLiteral("QListWidget{background:rgb(25,29,34);border:none;}"));
    v->addWidget(ControlList1, 1);
    tabs->setFixedHeight(85);
    tabs->setStyleSheet(QStringLiteral("QTabWidget::pane{background:rgb(25,29,34);} QTabBar::tab{padding:2px 4px;}"));
    Edit1->installEventFilter(this);
    connect(Image1, &platform::ClickLabel::clicked, this, [this] { infoIconClick(Image1); });
    v->addWidget(tabs);

    trading::MarketListHost host;
    host.connected = [this] { return database().CheckConnection() == 1; };
    host.connection = [this] { return database().CON_4; };
    host.decorate = [](QListWidgetItem* item, const RDBMarket& r) {
        const QString tr = ProgramState::current().sc.snapshot()->TR;
        item->setData(CoinRole, r.c2.toUpper());
        item->setData(NameRole, r.c6.toUpper());
        item->setData(OfflineRole, rowOffline(r));
        item->setData(NoticeRole, !r.c8.isEmpty());
        item->setData(NoTransferRole, r.c10 != tr);
        item->setText(r.c2.toUpper());
    };
    host.keepListOnError = true;
    host.select = [this] {
        // The selection disables the list while it works: keys go on moving it afterwards.
        const bool focused = ControlList1->window()->focusWidget() == ControlList1;
        ControlList1ItemClick();
        if (focused && ControlList1->isEnabled()) ControlList1->setFocus();
    };
    // Another market by a reload, an opening or a new quote: the whole
    // selection, its checks and marks included.
    host.selectFirst = [this] { ControlList1ItemClick(); };
    host.refreshSelect = [this] { refreshSelection(); };
    host.kept = [this] { rowKept(); };
    host.readList = [this] { startListRead(Start::Anew); };
    // 10: the fee icon.
    host.listed = [this] {
        Image9->hide();
        if (ProgramState::current().Investor.snapshot()->CA_IsFeePaid == QLatin1String("false") &&
            currentRow().c2.compare(feeCoin(), Qt::CaseInsensitive) != 0)
            Image9->show();
    };
    host.noMarket = [this](const QString& quote) { showNoMarket(quote); };
    Markets = new trading::MarketListPanel(*this, *this, std::move(host), this);
}

void TForm77::buildOrderPanel() {
    PageControl1 = new QTabWidget(body());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFixedWidth(300);
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab{padding:3px %1px;}").arg(kOrderTabPadding));
    // The four captions share 300 pixels: FormShow narrows their letters
    // until each shows whole (no scroll arrows, nothing cut).
    PageControl1->setUsesScrollButtons(false);

    Ticket = new OrderTicket(OrderTicket::Kind::FreeTrading);
    Label34 = Ticket->Label34;
    Label36 = Ticket->Label36;
    Label42 = Ticket->Label42;
    Label43 = Ticket->Label43;
    Label44 = Ticket->Label44;
    Label45 = Ticket->Label45;
    // A side switch and a percentage read nothing on the window thread: the
    // ticket shows what it holds, and these reads bring it anew.
    Ticket->refreshPrices = [this] { startPricesRead(Start::Anew); };
    Ticket->readBalance = [this](const QString& currency) { startBalanceRead(currency); };
    Ticket->tradeCommand = [this] { Label38Click(); };
    Ticket->sideCommand = [](OrderTicket::Side side) {
        platform::logActivity(side == OrderTicket::Side::Buy ? QStringLiteral("Free trading - Set buy command")
                                                             : QStringLiteral("Free trading - Set sell command"));
    };
    Ticket->showTimeInForce = [this] {
        if (auto* w = forms_ ? forms_->get<TForm91>() : nullptr) platform::ExecModal(w);
    };
    PageControl1->addTab(Ticket, QStringLiteral("Buy - Sell"));

    auto* funds = new QWidget;
    auto* fv = new QVBoxLayout(funds);
    deposit = platform::makeMenuEntry(funds, QStringLiteral("Image33"), QStringLiteral("Label67"), QStringLiteral("Deposit"));
    auto* depositRow = new QHBoxLayout;
    depositRow->addWidget(deposit.image);
    depositRow->addWidget(deposit.caption, 1);
    fv->addLayout(depositRow);
    auto* withdrawRow = new QHBoxLayout;
    Image35 = new platform::ClickLabel(QStringLiteral("Image35"), QString(), funds);
    Image35->setIcon(QStringLiteral("Withdraw"));
    Label68 = new platform::ClickLabel(QStringLiteral("Label68"), QStringLiteral("Withdraw"), funds);
    Image35->setHoverTarget(Label68);
    withdrawRow->addWidget(Image35);
    withdrawRow->addWidget(Label68, 1);
    fv->addLayout(withdrawRow);
    fiatCard = platform::makeMenuEntry(funds, QStringLiteral("Image34"), QStringLiteral("Label69"), QString(), nullptr,
                                       QStringLiteral("EUR deposit"));
    auto* fiatRow = new QHBoxLayout;
    fiatRow->addWidget(fiatCard.image);
    fiatRow->addWidget(fiatCard.caption, 1);
    fv->addLayout(fiatRow);
    auto* unlockRow = new QHBoxLayout;
    CheckBox16 = new QCheckBox(funds);
    CheckBox16->setObjectName(QStringLiteral("CheckBox16"));
    CheckBox16->installEventFilter(this);
    Label48 = new platform::ClickLabel(QStringLiteral("Label48"), QStringLiteral("Unlock withdrawals"), funds);
    unlockRow->addWidget(CheckBox16);
    unlockRow->addWidget(Label48, 1);
    fv->addLayout(unlockRow);
    auto* alerts = new QHBoxLayout;
    Image9 = platform::makeWarningIcon(QStringLiteral("Image9"), funds, QStringLiteral("Fee is not paid"));
    Image12 = platform::makeWarningIcon(QStringLiteral("Image12"), funds, QStringLiteral("Can not withdraw selected cryptocurrency"));
    Image24 = platform::makeWarningIcon(QStringLiteral("Image24"), funds, QStringLiteral("Can not deposit selected cryptocurrency"));
    for (auto* icon : {Image9, Image12, Image24}) {
        alerts->addWidget(icon);
        connect(icon, &platform::ClickLabel::clicked, this, [this, icon] { infoIconClick(icon); });
    }
    alerts->addStretch(1);
    fv->addLayout(alerts);
    fv->addStretch(1);
    connect(deposit.caption, &platform::ClickLabel::clicked, this, &TForm77::Label67Click);
    connect(Label68, &platform::ClickLabel::clicked, this, &TForm77::Label68Click);
    connect(fiatCard.caption, &platform::ClickLabel::clicked, this, &TForm77::Label69Click);
    connect(Label48, &platform::ClickLabel::clicked, this, &TForm77::Label48Click);
    connect(CheckBox16, &QCheckBox::clicked, this, &TForm77::CheckBox16MouseUp);
    PageControl1->addTab(funds, QStringLiteral("Deposit - Withdraw"));

    PageControl1->addTab(Chart->configurationCard(), QStringLiteral("Chart configuration"));

    auto* info = new QWidget;
    auto* iv = new QVBoxLayout(info);
    auto infoPair = [&](const QString& caption, QLabel*& value, const QString& name) {
        iv->addWidget(makeLabel(info, name + QStringLiteral("Caption"), caption));
        value = makeLabel(info, name);
        value->setStyleSheet(QStringLiteral("color:white;font-weight:bold;"));
        iv->addWidget(value);
    };
    infoPair(QStringLiteral("24H high"), InfoHigh, QStringLiteral("InfoHigh"));
    infoPair(QStringLiteral("24H low"), InfoLow, QStringLiteral("InfoLow"));
    infoPair(QStringLiteral("24H volume"), InfoVolume, QStringLiteral("InfoVolume"));
    infoPair(QStringLiteral("Status"), Label59, QStringLiteral("Label59"));
    infoPair(QStringLiteral("24H change"), InfoChange, QStringLiteral("InfoChange"));
    infoPair(QStringLiteral("Updated At"), InfoUpdatedAt, QStringLiteral("InfoUpdatedAt"));
    infoPair(QStringLiteral("Min trade size"), Label61, QStringLiteral("Label61"));
    Label24 = makeLabel(info, QStringLiteral("Label24"), QStringLiteral("BTC free balance"));
    iv->addWidget(Label24);
    Label23 = makeLabel(info, QStringLiteral("Label23"));
    Label23->setStyleSheet(QStringLiteral("color:white;font-weight:bold;"));
    iv->addWidget(Label23);
    iv->addStretch(1);
    PageControl1->addTab(info, QStringLiteral("Info"));
}

void TForm77::buildOrders() {
    OrdersRow = new QFrame(body());
    OrdersRow->setObjectName(QStringLiteral("OrdersRow"));
    OrdersRow->setFixedHeight(230);
    auto* v = new QVBoxLayout(OrdersRow);
    v->setContentsMargins(0, 0, 0, 0);
    OrdersPages = new QTabWidget(OrdersRow);
    OrdersPages->setObjectName(QStringLiteral("OrdersPages"));

    auto* open = new QWidget;
    auto* ov = new QVBoxLayout(open);
    ov->setContentsMargins(0, 0, 0, 0);
    auto* openBar = new QHBoxLayout;
    cancelOrder = platform::makeMenuEntry(open, QStringLiteral("Image23"), QStringLiteral("Label51"),
                                          QStringLiteral("Cancel selected open order"), openBar);
    Image13 = new platform::ClickLabel(QStringLiteral("Image13"), QString(), open);
    Image13->setIcon(QStringLiteral("Refresh"));
    Label54 = new platform::ClickLabel(QStringLiteral("Label54"), QStringLiteral("Refresh"), open);
    Image13->setHoverTarget(Label54);
    openBar->addSpacing(20);
    openBar->addWidget(Image13);
    openBar->addWidget(Label54);
    openBar->addStretch(1);
    // Beside the commands: the rows stay where they are when it shows.
    openOrdersNote = new platform::ReadNote(QStringLiteral("OpenOrdersNote"), QStringLiteral("The open orders"), open);
    openBar->addWidget(openOrdersNote);
    ov->addLayout(openBar);
    StringGrid1 = makeGrid(open, QStringLiteral("StringGrid1"), 122);
    ov->addWidget(StringGrid1, 1);
    OrdersPages->addTab(open, QStringLiteral("Open orders"));

    auto* closed = new QWidget;
    auto* cv = new QVBoxLayout(closed);
    cv->setContentsMargins(0, 0, 0, 0);
    auto* closedBar = new QHBoxLayout;
    refreshClosed = platform::makeMenuEntry(closed, QStringLiteral("Image4"), QStringLiteral("Label55"),
                                            QStringLiteral("Refresh"), closedBar);
    closedBar->addStretch(1);
    closedOrdersNote = new platform::ReadNote(QStringLiteral("ClosedOrdersNote"), QStringLiteral("The closed orders"), closed);
    closedBar->addWidget(closedOrdersNote);
    cv->addLayout(closedBar);
    StringGrid2 = makeGrid(closed, QStringLiteral("StringGrid2"), 109);
    cv->addWidget(StringGrid2, 1);
    OrdersPages->addTab(closed, QStringLiteral("Closed orders"));
    v->addWidget(OrdersPages);

    connect(cancelOrder.caption, &platform::ClickLabel::clicked, this, &TForm77::Label51Click);
    connect(Label54, &platform::ClickLabel::clicked, this, &TForm77::Label54Click);
    connect(Image13, &platform::ClickLabel::clicked, this, &TForm77::Image13Click);
    connect(refreshClosed.caption, &platform::ClickLabel::clicked, this, &TForm77::Label55Click);
    openRows = platform::followCurrentRow(StringGrid1, [this](int, platform::RowChange) { StringGrid1Click(); });
    closedRows = platform::followCurrentRow(StringGrid2, {});
    for (platform::CurrentRowFollower* rows : {openRows, closedRows}) rows->keyIn(0, kOrderIdRole);
    connect(OrdersPages, &QTabWidget::currentChanged, this, [this](int index) { showOrdersTab(index); });
    cancelOrder.setEnabled(false);
}

void TForm77::buildBottomBar(QWidget* bar) {
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(6, 0, 6, 0);
    Image15 = new platform::ClickLabel(QStringLiteral("Image15"), QStringLiteral("Orders"), bar);
    connect(Image15, &platform::ClickLabel::clicked, this, &TForm77::Image15Click);
    h->addWidget(Image15);
    h->addStretch(1);
    fiatBar = platform::makeMenuEntry(bar, QStringLiteral("Image10"), QStringLiteral("Label62"), QString(), h,
                                      QStringLiteral("EUR deposit"));
    balance = platform::makeMenuEntry(bar, QStringLiteral("Image26"), QStringLiteral("Label52"), QStringLiteral("Balance"), h);
    monthlyFee = platform::makeMenuEntry(bar, QStringLiteral("Image25"), QStringLiteral("Label56"),
                                         QStringLiteral("Monthly fee"), h);
    closeEntry = platform::makeMenuEntry(bar, QStringLiteral("Image21"), QStringLiteral("Label53"), QStringLiteral("Close"), h);
    connect(fiatBar.caption, &platform::ClickLabel::clicked, this, &TForm77::Label69Click);
    connect(balance.caption, &platform::ClickLabel::clicked, this, &TForm77::Label52Click);
    // The caption runs the same command as the picture (makeMenuEntry forwards it).
    connect(monthlyFee.caption, &platform::ClickLabel::clicked, this, &TForm77::Label56Click);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &TForm77::CloseWindow);
    // Image6 opens the connection alert itself (platform::ConnectionIcon).
}

// ============================================================================ environment

void TForm77::setEnvironment(platform::Forms* forms, db::Database* database) {
    forms_ = forms;
    database_ = database;
    for (workers::WindowRead* read : {marketsRead_, dailyRead_, pricesRead_, openOrdersRead_, closedOrdersRead_,
                                      selectionRead_, balanceRead_, candlesRead_})
        read->setDatabase(database);
    // The layer stores take the window's database at each store.
}

db::Database& TForm77::database() const { return database_ ? *database_ : db::Database::instance(); }

QWidget* TForm77::formNamed(const QString& name) const { return forms_ ? forms_->byName(name) : nullptr; }

QString TForm77::ftKey() const {
    const auto inv = ProgramState::current().Investor.snapshot();
    return GetKey(inv->prefix, inv->AK_FT_ReadTrade);
}

QString TForm77::ftSecret() const {
    const auto inv = ProgramState::current().Investor.snapshot();
    return GetKey(inv->prefix, inv->SC_FT_ReadTrade);
}

QString TForm77::feeCoin() const { return Decipher(ProgramState::current().Options.snapshot()->FeeCurrency); }

void TForm77::resumeTimers() {
    for (QTimer* timer : {Timer1, Timer2}) {
        platform::holdFollowing(timer, false);
        platform::passRan(timer);
    }
}

void TForm77::startTimers() {
    resumeTimers();
    // What the desk shows may have moved while a window over it held the
    // reads: read at once (Timer2's pass reads Timer1's too).
    if (isVisible()) Timer2Timer();
}

void TForm77::stopTimers() {
    for (QTimer* timer : {Timer1, Timer2}) platform::holdFollowing(timer, true);
}

void TForm77::setChartPlacement(const ChartPlacement& placement) {
    DBChart1 = placement;
    if (Chart) Chart->applyPlacement();
    emit chartPlacementChanged();
}

// ============================================================================ showing and closing

void TForm77::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A window restored by the window system is not shown anew.
    if (!e->spontaneous()) FormShow();
}

void TForm77::FormShow() {
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    setClientSize(1200, 750);  // every showing, whatever size the last one ended with
    body()->ensurePolished();
    if (PageControl1->tabPosition() == QTabWidget::North)
        fitTabCaptions(PageControl1, PageControl1->maximumWidth(), kOrderTabPadding, body()->font());
    if (QWidget* menu = formNamed(QStringLiteral("Form133")); menu && menu->isVisible()) platform::PlaceOnPosition(this, menu);
    Markets->reset(true);
    Working = false;
    // A refresh's selection of an earlier showing was dropped with it.
    selectionPending_ = false;
    Ticket->setEnabled(true);
    // 6, 7: banned investor, bank currency.
    const QString bankCurrency = Decipher(investor->BankCurrency);
    if (investor->Banned) {
        fiatCard.setEnabled(false);
        fiatBar.setEnabled(false);
        deposit.setEnabled(false);
        Label68->setEnabled(false);
        Image35->setEnabled(false);
        Image24->show();
        if (forms_) {
            if (auto* alert = forms_->get<TForm155>()) alert->AddReason(QStringLiteral("You are from banned contry"));
        }
    } else {
        fiatCard.setEnabled(true);
        fiatBar.setEnabled(true);
    }
    fiatCard.caption->setText(bankCurrency);
    fiatBar.caption->setText(bankCurrency);
    // 8: ticket side look.
    Label42->setStyleSheet(QStringLiteral("color:white;"));
    Label44->setStyleSheet(QStringLiteral("color:white;"));
    Label44->setEnabled(true);
    Label43->setStyleSheet(QStringLiteral("color:silver;"));
    Label45->setStyleSheet(QStringLiteral("color:silver;"));
    Label45->setEnabled(false);
    TimeInterval = QStringLiteral("MINUTE_5");
    Chart->markInterval(TimeInterval);
    Chart->CheckBox2->setChecked(true);
    Chart->CheckBox4->setChecked(true);
    // Chart layers of the investor.
    TA_Indicator_Count = 12;
    CheckBox_Pom = false;
    Chart->Fill_Layouts();
    Chart->Load_Layouts();
    CheckBox_Pom = true;
    ChartOnMouse = true;
    PageControl1->setCurrentIndex(0);
    ClosedOrders = true;
    OpenOrders = false;
    // The order lists show nothing of an earlier showing while their first
    // read runs; its fill makes their first order current.
    for (auto [rows, grid] : {std::pair{openRows, StringGrid1}, std::pair{closedRows, StringGrid2}}) {
        rows->reload([grid = grid] {
            grid->setRowCount(0);
            grid->hide();
        });
    }
    openOrdersNote->reset();
    closedOrdersNote->reset();
    OpenOrder_UUID.Clear();
    // Nothing of an earlier showing's prices and balances while the first reads run.
    clearFigures();
    // 11 to 13: the list's first row is the desk's market (its selection
    // sets the status, the minimum and the icons), or none: the ticket has
    // none until then.
    Ticket->setMarket(trading::ticket::TicketMarket());
    applyMarketCaptions();
    Markets->open();
    // 14: points per page of the automated-trading chart settings.
    if (links.pointsPerPage) {
        ChartPlacement p = DBChart1;
        p.maxPointsPerPage = qMax(1, links.pointsPerPage());
        setChartPlacement(p);
    }
    // 15 (the ticket's market is the one the list's first row selected, or none)
    Edit1->clear();
    // The ticket: "Quantity" page, mode 0, one price tick, MARKET.
    Ticket->Pages->setCurrentIndex(0);
    Ticket->setMode(OrderTicket::AmountMode::Quantity);
    // 17
    refreshPricesNow();
    Ticket->Set_MARKET();
    resumeTimers();
    // The order tab in front shows its list.
    showOrdersTab(OrdersPages->currentIndex());
    // 19
    if (forms_)
        if (auto* busy = forms_->get<TForm58>()) busy->close();
}

void TForm77::CloseWindow() {
    stopTimers();
    close();
}

void TForm77::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (!e->isAccepted()) return;
    stopTimers();
    for (const QString& name : {QStringLiteral("Form82"), QStringLiteral("Form93")})
        if (QWidget* w = formNamed(name)) w->close();
}

void TForm77::resizeEvent(QResizeEvent* e) {
    platform::WindowBase::resizeEvent(e);
    if (StringGrid1 && StringGrid2) {
        const int w = firstColumnWidth(StringGrid2->width());
        StringGrid1->setColumnWidth(0, qMax(40, w));
        StringGrid2->setColumnWidth(0, qMax(40, w));
    }
}

void TForm77::mousePressEvent(QMouseEvent* e) {
    stopTimers();
    platform::WindowBase::mousePressEvent(e);
}

void TForm77::mouseReleaseEvent(QMouseEvent* e) {
    platform::WindowBase::mouseReleaseEvent(e);
    resumeTimers();
}

void TForm77::DisableControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Image20, Image22, ControlList1}) w->setEnabled(false);
}

void TForm77::EnableControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Image20, Image22, ControlList1}) w->setEnabled(true);
}

// ============================================================================ timers

bool TForm77::pricesReadable() {
    const QString market = MarketName.toUpper();
    return trading::pricesReadable(
        this, currentRow(), market, Label20, Label22,
        [this] {
            // No prices of a market that is not online: none on the chart either.
            Ticket->forgetPrices();
            lastPriceLines = trading::ticket::PriceLines();
            Chart->clearAskBid();
        },
        [this] { return database().CheckConnection() == 1; }, [this, market] { applyTicker(market, std::nullopt); });
}

bool TForm77::quoteBalanceReadAlone() {
    return trading::quoteBalanceReadAlone(currentRow(), MarketName, [this] { return database().CheckConnection() == 1; });
}

void TForm77::Timer1Timer(Start how) { startPricesRead(how); }

void TForm77::startPricesRead(Start how) {
    // The quote's free balance is the account's figure: read with the
    // prices, and alone while the market's are not read (not online).
    const bool prices = pricesReadable();
    if (!prices && !quoteBalanceReadAlone()) return;
    const QString market = MarketName.toUpper(), quote = marketQuoteCurrency.toUpper();
    const QString key = ftKey(), secret = ftSecret();
    pricesRead_->start<trading::DeskPrices>(
        trading::deskFigures(prices, market, quote),
        [market, quote, key, secret, prices] {
            return trading::readDeskFigures(prices, market, quote, key, secret, trading::TickerSource::OneMarket);
        },
        [this, market, quote, prices](trading::DeskPrices& p, const workers::Fresh& fresh) {
            // Only while the desk still shows the market and quote read, and
            // what no newer read showed.
            if (MarketName.toUpper() != market || marketQuoteCurrency.toUpper() != quote) return;
            if (prices && fresh(trading::pricesFigure(market)) && !rowOffline(currentRow())) applyTicker(market, p.ticker);
            if (fresh(trading::balanceFigure(quote))) applyQuoteBalance(quote, p.quoteBalance);
        },
        how);
}

void TForm77::startBalanceRead(const QString& currency) {
    const QString wanted = currency.toUpper(), key = ftKey(), secret = ftSecret();
    if (wanted.isEmpty() || database().CheckConnection() != 1) return;
    balanceRead_->start<std::optional<TBalance>>(
        {trading::balanceFigure(wanted)}, [wanted, key, secret] { return trading::readBalance(key, secret, wanted); },
        [this, wanted](std::optional<TBalance>& balance, const workers::Fresh& fresh) {
            // Only a balance of the desk's market now, and what no newer read showed.
            if (!fresh.any()) return;
            if (wanted == marketQuoteCurrency.toUpper()) {
                applyQuoteBalance(wanted, balance);
            } else if (wanted == marketBaseCurrency.toUpper()) {
                Ticket->showCoinBalance(wanted, balance ? std::optional<Decimal>(balance->Available) : std::nullopt,
                                        OrderTicket::BalanceText::Plain);
            }
        });
}

void TForm77::startListRead(Start how) {
    if (how == Start::IfIdle && marketsRead_->busy()) return;
    const auto refresh = Markets->beginRefresh();
    if (!refresh) return;
    using Rows = trading::MarketListPanel::RefreshRows;
    db::Database* db = &database();
    marketsRead_->start<Rows>([db, r = *refresh] { return trading::MarketListPanel::readRefresh(*db, r); },
                              [this, r = *refresh](Rows& rows) { Markets->applyRefresh(r, rows); }, how);
}

void TForm77::refreshPricesNow() {
    if (pricesReadable()) {
        Get_Ask_Bid();
        Get_Free_MarketBase_Balance();
    } else if (quoteBalanceReadAlone()) {
        Get_Free_MarketBase_Balance();
    }
}

void TForm77::Timer2Timer() {
    if (database().CheckConnection() != 1) return;
    ChartOnMouse = false;
    // The market list: read again on a connection of its own.
    startListRead(Start::IfIdle);
    // A refresh's selection whose reads did not answer (the connection
    // failed meanwhile) reads again.
    if (selectionPending_) startSelectionRead(Start::IfIdle);
    // The desk's market as selected (none while its quote lists none).
    if (!MarketName.isEmpty()) refreshDailyInfo(MarketName);
    ShowOpenOrders(Start::IfIdle);
    ShowClosedOrders(Start::IfIdle);
    Timer1Timer();
    ChartOnMouse = true;
}

// ============================================================================ market list

namespace {

// What the fee minimum of a selection's checks is worked out with, taken on
// the window thread; the tickers are read when the checks ask for it (on
// whichever thread runs them).
struct FeeMinimumRead {
    std::shared_ptr<const TDBMarketList> rows;
    TCurrency currency, feeCurrency;
    QString coin, fee;
    Decimal btFee, feePercent;
};

FeeMinimumRead feeMinimumRead(const TCurrency& currency, const QString& coin, const QString& feeCoin) {
    ProgramState& state = ProgramState::current();
    const auto options = state.Options.snapshot();
    auto number = [](const QString& text) {
        try {
            return MyStrToFloat(text);
        } catch (const ConversionError&) {
            return Decimal();
        }
    };
    FeeMinimumRead r;
    r.rows = state.DBMarketList.snapshot();
    r.currency = currency;
    r.fee = feeCoin.toUpper();
    r.feeCurrency = exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(r.fee);
    r.coin = coin.toUpper();
    r.btFee = number(Decipher(options->BTFee));
    r.feePercent = number(Decipher(options->FT_Withdrawal_Fee));
    return r;
}

std::optional<FeeMinimum> feeMinimumOf(const FeeMinimumRead& r) {
    // A blockchain fee the currencies' answer lacked is no fee of 0: no minimum.
    if (!r.currency.TxFee || !r.feeCurrency.TxFee) return std::nullopt;
    const bool connected = true;  // checked before the selection
    TQuillmontApi api;
    const TTickers tickers = api.GetTickers();  // one ticker list for every step
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    FeeMinimumInput f;
    f.txFee = *r.currency.TxFee;
    f.feePercent = r.feePercent;
    f.minTradeBtc = GetMinTradeSize(*r.rows, connected, r.coin, QStringLiteral("BTC"));
    f.feeCoinMinTrade = FT_FeeCurrency_MinTradeSize(*r.rows, connected, r.fee);
    f.feeCoinTxFee = *r.feeCurrency.TxFee;
    f.coinIsFeeCoin = r.coin == r.fee;
    f.convert = [&tickers, coin = r.coin, fee = r.fee, btFee = r.btFee](const Decimal& amount) {
        return CALCULATE_Ammount(tickers, coin, amount, fee, btFee);
    };
    return feeMinimum(f);
}

// The checks' input of the selected row but the coin's balance.
SelectionInput selectionInput(const RDBMarket& row, const TCurrency& currency) {
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const auto sc = state.sc.snapshot();
    SelectionInput in;
    in.row = row;
    in.currency = currency;
    in.markers = {sc->Memo, sc->PingPong, sc->Pooled};
    in.tr = sc->TR;
    in.banned = investor->Banned;
    in.feeUnpaid = investor->CA_IsFeePaid == QLatin1String("false");
    return in;
}

} // namespace

void TForm77::selectionShown(const RDBMarket& row) {
    // The market is the list's current row, as the list set it
    // (MarketSelection): the desk names it, and shows nothing of another.
    showTicketMarket(row);
    const QString market = MarketName.toUpper();
    Label1->setText(market);
    clearFiguresOfOther({Label20, Label22, InfoHigh, InfoLow, InfoVolume, InfoChange, InfoUpdatedAt}, market);
    clearFiguresOfOther({Label23}, marketQuoteCurrency.toUpper());
    Label59->setText(row.c5);
    Label61->setText(row.c4);
    Panel2->setVisible(!marketOfflineExactly(row));
    Panel3->setVisible(!marketOfflineExactly(row));
    shownOffline_ = rowOffline(row);
}

void TForm77::rowKept() {
    const RDBMarket row = currentRow();
    const bool backOnline = shownOffline_ && !rowOffline(row);
    // As a choice of the row shows it: its status and minimum, the price
    // panels, the ticket's market (its minimum and price decimals, which
    // TRADE follows) and the marks the row sets.
    selectionShown(row);
    Image5->setVisible(marketOfflineExactly(row));
    Image7->setVisible(!row.c8.isEmpty());
    Image14->setVisible(row.c10 != ProgramState::current().sc.snapshot()->TR);
    // Not online: no prices shown as current. Online again: read now.
    if (rowOffline(row)) pricesReadable();
    else if (backOnline) Timer1Timer(Start::Anew);  // a read of its balance alone may be on its way
}

void TForm77::clearSelectionMarks(const RDBMarket& row) {
    Image5->setVisible(marketOfflineExactly(row));
    Image7->setVisible(!row.c8.isEmpty());
    Image9->hide();
    Image12->hide();
    Image8->hide();
    if (TForm98* withdrawAlert = forms_ ? forms_->get<TForm98>() : nullptr) withdrawAlert->ClearReasons();
    if (TForm155* depositAlert = forms_ ? forms_->get<TForm155>() : nullptr) depositAlert->ClearReasons();
}

void TForm77::applySelectionChecks(const SelectionChecks& rules) {
    selectionChecks_ = rules;
    selectionChecked_ = true;
    // The checks judged the coin by the currencies as last read: while that
    // read fails, nothing is withdrawn on them, the first reason says why.
    exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
    judgedFailing_ = caches.CurrenciesState.get().failing();
    SelectionChecks checks = rules;
    if (const QString refusal = exchange::CurrenciesRefusal(caches); !refusal.isEmpty()) {
        checks.withdrawEnabled = false;
        checks.withdrawAlert = true;
        checks.withdrawReasons.prepend(refusal);
    }
    deposit.setEnabled(checks.depositEnabled);
    Label68->setEnabled(checks.withdrawEnabled);
    Image35->setEnabled(checks.withdrawEnabled);
    fiatCard.setEnabled(checks.fiatEnabled);
    fiatBar.setEnabled(checks.fiatEnabled);
    Image24->setVisible(checks.depositAlert);
    Image12->setVisible(checks.withdrawAlert);
    Image9->setVisible(checks.feeIcon);
    Image8->setVisible(checks.walletNotice);
    if (TForm98* withdrawAlert = forms_ ? forms_->get<TForm98>() : nullptr)
        for (const QString& r : checks.withdrawReasons) withdrawAlert->AddReason(r);
    if (TForm155* depositAlert = forms_ ? forms_->get<TForm155>() : nullptr)
        for (const QString& r : checks.depositReasons) depositAlert->AddReason(r);
}

void TForm77::ControlList1ItemClick() {
    if (database().CheckConnection() != 1) {
        // Nothing can be read now: the market is shown without figures of
        // any other, nothing acts on it, and a pass once connected reads it.
        awaitSelection();
        return;
    }
    // The investor's own selection: a refresh's selection still on its way is not shown.
    selectionRead_->drop();
    selectionPending_ = false;
    Ticket->setEnabled(true);
    stopTimers();
    DisableControls();
    ProgramState& state = ProgramState::current();
    const RDBMarket row = currentRow();
    const TCurrency currency = exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(row.c2);
    selectionShown(row);
    Fill_DailyInfo(MarketName);
    Ticket->ComboBox2Change();
    refreshPricesNow();
    Ticket->Label46Click();
    // 7
    clearSelectionMarks(row);

    SelectionInput in = selectionInput(row, currency);
    const trading::ticket::HeldFigure& held = Ticket->figures().coinBalance;
    if (held.current()) in.balance = held.value;
    const FeeMinimumRead fee = feeMinimumRead(currency, row.c2, feeCoin());
    in.feeMinimum = [&fee] { return feeMinimumOf(fee); };
    applySelectionChecks(runSelectionChecks(in));
    // 10 (also for a banned investor: the list and the timers are released).
    Image14->setVisible(row.c10 != state.sc.snapshot()->TR);
    EnableControls();
    resumeTimers();
}

void TForm77::showTicketMarket(const RDBMarket& row) {
    Ticket->setMarket(trading::ticket::ticketMarket(row, *exchange::ExchangeCaches::current().MarketList.snapshot()));
    applyMarketCaptions();
}

void TForm77::applyMarketCaptions() {
    const trading::ticket::TicketMarket& m = Ticket->shownMarket();
    // No market chosen among the rows listed: the ring's quote.
    const QString quote = m.quote.isEmpty() ? marketQuoteCurrency : m.quote;
    Label24->setText(quote + QStringLiteral(" free balance"));
    Label42->setText(trading::ticket::availableCaption(quote, true));
    Label43->setText(trading::ticket::availableCaption(m.coin, false));
}

void TForm77::showNoMarket(const QString& quote) {
    // A selection on its way is for a market no longer chosen.
    selectionRead_->drop();
    selectionPending_ = false;
    selectionChecked_ = false;
    Ticket->setEnabled(true);
    // Nothing of the market before stays on the desk: its name, prices,
    // information and balances, its chart, the marks and commands of its coin.
    Ticket->setMarket(trading::ticket::noMarketOf(quote));
    applyMarketCaptions();
    Label1->clear();
    Label59->clear();
    Label61->clear();
    for (QLabel* figure : {Label20, Label22, Label23, InfoHigh, InfoLow, InfoVolume, InfoChange, InfoUpdatedAt})
        platform::clearFigure(figure);
    for (platform::ClickLabel* icon : {Image5, Image7, Image8, Image14, Image9, Image12}) icon->hide();
    if (TForm98* withdrawAlert = forms_ ? forms_->get<TForm98>() : nullptr) withdrawAlert->ClearReasons();
    const bool banned = ProgramState::current().Investor.snapshot()->Banned;
    if (!banned) {
        Image24->hide();
        if (TForm155* depositAlert = forms_ ? forms_->get<TForm155>() : nullptr) depositAlert->ClearReasons();
    }
    Chart->showNoMarket();
    lastPriceLines = trading::ticket::PriceLines();
    deposit.setEnabled(false);
    Label68->setEnabled(false);
    Image35->setEnabled(false);
    fiatCard.setEnabled(!banned);
    fiatBar.setEnabled(!banned);
}

void TForm77::Edit1Click() { Edit1->clear(); }

bool TForm77::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Edit1 && e->type() == QEvent::MouseButtonPress) Edit1Click();
    // The box beside "Unlock withdrawals" gives its caption the hover look.
    if (watched == CheckBox16 && e->type() == QEvent::Enter) platform::CaptionHoverOn(Label48);
    if (watched == CheckBox16 && e->type() == QEvent::Leave) platform::CaptionHoverOff(Label48);
    return platform::WindowBase::eventFilter(watched, e);
}

// ============================================================================ info and prices

namespace {

// What the daily information of a market is read with, and its answer; a
// part whose read failed is nullopt (the candles: candlesRead false).
struct DailyAnswer {
    QString market, coin, interval;
    std::optional<TDailyInfo> info;
    std::optional<TBalance> coinBalance;
    TCandles candles;
    bool candlesRead = false;
};

// On any thread: the daily information, the coin's balance and the candles.
DailyAnswer readDaily(const QString& market, const QString& coin, const QString& interval, const QString& key,
                      const QString& secret, TimeZoneHours hours) {
    DailyAnswer a{market, coin, interval, {}, {}, {}, false};
    TQuillmontApi api;
    a.info = api.DailyInfo(market, hours);
    if (api.lastStatus() != exchange::CallStatus::Ok) a.info.reset();
    a.coinBalance = trading::readBalance(key, secret, coin);
    a.candles = api.GetRecentCandles(market, interval, QStringLiteral("TRADE"));
    a.candlesRead = api.lastStatus() == exchange::CallStatus::Ok;
    return a;
}

// The figures a daily read reads.
QStringList dailyFigures(const QString& market, const QString& coin, const QString& interval) {
    return {trading::dailyFigure(market), trading::balanceFigure(coin), trading::candlesFigure(market, interval)};
}

// Which parts of a daily answer show: those no newer read showed (the
// candles while their interval is the chart's).
struct DailyParts {
    bool info = true, balance = true, candles = true;
};
DailyParts dailyParts(const DailyAnswer& a, const workers::Fresh& fresh, bool intervalShown) {
    return {fresh(trading::dailyFigure(a.market)), fresh(trading::balanceFigure(a.coin)),
            intervalShown && fresh(trading::candlesFigure(a.market, a.interval))};
}

// Shows the parts of a daily answer. A part whose read failed keeps the
// figures of that market, marked as not current, or shows none (another
// market).
void showDaily(TForm77& w, const DailyAnswer& a, DailyParts parts) {
    w.Label1->setText(a.market.toUpper());
    auto number = [](const QString& text) -> std::optional<Decimal> {
        try {
            return RoundTo(MyStrToFloat(text), -12);
        } catch (const ConversionError&) {
            return std::nullopt;
        }
    };
    const QString market = a.market.toUpper();
    auto figure = [&](QLabel* label, const QString& text) {
        platform::showFigure(label, market, a.info ? std::optional<QString>(text) : std::nullopt);
    };
    const TDailyInfo info = a.info.value_or(TDailyInfo());
    if (parts.info) {
        const auto high = number(info.high);
        const auto low = number(info.low);
        figure(w.InfoHigh, high ? FloatToStr(*high) : QString());
        figure(w.InfoLow, low ? MyFloatToStr(*low) : QString());
        figure(w.InfoVolume, info.Volume);
        figure(w.InfoChange, info.percentChange);
        if (a.info && !info.percentChange.isEmpty()) {
            const auto change = number(info.percentChange);
            const bool down = change && change->isNegative();
            w.InfoChange->setStyleSheet(
                QStringLiteral("color:%1;font-weight:bold;").arg((down ? kMaroon : kTeal).name()));
        }
        figure(w.InfoUpdatedAt, info.updatedAt);
    }
    if (parts.balance)
        w.Ticket->showCoinBalance(a.coin,
                                  a.coinBalance ? std::optional<Decimal>(a.coinBalance->Available) : std::nullopt,
                                  OrderTicket::BalanceText::Plain);
    if (!parts.candles) return;
    w.Chart->DBChart1->setTitle(w.MarketName.toUpper());
    w.Chart->showCandles(a.market, a.interval, a.candlesRead ? std::optional<TCandles>(a.candles) : std::nullopt);
}

} // namespace

void TForm77::Fill_DailyInfo(const QString& market) {
    const TimeZoneHours hours = ProgramState::current().Options.snapshot()->TimeZoneDiff;
    const QString coin = marketBaseCurrency.toUpper(), interval = TimeInterval;
    workers::readAtOnce<DailyAnswer>(
        this, dailyFigures(market, coin, interval),
        [&] { return readDaily(market, coin, interval, ftKey(), ftSecret(), hours); },
        [this](DailyAnswer& a, const workers::Fresh& fresh) { showDaily(*this, a, dailyParts(a, fresh, true)); });
}

void TForm77::refreshDailyInfo(const QString& market) {
    const QString coin = marketBaseCurrency.toUpper(), interval = TimeInterval, key = ftKey(), secret = ftSecret();
    const TimeZoneHours hours = ProgramState::current().Options.snapshot()->TimeZoneDiff;
    dailyRead_->start<DailyAnswer>(
        dailyFigures(market, coin, interval),
        [market, coin, interval, key, secret, hours] { return readDaily(market, coin, interval, key, secret, hours); },
        [this](DailyAnswer& a, const workers::Fresh& fresh) {
            // Only while the desk shows the market read, and what no newer
            // read showed; the candles while their interval is the chart's
            // (a failed read keeps those shown, marked).
            if (a.market != MarketName || a.coin != marketBaseCurrency.toUpper()) return;
            showDaily(*this, a, dailyParts(a, fresh, a.interval == TimeInterval));
        },
        Start::IfIdle);
}

namespace {

// What a refresh's selection reads off the window thread, and its answer.
struct SelectionRead {
    QString market, coin, quote, interval, key, secret;
    TimeZoneHours hours;
    bool online = false;  // the market is online: its prices are read
    SelectionInput in;    // the checks' input but the coin's balance
    FeeMinimumRead fee;
};
struct SelectionAnswer {
    DailyAnswer daily;
    bool pricesRead = false;  // the prices were asked for (the market is online)
    trading::DeskPrices prices;  // the quote's balance read whatever the market's state
    SelectionChecks checks;
};

SelectionAnswer readSelection(const SelectionRead& r) {
    SelectionAnswer a;
    a.daily = readDaily(r.market, r.coin, r.interval, r.key, r.secret, r.hours);
    if (r.online) {
        a.prices = trading::readDeskPrices(r.market.toUpper(), r.quote, r.key, r.secret, trading::TickerSource::OneMarket);
        a.pricesRead = true;
    } else {
        a.prices.quoteBalance = trading::readBalance(r.key, r.secret, r.quote);
    }
    SelectionInput in = r.in;
    if (a.daily.coinBalance) in.balance = a.daily.coinBalance->Available;
    in.feeMinimum = [&r] { return feeMinimumOf(r.fee); };
    a.checks = runSelectionChecks(in);
    return a;
}

} // namespace

void TForm77::refreshSelection() {
    awaitSelection();
    if (database().CheckConnection() == 1) startSelectionRead(Start::Anew);
}

void TForm77::awaitSelection() {
    const RDBMarket row = currentRow();
    const bool another = Ticket->shownMarket().symbol != MarketName.toUpper();
    selectionShown(row);
    clearSelectionMarks(row);
    Image14->setVisible(row.c10 != ProgramState::current().sc.snapshot()->TR);
    // Until its read: no candles of the market before.
    if (another) Chart->showNoMarket();
    // Nothing acts on the market until its prices, balances and checks are in.
    selectionPending_ = true;
    selectionChecked_ = false;
    Ticket->setEnabled(false);
    deposit.setEnabled(false);
    Label68->setEnabled(false);
    Image35->setEnabled(false);
    fiatCard.setEnabled(false);
    fiatBar.setEnabled(false);
}

void TForm77::startSelectionRead(Start how) {
    const RDBMarket row = currentRow();
    const TCurrency currency = exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(row.c2);
    SelectionRead r;
    r.market = MarketName;
    r.coin = marketBaseCurrency.toUpper();
    r.quote = marketQuoteCurrency.toUpper();
    r.interval = TimeInterval;
    r.key = ftKey();
    r.secret = ftSecret();
    r.hours = ProgramState::current().Options.snapshot()->TimeZoneDiff;
    r.online = row.c5.toLower() == QLatin1String("online");
    r.in = selectionInput(row, currency);
    r.fee = feeMinimumRead(currency, row.c2, feeCoin());
    QStringList figures = dailyFigures(r.market, r.coin, r.interval);
    // The quote's balance whatever the market's state; its prices when it is online.
    figures << trading::balanceFigure(r.quote);
    if (r.online) figures << trading::pricesFigure(r.market);
    selectionRead_->start<SelectionAnswer>(
        figures, [r] { return readSelection(r); },
        [this, market = r.market, coin = r.coin, quote = r.quote](SelectionAnswer& a, const workers::Fresh& fresh) {
            // Only while the desk still shows the market read (a timer's pass
            // reads the one it shows then). A quote changed meanwhile named
            // another market without a selection of its own: while the
            // selection still waits, it is read for the market shown now.
            if (MarketName != market || marketBaseCurrency.toUpper() != coin || marketQuoteCurrency.toUpper() != quote) {
                if (selectionPending_) startSelectionRead(Start::Anew);
                return;
            }
            // The figures no newer read showed.
            showDaily(*this, a.daily, dailyParts(a.daily, fresh, a.daily.interval == TimeInterval));
            Ticket->ComboBox2Change();
            if (a.pricesRead && fresh(trading::pricesFigure(market)) && !rowOffline(currentRow()))
                applyTicker(market.toUpper(), a.prices.ticker);
            if (fresh(trading::balanceFigure(quote))) applyQuoteBalance(quote, a.prices.quoteBalance);
            Ticket->Label46Click();
            applySelectionChecks(a.checks);
            selectionPending_ = false;
            Ticket->setEnabled(true);
        },
        how);
}

void TForm77::Fill_Candles(const QString& MarketSymbol, const QString& candleInterval, const QString& candleType) {
    Chart->Fill_Candles(MarketSymbol, candleInterval, candleType);
}

void TForm77::Get_Ask_Bid() {
    if (!pricesReadable()) return;
    const QString market = MarketName.toUpper();
    workers::readAtOnce<std::optional<TTicker>>(
        this, {trading::pricesFigure(market)},
        [&] { return trading::readTicker(market, trading::TickerSource::OneMarket); },
        [&](std::optional<TTicker>& ticker, const workers::Fresh& fresh) {
            if (fresh.any()) applyTicker(market, ticker);
        });
}

void TForm77::applyTicker(const QString& market, const std::optional<TTicker>& t) {
    trading::showTickerPrices(Label20, Label22, market, t);
    Ticket->setPrices(market, t);
    // The chart's lines only from prices read for this market (kept ones
    // included), none while a price has no value read.
    const trading::ticket::TicketFigures held = Ticket->figures();
    if (const auto lines = trading::ticket::priceLines(held.ask.value, held.bid.value)) {
        lastPriceLines = *lines;
        if (drawPriceLines) drawPriceLines(lastPriceLines);
    }
}

void TForm77::applyQuoteBalance(const QString& quote, const std::optional<TBalance>& balance) {
    Label24->setText(quote + QStringLiteral(" free balance"));
    const std::optional<Decimal> free = balance ? std::optional<Decimal>(balance->Available) : std::nullopt;
    platform::showFigure(Label23, quote, free ? std::optional<QString>(FormatFixed(*free, 8)) : std::nullopt);
    Ticket->showQuoteBalance(quote, free);
}

void TForm77::clearFigures() {
    for (QLabel* figure : {Label20, Label22, Label23, InfoHigh, InfoLow, InfoVolume, InfoChange, InfoUpdatedAt})
        platform::clearFigure(figure);
    Ticket->clearFigures();
}

void TForm77::Get_Free_MarketBase_Balance() {
    const QString quote = marketQuoteCurrency.toUpper();
    workers::readAtOnce<std::optional<TBalance>>(
        this, {trading::balanceFigure(quote)}, [&] { return trading::readBalance(ftKey(), ftSecret(), quote); },
        [&](std::optional<TBalance>& balance, const workers::Fresh& fresh) {
            if (fresh.any()) applyQuoteBalance(quote, balance);
        });
}

// ============================================================================ orders

void TForm77::showOrdersTab(int index) {
    OpenOrders = index == 0;
    ClosedOrders = index == 1;
    if (OpenOrders) ShowOpenOrders();
    else ShowClosedOrders();
}

namespace {

// An order list as read: a failed read keeps the rows shown.
template <class List>
struct OrdersAnswer {
    List orders;
    bool ok = false;
};

} // namespace

void TForm77::ShowOpenOrders(Start how) {
    if (!OpenOrders) return;
    const QString key = ftKey(), secret = ftSecret();
    const TimeZoneHours hours = ProgramState::current().Options.snapshot()->TimeZoneDiff;
    openOrdersRead_->start<trading::OpenOrdersRead>(
        [key, secret, hours] { return trading::readOpenOrders(key, secret, hours); },
        [this](trading::OpenOrdersRead& a) {
            openOrdersNote->readEnded(a.ok);
            if (!a.ok) return openRows->readFailed();  // the rows shown stay, and the order chosen
            OpenOrder_UUID.Clear();
            QList<QStringList> rows;
            for (const TOpenOrder& o : a.orders) {
                OpenOrder_UUID.Add(o.OrderUuid);
                rows << openOrderRow(o);
            }
            fillGrid(openRows, StringGrid1, rows, OpenOrder_UUID.Items());
            setWidths(StringGrid1, false);
        },
        how);
}

void TForm77::ShowClosedOrders(Start how) {
    if (!ClosedOrders) return;
    const YearRange range = closedOrdersRange(platform::Now().date().year());
    const QString key = ftKey(), secret = ftSecret();
    const TimeZoneHours hours = ProgramState::current().Options.snapshot()->TimeZoneDiff;
    using Answer = OrdersAnswer<TClosedOrders>;
    closedOrdersRead_->start<Answer>(
        [key, secret, hours, range] {
            TQuillmontApi api;
            Answer a;
            a.orders = api.GetClosedOrders(key, secret, QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("100"),
                                           range.start, range.end, hours);
            a.ok = api.lastStatus() == exchange::CallStatus::Ok;
            return a;
        },
        [this](Answer& a) {
            closedOrdersNote->readEnded(a.ok);
            if (!a.ok) return closedRows->readFailed();  // the rows shown stay, and the order chosen
            QList<QStringList> rows;
            QStringList ids;
            for (const TClosedOrder& o : a.orders) {
                rows << closedOrderRow(o);
                ids << o.ID;
            }
            fillGrid(closedRows, StringGrid2, rows, ids);
            setWidths(StringGrid2, true);
        },
        how);
}

void TForm77::StringGrid1Click() { cancelOrder.setEnabled(!openRows->currentKey().isEmpty()); }

void TForm77::Label51Click() {
    // A command: the cancel and the lists that show it.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (database().CheckConnection() != 1) return;
    // The order of the row current at the click, by its id; none current: nothing.
    const QString id = openRows->currentKey();
    if (id.isEmpty()) return;
    platform::logActivity(QStringLiteral("Free trading - Cancel selected open order command"));
    trading::CancelAnswer answer;
    {
        TQuillmontApi api;
        api.CancelUIDOpenOrder(id, ftKey(), ftSecret());
        answer = trading::cancelAnswer(api);
    }
    ShowOpenOrders();
    ShowClosedOrders();
    // What the exchange answered when it did not cancel the order.
    trading::tellCancelAnswer(answer);
}

void TForm77::Label54Click() {
    platform::logActivity(QStringLiteral("Free trading - Refresh open orders command"));
    ShowOpenOrders();
}

void TForm77::Image13Click() { ShowOpenOrders(); }

void TForm77::Label55Click() {
    platform::logActivity(QStringLiteral("Free trading - Refresh closed orders command"));
    ShowClosedOrders();
}

// ============================================================================ TRADE

void TForm77::Label38Click() {
    // TRADE decides by what the exchange and the tables say now: the open
    // orders it counts against the limit, the order window's last step.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    ProgramState& state = ProgramState::current();
    const auto options = state.Options.snapshot();
    const auto investor = state.Investor.snapshot();
    if (trading::ticket::tradeTimeLocked(investor->TradeTimeStamp, platform::ReadClocks(), options->TradeTimeLock)) {
        platform::ShowInfo(trading::ticket::tradeTimeLockMessage(options->TradeTimeLock));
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
    // The limit is counted on the open orders read now: a list the exchange
    // did not give is no count of 0.
    const trading::OpenOrdersRead open = trading::readOpenOrders(ftKey(), ftSecret(), options->TimeZoneDiff);
    if (!open.ok) {
        platform::ShowInfo(trading::ticket::kOpenOrdersUnreadText);
        return;
    }
    if (trading::ticket::openOrderLimitReached(trading::ticket::openOrdersOn(open.orders, Ticket->shownMarket().symbol),
                                               options->MaxAmountOfLimitOrders)) {
        platform::ShowInfo(trading::ticket::openOrderLimitMessage(options->MaxAmountOfLimitOrders));
        return;
    }
    platform::logActivity(QStringLiteral("Free trading - Trade command"));
    PlaceOrder();
}

void TForm77::PlaceOrder() {
    const auto investor = ProgramState::current().Investor.snapshot();
    TForm78* sellWindow = forms_ ? forms_->get<TForm78>() : nullptr;
    TForm79* buyWindow = forms_ ? forms_->get<TForm79>() : nullptr;
    const QString type = trading::ticket::orderTypeName(Ticket->orderType());
    // The SELL window gets the free-trading pair whatever the side.
    if (sellWindow) {
        sellWindow->AK_Glob = investor->AK_FT_ReadTrade;
        sellWindow->SC_Glob = investor->SC_FT_ReadTrade;
        sellWindow->Prefix_Glob = investor->prefix;
        sellWindow->Order_Type = type;
    }
    // The order of the market the ticket shows, as it holds it.
    const trading::ticket::TicketMarket& market = Ticket->shownMarket();
    const trading::ticket::TicketFigures held = Ticket->figures();
    trading::OrderToPlace order;
    order.side = Ticket->side();
    order.market = market.symbol;
    order.coin = market.coin;
    order.quote = market.quote;
    order.terms = Ticket->planTerms();
    if (order.terms.basis != trading::ticket::PlanBasis::BuyTotal)
        order.quantity = Ticket->quantity() ? MyFloatToStr(*Ticket->quantity()) : QString();
    order.timeInForce = Ticket->TimeInForce;
    order.orderType = type;
    order.limitPrice = MyFloatToStr(Ticket->limitPrice());
    const trading::ticket::HeldFigure& other = order.side == OrderTicket::Side::Sell ? held.ask : held.bid;
    order.otherPrice = other.value ? FormatFixed(*other.value, 8) : QString();
    order.ak = investor->AK_FT_ReadTrade;
    order.sc = investor->SC_FT_ReadTrade;
    order.prefix = investor->prefix;
    order.whereToSee = QStringLiteral("the open and closed orders of free trading");
    // The gates of the desk (the verification and the product its opening
    // checked, a blocked account, the monthly fee that limits the ticket) as
    // the tables hold them just before the order is sent.
    // The market as the list holds it when the order leaves (a refresh may
    // have changed it while the order window ran): still the one chosen,
    // online, and the quantity sent not below its minimum.
    order.marketGate = [this, symbol = order.market, coin = order.coin](const QString& quantity) {
        return trading::ticket::marketRefusal(Markets->currentRow(), symbol, quantity, coin);
    };
    order.gate = [this, side = order.side, coin = order.coin]() -> QString {
        ProgramState& state = ProgramState::current();
        const auto investor = state.Investor.snapshot();
        const QString feeCoin = Decipher(state.Options.snapshot()->FeeCurrency);
        try {
            if (QString refusal = gates::productRefusalNow(database().CON_4, investor->login, state.sc.snapshot()->TR,
                                                           products::MenuProduct::FT);
                !refusal.isEmpty())
                return refusal;
            if (trading::ticket::feeLimitsOrder(true, side, coin, feeCoin) && !gates::feePaidNow(database().CON_4, *investor))
                return trading::ticket::feeLimitMessage(feeCoin);
        } catch (const db::DbError&) {
            return gates::kNotRead;
        }
        return {};
    };
    // A session that ended meanwhile leaves the window as it is: nothing is
    // read for the next one.
    if (trading::placeOrder(sellWindow, buyWindow, forms_ ? forms_->get<TForm107>() : nullptr,
                            forms_ ? forms_->get<TForm58>() : nullptr, order) == trading::PlaceStatus::SessionEnded)
        return;
    Ticket->setAmount(Decimal());
    Ticket->CoinAmmount();
    // Both lists refresh now, whichever is in front.
    const bool open = OpenOrders, closed = ClosedOrders;
    OpenOrders = ClosedOrders = true;
    ShowOpenOrders();
    ShowClosedOrders();
    OpenOrders = open;
    ClosedOrders = closed;
}

// ============================================================================ commands

void TForm77::Label67Click() {
    ProgramState& state = ProgramState::current();
    if (state.Investor.snapshot()->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue"));
        return;
    }
    platform::logActivity(QStringLiteral("Free trading - Deposit crypto command"));
    const QString coin = marketBaseCurrency.toUpper();
    if (coin == QLatin1String("EUR") || coin == QLatin1String("USD")) {
        platform::ShowInfo(QStringLiteral("Select cryptocurrency please"));
        return;
    }
    // Held while the deposit window shows over the desk (it restarts them as it closes).
    stopTimers();
    if (links.openCryptoDeposit) links.openCryptoDeposit(coin);
}

void TForm77::Label68Click() {
    // Withdraw reads its gates again as it acts (a withdrawal still pending).
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    if (database().CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection failed. Can not withdraw"));
        return;
    }
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    if (investor->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue."));
        return;
    }
    if (Decipher(state.Options.snapshot()->GeneralWith) != QLatin1String("tssOn")) {
        platform::ShowInfo(QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later."));
        return;
    }
    // The selection's checks judged the coin by the currencies as read then:
    // a read that fails now refuses, saying why.
    if (const QString refusal = exchange::CurrenciesRefusal(exchange::ExchangeCaches::current()); !refusal.isEmpty()) {
        platform::ShowInfo(refusal);
        return;
    }
    platform::logActivity(QStringLiteral("Free trading - Withdraw command"));
    const QString coin = marketBaseCurrency.toUpper();
    bool pending = false;
    try {
        pending = hasPendingWithdrawal(database().CON_4, db::Schema::physicalName(QStringLiteral("FTWithdrawal")),
                                       investor->login, coin);
    } catch (const db::DbError& e) {
        platform::ShowError(e.message());
        return;
    }
    if (pending) {
        platform::ShowError(pendingWithdrawalText());
        return;
    }
    stopTimers();
    if (links.setWithdrawalCoin) links.setWithdrawalCoin(coin);
    if (CheckBox16->isChecked()) {
        if (links.openWithdrawal) links.openWithdrawal();
        return;
    }
    TForm52* code = forms_ ? forms_->get<TForm52>() : nullptr;
    OpenCodeWindow(code, QStringLiteral("form86"), CodeMailFor(state, login::MailSender(), CodeMailKind::Withdrawal),
                   forms_ ? forms_->get<TForm58>() : nullptr);
}

void TForm77::Label69Click() {
    // The fiat deposit window opens with the message its account's addresses form.
    const platform::NamedWait wait(platform::WaitFor::Opening);
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    if (investor->CanFIATDeposit != Encipher(QStringLiteral("true"))) {
        platform::ShowInfo(QStringLiteral("Fiat deposit is not allowed at this time"));
        return;
    }
    if (investor->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue"));
        return;
    }
    if (investor->AK_FT_ReadTrade.isEmpty()) {
        platform::ShowInfo(QStringLiteral("Try again later. Product configuration is not complete"));
        return;
    }
    platform::logActivity(QStringLiteral("Free trading - Fiat deposit command"));
    bool read = true;
    const QString message = deposits::FormDepositReference(QStringLiteral("FT"), &read);
    if (!read) {
        // No message is formed of an address list the exchange did not give.
        platform::ShowInfo(deposits::kAddressNotRead);
        return;
    }
    stopTimers();
    if (links.openFiatDeposit) links.openFiatDeposit(fiatCard.caption->text().toUpper(), message);
}

void TForm77::Label48Click() {
    CheckBox16->setChecked(!CheckBox16->isChecked());
    CheckBox16MouseUp();
}

void TForm77::CheckBox16MouseUp() {
    if (database().CheckConnection() != 1) {
        CheckBox16->setChecked(false);
        return;
    }
    if (!CheckBox16->isChecked()) return;
    stopTimers();
    ProgramState& state = ProgramState::current();
    OpenUnlockDialog(forms_ ? forms_->get<TForm45>() : nullptr, QStringLiteral("77"),
                     CodeMailFor(state, login::MailSender(), CodeMailKind::Withdrawal));
}

void TForm77::Image25Click() {
    platform::logActivity(QStringLiteral("Free trading - Monthly fee command"));
    if (showFeesWindow) showFeesWindow();
}

void TForm77::Label56Click() { Image25Click(); }

void TForm77::Label52Click() {
    if (database().CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection failed"));
        return;
    }
    platform::logActivity(QStringLiteral("Free trading - Balance command"));
    stopTimers();
    if (TForm80* holdings = forms_ ? forms_->get<TForm80>() : nullptr) platform::ExecModal(holdings);
}

void TForm77::Image6Click() { Image6->click(); }

void TForm77::Image15Click() { OrdersRow->setFixedHeight(OrdersRow->height() == 20 ? 230 : 20); }

void TForm77::Image38Click() {
    const bool collapse = PageControl1->width() == 300;
    PageControl1->setFixedWidth(collapse ? 20 : 300);
    PageControl1->setTabPosition(collapse ? QTabWidget::West : QTabWidget::North);
}

void TForm77::infoIconClick(platform::ClickLabel* icon) {
    const RDBMarket row = currentRow();
    const QString word = heartbeat::delistingWord();
    if (icon == Image5) platform::ShowInfo(QStringLiteral("Market is offline"));
    else if (icon == Image7) platform::ShowInfo(QStringLiteral("Market notice : ") + serviceNotice(row.c8, word));
    // What lit it: the row's wallet notice, the exchange's notice of the coin, or both.
    else if (icon == Image8) platform::ShowInfo(walletNoticeText(selectionChecks_.walletNotices, word));
    else if (icon == Image9) platform::ShowInfo(QStringLiteral("Fee is not paid. Withdrawal is disabled"));
    else if (icon == Image14) platform::ShowInfo(QStringLiteral("Deposit and withdrawal for this cryptocurrency is disabled."));
    else if (icon == Image12) {
        if (auto* w = forms_ ? forms_->get<TForm98>() : nullptr) platform::ExecModal(w);
    } else if (icon == Image24) {
        if (auto* w = forms_ ? forms_->get<TForm155>() : nullptr) platform::ExecModal(w);
    } else if (icon == Image1) {
        if (auto* w = forms_ ? forms_->get<TForm142>() : nullptr) platform::ExecModal(w);
    }
}

LayerStoreStatus TForm77::Set_Layout_Visible(int index, bool value, int axisIndex,
                                             std::function<void(LayerStoreStatus, const QString&)> stored) {
    workers::ChoiceStore*& store = layerStores_[index];
    if (!store) store = new workers::ChoiceStore(this, {161, QStringLiteral("Form77.TLayerStore.Execute")});
    const QString investorKey = investor::investorKey(ProgramState::current().Investor.get());
    return store->store(
        database(),
        [investorKey, layer = ChartLayer{index, value, axisIndex}](const db::ConnectionPtr& connection) {
            writeChartLayer(connection, investorKey, layer);
        },
        std::move(stored));
}

// ============================================================================ restrictions pop-up

TForm142::TForm142(QWidget* parent) : platform::WindowBase(QStringLiteral("Form142"), parent) {
    setClientSize(520, 520);
    body()->setStyleSheet(QStringLiteral("background:rgb(18,48,48);"));
    auto* v = new QVBoxLayout(body());
    auto heading = [&](const QString& text) {
        auto* l = new QLabel(text, body());
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        v->addWidget(l);
    };
    auto line = [&](const QString& text) {
        auto* l = new QLabel(text, body());
        l->setWordWrap(true);
        v->addWidget(l);
    };
    heading(QStringLiteral("Withdrawal and deposit restrictions"));
    for (const char* t : {"Quillmont does not support following deposits and withdrawals.", "ETH contracts",
                          "STELLAR contracts", "MEMO contracts", "PINGPONG contracts", "POOLED contracts",
                          "Corresponding cryptocurrencies are therefore limited only for trading. It is not possible to "
                          "deposit and withdraw."})
        line(QString::fromLatin1(t));
    heading(QStringLiteral("Recommended cryptocurrencies"));
    line(QStringLiteral("For a better overview, we have prepared a list of cryptocurrencies that we recommend"));
    const QPair<const char*, const char*> criteria[] = {{"Blockchain withdrawal fee", "from 0.01 do 0.5 USD (EUR)"},
                                                        {"Minimal withdrawal quantity", "< 10 USD (EUR)"},
                                                        {"BID price in BTC market", "> 0.00001000 x/BTC"},
                                                        {"ASK BID spread", "< 10 %"},
                                                        {"Blockchain confirmations", "< 500"}};
    for (const auto& [name, value] : criteria) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromLatin1(name), body()), 1);
        row->addWidget(new QLabel(QString::fromLatin1(value), body()));
        v->addLayout(row);
    }
    v->addStretch(1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label29"), QStringLiteral("Close"), bar);
    v->addLayout(bar);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QDialog::close);
}
