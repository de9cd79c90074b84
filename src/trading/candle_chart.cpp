/*
 * Draws candles, bars and lines on a QCustomPlot whose price pane and extra panes are stacked by
 * percent of the height and share one key range. Callers give the series points sorted by key,
 * choose a window of indices with the paging functions, and set the key range before the labels,
 * which are picked from it. During layout the chart measures its panes and tells the tickers how
 * many labels fit and how far they must stay from the edges. Value marks sit on a separate layer,
 * so they can move without a full redraw.
 */
#include "trading/candle_chart.h"
#include "core/plot_refresh.h"
#include "platform/read_state.h"

#include <QResizeEvent>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace chart {

// Uses the fewest decimals that write the step exactly, so neighbouring ticks get different texts.
// A step of 0.25 scales to 2.5 and then 25, which is whole, so 1.5 prints as "1.50". A zero or
// non-finite step gives no decimals, and the search ends at 12.
QString plainAxisLabel(double value, double step) {
    step = std::fabs(step);
    int decimals = 0;
    if (std::isfinite(step) && step > 0) {
        for (; decimals < 12; ++decimals) {
            const double scaled = step * std::pow(10.0, decimals);
            // The tolerance is relative because a decimal step times a power of ten is rarely an
            // exact whole number in binary.
            if (scaled >= 1 && std::fabs(scaled - std::round(scaled)) < 1e-6 * scaled) break;
        }
    }
    if (!std::isfinite(value)) return QString();
    QString text = QString::number(value, 'f', decimals);
    // A tick at zero may come out as "-0.000": print it unsigned.
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).count(QLatin1Char('0')) + text.count(QLatin1Char('.')) == text.size() - 1)
        text.remove(0, 1);
    return text;
}

namespace {

// The next step of the 1, 2, 5 ladder above `step`.
double nextNiceStep(double step) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / magnitude;
    // The limits lie between the ladder's own 1, 2 and 5, so a small rounding error in the
    // mantissa does not change the choice. A step of 0.2 goes to 0.5, and 0.5 goes to 1.
    if (mantissa < 1.5) return 2 * magnitude;
    if (mantissa < 3.5) return 5 * magnitude;
    return 10 * magnitude;
}

// The step of the 1, 2, 5 ladder at or below `size`.
double niceStepBelow(double size) {
    // `size` must be above zero for the logarithm. For 0.34 the magnitude is 0.1 and the mantissa
    // 3.4, which gives 0.2.
    const double magnitude = std::pow(10.0, std::floor(std::log10(size)));
    const double mantissa = size / magnitude;
    return (mantissa >= 5 ? 5 : mantissa >= 2 ? 2 : 1) * magnitude;
}

// The ticks of `ticks` no nearer to either end of `range` than `edge` (a
// fraction of the range).
QVector<double> ticksInside(const QVector<double>& ticks, const QCPRange& range, double edge, double* low, double* high) {
    // An edge of 0.5 makes both limits meet in the middle of the range.
    const double margin = range.size() * edge;
    *low = range.lower + margin;
    *high = range.upper - margin;
    QVector<double> kept;
    // The tiny relative tolerance keeps a tick that belongs exactly on a limit but was shifted by
    // rounding.
    for (double t : ticks)
        if (t >= *low - 1e-12 * std::fabs(t) && t <= *high + 1e-12 * std::fabs(t)) kept << t;
    return kept;
}

}  // namespace

// The result tells fitPaneAxes whether a second layout pass is needed, so an edge that differs by
// less than 1e-9 counts as unchanged.
bool PlainTicker::setLimits(int maxTicks, double edge) {
    if (maxTicks == maxTicks_ && std::fabs(edge - edge_) < 1e-9) return false;
    maxTicks_ = maxTicks;
    edge_ = edge;
    return true;
}

double PlainTicker::getTickStep(const QCPRange& range) {
    // The step is kept in a member because getTickLabel takes its number of decimals from it.
    step_ = QCPAxisTicker::getTickStep(range);
    const double usable = range.size() * std::max(0.0, 1 - 2 * edge_);
    if (maxTicks_ > 0 && std::isfinite(step_) && step_ > 0) {
        // A stretch of length `usable` holds at most floor(usable / step) + 1 ticks, and the step
        // climbs until that fits. With range 0 to 10, edge 0.1 and 3 ticks, usable is 8: step 2
        // could give 5 ticks, step 5 gives 2 and is taken. The guard bounds the loop.
        for (int guard = 0; guard < 64 && std::floor(usable / step_) + 1 > maxTicks_; ++guard) step_ = nextNiceStep(step_);
    }
    return step_;
}

QVector<double> PlainTicker::createTickVector(double tickStep, const QCPRange& range) {
    QVector<double> ticks = QCPAxisTicker::createTickVector(tickStep, range);
    if (edge_ <= 0) return ticks;
    double low = 0, high = 0;
    QVector<double> kept = ticksInside(ticks, range, edge_, &low, &high);
    // A low pane whose steps all fall near its edges gets one label near its middle.
    if (kept.isEmpty() && maxTicks_ > 0 && high >= low && std::isfinite(low) && std::isfinite(high)) {
        const double middle = (low + high) / 2;
        double t = middle;
        if (high > low) {
            // Overwriting step_ gives the lone label decimals that suit its own value. With limits
            // 3.2 and 3.9 the step is 0.5 and the middle 3.55, so the tick lands on 3.5.
            step_ = niceStepBelow(high - low);
            t = std::round(middle / step_) * step_;
            // The step is no larger than the space between the limits, so the nearest multiple can
            // fall outside only through rounding.
            if (t < low || t > high) t = middle;
        }
        kept << t;
    }
    return kept;
}

// The locale and precision passed by the axis are ignored; the decimals follow the step chosen for
// the current ticks.
QString PlainTicker::getTickLabel(double tick, const QLocale&, QChar, int) { return plainAxisLabel(tick, step_); }

bool InsideTicker::setEdge(double edge) {
    if (std::fabs(edge - edge_) < 1e-9) return false;
    edge_ = edge;
    return true;
}

QVector<double> InsideTicker::createTickVector(double tickStep, const QCPRange& range) {
    const QVector<double> ticks = QCPAxisTicker::createTickVector(tickStep, range);
    if (edge_ <= 0) return ticks;
    double low = 0, high = 0;
    // There is no fallback tick here, so a very low pane may end up without labels.
    return ticksInside(ticks, range, edge_, &low, &high);
}

QStringList candleStyleNames() {
    return {QStringLiteral("CandleStick"), QStringLiteral("CandleBar"), QStringLiteral("OpenClose"), QStringLiteral("Line")};
}

int stepKind(int index, int step, int count) {
    if (count <= 0) return 0;
    // The remainder of a negative number is negative in C++, hence the added count. Index 0 with
    // step -1 and count 4 gives (-1 + 4) % 4 = 3, the last kind.
    return ((index + step) % count + count) % count;
}

// ---- Paging -------------------------------------------------------------------------------

int pageCount(int count, int perPage) {
    if (count <= 0) return 0;
    // A page size of zero or less means that everything is on one page.
    if (perPage <= 0) return 1;
    // Rounds up so that a partly filled last page counts: 120 items at 50 per page give 169 / 50 =
    // 3.
    return (count + perPage - 1) / perPage;
}

Window pageWindow(int count, int perPage, int page) {
    if (count <= 0) return {};
    if (perPage <= 0) return {0, count - 1};
    const int pages = pageCount(count, perPage);
    // A page number out of range goes to the nearest page. With 120 items at 50 per page, page 9
    // becomes page 2 and covers indices 100 to 119, both included.
    page = std::clamp(page, 0, pages - 1);
    return {page * perPage, std::min(count, (page + 1) * perPage) - 1};
}

// For an empty list the page number is -1, but pageWindow returns an empty window before it uses
// it.
Window lastPageWindow(int count, int perPage) { return pageWindow(count, perPage, pageCount(count, perPage) - 1); }

Window wheelUp(Window w) {
    if (w.empty()) return w;
    // Zooms in from the left while the last index stays. 60 to 99 first becomes 70 to 99, then the
    // minimum span of 30 moves it to 69 to 99. In a short list that step can go below zero, which
    // the final max corrects.
    if (w.first < w.last - 10) w.first += 10;
    if (w.last - w.first < 30) w.first = w.last - 30;
    w.first = std::max(w.first, 0);
    return w;
}

Window wheelDown(Window w) {
    if (w.empty()) return w;
    // Zooms out by moving only the left edge: 11 becomes 1, while a first index of 10 or less
    // stays.
    if (w.first > 10) w.first -= 10;
    return w;
}

void Extremes::add(double v, bool ignoreZeroLow) {
    if (std::isnan(v)) return;
    found = true;
    high = std::max(high, v);
    // An ignored zero still sets `found` and can raise `high`, so `found` alone does not mean that
    // `low` was updated.
    if (!(ignoreZeroLow && v == 0)) low = std::min(low, v);
}

// ---- Plottables ---------------------------------------------------------------------------

namespace {

template <class P>
Window keysIn(const QVector<P>& points, double lower, double upper) {
    auto lo = std::lower_bound(points.begin(), points.end(), lower, [](const P& p, double k) { return p.key < k; });
    auto hi = std::upper_bound(points.begin(), points.end(), upper, [](double k, const P& p) { return k < p.key; });
    return {static_cast<int>(lo - points.begin()), static_cast<int>(hi - points.begin()) - 1};
}

}  // namespace

CandleSeries::CandleSeries(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {}

// Nothing is sorted or redrawn here: the points must already be in key order, and the caller
// replots.
void CandleSeries::setPoints(QVector<Candle> points) { points_ = std::move(points); }

int CandleSeries::indexOfKey(double key) const {
    // The small interval finds a key that differs only by rounding; -1 means that no candle has
    // it.
    const Window w = keysIn(points_, key - 1e-9, key + 1e-9);
    return w.empty() ? -1 : w.first;
}

Window CandleSeries::indicesIn(double lower, double upper) const { return keysIn(points_, lower, upper); }

// QCustomPlot reads -1 as "not hit", so clicks do not select the series.
double CandleSeries::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange CandleSeries::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = !points_.isEmpty();
    return foundRange ? QCPRange(points_.first().key, points_.last().key) : QCPRange();
}

QCPRange CandleSeries::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    // The key range asked for is ignored: all candles count, whether visible or not, and NaN
    // values are skipped.
    Extremes e;
    for (const Candle& c : points_) {
        e.add(c.low);
        e.add(c.high);
    }
    foundRange = e.found;
    return foundRange ? QCPRange(e.low, e.high) : QCPRange();
}

void CandleSeries::draw(QCPPainter* painter) {
    QCPAxis* k = keyAxis();
    QCPAxis* v = valueAxis();
    if (!k || !v || points_.isEmpty()) return;
    // One key more on either side keeps candles cut by the pane's border, and lets the line style
    // run on to its next point outside.
    const Window w = indicesIn(k->range().lower - 1, k->range().upper + 1);
    if (w.empty()) return;
    applyDefaultAntialiasingHint(painter);
    const double half = width_ / 2;
    if (style_ == CandleStyle::Line) {
        QPolygonF line;
        for (int i = w.first; i <= w.last; ++i) line << coordsToPixels(points_[i].key, points_[i].close);
        painter->setPen(QPen(QColor(55, 191, 189), 2));
        painter->drawPolyline(line);
        return;
    }
    for (int i = w.first; i <= w.last; ++i) {
        const Candle& c = points_[i];
        // The wick goes first so that the body painted below covers its middle. CandleBar draws a
        // high-low line with the open on the left and the close on the right, then skips the body;
        // OpenClose draws the body alone.
        if (style_ == CandleStyle::CandleStick) {
            painter->setPen(wickPen_);
            painter->drawLine(QLineF(coordsToPixels(c.key, c.high), coordsToPixels(c.key, c.low)));
        }
        if (style_ == CandleStyle::CandleBar) {
            painter->setPen(QPen(c.colour, 2));
            painter->drawLine(QLineF(coordsToPixels(c.key, c.high), coordsToPixels(c.key, c.low)));
            painter->drawLine(QLineF(coordsToPixels(c.key - half, c.open), coordsToPixels(c.key, c.open)));
            painter->drawLine(QLineF(coordsToPixels(c.key, c.close), coordsToPixels(c.key + half, c.close)));
            continue;
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(c.colour);
        // Open may lie above or below close, so the rectangle is normalised before its height is
        // tested.
        QRectF body = QRectF(coordsToPixels(c.key - half, c.open), coordsToPixels(c.key + half, c.close)).normalized();
        // A candle that closes at its open has no height and would vanish without this one pixel.
        if (body.height() < 1) body.setHeight(1);
        painter->drawRect(body);
    }
}

void CandleSeries::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->setBrush(QColor(55, 191, 189));
    painter->drawRect(rect);
}

BarSeries::BarSeries(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {}

void BarSeries::setPoints(QVector<Bar> points) { points_ = std::move(points); }

Window BarSeries::indicesIn(double lower, double upper) const { return keysIn(points_, lower, upper); }

double BarSeries::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange BarSeries::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = !points_.isEmpty();
    return foundRange ? QCPRange(points_.first().key, points_.last().key) : QCPRange();
}

QCPRange BarSeries::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    Extremes e;
    // Bars stand on zero, so zero belongs to the range even when no value is near it: 5 and 8 give
    // 0 to 8.
    e.add(0);
    for (const Bar& b : points_) e.add(b.value);
    foundRange = !points_.isEmpty();
    return QCPRange(e.low, e.high);
}

void BarSeries::draw(QCPPainter* painter) {
    QCPAxis* k = keyAxis();
    if (!k || !valueAxis() || points_.isEmpty()) return;
    const Window w = indicesIn(k->range().lower - 1, k->range().upper + 1);
    const double half = width_ / 2;
    painter->setPen(Qt::NoPen);
    for (int i = w.first; i <= w.last; ++i) {
        const Bar& b = points_[i];
        // A valid uniform colour overrides the colours of the single bars.
        painter->setBrush(uniform_.isValid() ? uniform_ : b.colour);
        QRectF bar = QRectF(coordsToPixels(b.key - half, 0), coordsToPixels(b.key + half, b.value)).normalized();
        // Keeps bars visible when many keys share few pixels.
        if (bar.width() < 1) bar.setWidth(1);
        painter->drawRect(bar);
    }
}

void BarSeries::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->setBrush(uniform_.isValid() ? uniform_ : QColor(Qt::yellow));
    painter->drawRect(rect);
}

QCPGraph* addLine(QCPAxis* keyAxis, QCPAxis* valueAxis, const QColor& colour, int width, bool impulse) {
    // The graph registers itself with the axes' plot, which owns it from then on; callers must not
    // delete the returned pointer themselves.
    auto* g = new QCPGraph(keyAxis, valueAxis);
    g->setPen(QPen(colour, width));
    g->setLineStyle(impulse ? QCPGraph::lsImpulse : QCPGraph::lsLine);
    g->setAdaptiveSampling(true);
    return g;
}

void setLinePoints(QCPGraph* graph, const QVector<double>& keys, const QVector<double>& values) {
    QVector<QCPGraphData> data;
    data.reserve(keys.size());
    // Stops at the shorter of the two lists. Leaving out NaN values makes the line join the
    // neighbouring points, where a stored NaN would break it.
    for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i)
        if (!std::isnan(values[i])) data.append(QCPGraphData(keys[i], values[i]));
    // The `true` promises sorted keys, so QCustomPlot does not sort them; callers must pass them
    // in ascending order.
    graph->data()->set(data, true);
}

Extremes graphExtremes(const QCPGraph* graph, double lower, double upper) {
    Extremes e;
    if (!graph) return e;
    const auto& data = graph->data();
    // `false` starts the search at the first point inside the range, not at the one before it. The
    // upper end is included.
    for (auto it = data->findBegin(lower, false); it != data->constEnd() && it->key <= upper; ++it)
        if (it->key >= lower) e.add(it->value);
    return e;
}

// ---- The chart ------------------------------------------------------------------------

namespace {

void styleAxis(QCPAxis* a, const QColor& colour) {
    a->setBasePen(QPen(colour, 1, Qt::DashLine));
    a->setTickPen(QPen(colour));
    a->setSubTickPen(Qt::NoPen);
    a->setTickLabelColor(colour);
    a->setLabelColor(colour);
    a->grid()->setPen(QPen(QColor(45, 50, 58), 1, Qt::DotLine));
    a->grid()->setZeroLinePen(Qt::NoPen);
}

}  // namespace

CandleChart::CandleChart(QWidget* parent) : QCustomPlot(parent) {
    setBackground(Qt::black);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phCacheLabels, true);
    // Crisp pixel lines as a trading chart draws them, and cheaper replots.
    setNotAntialiasedElements(QCP::aeAll);
    // Value marks live on a buffered layer of their own, so moving them
    // redraws that layer only.
    addLayer(QStringLiteral("marks"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
    layer(QStringLiteral("marks"))->setMode(QCPLayer::lmBuffered);
    price_ = axisRect();
    // All panes share this group for their left and right margins, so one key has the same x
    // position in each of them.
    margins_ = new QCPMarginGroup(this);
    price_->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
    price_->setMinimumSize(0, 0);
    const QColor teal(55, 191, 189);
    styleAxis(price_->axis(QCPAxis::atLeft), teal);
    styleAxis(price_->axis(QCPAxis::atBottom), teal);
    price_->axis(QCPAxis::atRight)->setVisible(false);
    price_->axis(QCPAxis::atTop)->setVisible(false);
    // setLabels casts this ticker back to QCPAxisTickerText and does nothing if it finds another
    // type.
    price_->axis(QCPAxis::atBottom)->setTicker(QSharedPointer<QCPAxisTickerText>(new QCPAxisTickerText));
    price_->axis(QCPAxis::atLeft)->setNumberFormat(QStringLiteral("f"));
    price_->axis(QCPAxis::atLeft)->setNumberPrecision(8);
    price_->axis(QCPAxis::atLeft)->setTicker(QSharedPointer<InsideTicker>::create());
    title_ = new QCPItemText(this);
    title_->setClipToAxisRect(false);
    // Coordinates are fractions of the price pane, so (0.5, 0) stays at its top centre through a
    // resize.
    title_->position->setType(QCPItemPosition::ptAxisRectRatio);
    title_->position->setAxisRect(price_);
    title_->position->setCoords(0.5, 0);
    title_->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    title_->setColor(Qt::white);
}

void CandleChart::setTitle(const QString& text) { title_->setText(text); }

QString CandleChart::title() const { return title_->text(); }

void CandleChart::setCurrent(bool current) {
    if (current == current_) return;
    current_ = current;
    QFont font = title_->font();
    font.setItalic(!current);
    title_->setFont(font);
    title_->setColor(current ? QColor(Qt::white) : QColor(255, 255, 255, 128));
    setToolTip(current ? QString() : platform::kNotCurrentTip);
    plot::replot(this);
}

QCPAxisRect* CandleChart::addPane(const QString& title, const QColor& colour) {
    auto* pane = new QCPAxisRect(this);
    pane->setMinimumSize(0, 0);
    // No margin above or below: the pane fills its place from its start to
    // its end percent (an axis rect's default 15-pixel margins would take a
    // low pane's whole height).
    pane->setMinimumMargins(QMargins(15, 0, 15, 0));
    pane->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
    pane->axis(QCPAxis::atLeft)->setVisible(false);
    pane->axis(QCPAxis::atTop)->setVisible(false);
    QCPAxis* bottom = pane->axis(QCPAxis::atBottom);
    bottom->setVisible(false);
    // Takes over the current keys, so a pane added after setKeyRange lines up with the price pane
    // at once.
    bottom->setRange(firstKey_ - 0.5, lastKey_ + 0.5);
    QCPAxis* right = pane->axis(QCPAxis::atRight);
    right->setVisible(true);
    right->setLabel(title);
    styleAxis(right, colour);
    right->grid()->setVisible(false);
    // A pane is a few pixels high: three short labels at most (fewer when
    // it is lower, see fitPaneAxes).
    auto ticker = QSharedPointer<PlainTicker>::create();
    ticker->setTickCount(3);
    right->setTicker(ticker);
    right->setTickLabelFont(QFont(font().family(), 7));
    // The full title is stored apart because fitPaneAxes may blank the axis label when space is
    // short.
    titles_.insert(pane, title);
    // The pane stays hidden and outside the layout until placePanes gives it a place.
    pane->setVisible(false);
    panes_ << pane;
    return pane;
}

QCPAxis* CandleChart::valueAxisOf(QCPAxisRect* pane) {
    if (!pane) return nullptr;
    // A pane made by addPane hides its left axis and so answers with the right one; the price pane
    // answers with the left.
    return pane->axis(QCPAxis::atLeft)->visible() ? pane->axis(QCPAxis::atLeft) : pane->axis(QCPAxis::atRight);
}

void CandleChart::placePanes(double priceStart, double priceEnd, const QList<PanePlace>& panes) {
    priceStart_ = priceStart;
    priceEnd_ = priceEnd;
    places_ = panes;
    // rebuildLayout walks down the chart with a running position, so the places must be in order
    // from top to bottom.
    std::sort(places_.begin(), places_.end(), [](const PanePlace& a, const PanePlace& b) { return a.start < b.start; });
    rebuildLayout();
}

QPair<double, double> CandleChart::placeOf(const QCPAxisRect* pane) const {
    if (pane == price_) return {priceStart_, priceEnd_};
    for (const PanePlace& p : places_)
        if (p.pane == pane) return {p.start, p.end};
    // Marks a pane that has no place at present.
    return {-1, -1};
}

void CandleChart::rebuildLayout() {
    QCPLayoutGrid* grid = plotLayout();
    // The axis rects are taken out first because clear() deletes whatever is still in the grid,
    // and they have to survive.
    if (price_->layout()) grid->take(price_);
    for (QCPAxisRect* p : panes_)
        if (p->layout()) grid->take(p);
    grid->clear();  // deletes the spacers
    grid->setRowSpacing(0);
    QList<double> stretch;
    int row = 0;
    auto spacer = [&](double percent) {
        // Panes that touch or overlap give a gap of zero or less and get no spacer row.
        if (percent <= 0.01) return;
        grid->addElement(row++, 0, new QCPLayoutElement(this));
        stretch << percent;
    };
    spacer(priceStart_);
    grid->addElement(row++, 0, price_);
    // Each row adds one stretch factor, and the factors must be positive, hence the minimum of 1.
    // Price 0 to 60 with a pane at 70 to 90 gives the rows 60, 10, 20 and 10.
    stretch << std::max(1.0, priceEnd_ - priceStart_);
    double at = priceEnd_;
    for (QCPAxisRect* p : panes_) p->setVisible(false);
    for (const PanePlace& place : places_) {
        spacer(place.start - at);
        grid->addElement(row++, 0, place.pane);
        place.pane->setVisible(true);
        stretch << std::max(1.0, place.end - place.start);
        at = place.end;
    }
    spacer(100 - at);
    grid->setRowStretchFactors(stretch);
}

void CandleChart::updateLayout() {
    QCustomPlot::updateLayout();
    // Fitting needs the pane sizes from the first pass, while changed labels and fonts can alter
    // the margins. The second pass runs only then, and just once.
    if (fitPaneAxes()) QCustomPlot::updateLayout();
}

bool CandleChart::fitPaneAxes() {
    QList<QCPAxisRect*> shown;
    for (const PanePlace& place : places_)
        if (place.pane && place.pane->visible()) shown << place.pane;
    std::sort(shown.begin(), shown.end(), [](QCPAxisRect* a, QCPAxisRect* b) { return a->top() < b->top(); });
    bool changed = false;
    // The price labels: each wholly inside the price pane, with a pixel to spare.
    QCPAxis* priceAxis = price_->axis(QCPAxis::atLeft);
    if (auto ticker = qSharedPointerDynamicCast<InsideTicker>(priceAxis->ticker())) {
        const int height = price_->rect().height();
        const double half = QFontMetrics(priceAxis->tickLabelFont()).height() / 2.0 + 1;
        // `changed` stands last so that setEdge runs even when it is already true. A label 14
        // pixels high gives half = 8, and in a pane of 200 pixels an edge of 0.04.
        changed = ticker->setEdge(height > 0 ? std::min(0.5, half / height) : 0.5) || changed;
    }
    const int bottom = viewport().bottom();
    for (int i = 0; i < shown.size(); ++i) {
        QCPAxisRect* pane = shown[i];
        QCPAxis* axis = pane->axis(QCPAxis::atRight);
        const int height = pane->rect().height();
        const int labelHeight = QFontMetrics(axis->tickLabelFont()).height();
        // Tick labels: inside the pane, a label and a half apart.
        if (auto ticker = qSharedPointerDynamicCast<PlainTicker>(axis->ticker())) {
            // With labels 10 pixels high, a pane of 40 allows 1 + 30 / 15 = 3 ticks, and one of 24
            // allows only 1.
            const int maxTicks = height > labelHeight ? std::min(3, 1 + int((height - labelHeight) / (1.5 * labelHeight))) : 1;
            const double edge = height > 0 ? std::min(0.5, (labelHeight / 2.0 + 1) / height) : 0.5;
            changed = ticker->setLimits(maxTicks, edge) || changed;
        }
        // The title, turned upright and centred on the pane, stays a few
        // pixels short of half-way to a neighbour's centre (and of the
        // chart's bottom), so two titles never touch.
        const int gap = 8;
        const int centre = pane->rect().center().y();
        // `room` is the full length of a title centred on the pane, so the distance to the bottom
        // counts twice. Towards a neighbour each title gets half the distance between centres:
        // centres 50 pixels apart leave 50 - 8 = 42.
        int room = 2 * (bottom - centre);
        if (i > 0) room = std::min(room, centre - shown[i - 1]->rect().center().y());
        if (i + 1 < shown.size()) room = std::min(room, shown[i + 1]->rect().center().y() - centre);
        room -= gap;
        const QString title = titles_.value(pane);
        // Starts from the chart's own font on each pass, so a title shrunk earlier grows back when
        // the pane gets higher. It then shrinks by half points towards 6, and a title that is
        // still too long is left out.
        QFont font = this->font();
        while (QFontMetrics(font).horizontalAdvance(title) > room && font.pointSizeF() > 6) font.setPointSizeF(font.pointSizeF() - 0.5);
        const QString shownTitle = QFontMetrics(font).horizontalAdvance(title) <= room ? title : QString();
        // Comparing first keeps `changed` false in a settled layout, which spares the second pass.
        if (axis->label() != shownTitle || axis->labelFont() != font) {
            axis->setLabel(shownTitle);
            axis->setLabelFont(font);
            changed = true;
        }
    }
    return changed;
}

void CandleChart::setKeyRange(double firstKey, double lastKey) {
    firstKey_ = firstKey;
    lastKey_ = lastKey;
    // Half a key on either side leaves room for the first and last candle bodies: keys 0 to 49
    // show -0.5 to 49.5.
    price_->axis(QCPAxis::atBottom)->setRange(firstKey - 0.5, lastKey + 0.5);
    for (QCPAxisRect* p : panes_) p->axis(QCPAxis::atBottom)->setRange(firstKey - 0.5, lastKey + 0.5);
}

void CandleChart::setLabels(const QVector<Candle>& points, int maxLabels) {
    auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(price_->axis(QCPAxis::atBottom)->ticker());
    if (!ticker) return;
    ticker->clear();
    // Reads the range stored by setKeyRange, so that must be called first.
    const Window w = keysIn(points, firstKey_, lastKey_);
    if (w.empty() || maxLabels <= 0) return;
    // Rounds up so the limit is kept: 100 candles with at most 8 labels give a step of 107 / 8 =
    // 13, which labels indices 0, 13 and so on to 91, eight in all.
    const int step = std::max(1, (w.size() + maxLabels - 1) / maxLabels);
    for (int i = w.first; i <= w.last; i += step) ticker->addTick(points[i].key, points[i].label);
}

// Snaps to the nearest whole key, which may lie outside the data; callers have to check that a
// candle exists there.
double CandleChart::keyAt(double x) const { return std::round(price_->axis(QCPAxis::atBottom)->pixelToCoord(x)); }

void CandleChart::Mark::setVisible(bool on) {
    // The tests allow a Mark that was never filled by addMark.
    if (point) point->setVisible(on);
    if (callout) callout->setVisible(on);
    if (text) text->setVisible(on);
}

bool CandleChart::Mark::visible() const { return point && point->visible(); }

void CandleChart::resizeEvent(QResizeEvent* event) {
    // An empty size skips the base handler, which would also replot, and only records the
    // viewport.
    if (event->size().isEmpty()) {
        setViewport(rect());
        return;
    }
    QCustomPlot::resizeEvent(event);
}

void CandleChart::replotMarks() {
    QCPLayer* marks = layer(QStringLiteral("marks"));
    // Redrawing the marks layer alone is not used with immediate refresh; the whole chart is
    // replotted then.
    if (marks && !plottingHints().testFlag(QCP::phImmediateRefresh)) plot::replot(marks);
    else plot::replot(this);
}

CandleChart::Mark CandleChart::addMark(QCPAxisRect* pane, QCPAxis* valueAxis, const QColor& colour) {
    Mark m;
    m.point = new QCPGraph(pane->axis(QCPAxis::atBottom), valueAxis);
    m.point->setLayer(QStringLiteral("marks"));
    m.point->setLineStyle(QCPGraph::lsNone);
    m.point->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, colour, 6));
    m.callout = new QCPItemLine(this);
    m.callout->setLayer(QStringLiteral("marks"));
    m.callout->setPen(QPen(colour));
    m.callout->setClipAxisRect(pane);
    m.text = new QCPItemText(this);
    m.text->setLayer(QStringLiteral("marks"));
    m.text->setClipAxisRect(pane);
    m.text->setColor(Qt::white);
    m.text->setPositionAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    moveMark(m, valueAxis);
    // A new mark has no value yet and stays hidden until setMark gives it one.
    m.setVisible(false);
    return m;
}

void CandleChart::moveMark(Mark& mark, QCPAxis* valueAxis) {
    if (!valueAxis) return;
    QCPAxisRect* pane = valueAxis->axisRect();
    mark.point->setValueAxis(valueAxis);
    mark.point->setKeyAxis(pane->axis(QCPAxis::atBottom));
    mark.callout->setClipAxisRect(pane);
    // Only the start is tied to plot coordinates. The end hangs 14 pixels above it and the text
    // hangs on the end, so setMark has to move just the start and the point.
    mark.callout->start->setType(QCPItemPosition::ptPlotCoords);
    mark.callout->start->setAxes(pane->axis(QCPAxis::atBottom), valueAxis);
    mark.callout->end->setParentAnchor(mark.callout->start);
    mark.callout->end->setCoords(0, -14);
    mark.text->setClipAxisRect(pane);
    mark.text->position->setParentAnchor(mark.callout->end);
    mark.text->position->setCoords(0, 0);
}

void CandleChart::setMark(Mark& mark, double key, double value, const QString& text) {
    mark.point->data()->set({QCPGraphData(key, value)}, true);
    mark.callout->start->setCoords(key, value);
    mark.text->setText(text);
    mark.setVisible(true);
}

QString groupedNumber(double value, int decimals) {
    if (std::isnan(value) || std::isinf(value)) return QString();
    const QLocale locale;
    QString text = locale.toString(value, 'f', decimals);
    const QChar point = locale.decimalPoint().at(0);
    // Zeros are cut only after a decimal point; without this test 1500 would lose its own zeros.
    // In an English locale 1234.5 with 4 decimals becomes "1,234.5", and 2 with 2 decimals becomes
    // "2".
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(1);
    }
    return text;
}

}  // namespace chart
