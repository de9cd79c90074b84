#pragma once
// The chart layer of the trading windows, on QCustomPlot: candle, bar, line
// and impulse series whose points are plain lists (built apart from the
// drawing and testable without a widget), panes placed by start and end
// percent of the chart height that share one key axis (one axis rect per
// pane, key ranges kept equal), paging by points per page, the candle under
// the mouse and value marks with a callout.
//
// Keys are candle positions (0, 1, 2, ...), not times.
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>
#include <limits>
#include <qcustomplot.h>

namespace chart {

struct Candle {
    double key = 0;
    double open = 0, high = 0, low = 0, close = 0;
    QString label;
    QColor colour;
};

struct Bar {
    double key = 0;
    double value = 0;
    QString label;
    QColor colour;
};

// Axis label text for a tick: plain decimal with ".", never exponent
// notation, with as many decimals as the tick step needs (step 0.00000001
// gives "0.00000001", step 100000 gives "500000").
QString plainAxisLabel(double value, double step);

// A value-axis ticker whose labels are plainAxisLabel text. A low pane
// limits it: at most `maxTicks` labels (0: no limit), none nearer to either
// end of the range than `edge` (a fraction of the range), so its labels stay
// inside the pane and apart from each other.
class PlainTicker : public QCPAxisTicker {
public:
    // True when the limits changed.
    bool setLimits(int maxTicks, double edge);
    int maxTicks() const { return maxTicks_; }
    double edge() const { return edge_; }

protected:
    double getTickStep(const QCPRange& range) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    double step_ = 1;
    int maxTicks_ = 0;
    double edge_ = 0;
};

// The price axis's ticker: none of its labels nearer to either end of the
// range than `edge` (a fraction of the range), so that every label lies
// wholly inside the price pane and the lowest never reaches the time labels
// under the pane.
class InsideTicker : public QCPAxisTicker {
public:
    // True when the edge changed.
    bool setEdge(double edge);
    double edge() const { return edge_; }

protected:
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

private:
    double edge_ = 0;
};

// The four drawing styles of a candle series, in the order of the chart's kind ring.
enum class CandleStyle { CandleStick, CandleBar, OpenClose, Line };
QStringList candleStyleNames();  // "CandleStick", "CandleBar", "OpenClose", "Line"
// The next (+1) or previous (-1) kind on the ring.
int stepKind(int index, int step, int count = 4);

// ---- Paging (point indices of a series, not keys) -------------------------------------

// A run of points: first and last index (empty when last < first).
struct Window {
    int first = 0;
    int last = -1;
    bool empty() const { return last < first; }
    int size() const { return empty() ? 0 : last - first + 1; }
    bool operator==(const Window&) const = default;
};

// Pages of `perPage` points from the first point on; the last page may hold fewer.
int pageCount(int count, int perPage);
Window pageWindow(int count, int perPage, int page);
Window lastPageWindow(int count, int perPage);

// One wheel step that keeps the last visible point: up narrows the window by
// 10 at its start while at least 31 points stay (never before point 0), down
// widens it by 10 while the first point is above 10.
Window wheelUp(Window w);
Window wheelDown(Window w);

// The lowest and highest of some values (NaN ignored); `ignoreZeroLow` keeps 0
// from lowering the minimum.
struct Extremes {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool found = false;  // some value was added (`low` may still be infinite)
    void add(double v, bool ignoreZeroLow = false);
};

// ---- Plottables ---------------------------------------------------------------------------

// A candle series: each point keeps its colour and label; only the points of
// the visible key range are drawn.
class CandleSeries : public QCPAbstractPlottable {
    Q_OBJECT
public:
    CandleSeries(QCPAxis* keyAxis, QCPAxis* valueAxis);
    void setPoints(QVector<Candle> points);
    const QVector<Candle>& points() const { return points_; }
    int count() const { return static_cast<int>(points_.size()); }
    void clear() { setPoints({}); }
    void setStyle(CandleStyle s) { style_ = s; }
    CandleStyle style() const { return style_; }
    void setCandleWidth(double keyUnits) { width_ = keyUnits; }
    // The wick (high-low line) pen; white and dotted on the main chart.
    void setWickPen(const QPen& pen) { wickPen_ = pen; }
    // Index of the point with this key; -1 when none.
    int indexOfKey(double key) const;
    // Indices of the points whose keys lie in [lower, upper].
    Window indicesIn(double lower, double upper) const;

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    QVector<Candle> points_;
    CandleStyle style_ = CandleStyle::CandleStick;
    double width_ = 0.7;
    QPen wickPen_{Qt::white, 1, Qt::DotLine};
};

// Bars (from `base`, each in its own colour, or all in one colour when
// `setUniformColour` was called); only visible bars are drawn.
class BarSeries : public QCPAbstractPlottable {
    Q_OBJECT
public:
    BarSeries(QCPAxis* keyAxis, QCPAxis* valueAxis);
    void setPoints(QVector<Bar> points);
    const QVector<Bar>& points() const { return points_; }
    int count() const { return static_cast<int>(points_.size()); }
    void clear() { setPoints({}); }
    void setBarWidth(double keyUnits) { width_ = keyUnits; }
    void setUniformColour(const QColor& c) { uniform_ = c; }
    Window indicesIn(double lower, double upper) const;

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    QVector<Bar> points_;
    double width_ = 0.3;
    QColor uniform_;
};

// A line (or impulse: vertical lines from 0) from keys and values.
QCPGraph* addLine(QCPAxis* keyAxis, QCPAxis* valueAxis, const QColor& colour, int width, bool impulse = false);
// Sets the graph's points; NaN values are left out.
void setLinePoints(QCPGraph* graph, const QVector<double>& keys, const QVector<double>& values);
// The extremes of a graph's values whose keys lie in [lower, upper].
Extremes graphExtremes(const QCPGraph* graph, double lower, double upper);

// ---- The chart ------------------------------------------------------------------------

// A pane's place: start and end in percent of the chart height, from the top.
struct PanePlace {
    QCPAxisRect* pane = nullptr;
    double start = 0;
    double end = 100;
};

class CandleChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit CandleChart(QWidget* parent = nullptr);

    // The price pane (the first axis rect): keys on its bottom axis, prices on its left axis.
    QCPAxisRect* pricePane() const { return price_; }
    // A further pane below the price pane: its value axis is the right axis,
    // drawn in `colour` with `title`; hidden until placed.
    QCPAxisRect* addPane(const QString& title, const QColor& colour);
    // Lays the panes out (the given ones shown at their places, the others
    // hidden); the price pane is always placed.
    void placePanes(double priceStart, double priceEnd, const QList<PanePlace>& panes);
    // Where a pane stands now ({start, end}); {-1, -1} when hidden.
    QPair<double, double> placeOf(const QCPAxisRect* pane) const;
    // The value axis of a pane (left axis for the price pane, right axis otherwise).
    static QCPAxis* valueAxisOf(QCPAxisRect* pane);

    // The shared key range (every pane's bottom axis). The range drawn is
    // padded by half a candle on both sides.
    void setKeyRange(double firstKey, double lastKey);
    double firstKey() const { return firstKey_; }
    double lastKey() const { return lastKey_; }
    // Candle labels on the price pane's bottom axis: at most `maxLabels`
    // of the visible points.
    void setLabels(const QVector<Candle>& points, int maxLabels = 8);

    // The chart title, centred above the price pane.
    void setTitle(const QString& text);
    QString title() const;
    // Whether what the chart draws is its last read's answer: a chart that is
    // not current draws its title as a figure not current is shown (italic,
    // faded; platform/read_state.h), its tooltip saying so.
    void setCurrent(bool current);
    bool current() const { return current_; }

    // The key under a pixel x position (rounded to the nearest key).
    double keyAt(double x) const;

    // A value mark with a callout (a point, a short line up and the value text).
    struct Mark {
        QCPGraph* point = nullptr;
        QCPItemLine* callout = nullptr;
        QCPItemText* text = nullptr;
        void setVisible(bool on);
        bool visible() const;
    };
    Mark addMark(QCPAxisRect* pane, QCPAxis* valueAxis, const QColor& colour);
    // Redraws only the marks (their layer is buffered on its own).
    void replotMarks();
    // Moves a mark onto another pane axis.
    void moveMark(Mark& mark, QCPAxis* valueAxis);
    // Puts a mark on (key, value) with its text and shows it.
    static void setMark(Mark& mark, double key, double value, const QString& text);

protected:
    // A chart resized to nothing (a zero-wide column, a layout not settled
    // yet) takes the empty viewport without replotting into empty buffers;
    // the resize that gives it a size again replots it.
    void resizeEvent(QResizeEvent* event) override;
    // After the layout: every pane's labels fit its height in pixels (fewer
    // ticks on a low pane, none reaching past its edges, a title only as
    // long as the room beside its neighbours'), then the layout once more.
    void updateLayout() override;

private:
    void rebuildLayout();
    bool fitPaneAxes();
    QHash<const QCPAxisRect*, QString> titles_;
    QCPAxisRect* price_ = nullptr;
    QList<QCPAxisRect*> panes_;
    QList<PanePlace> places_;
    double priceStart_ = 0, priceEnd_ = 100;
    QCPMarginGroup* margins_ = nullptr;
    QCPItemText* title_ = nullptr;
    bool current_ = true;
    double firstKey_ = 0, lastKey_ = 0;
};

// Writes a value with thousands separators and up to `decimals` decimals
// ("#,##0.########" for 8) in the user's locale, never in exponent form.
QString groupedNumber(double value, int decimals = 8);

}  // namespace chart
