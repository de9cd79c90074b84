#pragma once
// The floating candle chart (TForm144): the recent candles of one market,
// followed every 5 seconds by its worker (loop 14, pass 71).
#include "analytics/floating_window.h"
#include "exchange/exchange_records.h"
#include "platform/read_state.h"
#include "shell/shared_helpers.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QTabWidget;
class QCustomPlot;
class QCPGraph;
class ProgramState;

namespace candles {

inline constexpr int kPointsPerPage = 30;
inline constexpr int kMaxCandles = 10 * kPointsPerPage;

// Appends to `shown` (candles with their start times, oldest first) the
// fresh candles newer than its last one, matched by start time (open 0
// skipped), keeps at most kMaxCandles, and moves the last candle to `price`
// (close; high and low widened). Nothing happens while either list is empty.
// Returns the number appended.
int Merge(QList<CandlePoint>& shown, const QList<CandlePoint>& fresh);
// "0.0000" for USD and EUR quotes, otherwise "0.00000000".
QString FormatPrice(double price, const QString& quote);
// The visible range [first, last] of `count` candles after a size refresh
// (the 31 newest) and after wheel up / down from [first, last].
QPair<int, int> SizeRange(int count);
QPair<int, int> WheelUp(int first, int last);
QPair<int, int> WheelDown(int first, int last);

} // namespace candles

class TForm144 : public FloatingWindow {
    Q_OBJECT
public:
    explicit TForm144(QWidget* parent = nullptr);
    TForm144(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    ~TForm144() override;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;   // "Chart"
    QWidget* TabSheet2 = nullptr;   // "Config"
    QCustomPlot* DBChart1 = nullptr;
    TCandleSeries* Series1 = nullptr;
    QCPGraph* Series2 = nullptr;    // price line
    QComboBox *ComboBox4 = nullptr, *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox5 = nullptr, *ComboBox3 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr;
    QLabel* Title = nullptr;        // the last price and the market (platform::showFigure by market)
    // Under the chart: the candles' last read not whole (failed, or lacking a price).
    platform::ReadNote* CandlesNote = nullptr;
    platform::MenuEntry Close;
    std::atomic<bool> Enabled{false};
    bool Working = false;

    QString market() const;
    void Print_Markets();
    // Empties the chart and loads it from scratch: the candles are read by a
    // worker and applied here (ApplyCandles; nullopt: the read failed), the
    // newest load started wins.
    void Fill_Candles(const QString& MarketSymbol, const QString& candleInterval, const QString& candleType);
    void ApplyCandles(quint64 generation, quint64 read, const QString& marketSymbol, const QString& candleInterval,
                      const std::optional<TCandles>& answer);
    // Loads started and not yet applied or dropped (for tests).
    int runningLoads() const { return running_->load(); }
    void RefreshSize();
    void MouseWheelUp();
    void MouseWheelDown();
    void ComboBox3Change();
    void ComboBox5Change();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void TabSheet1Show();
    // One pass's result on the window thread (nullopt: the read failed), of
    // the read numbered `read` (workers::FigureReads of the window, "candles",
    // as a load's is) for `marketSymbol` and `candleInterval`: it shows
    // nothing when the market or the interval chosen is another now, or a
    // read started after it (a load, a pass) has shown already. A
    // whole answer is drawn and sets the title's price and the price line: it
    // is merged into the candles shown while the pass before was whole for
    // the same market and interval, and replaces them otherwise. A read that
    // failed or lacked a price (CandleChartState) changes no candle and no
    // price: the title keeps its price marked not current, CandlesNote says
    // why.
    void ApplyPass(quint64 read, const QString& marketSymbol, const QString& candleInterval,
                   const std::optional<TCandles>& fresh);
    const CandleChartState& candleReads() const { return reads_; }
    const QList<CandlePoint>& candles() const { return shown_; }
    QPair<int, int> view() const { return view_; }
    QStringList LayoutValues() const override;
    void Restore(const QStringList& values);
    void StartWorker();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool answerShows(quint64 read, const QString& marketSymbol, const QString& candleInterval);
    void takeRead(const QString& marketSymbol, const QString& candleInterval, const std::optional<TCandles>& answer);
    void redraw();
    void fit(int first, int last);
    ProgramState& state_;
    db::Database& database_;
    QList<CandlePoint> shown_;   // with their start times
    CandleChartState reads_;
    QPair<int, int> view_{0, -1};
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<quint64> loadGeneration_{0};
};
