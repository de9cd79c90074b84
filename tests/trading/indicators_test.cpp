// The chart indicators against reference values computed independently from
// their textbook definitions (tests/trading/data/indicator_reference.py, in
// 40-digit decimal arithmetic) over a fixed candle series.
#include "trading/indicators.h"

#include <QFile>
#include <QMap>
#include <QStringList>

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty list rather than a failure here, so callers must
// check what they got. Fields are split at each comma with no quoting, and empty fields keep their
// place, which reference() relies on to find missing values.
QList<QStringList> readCsv(const QString& name) {
    QFile f(QStringLiteral(QM_SOURCE_DIR "/tests/trading/data/") + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QStringList> rows;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) rows << QString::fromLatin1(line.trimmed()).split(QLatin1Char(','));
    return rows;
}

// Row 0 is the header, so candle i comes from file row i + 1.
indicators::Ohlcv candles() {
    indicators::Ohlcv d;
    const auto rows = readCsv(QStringLiteral("indicator_ohlcv.csv"));
    for (qsizetype i = 1; i < rows.size(); ++i) {
        d.open.push_back(rows[i][0].toDouble());
        d.high.push_back(rows[i][1].toDouble());
        d.low.push_back(rows[i][2].toDouble());
        d.close.push_back(rows[i][3].toDouble());
        d.volume.push_back(rows[i][4].toDouble());
    }
    return d;
}

// Column name -> values (NaN where the reference has none).
QMap<QString, std::vector<double>> reference() {
    const auto rows = readCsv(QStringLiteral("indicator_reference.csv"));
    QMap<QString, std::vector<double>> out;
    if (rows.isEmpty()) return out;
    // Column 0 is skipped. The other columns are keyed by their header text, and file row r lands
    // at index r - 1, in step with the candles.
    for (qsizetype c = 1; c < rows[0].size(); ++c) {
        std::vector<double> v;
        for (qsizetype r = 1; r < rows.size(); ++r)
            v.push_back(rows[r][c].isEmpty() ? std::nan("") : rows[r][c].toDouble());
        out.insert(rows[0][c], v);
    }
    return out;
}

}  // namespace

TEST(Indicators, MatchTheReferenceValuesFromTheirFirstIndexOn) {
    const indicators::Ohlcv d = candles();
    // An unreadable candle file ends the test here with size 0, before any indicator runs on it.
    ASSERT_EQ(d.size(), 120u);
    const auto ref = reference();
    const auto adx = indicators::adx(d);
    const auto all = indicators::alligator(d);
    const auto bb = indicators::bollinger(d);
    const auto m = indicators::macd(d);
    const auto r = indicators::rvi(d);
    struct Case {
        const char* column;
        indicators::Line line;
        // Zero-based index of the first candle with a value. RSI over 14 price changes needs 15
        // closes, hence 14; AC averages five AO values, so it starts four after AO: 33 + 4 = 37.
        int first;
    };
    const Case cases[] = {
        {"AC", indicators::acceleratorOscillator(d), 37}, {"ADX", adx.adx, 27}, {"PDI", adx.plusDi, 14},
        {"MDI", adx.minusDi, 14}, {"JAW", all.jaw, 20}, {"TEETH", all.teeth, 12}, {"LIPS", all.lips, 7},
        {"AO", indicators::awesomeOscillator(d), 33}, {"BB_UP", bb.upper, 13}, {"BB_LO", bb.lower, 13},
        {"CCI", indicators::cci(d), 13}, {"MACD", m.macd, 0}, {"MACD_SIG", m.signal, 0},
        {"MACD_HIST", m.histogram, 0}, {"CMF", indicators::chaikinMoneyFlow(d), 20},
        {"OBV", indicators::onBalanceVolume(d), 0}, {"RSI", indicators::rsi(d), 14}, {"RVI", r.rvi, 16},
        {"RVI_SIG", r.signal, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Looking up a missing key in a const QMap quietly yields an empty vector, so the column
        // is checked first.
        ASSERT_TRUE(ref.contains(QLatin1String(c.column)));
        const std::vector<double>& expected = ref[QLatin1String(c.column)];
        EXPECT_EQ(c.line.first, c.first);
        // Must stop the test on a mismatch, since the loop below indexes both vectors by the same
        // i.
        ASSERT_EQ(c.line.values.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Before the first index both sides must be NaN. The continue is needed because
            // EXPECT_NEAR fails on NaN, which also makes a gap in the reference after that index
            // fail.
            if (static_cast<int>(i) < c.first) {
                EXPECT_TRUE(std::isnan(expected[i])) << i;
                EXPECT_TRUE(std::isnan(c.line.values[i])) << i;
                continue;
            }
            // Relative tolerance with a floor: an expected 200 allows 2e-7, while an expected 0
            // still allows 1e-12 instead of demanding an exact match.
            const double tolerance = 1e-9 * std::max(std::fabs(expected[i]), 1e-3);
            EXPECT_NEAR(c.line.values[i], expected[i], tolerance) << "candle " << i;
        }
    }
}

// With no value to give, an indicator's first equals the candle count, here 10, one past the last
// index.
TEST(Indicators, TooFewCandlesGiveNoValuesAndNoCrash) {
    indicators::Ohlcv d;
    for (int i = 0; i < 10; ++i) {
        d.open.push_back(10);
        d.high.push_back(10);
        d.low.push_back(10);
        d.close.push_back(10);
        d.volume.push_back(0);
    }
    EXPECT_EQ(indicators::awesomeOscillator(d).first, 10);
    EXPECT_EQ(indicators::acceleratorOscillator(d).first, 10);
    EXPECT_EQ(indicators::adx(d).adx.first, 10);
    EXPECT_EQ(indicators::rsi(d).first, 10);
    EXPECT_EQ(indicators::rvi(d).signal.first, 10);
    EXPECT_EQ(indicators::chaikinMoneyFlow(d).first, 10);
    // Flat candles: defined values, no division by zero.
    EXPECT_EQ(indicators::onBalanceVolume(d).values.back(), 0);
    // MACD has values from candle 0, so ten candles are enough; equal closes keep its averages
    // equal and the histogram at 0.
    EXPECT_EQ(indicators::macd(d).histogram.values.back(), 0);
    const indicators::Ohlcv none;
    EXPECT_TRUE(indicators::macd(none).macd.values.empty());
    EXPECT_TRUE(indicators::alligator(none).jaw.values.empty());
}

// A market without trades repeats one price: the CCI is exactly 0 and the RSI
// the middle 50 at any price, binary-exact or not.
TEST(Indicators, FlatCandlesGiveAZeroCciAndTheMiddleRsi) {
    // 8.0 is exact in binary and 0.1 is not: a mean of repeated inexact prices can differ from the
    // price in its last bit, and CCI would divide one such remainder by another.
    for (const double price : {0.1, 100.79, 0.00012345, 43210.17, 8.0}) {
        SCOPED_TRACE(price);
        indicators::Ohlcv d;
        for (int i = 0; i < 40; ++i) {
            for (auto* v : {&d.open, &d.high, &d.low, &d.close}) v->push_back(price);
            d.volume.push_back(5);
        }
        const indicators::Line cci = indicators::cci(d), rsi = indicators::rsi(d);
        // Compared exactly, without a tolerance, so even a rounding remainder fails.
        for (int i = cci.first; i < 40; ++i) EXPECT_EQ(cci.values[size_t(i)], 0.0) << i;
        for (int i = rsi.first; i < 40; ++i) EXPECT_EQ(rsi.values[size_t(i)], 50.0) << i;
    }
}
