/*
 * Shows the recent candles of one market in a floating plot and keeps them current. Showing the
 * chart tab starts a one-time load, and a looping worker reads again while Enabled is set. Both
 * workers read off the window thread and hand their answers to ApplyCandles or ApplyPass, which
 * meet in takeRead. There an answer is merged into shown_, replaces it or leaves it alone. Read
 * numbers, the load generation and a comparison with the combo boxes keep late answers from
 * showing.
 */
#include "analytics/candle_chart_window.h"
#include "core/plot_refresh.h"

#include "core/program_state.h"
#include "core/window_read.h"
#include "exchange/quillmont_api.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <qcustomplot.h>

namespace candles {

// The last shown candle is the anchor. With shown times 10, 20, 30 and fresh times 20, 30, 40, 50
// the match is index 1, and 40 and 50 are appended. Without a match nothing is appended, yet the
// last candle still takes the newest price.
int Merge(QList<CandlePoint>& shown, const QList<CandlePoint>& fresh) {
    if (shown.isEmpty() || fresh.isEmpty()) return 0;
    int match = -1;
    for (int j = int(fresh.size()) - 1; j >= 0; --j)
        if (fresh[j].time == shown.last().time) {
            match = j;
            break;
        }
    int appended = 0;
    if (match >= 0) {
        for (int j = match + 1; j < fresh.size(); ++j) {
            if (fresh[j].open == 0) continue;
            shown << fresh[j];
            ++appended;
        }
    }
    while (shown.size() > kMaxCandles) shown.removeFirst();
    // The price is the close of the newest fresh candle, even if that one was skipped for its open
    // of 0. A last candle with high 105 and low 98 that gets price 107 ends with high 107, low 98
    // and close 107. The reference below is taken after appending and trimming, which can move the
    // elements.
    const double price = fresh.last().close;
    CandlePoint& last = shown.last();
    last.high = qMax(last.high, price);
    last.low = qMin(last.low, price);
    last.close = price;
    return appended;
}

QString FormatPrice(double price, const QString& quote) {
    const bool fiat = quote == QLatin1String("USD") || quote == QLatin1String("EUR");
    // QString::number writes a point whatever the locale, so the point is swapped for the
    // program's separator. If that is a comma, 1.5 becomes 1,5000 for EUR and 1,50000000 for BTC.
    return QString::number(price, 'f', fiat ? 4 : 8).replace(QLatin1Char('.'), DecimalSeparator());
}

// Both ends are inclusive: 100 candles give {69, 99}, 10 give {0, 9}. No candles give {0, -1},
// where last lies before first.
QPair<int, int> SizeRange(int count) {
    if (count <= 0) return {0, -1};
    const int last = count - 1;
    return {qMax(0, last - 30), last};
}

// Zooms in by dropping ten candles on the left; the right end stays. The second test restores the
// minimum of 31 candles where there are that many: {0, 99} becomes {10, 99}, but {60, 99} goes to
// 70 and back to 69.
QPair<int, int> WheelUp(int first, int last) {
    if (first < last - 10) first += 10;
    if (last - first < 30) first = qMax(0, last - 30);
    return {first, last};
}

// Zooms out by ten older candles. first moves only while it is above 10 and so cannot turn
// negative: 69 becomes 59, and 11 becomes 1 and stays there.
QPair<int, int> WheelDown(int first, int last) {
    if (first > 10) first -= 10;
    return {first, last};
}

} // namespace candles

namespace candle_chart_worker {

const workers::WorkerId kLoop{14, QStringLiteral("Form144.TTimerThread")};
const workers::WorkerId kPass{71, QStringLiteral("TTimerThread.Timer")};

class TTimerThread : public workers::LoopingWorker {
public:
    TTimerThread(TForm144* window, workers::WorkerEnv env) : LoopingWorker(kLoop, kPass, env), window_(window) {
        interval = FloatingWindow::FiveSeconds();
    }

protected:
    // The choices are copied from the window first, the request runs without touching a widget,
    // and the result goes back through OnWindow.
    void Pass() override {
        // This interval is the candle interval's text and hides the five-second one set in the
        // constructor.
        QString symbol, interval;
        bool enabled = false;
        quint64 read = 0;
        FloatingWindow::OnWindow(window_, [&](TForm144* w) {
            enabled = w->Enabled.load();
            symbol = w->market();
            interval = w->ComboBox2->currentText();
            // The number is taken before the request, so answers are ranked by when their read
            // started and not by when it ended.
            if (enabled) read = workers::FigureReads::of(w).started();
        });
        if (!enabled || symbol.isEmpty()) return;
        TQuillmontApi api;
        const TCandles list = api.GetRecentCandles(symbol, interval, QStringLiteral("TRADE"));
        // A failed call becomes nullopt, which keeps it apart from a successful call that returned
        // no candles.
        const std::optional<TCandles> fresh =
            api.lastStatus() == exchange::CallStatus::Ok ? std::optional<TCandles>(list) : std::nullopt;
        FloatingWindow::OnWindow(window_, [&](TForm144* w) {
            // Enabled is tested again because a switch to the Config tab or a close may have
            // cleared it during the request.
            if (w->Enabled.load()) w->ApplyPass(read, symbol, interval, fresh);
        });
    }

private:
    QPointer<TForm144> window_;
};

// The load of a chart from scratch (showing the "Chart" card), off the window thread.
class TLoadCandles : public workers::Worker {
public:
    // Everything the load needs is passed by value, since the combo boxes may change while it
    // runs.
    TLoadCandles(TForm144* window, quint64 generation, quint64 read, QString symbol, QString interval, QString type,
                 std::shared_ptr<std::atomic<int>> running, workers::WorkerEnv env)
        : workers::Worker(kPass, env), window_(window), generation_(generation), read_(read), symbol_(std::move(symbol)),
          interval_(std::move(interval)), type_(std::move(type)), running_(std::move(running)) {
        // Counted at construction, so runningLoads() includes a load that has not begun to run.
        // The counter is shared because the worker may outlive the window.
        ++*running_;
    }
    ~TLoadCandles() override { done(); }

protected:
    void Execute() override {
        TQuillmontApi api;
        const TCandles list = api.GetRecentCandles(symbol_, interval_, type_);
        const std::optional<TCandles> answer =
            api.lastStatus() == exchange::CallStatus::Ok ? std::optional<TCandles>(list) : std::nullopt;
        // Unlike a pass, a load does not test Enabled: leaving the chart tab does not by itself
        // drop its answer.
        FloatingWindow::OnWindow(window_, [&](TForm144* w) { w->ApplyCandles(generation_, read_, symbol_, interval_, answer); });
    }
    // Counted until the body has ended, not until the deferred deletion.
    void Ended(workers::BodyStatus) override { done(); }

private:
    void done() {
        // Ended and the destructor both come here. exchange returns the old value, so the first
        // call counts down and a later one finds false and does nothing.
        if (counted_.exchange(false)) --*running_;
    }
    QPointer<TForm144> window_;
    quint64 generation_, read_;
    QString symbol_, interval_, type_;
    std::shared_ptr<std::atomic<int>> running_;
    std::atomic<bool> counted_{true};
};

} // namespace candle_chart_worker

namespace ccw = candle_chart_worker;

TForm144::TForm144(QWidget* parent) : TForm144(ProgramState::current(), db::Database::instance(), parent) {}

TForm144::TForm144(ProgramState& state, db::Database& database, QWidget* parent)
    : FloatingWindow(QStringLiteral("Form144"), layout::Kind::Chart, parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Chart"));
    setClientSize(275, 175);
    PageControl1 = addPageControl();

    TabSheet1 = new QWidget;
    auto* cl = new QVBoxLayout(TabSheet1);
    cl->setContentsMargins(0, 0, 0, 0);
    Title = new QLabel(QStringLiteral("Market"), TabSheet1);
    Title->setObjectName(QStringLiteral("ChartTitle"));
    Title->setAlignment(Qt::AlignCenter);
    cl->addWidget(Title);
    DBChart1 = new QCustomPlot(TabSheet1);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->setBackground(QColor(36, 41, 48));
    Series1 = new TCandleSeries(DBChart1->xAxis, DBChart1->yAxis);
    // The price line has its own horizontal axis, kept at 0 to 1 by redraw, so two points span the
    // full width whatever candles are visible.
    Series2 = DBChart1->addGraph(DBChart1->xAxis2, DBChart1->yAxis);
    Series2->setPen(QPen(Qt::yellow, 1));
    Series2->setVisible(false);
    cl->addWidget(DBChart1, 1);
    CandlesNote = new platform::ReadNote(QStringLiteral("CandlesNote"), kCandlesWhat, TabSheet1);
    CandlesNote->setWordWrap(true);
    cl->addWidget(CandlesNote);
    PageControl1->addTab(TabSheet1, QStringLiteral("Chart"));

    TabSheet2 = new QWidget;
    auto* form = new QVBoxLayout(TabSheet2);
    auto* m = new QHBoxLayout;
    m->addWidget(new QLabel(QStringLiteral("Market"), TabSheet2));
    ComboBox1 = new QComboBox(TabSheet2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m->addWidget(ComboBox1);
    m->addWidget(new QLabel(QStringLiteral("-"), TabSheet2));
    ComboBox4 = new QComboBox(TabSheet2);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->addItems({QStringLiteral("BTC"), QStringLiteral("ETH"), QStringLiteral("EUR"), QStringLiteral("USD")});
    m->addWidget(ComboBox4);
    form->addLayout(m);
    auto labelled = [&](const QString& caption, const QString& name, const QStringList& items, int selected) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, TabSheet2));
        auto* box = new QComboBox(TabSheet2);
        box->setObjectName(name);
        box->addItems(items);
        box->setCurrentIndex(selected);
        row->addWidget(box);
        form->addLayout(row);
        return box;
    };
    ComboBox2 = labelled(QStringLiteral("Time interval"), QStringLiteral("ComboBox2"),
                         {QStringLiteral("MINUTE_1"), QStringLiteral("MINUTE_5"), QStringLiteral("HOUR_1"), QStringLiteral("DAY_1")}, 2);
    ComboBox5 = labelled(QStringLiteral("Style"), QStringLiteral("ComboBox5"), {QStringLiteral("CandleStick"), QStringLiteral("OpenClose")}, 0);
    ComboBox3 = labelled(QStringLiteral("Size"), QStringLiteral("ComboBox3"),
                         {QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")}, 0);
    auto* checks = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("Labels"), TabSheet2);
    CheckBox2 = new QCheckBox(QStringLiteral("Title"), TabSheet2);
    CheckBox3 = new QCheckBox(QStringLiteral("Price line"), TabSheet2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    for (QCheckBox* b : {CheckBox1, CheckBox2, CheckBox3}) checks->addWidget(b);
    form->addLayout(checks);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Close = platform::makeMenuEntry(TabSheet2, QStringLiteral("Image53"), QStringLiteral("Label53"), QStringLiteral("Close"), bottom);
    form->addLayout(bottom);
    PageControl1->addTab(TabSheet2, QStringLiteral("Config"));
    PageControl1->setCurrentWidget(TabSheet2);

    // Connected after the boxes are filled and the Config tab is selected, so building the window
    // runs none of these handlers. ComboBox1 and ComboBox2 have none: their texts are read when
    // the chart tab is shown and at each pass.
    connect(ComboBox4, &QComboBox::currentTextChanged, this, [this] { Print_Markets(); });
    connect(ComboBox5, &QComboBox::currentTextChanged, this, [this] { ComboBox5Change(); });
    connect(ComboBox3, &QComboBox::currentTextChanged, this, [this] { ComboBox3Change(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl1->currentWidget() == TabSheet1) TabSheet1Show();
        else Enabled = false;
    });
    connect(DBChart1, &QCustomPlot::mouseWheel, this, [this](QWheelEvent* e) {
        if (e->angleDelta().y() > 0) MouseWheelUp();
        else MouseWheelDown();
    });
    connect(Close.caption, &platform::ClickLabel::clicked, this, [this] {
        Enabled = false;
        ownClose();
    });
}

TForm144::~TForm144() {
    // Freeing the tabs must not run the tab handlers of a window being freed.
    PageControl1->disconnect(this);
    // A load or a pass under way finds the window gone and applies nothing:
    // no waiting here (the loop ends on its own, FloatingWindow).
    ++loadGeneration_;
}

void TForm144::StartWorker() { startWorker(new ccw::TTimerThread(this, {&state_, &database_})); }

// Gives base and quote as in "ETH-BTC". An empty result means there is nothing to read, and the
// callers test for it.
QString TForm144::market() const {
    const QString base = ComboBox1->currentText(), quote = ComboBox4->currentText();
    if (base.isEmpty() || quote.isEmpty()) return {};
    if (base == QLatin1String("BTC") && quote == QLatin1String("BTC")) return {};
    return base + QLatin1Char('-') + quote;
}

void TForm144::showEvent(QShowEvent* e) {
    FloatingWindow::showEvent(e);
    if (e->spontaneous()) return;
    ClosePriznak = false;
    Print_Markets();
    selectText(ComboBox3, QStringLiteral("Medium"));
    // The box signals only a change of text, so the direct call sets the size even if Medium was
    // already selected.
    ComboBox3Change();
    CheckBox1->setChecked(true);
    CheckBox2->setChecked(true);
    CheckBox3->setChecked(false);
    // From here on passes read the chosen market, until a switch to the Config tab or the Close
    // entry clears the flag.
    Enabled = true;
}

// The connection is checked before the list is cleared, so without one the old markets and choice
// stay. A refill selects the first entry; a caller that wants another base must select it
// afterwards, as Restore does.
void TForm144::Print_Markets() {
    if (database_.CheckConnection() != 1) return;
    ComboBox1->clear();
    const auto rows = state_.DBMarketList.snapshot();
    for (const RDBMarket& r : *rows)
        if (r.c3 == ComboBox4->currentText()) ComboBox1->addItem(r.c2);
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
}

void TForm144::ComboBox3Change() {
    const QString size = ComboBox3->currentText();
    if (size == QLatin1String("Small")) setClientSize(275, 175);
    else if (size == QLatin1String("Medium")) setClientSize(412, 262);
    else if (size == QLatin1String("Large")) setClientSize(550, 350);
}

void TForm144::ComboBox5Change() {
    Series1->setChartStyle(ComboBox5->currentText() == QLatin1String("OpenClose") ? QCPFinancial::csOhlc : QCPFinancial::csCandlestick);
    plot::replot(DBChart1);
}

void TForm144::CheckBox1Click() {
    DBChart1->xAxis->setTickLabels(CheckBox1->isChecked());
    DBChart1->yAxis->setTickLabels(CheckBox1->isChecked());
    plot::replot(DBChart1);
}

// The title is a label beside the plot, so no replot is needed.
void TForm144::CheckBox2Click() { Title->setVisible(CheckBox2->isChecked()); }

// takeRead updates the line's points even while it is hidden, so ticking the box shows the latest
// price at once.
void TForm144::CheckBox3Click() {
    Series2->setVisible(CheckBox3->isChecked());
    plot::replot(DBChart1);
}

void TForm144::TabSheet1Show() {
    const QString symbol = market();
    if (symbol.isEmpty()) return;
    Fill_Candles(symbol, ComboBox2->currentText(), QStringLiteral("TRADE"));
    RefreshSize();
    Enabled = true;
}

void TForm144::Fill_Candles(const QString& MarketSymbol, const QString& candleInterval, const QString& candleType) {
    // Emptying shown_ makes the next whole answer draw the chart anew, since takeRead merges only
    // into existing candles.
    shown_.clear();
    reads_.reset(CandlesNote);
    redraw();
    view_ = candles::SizeRange(0);
    // The raised generation outdates every load still running. It tells loads apart, while the
    // read number ranks loads and passes together.
    workers::Worker::Launch(new ccw::TLoadCandles(this, ++loadGeneration_, workers::FigureReads::of(this).started(),
                                                  MarketSymbol, candleInterval, candleType, running_, {&state_, &database_}));
}

void TForm144::ApplyCandles(quint64 generation, quint64 read, const QString& marketSymbol, const QString& candleInterval,
                            const std::optional<TCandles>& answer) {
    if (generation != loadGeneration_.load()) return;   // a newer load
    // Tested after the generation, so a superseded load never gets as far as the read numbering.
    if (!answerShows(read, marketSymbol, candleInterval)) return;
    takeRead(marketSymbol, candleInterval, answer);
}

void TForm144::ApplyPass(quint64 read, const QString& marketSymbol, const QString& candleInterval,
                         const std::optional<TCandles>& fresh) {
    if (!answerShows(read, marketSymbol, candleInterval)) return;
    takeRead(marketSymbol, candleInterval, fresh);
}

bool TForm144::answerShows(quint64 read, const QString& marketSymbol, const QString& candleInterval) {
    // The market or the interval changed while it was read: nothing of it
    // shows. Of the chart chosen, only an answer no newer read (a load or a
    // pass) has shown already.
    if (marketSymbol != market() || candleInterval != ComboBox2->currentText()) return false;
    // If load 7 and pass 8 overlap and 8 shows first, 7 is refused; if 7 shows first, 8 may still
    // follow.
    return workers::FigureReads::of(this).answered(read, {QStringLiteral("candles")}).any();
}

void TForm144::takeRead(const QString& marketSymbol, const QString& candleInterval, const std::optional<TCandles>& answer) {
    const CandleRead read = ReadCandleAnswer(answer, candleInterval, candles::kPointsPerPage, false);
    const QString subject = marketSymbol.toUpper() + QLatin1Char(' ') + candleInterval;
    // Merged only into what the whole answer before, of the same market and interval, drew.
    const bool follows = reads_.current() && reads_.subject() == subject && !shown_.isEmpty();
    // follows asks about the previous answer, so it has to be worked out before take() records
    // this one.
    const CandleChartState::Step step = reads_.take(subject, read.answer, CandlesNote);
    const QList<CandlePoint>& points = read.candles.candles;
    std::optional<QString> price;
    if (step == CandleChartState::Step::Draw && !points.isEmpty()) {
        const double last = points.last().close;
        price = candles::FormatPrice(last, ComboBox4->currentText()) + QLatin1Char(' ') + marketSymbol.toUpper();
        Series2->data()->clear();
        // Equal values at 0 and 1 make a horizontal line at the last close.
        Series2->addData(0, last);
        Series2->addData(1, last);
        Series2->setVisible(CheckBox3->isChecked());
    }
    // Done before the Keep return, so a read that was not whole still marks the title's price as
    // not current.
    platform::showFigure(Title, marketSymbol.toUpper(), price);
    if (step == CandleChartState::Step::Keep) return;
    if (step == CandleChartState::Step::Draw && follows) {
        // Measured before Merge changes the size. With 100 candles and view {69, 99}, two appended
        // candles move the view to {71, 101}, the same width. At the limit of 300, two appended
        // push two out, and {269, 299} stays but shows newer candles.
        const bool atEnd = view_.second >= int(shown_.size()) - 1;
        candles::Merge(shown_, points);
        redraw();
        if (atEnd) {
            const int last = int(shown_.size()) - 1;
            fit(qMax(0, last - (view_.second - view_.first)), last);
        }
        return;
    }
    // Drawn anew: a load, the first whole answer after one that was not, or nothing read.
    shown_.clear();
    // Candles with open 0 are left out, as in Merge.
    for (const CandlePoint& p : points)
        if (p.open != 0) shown_ << p;
    if (shown_.isEmpty()) {
        Series2->data()->clear();
        // Set by hand because fit returns at once on an empty list and would leave the old range
        // in view_.
        view_ = candles::SizeRange(0);
    }
    redraw();
    RefreshSize();
}

// Works on a copy whose times are replaced by positions 0, 1, 2 and so on, which spaces the
// candles evenly even where times are missing. shown_ keeps the real start times, which Merge
// needs for matching.
void TForm144::redraw() {
    QList<CandlePoint> byPosition = shown_;
    for (int i = 0; i < byPosition.size(); ++i) byPosition[i].time = i;
    Series1->setPoints(byPosition);
    Series1->setWidth(0.7);
    QSharedPointer<QCPAxisTickerText> ticks(new QCPAxisTickerText);
    // 60 candles get a label at every 10th position. With fewer than 6 the division gives 0, and
    // the minimum of 1 keeps the loop below from running forever.
    const int step = qMax(1, int(byPosition.size()) / 6);
    for (int i = 0; i < byPosition.size(); i += step) ticks->addTick(i, byPosition[i].label);
    DBChart1->xAxis->setTicker(ticks);
    DBChart1->xAxis2->setRange(0, 1);
    plot::replot(DBChart1);
}

void TForm144::fit(int first, int last) {
    if (shown_.isEmpty()) return;
    first = qBound(0, first, int(shown_.size()) - 1);
    // Bounded by the corrected first, so the range holds at least one candle.
    last = qBound(first, last, int(shown_.size()) - 1);
    view_ = {first, last};
    double low = shown_[first].close, high = shown_[first].close;
    for (int i = first; i <= last; ++i) {
        low = qMin(low, shown_[i].low);
        high = qMax(high, shown_[i].high);
    }
    // Half a position is added on each side so that the outer candles are not cut: {69, 99}
    // becomes 68.5 to 99.5. The price axis spans the lows and highs of the visible candles alone.
    DBChart1->xAxis->setRange(first - 0.5, last + 0.5);
    DBChart1->yAxis->setRange(low, high);
    plot::replot(DBChart1);
}

void TForm144::RefreshSize() {
    // Working is set while the range changes; the wheel handlers return while it is set.
    Working = true;
    const auto r = candles::SizeRange(int(shown_.size()));
    fit(r.first, r.second);
    Working = false;
}

void TForm144::MouseWheelUp() {
    if (Working || shown_.isEmpty()) return;
    Working = true;
    const auto r = candles::WheelUp(view_.first, view_.second);
    // fit stores the bounded range in view_, from which the next wheel step starts.
    fit(r.first, r.second);
    Working = false;
}

void TForm144::MouseWheelDown() {
    if (Working || shown_.isEmpty()) return;
    Working = true;
    const auto r = candles::WheelDown(view_.first, view_.second);
    fit(r.first, r.second);
    Working = false;
}

// Restore reads these values by position, so the order must change in both places: quote, base,
// interval, style, size, then the three check boxes at 5 to 7.
QStringList TForm144::LayoutValues() const {
    return {ComboBox4->currentText(), ComboBox1->currentText(), ComboBox2->currentText(), ComboBox5->currentText(),
            ComboBox3->currentText(), layout::BoolText(CheckBox1->isChecked()), layout::BoolText(CheckBox2->isChecked()),
            layout::BoolText(CheckBox3->isChecked())};
}

void TForm144::Restore(const QStringList& v) {
    // A list that is too short yields empty texts instead of an index out of range.
    auto at = [&](int i) { return i < v.size() ? v[i] : QString(); };
    selectText(ComboBox4, at(0));
    // The quote must be set first, because it decides which bases are listed, and the base last,
    // because the refill selects the first entry.
    Print_Markets();
    selectText(ComboBox1, at(1));
    selectText(ComboBox2, at(2));
    selectText(ComboBox5, at(3));
    ComboBox5Change();
    selectText(ComboBox3, at(4));
    ComboBox3Change();
    QCheckBox* boxes[] = {CheckBox1, CheckBox2, CheckBox3};
    for (int i = 0; i < 3; ++i)
        if (const auto on = layout::BoolOf(at(5 + i))) boxes[i]->setChecked(*on);
    // The "Chart" card comes to front and loads once.
    {
        // With the tab signal blocked, the switch does not start a load of its own. The direct
        // call below starts it, also when the chart tab was in front already and no signal would
        // have come.
        const QSignalBlocker quiet(PageControl1);
        PageControl1->setCurrentWidget(TabSheet1);
    }
    TabSheet1Show();
}
