#pragma once
// The candle chart of the free-trading window (DBChart1 of TForm77) and its
// "Chart configuration" card: the candles and volume bars of the chosen
// market, the candle interval and kind, mouse-wheel zoom, the twelve layers
// (eleven indicators and the volume) kept per investor, the cursor read-out
// and the ask, bid and average-price lines of the price refresh.
//
// The computations are beside it: trading/indicators.h (the indicators),
// trading/chart_layers.h (the layer table, pane layout, stored rows) and
// trading/candle_chart.h (series, paging, panes).
#include "exchange/exchange_records.h"
#include "platform/read_state.h"
#include "shell/shared_helpers.h"
#include "trading/candle_chart.h"
#include "trading/chart_layers.h"
#include "trading/indicators.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QSlider;
class TForm77;
namespace platform { class ClickLabel; }

// One layer as the window keeps it: shown or not, and the stored axis index
// (-1 while the investor has no stored row for it).
struct RLayout {
    QString visible = QStringLiteral("false");
    int Axis_Index = -1;
};

class FreeTradingChart : public QObject {
    Q_OBJECT
public:
    explicit FreeTradingChart(TForm77& form);
    ~FreeTradingChart() override;

    // The chart with the zoom caption and track bar, and the configuration card.
    QWidget* chartWidget() const { return chartWidget_; }
    QWidget* configurationCard() const { return card_; }

    // ---- Chart and series ---------------------------------------------------------------
    chart::CandleChart* DBChart1 = nullptr;
    chart::CandleSeries* Series1 = nullptr;  // "Candle"
    chart::BarSeries* Series4 = nullptr;     // "Volume" (layer 12)
    // The indicator lines by name ("AD", "ADX", "ADX up", "ADX down", "Jaw",
    // "Teeth", "Lips", "Awesome Oscillator", "Bollinger upper", "Bollinger lower",
    // "CCI", "MACD", "MACD signal", "MACD histogram", "MFI", "On Balance Volume",
    // "RSI", "RVI", "RVI signal") and the price-refresh lines "Ask", "Bid",
    // "AVG Price" and the point "AVG Price point".
    QCPGraph* series(const QString& name) const { return graphs_.value(name); }
    // The pane of a layer (the price pane for the overlays).
    QCPAxisRect* paneOf(int layer) const;
    QCPAxis* valueAxisOf(int layer) const;

    // ---- Configuration card ---------------------------------------------------------------
    platform::ClickLabel* Label90 = nullptr;  // "<"
    platform::ClickLabel* Label91 = nullptr;  // ">"
    QLabel* Label92 = nullptr;                // the kind's name
    QComboBox* ComboBox5 = nullptr;           // the kinds (hidden)
    QFrame* Shape1 = nullptr;                 // "1m"
    QFrame* Shape2 = nullptr;                 // "5m"
    QFrame* Shape3 = nullptr;                 // "1h"
    QFrame* Shape4 = nullptr;                 // "1d"
    platform::ClickLabel* Label63 = nullptr;
    platform::ClickLabel* Label64 = nullptr;
    platform::ClickLabel* Label65 = nullptr;
    platform::ClickLabel* Label66 = nullptr;
    QCheckBox* CheckBox2 = nullptr;   // "ASK price"
    QCheckBox* CheckBox4 = nullptr;   // "BID price"
    QCheckBox* CheckBox15 = nullptr;  // "Active chart cursor" (not stored)
    // The box of layer n (1..12).
    QCheckBox* layerBox(int n) const;
    QLabel* Label95 = nullptr;   // "Mouse wheel zoom"
    // Beside the zoom: the candles' last read not whole (failed, or lacking a price).
    platform::ReadNote* CandlesNote = nullptr;
    QSlider* TrackBar1 = nullptr;

    // ---- Layers ------------------------------------------------------------------------
    std::array<RLayout, 51> Layouts{};

    // ---- Operations ------------------------------------------------------------------
    // Reads the candles of the market and interval and shows the answer (showCandles).
    void Fill_Candles(const QString& MarketSymbol, const QString& candleInterval, const QString& candleType);
    // Shows one read of the candles of `market` and `candleInterval` (nullopt:
    // the read failed) as CandleChartState (shell/shared_helpers.h) has it: a
    // whole answer drawn, current; a failed read or an answer lacking a price
    // draws nothing of it and keeps what the last whole answer of the same
    // market and interval drew (the title not current, CandlesNote saying
    // why), or leaves the chart empty.
    void showCandles(const QString& market, const QString& candleInterval, const std::optional<TCandles>& answer);
    // Steps 3 to 9 of the fill: draws a whole candle list (empty: an empty chart).
    void drawCandles(const TCandles& list, const QString& candleInterval);
    // No market chosen: an empty chart with no title, note, value-axis figures
    // or price lines of the market before; an interval or kind chosen
    // meanwhile reads nothing.
    void showNoMarket();
    // What the chart's last read gave (nothing read yet: not current).
    const CandleChartState& candleReads() const { return reads_; }
    void ChangeTimeInterval(const QString& interval);
    void ComboBox5Change();
    void MouseWheelUp();
    void MouseWheelDown();
    void Label63Click();
    void Label64Click();
    void Label65Click();
    void Label66Click();
    void Label90Click();
    void Label91Clic();
    // Paints the period button of `interval` yellow and the others silver.
    void markInterval(const QString& interval);
    void Fill_Layouts();
    void Load_Layouts();
    // The handler of layer n's box.
    void layerBoxClick(int n);
    // The read-out at a point of the chart (widget coordinates).
    void DBChart1MouseMove(const QPointF& at);
    // The ask, bid and average-price lines of the price refresh (the order
    // ticket's ask and bid refresh calls it with the ticker's rates).
    // They span the candles drawn; over an empty chart none shows, and they
    // are drawn when its candles are.
    void setAskBid(double ask, double bid);
    // No ask, bid or average-price line (the market's prices are not read).
    void clearAskBid();
    // Points per page and the price pane's start from the window's placement.
    void applyPlacement();

    // ---- State for the window and tests -------------------------------------------------
    // The visible candle run (indices of Series1).
    chart::Window visible() const { return view_; }
    // The read-out mark of layer n (Bollinger: 0 upper, 1 lower).
    const chart::CandleChart::Mark& mark(int layer, int which = 0) const;
    // The calculated lines of the current candles.
    struct Computed {
        indicators::Line ac, ao, cci, mfi, obv, rsi;
        indicators::Adx adx;
        indicators::Alligator alligator;
        indicators::Bollinger bollinger;
        indicators::Macd macd;
        indicators::Rvi rvi;
    };
    const Computed& computed() const { return computed_; }
    int pointsPerPage() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildChart();
    void drawLoose(const LooseCandles& loose);
    void buildCard();
    void recompute();
    void showLayer(int n, bool on);
    void rangePanes();
    layers::PaneLayout placePanes();
    void rangePane(int n, double firstKey, double lastKey, bool volumeFromZero);
    chart::Extremes priceRange(int first, int last, bool startAtClose) const;
    void setView(chart::Window w);
    // The value axes' figures shown (candles drawn) or not, with the price lines.
    void showFigures(bool drawn);
    void refreshMarkets();
    // The candles of the desk's market at its period, read off the window
    // thread (a period or kind chosen) and shown while both are still the desk's.
    void readCandles();
    void replot();
    // The price lines as the last setAskBid gave them, over the candles drawn.
    void drawPriceLines();
    std::optional<std::pair<double, double>> priceLines_;

    TForm77& form_;
    QWidget* chartWidget_ = nullptr;
    QWidget* card_ = nullptr;
    QMap<QString, QCPGraph*> graphs_;
    std::array<QCPAxisRect*, 13> panes_{};
    std::array<QCheckBox*, 13> boxes_{};
    std::array<QList<chart::CandleChart::Mark>, 13> marks_{};
    Computed computed_;
    CandleChartState reads_;
    chart::Window view_;
    int page_ = 0;
    bool applying_ = false;
};
