#include "products/account_cards.h"

#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/window_base.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

namespace account {

Pair::~Pair() {
    key.fill(QLatin1Char('0'));
    secret.fill(QLatin1Char('0'));
}

Pair unwrapPair(Kind kind) {
    const auto investor = ProgramState::current().Investor.snapshot();
    const QString& ak = kind == Kind::SwapBalance           ? investor->AK_SB_ReadTrade
                        : kind == Kind::DepositDistribution ? investor->AK_DD_ReadTrade
                                                            : investor->AK_SF_ReadTrade;
    const QString& sc = kind == Kind::SwapBalance           ? investor->SC_SB_ReadTrade
                        : kind == Kind::DepositDistribution ? investor->SC_DD_ReadTrade
                                                            : investor->SC_SF_ReadTrade;
    const ApiKeyPair pair = UnwrapKeyPair(investor->prefix, ak, sc);
    Pair p;
    p.key = pair.key;
    p.secret = pair.secret;
    return p;
}

namespace {

QString acTimeZoneDiff() { return ProgramState::current().Options.snapshot()->TimeZoneDiff; }

QTableWidget* acGrid(const QString& name, QWidget* parent) {
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->setShowGrid(false);
    grid->hide();
    return grid;
}

// Resets the grid to its headings, appends the rows, selects the first and
// shows the grid while it has rows.
void acFill(QTableWidget* grid, const QStringList& headings, const QList<QStringList>& rows) {
    grid->clear();
    grid->setRowCount(0);
    grid->setColumnCount(headings.size());
    grid->setHorizontalHeaderLabels(headings);
    for (const QStringList& cells : rows) {
        const int r = grid->rowCount();
        grid->insertRow(r);
        for (int c = 0; c < cells.size() && c < headings.size(); ++c) grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (!rows.isEmpty()) grid->selectRow(0);
    grid->setVisible(!rows.isEmpty());
}

QWidget* acCard(const QString& name, const QString& heading, QStackedWidget* panel, QVBoxLayout** layout) {
    auto* card = new QWidget(panel);
    card->setObjectName(name);
    auto* l = new QVBoxLayout(card);
    auto* title = new QLabel(heading, card);
    title->setObjectName(name + QStringLiteral("Heading"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    title->setFont(f);
    l->addWidget(title);
    panel->addWidget(card);
    *layout = l;
    return card;
}

platform::ClickLabel* acCommand(const QString& name, const QString& text, QWidget* parent, QBoxLayout* layout) {
    auto* c = new platform::ClickLabel(name, text, parent);
    layout->addWidget(c);
    return c;
}

QCheckBox* acAutoBox(const QString& name, QWidget* parent, QBoxLayout* layout) {
    auto* box = new QCheckBox(QStringLiteral("Auto refresh"), parent);
    box->setObjectName(name);
    layout->addWidget(box);
    return box;
}

}  // namespace

AccountCards::AccountCards(Kind k, QStackedWidget* panel, QWidget* window)
    : QObject(window), kind(k), panel_(panel) {
    const bool dd = kind == Kind::DepositDistribution;
    const bool closedLists = kind != Kind::SwapBalance;
    // ---- Balance
    QVBoxLayout* l = nullptr;
    balanceCard = acCard(QStringLiteral("CardBalance"), QStringLiteral("Balance"), panel, &l);
    auto* filter = new QHBoxLayout;
    l->addLayout(filter);
    auto* refresh = acCommand(QStringLiteral("BalanceRefresh"), QStringLiteral("Refresh"), balanceCard, filter);
    balancesAuto = acAutoBox(QStringLiteral("CheckBox2"), balanceCard, filter);
    CheckBox1 = new QCheckBox(QStringLiteral("Show zero balances"), balanceCard);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    filter->addWidget(CheckBox1);
    filter->addWidget(new QLabel(QStringLiteral("Find : "), balanceCard));
    Edit1 = new QLineEdit(balanceCard);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    filter->addWidget(Edit1);
    filter->addStretch(1);
    StringGrid2 = acGrid(QStringLiteral("StringGrid2"), balanceCard);
    l->addWidget(StringGrid2, 1);
    Panel24 = new QWidget(balanceCard);
    Panel24->setObjectName(QStringLiteral("Panel24"));
    auto* line = new QHBoxLayout(Panel24);
    Label11 = new QLabel(Panel24);
    Label11->setObjectName(QStringLiteral("Label11"));
    line->addWidget(Label11);
    depositCommand = acCommand(dd ? QStringLiteral("Label9") : QStringLiteral("Label4"), QStringLiteral("Deposit"), Panel24, line);
    Image24 = acCommand(QStringLiteral("Image24"), QStringLiteral("Messages"), Panel24, line);
    withdrawCommand = acCommand(QStringLiteral("Label10"), QStringLiteral("Withdraw"), Panel24, line);
    Image12 = acCommand(QStringLiteral("Image12"), QStringLiteral("Messages"), Panel24, line);
    Image12->hide();
    Image24->hide();
    line->addStretch(1);
    Panel24->hide();
    l->addWidget(Panel24);
    connect(refresh, &platform::ClickLabel::clicked, this, [this] {
        if (!connected || connected()) ShowBalances();
    });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { ShowBalances(); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { ShowBalances(); });
    connect(StringGrid2, &QTableWidget::itemSelectionChanged, this, [this] { StringGrid2Click(); });
    connect(depositCommand, &platform::ClickLabel::clicked, this, [this] {
        if (onDeposit) onDeposit();
    });
    connect(withdrawCommand, &platform::ClickLabel::clicked, this, [this] {
        if (onWithdraw) onWithdraw();
    });
    connect(Image12, &platform::ClickLabel::clicked, this, [this] {
        if (showWithdrawAlert) showWithdrawAlert(lastCheck.withdrawReasons);
    });
    connect(Image24, &platform::ClickLabel::clicked, this, [this] {
        if (showDepositAlert) showDepositAlert(lastCheck.depositReasons);
    });

    // ---- Open orders
    ordersCard = acCard(QStringLiteral("CardOrders"), QStringLiteral("Open orders"), panel, &l);
    auto* row = new QHBoxLayout;
    l->addLayout(row);
    auto* ordersRefresh = acCommand(QStringLiteral("OrdersRefresh"), QStringLiteral("Refresh"), ordersCard, row);
    ordersAuto = acAutoBox(QStringLiteral("CheckBox5"), ordersCard, row);
    row->addStretch(1);
    ordersGrid = acGrid(dd ? QStringLiteral("StringGrid6") : QStringLiteral("StringGrid1"), ordersCard);
    l->addWidget(ordersGrid, 1);
    auto* cancel = acCommand(QStringLiteral("CancelOrder"), QStringLiteral("Cancel selected open order"), ordersCard, l);
    connect(ordersRefresh, &platform::ClickLabel::clicked, this, [this] { ShowOpenOrders(); });
    connect(cancel, &platform::ClickLabel::clicked, this, &AccountCards::cancelSelectedOrder);

    // ---- Deposits
    depositsCard = acCard(QStringLiteral("CardDeposits"), closedLists ? QStringLiteral("Deposits") : QStringLiteral("Open deposits"),
                            panel, &l);
    row = new QHBoxLayout;
    l->addLayout(row);
    auto* depositsRefresh = acCommand(QStringLiteral("DepositsRefresh"), QStringLiteral("Refresh"), depositsCard, row);
    depositsAuto = acAutoBox(QStringLiteral("CheckBox3"), depositsCard, row);
    row->addStretch(1);
    if (closedLists) {
        l->addWidget(new QLabel(QStringLiteral("Last 100 closed deposits"), depositsCard));
        closedDepositsGrid = acGrid(QStringLiteral("ClosedDepositsGrid"), depositsCard);
        l->addWidget(closedDepositsGrid, 1);
        l->addWidget(new QLabel(QStringLiteral("Open deposits"), depositsCard));
    }
    openDepositsGrid = acGrid(QStringLiteral("StringGrid3"), depositsCard);
    l->addWidget(openDepositsGrid, 1);
    connect(depositsRefresh, &platform::ClickLabel::clicked, this, [this] {
        if (connected && !connected()) return;
        if (closedDepositsGrid) ShowClosedDeposits();
        ShowOpenDeposits();
    });

    // ---- Withdrawals
    withdrawalsCard = acCard(QStringLiteral("CardWithdrawals"),
                               closedLists ? QStringLiteral("Withdrawals") : QStringLiteral("Open withdrawals"), panel, &l);
    row = new QHBoxLayout;
    l->addLayout(row);
    auto* withdrawalsRefresh = acCommand(QStringLiteral("WithdrawalsRefresh"), QStringLiteral("Refresh"), withdrawalsCard, row);
    withdrawalsAuto = acAutoBox(QStringLiteral("CheckBox4"), withdrawalsCard, row);
    row->addStretch(1);
    if (closedLists) {
        l->addWidget(new QLabel(QStringLiteral("Last 100 closed withdrawals"), withdrawalsCard));
        closedWithdrawalsGrid = acGrid(QStringLiteral("StringGrid4"), withdrawalsCard);
        l->addWidget(closedWithdrawalsGrid, 1);
        l->addWidget(new QLabel(QStringLiteral("Open withdrawals"), withdrawalsCard));
    }
    openWithdrawalsGrid = acGrid(QStringLiteral("StringGrid5"), withdrawalsCard);
    l->addWidget(openWithdrawalsGrid, 1);
    connect(withdrawalsRefresh, &platform::ClickLabel::clicked, this, [this] {
        if (connected && !connected()) return;
        if (closedWithdrawalsGrid) ShowClosedWithdrawals();
        ShowOpenWithdrawals();
    });

    // ---- Timer1: a direct child of the window, found by name.
    Timer1 = new QTimer(window);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, &AccountCards::Timer1Timer);
}

void AccountCards::ShowBalances() {
    TBalances balances;
    {
        const Pair pair = unwrapPair(kind);
        TQuillmontApi api;
        balances = api.GetBalances(pair.key, pair.secret);
    }
    QList<QStringList> rows;
    const QString filter = Edit1->text();
    for (const TBalance& b : balances)
        if (balanceListed(b, filter, CheckBox1->isChecked()))
            rows << QStringList{b.Currency, MyFloatToStr(b.Balance), MyFloatToStr(b.Available)};
    QSignalBlocker block(StringGrid2);
    acFill(StringGrid2, {QStringLiteral("Currency"), QStringLiteral("Balance"), QStringLiteral("Available")}, rows);
    Panel24->setVisible(!rows.isEmpty());
    Label11->clear();
    if (!rows.isEmpty()) StringGrid2Click();
    else refreshCommands();
}

void AccountCards::StringGrid2Click() {
    const int r = StringGrid2->currentRow();
    if (r < 0 || r >= StringGrid2->rowCount()) return;
    auto cell = [this, r](int c) {
        const QTableWidgetItem* item = StringGrid2->item(r, c);
        return item ? item->text() : QString();
    };
    CurrencyInput in;
    in.kind = kind;
    in.currency = cell(0);
    in.availableText = cell(2);
    in.record = exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(in.currency);
    const auto sc = ProgramState::current().sc.snapshot();
    in.markers = {sc->Memo, sc->PingPong, sc->Pooled};
    const StateInput lockState = locks ? locks() : StateInput{};
    in.banned = lockState.banned;
    in.feeUnpaid = lockState.feeUnpaid;
    in.ddLock = lockState.ddLock;
    Label11->setText(in.currency);
    lastCheck = runCurrencyCheck(in);
    refreshCommands();
}

CommandStates AccountCards::states() const {
    StateInput in = locks ? locks() : StateInput{};
    if (connectionShown) in.connected = connectionShown();
    if (!Label11->text().isEmpty()) in.check = lastCheck;
    return commandStates(kind, in);
}

void AccountCards::refreshCommands() {
    const CommandStates s = states();
    depositCommand->setEnabled(s.deposit);
    withdrawCommand->setEnabled(s.withdraw);
    Image12->setVisible(lastCheck.withdrawAlert && !Label11->text().isEmpty());
    Image24->setVisible(lastCheck.depositAlert && !Label11->text().isEmpty());
}

ListResult AccountCards::ShowOpenOrders() {
    TOpenOrders orders;
    ListResult result;
    {
        const Pair pair = unwrapPair(kind);
        TQuillmontApi api;
        orders = api.GetOpenOrders(pair.key, pair.secret, acTimeZoneDiff());
        result.ok = api.lastStatus() == exchange::CallStatus::Ok;
    }
    QList<QStringList> rows;
    for (const TOpenOrder& o : orders)
        rows << QStringList{o.createdAt,   o.MarketSymbol, o.Direction, o.quantity, o.FillQuantity,
                            percentFilled(o.quantity, o.FillQuantity), o.OrderUuid};
    acFill(ordersGrid,
             {QStringLiteral("CeatedAt"), QStringLiteral("Market"), QStringLiteral("Direction"), QStringLiteral("Quantity"),
              QStringLiteral("FillQuantity"), QStringLiteral("% filled"), QStringLiteral("UUID")},
             rows);
    ordersGrid->setColumnHidden(6, true);
    result.count = rows.size();
    return result;
}

ListResult AccountCards::ShowOpenDeposits() {
    TOpenDeposits deposits;
    ListResult result;
    {
        const Pair pair = unwrapPair(kind);
        TQuillmontApi api;
        deposits = api.GetOpenDeposits(pair.key, pair.secret, acTimeZoneDiff());
        result.ok = api.lastStatus() == exchange::CallStatus::Ok;
    }
    QList<QStringList> rows;
    const bool withStatus = kind != Kind::SwapBalance;
    for (const TOpenDeposit& d : deposits) {
        QStringList cells{d.updatedAt, d.currencySymbol, d.quantity, d.confirmations};
        if (withStatus) cells << d.Status;
        rows << cells;
    }
    QStringList headings = withStatus ? QStringList{"updated at", "currency", "quantity", "confirmations", "status"}
                                      : QStringList{"Updated at", "Currency", "Quantity", "Confirmations"};
    acFill(openDepositsGrid, headings, rows);
    result.count = rows.size();
    return result;
}

ListResult AccountCards::ShowOpenWithdrawals() {
    TOpenWithdrawals withdrawals;
    ListResult result;
    {
        const Pair pair = unwrapPair(kind);
        TQuillmontApi api;
        withdrawals = api.GetOpenWithdrawals(pair.key, pair.secret, acTimeZoneDiff());
        result.ok = api.lastStatus() == exchange::CallStatus::Ok;
    }
    QList<QStringList> rows;
    const bool withStatus = kind != Kind::SwapBalance;
    for (const TOpenWithdrawal& w : withdrawals) {
        if (withStatus)
            rows << QStringList{w.completedAt, w.currencySymbol, w.quantity, w.Status, w.cryptoAddress, w.cryptoAddressTag};
        else
            rows << QStringList{w.completedAt, w.currencySymbol, w.quantity, w.cryptoAddress, w.cryptoAddressTag};
    }
    QStringList headings = withStatus
                               ? QStringList{"updated at", "currency", "quantity", "status", "address", "address tag"}
                               : QStringList{"Completed at", "Currency", "Quantity", "Address", "Tag"};
    acFill(openWithdrawalsGrid, headings, rows);
    if (withStatus) openWithdrawalsGrid->setColumnHidden(0, true);
    result.count = rows.size();
    return result;
}

ListResult AccountCards::ShowClosedDeposits() {
    ListResult result;
    if (!closedDepositsGrid) return result;
    TClosedDeposits deposits;
    {
        const Pair pair = unwrapPair(kind);
        TQuillmontApi api;
        deposits = api.GetClosedDeposits(pair.key, pair.secret, QStringLiteral("0"), QStringLiteral("2"),
                                         QStringLiteral("100"), acTimeZoneDiff());
        result.ok = api.lastStatus() == exchange::CallStatus::Ok;
    }
    QList<QStringList> rows;
    for (const TClosedDeposit& d : deposits) rows << QStringList{d.updatedAt, d.completedAt, d.currencySymbol, d.quantity};
    acFill(closedDepositsGrid, {"updated at", "completed at", "currency", "quantity"}, rows);
    result.count = rows.size();
    return result;
}

ListResult AccountCards::ShowClosedWithdrawals() {
    ListResult result;
    if (!closedWithdrawalsGrid) return result;
    TClosedWithdrawals withdrawals;
    {
        const Pair pair = unwrapPair(kind);
        TQuillmontApi api;
        withdrawals = api.GetClosedWithdrawals(pair.key, pair.secret, QStringLiteral("0"), QStringLiteral("2"),
                                               QStringLiteral("100"), acTimeZoneDiff());
        result.ok = api.lastStatus() == exchange::CallStatus::Ok;
    }
    QList<QStringList> rows;
    for (const TClosedWithdrawal& w : withdrawals)
        rows << QStringList{w.completedAt, w.currencySymbol, w.quantity, w.Status, w.cryptoAddress, w.cryptoAddressTag};
    acFill(closedWithdrawalsGrid, {"completed at", "currency", "quantity", "status", "address", "address tag"}, rows);
    result.count = rows.size();
    return result;
}

void AccountCards::cancelSelectedOrder() {
    if (connected && !connected()) return;
    const int r = ordersGrid->currentRow();
    if (ordersGrid->rowCount() < 1 || r < 0) return;
    const QTableWidgetItem* item = ordersGrid->item(r, 6);
    if (!item || item->text().isEmpty()) return;
    {
        const Pair pair = unwrapPair(kind);
        TQuillmontApi api;
        api.CancelUIDOpenOrder(item->text(), pair.key, pair.secret);
    }
    ShowOpenOrders();
}

void AccountCards::Timer1Timer() {
    // Deposit distribution and safe box test the connection before each reload.
    auto online = [this] { return kind == Kind::SwapBalance || !connected || connected(); };
    if (kind == Kind::SafeBox) {
        QWidget* active = panel_->currentWidget();
        const bool b = active == balanceCard && balancesAuto->isChecked();
        const bool d = active == depositsCard && depositsAuto->isChecked();
        const bool w = active == withdrawalsCard && withdrawalsAuto->isChecked();
        if (!(b || d || w) || !online()) return;
        if (b) ShowBalances();
        if (d) {
            ShowClosedDeposits();
            ShowOpenDeposits();
        }
        if (w) {
            ShowClosedWithdrawals();
            ShowOpenWithdrawals();
        }
        return;
    }
    if (balancesAuto->isChecked() && online()) ShowBalances();
    if (depositsAuto->isChecked() && online()) {
        ShowClosedDeposits();
        ShowOpenDeposits();
    }
    if (withdrawalsAuto->isChecked() && online()) {
        ShowClosedWithdrawals();
        ShowOpenWithdrawals();
    }
    if (ordersAuto->isChecked() && online()) ShowOpenOrders();
}

void AccountCards::resizeColumns() {
    auto even = [](QTableWidget* g) {
        const int n = g->columnCount();
        if (n <= 0) return;
        int visible = 0;
        for (int c = 0; c < n; ++c) visible += g->isColumnHidden(c) ? 0 : 1;
        if (visible == 0) return;
        const int w = std::max(40, (g->width() - 15) / visible);
        for (int c = 0; c < n; ++c)
            if (!g->isColumnHidden(c)) g->setColumnWidth(c, w);
    };
    for (QTableWidget* g : {StringGrid2, ordersGrid, openDepositsGrid, openWithdrawalsGrid, closedDepositsGrid,
                            closedWithdrawalsGrid})
        if (g) even(g);
}

}  // namespace account
