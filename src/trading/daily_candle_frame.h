#pragma once
// The daily candle frame (TFrame165): one page of 31 daily candles of one
// market under the caption "Last 31 days". It has no controls and decides
// nothing: its host sets `Market` (in capitals) and `interval` ("DAY_1"),
// calls Print_Chart() (or showCandles with a read of its own) and sets the
// title to the market name.
#include "exchange/exchange_records.h"
#include "platform/read_state.h"
#include "shell/shared_helpers.h"
#include "trading/candle_chart.h"

#include <QFrame>
#include <QString>

#include <optional>

class QLabel;

class TFrame165 : public QFrame {
    Q_OBJECT
public:
    explicit TFrame165(QWidget* parent = nullptr);

    // The market symbol (base, "-", quote) and the candle interval the host sets.
    QString Market;
    QString interval;

    chart::CandleChart* DBChart1 = nullptr;
    chart::CandleSeries* Series1 = nullptr;
    QLabel* Label1 = nullptr;  // "Last 31 days"
    // Under the caption: the candles' last read not whole (failed, or lacking a price).
    platform::ReadNote* CandlesNote = nullptr;

    // Draws the candles of `Market` and `interval`.
    void Print_Chart();
    // Fetches the recent candles and shows them (showCandles): the newest 310
    // (ten pages of 31), showing the last page.
    void Fill_Candles(const QString& MarketSymbol, const QString& candleInterval, const QString& candleType);
    // Shows one read of the candles of `market` at `interval` (nullopt: the
    // read failed; offline, market "-") as CandleChartState has it: a whole
    // answer drawn, current; a failed read or an answer lacking a price draws
    // nothing of it and keeps what the last whole answer of the same market
    // drew (the title not current, CandlesNote saying why, no message), or
    // leaves the chart empty.
    void showCandles(const QString& market, const std::optional<TCandles>& answer);
    // Draws a whole candle list (steps 3 to 7 of Fill_Candles).
    void drawCandles(const TCandles& list, const QString& candleInterval);
    const CandleChartState& candleReads() const { return reads_; }

    // The chart title ("BTC - USD" until the host sets it).
    void setTitle(const QString& title);
    QString title() const;

    static constexpr int kPointsPerPage = 31;
    // The visible candle run (indices of Series1).
    chart::Window visible() const { return view_; }

private:
    void drawLoose(const LooseCandles& loose);
    CandleChartState reads_;
    chart::Window view_;
    int page_ = 0;
};
