/*
 * Builds the trading window's candle chart and its settings card, and keeps candles, indicator
 * layers, zoom and price lines in step. Candle reads end in showCandles, where reads_ decides;
 * drawLoose then fills Series1 and Series4, recomputes the indicators, sets view_ and ranges the
 * panes in that order, because later steps read what earlier ones set. Layer choices live in
 * Layouts: layerBoxClick writes them, Fill_Layouts loads them and Load_Layouts applies them to
 * boxes, graphs and panes. Wheel steps change view_ and the axis ranges, and the mouse read-out
 * takes its figures from computed_, indexed like the candles in Series1.
 */
#include "trading/free_trading_chart.h"
#include "core/plot_refresh.h"

#include "core/database.h"
#include "core/investor.h"
#include "core/numeric.h"
#include "core/program_state.h"
#include "exchange/quillmont_api.h"
#include "platform/seams.h"
#include "platform/window_base.h"
#include "shell/shared_helpers.h"
#include "trading/chart_layers.h"
#include "trading/free_trading_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QWheelEvent>
#include <cmath>

using chart::Window;

namespace {

const QColor kCursorTeal(55, 191, 189);
const QColor kPeriodSilver(192, 192, 192);

// The index is the position of the period button: 0 to 3 match 1m, 5m, 1h and 1d in buildCard. It
// is clamped, so -1 gives MINUTE_1 and 7 gives DAY_1.
QString periodOf(int i) {
    static const char* names[] = {"MINUTE_1", "MINUTE_5", "HOUR_1", "DAY_1"};
    return QString::fromLatin1(names[std::clamp(i, 0, 3)]);
}

}  // namespace

FreeTradingChart::FreeTradingChart(TForm77& form) : QObject(&form), form_(form) {
    // The chart comes first because showLayer needs the graphs and the volume series it creates.
    // The layer boxes start unticked, so the layers are hidden to match, and the price pane is
    // placed from 0 to 100 until a layout is applied.
    buildChart();
    buildCard();
    for (int n = 1; n <= layers::kCount; ++n) showLayer(n, false);
    DBChart1->placePanes(0, 100, {});
}

FreeTradingChart::~FreeTradingChart() = default;

// ============================================================================ building

void FreeTradingChart::buildChart() {
    chartWidget_ = new QWidget;
    chartWidget_->setObjectName(QStringLiteral("ChartPanel"));
    auto* v = new QVBoxLayout(chartWidget_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    DBChart1 = new chart::CandleChart(chartWidget_);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    // Without tracking Qt sends mouse moves only while a button is held, and the cursor read-out
    // needs them all the time.
    DBChart1->setMouseTracking(true);
    v->addWidget(DBChart1, 1);
    auto* zoom = new QHBoxLayout;
    Label95 = new QLabel(QStringLiteral("Mouse wheel zoom"), chartWidget_);
    Label95->setObjectName(QStringLiteral("Label95"));
    Label95->setStyleSheet(QStringLiteral("color:silver;font-size:8pt;"));
    TrackBar1 = new QSlider(Qt::Horizontal, chartWidget_);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setEnabled(false);
    TrackBar1->setRange(0, 10);
    TrackBar1->setValue(10);
    TrackBar1->setFixedWidth(160);
    CandlesNote = new platform::ReadNote(QStringLiteral("CandlesNote"), kCandlesWhat, chartWidget_);
    zoom->addWidget(CandlesNote);
    zoom->addStretch(1);
    zoom->addWidget(Label95);
    zoom->addWidget(TrackBar1);
    v->addLayout(zoom);

    QCPAxisRect* price = DBChart1->pricePane();
    QCPAxis* key = price->axis(QCPAxis::atBottom);
    QCPAxis* left = price->axis(QCPAxis::atLeft);
    // Overlay layers share the price pane and the others get one of their own. This loop has to
    // run before the series and lines are made, since those look up their pane in panes_ by layer
    // number.
    for (const layers::LayerLook& s : layers::table())
        panes_[static_cast<size_t>(s.number)] = s.overlay ? price : DBChart1->addPane(s.axisTitle, s.axisColour);

    Series4 = new chart::BarSeries(panes_[layers::Volume]->axis(QCPAxis::atBottom), valueAxisOf(layers::Volume));
    Series4->setName(QStringLiteral("Volume"));
    Series4->setUniformColour(Qt::yellow);
    Series4->setBarWidth(0.3);
    Series1 = new chart::CandleSeries(key, left);
    Series1->setName(QStringLiteral("Candle"));

    // Each graph is stored under its name, and recompute, graphsOf and the price line code look it
    // up by the same string. A name changed here has to change there too.
    auto line = [&](const QString& name, int layer, const QColor& colour, int width, bool impulse = false) {
        QCPAxisRect* pane = panes_[static_cast<size_t>(layer)];
        graphs_.insert(name, chart::addLine(pane->axis(QCPAxis::atBottom), valueAxisOf(layer), colour, width, impulse));
        graphs_[name]->setName(name);
    };
    line(QStringLiteral("AD"), layers::AC, QColor(0, 128, 0), 2, true);
    line(QStringLiteral("ADX"), layers::ADX, QColor(0, 255, 255), 2);
    line(QStringLiteral("ADX down"), layers::ADX, QColor(128, 255, 255), 1);
    line(QStringLiteral("ADX up"), layers::ADX, QColor(0, 255, 128), 1);
    line(QStringLiteral("Jaw"), layers::Alligator, QColor(0, 0, 255), 2);
    line(QStringLiteral("Teeth"), layers::Alligator, QColor(128, 0, 0), 1);
    line(QStringLiteral("Lips"), layers::Alligator, QColor(128, 0, 128), 1);
    line(QStringLiteral("Awesome Oscillator"), layers::AO, QColor(0, 128, 0), 2, true);
    line(QStringLiteral("Bollinger upper"), layers::Bollinger, QColor(255, 128, 64), 2);
    line(QStringLiteral("Bollinger lower"), layers::Bollinger, QColor(255, 128, 64), 2);
    line(QStringLiteral("CCI"), layers::CCI, Qt::white, 2);
    line(QStringLiteral("MACD histogram"), layers::MACD, QColor(0, 128, 64), 2, true);
    line(QStringLiteral("MACD"), layers::MACD, QColor(0, 128, 255), 2);
    line(QStringLiteral("MACD signal"), layers::MACD, QColor(0, 128, 0), 1);
    line(QStringLiteral("MFI"), layers::MFI, QColor(255, 128, 0), 1);
    line(QStringLiteral("On Balance Volume"), layers::OBV, Qt::yellow, 2);
    line(QStringLiteral("RSI"), layers::RSI, QColor(255, 0, 255), 2);
    line(QStringLiteral("RVI"), layers::RVI, QColor(255, 128, 0), 2);
    line(QStringLiteral("RVI signal"), layers::RVI, QColor(166, 202, 240), 1);
    // The four price lines borrow the Alligator layer's pane and value axis. graphsOf does not
    // list them for that layer, so ticking or unticking Alligator leaves them alone; Ask and Bid
    // follow CheckBox2 and CheckBox4.
    line(QStringLiteral("Ask"), layers::Alligator, QColor(255, 60, 60), 1);
    line(QStringLiteral("Bid"), layers::Alligator, kCursorTeal, 1);
    line(QStringLiteral("AVG Price"), layers::Alligator, QColor(255, 255, 255), 1);
    line(QStringLiteral("AVG Price point"), layers::Alligator, Qt::white, 1);
    graphs_[QStringLiteral("AVG Price")]->setPen(QPen(Qt::white, 1, Qt::DashLine));
    QCPGraph* avgPoint = graphs_[QStringLiteral("AVG Price point")];
    avgPoint->setLineStyle(QCPGraph::lsNone);
    avgPoint->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, Qt::white, Qt::white, 7));
    valueAxisOf(layers::AO)->setRange(-1, 1);  // until ranged

    for (const layers::LayerLook& s : layers::table()) {
        // Bollinger needs two marks, one for the upper and one for the lower band; the mouse
        // read-out pairs the values with the marks by index.
        const int count = s.number == layers::Bollinger ? 2 : 1;
        for (int i = 0; i < count; ++i)
            marks_[static_cast<size_t>(s.number)] << DBChart1->addMark(paneOf(s.number), valueAxisOf(s.number), kCursorTeal);
    }
    connect(DBChart1, &QCustomPlot::mouseWheel, this, [this](QWheelEvent* e) {
        // While Working is set, by a running wheel step for instance, the wheel is ignored. A
        // purely horizontal scroll has a y of 0 and starts neither step.
        if (form_.Working) return;
        if (e->angleDelta().y() > 0) MouseWheelUp();
        else if (e->angleDelta().y() < 0) MouseWheelDown();
    });
    connect(DBChart1, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { DBChart1MouseMove(e->position()); });
}

void FreeTradingChart::buildCard() {
    card_ = new QWidget;
    card_->setObjectName(QStringLiteral("ChartConfiguration"));
    auto* v = new QVBoxLayout(card_);
    auto caption = [&](const QString& text) {
        auto* l = new QLabel(text, card_);
        l->setStyleSheet(QStringLiteral("color:silver;font-weight:bold;"));
        return l;
    };
    // Style
    v->addWidget(caption(QStringLiteral("Style")));
    auto* style = new QHBoxLayout;
    Label90 = new platform::ClickLabel(QStringLiteral("Label90"), QStringLiteral("<"), card_, platform::ClickLabel::Hover::None);
    Label91 = new platform::ClickLabel(QStringLiteral("Label91"), QStringLiteral(">"), card_, platform::ClickLabel::Hover::None);
    Label92 = new QLabel(card_);
    Label92->setObjectName(QStringLiteral("Label92"));
    Label92->setAlignment(Qt::AlignCenter);
    Label92->setStyleSheet(QStringLiteral("color:white;"));
    // The hidden combo box holds the list of styles and the chosen index. The two arrow labels
    // step through it and Label92 shows its current text.
    ComboBox5 = new QComboBox(card_);
    ComboBox5->setObjectName(QStringLiteral("ComboBox5"));
    ComboBox5->addItems(chart::candleStyleNames());
    ComboBox5->hide();
    Label92->setText(ComboBox5->currentText());
    for (auto* l : {Label90, Label91}) {
        l->setAlignment(Qt::AlignCenter);
        l->setFixedSize(28, 24);
        l->setStyleSheet(QStringLiteral("color:white;border:1px solid black;border-radius:4px;"));
        l->installEventFilter(this);
    }
    style->addWidget(Label90);
    style->addWidget(Label92, 1);
    style->addWidget(Label91);
    v->addLayout(style);
    connect(Label90, &platform::ClickLabel::clicked, this, &FreeTradingChart::Label90Click);
    connect(Label91, &platform::ClickLabel::clicked, this, &FreeTradingChart::Label91Clic);
    // Period
    v->addWidget(caption(QStringLiteral("Period ")));
    auto* period = new QHBoxLayout;
    const char* texts[] = {"1m", "5m", "1h", "1d"};
    QFrame** shapes[] = {&Shape1, &Shape2, &Shape3, &Shape4};
    platform::ClickLabel** labels[] = {&Label63, &Label64, &Label65, &Label66};
    for (int i = 0; i < 4; ++i) {
        auto* shape = new QFrame(card_);
        shape->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        shape->setFixedSize(40, 26);
        auto* label = new platform::ClickLabel(QStringLiteral("Label%1").arg(63 + i), QString::fromLatin1(texts[i]), shape,
                                               platform::ClickLabel::Hover::None);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color:black;font-weight:bold;background:transparent;"));
        (new QHBoxLayout(shape))->setContentsMargins(0, 0, 0, 0);
        shape->layout()->addWidget(label);
        shape->installEventFilter(this);
        label->installEventFilter(this);
        *shapes[i] = shape;
        *labels[i] = label;
        period->addWidget(shape);
    }
    period->addStretch(1);
    v->addLayout(period);
    connect(Label63, &platform::ClickLabel::clicked, this, &FreeTradingChart::Label63Click);
    connect(Label64, &platform::ClickLabel::clicked, this, &FreeTradingChart::Label64Click);
    connect(Label65, &platform::ClickLabel::clicked, this, &FreeTradingChart::Label65Click);
    connect(Label66, &platform::ClickLabel::clicked, this, &FreeTradingChart::Label66Click);
    markInterval(form_.TimeInterval);
    // Indicators
    v->addWidget(caption(QStringLiteral("Indicators")));
    auto* grid = new QGridLayout;
    // Indexed by layer number less one: layer 2 becomes CheckBox5 and layer 12 becomes CheckBox3.
    // The numbers 2, 4 and 15 are left out because the price and cursor boxes below use them.
    const int boxNumbers[] = {1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 3};
    int row = 0;
    for (const layers::LayerLook& s : layers::table()) {
        auto* box = new QCheckBox(s.caption, card_);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(boxNumbers[s.number - 1]));
        boxes_[static_cast<size_t>(s.number)] = box;
        grid->addWidget(box, row / 2, row % 2);
        ++row;
        const int n = s.number;
        connect(box, &QCheckBox::toggled, this, [this, n] { layerBoxClick(n); });
    }
    v->addLayout(grid);
    CheckBox2 = new QCheckBox(QStringLiteral("ASK price"), card_);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox4 = new QCheckBox(QStringLiteral("BID price"), card_);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    CheckBox15 = new QCheckBox(QStringLiteral("Active chart cursor"), card_);
    CheckBox15->setObjectName(QStringLiteral("CheckBox15"));
    // Ticked before the signals are connected, so the handlers do not run during building.
    CheckBox2->setChecked(true);
    CheckBox4->setChecked(true);
    auto* price = new QHBoxLayout;
    price->addWidget(CheckBox2);
    price->addWidget(CheckBox4);
    v->addLayout(price);
    v->addWidget(CheckBox15);
    v->addStretch(1);
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        graphs_[QStringLiteral("Ask")]->setVisible(on);
        replot();
    });
    connect(CheckBox4, &QCheckBox::toggled, this, [this](bool on) {
        graphs_[QStringLiteral("Bid")]->setVisible(on);
        replot();
    });
    connect(CheckBox15, &QCheckBox::toggled, this, [this](bool on) {
        if (on) return;
        for (auto& list : marks_)
            for (auto& m : list) m.setVisible(false);
        replot();
    });
}

QCheckBox* FreeTradingChart::layerBox(int n) const {
    return n >= 1 && n <= layers::kCount ? boxes_[static_cast<size_t>(n)] : nullptr;
}

QCPAxisRect* FreeTradingChart::paneOf(int layer) const {
    // A number outside 1 to kCount, such as the 0 used by drawLoose and the wheel steps, means the
    // price pane.
    return layer >= 1 && layer <= layers::kCount ? panes_[static_cast<size_t>(layer)] : DBChart1->pricePane();
}

QCPAxis* FreeTradingChart::valueAxisOf(int layer) const {
    QCPAxisRect* pane = paneOf(layer);
    // The price pane scales on its left axis and the added panes on their right one, so an overlay
    // layer shares the price scale.
    return pane == DBChart1->pricePane() ? pane->axis(QCPAxis::atLeft) : pane->axis(QCPAxis::atRight);
}

const chart::CandleChart::Mark& FreeTradingChart::mark(int layer, int which) const {
    // The layer is clamped but which is not: it must be 0, or for Bollinger 0 or 1.
    return marks_[static_cast<size_t>(std::clamp(layer, 1, layers::kCount))].at(which);
}

int FreeTradingChart::pointsPerPage() const { return std::max(1, form_.DBChart1.maxPointsPerPage); }

void FreeTradingChart::applyPlacement() {
    placePanes();
    replot();
}

void FreeTradingChart::replot() {
    plot::replot(DBChart1);
}

bool FreeTradingChart::eventFilter(QObject* watched, QEvent* e) {
    // Only entering and leaving matter here. The result comes from the base class on both paths,
    // so the watched widgets still get their events, clicks included.
    if (e->type() != QEvent::Enter && e->type() != QEvent::Leave) return QObject::eventFilter(watched, e);
    const bool in = e->type() == QEvent::Enter;
    const QString border = in ? QStringLiteral("white") : QStringLiteral("black");
    for (QFrame* shape : {Shape1, Shape2, Shape3, Shape4}) {
        if (watched != shape && watched != shape->findChild<QLabel*>()) continue;
        // The border is kept as a property beside the fill, because a style sheet is replaced
        // whole: markInterval can then recolour a button under the mouse without losing its white
        // border, and this code can redraw the border without losing the yellow.
        shape->setProperty("outline", border);
        const QString fill = shape->property("fill").toString();
        shape->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:6px;}")
                                 .arg(shape->objectName(), fill, border));
    }
    for (QLabel* l : {static_cast<QLabel*>(Label90), static_cast<QLabel*>(Label91)})
        if (watched == l)
            l->setStyleSheet(QStringLiteral("color:white;border:1px solid %1;border-radius:4px;").arg(border));
    return QObject::eventFilter(watched, e);
}

void FreeTradingChart::markInterval(const QString& interval) {
    QFrame* shapes[] = {Shape1, Shape2, Shape3, Shape4};
    for (int i = 0; i < 4; ++i) {
        // The match is exact, so an interval that is none of the four periods leaves every button
        // silver.
        const QString fill = periodOf(i) == interval ? QStringLiteral("yellow") : kPeriodSilver.name();
        shapes[i]->setProperty("fill", fill);
        const QString border = shapes[i]->property("outline").toString();
        shapes[i]->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:6px;}")
                                     .arg(shapes[i]->objectName(), fill, border.isEmpty() ? QStringLiteral("black") : border));
    }
}

// ============================================================================ candles

void FreeTradingChart::Fill_Candles(const QString& MarketSymbol, const QString& candleInterval, const QString& candleType) {
    // 1
    DBChart1->setTitle(form_.MarketName.toUpper());
    // 2: a read of the desk's candles like its timer's (no answer of an
    // older read replaces what it shows).
    const QString figure = trading::candlesFigure(MarketSymbol, candleInterval);
    // Both lambdas refer to this call's arguments and to figure, so they are valid only while the
    // call runs. readCandles, whose work is done off the window thread, captures copies instead.
    workers::readAtOnce<std::optional<TCandles>>(
        &form_, {figure},
        [&]() -> std::optional<TCandles> {
            TQuillmontApi api;
            const TCandles list = api.GetRecentCandles(MarketSymbol, candleInterval, candleType);
            // An empty optional marks a failed read, which showCandles must tell apart from an
            // answer with no candles.
            if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
            return list;
        },
        [&](std::optional<TCandles>& candles, const workers::Fresh& fresh) {
            if (fresh(figure)) showCandles(MarketSymbol, candleInterval, candles);
        });
}

void FreeTradingChart::showCandles(const QString& market, const QString& candleInterval,
                                   const std::optional<TCandles>& answer) {
    // The read is named by upper-cased market and interval, for example BTC-USD HOUR_1.
    // ChangeTimeInterval builds the name the same way and has to, or the answer would not match
    // the choice made there.
    const CandleRead read = ReadCandleAnswer(answer, candleInterval, pointsPerPage(), true, CandleKey::Position);
    switch (reads_.take(market.toUpper() + QLatin1Char(' ') + candleInterval, read.answer, CandlesNote)) {
    case CandleChartState::Step::Draw:
        drawLoose(read.candles);
        // The price lines end at the last candle's key, so they are laid again after the candles
        // change.
        drawPriceLines();
        break;
    case CandleChartState::Step::Clear: drawLoose({}); break;
    case CandleChartState::Step::Keep: break;
    }
    DBChart1->setCurrent(reads_.current());
}

void FreeTradingChart::drawCandles(const TCandles& list, const QString& candleInterval) {
    // Goes past reads_: the recorded read and the title's mark stay as they were, and the price
    // lines are not laid again.
    drawLoose(ReadCandles(list, candleInterval, pointsPerPage(), true, CandleKey::Position));
}

void FreeTradingChart::drawLoose(const LooseCandles& loose) {
    // The order counts: recompute reads both series, priceRange reads the overlays it computed,
    // and rangePanes reads view_. An empty list still runs recompute, so the indicator graphs do
    // not keep the lines of the former candles.
    Series1->clear();
    Series4->clear();
    if (loose.candles.isEmpty()) {
        recompute();
        view_ = {};
        DBChart1->setKeyRange(0, 0);
        DBChart1->setLabels({});
        showFigures(false);
        replot();
        return;
    }
    // 3, 4
    QVector<chart::Candle> candles;
    QVector<chart::Bar> bars;
    // A candle with open 0 is left out but its volume bar stays, so the two series can differ in
    // length: five candles with the third at open 0 give four candles and up to five bars. Hence
    // volumes are found by key later, not by index.
    for (qsizetype i = 0; i < loose.candles.size(); ++i) {
        const CandlePoint& p = loose.candles[i];
        if (p.open != 0) candles.append({p.time, p.open, p.high, p.low, p.close, p.label, p.colour});
        if (i < loose.volumes.size()) {
            const VolumePoint& b = loose.volumes[i];
            bars.append({b.time, b.volume, b.label, b.colour});
        }
    }
    Series1->setPoints(candles);
    Series4->setPoints(bars);
    // 5
    recompute();
    showFigures(Series1->count() > 0);
    if (Series1->count() == 0) {
        view_ = {};
        replot();
        return;
    }
    // 6: from the first candle of the page shown before the fill to the last.
    const int count = Series1->count();
    // page_ still names the page of the previous fill, and the price range starts there and runs
    // to the newest candle. It has to be read before the next step moves page_ to the last page.
    const Window before = chart::pageWindow(count, pointsPerPage(), page_);
    const chart::Extremes range = priceRange(before.first, count - 1, false);
    // 7
    page_ = chart::pageCount(count, pointsPerPage()) - 1;
    setView(chart::lastPageWindow(count, pointsPerPage()));
    // valueAxisOf(0) is the price axis. With nothing found, or a low that is not finite, it keeps
    // its old range.
    if (range.found && std::isfinite(range.low)) valueAxisOf(0)->setRange(range.low, range.high);
    // 8, 9
    rangePanes();
    replot();
}

void FreeTradingChart::showFigures(bool drawn) {
    // The value axes' figures and the price lines belong to the candles
    // drawn: an empty chart shows none of a market drawn before.
    for (const layers::LayerLook& s : layers::table()) valueAxisOf(s.number)->setTickLabels(drawn);
    // priceLines_ itself is kept when the graphs are emptied, so drawPriceLines can lay the same
    // prices again once candles are back.
    if (drawn) return;
    for (const char* line : {"Ask", "Bid", "AVG Price", "AVG Price point"})
        graphs_[QString::fromLatin1(line)]->data()->clear();
}

void FreeTradingChart::showNoMarket() {
    // Both reads_ and priceLines_ are reset, so neither the last read nor the last prices of the
    // former market can come back with a later draw.
    reads_.reset(CandlesNote);
    priceLines_.reset();
    DBChart1->setTitle(QString());
    DBChart1->setCurrent(true);
    drawLoose({});
}

void FreeTradingChart::setView(Window w) {
    // An empty window is stored too, as the sign for the wheel steps and rangePanes to do nothing.
    // Otherwise its indices must lie within Series1, whose keys give the visible range.
    view_ = w;
    if (w.empty() || Series1->count() == 0) return;
    const auto& p = Series1->points();
    DBChart1->setKeyRange(p[w.first].key, p[w.last].key);
    DBChart1->setLabels(p);
}

chart::Extremes FreeTradingChart::priceRange(int first, int last, bool startAtClose) const {
    chart::Extremes e;
    const auto& p = Series1->points();
    if (p.isEmpty()) return e;
    // Indices out of range are pulled in rather than refused: with 310 candles, 279 to 400 becomes
    // 279 to 309, and a last below first becomes a single candle.
    first = std::clamp(first, 0, int(p.size()) - 1);
    last = std::clamp(last, first, int(p.size()) - 1);
    if (startAtClose) e.add(p[first].close);
    // The Alligator and Bollinger lines count whether or not their layers are shown, so ticking
    // one needs no new price scale. Ask and bid do not count, and a price beyond the candles can
    // lie outside the axis.
    const indicators::Line* overlays[] = {&computed_.alligator.jaw, &computed_.alligator.teeth, &computed_.alligator.lips,
                                          &computed_.bollinger.upper, &computed_.bollinger.lower};
    for (int i = first; i <= last; ++i) {
        e.add(p[i].high);
        e.add(p[i].low);
        for (const indicators::Line* l : overlays)
            if (l->has(i)) e.add(l->values[static_cast<size_t>(i)], true);
    }
    return e;
}

void FreeTradingChart::recompute() {
    // Every indicator is computed here whatever is ticked, so showing a layer is only a matter of
    // visibility. The lines are indexed like Series1, which priceRange and the mouse read-out rely
    // on.
    const auto& p = Series1->points();
    indicators::Ohlcv d;
    QVector<double> keys;
    for (const chart::Candle& c : p) {
        d.open.push_back(c.open);
        d.high.push_back(c.high);
        d.low.push_back(c.low);
        d.close.push_back(c.close);
        keys << c.key;
        // Volumes from the volume bars at the candle's position.
        const Window w = Series4->indicesIn(c.key - 1e-9, c.key + 1e-9);
        // A candle without a bar gets volume 0, which keeps the five columns the same length. The
        // search above allows 1e-9 either side because keys are doubles.
        d.volume.push_back(w.empty() ? 0 : Series4->points()[w.first].value);
    }
    Computed& k = computed_;
    k.ac = indicators::acceleratorOscillator(d);
    k.ao = indicators::awesomeOscillator(d);
    k.adx = indicators::adx(d);
    k.alligator = indicators::alligator(d);
    k.bollinger = indicators::bollinger(d);
    k.cci = indicators::cci(d);
    k.macd = indicators::macd(d);
    // The MFI layer's graph and mark show the Chaikin money flow computed here.
    k.mfi = indicators::chaikinMoneyFlow(d);
    k.obv = indicators::onBalanceVolume(d);
    k.rsi = indicators::rsi(d);
    k.rvi = indicators::rvi(d);
    auto set = [&](const char* name, const indicators::Line& l) {
        chart::setLinePoints(graphs_[QString::fromLatin1(name)], keys, QVector<double>(l.values.begin(), l.values.end()));
    };
    set("AD", k.ac);
    set("ADX", k.adx.adx);
    set("ADX down", k.adx.minusDi);
    set("ADX up", k.adx.plusDi);
    set("Jaw", k.alligator.jaw);
    set("Teeth", k.alligator.teeth);
    set("Lips", k.alligator.lips);
    set("Awesome Oscillator", k.ao);
    set("Bollinger upper", k.bollinger.upper);
    set("Bollinger lower", k.bollinger.lower);
    set("CCI", k.cci);
    set("MACD", k.macd.macd);
    set("MACD signal", k.macd.signal);
    set("MACD histogram", k.macd.histogram);
    set("MFI", k.mfi);
    set("On Balance Volume", k.obv);
    set("RSI", k.rsi);
    set("RVI", k.rvi.rvi);
    set("RVI signal", k.rvi.signal);
}

// The graphs of a layer.
static QStringList graphsOf(int n) {
    // Volume falls to the empty default because it is a bar series, not a graph; showLayer and
    // rangePane treat it on their own. The AC layer's graph goes by the name AD.
    switch (n) {
    case layers::AC: return {QStringLiteral("AD")};
    case layers::ADX: return {QStringLiteral("ADX"), QStringLiteral("ADX down"), QStringLiteral("ADX up")};
    case layers::Alligator: return {QStringLiteral("Jaw"), QStringLiteral("Teeth"), QStringLiteral("Lips")};
    case layers::AO: return {QStringLiteral("Awesome Oscillator")};
    case layers::Bollinger: return {QStringLiteral("Bollinger upper"), QStringLiteral("Bollinger lower")};
    case layers::CCI: return {QStringLiteral("CCI")};
    case layers::MACD: return {QStringLiteral("MACD"), QStringLiteral("MACD signal"), QStringLiteral("MACD histogram")};
    case layers::MFI: return {QStringLiteral("MFI")};
    case layers::OBV: return {QStringLiteral("On Balance Volume")};
    case layers::RSI: return {QStringLiteral("RSI")};
    case layers::RVI: return {QStringLiteral("RVI"), QStringLiteral("RVI signal")};
    default: return {};
    }
}

void FreeTradingChart::rangePane(int n, double firstKey, double lastKey, bool volumeFromZero) {
    QCPAxis* axis = valueAxisOf(n);
    chart::Extremes e;
    if (n == layers::Volume) {
        if (volumeFromZero) e.add(0);
        const Window w = Series4->indicesIn(firstKey, lastKey);
        for (int i = w.first; i <= w.last; ++i) e.add(Series4->points()[i].value);
    } else {
        for (const QString& g : graphsOf(n)) {
            const chart::Extremes x = chart::graphExtremes(graphs_.value(g), firstKey, lastKey);
            if (x.found) {
                e.add(x.low);
                e.add(x.high);
            }
        }
    }
    // With no value in the key range the axis keeps its former range.
    if (!e.found) return;
    double lo = e.low, hi = e.high;
    // A flat line would give a range of no height: 50 to 50 becomes 49 to 51.
    if (lo == hi) {
        lo -= 1;
        hi += 1;
    }
    axis->setRange(lo, hi);
}

void FreeTradingChart::rangePanes() {
    if (view_.empty()) return;
    const auto& p = Series1->points();
    const double a = p[view_.first].key, b = p[view_.last].key;
    for (const layers::LayerLook& s : layers::table()) {
        // Overlays sit on the price axis, which is ranged from priceRange; fitting that axis to
        // one overlay could push candles out of sight. Unticked layers are left until they are
        // shown, when Load_Layouts ranges them.
        if (s.overlay || !boxes_[static_cast<size_t>(s.number)]->isChecked()) continue;
        rangePane(s.number, a, b, true);
    }
}

// ============================================================================ interval, kind, zoom

void FreeTradingChart::refreshMarkets() {
    // The list keeps the desk's market selected (or selects anew, as a
    // refresh does); the chart is for the list's current row, which is the
    // desk's market. Read off the window thread: a period is no choice of a market.
    form_.startListRead(TForm77::Start::Anew);
}

void FreeTradingChart::readCandles() {
    // Market and interval are copied here, on the window thread, because the work below must not
    // touch the form while it runs elsewhere.
    const QString market = form_.marketBaseCurrency.toLower() + QLatin1Char('-') + form_.marketQuoteCurrency.toLower();
    const QString interval = form_.TimeInterval;
    DBChart1->setTitle(form_.MarketName.toUpper());
    form_.candlesRead_->start<std::optional<TCandles>>(
        {trading::candlesFigure(market, interval)},
        [market, interval]() -> std::optional<TCandles> {
            TQuillmontApi api;
            const TCandles list = api.GetRecentCandles(market, interval, QStringLiteral("TRADE"));
            if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
            return list;
        },
        [this, market, interval](std::optional<TCandles>& candles, const workers::Fresh& fresh) {
            // Only while the desk shows that market at that period, and what
            // no newer read showed.
            if (!fresh.any() || form_.TimeInterval != interval || !form_.Ticket->shownMarket().chosen() ||
                form_.MarketName.compare(market, Qt::CaseInsensitive) != 0)
                return;
            // An answer for MINUTE_5 that arrives after a switch to HOUR_1 never gets here,
            // because TimeInterval no longer matches.
            showCandles(market, interval, candles);
        });
}

void FreeTradingChart::ChangeTimeInterval(const QString& interval) {
    // Another period is no choice of a market: the list, the candles and the
    // prices are read off the window thread; the chart shows the period's
    // candles when they answer.
    refreshMarkets();
    // Set before readCandles, which takes the period from the form; answers still on their way for
    // the former period are checked against it and dropped.
    form_.TimeInterval = interval;
    if (!form_.Ticket->shownMarket().chosen()) return showNoMarket();  // nothing to read the candles of
    // Until then the candles of another period are none of this one: the
    // chart shows no candle, its title marked as not current.
    const QString market = form_.marketBaseCurrency.toLower() + QLatin1Char('-') + form_.marketQuoteCurrency.toLower();
    if (reads_.choose(market.toUpper() + QLatin1Char(' ') + interval, CandlesNote)) {
        drawLoose({});
        DBChart1->setCurrent(false);
    }
    readCandles();
    form_.startPricesRead(TForm77::Start::Anew);
}

void FreeTradingChart::Label63Click() {
    // ChangeTimeInterval leaves the buttons alone, so each of the four handlers marks its own
    // first; code that changes the period another way has to call markInterval itself.
    markInterval(periodOf(0));
    ChangeTimeInterval(periodOf(0));
}
void FreeTradingChart::Label64Click() {
    markInterval(periodOf(1));
    ChangeTimeInterval(periodOf(1));
}
void FreeTradingChart::Label65Click() {
    markInterval(periodOf(2));
    ChangeTimeInterval(periodOf(2));
}
void FreeTradingChart::Label66Click() {
    markInterval(periodOf(3));
    ChangeTimeInterval(periodOf(3));
}

void FreeTradingChart::Label90Click() {
    // No signal of the combo box is connected, so the label has to be updated and ComboBox5Change
    // called by hand after each step.
    ComboBox5->setCurrentIndex(chart::stepKind(ComboBox5->currentIndex(), -1, ComboBox5->count()));
    Label92->setText(ComboBox5->currentText());
    ComboBox5Change();
}

void FreeTradingChart::Label91Clic() {
    ComboBox5->setCurrentIndex(chart::stepKind(ComboBox5->currentIndex(), +1, ComboBox5->count()));
    Label92->setText(ComboBox5->currentText());
    ComboBox5Change();
}

// The names in the combo box must stand in the order of CandleStyle, since the index is cast to
// it. The clamp turns -1, Qt's index for no selection, into 0.
void FreeTradingChart::ComboBox5Change() {
    // The candles drawn take the kind at once; they are read again off the
    // window thread.
    Series1->setStyle(static_cast<chart::CandleStyle>(std::clamp(ComboBox5->currentIndex(), 0, 3)));
    if (!form_.Ticket->shownMarket().chosen()) return showNoMarket();
    readCandles();
    form_.startPricesRead(TForm77::Start::Anew);
}

// One wheel step: only while no other runs; a failing step keeps the ranges set so far.
static void wheelStep(TForm77& form, const std::function<void()>& step) {
    // Working keeps a second step from starting inside the first. The catch lets the flag be
    // cleared after a failure too; left set, it would stop the wheel.
    if (form.Working) return;
    form.Working = true;
    try {
        step();
    } catch (...) {
    }
    form.Working = false;
}

void FreeTradingChart::MouseWheelUp() {
    wheelStep(form_, [this] {
        if (view_.empty()) return;
        const auto& p = Series1->points();
        const Window w = chart::wheelUp(view_);
        const Window vol = Series4->indicesIn(p[w.first].key, p[w.last].key);
        // For a window of 279 to 309 the slider runs from 10 to 279 and stands at 279. For 0 to 20
        // both ends are 10, and QSlider holds the value 0 at 10.
        TrackBar1->setRange(10, std::max(10, w.last - 30));
        TrackBar1->setValue(w.first);
        const chart::Extremes r = priceRange(w.first, w.last, true);
        if (r.found && std::isfinite(r.low)) valueAxisOf(0)->setRange(r.low, r.high);
        // view_ has to change before rangePanes, which takes its keys from it. page_ stays as it
        // is, and the next fill drops the zoom by showing the last page again.
        setView(w);
        if (boxes_[layers::Volume]->isChecked() && !vol.empty()) rangePane(layers::Volume, p[w.first].key, p[w.last].key, true);
        rangePanes();
        replot();
    });
}

void FreeTradingChart::MouseWheelDown() {
    wheelStep(form_, [this] {
        if (view_.empty()) return;
        const Window w = chart::wheelDown(view_);
        TrackBar1->setRange(10, std::max(10, w.last - 30));
        TrackBar1->setValue(w.first);
        const chart::Extremes r = priceRange(w.first, w.last, true);
        if (r.found && std::isfinite(r.low)) valueAxisOf(0)->setRange(r.low, r.high);
        setView(w);
        rangePanes();
        replot();
    });
}

// ============================================================================ layers

void FreeTradingChart::Fill_Layouts() {
    db::Database& db = form_.database();
    if (db.CheckConnection() != 1) return;
    QMap<int, ChartLayer> stored;
    try {
        stored = readChartLayers(db.CON_4, investor::investorKey(ProgramState::current().Investor.get()));
    } catch (const db::DbError&) {
        return;  // the layers keep their last read values
    }
    // Cleared only after the read succeeded. An Axis_Index of -1 stands for a layer with no stored
    // row, which Load_Layouts switches off.
    for (int n = form_.TA_Indicator_Count; n >= 1; --n) Layouts[static_cast<size_t>(n)] = RLayout{QStringLiteral("false"), -1};
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // Rows numbered outside 1 to TA_Indicator_Count, or above 50, are passed over so they
        // cannot write beyond the layers in use.
        if (it.key() < 1 || it.key() > form_.TA_Indicator_Count || it.key() > 50) continue;
        Layouts[static_cast<size_t>(it.key())] =
            RLayout{it->visible ? QStringLiteral("true") : QStringLiteral("false"), it->axisIndex};
    }
}

void FreeTradingChart::showLayer(int n, bool on) {
    for (const QString& g : graphsOf(n)) graphs_[g]->setVisible(on);
    if (n == layers::Volume) Series4->setVisible(on);
}

void FreeTradingChart::Load_Layouts() {
    // setChecked below emits toggled when a box changes, which runs layerBoxClick and, with
    // CheckBox_Pom set, leads back here. applying_ ends that nested call at once, so the panes are
    // laid once, after the boxes are set.
    if (applying_) return;
    applying_ = true;
    const int count = std::min(form_.TA_Indicator_Count, layers::kCount);
    for (int n = 1; n <= count; ++n) {
        const RLayout& l = Layouts[static_cast<size_t>(n)];
        QCheckBox* box = boxes_[static_cast<size_t>(n)];
        if (l.Axis_Index == -1) {
            // No stored row: off, and nothing is stored for it (a box left
            // ticked by an earlier investor would show a layer this one never chose).
            const QSignalBlocker quiet(box);
            box->setChecked(false);
            showLayer(n, false);
            continue;
        }
        const bool on = l.visible == QLatin1String("true");
        box->setChecked(on);
        showLayer(n, on);
    }
    const layers::PaneLayout layout = placePanes();
    // Pane ranges over the visible points.
    if (!view_.empty()) {
        const auto& p = Series1->points();
        // Passing false fits the Volume axis to the visible volumes alone, where rangePanes makes
        // it include zero.
        for (const layers::PaneSlot& s : layout.panes) rangePane(s.layer, p[view_.first].key, p[view_.last].key, false);
    }
    applying_ = false;
    replot();
}

layers::PaneLayout FreeTradingChart::placePanes() {
    const int count = std::min(form_.TA_Indicator_Count, layers::kCount);
    // Layouts decides which panes appear, not the boxes, so an entry must be updated before this
    // runs.
    const layers::PaneLayout layout = layers::layoutPanes(
        [&](int n) { return n <= count && Layouts[static_cast<size_t>(n)].visible == QLatin1String("true"); },
        form_.DBChart1.leftAxisStartPercent);
    QList<chart::PanePlace> places;
    for (const layers::PaneSlot& s : layout.panes) places << chart::PanePlace{paneOf(s.layer), s.start, s.end};
    DBChart1->placePanes(layout.priceStart, layout.priceEnd, places);
    return layout;
}

void FreeTradingChart::layerBoxClick(int n) {
    const layers::LayerLook& s = layers::look(n);
    form_.TA_Indicator = n;
    form_.Axis_Index = s.axisIndex;
    RLayout& l = Layouts[static_cast<size_t>(n)];
    l.Axis_Index = s.axisIndex;
    const bool on = boxes_[static_cast<size_t>(n)]->isChecked();
    // The layer shows at once; its row is stored off the window thread.
    // Offline the toggle goes on unstored; a store that failed takes the
    // toggle back (the layer and its box as they were, unless they show
    // otherwise by now: read again at a new showing) and says why.
    form_.Set_Layout_Visible(n, on, s.axisIndex, [this, n, on](LayerStoreStatus status, const QString& error) {
        if (status != LayerStoreStatus::Failed) return;
        RLayout& back = Layouts[static_cast<size_t>(n)];
        if (back.visible == (on ? QStringLiteral("true") : QStringLiteral("false"))) {
            back.visible = on ? QStringLiteral("false") : QStringLiteral("true");
            {
                const QSignalBlocker quiet(boxes_[static_cast<size_t>(n)]);
                // Signals are blocked, or setting the box back would run layerBoxClick again and
                // start another store.
                boxes_[static_cast<size_t>(n)]->setChecked(!on);
            }
            for (auto& m : marks_[static_cast<size_t>(n)])
                if (on) m.setVisible(false);
            showLayer(n, !on);
            if (form_.CheckBox_Pom) Load_Layouts();
        }
        platform::ShowError(error);
    });
    l.visible = on ? QStringLiteral("true") : QStringLiteral("false");
    for (auto& m : marks_[static_cast<size_t>(n)]) {
        if (!on) m.setVisible(false);
        // The RVI marker comes back with its last point; the others with the next mouse move.
        else if (n == layers::RVI && !m.point->data()->isEmpty() && CheckBox15->isChecked()) m.setVisible(true);
    }
    // Load_Layouts shows or hides the graphs and lays the panes from the entry set above. Without
    // CheckBox_Pom the choice is recorded but neither is changed here, and during a running
    // Load_Layouts this call returns at once.
    if (form_.CheckBox_Pom) Load_Layouts();
}

// ============================================================================ read-out and prices

void FreeTradingChart::DBChart1MouseMove(const QPointF& at) {
    if (!form_.ChartOnMouse || !CheckBox15->isChecked()) return;
    // 1: the candle under the mouse.
    int c = -1;
    // Candles are keyed by position, so the mouse position is rounded to the nearest whole key:
    // 41.3 means key 41. A key with no candle, or a candle outside view_, leaves c at -1 and no
    // mark is shown.
    const double keyPos = DBChart1->pricePane()->axis(QCPAxis::atBottom)->pixelToCoord(at.x());
    const int nearest = Series1->indexOfKey(std::round(keyPos));
    if (nearest >= 0 && std::fabs(keyPos - std::round(keyPos)) <= 0.5 && nearest >= view_.first && nearest <= view_.last)
        c = nearest;
    // 2
    for (auto& list : marks_)
        for (auto& m : list) m.setVisible(false);
    // 3
    if (c >= 0) {
        const double key = Series1->points()[c].key;
        const Computed& k = computed_;
        for (const layers::LayerLook& s : layers::table()) {
            if (!boxes_[static_cast<size_t>(s.number)]->isChecked()) continue;
            // A layer's first leadIn candles carry no mark: with a lead-in of 14, candle 13 gives
            // -1 and is skipped, and candle 14 is the first shown.
            if (c - s.leadIn < 0) continue;
            QList<double> values;
            // Where a layer has several lines one stands for it, such as the jaw for Alligator and
            // the signal line for MACD; only Bollinger shows two.
            switch (s.number) {
            case layers::AC: values << k.ac.values[size_t(c)]; break;
            case layers::ADX: values << k.adx.adx.values[size_t(c)]; break;
            case layers::Alligator: values << k.alligator.jaw.values[size_t(c)]; break;
            case layers::AO: values << k.ao.values[size_t(c)]; break;
            case layers::Bollinger: values << k.bollinger.upper.values[size_t(c)] << k.bollinger.lower.values[size_t(c)]; break;
            case layers::CCI: values << k.cci.values[size_t(c)]; break;
            case layers::MACD: values << k.macd.signal.values[size_t(c)]; break;
            case layers::MFI: values << k.mfi.values[size_t(c)]; break;
            case layers::OBV: values << k.obv.values[size_t(c)]; break;
            case layers::RSI: values << k.rsi.values[size_t(c)]; break;
            case layers::RVI: values << k.rvi.rvi.values[size_t(c)]; break;
            case layers::Volume: {
                const Window w = Series4->indicesIn(key - 1e-9, key + 1e-9);
                if (!w.empty()) values << Series4->points()[w.first].value;
                break;
            }
            }
            auto& list = marks_[static_cast<size_t>(s.number)];
            for (int i = 0; i < values.size() && i < list.size(); ++i) {
                // NaN means there is no figure to show at this candle; the mark stays hidden from
                // the step above.
                if (std::isnan(values[i])) continue;
                DBChart1->moveMark(list[i], valueAxisOf(s.number));
                chart::CandleChart::setMark(list[i], key, values[i], chart::groupedNumber(values[i], s.decimals));
            }
        }
    }
    // Runs with no candle under the mouse too, so the marks hidden above disappear from the
    // screen.
    DBChart1->replotMarks();
}

void FreeTradingChart::clearAskBid() {
    priceLines_.reset();
    drawPriceLines();
}

void FreeTradingChart::setAskBid(double ask, double bid) {
    // The pair is kept even while the chart is empty, so showCandles can draw the lines when the
    // candles arrive.
    priceLines_ = std::make_pair(ask, bid);
    drawPriceLines();
}

void FreeTradingChart::drawPriceLines() {
    for (const char* line : {"Ask", "Bid", "AVG Price", "AVG Price point"})
        graphs_[QString::fromLatin1(line)]->data()->clear();
    // The lines span the candles drawn: none over an empty chart (a period
    // whose candles are still read), drawn once they are.
    if (!priceLines_ || Series1->count() == 0) {
        replot();
        return;
    }
    const auto [ask, bid] = *priceLines_;
    const double lastKey = Series1->points().last().key;
    // Ask 102 and bid 100 give 101, the level of the dashed line and of the disc at the last
    // candle.
    const double avg = RoundTo((bid + ask) / 2, -12);
    // Keys are positions counted from 0, so the lines run from the start of the chart to the last
    // candle. The true tells QCustomPlot that the points are already in key order, which holds
    // because lastKey is not below 0.
    graphs_[QStringLiteral("Ask")]->data()->set({QCPGraphData(0, ask), QCPGraphData(lastKey, ask)}, true);
    graphs_[QStringLiteral("Bid")]->data()->set({QCPGraphData(0, bid), QCPGraphData(lastKey, bid)}, true);
    graphs_[QStringLiteral("AVG Price")]->data()->set({QCPGraphData(0, avg), QCPGraphData(lastKey, avg)}, true);
    graphs_[QStringLiteral("AVG Price point")]->data()->set({QCPGraphData(lastKey, avg)}, true);
    replot();
}
