#pragma once
// The technical indicators of the free-trading chart as pure functions over
// the candles' open, high, low, close and volume arrays (one element per
// candle, oldest first). Each line has one value per candle; the values
// before `first` are undefined (NaN) because the indicator needs that many
// earlier candles. Textbook definitions with the chart's parameters.
#include <cstddef>
#include <vector>

namespace indicators {

struct Ohlcv {
    std::vector<double> open, high, low, close, volume;
    std::size_t size() const { return close.size(); }
};

// One calculated line: values[i] belongs to candle i; NaN before `first`
// (and everywhere when the candles are too few: then first == size()).
struct Line {
    int first = 0;
    std::vector<double> values;
    bool has(int i) const { return i >= first && i < static_cast<int>(values.size()); }
};

// Awesome oscillator: SMA5 - SMA34 of the median price (high + low) / 2. First at 33.
Line awesomeOscillator(const Ohlcv& d);
// Accelerator/decelerator: AO - SMA5(AO). First at 37.
Line acceleratorOscillator(const Ohlcv& d);

// Average directional index with Wilder smoothing over `period` (14): the
// directional indicators start at `period`, the ADX at 2 * period - 1.
struct Adx {
    Line adx, plusDi, minusDi;
};
Adx adx(const Ohlcv& d, int period = 14);

// Alligator: smoothed moving averages 13, 8, 5 of the median price, shifted
// forward by 8, 5 and 3 candles (values past the newest candle are dropped).
// First at 20, 12 and 7.
struct Alligator {
    Line jaw, teeth, lips;
};
Alligator alligator(const Ohlcv& d);

// Bollinger bands: SMA(period) of the close +- deviation x population standard
// deviation. First at period - 1.
struct Bollinger {
    Line upper, middle, lower;
};
Bollinger bollinger(const Ohlcv& d, int period = 14, double deviation = 2.0);

// Commodity channel index of the typical price (high + low + close) / 3 with
// the mean absolute deviation: (tp - SMA) / (constant x deviation); 0 when the
// deviation is 0 or only the rounding of the mean (a flat run at any price
// gives exactly 0). First at period - 1.
Line cci(const Ohlcv& d, int period = 14, double constant = 0.015);

// MACD: EMA(fast) - EMA(slow) of the close, its EMA(signal) and the histogram
// (MACD - signal); every EMA is seeded with its first input. First at 0.
struct Macd {
    Line macd, signal, histogram;
};
Macd macd(const Ohlcv& d, int fast = 12, int slow = 26, int signal = 9);

// Money flow as the chart computes it: Chaikin money flow over `period` (21),
// the sum of ((close - low) - (high - close)) / (high - low) x volume divided by
// the sum of volume (a candle with high == low adds no flow; no volume gives 0).
// First at period - 1.
Line chaikinMoneyFlow(const Ohlcv& d, int period = 21);

// On-balance volume from 0: adds the volume on a higher close, subtracts it on
// a lower one. First at 0.
Line onBalanceVolume(const Ohlcv& d);

// Relative strength index with Wilder smoothing: first at `period` (14); 100
// when there were no losses, 50 when there was no change at all.
Line rsi(const Ohlcv& d, int period = 14);

// Relative vigor index: the 1-2-2-1 weighted (close - open) over the weighted
// (high - low), each summed over `period` (14), and its 1-2-2-1 signal. First
// at period + 2 and period + 5; 0 where the range sum is 0.
struct Rvi {
    Line rvi, signal;
};
Rvi rvi(const Ohlcv& d, int period = 14);

}  // namespace indicators
