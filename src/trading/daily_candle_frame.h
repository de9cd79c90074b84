#pragma once
// The daily candle frame (TFrame165): one page of 31 daily candles of one
// market under the caption "Last 31 days". It has no controls and decides
// nothing: its host sets `Market` (in capitals) and `interval` ("DAY_1"),
// calls Print_Chart() and then sets the title to the market name.
#include "exchange/exchange_records.h"
#include "trading/candle_chart.h"

#include <QFrame>
#include <QString>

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

    // Draws the candles of `Market` and `interval`.
    void Print_Chart();
    // Fetches the recent candles and draws the newest 310 (ten pages of 31),
    // showing the last page. No candle list (offline, market "-", a failed
    // request) leaves the chart empty without a message.
    void Fill_Candles(const QString& MarketSymbol, const QString& candleInterval, const QString& candleType);
    // Draws candles fetched already (steps 3 to 7 of Fill_Candles).
    void drawCandles(const TCandles& list, const QString& candleInterval);

    // The chart title ("BTC - USD" until the host sets it).
    void setTitle(const QString& title);
    QString title() const;

    static constexpr int kPointsPerPage = 31;
    // The visible candle run (indices of Series1).
    chart::Window visible() const { return view_; }

private:
    chart::Window view_;
    int page_ = 0;
};
