// The free-trading candle chart offscreen at 1200 x 750 with 1,800 candles
// (ten pages of 180) and every layer on: the eleven indicators, one wheel
// step (ranges and replot), one read-out mouse move, and a whole fill after
// the fetch. Goals on the development machine: under 2 ms, 16 ms, 16 ms and 50 ms.
#include <benchmark/benchmark.h>

#include "trading/chart_layers.h"
#include "trading/free_trading_chart.h"
#include "trading/free_trading_window.h"
#include "trading/indicators.h"

#include <QApplication>
#include <QCheckBox>
#include <QSignalBlocker>
#include <cmath>
#include <memory>

namespace {

// Times chart work on a fixed, computed run of one-minute candles. main builds one shared Bench
// after the application object, and the benchmarks reach it through bench(). They run in the order
// registered and work on the same chart, so the view that one leaves is where the next begins. The
// indicator benchmark only copies prices out of the chart's series and computes on that copy.
constexpr int kCandles = 1800;

// Each candle opens at the previous close and closes within 0.4 % of its open; the sine gives the
// same list in every run. Candle 0 has sin 0, so it opens and closes at 42000.00, with high
// 42084.00 and low 41916.00.
TCandles candleList() {
    TCandles list;
    const QDateTime start(QDate(2026, 12, 10), QTime(0, 0), Qt::UTC);
    double close = 42000;
    for (int i = 0; i < kCandles; ++i) {
        const double open = close;
        close = open * (1 + std::sin(i * 0.37) * 0.004);
        TCandle c;
        c.startsAt = start.addSecs(qint64(i) * 60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
        c.open = exchange::FigureOf(QString::number(open, 'f', 2));
        c.close = exchange::FigureOf(QString::number(close, 'f', 2));
        c.high = exchange::FigureOf(QString::number(std::max(open, close) * 1.002, 'f', 2));
        c.low = exchange::FigureOf(QString::number(std::min(open, close) * 0.998, 'f', 2));
        c.Volume = exchange::FigureOf(QString::number(10 + (i * 31) % 17));
        list.Add(c);
    }
    return list;
}

// One window with the chart shown on its own, every layer on.
struct Bench {
    std::unique_ptr<TForm77> form = std::make_unique<TForm77>();
    // Refers into form, so form has to stay declared, and therefore built, before it.
    FreeTradingChart& chart = *form->Chart;
    TCandles list = candleList();
    Bench() {
        form->setChartPlacement(chartPlacementFrom(0, 100, 180));
        QWidget* w = chart.chartWidget();
        // Without a parent the widget is a window of its own, sized and shown without showing the
        // form.
        w->setParent(nullptr);
        w->resize(1200, 750);
        w->show();
        for (int n = 1; n <= layers::kCount; ++n) {
            // Keeps setChecked from signalling while Layouts is only partly filled; Load_Layouts
            // runs once all the entries are set. Layers count from 1.
            const QSignalBlocker quiet(chart.layerBox(n));
            chart.layerBox(n)->setChecked(true);
            chart.Layouts[size_t(n)] = RLayout{QStringLiteral("true"), layers::look(n).axisIndex};
        }
        chart.Load_Layouts();
        chart.CheckBox15->setChecked(true);
        form->ChartOnMouse = true;
        chart.drawCandles(list, QStringLiteral("MINUTE_1"));
        QApplication::processEvents();
    }
    // The widget lost its parent above, so no Qt parent deletes it. This body runs before the
    // members go, while form still exists.
    ~Bench() { delete chart.chartWidget(); }
};

Bench* g_bench = nullptr;  // made in main, after the application object
Bench& bench() { return *g_bench; }

void BM_ElevenIndicators(benchmark::State& state) {
    indicators::Ohlcv d;
    for (const chart::Candle& c : bench().chart.Series1->points()) {
        d.open.push_back(c.open);
        d.high.push_back(c.high);
        d.low.push_back(c.low);
        d.close.push_back(c.close);
        // A flat volume stands in for the list's figures, which vary from 10 to 26.
        d.volume.push_back(10);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(indicators::acceleratorOscillator(d));
        benchmark::DoNotOptimize(indicators::adx(d));
        benchmark::DoNotOptimize(indicators::alligator(d));
        benchmark::DoNotOptimize(indicators::awesomeOscillator(d));
        benchmark::DoNotOptimize(indicators::bollinger(d));
        benchmark::DoNotOptimize(indicators::cci(d));
        benchmark::DoNotOptimize(indicators::macd(d));
        benchmark::DoNotOptimize(indicators::chaikinMoneyFlow(d));
        benchmark::DoNotOptimize(indicators::onBalanceVolume(d));
        benchmark::DoNotOptimize(indicators::rsi(d));
        benchmark::DoNotOptimize(indicators::rvi(d));
    }
}
BENCHMARK(BM_ElevenIndicators)->Unit(benchmark::kMillisecond);

void BM_WheelStep(benchmark::State& state) {
    FreeTradingChart& c = bench().chart;
    bool up = true;
    for (auto _ : state) {
        if (up) c.MouseWheelUp();
        else c.MouseWheelDown();
        // Alternating keeps the range from drifting in one direction over many iterations.
        up = !up;
    }
}
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond);

void BM_ReadOutMouseMove(benchmark::State& state) {
    FreeTradingChart& c = bench().chart;
    QCPAxis* keys = c.DBChart1->pricePane()->axis(QCPAxis::atBottom);
    const double y = c.DBChart1->pricePane()->rect().center().y();
    int key = c.Series1->points()[c.visible().first].key + 40;
    for (auto _ : state) {
        c.DBChart1MouseMove(QPointF(keys->coordToPixel(key), y));
        // Swaps between two neighbouring keys, so that no move repeats the last one: 41 goes to 42
        // and back, 40 goes to 39 and back.
        key = key % 2 ? key + 1 : key - 1;
    }
}
BENCHMARK(BM_ReadOutMouseMove)->Unit(benchmark::kMillisecond);

void BM_WholeFillAfterTheFetch(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) b.chart.drawCandles(b.list, QStringLiteral("MINUTE_1"));
}
BENCHMARK(BM_WholeFillAfterTheFetch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_bench = new Bench;
    benchmark::RunSpecifiedBenchmarks();
    // The widgets have to go while the application object still exists.
    delete g_bench;
    benchmark::Shutdown();
    return 0;
}
