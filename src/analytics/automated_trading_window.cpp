#include "analytics/automated_trading_window.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "exchange/quillmont_api.h"
#include "platform/seams.h"
#include "shell/individual_options.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <qcustomplot.h>

namespace {

QTableWidget* makeList(QWidget* parent, const QString& name, const QStringList& headers) {
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

void setRow(QTableWidget* t, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) t->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// First / previous / next / last buttons moving the selection of `list`.
QWidget* navigation(QWidget* parent, QTableWidget* list, const std::function<bool()>& allowed) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const QPair<const char*, int> buttons[] = {{"|<", 0}, {"<", 1}, {">", 2}, {">|", 3}};
    for (const auto& [text, kind] : buttons) {
        auto* b = new QPushButton(QString::fromLatin1(text), box);
        row->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, list, [list, kind, allowed] {
            if (!allowed() || list->rowCount() == 0) return;
            const int cur = list->currentRow();
            const int target = kind == 0 ? 0 : kind == 1 ? qMax(0, cur - 1) : kind == 2 ? qMin(list->rowCount() - 1, cur + 1)
                                                                                         : list->rowCount() - 1;
            list->selectRow(target);
        });
    }
    return box;
}

Decimal bidOf(const TTickers& t, const QString& market) { return exchange::RateOf(t.GetTicker(market).BidRate); }
Decimal askOf(const TTickers& t, const QString& market) { return exchange::RateOf(t.GetTicker(market).AskRate); }

} // namespace

QString TForm6::specialAttentionCaption(int count) {
    if (count <= 0) return QStringLiteral("Special Attention");
    if (count > 10) return QStringLiteral("Special Attention [ >10 ]");
    return QStringLiteral("Special Attention [ %1 ]").arg(count);
}

TForm6::TForm6(QWidget* parent) : TForm6(ProgramState::current(), db::Database::instance(), parent) {}

TForm6::TForm6(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form6"), parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Automated trading"));
    setClientSize(1200, 760);
    setMinimumSize(1000, 600);
    EffectiveWith = QList<bool>(at::kCoinIndexes + 1, false);
    Alerts = QList<QString>(at::kCoinIndexes + 1);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(60000);
    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(1000);

    auto* column = new QVBoxLayout(body());
    auto* status = new QHBoxLayout;
    Image6 = new platform::ConnectionIcon(QStringLiteral("Image6"), body());
    status->addWidget(Image6);
    auto* caption = new QLabel(QStringLiteral("Automated trading"), body());
    status->addWidget(caption);
    status->addStretch(1);
    status->addWidget(new QLabel(QStringLiteral("USD"), body()));
    Label34 = new QLabel(QStringLiteral("0"), body());
    Label34->setObjectName(QStringLiteral("Label34"));
    status->addWidget(Label34);
    status->addWidget(new QLabel(QStringLiteral("EUR"), body()));
    Label36 = new QLabel(QStringLiteral("0"), body());
    Label36->setObjectName(QStringLiteral("Label36"));
    status->addWidget(Label36);
    status->addSpacing(20);
    ToggleSwitch1 = new platform::ToggleSwitch(QStringLiteral("ToggleSwitch1"), body());
    status->addWidget(new QLabel(QStringLiteral("Refresh"), body()));
    status->addWidget(ToggleSwitch1);
    ProgressBar1 = new QProgressBar(body());
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(1, 60);
    ProgressBar1->setValue(60);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumWidth(120);
    status->addWidget(ProgressBar1);
    column->addLayout(status);

    // Commands.
    auto* commands = new QHBoxLayout;
    auto command = [&](const QString& name, const QString& text) {
        auto* l = new platform::ClickLabel(name, text, body());
        commands->addWidget(l);
        return l;
    };
    LabelReport = command(QStringLiteral("LabelReport"), QStringLiteral("Report"));
    LabelDetails = command(QStringLiteral("LabelDetails"), QStringLiteral("Details"));
    Label26 = command(QStringLiteral("Label26"), specialAttentionCaption(0));
    LabelOptions = command(QStringLiteral("LabelOptions"), QStringLiteral("Options"));
    commands->addStretch(1);
    const platform::MenuEntry withdraw = platform::makeMenuEntry(body(), QStringLiteral("Image23"),
                                                                 QStringLiteral("Label39"), QStringLiteral("Withdraw selected"));
    Image23 = withdraw.image;
    Label39 = withdraw.caption;
    commands->addWidget(Image23);
    commands->addWidget(Label39);
    Image14 = command(QStringLiteral("Image14"), QStringLiteral("Close"));
    column->addLayout(commands);

    auto* main = new QHBoxLayout;
    // Left: portfolio and trade history.
    auto* left = new QVBoxLayout;
    auto* search1 = new QHBoxLayout;
    Edit1 = new QLineEdit(body());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("Search"));
    search1->addWidget(Edit1);
    FilterWallets = new platform::ClickLabel(QStringLiteral("FilterWallets"), QStringLiteral("Filter"), body());
    search1->addWidget(FilterWallets);
    ClearSearch = new platform::ClickLabel(QStringLiteral("ClearSearch"), QStringLiteral("Clear"), body());
    search1->addWidget(ClearSearch);
    left->addLayout(search1);
    ControlList4 = makeList(body(), QStringLiteral("ControlList4"),
                            {QStringLiteral("Coin"), QStringLiteral("Balance"), QStringLiteral("Profit %"),
                             QStringLiteral("Withdrawal"), QStringLiteral("Alert")});
    left->addWidget(ControlList4, 3);
    portfolioButtons = navigation(body(), ControlList4, [this] { return connected(); });
    left->addWidget(portfolioButtons);
    auto* search2 = new QHBoxLayout;
    Edit2 = new QLineEdit(body());
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setPlaceholderText(QStringLiteral("Search"));
    search2->addWidget(Edit2);
    FilterHistory = new platform::ClickLabel(QStringLiteral("FilterHistory"), QStringLiteral("Filter"), body());
    search2->addWidget(FilterHistory);
    left->addLayout(search2);
    ControlList3 = makeList(body(), QStringLiteral("ControlList3"),
                            {QStringLiteral("Coin"), QStringLiteral("Date Time"), QStringLiteral("Amount")});
    left->addWidget(ControlList3, 2);
    left->addWidget(navigation(body(), ControlList3, [] { return true; }));
    main->addLayout(left, 2);

    // Right: the tabs.
    PageControl1 = new QTabWidget(body());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* profitPage = new QWidget;
    auto* profit = new QVBoxLayout(profitPage);
    auto* labels = new QHBoxLayout;
    initialBalance = new QLabel(QStringLiteral("No data to show"), profitPage);
    initialBalance->setObjectName(QStringLiteral("Label4"));
    Label6 = new QLabel(profitPage);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label7 = new QLabel(profitPage);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label8 = new QLabel(profitPage);
    Label8->setObjectName(QStringLiteral("Label8"));
    for (QLabel* l : {initialBalance, Label6, Label7, Label8}) labels->addWidget(l, 1);
    profit->addLayout(labels);
    chartTitle = new QLabel(QStringLiteral("Profit history"), profitPage);
    chartTitle->setObjectName(QStringLiteral("ChartTitle"));
    chartTitle->setAlignment(Qt::AlignCenter);
    profit->addWidget(chartTitle);
    DBChart4 = new QCustomPlot(profitPage);
    DBChart4->setObjectName(QStringLiteral("DBChart4"));
    DBChart4->setMinimumHeight(220);
    line_ = DBChart4->addGraph();
    line_->setName(QStringLiteral("Trade"));
    line_->setPen(QPen(Qt::white, 3));
    level_ = DBChart4->addGraph();
    level_->setPen(QPen(QColor(0, 255, 64), 2));   // colour 4259584
    DBChart4->setBackground(QColor(64, 64, 64));
    profit->addWidget(DBChart4, 2);
    ControlList5 = makeList(profitPage, QStringLiteral("ControlList5"),
                            {QStringLiteral("Datum"), QStringLiteral("Cas"), QStringLiteral("Profit"),
                             QStringLiteral("Profit [%]"), QStringLiteral("Balance"), QStringLiteral("Change")});
    profit->addWidget(ControlList5, 1);
    PageControl1->addTab(profitPage, QStringLiteral("Profit history"));

    auto* portfolioPage = new QWidget;
    auto* pf = new QVBoxLayout(portfolioPage);
    auto* pfTop = new QHBoxLayout;
    pfTop->addWidget(new QLabel(QStringLiteral("Show labels"), portfolioPage));
    ToggleSwitch3 = new platform::ToggleSwitch(QStringLiteral("ToggleSwitch3"), portfolioPage);
    pfTop->addWidget(ToggleSwitch3);
    ProgressBar2 = new QProgressBar(portfolioPage);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->hide();
    pfTop->addWidget(ProgressBar2, 1);
    pf->addLayout(pfTop);
    DBChart5 = new QCustomPlot(portfolioPage);
    DBChart5->setObjectName(QStringLiteral("DBChart5"));
    DBChart5->setBackground(QColor(64, 64, 64));
    DBChart5->yAxis->setLabel(QStringLiteral("BTC equivalent"));
    points_ = DBChart5->addGraph();
    points_->setLineStyle(QCPGraph::lsNone);
    points_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(55, 191, 189), 9));   // 12435255
    pf->addWidget(DBChart5, 1);
    PageControl1->addTab(portfolioPage, QStringLiteral("My portfolio"));

    auto* alertsPage = new QWidget;
    auto* al = new QVBoxLayout(alertsPage);
    auto* alTop = new QHBoxLayout;
    Edit3 = new QLineEdit(alertsPage);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    alTop->addWidget(Edit3);
    auto* ok = new platform::ClickLabel(QStringLiteral("AlertsOK"), QStringLiteral("OK"), alertsPage);
    auto* x = new platform::ClickLabel(QStringLiteral("AlertsX"), QStringLiteral("X"), alertsPage);
    alTop->addWidget(ok);
    alTop->addWidget(x);
    al->addLayout(alTop);
    ControlList6 = makeList(alertsPage, QStringLiteral("ControlList6"), {QStringLiteral("Coin"), QStringLiteral("Alert")});
    al->addWidget(ControlList6, 1);
    al->addWidget(navigation(alertsPage, ControlList6, [this] { return connected(); }));
    PageControl1->addTab(alertsPage, QStringLiteral("Alerts"));

    auto* right = new QVBoxLayout;
    right->addWidget(PageControl1, 1);
    auto* alertLine = new QHBoxLayout;
    Label40 = new QLabel(QStringLiteral("Alert : "), body());
    Label40->setObjectName(QStringLiteral("Label40"));
    Label40->setWordWrap(true);
    alertLine->addWidget(Label40, 1);
    Label41 = new platform::ClickLabel(QStringLiteral("Label41"), QStringLiteral("Alert details"), body());
    Label41->hide();
    alertLine->addWidget(Label41);
    right->addLayout(alertLine);
    main->addLayout(right, 3);
    column->addLayout(main, 1);

    connect(Image14, &platform::ClickLabel::clicked, this, &TForm6::LogOut);
    connect(ToggleSwitch1, &QAbstractButton::toggled, this, [this](bool on) {
        if (on) Timer4->start();
        else Timer4->stop();
    });
    connect(ToggleSwitch3, &QAbstractButton::toggled, this, [this](bool on) {
        for (int i = 0; i < DBChart5->itemCount(); ++i) DBChart5->item(i)->setVisible(on);
        DBChart5->replot();
        // Stored only once the window has been shown (the hub's loader sets it before).
        if (UpdateDB == 1)
            options::Update_Individual_Option(database_, investor::investorKey(*state_.Investor.snapshot()), QStringLiteral("TS3"),
                                              on ? QStringLiteral("tssON") : QStringLiteral("tssOFF"));
    });
    connect(Timer1, &QTimer::timeout, this, &TForm6::Timer1Timer);
    connect(Timer4, &QTimer::timeout, this, &TForm6::Timer4Timer);
    connect(ControlList4, &QTableWidget::itemSelectionChanged, this, [this] {
        if (ControlList4->isEnabled()) ControlList4ItemClick();
    });
    connect(FilterWallets, &platform::ClickLabel::clicked, this, [this] { if (connected()) Print_Wallets(); });
    connect(FilterHistory, &platform::ClickLabel::clicked, this, [this] { if (connected()) Print_TradeHistory(); });
    connect(ClearSearch, &platform::ClickLabel::clicked, this, [this] {
        Edit1->clear();
        Edit2->clear();
        if (connected()) {
            Print_TradeHistory();
            Print_Wallets();
        }
    });
    connect(ok, &platform::ClickLabel::clicked, this, &TForm6::Load_Alerts);
    connect(x, &platform::ClickLabel::clicked, this, [this] {
        Edit3->clear();
        Load_Alerts();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) MyPortfolio();
        if (index == 2) Load_Alerts();
    });
    connect(Label41, &platform::ClickLabel::clicked, this, &TForm6::Label41Click);
    connect(Label39, &platform::ClickLabel::clicked, this, &TForm6::WithdrawSelected);
    connect(LabelReport, &platform::ClickLabel::clicked, this, [this] {
        if (connected() && openReport) openReport();
    });
    connect(LabelDetails, &platform::ClickLabel::clicked, this, [this] {
        if (connected() && openDetails) openDetails();
    });
    connect(Label26, &platform::ClickLabel::clicked, this, [this] {
        if (connected() && openSpecialAttention) openSpecialAttention();
    });
    connect(LabelOptions, &platform::ClickLabel::clicked, this, [this] {
        if (!connected() || !openOptions) return;
        const bool was = ToggleSwitch1->isChecked();
        ToggleSwitch1->setChecked(false);
        openOptions();
        ToggleSwitch1->setChecked(was);
    });
}

bool TForm6::connected() { return database_.CheckConnection() == 1; }

Decimal TForm6::share() const {
    return at::AmountOf(Decipher(state_.Options.snapshot()->Share)) / Decimal(100);
}

void TForm6::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    platform::logActivity(QStringLiteral("Open Automatic trading window"));
    Balance0 = QStringLiteral("0");
    ControlList4->setRowCount(0);
    ControlList3->setRowCount(0);
    ControlList5->setRowCount(0);
    ControlList6->setRowCount(0);
    UpdateDB = 1;
    PageControl1->setCurrentIndex(0);
    {
        const QSignalBlocker quiet(ToggleSwitch3);
        ToggleSwitch3->setChecked(false);
    }
    Timer1->start();
    Timer1Timer();
    const auto investor = state_.Investor.snapshot();
    newstr = Decipher(investor->id) + QLatin1Char('_') + Decipher(investor->login);
    if (newstr == QLatin1String("_")) newstr = QStringLiteral("id_login");
    ToggleSwitch1->setChecked(true);
    Timer4->start();
    if (newstr != QLatin1String("id_login")) {
        ProgressBar1->setValue(60);
        Print_Wallets();
        Print_TradeHistory();
    }
    if (busy) busy->close();
}

void TForm6::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (e->isAccepted()) {
        Timer1->stop();
        Timer4->stop();
    }
}

void TForm6::Timer1Timer() {
    try {
        if (connected()) EnableControls();
        else DisableControls();
    } catch (const std::exception&) {
    }
}

void TForm6::EnableControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{LabelOptions, LabelReport, Edit1, portfolioButtons, Label26, ControlList4})
        w->setEnabled(true);
    Image23->show();
    Label39->show();
}

void TForm6::DisableControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{LabelOptions, LabelReport, Edit1, portfolioButtons, Label26, ControlList4})
        w->setEnabled(false);
    Image23->hide();
    Label39->hide();
}

void TForm6::Timer4Timer() {
    try {
        if (ProgressBar1->value() >= 3) {
            ProgressBar1->setValue(ProgressBar1->value() - 1);
        } else if (newstr != QLatin1String("id_login")) {
            ProgressBar1->setValue(60);
            Print_Wallets();
            Print_TradeHistory();
        }
    } catch (const std::exception&) {
    }
}

void TForm6::EffectiveWithdrawAndAlerts() {
    if (!connected()) return;
    const auto options = state_.Options.snapshot();
    const auto investor = state_.Investor.snapshot();
    const QString key = investor::investorKey(*investor);
    const Decimal s = share();
    EffectiveWith.fill(false);
    bool periodOk = true;
    if (Decipher(options->ForceMinPeriod) == QLatin1String("tssOn"))
        periodOk = at::MarkerPeriodOver(Decipher(investor->Date_of_AT_Start), at::AmountOf(Decipher(options->NB2)).toInt64().value_or(0),
                                        platform::Now().date());
    TQuillmontApi api;
    const TTickers tickers = api.GetTickers();
    const auto wallets = overview::ReadWallets(database_.CON_4, state_.DB.Wallets, key);
    balance_ = overview::Calculate_AccountBalance(wallets.rows, tickers);
    Label34->setText(FloatToStr(balance_.inUSD));
    Label36->setText(FloatToStr(balance_.inEUR));
    const QString initialUsd = Decipher(investor->Initial_USD_Balance);
    const QString initialEur = Decipher(investor->Initial_EUR_Balance);
    if (periodOk && !initialUsd.isEmpty() && !initialEur.isEmpty() && at::AmountOf(initialUsd) < balance_.inUSD &&
        at::AmountOf(initialEur) < balance_.inEUR) {
        const QString feeCoin = Decipher(options->FeeCurrency).toUpper();
        TCurrencies currencies = api.GetCurrencies();
        at::MarkerInput in;
        in.share = s;
        in.feeCoin = feeCoin;
        in.feeAsk = askOf(tickers, feeCoin + QStringLiteral("-BTC"));
        in.txFeeFee = at::AmountOf(currencies.GetCurrency(feeCoin).TxFee);
        for (const at::Position& p : at::ReadPositions(database_.CON_4, state_.DB.Wallets, key, at::Order::Newest)) {
            if (p.index < 1 || p.index > at::kCoinIndexes) continue;
            in.coin = p.coin.toUpper();
            in.coinBid = bidOf(tickers, in.coin + QStringLiteral("-BTC"));
            in.profitCoin = at::ProfitOf(p.storedProfit);
            in.txFeeCoin = at::AmountOf(currencies.GetCurrency(in.coin).TxFee);
            EffectiveWith[p.index] = at::EffectiveMarker(in);
        }
    }
    Alerts = at::ReadAlerts(database_.CON_4, state_.DB.Alerts);
}

void TForm6::Print_Wallets() {
    if (!connected()) return;
    try {
        EffectiveWithdrawAndAlerts();
        const QString key = investor::investorKey(*state_.Investor.snapshot());
        const at::Order order = profitOrder && profitOrder() ? at::Order::Profit : at::Order::Newest;
        shown_.clear();
        for (const at::Position& p : at::ReadPositions(database_.CON_4, state_.DB.Wallets, key, order))
            if (at::Matches(Edit1->text(), {p.coin, p.balance})) shown_ << p;
    } catch (const db::DbError&) {
        return;
    }
    ControlList4->setEnabled(false);
    ControlList4->setRowCount(int(shown_.size()));
    for (int i = 0; i < shown_.size(); ++i) {
        const at::Position& p = shown_[i];
        const bool effect = p.index >= 1 && p.index <= at::kCoinIndexes && EffectiveWith[p.index];
        const bool alert = p.index >= 1 && p.index <= at::kCoinIndexes && !Alerts[p.index].isEmpty();
        setRow(ControlList4, i, {p.coin.toUpper(), p.balance.toUpper(), p.profit + QStringLiteral(" %"),
                                 effect ? QStringLiteral("yes") : QString(), alert ? QStringLiteral("alert") : QString()});
    }
    ControlList4->setEnabled(true);
    if (shown_.isEmpty()) {
        ControlList5->hide();
        Image23->hide();
        Label39->hide();
        return;
    }
    Image23->show();
    Label39->show();
    ControlList5->show();
    CoinGen = shown_.first().coin;
    {
        const QSignalBlocker quiet(ControlList4);
        ControlList4->selectRow(0);
    }
    ControlList4ItemClick();
}

void TForm6::ControlList4ItemClick() {
    if (!connected()) return;
    const int row = ControlList4->currentRow();
    if (row < 0 || row >= shown_.size()) return;
    ControlList4->setEnabled(false);
    const at::Position p = shown_[row];
    CoinGen = p.coin;
    try {
        Print_Chart(p.wallet, p.coin);
        Check_Alerts(p.coin);
    } catch (const std::exception&) {
    }
    ControlList4->setEnabled(true);
}

void TForm6::Print_Chart(const QString& wallet, const QString& coin) {
    if (!connected()) return;
    const auto investor = state_.Investor.snapshot();
    const QString table = db::BalanceHistoryTableName(Decipher(investor->id), Decipher(investor->login));
    const Decimal s = share();
    line_->data()->clear();
    level_->data()->clear();
    QList<at::HistoryRow> rows;
    try {
        rows = at::ReadHistory(database_.CON_4, table, wallet, coin);
    } catch (const db::DbError&) {
        return;
    }
    const at::ChartPass pass = at::PlotPass(rows, s);
    if (pass.empty) {
        // A position without history shows nothing of the previous one.
        initialBalance->setText(QStringLiteral("No data to show"));
        for (QLabel* l : {Label6, Label7, Label8}) l->clear();
        chartTitle->setText(coin.toUpper());
        ProfitGen = 0;
        WithdrawalNetProfit = QStringLiteral("0");
        ControlList5->setRowCount(0);
        DBChart4->replot();
        return;
    }
    try {
        at::DeleteRows(database_.CON_4, table, pass.deletions);
    } catch (const db::DbError&) {
    }
    QSharedPointer<QCPAxisTickerText> ticks(new QCPAxisTickerText);
    for (int i = 0; i < pass.points.size(); ++i) {
        line_->addData(i + 1, pass.points[i].balance);
        level_->addData(i + 1, pass.level.toDouble());
        ticks->addTick(i + 1, pass.points[i].label);
    }
    DBChart4->xAxis->setTicker(ticks);
    DBChart4->rescaleAxes();
    DBChart4->replot();
    WithdrawalNetProfit = FloatToStr(pass.profit());
    chartTitle->setText(coin.toUpper() + QLatin1Char(' ') + pass.profitPercent() + QStringLiteral(" %"));
    initialBalance->setText(at::InitialLabel(pass));
    Label6->setText(at::CurrentLabel(pass));
    Label7->setText(at::ProfitLabel(pass, s));
    Label8->setText(at::StatisticsLabel(pass));
    ProfitGen = pass.profit().toDouble();

    QList<at::HistoryRow> remaining;
    try {
        remaining = at::ReadHistory(database_.CON_4, table, wallet, coin);
    } catch (const db::DbError&) {
        platform::ShowError(QStringLiteral("Too many requests"));
        return;
    }
    std::reverse(remaining.begin(), remaining.end());
    const QList<at::DetailItem> items = at::DetailItems(remaining);
    ControlList5->setRowCount(int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        const at::DetailItem& d = items[i];
        setRow(ControlList5, i, {d.date, d.time, d.profit, d.percent, d.balance,
                                 d.marker > 0 ? QStringLiteral("rise") : d.marker < 0 ? QStringLiteral("fall") : QString()});
    }
    if (!remaining.isEmpty()) Balance0 = remaining.size() > 1 ? remaining[1].balance : remaining[0].balance;
}

void TForm6::Check_Alerts(const QString& coin) {
    if (coin.isEmpty()) return;
    Label40->clear();
    CanWithdraw = QStringLiteral("yes");
    TQuillmontApi api;
    const TMarket market = api.GetMarket_Fast(coin.toUpper() + QStringLiteral("-BTC"));
    const TCurrencies currencies = api.GetCurrencies();
    const TCurrency coinCurrency = currencies.GetCurrency(coin.toUpper());
    const QString feeCoin = Decipher(state_.Options.snapshot()->FeeCurrency).toUpper();
    const TCurrency feeCurrency = currencies.GetCurrency(feeCoin);
    WithdrawalFee = coinCurrency.TxFee;
    DefaultWithdrawalFee = feeCurrency.TxFee;
    const at::AlertLine line = at::BuildAlertLine(coinCurrency.Notice, market, at::ExchangeName());
    CanWithdraw = line.canWithdraw;
    Label41->setVisible(!line.text.isEmpty());
    Label40->setText(QStringLiteral("  ") + line.text);

    const TTickers tickers = api.GetTickers();
    at::WithdrawInput in;
    in.share = share();
    in.coin = coin.toUpper();
    in.feeCoin = feeCoin;
    in.profit = at::AmountOf(WithdrawalNetProfit);
    in.coinFee = at::AmountOf(WithdrawalFee);
    in.feeCoinFee = at::AmountOf(DefaultWithdrawalFee);
    in.feeBid = bidOf(tickers, feeCoin + QStringLiteral("-BTC"));
    in.coinAsk = askOf(tickers, in.coin + QStringLiteral("-BTC"));
    const bool on = at::Check_Withdraw(in) && CanWithdraw != QLatin1String("no");
    Image23->setEnabled(on);
    Label39->setEnabled(on);
}

void TForm6::Label41Click() {
    if (openAlert) openAlert();
}

void TForm6::Print_TradeHistory() {
    if (!connected()) return;
    QList<at::Trade> trades;
    try {
        trades = at::ReadTrades(database_.CON_4, state_.DB.TradeHistory, investor::investorKey(*state_.Investor.snapshot()));
    } catch (const db::DbError&) {
        return;
    }
    ControlList3->setRowCount(0);
    for (const at::Trade& t : trades) {
        if (!at::Matches(Edit2->text(), {t.coin, t.amount, t.date, t.time})) continue;
        const int row = ControlList3->rowCount();
        ControlList3->insertRow(row);
        setRow(ControlList3, row, {t.coin.toUpper(), t.date + QLatin1Char(' ') + t.time,
                                   QString(t.amount).replace(QLatin1Char('.'), DecimalSeparator())});
    }
}

void TForm6::Load_Alerts() {
    if (!connected()) return;
    try {
        alertRows_ = at::ReadCoinAlerts(database_.CON_4, state_.DB.Currencies);
    } catch (const db::DbError&) {
        return;
    }
    ControlList6->setRowCount(0);
    for (const at::CoinAlert& a : alertRows_) {
        if (!at::Matches(Edit3->text(), {a.coin, a.alert})) continue;
        const int row = ControlList6->rowCount();
        ControlList6->insertRow(row);
        setRow(ControlList6, row, {a.coin.toUpper(), a.alert.toUpper()});
    }
}

void TForm6::MyPortfolio() {
    if (!connected()) return;
    const bool labels = ToggleSwitch3->isChecked();
    {
        const QSignalBlocker quiet(ToggleSwitch3);
        ToggleSwitch3->setChecked(false);
    }
    points_->data()->clear();
    DBChart5->clearItems();
    try {
        const auto asks = at::ReadCoinAsks(database_.CON_4, state_.DB.Currencies);
        const QString key = investor::investorKey(*state_.Investor.snapshot());
        const QList<at::Position> rows = at::ReadPositions(database_.CON_4, state_.DB.Wallets, key, at::Order::Newest);
        ProgressBar2->setMaximum(int(rows.size()));
        ProgressBar2->setValue(0);
        ProgressBar2->setVisible(!rows.isEmpty());
        int k = 0;
        for (const at::Position& p : rows) {
            ++k;
            ProgressBar2->setValue(k);
            const Decimal balance = at::AmountOf(p.balance);
            for (const auto& [coin, ask] : asks) {
                if (coin != p.coin) continue;
                const double y = (balance * ask).toDouble();
                points_->addData(k, y);
                auto* text = new QCPItemText(DBChart5);
                text->position->setCoords(k, y);
                text->setPositionAlignment(Qt::AlignBottom | Qt::AlignHCenter);
                text->setText(p.coin);
                text->setColor(QColor(55, 191, 189));
                text->setVisible(labels);
            }
        }
    } catch (const db::DbError&) {
    }
    ProgressBar2->hide();
    DBChart5->rescaleAxes();
    DBChart5->xAxis->scaleRange(1.2);
    DBChart5->yAxis->scaleRange(1.2);
    {
        const QSignalBlocker quiet(ToggleSwitch3);
        ToggleSwitch3->setChecked(labels);
    }
    DBChart5->replot();
}

void TForm6::WithdrawSelected() {
    if (!connected()) return;
    const QString settings = db::SettingsTableName();
    int year = 0, month = 0, day = 0;
    QString forceMin, general;
    {
        const auto options = state_.Options.snapshot();
        forceMin = options->ForceMinPeriod;
        general = options->GeneralWith;
    }
    try {
        db::Query q(database_.CON_4, QStringLiteral("Select c1, c2 from %1 where c1=? or c1=? or c1=? or c1=? or c1=?").arg(settings));
        q.bindAll({QStringLiteral("M_TS4"), QStringLiteral("M_TS9"), QStringLiteral("S_DT1"), QStringLiteral("S_DT2"),
                   QStringLiteral("S_DT3")});
        q.exec();
        while (q.next()) {
            const QString k = q.text(0);
            const int number = at::AmountOf(Decipher(q.text(1))).toInt64().value_or(0);
            if (k == QLatin1String("M_TS4")) forceMin = q.text(1);
            else if (k == QLatin1String("M_TS9")) general = q.text(1);
            else if (k == QLatin1String("S_DT1")) year = number;
            else if (k == QLatin1String("S_DT2")) month = number;
            else if (k == QLatin1String("S_DT3")) day = number;
        }
        state_.Options.update([&](ROptions& o) {
            o.ForceMinPeriod = forceMin;
            o.GeneralWith = general;
        });
    } catch (const db::DbError&) {
        return;
    }
    if (!connected()) return;
    const QString afterClose = ToggleSwitch1->isChecked() ? QStringLiteral("tssOn") : QStringLiteral("tssOff");
    if (recordAfterClose) recordAfterClose(afterClose);
    ToggleSwitch1->setChecked(false);
    auto restore = [&] { ToggleSwitch1->setChecked(afterClose == QLatin1String("tssOn")); };
    bool pass = true;
    const QString nb2Text = Decipher(state_.Options.snapshot()->NB2);
    const int nb2 = int(at::AmountOf(nb2Text).toInt64().value_or(0));
    if (Decipher(forceMin) == QLatin1String("tssOn") &&
        at::TooEarly(Decipher(state_.Investor.snapshot()->Date_of_AT_Start), nb2, year, month, day)) {
        platform::ShowInfo(QStringLiteral("Too early for withdraw. Minimum ") + nb2Text +
                              QStringLiteral(" months from date of automated trading start."));
        restore();
        pass = false;
    }
    if (Decipher(general) != QLatin1String("tssOn")) {
        platform::ShowInfo(QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later"));
        restore();
        pass = false;
    }
    const QString control = withdrawalControl ? withdrawalControl(CoinGen.toUpper()) : QStringLiteral("true");
    if (control != QLatin1String("true")) {
        platform::ShowInfo(control);
        restore();
        pass = false;
    }
    if (!pass) return;
    if (withdrawalsUnlocked && withdrawalsUnlocked()) {
        if (openProfitWithdrawal) openProfitWithdrawal();
    } else if (openProfitCode) {
        openProfitCode();
    }
}

Decimal TForm6::Discount(const QString& ReferalCode) {
    if (ReferalCode.isEmpty() || !connected()) return {};
    try {
        if (!at::ConnectedReferral(database_.CON_4, state_.DB.Investors, QStringLiteral("c89"), ReferalCode, state_.sc.snapshot()->TR))
            return {};
    } catch (const db::DbError&) {
        return {};
    }
    return at::AmountOf(Decipher(state_.Options.snapshot()->ReferalDiscount));
}

Decimal TForm6::InvitingDiscount(const QString& ReferalCode) {
    if (ReferalCode.isEmpty() || !connected()) return {};
    if (state_.Investor.snapshot()->Automated_Trading_Connected != state_.sc.snapshot()->TR) return {};
    try {
        if (!at::ConnectedReferral(database_.CON_4, state_.DB.Investors, QStringLiteral("c90"), ReferalCode, state_.sc.snapshot()->TR))
            return {};
    } catch (const db::DbError&) {
        return {};
    }
    return at::AmountOf(Decipher(state_.Options.snapshot()->InvitingDiscount));
}

void TForm6::LogOut() {
    Timer1->stop();
    Timer4->stop();
    ControlList3->setRowCount(0);
    line_->data()->clear();
    level_->data()->clear();
    initialBalance->setText(QStringLiteral("No data to show"));
    for (QLabel* l : {Label6, Label7, Label8}) l->clear();
    chartTitle->clear();
    ProfitGen = 0;
    WithdrawalNetProfit.clear();
    newstr = QStringLiteral("id_login");
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
