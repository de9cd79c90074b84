/*
 * Plots a stored curve for a coin and marks the point where the exchange's current ask prices put
 * it. Two looping workers and a one-off worker share the same two passes: a pass takes its inputs
 * on the window thread, reads the database or the exchange on its own thread, then returns to the
 * window thread to draw. The coin and a read number taken at the start let the window drop answers
 * that are out of date. CurveEnabled and PointEnabled hold back the loops, while the one-off
 * worker ignores them.
 */
#include "analytics/meta_data_window.h"
#include "core/plot_refresh.h"

#include "core/program_state.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "exchange/quillmont_api.h"
#include "platform/read_state.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QLocale>
#include <QPointer>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <qcustomplot.h>

namespace metadata {

// The coin becomes part of a table name, which cannot be bound as a parameter. It must therefore
// be in the list and consist of ASCII letters and digits: a listed "ABC" passes, while "A-B" fails
// even when listed.
bool CurveCoinAllowed(const QString& coin, const QStringList& coins) {
    if (coin.isEmpty() || !coins.contains(coin)) return false;
    // isLetterOrNumber accepts letters of other scripts too, so the second test is needed to turn
    // away a character such as "é".
    for (const QChar ch : coin)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128)) return false;
    return true;
}

std::optional<QString> CurveStatement(const QString& coin, const QStringList& coins) {
    if (!CurveCoinAllowed(coin, coins)) return std::nullopt;
    // The name is a checked word of letters and digits; quoting keeps it one
    // name whatever the server's reserved words.
    return QStringLiteral("select xx, yy from \"%1\" where xx = 1 or xx % ? = 0").arg(db::CurveTableName(coin));
}

Curve ReadCurve(const db::ConnectionPtr& second, const QString& coin, const QStringList& coins, int density) {
    const auto sql = CurveStatement(coin, coins);
    if (!sql) return {};
    db::Query q(second, *sql);
    // Fills the divisor in the statement. With 50 bound, the rows where xx is 1, 50, 100, 150 and
    // so on come back, so a larger density number means fewer points.
    q.bind(qBound(kMinDensity, density, kMaxDensity));
    q.exec();
    Curve out;
    // Set once exec has returned, so a table without matching rows still counts as read and
    // curvePass draws it as an empty curve.
    out.status = CurveStatus::Read;
    while (q.next()) {
        const QString x = q.text(0);
        const auto y = Decimal::parse(q.text(1).trimmed());
        // x is kept twice: as a number for plotting and as the text the server gave.
        out.points << CurvePoint{x.toDouble(), y ? y->toDouble() : 0.0, x};
    }
    return out;
}

// x is the BTC-USD ask price and y the coin's price in USD, reached through its BTC pair: 0.05 BTC
// at 60000 USD gives y = 3000. If either price is missing there is no position.
std::optional<Position> CurrentPosition(const QString& coin, const TTickers& tickers) {
    // A price the answer lacked gives no point (never one at 0).
    const exchange::Figure btcUsd = tickers.GetTicker(QStringLiteral("BTC-USD")).AskRate;
    if (!btcUsd) return std::nullopt;
    Position p;
    p.x = *btcUsd;
    const QString upper = coin.toUpper();
    if (upper == QLatin1String("BTC")) {
        // BTC has no pair against itself to look up; its USD price is x.
        p.y = p.x;
        return p;
    }
    const exchange::Figure coinBtc = tickers.GetTicker(upper + QStringLiteral("-BTC")).AskRate;
    if (!coinBtc) return std::nullopt;
    try {
        p.y = (*coinBtc * p.x).roundTo(6);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return p;
}

// Writes eight decimals in the user's locale and cuts the zeros at the end: in an English locale
// 0.05 goes from "0.05000000" to "0.05", and 1200 from "1,200.00000000" to "1,200".
QString AxisValue(double value) {
    QString text = QLocale().toString(value, 'f', 8);
    const QChar point = QLocale().decimalPoint().front();
    // Without a decimal point the loop would eat the zeros of a whole number and turn 100 into 1.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(1);
    }
    // A tiny negative such as -0.000000001 rounds to zero but can keep its sign.
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

} // namespace metadata

namespace {

// Ticks that leave room between their labels: fewer ticks (a larger step)
// until the widest label fits the distance between two ticks, side by side
// on a bottom axis and one above the other on a left one.
class FittingTicker : public QCPAxisTicker {
public:
    FittingTicker(QCPAxis* axis, std::function<QString(double)> format) : axis_(axis), format_(std::move(format)) {}

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision, QVector<double>& ticks,
                  QVector<double>* subTicks, QVector<QString>* tickLabels) override {
        // The tick count is this ticker's own setting and is lowered during the search, so the
        // wanted number is remembered here.
        const int wanted = tickCount();
        for (int count = wanted; count >= 1; --count) {
            setTickCount(count);
            QCPAxisTicker::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
            // A count of 1 is accepted whether it fits or not, so the axis is left with the result
            // of the last try.
            if (count == 1 || fits(ticks, locale, formatChar, precision)) break;
        }
        // Put back so that the next replot starts from the full count and a widened axis gets its
        // ticks back.
        setTickCount(wanted);
    }

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override {
        // An empty format, as the x axis passes, falls back to the library's own label.
        return format_ ? format_(tick) : QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
    }

private:
    bool fits(const QVector<double>& ticks, const QLocale& locale, QChar formatChar, int precision) {
        // With fewer than two ticks no labels can collide, and the code below needs ticks[0] and
        // ticks[1].
        if (ticks.size() < 2) return true;
        const QFontMetrics metrics(axis_->tickLabelFont());
        const bool across = axis_->orientation() == Qt::Horizontal;
        int widest = 0;
        for (double t : ticks) {
            // Measured through getTickLabel, so the text tested is the text drawn, custom format
            // included.
            const QString label = getTickLabel(t, locale, formatChar, precision);
            widest = qMax(widest, across ? metrics.horizontalAdvance(label) : metrics.height());
        }
        // The base ticker spaces its ticks evenly on a linear axis, so the first gap stands for
        // the others. abs is needed because pixels on the left axis fall as values rise.
        const double room = std::abs(axis_->coordToPixel(ticks[1]) - axis_->coordToPixel(ticks[0]));
        // One average character is kept as a gap: a label 60 pixels wide with a 7 pixel average
        // needs 67 pixels.
        return widest + metrics.averageCharWidth() <= room;
    }
    QCPAxis* axis_;
    std::function<QString(double)> format_;
};

} // namespace

namespace meta_data_worker {

const workers::WorkerId kCurveLoop{16, QStringLiteral("Form148.TTimerThread")};
const workers::WorkerId kCurvePass{75, QStringLiteral("Form148.TTimerThread")};
const workers::WorkerId kPointLoop{17, QStringLiteral("Form148.TTimer2Thread")};
const workers::WorkerId kPointPass{76, QStringLiteral("Form148.TTimer2Thread.Timer")};

// One curve pass on the calling (worker) thread.
void curvePass(const workers::WorkerEnv& env, const QPointer<TForm148>& window, bool checkEnabled) {
    // These defaults stand when OnWindow skips its call: enabled stays false and the pass ends
    // before it opens a connection.
    TForm148::PassInput in;
    bool enabled = false;
    quint64 read = 0;
    FloatingWindow::OnWindow(window, [&](TForm148* w) {
        // The loops pass true and obey the flag; showing the tab passes false and reads
        // regardless.
        enabled = !checkEnabled || w->CurveEnabled.load();
        if (!enabled) return;
        in = w->passInput();
        // Taken in the same window-thread call as the inputs and before the slow read, so answers
        // are ranked by when they were asked for, not by when they arrive.
        read = workers::FigureReads::of(w).started();
    });
    if (!enabled || !metadata::CurveCoinAllowed(in.coin, in.coins)) return;
    db::ConnectionPtr second = env.Db().NewConnection6();
    if (!second) throw workers::Stopping{};
    const metadata::Curve curve = metadata::ReadCurve(second, in.coin, in.coins, in.density);
    // Releases this pass's hold on the connection before the call to the window thread, which may
    // have to wait while that thread is busy.
    second.reset();
    if (curve.status != metadata::CurveStatus::Read) return;
    // The window may have gone during the read, so it is looked up again through OnWindow, which
    // then skips the drawing.
    FloatingWindow::OnWindow(window, [&](TForm148* w) { w->ApplyCurve(read, in.coin, curve.points); });
}

// One point pass on the calling (worker) thread.
void pointPass(const QPointer<TForm148>& window, bool checkEnabled) {
    QString coin;
    bool enabled = false;
    quint64 read = 0;
    FloatingWindow::OnWindow(window, [&](TForm148* w) {
        enabled = !checkEnabled || w->PointEnabled.load();
        if (!enabled) return;
        coin = w->passInput().coin;
        read = workers::FigureReads::of(w).started();
    });
    if (!enabled || coin.isEmpty()) return;
    TQuillmontApi api;
    const TTickers tickers = api.GetTickers2();
    // Tickers the exchange did not give are no position at 0.
    std::optional<metadata::Position> p;
    // After a failed call p stays empty but is still handed over, so the window can show that its
    // drawn point is no longer current.
    if (api.lastStatus() == exchange::CallStatus::Ok) p = metadata::CurrentPosition(coin, tickers);
    FloatingWindow::OnWindow(window, [&](TForm148* w) { w->ApplyPosition(read, coin, p); });
}

// Repeats the curve pass at the hour period, read once when the worker is built. It holds the
// window through a QPointer, which turns null when the window is freed.
class TTimerThread : public workers::LoopingWorker {
public:
    TTimerThread(TForm148* window, workers::WorkerEnv env) : LoopingWorker(kCurveLoop, kCurvePass, env), window_(window) {
        interval = FloatingWindow::Hour();
    }

protected:
    void Pass() override { curvePass(env_, window_, true); }

private:
    QPointer<TForm148> window_;
};

// Repeats the point pass at the minute period. Leaving the "Chart" tab clears PointEnabled, and
// its passes then return without asking the exchange.
class TTimer2Thread : public workers::LoopingWorker {
public:
    TTimer2Thread(TForm148* window, workers::WorkerEnv env) : LoopingWorker(kPointLoop, kPointPass, env), window_(window) {
        interval = FloatingWindow::Minute();
    }

protected:
    void Pass() override { pointPass(window_, true); }

private:
    QPointer<TForm148> window_;
};

// The passes of showing the "Chart" tab: one of each, off the window thread.
class TShowPasses : public workers::Worker {
public:
    TShowPasses(TForm148* window, std::shared_ptr<std::atomic<int>> running, workers::WorkerEnv env)
        : workers::Worker(kCurvePass, env), window_(window), running_(std::move(running)) {
        // Counted at construction, so a pass that is launched but not yet running is included. The
        // counter is shared and can outlive the window.
        ++*running_;
    }
    ~TShowPasses() override { release(); }

protected:
    void Execute() override {
        // The curve comes first and the point second, one after the other on the same thread.
        curvePass(env_, window_, false);
        pointPass(window_, false);
    }
    // Done with the window once the body has ended: the window's destructor
    // need not wait for the deferred deletion.
    void Ended(workers::BodyStatus) override { release(); }

private:
    void release() {
        // Both Ended and the destructor come here; the exchange lets only the first of them lower
        // the count. The destructor covers a worker whose Ended was not called.
        if (!released_.exchange(true)) --*running_;
    }
    QPointer<TForm148> window_;
    std::shared_ptr<std::atomic<int>> running_;
    std::atomic<bool> released_{false};
};

} // namespace meta_data_worker

namespace mdw = meta_data_worker;

TForm148::TForm148(ProgramState& state, db::Database& database, QWidget* parent)
    : FloatingWindow(QStringLiteral("Form148"), layout::Kind::MetaData, parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Meta data"));
    setClientSize(412, 262);
    PageControl1 = addPageControl();

    TabSheet1 = new QWidget;
    auto* cl = new QVBoxLayout(TabSheet1);
    cl->setContentsMargins(0, 0, 0, 0);
    Chart1 = new QCustomPlot(TabSheet1);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setBackground(QColor(36, 41, 48));
    for (QCPAxis* axis : {Chart1->xAxis, Chart1->yAxis}) {
        axis->setBasePen(QPen(Qt::lightGray));
        axis->setTickLabelColor(Qt::lightGray);
        axis->setLabelColor(Qt::lightGray);
    }
    Chart1->xAxis->setLabel(QStringLiteral("BTC-USD"));
    // The x axis keeps the library's number format; the y axis uses AxisValue, which shows up to
    // eight decimals.
    Chart1->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new FittingTicker(Chart1->xAxis, {})));
    Chart1->yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new FittingTicker(Chart1->yAxis, &metadata::AxisValue)));
    Series1 = Chart1->addGraph();
    Series1->setLineStyle(QCPGraph::lsNone);
    Series1->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, QColor(0xFF, 0x80, 0x00), 1));
    Series2 = Chart1->addGraph();
    Series2->setLineStyle(QCPGraph::lsNone);
    Series2->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QColor(Qt::cyan), QColor(Qt::cyan), 3));
    cl->addWidget(Chart1, 1);
    // Under the chart, which stretches: nothing moves when it shows.
    positionNote = new platform::ReadNote(QStringLiteral("PositionNote"), QStringLiteral("The current position"), TabSheet1);
    positionNote->setWordWrap(true);
    cl->addWidget(positionNote);
    PageControl1->addTab(TabSheet1, QStringLiteral("Chart"));

    TabSheet2 = new QWidget;
    auto* form = new QVBoxLayout(TabSheet2);
    auto labelled = [&](const QString& caption, QWidget* field) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, TabSheet2));
        row->addWidget(field, 1);
        form->addLayout(row);
    };
    ComboBox1 = new QComboBox(TabSheet2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    labelled(QStringLiteral("Cryptocurrency"), ComboBox1);
    ComboBox3 = new QComboBox(TabSheet2);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->addItems({QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")});
    labelled(QStringLiteral("Size"), ComboBox3);
    NumberBox1 = new QSpinBox(TabSheet2);
    NumberBox1->setObjectName(QStringLiteral("NumberBox1"));
    NumberBox1->setRange(metadata::kMinDensity, metadata::kMaxDensity);
    NumberBox1->setValue(metadata::kDefaultDensity);
    labelled(QStringLiteral("Density"), NumberBox1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Close = platform::makeMenuEntry(TabSheet2, QStringLiteral("Image53"), QStringLiteral("Label53"), QStringLiteral("Close"), bottom);
    form->addLayout(bottom);
    form->addStretch(1);
    PageControl1->addTab(TabSheet2, QStringLiteral("Config"));
    // The tabs are added and "Config" is chosen before currentChanged is connected below, so
    // building the window launches no pass.
    PageControl1->setCurrentWidget(TabSheet2);

    connect(ComboBox3, &QComboBox::currentTextChanged, this, [this] { ComboBox3Change(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl1->currentWidget() == TabSheet1) TabSheet1Show();
        else PointEnabled = false;
    });
    connect(Close.caption, &platform::ClickLabel::clicked, this, [this] {
        PointEnabled = false;
        ownClose();
    });
}

TForm148::~TForm148() {
    // Freeing the tabs must not run the tab handlers of a window being freed.
    PageControl1->disconnect(this);
    // The passes under way (the loops', a showing's) find the window gone and
    // apply nothing: no waiting here.
}

void TForm148::StartWorker() {
    startWorker(new mdw::TTimerThread(this, {&state_, &database_}));
    startWorker(new mdw::TTimer2Thread(this, {&state_, &database_}));
}

void TForm148::showEvent(QShowEvent* e) {
    FloatingWindow::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Going on would refill the coin list and reset the choices made.
    if (e->spontaneous()) return;
    // Guards a reopened window again, since CloseNow left this true.
    ClosePriznak = false;
    Print_Currencies();
    selectText(ComboBox3, QStringLiteral("Medium"));
    // Called directly as well, because choosing "Medium" sends no change signal when it is already
    // chosen.
    ComboBox3Change();
    CurveEnabled = true;
    PointEnabled = true;
}

void TForm148::closeEvent(QCloseEvent* e) {
    FloatingWindow::closeEvent(e);
    if (e->isAccepted()) {
        CurveEnabled = false;
        PointEnabled = false;
    }
}

void TForm148::Print_Currencies() {
    // Any result but 1 leaves the coin list as it is.
    if (database_.CheckConnection() != 1) return;
    QStringList coins;
    try {
        db::Query q(database_.CON_4, QStringLiteral("Select Coin from %1 order by Coin").arg(state_.DB.Currencies));
        q.exec();
        while (q.next()) coins << q.text(0);
    } catch (const db::DbError&) {
        return;   // the list stays as it was
    }
    // The box is touched only after the rows have been gathered, so an empty answer keeps the old
    // list and its choice.
    if (coins.isEmpty()) return;
    ComboBox1->clear();
    ComboBox1->addItems(coins);
    // This replaces an earlier choice with the first coin, so Restore has to come after the show
    // that runs this.
    ComboBox1->setCurrentIndex(0);
}

void TForm148::ComboBox3Change() {
    const QString size = ComboBox3->currentText();
    if (size == QLatin1String("Small")) setClientSize(275, 175);
    else if (size == QLatin1String("Medium")) setClientSize(412, 262);
    else if (size == QLatin1String("Large")) setClientSize(550, 350);
}

void TForm148::TabSheet1Show() {
    // An ending window launches nothing, since its passes could no longer reach it.
    if (!Reachable()) return;
    CurveEnabled = true;
    PointEnabled = true;
    workers::Worker::Launch(new mdw::TShowPasses(this, running_, {&state_, &database_}));
}

// Copies what a pass needs out of the widgets, so it must run on the window thread; the passes
// call it inside OnWindow. The full list goes along because CurveCoinAllowed checks the coin
// against it.
TForm148::PassInput TForm148::passInput() const {
    PassInput in;
    in.coin = ComboBox1->currentText();
    for (int i = 0; i < ComboBox1->count(); ++i) in.coins << ComboBox1->itemText(i);
    in.density = NumberBox1->value();
    return in;
}

bool TForm148::answerShows(quint64 read, const QString& coin, const QString& figure) {
    // Another coin's answer (the coin changed while it was read) shows
    // nothing; of the coin chosen, only an answer no newer read has shown.
    if (coin != ComboBox1->currentText()) return false;
    // Reached only for the coin chosen now, so another coin's answer is not entered as shown.
    return workers::FigureReads::of(this).answered(read, {figure}).any();
}

void TForm148::ApplyCurve(quint64 read, const QString& coin, const QList<metadata::CurvePoint>& points) {
    if (!answerShows(read, coin, QStringLiteral("curve"))) return;
    QVector<double> xs, ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const metadata::CurvePoint& p : points) {
        xs << p.x;
        ys << p.y;
    }
    // setData sorts by x itself, so the statement needs no "order by".
    Series1->setData(xs, ys);
    Chart1->rescaleAxes();
    // A queued replot lets several requests in one round of the event loop end in a single
    // drawing.
    plot::replot(Chart1, QCustomPlot::rpQueuedReplot);
}

// With a position, draws it in cyan. Without one, greys the last point if it belongs to the same
// coin and removes it if it belongs to another. positionCoin_ names the coin whose point is drawn
// and is empty when there is none.
void TForm148::ApplyPosition(quint64 read, const QString& coin, const std::optional<metadata::Position>& p) {
    if (!answerShows(read, coin, QStringLiteral("position"))) return;
    // The note speaks of the coin drawn: another coin starts with nothing read.
    if (coin != positionCoin_) positionNote->reset();
    // positionCoin_ must still hold the earlier coin here, because the tests above and below
    // compare against it.
    positionNote->readEnded(p.has_value());
    if (!p) {
        if (coin != positionCoin_) {
            Series2->data()->clear();
            positionCoin_.clear();
            Chart1->yAxis->setLabel(coin.toUpper() + QStringLiteral("-USD"));
        }
        // True only when a point from an earlier read remains; after the clearing above it is
        // false.
        positionNotCurrent_ = !Series2->data()->isEmpty();
        // This form takes no fill colour, so the old point becomes a grey outline in place of the
        // filled cyan dot.
        Series2->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QColor(Qt::gray), 3));
        plot::replot(Chart1, QCustomPlot::rpQueuedReplot);
        return;
    }
    positionCoin_ = coin;
    positionNotCurrent_ = false;
    // Undoes the grey style an earlier failed read may have left.
    Series2->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QColor(Qt::cyan), QColor(Qt::cyan), 3));
    // Replaces the whole series, so there is just the one current point and no trail.
    Series2->setData(QVector<double>{p->x.toDouble()}, QVector<double>{p->y.toDouble()});
    Chart1->xAxis->setLabel(QStringLiteral("BTC-USD"));
    Chart1->yAxis->setLabel(coin.toUpper() + QStringLiteral("-USD"));
    Chart1->rescaleAxes();   // the current point stays in view beside the curve
    plot::replot(Chart1, QCustomPlot::rpQueuedReplot);
}

// The order coin, size, density is the one Restore reads by index, so change both together.
QStringList TForm148::LayoutValues() const {
    return {ComboBox1->currentText(), ComboBox3->currentText(), QString::number(NumberBox1->value())};
}

// A short row is accepted: a missing entry reads as an empty string, which leaves the coin, the
// size or the density as it was.
void TForm148::Restore(const QStringList& values) {
    const QString coin = values.value(0), size = values.value(1);
    // A coin the list does not offer keeps the list's choice.
    if (!coin.isEmpty()) selectText(ComboBox1, coin);
    if (ComboBox3->findText(size) >= 0) {
        selectText(ComboBox3, size);
        ComboBox3Change();
    }
    bool ok = false;
    const int density = values.value(2).trimmed().toInt(&ok);
    if (ok) NumberBox1->setValue(qBound(metadata::kMinDensity, density, metadata::kMaxDensity));
    // setCurrentWidget sends no signal when "Chart" is already in front, so the handler is called
    // directly; otherwise the restored coin would not be read at once.
    if (PageControl1->currentWidget() == TabSheet1) TabSheet1Show();
    else PageControl1->setCurrentWidget(TabSheet1);   // runs the tab's show handler
}
