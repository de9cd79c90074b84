/*
 * Runs the automated-trading window: positions, trade history, and tabs for the profit chart,
 * portfolio chart and coin alerts. Requests are gathered on the window thread; two worker classes
 * read the portfolio and the selected position and hand the results to ApplyPortfolio and
 * ApplySelection. A launch raises a generation counter, and an answer with an outdated number is
 * dropped. A reload refills ControlList4, whose row follower then starts the selection read that
 * decides whether "Withdraw selected" is enabled. Timer4 counts down to the next reload and Timer1
 * checks the connection. WithdrawSelected reads its gates afresh before it calls the hooks that
 * open the next window.
 */
#include "analytics/automated_trading_window.h"

#include "core/choice_store.h"
#include "platform/named_waits.h"

#include "exchange/exchange_caches.h"
#include "platform/read_state.h"
#include "core/plot_refresh.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "core/worker.h"
#include "platform/icons.h"
#include "exchange/quillmont_api.h"
#include "platform/seams.h"
#include "platform/table_rows.h"
#include "shell/individual_options.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <qcustomplot.h>

#include <optional>

namespace {

// Builds a read-only table in which a click chooses one whole row. The parent owns the table, and
// the object name is what other code can find it by.
QTableWidget* makeList(QWidget* parent, const QString& name, const QStringList& headers) {
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    // The columns share the list's width, none narrower than its header:
    // none hides behind a scroll bar.
    platform::shareColumnWidths(t);
    // The bar can be switched off only because the columns were just made to share the list's
    // width; with free column widths the right-hand ones could not be reached.
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return t;
}

// Where a row keeps its key for the list's follower: its texts, unless the
// row names its key (a position: its wallet and coin).
constexpr int kKeyRole = Qt::UserRole + 1;

// Fills the columns from 0 on and stores the row's key on the item of column 0. setItem takes
// ownership and deletes the item it replaces, so a row can be written again without being cleared
// first. Without a key the texts are joined by line breaks, for example "BTC" and "0.5" become
// "BTC\n0.5"; two rows with equal texts then share one key.
void setRow(QTableWidget* t, int row, const QStringList& cells, const QString& key = {}) {
    for (int c = 0; c < cells.size(); ++c) t->setItem(row, c, new QTableWidgetItem(cells[c]));
    if (QTableWidgetItem* first = t->item(row, 0)) first->setData(kKeyRole, key.isEmpty() ? cells.join(QLatin1Char('\n')) : key);
}

// The follower of `list`'s current row (made here when the window has none).
platform::CurrentRowFollower* rowsOf(QTableWidget* list) {
    // Looks for an existing follower first, so that a list keeps one follower and one callback. A
    // follower made here has an empty callback: it keeps the current row through a refill but
    // starts no action when the row changes.
    platform::CurrentRowFollower* rows = platform::followerOf(list);
    if (!rows) {
        rows = platform::followCurrentRow(list, {});
        rows->keyIn(0, kKeyRole);
    }
    return rows;
}

// First / previous / next / last buttons moving the selection of `list`.
QWidget* navigation(QWidget* parent, QTableWidget* list, const std::function<bool()>& allowed) {
    // The buttons move the selection through the list's follower, so a move has the same effect as
    // choosing a row by hand. `allowed` is asked at the click, not when the buttons are built,
    // because the connection can change in between.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const QPair<const char*, int> buttons[] = {{"|<", 0}, {"<", 1}, {">", 2}, {">|", 3}};
    for (const auto& [text, kind] : buttons) {
        auto* b = new QPushButton(QString::fromLatin1(text), box);
        row->addWidget(b);
        // The list is the context object, so the connection ends when the list is destroyed and
        // the lambda cannot run with a dead list pointer.
        QObject::connect(b, &QPushButton::clicked, list, [list, rows = rowsOf(list), kind, allowed] {
            if (!allowed() || list->rowCount() == 0) return;
            const int cur = rows->currentRow();
            // The target stays within the list: with 5 rows and row 4 current, ">" gives min(4, 5)
            // = 4. With no current row (-1), "<" gives max(0, -2) = 0 and ">" gives min(4, 0) = 0,
            // so both start at the first row.
            const int target = kind == 0 ? 0 : kind == 1 ? qMax(0, cur - 1) : kind == 2 ? qMin(list->rowCount() - 1, cur + 1)
                                                                                         : list->rowCount() - 1;
            rows->select(target);
        });
    }
    return box;
}

// A marker cell: the picture of `symbolKey` (none when null), the marker's
// meaning as the cell's hint and its data (Qt::UserRole).
void markerCell(QTableWidget* t, int row, int column, const char* symbolKey, const QString& meaning) {
    auto* item = new QTableWidgetItem;
    if (symbolKey) {
        // An icon is rendered once for a symbol key and then reused, since the lists are refilled
        // often and can have many rows.
        static QHash<QString, QIcon> drawn;   // window thread only
        const QString key = QString::fromLatin1(symbolKey);
        auto it = drawn.find(key);
        if (it == drawn.end())
            it = drawn.insert(key, QIcon(QPixmap::fromImage(platform::renderIcon(
                                       platform::iconFor(key), 18, platform::iconColour(platform::IconState::Normal)))));
        item->setIcon(*it);
        item->setToolTip(meaning);
        item->setData(Qt::UserRole, QString::fromLatin1(symbolKey));
    }
    // The item is set even when there is no symbol: in a row that is overwritten in place, the
    // empty item removes the marker of the row's earlier content.
    t->setItem(row, column, item);
}

const workers::WorkerId kPortfolioRead{90, QStringLiteral("Form6.TPortfolioThread.Execute")};
const workers::WorkerId kSelectionRead{91, QStringLiteral("Form6.TSelectionThread.Execute")};

} // namespace

// The portfolio reload off the window thread.
class TPortfolioThread : public workers::Worker {
public:
    // Takes the request by value, so the worker reads neither widgets nor the window's state while
    // it runs. The constructor runs on the window thread, inside Print_Wallets.
    TPortfolioThread(TForm6* window, quint64 generation, at::PortfolioRequest request,
                     std::shared_ptr<std::atomic<int>> running, workers::WorkerEnv env)
        : workers::Worker(kPortfolioRead, env), window_(window), generation_(generation), request_(std::move(request)),
          running_(std::move(running)) {
        // Counted at construction and not at the start of Execute, so a worker that is launched
        // but has not begun yet is already included.
        ++*running_;
    }
    // Covers a worker destroyed without Ended having run; after a normal end the flag in done()
    // makes this call do nothing.
    ~TPortfolioThread() override { done(); }

protected:
    void Execute() override {
        // The worker opens its own connection and leaves the window's CON_4 alone. A db::DbError
        // thrown by the read leaves Execute before the hand-over, so the window keeps what it
        // shows.
        const at::PortfolioRead read = at::ReadPortfolio(NewConnection(), request_);
        // The lambda holds `read` by reference, so this call must have finished before Execute
        // returns. window_ is tested on the window thread, where the window is also destroyed, so
        // it cannot vanish between the test and the call.
        workers::RunOnWindowThread([&] {
            if (window_) window_->ApplyPortfolio(generation_, read);
        });
    }

private:
    // Counted until the body has ended (not until the deferred deletion,
    // which a waiting destructor may never let run).
    void Ended(workers::BodyStatus) override { done(); }
    // Both Ended and the destructor come here. The exchange lets just the first of them lower the
    // counter; a second decrement would make running_ too small while other workers are still
    // active.
    void done() {
        if (counted_.exchange(false)) --*running_;
    }
    QPointer<TForm6> window_;
    quint64 generation_;
    at::PortfolioRequest request_;
    // Shared ownership keeps the counter alive for a worker that outlasts the window.
    std::shared_ptr<std::atomic<int>> running_;
    std::atomic<bool> counted_{true};
};

// The selection of a position off the window thread.
class TSelectionThread : public workers::Worker {
public:
    // Carries the position along with the request, because the row chosen in the list may be a
    // different one by the time the answer arrives. The counting works as in TPortfolioThread.
    TSelectionThread(TForm6* window, quint64 generation, at::Position position, at::SelectionRequest request,
                     std::shared_ptr<std::atomic<int>> running, workers::WorkerEnv env)
        : workers::Worker(kSelectionRead, env), window_(window), generation_(generation), position_(std::move(position)),
          request_(std::move(request)), running_(std::move(running)) {
        ++*running_;
    }
    ~TSelectionThread() override { done(); }

protected:
    void Execute() override {
        // Fetches the chart, the alert line and the withdrawal state in one read, so that the
        // window gets them together under one generation number.
        const at::SelectionRead read = at::ReadSelection(NewConnection(), request_);
        workers::RunOnWindowThread([&] {
            if (window_) window_->ApplySelection(generation_, position_, read);
        });
    }

private:
    void Ended(workers::BodyStatus) override { done(); }
    void done() {
        if (counted_.exchange(false)) --*running_;
    }
    QPointer<TForm6> window_;
    quint64 generation_;
    at::Position position_;
    at::SelectionRequest request_;
    std::shared_ptr<std::atomic<int>> running_;
    std::atomic<bool> counted_{true};
};

// Shows the exact number from 1 to 10: 0 gives the plain caption, 10 gives "[ 10 ]" and 11 gives
// "[ >10 ]".
QString TForm6::specialAttentionCaption(int count) {
    if (count <= 0) return QStringLiteral("Special Attention");
    if (count > 10) return QStringLiteral("Special Attention [ >10 ]");
    return QStringLiteral("Special Attention [ %1 ]").arg(count);
}

TForm6::TForm6(QWidget* parent) : TForm6(ProgramState::current(), db::Database::instance(), parent) {}

// Builds the widgets first and connects their signals at the end, so that initial values and added
// tabs do not set off reads. state_ and database_ are references and must outlive the window.
TForm6::TForm6(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form6"), parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Automated trading"));
    setClientSize(1200, 700);
    setMinimumSize(1000, 600);
    // One entry more than there are coin indexes, so that a position's index addresses its entry
    // directly. Entry 0 stays unused.
    EffectiveWith = QList<bool>(at::kCoinIndexes + 1, false);
    Alerts = QList<QString>(at::kCoinIndexes + 1);
    // Both follow the window's showing; the refresh countdown also the
    // investor's switch. A showing, a restore included, reads at once.
    Timer1 = platform::followWhileShown(this, 60000, QStringLiteral("Timer1"), [this] { Timer1Timer(); });
    Timer4 = platform::followWhileShown(this, 1000, QStringLiteral("Timer4"), [this] { Timer4Timer(); },
                                        [this] { refreshNow(false); });
    historyRead_ = new workers::WindowRead(this, {116, QStringLiteral("Form6.TTradeHistoryRead.Execute")}, &database_);
    alertsRead_ = new workers::WindowRead(this, {174, QStringLiteral("Form6.TAlertsRead.Execute")}, &database_);
    portfolioChartRead_ = new workers::WindowRead(this, {175, QStringLiteral("Form6.TPortfolioChartRead.Execute")}, &database_);
    historyRead_->setState(&state_);
    labelsStore_ = new workers::ChoiceStore(this, {183, QStringLiteral("Form6.TShowLabelsStore.Execute")});
    labelsStore_->setState(&state_);
    alertsRead_->setState(&state_);
    portfolioChartRead_->setState(&state_);

    auto* column = new QVBoxLayout(body());
    auto* status = new QHBoxLayout;
    Image6 = new platform::ConnectionIcon(QStringLiteral("Image6"), body());
    status->addWidget(Image6);
    auto* caption = new QLabel(QStringLiteral("Automated trading"), body());
    status->addWidget(caption);
    // Where the stretch is: nothing moves when it shows.
    valueNote = new platform::ReadNote(QStringLiteral("ValueNote"), QStringLiteral("The account's value"), body());
    status->addWidget(valueNote);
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
    // The bar is also the countdown itself: Timer4Timer reads the remaining value from it, so a
    // change of range or start value changes the refresh interval.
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
    // The position chosen: the first at the window's showing, kept by its
    // wallet through each reload (the refresh cycle, the filter) while it is
    // listed; none otherwise, and then nothing is withdrawn.
    positionRows = platform::followCurrentRow(ControlList4, [this](int row, platform::RowChange) {
        if (row < 0) showNoPosition();
        else ControlList4ItemClick();
    });
    positionRows->keyIn(0, kKeyRole);
    // Must come after followCurrentRow above: navigation() asks rowsOf for the list's follower,
    // and if there were none yet it would make one whose callback is empty, so that moving through
    // the positions would read nothing.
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
    // A date that wraps onto two lines gets a row high enough for both.
    ControlList3->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    left->addWidget(ControlList3, 2);
    // The trade history moves without a connection check, because choosing a trade reads nothing.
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
    // The plot owns its graphs; line_ and level_ are plain pointers that are valid as long as
    // DBChart4 exists. Their data may be cleared, but the graphs must not be removed.
    line_ = DBChart4->addGraph();
    line_->setName(QStringLiteral("Trade"));
    line_->setPen(QPen(Qt::white, 3));
    level_ = DBChart4->addGraph();
    level_->setPen(QPen(QColor(0, 255, 64), 2));   // colour 4259584
    DBChart4->setBackground(QColor(64, 64, 64));
    profit->addWidget(DBChart4, 2);
    // The sixth column is filled by markerCell in fillDetails and not by setRow, which gets five
    // texts. A new column before it would also shift the fixed column number 5 used there.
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
    // Positions are separate coins with no order between them, so the points are drawn as discs
    // without a connecting line.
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
    // The switch itself reads nothing; it only starts or stops the following of Timer4. Code that
    // turns it off for a while thereby pauses the countdown and the reloads.
    connect(ToggleSwitch1, &QAbstractButton::toggled, this, [this](bool on) { platform::setFollowing(Timer4, on); });
    connect(ToggleSwitch3, &QAbstractButton::toggled, this, [this](bool on) {
        showLabels(on);
        // Stored only once the window has been shown (the hub's loader sets it before).
        if (UpdateDB == 1) storeShowLabels(on);
    });
    // The search text of the portfolio is applied inside ReadPortfolio on the worker, so a new
    // filter needs a new read and therefore a connection.
    connect(FilterWallets, &platform::ClickLabel::clicked, this, [this] { if (connected()) Print_Wallets(); });
    // The searches list the rows read last: they read nothing themselves.
    connect(FilterHistory, &platform::ClickLabel::clicked, this, [this] { listTrades(trades_); });
    connect(ClearSearch, &platform::ClickLabel::clicked, this, [this] {
        Edit1->clear();
        Edit2->clear();
        listTrades(trades_);
        if (connected()) Print_Wallets();
    });
    connect(ok, &platform::ClickLabel::clicked, this, &TForm6::listAlerts);
    connect(x, &platform::ClickLabel::clicked, this, [this] {
        Edit3->clear();
        listAlerts();
    });
    // The second and third tabs read their data when they are opened. The first needs no read
    // here, since its content follows the position chosen in ControlList4.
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
        // Keeps the refresh off during the openOptions call and then puts back the earlier state,
        // so a switch the user had turned off is not turned on by visiting the options.
        const bool was = ToggleSwitch1->isChecked();
        ToggleSwitch1->setChecked(false);
        openOptions();
        ToggleSwitch1->setChecked(was);
    });
}

TForm6::~TForm6() {
    // Reads under way apply nothing any more: they find the window gone and
    // end on their own; the window does not wait for them.
    ++portfolioGeneration_;
    ++selectionGeneration_;
}

// Anything other than 1 counts as not connected. Commands and reads ask this first and return
// without a message when it is false.
bool TForm6::connected() { return database_.CheckConnection() == 1; }

// Turns the stored percentage into the fraction that the requests and labels expect, for example
// 25 into 0.25.
Decimal TForm6::share() const {
    return at::AmountOf(Decipher(state_.Options.snapshot()->Share)) / Decimal(100);
}

void TForm6::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restored or uncovered (a spontaneous show): the tab, the rows and the
    // entries chosen stay.
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Open Automatic trading window"));
    Balance0 = QStringLiteral("0");
    // The list is emptied inside quietly() so that losing its rows does not count as a change of
    // the chosen position.
    positionRows->quietly([this] { ControlList4->setRowCount(0); });
    rowsOf(ControlList3)->quietly([this] { ControlList3->setRowCount(0); });
    ControlList5->setRowCount(0);
    ControlList5->setUpdatesEnabled(true);
    rowsOf(ControlList6)->quietly([this] { ControlList6->setRowCount(0); });
    UpdateDB = 1;
    PageControl1->setCurrentIndex(0);
    {
        // UpdateDB is already 1 here, so without the blocker this reset would run the toggled
        // handler and store "labels off" for the investor at each opening.
        const QSignalBlocker quiet(ToggleSwitch3);
        ToggleSwitch3->setChecked(false);
    }
    Timer1Timer();
    platform::passRan(Timer1);
    const auto investor = state_.Investor.snapshot();
    // Joins the deciphered id and login, for example "7_anna". If both are empty just "_" is left,
    // and newstr becomes the marker "id_login", at which refreshNow returns without reading.
    newstr = Decipher(investor->id) + QLatin1Char('_') + Decipher(investor->login);
    if (newstr == QLatin1String("_")) newstr = QStringLiteral("id_login");
    ToggleSwitch1->setChecked(true);
    // Called directly as well, because setChecked(true) emits no signal when the switch is already
    // on, and then the handler that starts Timer4 would not run.
    platform::setFollowing(Timer4, true);
    refreshNow();
    platform::passRan(Timer4);
    if (busy) busy->close();
}

void TForm6::closeEvent(QCloseEvent* e) { platform::WindowBase::closeEvent(e); }

// Restarts the countdown and reloads both lists. The portfolio goes through a worker in either
// case; `atOnce` decides whether the trades are read here on the window thread or in the
// background. With the "id_login" marker the bar is not reset either.
void TForm6::refreshNow(bool atOnce) {
    if (newstr == QLatin1String("id_login")) return;
    ProgressBar1->setValue(60);
    Print_Wallets();
    if (atOnce) Print_TradeHistory();
    else readTradeHistory();
}

// Brings the controls in line with the state of the connection. Exceptions are caught because Qt
// does not support them passing through its event loop; after one, the controls stay as they were
// until the next pass.
void TForm6::Timer1Timer() {
    try {
        if (connected()) EnableControls();
        else DisableControls();
    } catch (const std::exception&) {
    }
}

// Touches only the visibility of the "Withdraw selected" entry. Whether it is enabled is decided
// by the selection (ApplySelection, showNoPosition), so a returning connection does not by itself
// allow a withdrawal.
void TForm6::EnableControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{LabelOptions, LabelReport, Edit1, portfolioButtons, Label26, ControlList4})
        w->setEnabled(true);
    Image23->show();
    Label39->show();
}

// Works on the same widgets as EnableControls; a widget added to one list must be added to the
// other, or it stays stuck in one state.
void TForm6::DisableControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{LabelOptions, LabelReport, Edit1, portfolioButtons, Label26, ControlList4})
        w->setEnabled(false);
    Image23->hide();
    Label39->hide();
}

void TForm6::Timer4Timer() {
    try {
        // Starting at 60, 58 ticks bring the bar down to 2 and the next one reloads, so a cycle
        // takes about 59 seconds. refreshNow sets the bar back to 60.
        if (ProgressBar1->value() >= 3) {
            ProgressBar1->setValue(ProgressBar1->value() - 1);
        } else {
            refreshNow(false);
        }
    } catch (const std::exception&) {
    }
}

// Gathers what the worker needs from the widgets, the options and the investor, then launches it.
// The call returns before anything is read; the result arrives in ApplyPortfolio.
void TForm6::Print_Wallets() {
    if (!connected()) return;
    const auto options = state_.Options.snapshot();
    const auto investor = state_.Investor.snapshot();
    at::PortfolioRequest r;
    r.investorKey = investor::investorKey(*investor);
    r.walletsTable = state_.DB.Wallets;
    r.alertsTable = state_.DB.Alerts;
    // profitOrder is an optional hook. While it is not set, the list is sorted by newest.
    r.order = profitOrder && profitOrder() ? at::Order::Profit : at::Order::Newest;
    r.search = Edit1->text();
    r.share = share();
    // With the minimum period not enforced, periodOk keeps its default of true and the markers
    // depend on the account value alone.
    if (Decipher(options->ForceMinPeriod) == QLatin1String("tssOn")) {
        // An unreadable minimum period keeps the markers off.
        const std::optional<int> months = at::MonthsOf(Decipher(options->NB2));
        r.periodOk = months && at::MarkerPeriodOver(Decipher(investor->Date_of_AT_Start), *months, platform::Now().date());
    }
    r.initialUsd = Decipher(investor->Initial_USD_Balance);
    r.initialEur = Decipher(investor->Initial_EUR_Balance);
    r.feeCoin = Decipher(options->FeeCurrency).toUpper();
    r.listed = exchange::ListedMarkets();
    // Raising the generation at the launch outdates a reload still under way: if numbers 4 and 5
    // both run, the answer of 4 is dropped even when it arrives last.
    workers::Worker::Launch(new TPortfolioThread(this, ++portfolioGeneration_, r, running_, {&state_, &database_}));
}

void TForm6::showPortfolioMarkers(int row, const at::Position& p) {
    // The range test comes before the access, since a position's index is data from the database.
    // An index outside 1 to kCoinIndexes gets neither marker.
    const bool effect = p.index >= 1 && p.index <= at::kCoinIndexes && EffectiveWith[p.index];
    const bool alert = p.index >= 1 && p.index <= at::kCoinIndexes && !Alerts[p.index].isEmpty();
    markerCell(ControlList4, row, 3, effect ? platform::symbol::kWithdrawEffect : nullptr, QStringLiteral("Withdrawal possible"));
    markerCell(ControlList4, row, 4, alert ? platform::symbol::kAlert : nullptr, alert ? Alerts[p.index] : QString());
}

// Runs on the window thread. Prices, markers and rows are taken over separately, because a read
// can deliver the positions while the exchange gave no prices.
void TForm6::ApplyPortfolio(quint64 generation, const at::PortfolioRead& read) {
    if (generation != portfolioGeneration_.load()) return;   // a newer reload is under way
    // Without the prices the value shown stays, marked as not current (none
    // when it was never read), and so do the markers judged by it.
    valueNote->readEnded(read.pricesRead);
    // The value is judged by the markets as last read: the note says while that read fails.
    valueNote->setAside(exchange::SharedReadWord(exchange::kMarketsWhat, exchange::ExchangeCaches::current().MarketsState.get()));
    if (read.pricesRead) balance_ = read.balance;
    if (read.markersRead) EffectiveWith = read.effective;
    const auto text = [&read](const std::optional<Decimal>& v) {
        return read.pricesRead && v ? std::optional<QString>(FloatToStr(*v)) : std::nullopt;
    };
    platform::showFigure(Label34, QStringLiteral("USD"), text(balance_.inUSD));
    platform::showFigure(Label36, QStringLiteral("EUR"), text(balance_.inEUR));
    Alerts = read.alerts;
    // shown_ must be replaced before the refill below: the follower's callback runs
    // ControlList4ItemClick, which looks the chosen position up in shown_ by its row number.
    shown_ = read.shown;
    if (shown_.isEmpty()) {
        ControlList5->hide();
        Image23->hide();
        Label39->hide();
    } else {
        Image23->show();
        Label39->show();
        ControlList5->show();
    }
    // The position current once the list is filled is selected (its chart,
    // alert line and profit rule read), or none is.
    positionRows->refill([&] {
        ControlList4->clearContents();
        ControlList4->setRowCount(int(shown_.size()));
        for (int i = 0; i < shown_.size(); ++i) {
            const at::Position& p = shown_[i];
            // The key is made of wallet and coin, not of the texts shown. Balance and profit
            // change between reloads, and with a key built from them the chosen position would not
            // be found again.
            setRow(ControlList4, i, {p.coin.toUpper(), p.balance.toUpper(), p.profit + QStringLiteral(" %")},
                   p.wallet + QLatin1Char('\n') + p.coin);
            showPortfolioMarkers(i, p);
        }
    });
}

// Clears everything derived from the previous position, including CoinGen, the profit and the
// net-profit text that are kept for a withdrawal, and disables the command, so nothing of the old
// position can be carried on.
void TForm6::showNoPosition() {
    ++selectionGeneration_;  // a selection under way applies nothing
    CoinGen.clear();
    ProfitGen = 0;
    WithdrawalNetProfit = QStringLiteral("0");
    line_->data()->clear();
    level_->data()->clear();
    initialBalance->setText(QStringLiteral("No data to show"));
    for (QLabel* l : {Label6, Label7, Label8}) l->clear();
    chartTitle->clear();
    ControlList5->setRowCount(0);
    plot::replot(DBChart4);
    Label41->setVisible(false);
    Label40->clear();
    Image23->setEnabled(false);
    Label39->setEnabled(false);
}

// Starts the read of the chosen position. The row is checked against shown_ because the list and
// its data are separate.
void TForm6::ControlList4ItemClick() {
    if (!connected()) return;
    const int row = positionRows->currentRow();
    if (row < 0 || row >= shown_.size()) return;
    // A copy, since shown_ may be replaced by a reload while the worker still needs the position.
    const at::Position p = shown_[row];
    // The coin is set at once, whereas its fees and profit arrive with ApplySelection. Until then
    // the values do not belong together, so the command stays disabled.
    CoinGen = p.coin;
    const auto investor = state_.Investor.snapshot();
    at::SelectionRequest r;
    r.historyTable = db::BalanceHistoryTableName(Decipher(investor->id), Decipher(investor->login));
    r.wallet = p.wallet;
    r.coin = p.coin;
    r.feeCoin = Decipher(state_.Options.snapshot()->FeeCurrency).toUpper();
    r.exchangeName = at::ExchangeName();
    r.share = share();
    // Until the new position's values are in, "Withdraw selected" would hand
    // the previous position's fees and profit to the withdrawal window.
    Image23->setEnabled(false);
    Label39->setEnabled(false);
    workers::Worker::Launch(new TSelectionThread(this, ++selectionGeneration_, p, r, running_, {&state_, &database_}));
}

// Shows the chart, the labels, the details and the alert line of one position, and enables the
// command last. The position comes from the worker and not from the current row.
void TForm6::ApplySelection(quint64 generation, const at::Position& p, const at::SelectionRead& read) {
    if (generation != selectionGeneration_.load()) return;   // another position was selected meanwhile
    ControlList5->setUpdatesEnabled(true);   // an earlier fill may have been cut short
    const Decimal s = share();
    line_->data()->clear();
    level_->data()->clear();
    const at::ChartPass& pass = read.pass;
    if (!read.historyRead || pass.empty) {
        // A position without history, or whose history could not be read,
        // shows nothing of the previous one and has no profit to withdraw.
        initialBalance->setText(QStringLiteral("No data to show"));
        for (QLabel* l : {Label6, Label7, Label8}) l->clear();
        chartTitle->setText(p.coin.toUpper());
        ProfitGen = 0;
        WithdrawalNetProfit = QStringLiteral("0");
        ControlList5->setRowCount(0);
        plot::replot(DBChart4);
    } else {
        // The points in one go; the date labels thinned to what the axis can
        // show side by side (a label every `step` points), as a chart does
        // when its labels would overlap.
        const int n = int(pass.points.size());
        // The points are placed at x = 1 to n, evenly spaced whatever their dates; the dates
        // appear only as labels. The second series repeats one value and so draws a horizontal
        // line.
        QVector<QCPGraphData> balances(n), levels(n);
        const double level = pass.level.toDouble();
        for (int i = 0; i < n; ++i) {
            balances[i] = QCPGraphData(i + 1, pass.points[i].balance);
            levels[i] = QCPGraphData(i + 1, level);
        }
        // `true` tells QCustomPlot that the points are already sorted by x, which spares it a
        // sort. It holds because the keys are i + 1 in rising order.
        line_->data()->set(balances, true);
        level_->data()->set(levels, true);
        QSharedPointer<QCPAxisTickerText> ticks(new QCPAxisTickerText);
        // Allows about 80 pixels for a label. At a width of 800, room is 10; 95 points give a step
        // of (95 + 9) / 10 = 10 and labels at 1, 11 and so on to 91, which makes 10 labels. The
        // lower bounds prevent a division by zero and a step of 0.
        const int room = qMax(2, DBChart4->width() / 80);
        const int step = qMax(1, (n + room - 1) / room);
        for (int i = 0; i < n; i += step) ticks->addTick(i + 1, pass.points[i].label);
        DBChart4->xAxis->setTicker(ticks);
        DBChart4->rescaleAxes();
        plot::replot(DBChart4);
        // The same profit is kept twice: here as text and below in ProfitGen as a double. Both
        // must be set together, as the branch above and showNoPosition do with zero.
        WithdrawalNetProfit = FloatToStr(pass.profit());
        chartTitle->setText(p.coin.toUpper() + QLatin1Char(' ') + pass.profitPercent() + QStringLiteral(" %"));
        initialBalance->setText(at::InitialLabel(pass));
        Label6->setText(at::CurrentLabel(pass));
        Label7->setText(at::ProfitLabel(pass, s));
        Label8->setText(at::StatisticsLabel(pass));
        ProfitGen = pass.profit().toDouble();
        if (read.tooManyRequests) {
            platform::ShowError(QStringLiteral("Too many requests"));
        } else {
            // The rows of the previous position are overwritten (and the
            // surplus removed) slice by slice; the list is drawn once filled.
            details_ = read.items;
            ControlList5->setUpdatesEnabled(false);
            // The table is only enlarged here. If the previous position had more rows, fillDetails
            // removes the surplus after the new rows are written.
            if (ControlList5->rowCount() < details_.size()) ControlList5->setRowCount(int(details_.size()));
            fillDetails(generation, 0);
            if (!read.balance0.isEmpty()) Balance0 = read.balance0;
        }
    }
    // The alert line and the profit rule.
    WithdrawalFee = read.withdrawalFee;
    DefaultWithdrawalFee = read.defaultWithdrawalFee;
    CanWithdraw = read.line.canWithdraw;
    Label41->setVisible(!read.line.text.isEmpty());
    Label40->setText(QStringLiteral("  ") + read.line.text);
    // The one place that enables the command. ReadSelection leaves withdrawEnabled false when the
    // history could not be read.
    Image23->setEnabled(read.withdrawEnabled);
    Label39->setEnabled(read.withdrawEnabled);
}

// Writes up to 400 rows and queues itself for the rest. With 1000 new items over 1900 old rows,
// three calls write 400, 400 and 200 rows; the third also trims the table to 1500, and the next
// two trim it to 1100 and 1000, where drawing is turned on again.
void TForm6::fillDetails(quint64 generation, int from) {
    // A long list is filled in slices, so that the window keeps answering.
    constexpr int kSlice = 400;
    // Another selection ends the chain here. That matters because details_ may by then hold the
    // items of a different position.
    if (generation != selectionGeneration_.load()) return;
    const int to = qMin(int(details_.size()), from + kSlice);
    for (int i = from; i < to; ++i) {
        const at::DetailItem& d = details_[i];
        setRow(ControlList5, i, {d.date, d.time, d.profit, d.percent, d.balance});
        markerCell(ControlList5, i, 5, d.marker > 0 ? platform::symbol::kRise : d.marker < 0 ? platform::symbol::kFall : nullptr,
                   d.marker > 0 ? QStringLiteral("rise") : QStringLiteral("fall"));
    }
    if (to >= details_.size()) {
        // Rows of a longer previous list go in slices as well.
        const int rows = ControlList5->rowCount();
        // Removes at most one slice of surplus rows and does not go below `to`, the number of rows
        // that are filled.
        if (rows > to) ControlList5->setRowCount(qMax(to, rows - kSlice));
        if (ControlList5->rowCount() == to) {
            ControlList5->setUpdatesEnabled(true);
            return;
        }
    }
    {
        // A queued slice counts as running work just like a worker, so running_ does not report an
        // idle window between two slices.
        ++*running_;
        // A delay of 0 puts the next slice behind the events already waiting. With `this` as
        // context the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, generation, to] {
            --*running_;
            fillDetails(generation, to);
        });
    }
}

void TForm6::Label41Click() {
    if (openAlert) openAlert();
}

// Reads on the window's own connection and blocks the window until the rows are there.
// readTradeHistory is the background counterpart used by the countdown.
void TForm6::Print_TradeHistory() {
    if (!connected()) return;
    historyRead_->drop();  // this read is newer than a pass's under way
    QList<at::Trade> trades;
    try {
        trades = at::ReadTrades(database_.CON_4, state_.DB.TradeHistory, investor::investorKey(*state_.Investor.snapshot()));
    } catch (const db::DbError&) {
        rowsOf(ControlList3)->readFailed();  // the trades shown stay, and the one chosen
        return;
    }
    listTrades(trades);
}

void TForm6::readTradeHistory() {
    if (!connected()) return;
    // Table name, key and database pointer are copied into locals so that the worker's lambda does
    // not capture the window.
    const QString table = state_.DB.TradeHistory;
    const QString key = investor::investorKey(*state_.Investor.snapshot());
    db::Database* database = &database_;
    // The optional keeps two cases apart: no value means that the read failed and the old rows
    // stay, while an empty list means that there are no trades and clears the table.
    historyRead_->start<std::optional<QList<at::Trade>>>(
        [database, table, key]() -> std::optional<QList<at::Trade>> {
            try {
                return at::ReadTrades(database->NewConnection(), table, key);
            } catch (const db::DbError&) {
                return std::nullopt;
            }
        },
        [this](std::optional<QList<at::Trade>>& trades) {
            if (trades) listTrades(*trades);
            else rowsOf(ControlList3)->readFailed();  // the trades shown stay, and the one chosen
        },
        workers::WindowRead::Start::IfIdle);
}

void TForm6::listTrades(const QList<at::Trade>& trades) {
    // Keeps the unfiltered rows, so the filter can be changed or cleared without a new read. The
    // filter buttons pass trades_ itself; that self-assignment leaves the list as it is.
    trades_ = trades;
    rowsOf(ControlList3)->refill([&] {
        const QList<at::Trade>& trades = trades_;
        ControlList3->setRowCount(0);
        for (const at::Trade& t : trades) {
            if (!at::Matches(Edit2->text(), {t.coin, t.amount, t.date, t.time})) continue;
            const int row = ControlList3->rowCount();
            ControlList3->insertRow(row);
            // replace() changes the string in place, so it works on a copy and t.amount keeps its
            // point. With a comma as separator, "0.5" is shown as "0,5".
            setRow(ControlList3, row, {t.coin.toUpper(), t.date + QLatin1Char(' ') + t.time,
                                       QString(t.amount).replace(QLatin1Char('.'), DecimalSeparator())});
        }
    });
}

void TForm6::Load_Alerts() {
    if (!connected()) return;
    using Answer = std::optional<QList<at::CoinAlert>>;
    alertsRead_->start<Answer>(
        [database = &database_, table = state_.DB.Currencies]() -> Answer {
            try {
                const db::ConnectionPtr c = database->NewConnection();
                // A missing connection is reported as a failed read, not as an empty list, so the
                // alerts on display are kept.
                if (!c) return std::nullopt;
                return at::ReadCoinAlerts(c, table);
            } catch (const db::DbError&) {
                return std::nullopt;
            }
        },
        [this](Answer& alerts) {
            if (!alerts) {
                rowsOf(ControlList6)->readFailed();  // the alerts shown stay, and the one chosen
                return;
            }
            // Stored unfiltered; listAlerts applies the text of Edit3 and can run again for the OK
            // and X commands without a read.
            alertRows_ = *alerts;
            listAlerts();
        });
}

// Rebuilds the list from alertRows_. The row key is made of the texts, so a chosen alert is found
// again only while its wording is unchanged.
void TForm6::listAlerts() {
    rowsOf(ControlList6)->refill([&] {
        ControlList6->setRowCount(0);
        for (const at::CoinAlert& a : alertRows_) {
            if (!at::Matches(Edit3->text(), {a.coin, a.alert})) continue;
            const int row = ControlList6->rowCount();
            ControlList6->insertRow(row);
            setRow(ControlList6, row, {a.coin.toUpper(), a.alert.toUpper()});
        }
    });
}

void TForm6::MyPortfolio() {
    if (!connected()) return;
    // The old chart is cleared before the read begins. If the read fails, drawPortfolio is not
    // called and the chart stays empty.
    points_->data()->clear();
    DBChart5->clearItems();
    plot::replot(DBChart5);
    using Answer = std::optional<PortfolioChart>;
    portfolioChartRead_->start<Answer>(
        [database = &database_, currencies = state_.DB.Currencies, wallets = state_.DB.Wallets,
         key = investor::investorKey(*state_.Investor.snapshot())]() -> Answer {
            try {
                const db::ConnectionPtr c = database->NewConnection();
                if (!c) return std::nullopt;
                PortfolioChart chart;
                // Prices and positions are read one after the other on one connection. If either
                // statement fails, both are given up, so the chart is not drawn from half the
                // data.
                chart.asks = at::ReadCoinAsks(c, currencies);
                chart.rows = at::ReadPositions(c, wallets, key, at::Order::Newest);
                return chart;
            } catch (const db::DbError&) {
                return std::nullopt;
            }
        },
        [this](Answer& chart) {
            if (chart) drawPortfolio(*chart);
        });
}

// Draws a point for a position at its place in the list, with balance times ask price as the
// height: a balance of 2 at an ask of 0.03 lies at 0.06.
void TForm6::drawPortfolio(const PortfolioChart& chart) {
    const bool labels = ToggleSwitch3->isChecked();
    {
        // Without the blocker, switching off for the time of the drawing would run the toggled
        // handler and store that state as the user's choice. The earlier state is put back below
        // in the same way.
        const QSignalBlocker quiet(ToggleSwitch3);
        ToggleSwitch3->setChecked(false);
    }
    points_->data()->clear();
    DBChart5->clearItems();
    {
        const auto& asks = chart.asks;
        const QList<at::Position>& rows = chart.rows;
        ProgressBar2->setMaximum(int(rows.size()));
        ProgressBar2->setValue(0);
        ProgressBar2->setVisible(!rows.isEmpty());
        int k = 0;
        for (const at::Position& p : rows) {
            // Counts positions, not points. A coin without a price in `asks` gets no point, but it
            // keeps its number and leaves a gap on the axis.
            ++k;
            ProgressBar2->setValue(k);
            const Decimal balance = at::AmountOf(p.balance);
            for (const auto& [coin, ask] : asks) {
                if (coin != p.coin) continue;
                const double y = (balance * ask).toDouble();
                points_->addData(k, y);
                // The plot owns the text item from its construction on; clearItems() deletes it,
                // so no pointer to it may be kept.
                auto* text = new QCPItemText(DBChart5);
                text->position->setCoords(k, y);
                text->setPositionAlignment(Qt::AlignBottom | Qt::AlignHCenter);
                text->setText(p.coin);
                text->setColor(QColor(55, 191, 189));
                text->setVisible(labels);
            }
        }
    }
    ProgressBar2->hide();
    DBChart5->rescaleAxes();
    // Widens the range around its centre so that the outer discs and their labels are not cut off:
    // 1 to 11 becomes 0 to 12.
    DBChart5->xAxis->scaleRange(1.2);
    DBChart5->yAxis->scaleRange(1.2);
    {
        const QSignalBlocker quiet(ToggleSwitch3);
        ToggleSwitch3->setChecked(labels);
    }
    plot::replot(DBChart5);
}

void TForm6::showLabels(bool on) {
    // Goes through the items of the plot without telling them apart, which works because only the
    // coin labels are added to this chart.
    for (int i = 0; i < DBChart5->itemCount(); ++i) DBChart5->item(i)->setVisible(on);
    plot::replot(DBChart5);
}

void TForm6::storeShowLabels(bool on) {
    const QString investorKey = investor::investorKey(*state_.Investor.snapshot());
    // The stored spelling is "tssON" and "tssOFF". It differs from the "tssOn" that the options
    // are compared with elsewhere, and these comparisons are case-sensitive.
    const QString value = on ? QStringLiteral("tssON") : QStringLiteral("tssOFF");
    labelsStore_->store(
        database_,
        [investorKey, value](const db::ConnectionPtr& connection) {
            options::writeOption(connection, investorKey, QStringLiteral("TS3"), value);
        },
        [this, on](workers::ChoiceStoreStatus status, const QString& error) {
            if (status != workers::ChoiceStoreStatus::Failed) return;
            // The switch is turned back only if it still shows the choice that failed. If the user
            // has changed it since, the newer choice stays. The blocker keeps the correction from
            // being stored in turn.
            if (ToggleSwitch3->isChecked() == on) {
                const QSignalBlocker quiet(ToggleSwitch3);
                ToggleSwitch3->setChecked(!on);
                showLabels(!on);
            }
            platform::ShowError(error);
        });
}

// Reads the gates, pauses the refresh, checks the minimum period, the general release and the
// control hook, and then opens either the withdrawal or the code step. A failed read of the
// settings ends it before the refresh switch is touched.
void TForm6::WithdrawSelected() {
    // The withdrawal's gates are read as the command acts.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    if (!connected()) return;
    const QString settings = db::SettingsTableName();
    int year = 0, month = 0, day = 0;
    QString forceMin, general;
    {
        const auto options = state_.Options.snapshot();
        // These start from the values already held, so a setting whose row is absent keeps its
        // last known value.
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
            // Worked out for each row but used only for the S_DT ones, which give the year, month
            // and day for TooEarly. The date thus comes from the settings table and not from this
            // computer's clock; text that is no number gives 0.
            const int number = at::AmountOf(Decipher(q.text(1))).toInt64().value_or(0);
            if (k == QLatin1String("M_TS4")) forceMin = q.text(1);
            else if (k == QLatin1String("M_TS9")) general = q.text(1);
            else if (k == QLatin1String("S_DT1")) year = number;
            else if (k == QLatin1String("S_DT2")) month = number;
            else if (k == QLatin1String("S_DT3")) day = number;
        }
        // Written back after the loop has read all rows, so a query that fails halfway leaves the
        // shared options unchanged. The values stay enciphered, as in the snapshot.
        state_.Options.update([&](ROptions& o) {
            o.ForceMinPeriod = forceMin;
            o.GeneralWith = general;
        });
    } catch (const db::DbError&) {
        return;
    }
    if (!connected()) return;
    const QString afterClose = ToggleSwitch1->isChecked() ? QStringLiteral("tssOn") : QStringLiteral("tssOff");
    // The earlier state of the switch is handed on before it is turned off. After a refusal
    // restore() puts it back here; when the withdrawal goes ahead, the switch stays off.
    if (recordAfterClose) recordAfterClose(afterClose);
    ToggleSwitch1->setChecked(false);
    auto restore = [&] { ToggleSwitch1->setChecked(afterClose == QLatin1String("tssOn")); };
    // The checks do not return at the first refusal, so the user sees a message for each gate that
    // is closed. restore() may therefore run more than once, which just sets the same state again.
    bool pass = true;
    const QString nb2Text = Decipher(state_.Options.snapshot()->NB2);
    if (Decipher(forceMin) == QLatin1String("tssOn")) {
        const std::optional<int> nb2 = at::MonthsOf(nb2Text);
        if (!nb2) {
            // A period that cannot be read never lets a withdrawal through.
            platform::ShowInfo(at::kUnknownPeriod);
            restore();
            pass = false;
        } else if (at::TooEarly(Decipher(state_.Investor.snapshot()->Date_of_AT_Start), *nb2, year, month, day)) {
            platform::ShowInfo(QStringLiteral("Too early for withdraw. Minimum ") + nb2Text +
                               QStringLiteral(" months from date of automated trading start."));
            restore();
            pass = false;
        }
    }
    // Any value other than "tssOn" blocks the withdrawal, including one that cannot be deciphered
    // to it.
    if (Decipher(general) != QLatin1String("tssOn")) {
        platform::ShowInfo(QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later"));
        restore();
        pass = false;
    }
    // The hook answers "true" or the text to show as the reason for a refusal. If no hook is set,
    // this gate counts as passed.
    const QString control = withdrawalControl ? withdrawalControl(CoinGen.toUpper()) : QStringLiteral("true");
    if (control != QLatin1String("true")) {
        platform::ShowInfo(control);
        restore();
        pass = false;
    }
    if (!pass) return;
    // Unlocked withdrawals skip the code step. The hook is asked at this moment, after the gates,
    // so unlocking does not get round them.
    if (withdrawalsUnlocked && withdrawalsUnlocked()) {
        if (openProfitWithdrawal) openProfitWithdrawal();
    } else if (openProfitCode) {
        openProfitCode();
    }
}

// Gives 0 for an empty code, without a connection, when no connected referral is found in column
// c89 and when the query fails. Otherwise it returns the option's figure as it stands, not divided
// by 100 as in share().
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
    // Unlike Discount, this also requires the investor's own automated trading to be connected. It
    // is tested first, which saves the query on c90 when the result would be 0 anyway.
    if (state_.Investor.snapshot()->Automated_Trading_Connected != state_.sc.snapshot()->TR) return {};
    try {
        if (!at::ConnectedReferral(database_.CON_4, state_.DB.Investors, QStringLiteral("c90"), ReferalCode, state_.sc.snapshot()->TR))
            return {};
    } catch (const db::DbError&) {
        return {};
    }
    return at::AmountOf(Decipher(state_.Options.snapshot()->InvitingDiscount));
}

// Stops the timers first and then outdates the running reads, so that neither a tick nor a late
// answer can fill the window again after it has been cleared.
void TForm6::LogOut() {
    // Nothing more is read before the window closes.
    platform::holdFollowing(Timer1, true);
    platform::holdFollowing(Timer4, true);
    // Reads under way apply nothing any more.
    ++portfolioGeneration_;
    ++selectionGeneration_;
    ControlList3->setRowCount(0);
    line_->data()->clear();
    level_->data()->clear();
    initialBalance->setText(QStringLiteral("No data to show"));
    for (QLabel* l : {Label6, Label7, Label8}) l->clear();
    chartTitle->clear();
    ProfitGen = 0;
    WithdrawalNetProfit.clear();
    // With this marker refreshNow does nothing until showEvent sets the name of the next investor.
    newstr = QStringLiteral("id_login");
    // The close is queued so that it runs after the click handler that called LogOut has returned
    // to the event loop.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
