/*
 * Computes chart indicators from candle arrays. The unnamed namespace holds the shared averages
 * (simple, smoothed, exponential) and the forward shift; the public functions derive a series such
 * as the median price and pass it through these helpers or through sums of their own. Results
 * begin as full-length NaN lines whose start is clamped to the candle count, and the loops write
 * from that start on, so too few candles give a line without values. Nothing is kept between
 * calls. The input arrays must be equally long, since close alone sets the size, and periods must
 * be at least 1.
 */
#include "trading/indicators.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace indicators {

namespace {

// NaN spreads through sums and differences, so a result built on an undefined entry is undefined
// too instead of looking like a real figure.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The full length is allocated at once so that an index means the same candle in each line. The
// clamp covers short input: 10 candles with a first of 33 give first 10, and a loop that starts at
// out.first then does not run.
Line emptyLine(std::size_t n, int first) {
    Line l;
    l.values.assign(n, kNaN);
    l.first = std::min<int>(first, static_cast<int>(n));
    return l;
}

// Simple moving average of `x` from index `start` on (values before it are
// undefined); the result starts at start + period - 1. Each window is summed
// afresh, so rounding never accumulates along the series.
Line sma(const std::vector<double>& x, int start, int period) {
    const int n = static_cast<int>(x.size());
    Line out = emptyLine(x.size(), start + period - 1);
    for (int i = start + period - 1; i < n; ++i) {
        double sum = 0;
        for (int k = i - period + 1; k <= i; ++k) sum += x[static_cast<std::size_t>(k)];
        out.values[static_cast<std::size_t>(i)] = sum / period;
    }
    return out;
}

// Smoothed moving average (Wilder): the first value is the SMA of the first
// `period` inputs, then (previous x (period - 1) + input) / period.
Line smma(const std::vector<double>& x, int period) {
    const int n = static_cast<int>(x.size());
    Line out = emptyLine(x.size(), period - 1);
    // The seed needs `period` inputs; without this return the loop below would read past the end
    // of x.
    if (n < period) return out;
    double sum = 0;
    for (int k = 0; k < period; ++k) sum += x[static_cast<std::size_t>(k)];
    double v = sum / period;
    out.values[static_cast<std::size_t>(period - 1)] = v;
    for (int i = period; i < n; ++i) {
        v = (v * (period - 1) + x[static_cast<std::size_t>(i)]) / period;
        out.values[static_cast<std::size_t>(i)] = v;
    }
    return out;
}

// Exponential moving average with alpha 2 / (period + 1), seeded with the
// first input at `start`.
Line ema(const std::vector<double>& x, int start, int period) {
    const int n = static_cast<int>(x.size());
    Line out = emptyLine(x.size(), start);
    if (start >= n) return out;
    // Period 9 gives alpha 0.2: after a seed of 10, an input of 20 yields 0.2 x 20 + 0.8 x 10 =
    // 12.
    const double alpha = 2.0 / (period + 1);
    double v = x[static_cast<std::size_t>(start)];
    out.values[static_cast<std::size_t>(start)] = v;
    for (int i = start + 1; i < n; ++i) {
        v = alpha * x[static_cast<std::size_t>(i)] + (1 - alpha) * v;
        out.values[static_cast<std::size_t>(i)] = v;
    }
    return out;
}

std::vector<double> median(const Ohlcv& d) {
    std::vector<double> m(d.size());
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = (d.high[i] + d.low[i]) / 2;
    return m;
}

// Moves a line `shift` candles later; values past the end are dropped.
Line shifted(const Line& l, int shift) {
    Line out = emptyLine(l.values.size(), l.first + shift);
    // Starting at out.first keeps i - shift at or above l.first, so the index cannot drop below 0
    // and the NaN lead is not copied.
    for (std::size_t i = static_cast<std::size_t>(out.first); i < l.values.size(); ++i)
        out.values[i] = l.values[i - static_cast<std::size_t>(shift)];
    return out;
}

}  // namespace

// The slow average decides the start: before index 33 it is NaN, although the fast one has values
// from index 4.
Line awesomeOscillator(const Ohlcv& d) {
    const std::vector<double> m = median(d);
    const Line fast = sma(m, 0, 5), slow = sma(m, 0, 34);
    Line out = emptyLine(d.size(), 33);
    for (std::size_t i = static_cast<std::size_t>(out.first); i < d.size(); ++i) out.values[i] = fast.values[i] - slow.values[i];
    return out;
}

// The average has to start at ao.first (33), because a window reaching into the NaN lead would sum
// to NaN. Its first window covers 33 to 37, hence the + 4.
Line acceleratorOscillator(const Ohlcv& d) {
    const Line ao = awesomeOscillator(d);
    const Line avg = sma(ao.values, ao.first, 5);
    Line out = emptyLine(d.size(), ao.first + 4);
    for (std::size_t i = static_cast<std::size_t>(out.first); i < d.size(); ++i) out.values[i] = ao.values[i] - avg.values[i];
    return out;
}

// Works in three passes: ranges and directional movements per candle, running sums of them turned
// into the two directional lines and dx, then the smoothed dx as the ADX. Candle 0 has no
// predecessor, so the first sums cover 1 to `period`.
Adx adx(const Ohlcv& d, int period) {
    const int n = static_cast<int>(d.size());
    Adx r;
    r.plusDi = emptyLine(d.size(), period);
    r.minusDi = emptyLine(d.size(), period);
    r.adx = emptyLine(d.size(), 2 * period - 1);
    if (n <= period) return r;
    std::vector<double> tr(d.size(), 0), plus(d.size(), 0), minus(d.size(), 0);
    for (int i = 1; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const double h = d.high[u], l = d.low[u], pc = d.close[u - 1];
        // The previous close is included so that a gap counts: high 12 and low 11 after a close of
        // 9 give 3, not 1.
        tr[u] = std::max({h - l, std::fabs(h - pc), std::fabs(l - pc)});
        const double up = h - d.high[u - 1], down = d.low[u - 1] - l;
        // At most one side gets a movement per candle: up 3 and down 1 set plus to 3 and minus to
        // 0, while equal moves leave both at 0.
        plus[u] = up > down && up > 0 ? up : 0;
        minus[u] = down > up && down > 0 ? down : 0;
    }
    double sTr = 0, sPlus = 0, sMinus = 0;
    for (int k = 1; k <= period; ++k) {
        sTr += tr[static_cast<std::size_t>(k)];
        sPlus += plus[static_cast<std::size_t>(k)];
        sMinus += minus[static_cast<std::size_t>(k)];
    }
    std::vector<double> dx(d.size(), kNaN);
    for (int i = period; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        // Index `period` uses the plain seed sums as they are; later candles drop one `period`-th
        // of the sum and add the new value. The sums need no division into averages because that
        // factor cancels in the ratios below.
        if (i > period) {
            sTr = sTr - sTr / period + tr[u];
            sPlus = sPlus - sPlus / period + plus[u];
            sMinus = sMinus - sMinus / period + minus[u];
        }
        // Without any range the result is 0 rather than 0 / 0; a NaN here would reach dx and then
        // stay in the ADX recursion for the rest of the line.
        const double pdi = sTr == 0 ? 0 : 100 * sPlus / sTr;
        const double mdi = sTr == 0 ? 0 : 100 * sMinus / sTr;
        r.plusDi.values[u] = pdi;
        r.minusDi.values[u] = mdi;
        dx[u] = pdi + mdi == 0 ? 0 : 100 * std::fabs(pdi - mdi) / (pdi + mdi);
    }
    const int first = 2 * period - 1;
    if (n <= first) return r;
    double sum = 0;
    // The seed takes exactly `period` dx values: for 14 these are indexes 14 to 27, so the first
    // ADX stands at 27.
    for (int k = period; k <= first; ++k) sum += dx[static_cast<std::size_t>(k)];
    double v = sum / period;
    r.adx.values[static_cast<std::size_t>(first)] = v;
    for (int i = first + 1; i < n; ++i) {
        v = (v * (period - 1) + dx[static_cast<std::size_t>(i)]) / period;
        r.adx.values[static_cast<std::size_t>(i)] = v;
    }
    return r;
}

Alligator alligator(const Ohlcv& d) {
    const std::vector<double> m = median(d);
    // The braces fill jaw, teeth and lips in their declared order, so the order of the calls
    // matters. The jaw's average begins at 12 and the shift of 8 moves it to 20.
    return {shifted(smma(m, 13), 8), shifted(smma(m, 8), 5), shifted(smma(m, 5), 3)};
}

Bollinger bollinger(const Ohlcv& d, int period, double deviation) {
    const int n = static_cast<int>(d.size());
    Bollinger b{emptyLine(d.size(), period - 1), sma(d.close, 0, period), emptyLine(d.size(), period - 1)};
    for (int i = period - 1; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const double mean = b.middle.values[u];
        double var = 0;
        for (int k = i - period + 1; k <= i; ++k) {
            const double e = d.close[static_cast<std::size_t>(k)] - mean;
            var += e * e;
        }
        // Divides by period, not period - 1. Closes 1, 2, 3 with period 3 and deviation 2 have
        // mean 2 and sd of about 0.816, so the bands lie near 3.63 and 0.37.
        const double sd = std::sqrt(var / period);
        b.upper.values[u] = mean + deviation * sd;
        b.lower.values[u] = mean - deviation * sd;
    }
    return b;
}

Line cci(const Ohlcv& d, int period, double constant) {
    const int n = static_cast<int>(d.size());
    std::vector<double> tp(d.size());
    for (std::size_t i = 0; i < tp.size(); ++i) tp[i] = (d.high[i] + d.low[i] + d.close[i]) / 3;
    const Line avg = sma(tp, 0, period);
    Line out = emptyLine(d.size(), period - 1);
    for (int i = period - 1; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        double dev = 0, scale = 0;
        // Each price in the window is measured against the average at u, not against the average
        // of its own candle. scale keeps the largest magnitude so that the rounding bound grows
        // with the price.
        for (int k = i - period + 1; k <= i; ++k) {
            dev += std::fabs(tp[static_cast<std::size_t>(k)] - avg.values[u]);
            scale = std::max(scale, std::fabs(tp[static_cast<std::size_t>(k)]));
        }
        dev /= period;
        // Equal typical prices leave only the rounding of their mean as a
        // deviation (14 candles at 0.1 give a mean a few units of the last
        // place off): a deviation within that rounding is none.
        const double rounding = 8.0 * period * std::numeric_limits<double>::epsilon() * scale;
        // Typical prices 1, 2, 3 with period 3 have mean 2 and deviation 2/3, giving (3 - 2) /
        // (0.015 x 2/3) = 100 for the last.
        out.values[u] = dev <= rounding ? 0 : (tp[u] - avg.values[u]) / (constant * dev);
    }
    return out;
}

// Both averages have values from candle 0, so the difference has no NaN lead and the signal can be
// seeded at index 0. There both averages equal the close, so the three lines begin at 0.
Macd macd(const Ohlcv& d, int fast, int slow, int signal) {
    const Line f = ema(d.close, 0, fast), s = ema(d.close, 0, slow);
    Macd r;
    r.macd = emptyLine(d.size(), 0);
    for (std::size_t i = 0; i < d.size(); ++i) r.macd.values[i] = f.values[i] - s.values[i];
    r.signal = ema(r.macd.values, 0, signal);
    r.histogram = emptyLine(d.size(), 0);
    for (std::size_t i = 0; i < d.size(); ++i) r.histogram.values[i] = r.macd.values[i] - r.signal.values[i];
    return r;
}

Line chaikinMoneyFlow(const Ohlcv& d, int period) {
    const int n = static_cast<int>(d.size());
    std::vector<double> flow(d.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
        const double range = d.high[i] - d.low[i];
        // High 12, low 10, close 11.5 and volume 100 give (1.5 - 0.5) / 2 x 100 = 50; a close in
        // the middle of the range gives 0.
        flow[i] = range == 0 ? 0 : ((d.close[i] - d.low[i]) - (d.high[i] - d.close[i])) / range * d.volume[i];
    }
    Line out = emptyLine(d.size(), period - 1);
    for (int i = period - 1; i < n; ++i) {
        double f = 0, v = 0;
        for (int k = i - period + 1; k <= i; ++k) {
            f += flow[static_cast<std::size_t>(k)];
            v += d.volume[static_cast<std::size_t>(k)];
        }
        out.values[static_cast<std::size_t>(i)] = v == 0 ? 0 : f / v;
    }
    return out;
}

// Closes 10, 11, 11, 9 with volumes 5, 7, 3, 4 give 0, 7, 7, 3: an equal close carries the total
// on. The level depends on the first candle supplied.
Line onBalanceVolume(const Ohlcv& d) {
    Line out = emptyLine(d.size(), 0);
    double v = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (i > 0 && d.close[i] > d.close[i - 1]) v += d.volume[i];
        else if (i > 0 && d.close[i] < d.close[i - 1]) v -= d.volume[i];
        out.values[i] = v;
    }
    return out;
}

Line rsi(const Ohlcv& d, int period) {
    const int n = static_cast<int>(d.size());
    Line out = emptyLine(d.size(), period);
    if (n <= period) return out;
    // A loss of 0 is settled before the division. Otherwise gain 2 and loss 1 give 100 - 100 / 3,
    // about 66.7.
    auto value = [](double gain, double loss) {
        if (loss == 0) return gain == 0 ? 50.0 : 100.0;
        return 100 - 100 / (1 + gain / loss);
    };
    double gain = 0, loss = 0;
    for (int k = 1; k <= period; ++k) {
        const double ch = d.close[static_cast<std::size_t>(k)] - d.close[static_cast<std::size_t>(k - 1)];
        if (ch > 0) gain += ch;
        else loss -= ch;
    }
    gain /= period;
    loss /= period;
    out.values[static_cast<std::size_t>(period)] = value(gain, loss);
    for (int i = period + 1; i < n; ++i) {
        const double ch = d.close[static_cast<std::size_t>(i)] - d.close[static_cast<std::size_t>(i - 1)];
        // Both averages advance on each candle, with 0 for the side that did not move, so both
        // decay at the same rate.
        gain = (gain * (period - 1) + (ch > 0 ? ch : 0)) / period;
        loss = (loss * (period - 1) + (ch < 0 ? -ch : 0)) / period;
        out.values[static_cast<std::size_t>(i)] = value(gain, loss);
    }
    return out;
}

// The weights reach back three candles, so num and den count from index 3. For period 14 the first
// full window is 3 to 16, and the signal, reaching back three more values, starts at 19.
Rvi rvi(const Ohlcv& d, int period) {
    const int n = static_cast<int>(d.size());
    std::vector<double> num(d.size(), 0), den(d.size(), 0);
    auto co = [&](int i) { return d.close[static_cast<std::size_t>(i)] - d.open[static_cast<std::size_t>(i)]; };
    auto hl = [&](int i) { return d.high[static_cast<std::size_t>(i)] - d.low[static_cast<std::size_t>(i)]; };
    for (int i = 3; i < n; ++i) {
        num[static_cast<std::size_t>(i)] = (co(i) + 2 * co(i - 1) + 2 * co(i - 2) + co(i - 3)) / 6;
        den[static_cast<std::size_t>(i)] = (hl(i) + 2 * hl(i - 1) + 2 * hl(i - 2) + hl(i - 3)) / 6;
    }
    Rvi r{emptyLine(d.size(), period + 2), emptyLine(d.size(), period + 5)};
    for (int i = period + 2; i < n; ++i) {
        double a = 0, b = 0;
        for (int k = i - period + 1; k <= i; ++k) {
            a += num[static_cast<std::size_t>(k)];
            b += den[static_cast<std::size_t>(k)];
        }
        r.rvi.values[static_cast<std::size_t>(i)] = b == 0 ? 0 : a / b;
    }
    for (int i = period + 5; i < n; ++i) {
        const auto& v = r.rvi.values;
        const auto u = static_cast<std::size_t>(i);
        r.signal.values[u] = (v[u] + 2 * v[u - 1] + 2 * v[u - 2] + v[u - 3]) / 6;
    }
    return r;
}

}  // namespace indicators
