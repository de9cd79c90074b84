// The chart layer without a widget: paging, wheel steps, the kind ring,
// the pane layout of the layers and the candles keyed by position.
#include "shell/shared_helpers.h"
#include "trading/candle_chart.h"
#include "trading/chart_layers.h"

#include <QFontMetrics>
#include <QSet>
#include <gtest/gtest.h>

using chart::Window;

// Pages are counted from candle 0 in blocks of the page size, so the last page is whatever is left
// over and not simply the newest candles. For 288 candles by 90, 287 / 90 is 3, so the page starts
// at 270 and holds 18; 310 by 31 divides evenly and the last page is full.
TEST(ChartPaging, LastPageAndWheelStepsKeepTheLastCandle) {
    EXPECT_EQ(chart::lastPageWindow(600, 60), (Window{540, 599}));
    EXPECT_EQ(chart::lastPageWindow(288, 90), (Window{270, 287}));
    EXPECT_EQ(chart::lastPageWindow(310, 31), (Window{279, 309}));
    EXPECT_EQ(chart::pageWindow(288, 90, 0), (Window{0, 89}));
    // No candles give an empty window, which is told apart from a page holding just candle 0.
    EXPECT_TRUE(chart::lastPageWindow(0, 60).empty());

    struct Case {
        Window before;
        bool up;
        Window after;
    };
    // A step moves the first candle by 10 and leaves the last where it is. Up is capped at last -
    // 30: from 100..135 the step would reach 110, the cap gives 105. With 3..25 the cap is -5,
    // which is raised to 0, so this step up widens the window.
    const Case cases[] = {
        {{100, 135}, true, {105, 135}},  // at least 31 candles stay
        {{105, 135}, true, {105, 135}},
        {{540, 599}, true, {550, 599}},
        {{10, 50}, false, {10, 50}},     // first at 10 or lower: no widening
        {{11, 50}, false, {1, 50}},
        {{0, 20}, true, {0, 20}},        // fewer than 31 candles: never below 0
        {{3, 25}, true, {0, 25}},
    };
    for (const Case& c : cases) {
        const Window w = c.up ? chart::wheelUp(c.before) : chart::wheelDown(c.before);
        EXPECT_EQ(w, c.after) << c.before.first << ".." << c.before.last << (c.up ? " up" : " down");
    }
}

// The index wraps modulo the number of names, so the order of this list is what the two step
// buttons walk through; a name added or moved changes the neighbours expected below.
TEST(ChartPaging, KindRingWrapsBothWays) {
    const QStringList kinds = chart::candleStyleNames();
    ASSERT_EQ(kinds, (QStringList{"CandleStick", "CandleBar", "OpenClose", "Line"}));
    EXPECT_EQ(kinds[chart::stepKind(0, -1)], QStringLiteral("Line"));
    EXPECT_EQ(kinds[chart::stepKind(3, +1)], QStringLiteral("CandleStick"));
    EXPECT_EQ(kinds[chart::stepKind(1, +1)], QStringLiteral("OpenClose"));
}

TEST(ChartPaging, ExtremesLetNoZeroLowerTheMinimum) {
    // The flag marks a value whose zero stands for nothing to show. The flagged 0 and the NaN
    // leave 5..5, the flagged 7 still raises the high, and the plain 0 at the end does lower the
    // minimum.
    chart::Extremes e;
    e.add(5);
    e.add(0, true);
    e.add(std::nan(""));
    e.add(7, true);
    EXPECT_EQ(e.low, 5);
    EXPECT_EQ(e.high, 7);
    e.add(0);
    EXPECT_EQ(e.low, 0);
}

namespace {

// Layers are passed as a set, which has no order, so the order of the panes the tests see comes
// from the layout itself.
layers::PaneLayout layoutOf(QSet<int> shown, double start = 0) {
    return layers::layoutPanes([&](int n) { return shown.contains(n); }, start);
}

}  // namespace

TEST(ChartLayers, PanesStackFromTheBottomAndThePricePaneShrinks) {
    const auto none = layoutOf({});
    EXPECT_TRUE(none.panes.isEmpty());
    EXPECT_EQ(none.priceEnd, 100);

    // A pane takes 12 % with 3 % between neighbours: Volume 88..100, then RVI from 85 down to 73,
    // and another 3 % leaves the price pane ending at 70.
    const auto two = layoutOf({layers::Volume, layers::RVI});
    ASSERT_EQ(two.panes.size(), 2);
    EXPECT_EQ(two.panes[0].layer, layers::Volume);
    EXPECT_EQ(two.panes[0].start, 88);
    EXPECT_EQ(two.panes[0].end, 100);
    EXPECT_EQ(two.panes[1].layer, layers::RVI);
    EXPECT_EQ(two.panes[1].start, 73);
    EXPECT_EQ(two.panes[1].end, 85);
    EXPECT_EQ(two.priceEnd, 70);

    // The overlays take no pane.
    const auto overlays = layoutOf({layers::Alligator, layers::Bollinger, layers::RSI});
    ASSERT_EQ(overlays.panes.size(), 1);
    EXPECT_EQ(overlays.priceEnd, 85);
    EXPECT_EQ(layers::look(layers::Alligator).axisIndex, 1);
    EXPECT_EQ(layers::look(layers::Bollinger).axisIndex, 1);

    // Six panes: the price pane ends at 10 %; the price start stays.
    const auto six = layoutOf({12, 11, 10, 9, 8, 7}, 5);
    // Six panes use 6 x 15 = 90 %, so 10 % is left, and the topmost pane starts 3 % below that, at
    // 13.
    EXPECT_EQ(six.priceEnd, 10);
    EXPECT_EQ(six.priceStart, 5);
    EXPECT_EQ(six.panes.last().start, 13);

    // Beyond six panes the price pane keeps 0-40 % and the panes share the
    // rest in order with 1.5 % gaps, none overlapping.
    const auto seven = layoutOf({1, 2, 4, 6, 7, 8, 9});
    // Seven panes at 15 % would need 105 %, more than the chart has, which is why the layout
    // changes its rule here.
    EXPECT_EQ(seven.priceEnd, 40);
    const auto ten = layoutOf({1, 2, 4, 6, 7, 8, 9, 10, 11, 12});
    ASSERT_EQ(ten.panes.size(), 10);
    EXPECT_EQ(ten.priceStart, 0);
    EXPECT_EQ(ten.priceEnd, 40);
    EXPECT_EQ(ten.panes[0].layer, layers::Volume);
    EXPECT_EQ(ten.panes[9].layer, layers::AC);
    // Walks the panes upwards from the bottom edge. Ten panes share 60 %, so 6 % each less the 1.5
    // % gap: the first is 95.5..100, the next ends at 94, and the last starts at 41.5, just clear
    // of the price pane.
    double above = 100;
    for (const auto& p : ten.panes) {
        EXPECT_NEAR(p.end, above, 1e-9);
        EXPECT_NEAR(p.end - p.start, 6 - 1.5, 1e-9);
        EXPECT_GT(p.start, 40);
        above = p.start - 1.5;
    }
}

TEST(ChartCandles, KeyedByPositionInTheTrimmedList) {
    TCandles list;
    // One candle a minute from midnight, with its own index as volume so that a bar can be traced
    // back after trimming. Candle 650 opens at 0, and odd candles close at their open.
    for (int i = 0; i < 700; ++i) {
        TCandle c;
        c.startsAt = QStringLiteral("2026-12-12T%1:%2:00.250Z").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        c.open = exchange::FigureOf(i == 650 ? QStringLiteral("0") : QStringLiteral("10.5"));
        c.high = exchange::FigureOf(QStringLiteral("11"));
        c.low = exchange::FigureOf(QStringLiteral("10"));
        c.close = exchange::FigureOf(i % 2 ? QStringLiteral("10.5") : QStringLiteral("10.75"));
        c.Volume = exchange::FigureOf(QString::number(i));
        list.Add(c);
    }
    // Of 700 candles the first 100 are dropped and positions start again at 0, so candle 650 lands
    // at 550 and position 1 is candle 101, at 01:41. The open of 0 is still in the result here;
    // leaving such a candle out is up to the chart.
    const LooseCandles byPosition = ReadCandles(list, QStringLiteral("MINUTE_1"), 60, true, CandleKey::Position);
    ASSERT_EQ(byPosition.candles.size(), 600);
    ASSERT_EQ(byPosition.volumes.size(), 600);
    EXPECT_EQ(byPosition.candles.first().time, 0);
    EXPECT_EQ(byPosition.candles.last().time, 599);
    EXPECT_EQ(byPosition.volumes[550].volume, 650);  // the newest 600 remain
    EXPECT_EQ(byPosition.candles[550].open, 0);
    EXPECT_EQ(byPosition.candles[1].label, QStringLiteral("01:41:00.250"));
    EXPECT_EQ(byPosition.candles[1].colour, kCandleDown);  // open 10.5, close 10.5: red
    EXPECT_EQ(byPosition.candles[0].colour, kCandleUp);
    const LooseCandles byTime = ReadCandles(list, QStringLiteral("DAY_1"), 60, false, CandleKey::Time);
    // Keyed by time, the key is in seconds since 1970, far above any position; the same call asks
    // for no volumes.
    EXPECT_GT(byTime.candles.first().time, 1.7e9);
    EXPECT_EQ(byTime.candles.first().label, QStringLiteral("2026-12-12"));
    EXPECT_TRUE(byTime.volumes.isEmpty());
}

TEST(ChartAxes, PaneLabelsArePlainDecimalsWithTheStepsDecimals) {
    struct Case { double value, step; const char* text; };
    const Case cases[] = {
        {1e-08, 1e-08, "0.00000001"},     // MACD of a cheap coin
        {-2e-08, 1e-08, "-0.00000002"},
        {500000, 100000, "500000"},       // volume
        {1250000, 250000, "1250000"},
        {2.5, 0.5, "2.5"},
        {0.075, 0.025, "0.075"},
        {-1e-17, 1e-08, "0.00000000"},    // a zero tick with rounding noise
        {3, 0, "3"},
    };
    // The step sets the number of decimals, so 0.025 gives three. Rounding -1e-17 to eight
    // decimals would leave a minus sign before a zero, and the expected text has none.
    for (const Case& c : cases) {
        const QString text = chart::plainAxisLabel(c.value, c.step);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.value << " step " << c.step;
        EXPECT_FALSE(text.contains(QLatin1Char('e'))) << c.text;
    }
}

TEST(ChartAxes, APanesAxisTicksWithoutExponents) {
    chart::CandleChart plot;
    plot.resize(600, 400);
    QCPAxisRect* pane = plot.addPane(QStringLiteral("Volume"), Qt::yellow);
    plot.placePanes(40, 100, {{pane, 0, 40}});
    QCPAxis* axis = pane->axis(QCPAxis::atRight);
    for (const QCPRange& range : {QCPRange(0, 900000), QCPRange(-3e-8, 3e-8)}) {
        axis->setRange(range);
        // The axis makes its ticks and labels during a replot, so without this the loop would read
        // those of the previous range. The check for an empty list keeps the loop from passing on
        // nothing.
        plot.replot();
        ASSERT_FALSE(axis->tickVectorLabels().isEmpty());
        for (const QString& label : axis->tickVectorLabels()) EXPECT_FALSE(label.contains(QLatin1Char('e'))) << label.toStdString();
    }
}

// Every price label lies wholly inside the price pane, the lowest too: the
// time labels under the pane never meet it, whatever the range.
TEST(ChartAxes, PriceLabelsStayInsideThePricePane) {
    chart::CandleChart plot;
    plot.resize(700, 420);
    QCPAxisRect* price = plot.pricePane();
    QCPAxis* left = price->axis(QCPAxis::atLeft);
    const double h = QFontMetrics(left->tickLabelFont()).height();
    // Ranges whose lower (or upper) end falls on a step of the axis.
    for (const QCPRange& range : {QCPRange(0.000007, 0.0000072), QCPRange(0.0000069, 0.000007), QCPRange(100, 200),
                                  QCPRange(0.5, 0.6)}) {
        // A label is centred on its tick, so one on the very end of the range would hang half its
        // height out of the pane.
        left->setRange(range);
        plot.replot();
        const QRect area = price->rect();
        int shown = 0;
        for (double t : left->tickVector()) {
            // The tick vector can hold ticks just outside the range, which are not drawn and so
            // must not be measured.
            if (!left->range().contains(t)) continue;
            const double y = left->coordToPixel(t);
            EXPECT_LE(y + h / 2, area.bottom() + 0.5) << t;
            EXPECT_GE(y - h / 2, area.top() - 0.5) << t;
            ++shown;
        }
        // Guards against labels that fit merely because they were dropped.
        EXPECT_GE(shown, 2) << range.lower;
    }
}
