/*
 * Runs the window that shows the account values, their pie and the coins of one chosen account.
 * Two independent background reads feed it: Load gathers its input on the window's side and ends
 * in showValues, while Details fetches one account's balances and ends in showDetails. Showing the
 * window resets it and starts both reads, and a timer repeats them. AppIdx holds the chosen
 * account and last_ the values on display. The lock markers and the safe box image double as the
 * record of which accounts are active, and Load reads them through IsInactive.
 */
#include "shell/accounts_overview_window.h"

#include "exchange/exchange_caches.h"
#include "platform/read_state.h"

#include "core/database.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/worker.h"
#include "platform/seams.h"
#include "shell/utilities_toolbar_window.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>

namespace {

// Object names of the widgets in one product row.
struct RowNames {
    const char* image;
    const char* caption;
    const char* marker;
    const char* value;
};
// Ordered by account number less one, like the captions in overview. The numbers in the names
// follow no sequence, so a row cannot be derived from its index.
const RowNames kRowNames[overview::kAccounts] = {
    {"Image14", "Label1", "Image5", "Label4"},    {"Image17", "Label22", "Image6", "Label6"},
    {"Image1", "Label12", "Image11", "Label9"},    {"Image3", "Label2", "Image8", "Label11"},
    {"Image2", "Label21", "Image9", "Label14"},   {"Image4", "Label3", "Image10", "Label17"},
    {"Image21", "Label31", "Image20", "Label29"},
};

platform::ClickLabel* makeButton(const QString& name, const char* symbol, const QString& hint, QWidget* parent) {
    return platform::makePicture(name, QString::fromLatin1(symbol), parent, hint);
}

} // namespace

// Uses the program's shared state and database; the constructor below takes both from its caller.
TForm143::TForm143(QWidget* parent) : TForm143(ProgramState::current(), db::Database::instance(), parent) {}

// The reads and the background work use both objects by address, so they must outlive this
// window's reads.
TForm143::TForm143(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form143"), parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("All accounts preview"));
    setOpeningLog(QStringLiteral("All account preview window opened"));
    setClientSize(820, 470);
    // The 60000 ms is a starting value; showEvent sets the interval from the current timing.
    Timer1 = platform::followWhileShown(this, 60000, QStringLiteral("Timer1"), [this] { Timer1Timer(); });
    valuesRead_ = new workers::WindowRead(this, {95, QStringLiteral("Form143.TLoadRead.Execute")}, &database_);
    detailsRead_ = new workers::WindowRead(this, {96, QStringLiteral("Form143.TDetailsRead.Execute")}, &database_);
    for (workers::WindowRead* read : {valuesRead_, detailsRead_}) read->setState(&state_);
    build();
}

// Creates the widgets in three columns: products, pie and coins. It must run once per window,
// since a second run would connect the signals again and add another set of widgets.
void TForm143::build() {
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(10, 6, 10, 6);
    auto* heading = new QLabel(QStringLiteral("All accounts preview"), body());
    heading->setObjectName(QStringLiteral("Label30"));
    heading->setAlignment(Qt::AlignCenter);
    setDraggable(heading);
    outer->addWidget(heading);

    auto* row = new QHBoxLayout;
    outer->addLayout(row, 1);

    // Products with their values and the total.
    auto* products = new QGridLayout;
    products->setVerticalSpacing(4);
    products->setHorizontalSpacing(4);  // the lock markers keep their column while hidden
    for (int i = 0; i < overview::kAccounts; ++i) {
        const RowNames& n = kRowNames[i];
        ProductRow& p = Products[size_t(i)];
        p.entry = platform::makeMenuEntry(body(), QString::fromLatin1(n.image), QString::fromLatin1(n.caption),
                                          overview::ProductCaption(i + 1));
        p.marker = platform::makeWarningIcon(QString::fromLatin1(n.marker), body(), QStringLiteral("Not active"),
                                             QString::fromLatin1(platform::symbol::kLockMarker));
        p.value = new QLabel(QStringLiteral("0.00"), body());
        p.value->setObjectName(QString::fromLatin1(n.value));
        p.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        p.value->setMinimumWidth(90);
        products->addWidget(p.entry.image, i, 0);
        products->addWidget(p.entry.caption, i, 1);
        products->addWidget(p.marker, i, 2);
        products->addWidget(p.value, i, 3);
        // A copy for the handler to capture by value: the loop variable is gone by the time a
        // caption is clicked.
        const int appIdx = i + 1;
        connect(p.entry.caption, &platform::ClickLabel::clicked, this, [this, appIdx] { SelectProduct(appIdx); });
    }
    // The total takes the row after the last account, with its text and amount in the same columns
    // as the captions and values above.
    products->addWidget(new QLabel(QStringLiteral("Total"), body()), overview::kAccounts, 1);
    Label18 = new QLabel(QStringLiteral("0.00"), body());
    Label18->setObjectName(QStringLiteral("Label18"));
    Label18->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    products->addWidget(Label18, overview::kAccounts, 3);
    // The empty row below the total takes the spare height, so the product rows stay together at
    // the top.
    products->setRowStretch(overview::kAccounts + 1, 1);
    row->addLayout(products);

    // The pie of the shares.
    Series1 = new QPieSeries(this);
    Series1->setObjectName(QStringLiteral("Series1"));
    // No parent is given because the view takes ownership of the chart, and the chart takes over
    // the series added to it.
    auto* chart = new QChart;
    chart->setTheme(QChart::ChartThemeDark);
    chart->addSeries(Series1);
    // The legend under the pie names every account with a value; small
    // slices carry no label of their own.
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    auto* view = new QChartView(chart, body());
    view->setObjectName(QStringLiteral("DBChart1"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(236, 260);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    auto* pieColumn = new QVBoxLayout;
    pieColumn->addWidget(view, 1);
    Legend1 = new QLabel(body());
    Legend1->setObjectName(QStringLiteral("Legend1"));
    // showValues fills this label with an HTML table, so the text put into it has to be escaped
    // there.
    Legend1->setTextFormat(Qt::RichText);
    Legend1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pieColumn->addWidget(Legend1);
    SharesNote = new QLabel(body());
    SharesNote->setObjectName(QStringLiteral("SharesNote"));
    SharesNote->setWordWrap(true);
    SharesNote->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SharesNote->setStyleSheet(QStringLiteral("color:rgb(255,91,91);"));
    SharesNote->hide();
    pieColumn->addWidget(SharesNote);
    row->addLayout(pieColumn, 1);

    // The balances of one account.
    auto* details = new QVBoxLayout;
    Label28 = new QLabel(overview::ProductCaption(overview::FreeTrading), body());
    Label28->setObjectName(QStringLiteral("Label28"));
    details->addWidget(Label28);
    auto* search = new QHBoxLayout;
    SearchBox1 = new QLineEdit(body());
    SearchBox1->setObjectName(QStringLiteral("SearchBox1"));
    SearchBox1->setPlaceholderText(QStringLiteral("Search"));
    Image13 = makeButton(QStringLiteral("Image13"), platform::symbol::kCaptcha, QStringLiteral("Refresh"), body());
    Image15 = makeButton(QStringLiteral("Image15"), platform::symbol::kClear, QStringLiteral("Clear"), body());
    search->addWidget(SearchBox1, 1);
    search->addWidget(Image13);
    search->addWidget(Image15);
    details->addLayout(search);
    auto* filters = new QHBoxLayout;
    CheckBox1 = new QCheckBox(body());
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The caption is a widget apart from its box, so a click on it needs its own handler below.
    // The same holds for Label27.
    Label26 = new platform::ClickLabel(QStringLiteral("Label26"), QStringLiteral("Zero balance"), body());
    CheckBox2 = new QCheckBox(body());
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setChecked(true);
    Label27 = new platform::ClickLabel(QStringLiteral("Label27"), QStringLiteral("Auto refresh"), body());
    filters->addWidget(CheckBox1);
    filters->addWidget(Label26);
    filters->addSpacing(12);
    filters->addWidget(CheckBox2);
    filters->addWidget(Label27);
    filters->addStretch(1);
    details->addLayout(filters);
    StringGrid1 = new QTableWidget(0, 2, body());
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setColumnWidth(0, 70);
    StringGrid1->setColumnWidth(1, 155);
    StringGrid1->setMinimumWidth(250);
    // The grid stays hidden while it has no rows; showDetails shows it once there are coins to
    // list.
    StringGrid1->setVisible(false);
    details->addWidget(StringGrid1, 1);
    // Under the coins: their read failed (the coins read before stay).
    detailsNote = new platform::ReadNote(QStringLiteral("DetailsNote"), QStringLiteral("The balances"), body());
    detailsNote->setWordWrap(true);
    details->addWidget(detailsNote);
    // Needs the finished grid. The navigation buttons ask this object for the current row and move
    // through it, not through the grid's own selection.
    coinRows = platform::followCurrentRow(StringGrid1, {});
    auto* nav = new QHBoxLayout;
    Image16 = makeButton(QStringLiteral("Image16"), platform::symbol::kFirst, QStringLiteral("First"), body());
    Image12 = makeButton(QStringLiteral("Image12"), platform::symbol::kPrevious, QStringLiteral("Previous"), body());
    Image18 = makeButton(QStringLiteral("Image18"), platform::symbol::kNext, QStringLiteral("Next"), body());
    Image19 = makeButton(QStringLiteral("Image19"), platform::symbol::kLast, QStringLiteral("Last"), body());
    nav->addStretch(1);
    for (auto* b : {Image16, Image12, Image18, Image19}) nav->addWidget(b);
    nav->addStretch(1);
    details->addLayout(nav);
    row->addLayout(details);

    CloseEntry = platform::makeMenuEntry(body(), QStringLiteral("Image7"), QStringLiteral("Label15"),
                                         QStringLiteral("Close"), outer);

    // The investor's own search or filter reads the coins again: the coin
    // he chose (also while the read ran) stays chosen while it is listed.
    connect(Image13, &platform::ClickLabel::clicked, this, [this] { Details(); });
    // Nothing here listens to text changes, so clearing the box starts no read by itself and
    // Details must be called.
    connect(Image15, &platform::ClickLabel::clicked, this, [this] {
        SearchBox1->clear();
        Details();
    });
    // clicked comes from the user's click and not from setChecked or toggle. The reset in
    // showEvent therefore starts no extra read, and the caption's handler below has to call
    // Details after its toggle.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { Details(); });
    connect(Label26, &platform::ClickLabel::clicked, this, [this] {
        CheckBox1->toggle();
        Details();
    });
    // No read is started: Timer1Timer looks at the box on its next tick.
    connect(Label27, &platform::ClickLabel::clicked, this, [this] { CheckBox2->toggle(); });
    connect(Image16, &platform::ClickLabel::clicked, this, [this] { selectRow(0); });
    // Previous stops at the first row and Next at the last, without wrapping round. With a current
    // row of -1, Previous does nothing and Next goes to row 0, provided the grid has rows.
    connect(Image12, &platform::ClickLabel::clicked, this, [this] {
        if (coinRows->currentRow() > 0) selectRow(coinRows->currentRow() - 1);
    });
    connect(Image18, &platform::ClickLabel::clicked, this, [this] {
        if (coinRows->currentRow() < StringGrid1->rowCount() - 1) selectRow(coinRows->currentRow() + 1);
    });
    connect(Image19, &platform::ClickLabel::clicked, this, [this] { selectRow(StringGrid1->rowCount() - 1); });
    connect(CloseEntry.caption, &platform::ClickLabel::clicked, this, [this] { close(); });
}

// The range check serves First and Last on an empty grid, which pass 0 and -1 with a row count of
// 0.
void TForm143::selectRow(int row) {
    if (row < 0 || row >= StringGrid1->rowCount()) return;
    coinRows->select(row);
}

// A marker that is not hidden means a locked account; the safe box goes by whether its image is
// enabled. Load asks again at each refresh, so a change of these widgets takes effect with the
// next read.
bool TForm143::IsInactive(int appIdx) const {
    if (appIdx < 1 || appIdx > overview::kAccounts) return true;
    const ProductRow& p = Products[size_t(appIdx - 1)];
    // Read while the window may be hidden: the markers' own visibility flag.
    if (appIdx == overview::SafeBox) return !p.entry.image->isEnabled();
    return !p.marker->isHidden();
}

void TForm143::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. The choice, the filters and the values on display must survive those.
    if (e->spontaneous()) return;
    if (auto* toolbar = platform::forms().get<TForm141>()) platform::PlaceOnPosition(this, toolbar);
    StringGrid1->setColumnWidth(0, 70);
    StringGrid1->setColumnWidth(1, 155);
    // Set before emptyDetails and Details below, which both work on the account in AppIdx.
    AppIdx = overview::FreeTrading;
    Label28->setText(overview::ProductCaption(AppIdx));
    CheckBox1->setChecked(false);
    CheckBox2->setChecked(true);
    // Nothing of an earlier showing while the first reads run.
    for (ProductRow& p : Products) {
        p.value->clear();
        p.value->setToolTip(QString());
    }
    Label18->clear();
    Series1->clear();
    Legend1->clear();
    SharesNote->clear();
    SharesNote->hide();
    // Drops the earlier values, so that last_ agrees with the cleared labels until showValues
    // runs.
    last_ = {};
    // Must come before Details: it drops the running coin read, and in the other order that would
    // be the new one.
    emptyDetails();
    const int period = workers::CurrentTiming().periodMs;
    // A period of 0 or less falls back to one minute.
    Timer1->setInterval(period > 0 ? period : 60000);
    // The first reads start at once instead of after a full timer interval.
    Load();
    Details();
    platform::passRan(Timer1);
}

void TForm143::closeEvent(QCloseEvent* e) { platform::WindowBase::closeEvent(e); }

void TForm143::Timer1Timer() {
    // Values are refreshed on each tick; the "Auto refresh" box governs just the coins. Ticks pass
    // Start::IfIdle, whereas the user's own clicks use the default start.
    Load(Start::IfIdle);
    if (CheckBox2->isChecked()) Details(Start::IfIdle);
}

// Collects what the read needs before starting it, because Qt widgets may be used just from the
// GUI thread and IsInactive looks at widgets. The work gets its own copy, so a later change of the
// investor or the markers does not reach a running read.
void TForm143::Load(Start how) {
    overview::OverviewInput input;
    input.investor = *state_.Investor.snapshot();
    for (int i = 1; i <= overview::kAccounts; ++i) input.active[size_t(i - 1)] = !IsInactive(i);
    input.walletTable = state_.DB.Wallets;
    input.listed = exchange::ListedMarkets();
    // The wallets are read on a connection of the read's own.
    const bool wallets = input.active[0] && database_.CheckConnection() == 1;
    // The work captures this pointer instead of the window, so it touches no member of the window
    // while it runs.
    db::Database* database = &database_;
    valuesRead_->start<overview::OverviewValues>(
        [input, wallets, database]() mutable {
            // Without the check's consent the connection stays null, and LoadValues then leaves an
            // active automated-trading account Unavailable while still valuing the others. The
            // lambda is mutable because it fills in its own copy of the input.
            if (wallets) input.connection = database->NewConnection();
            overview::OverviewValues values = overview::LoadValues(input);
            // Gives the connection back before the values are handed to the window.
            input.connection.reset();
            return values;
        },
        [this](overview::OverviewValues& values) { showValues(values); }, how);
}

// Rebuilds the labels, pie, legend, total and note from one set of values, so they agree with each
// other.
void TForm143::showValues(const overview::OverviewValues& values) {
    last_ = values;
    for (const overview::AccountValue& v : last_.accounts) {
        QLabel* label = Products[size_t(v.appIdx - 1)].value;
        // Without a text the label keeps what it had. After showEvent cleared it, an unsupported
        // bank currency therefore leaves it blank.
        if (const std::optional<QString> text = overview::ValueText(v)) label->setText(*text);
        label->setToolTip(v.status == overview::ValueStatus::Unavailable
                              ? QStringLiteral("The account's balances could not be read")
                              : QString());
    }

    Series1->clear();
    bool anyValue = false;
    // Points worth 0 are appended too. That keeps slice n and point n the same account, which the
    // legend loop below depends on.
    for (const overview::PiePoint& p : overview::PiePoints(last_)) {
        anyValue = anyValue || p.value > 0;
        // The slice is sized by the value; the share is just its text, rounded to whole percents,
        // so 0.254 reads "25 %".
        QPieSlice* slice = Series1->append(QString::number(qRound(p.share * 100)) + QStringLiteral(" %"), p.value);
        slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        slice->setLabelColor(Qt::white);
        slice->setLabelVisible(p.labelOnSlice);
    }
    // The legend: a swatch of the slice's colour and "caption: value" per account with a value.
    QString legend = QStringLiteral("<table cellspacing=\"3\">");
    const QList<QPieSlice*> slices = Series1->slices();
    // The same last_ gives the same points again, in the order the slices were appended.
    const QList<overview::PiePoint> points = overview::PiePoints(last_);
    for (int i = 0; i < slices.size() && i < points.size(); ++i) {
        // Skips an account without a value but keeps counting, so the colours of later accounts do
        // not shift.
        if (points[i].value <= 0) continue;
        // The swatch takes its colour from the slice itself, so the two match whatever the chart
        // theme picks. Both arguments go into one arg call, so a percent sign in the legend text
        // is not taken for a placeholder.
        legend += QStringLiteral("<tr><td bgcolor=\"%1\">&nbsp;&nbsp;&nbsp;</td><td>%2</td></tr>")
                      .arg(slices[i]->color().name(), points[i].legend.toHtmlEscaped());
    }
    legend += QStringLiteral("</table>");
    Legend1->setText(anyValue ? legend : QString());
    // A pie of nothing but zero shares draws no slices, only a stray line.
    Series1->setVisible(anyValue);
    const std::optional<Decimal> total = last_.total();
    Label18->setText(total ? overview::MoneyText(*total) : QStringLiteral("n/a"));
    // No total, no shares: the note says whose value is missing.
    // The values are judged by the markets as last read: the note says while that read fails.
    SharesNote->setText(QStringList{overview::SharesNote(last_),
                                    exchange::SharedReadWord(exchange::kMarketsWhat,
                                                             exchange::ExchangeCaches::current().MarketsState.get())}
                            .join(QLatin1Char(' '))
                            .trimmed());
    SharesNote->setVisible(!SharesNote->text().isEmpty());
}

// Clears the coin list for the account now in AppIdx, so the caller must set AppIdx first and call
// Details afterwards.
void TForm143::emptyDetails() {
    detailsRead_->drop();
    detailsNote->reset();
    // The account's coins: another account's list opens at its first coin;
    // the same account chosen again keeps the coin chosen while it is listed.
    coinRows->listing(QString::number(AppIdx));
    coinRows->holdKey();
    coinRows->reload([this] {
        StringGrid1->setRowCount(0);
        StringGrid1->setVisible(false);
    });
}

// The investor and the account number are copied, so the read keeps the account it was started for
// even if the user picks another one meanwhile.
void TForm143::Details(Start how) {
    const RInvestor investor = *state_.Investor.snapshot();
    const int appIdx = AppIdx;
    detailsRead_->start<std::optional<TBalances>>(
        [investor, appIdx]() -> std::optional<TBalances> {
            // An account without its key pair holds nothing to read: no coins, and nothing failed.
            const overview::RKey key = overview::KeyOf(investor, appIdx);
            // Without this test FetchBalances would return nullopt for a missing pair, and the
            // window would report a failed read instead of an empty list.
            if (UnwrapKeyPair(investor.prefix, key.ak, key.sc).isEmpty()) return TBalances();
            return overview::FetchBalances(investor, appIdx);
        },
        [this, appIdx](std::optional<TBalances>& balances) {
            // If the user went from account 3 to 5 while the read for 3 ran, its coins must not
            // appear under the caption of 5.
            if (appIdx == AppIdx) showDetails(balances);
        },
        how);
}

void TForm143::showDetails(const std::optional<TBalances>& balances) {
    // A failed read keeps the rows and says so; the search and the filter as they are now.
    detailsNote->readEnded(balances.has_value());
    // Returns before the grid is touched, so the rows of the last good read stay visible under the
    // note.
    if (!balances) return coinRows->readFailed();  // the coin chosen stays
    const QList<QStringList> rows = overview::DetailRows(*balances, CheckBox1->isChecked(), SearchBox1->text());
    coinRows->refill([&] {
        StringGrid1->setRowCount(0);
        for (const QStringList& r : rows) {
            const int n = StringGrid1->rowCount();
            StringGrid1->setRowCount(n + 1);
            StringGrid1->setItem(n, 0, new QTableWidgetItem(r.value(0)));
            StringGrid1->setItem(n, 1, new QTableWidgetItem(r.value(1)));
        }
        // An empty result hides the grid, whether the account holds nothing or the search and
        // filter left no row.
        StringGrid1->setVisible(!rows.isEmpty());
    });
}

// Numbers outside 1 to 7 are ignored. An inactive account can be chosen too; without a key pair it
// simply lists no coins.
void TForm143::SelectProduct(int appIdx) {
    if (appIdx < 1 || appIdx > overview::kAccounts) return;
    // Comes first because emptyDetails files the coin list under this number and Details reads the
    // account it names.
    AppIdx = appIdx;
    emptyDetails();
    Label28->setText(overview::ProductCaption(appIdx));
    const QString name = overview::ProductLogName(appIdx);
    // Account 2 logs "All account preview - Regular savings card active"; the safe box has an
    // empty log name and is passed over.
    if (!name.isEmpty())
        platform::logActivity(QStringLiteral("All account preview - ") + name + QStringLiteral(" card active"));
    Details();
}
