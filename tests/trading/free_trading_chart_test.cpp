// The candle chart of the free-trading window against the sandbox exchange
// and the seeded database: candles, interval and kind, wheel zoom, layers
// stored per investor, the cursor read-out, and the daily candle frame.
#include "free_trading_fixture.h"

#include "trading/chart_layers.h"
#include "trading/daily_candle_frame.h"
#include "trading/free_trading_chart.h"
#include "platform/read_state.h"
#include "support/checked_read.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cmath>

namespace fttest {

using testing_support::at;
using testing_support::lastOf;

namespace {

// `n` candles of an interval, oldest first, with fractional seconds; the
// candle at `openZeroAt` opens at 0 and the one at `flatAt` closes at its open.
QJsonArray makeCandles(int n, int stepSeconds, int openZeroAt = -1, int flatAt = -1) {
    // The price is a repeatable walk: the change is one of 13 steps from -1.5 % to +1.5 %, and 13
    // candles in a row use each step once, so it hardly drifts however long the list. The first
    // candle, with i = 0, falls by 1.5 %.
    QJsonArray out;
    const QDateTime start(QDate(2026, 10, 1), QTime(0, 0), Qt::UTC);
    double close = 0.00002;
    for (int i = 0; i < n; ++i) {
        const double open = close;
        close = open * (1 + ((i * 7919) % 13 - 6) / 400.0);
        // Must come before the high and low are taken, so that they lie around the flattened
        // candle; the next candle then opens at this same price.
        if (i == flatAt) close = open;
        const double high = std::max(open, close) * 1.004, low = std::min(open, close) * 0.996;
        QJsonObject c;
        c.insert(QStringLiteral("startsAt"),
                 start.addSecs(qint64(i) * stepSeconds).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.250Z")));
        // Just the text sent is zero. The walk goes on from the real price, so the neighbours of
        // this candle look as they would without it.
        c.insert(QStringLiteral("open"), i == openZeroAt ? QStringLiteral("0") : QString::number(open, 'f', 10));
        // Fixed notation with ten decimals keeps enough digits of prices near 0.00002 and avoids
        // exponents; QString::number ignores the default locale, so the data stay the same when a
        // test switches it.
        c.insert(QStringLiteral("high"), QString::number(high, 'f', 10));
        c.insert(QStringLiteral("low"), QString::number(low, 'f', 10));
        c.insert(QStringLiteral("close"), QString::number(close, 'f', 10));
        c.insert(QStringLiteral("volume"), QString::number(100 + (i * 37) % 50));
        c.insert(QStringLiteral("quoteVolume"), QStringLiteral("1"));
        out.append(c);
    }
    return out;
}

}  // namespace

// The helpers read the chart of the fixture's window through its axes and series. Two counts must
// be kept apart: a key is a candle's position in the list read, an index its place in Series1, and
// they differ after a candle that was left out.
class FreeTradingChartTest : public FreeTradingFixture {
protected:
    FreeTradingChart& chart() { return *ft->Chart; }
    // The first number is where the price pane starts in percent, the last the candles on a page.
    // Tests set it before the fill whose window they check.
    void setPointsPerPage(int n) { ft->setChartPlacement(chartPlacementFrom(0, 100, n)); }
    // A direct fill has drawn its candles when it returns, so tests check the series at once; a
    // period button's click needs landed() first.
    void fill(const QString& interval = QStringLiteral("MINUTE_5")) {
        chart().Fill_Candles(QStringLiteral("ada-btc"), interval, QStringLiteral("TRADE"));
    }
    QCPRange keyRange() const { return ft->Chart->DBChart1->pricePane()->axis(QCPAxis::atBottom)->range(); }
    QCPRange priceRange() const { return ft->Chart->DBChart1->pricePane()->axis(QCPAxis::atLeft)->range(); }
    // The expected price range over Series1 indices first..last: highs, lows
    // and the overlays (whose zeros never lower the minimum).
    chart::Extremes expectedRange(int first, int last) {
        // Works out the range independently of the chart, from the points it drew and the
        // indicators it computed. The bounds are indices, both included, and must lie within
        // Series1.
        chart::Extremes e;
        const auto& p = chart().Series1->points();
        const auto& k = chart().computed();
        for (int i = first; i <= last; ++i) {
            e.add(at(p, i).high);
            e.add(at(p, i).low);
            // The indicator lines have no value for their first candles, hence has(). They count
            // here whether or not their layer is ticked, and the flag keeps a zero among them from
            // pulling the axis down.
            for (const indicators::Line* l : {&k.alligator.jaw, &k.alligator.teeth, &k.alligator.lips, &k.bollinger.upper,
                                              &k.bollinger.lower})
                if (l->has(i)) e.add(l->values[size_t(i)], true);
        }
        return e;
    }
    // Another investor (no stored layers).
    void becomeInvestor(const QString& id) {
        // The investor record holds its id enciphered. The window takes up the layers when it is
        // shown, so this is called while it is closed.
        setInvestor([&](RInvestor& r) { r.id = Encipher(id); });
    }
    QList<QStringList> layerRows(const QString& id) {
        // The key comes from the investor now in the state, so the rows are the current
        // investor's: becomeInvestor() has to run before this.
        const QString key = investor::investorKey(state.Investor.get());
        (void)id;
        // The name c1 sorts as text, so TA_L11 and TA_L12 come before TA_L3; tests that pick a row
        // by its number rely on that.
        return testing_support::rowsOf(database.CON_4->handle(),
                                       QStringLiteral("select c1, c2, c3, c5 from %1 where c4='%2' order by c1")
                                           .arg(db::IndividualOptionsTableName(), key));
    }
};

TEST_F(FreeTradingChartTest, DrawsTheNewestTenPagesWithTheLastPageAndAFittedPriceAxis) {
    // Keeps the default locale so that it can be put back right after the fill. Prices arrive with
    // a decimal point and must be read as such even where the user's decimal sign is a comma.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // decimal comma
    // The reader drops the oldest 100 of the 700, so the candle opening at 0 moves from 660 to 560
    // and the flat one from 650 to 550.
    ex.exchange().setCandles(QStringLiteral("ADA-BTC"), QStringLiteral("MINUTE_1"), makeCandles(700, 60, 660, 650));
    setPointsPerPage(60);
    fill(QStringLiteral("MINUTE_1"));
    QLocale::setDefault(previous);
    // 600 loose candles at positions 0..599; the open-0 one (position 560) is
    // missing from the candles but keeps its volume bar.
    ASSERT_EQ(chart().Series4->count(), 600);
    ASSERT_EQ(chart().Series1->count(), 599);
    // From here on index and key part ways: index 560 holds key 561, and the last index 598 holds
    // key 599. That is why candles are looked up with indexOfKey.
    EXPECT_EQ(chart().Series1->indexOfKey(560), -1);
    EXPECT_EQ(chart().Series4->indicesIn(560, 560).size(), 1);
    const auto& p = chart().Series1->points();
    EXPECT_EQ(at(p, chart().Series1->indexOfKey(550)).colour, kCandleDown);  // open = close: red
    EXPECT_EQ(at(p, 0).label, QStringLiteral("01:40:00.250"));
    // The last page (59 candles of 599), the key axis over it.
    EXPECT_EQ(chart().visible(), (chart::Window{540, 598}));
    // The axis reaches half a candle beyond the outer keys, 540 and 599, so that both are drawn in
    // full width.
    EXPECT_DOUBLE_EQ(keyRange().lower, 539.5);
    EXPECT_DOUBLE_EQ(keyRange().upper, 599.5);
    // The first fill ranges over the page shown before it: page 1, so all candles.
    chart::Extremes all = expectedRange(0, 598);
    EXPECT_DOUBLE_EQ(priceRange().lower, all.low);
    EXPECT_DOUBLE_EQ(priceRange().upper, all.high);
    // A refill ranges over the last page, overlays included.
    fill(QStringLiteral("MINUTE_1"));
    const chart::Extremes page = expectedRange(540, 598);
    EXPECT_DOUBLE_EQ(priceRange().lower, page.low);
    EXPECT_DOUBLE_EQ(priceRange().upper, page.high);
    // Shows that the two ranges really differ; if they were equal, the checks above could not tell
    // which page the axis was fitted to.
    EXPECT_GT(all.high - all.low, page.high - page.low);
}

TEST_F(FreeTradingChartTest, EveryIntervalDrawsTheSandboxMarket) {
    showWindow();
    setPointsPerPage(60);
    const QRegularExpression time(QStringLiteral(R"(^\d\d:\d\d:\d\d$)")), date(QStringLiteral(R"(^\d{4}-\d\d-\d\d$)"));
    struct Case {
        platform::ClickLabel* button;
        QFrame* shape;
        const char* interval;
        int candles;
    };
    // The counts follow from the market's length and the cap of ten pages of 60: five-minute
    // candles cover one day, 288, and daily ones 366, both under the cap, while the other two
    // periods are cut to 600.
    const Case cases[] = {{chart().Label63, chart().Shape1, "MINUTE_1", 600},
                          {chart().Label64, chart().Shape2, "MINUTE_5", 288},
                          {chart().Label65, chart().Shape3, "HOUR_1", 600},
                          {chart().Label66, chart().Shape4, "DAY_1", 366}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        c.button->click();
        // The period and the yellow mark change with the click itself, before the candles have
        // been read.
        EXPECT_EQ(ft->TimeInterval, QLatin1String(c.interval));
        EXPECT_TRUE(c.shape->styleSheet().contains(QStringLiteral("yellow")));
        landed();  // the period's candles are read off the window thread
        EXPECT_EQ(chart().Series1->count(), c.candles);
        EXPECT_EQ(chart().visible().last, c.candles - 1);
        // Integer division finds the start of the last page: 599 / 60 * 60 is 540, 287 gives 240
        // and 365 gives 360.
        EXPECT_EQ(chart().visible().first, (c.candles - 1) / 60 * 60);
        const QString label = lastOf(chart().Series1->points()).label;
        EXPECT_TRUE((QLatin1String(c.interval) == QLatin1String("DAY_1") ? date : time).match(label).hasMatch()) << label.toStdString();
    }
    // The mark moved on with the later clicks, so the first button must be back to its plain
    // colour.
    EXPECT_TRUE(chart().Shape1->styleSheet().contains(QStringLiteral("#c0c0c0")));
}

TEST_F(FreeTradingChartTest, KindRingStepsAndIsKeptAcrossShowings) {
    showWindow();
    EXPECT_EQ(chart().Label92->text(), QStringLiteral("CandleStick"));
    // Label90 steps back and Label91 forward; from the first kind, back wraps round to the last.
    chart().Label90->click();
    EXPECT_EQ(chart().Label92->text(), QStringLiteral("Line"));
    EXPECT_EQ(chart().Series1->style(), chart::CandleStyle::Line);
    EXPECT_GT(chart().Series1->count(), 0);  // refilled
    // Closing has no control behind it here, so it runs through handled(). The window object lives
    // on and is shown again, and the chosen kind must survive that.
    testing_support::handled([&] { return ft->CloseWindow(); });
    showWindow();
    EXPECT_EQ(chart().ComboBox5->currentText(), QStringLiteral("Line"));
    chart().Label91->click();
    EXPECT_EQ(chart().Label92->text(), QStringLiteral("CandleStick"));
    EXPECT_EQ(chart().Series1->style(), chart::CandleStyle::CandleStick);
}

TEST_F(FreeTradingChartTest, WheelZoomKeepsTheLastCandleAndAtLeast31) {
    ex.exchange().setCandles(QStringLiteral("ADA-BTC"), QStringLiteral("MINUTE_5"), makeCandles(120, 300));
    setPointsPerPage(60);
    fill();
    // 120 candles by 60 divide evenly, so the last page starts at 60 and is full.
    ASSERT_EQ(chart().visible(), (chart::Window{60, 119}));
    chart().MouseWheelUp();
    EXPECT_EQ(chart().visible(), (chart::Window{70, 119}));
    chart().MouseWheelUp();
    chart().MouseWheelUp();
    // The steps go 70, 80, and then 89 rather than 90, as 119 - 30 is the highest first candle
    // that leaves 31 on show.
    EXPECT_EQ(chart().visible(), (chart::Window{89, 119}));
    chart().MouseWheelUp();
    EXPECT_EQ(chart().visible(), (chart::Window{89, 119}));
    EXPECT_DOUBLE_EQ(keyRange().lower, 88.5);
    // The slider follows the first visible candle, so a wheel step has to move it along with the
    // axis.
    EXPECT_EQ(chart().TrackBar1->value(), 89);
    const chart::Extremes r = expectedRange(89, 119);
    EXPECT_DOUBLE_EQ(priceRange().lower, r.low);
    EXPECT_DOUBLE_EQ(priceRange().upper, r.high);
    chart().MouseWheelDown();
    // Down takes 10 from the capped value, so 89 becomes 79 and not the 80 passed on the way up.
    EXPECT_EQ(chart().visible(), (chart::Window{79, 119}));
    // A step while another runs is ignored.
    ft->Working = true;
    chart().MouseWheelDown();
    EXPECT_EQ(chart().visible(), (chart::Window{79, 119}));
    // Has to be cleared again, or the wheel steps further down would be ignored and their checks
    // would pass without testing the limits.
    ft->Working = false;
    // A refill shows the last page again.
    fill();
    EXPECT_EQ(chart().visible(), (chart::Window{60, 119}));

    // Fewer than 31 candles never go below 0; the first at 10 or lower never widens.
    ex.exchange().setCandles(QStringLiteral("ADA-BTC"), QStringLiteral("MINUTE_5"), makeCandles(25, 300));
    fill();
    ASSERT_EQ(chart().visible(), (chart::Window{0, 24}));
    // With 25 candles the cap is 24 - 30, below zero, so the window stays whole.
    chart().MouseWheelUp();
    EXPECT_EQ(chart().visible(), (chart::Window{0, 24}));
    chart().MouseWheelDown();
    EXPECT_EQ(chart().visible(), (chart::Window{0, 24}));
}

// The desk's chart at its refresh pass and the Trader cards' daily candle
// frame at its read: a candles read that fails (500), then an answer whose
// last candle lacks its close, draws nothing of it: the candles and
// indicators of the last whole answer stay, the title not current, and the
// note says why and since when; no message. The next whole answer is drawn
// whole and current; a market or interval never read whole stays empty.
TEST_F(FreeTradingChartTest, ACandlesReadNotWholeKeepsTheLastWholeChartMarkedUntilTheNextWholeAnswer) {
    showWindow();
    setPointsPerPage(60);
    ASSERT_TRUE(select(QStringLiteral("ADA")));
    landed();
    ASSERT_EQ(ft->TimeInterval, QStringLiteral("MINUTE_5"));
    TFrame165 daily;
    daily.Market = QStringLiteral("ADA-BTC");
    daily.interval = QStringLiteral("DAY_1");
    // One row per chart, so that both go through the same checks. The functions hide how they
    // differ: the desk reads off the window thread and needs landed(), while the daily frame has
    // its candles when Print_Chart returns.
    struct Row {
        const char* name;
        QString interval;
        int step;
        std::function<void()> read;  // the chart's own read
        chart::CandleChart* chart;
        chart::CandleSeries* candles;
        platform::ReadNote* note;
        std::function<std::vector<double>()> computed;
        std::function<void()> otherSubject;  // a read of a market or interval not read before
    };
    const Row rows[] = {
        {"free-trading desk", QStringLiteral("MINUTE_5"), 300, [&] { testing_support::handled([&] { return ft->Timer2Timer(); }); landed(); }, chart().DBChart1,
         chart().Series1, chart().CandlesNote,
         [&] {
             // Joins the MACD and RSI values into one list, enough to show whether the indicators
             // were computed anew. NaN is not equal to itself, so without the -1 below two
             // identical lists would compare as different.
             std::vector<double> v = chart().computed().macd.macd.values;
             const auto& rsi = chart().computed().rsi.values;
             v.insert(v.end(), rsi.begin(), rsi.end());
             for (double& x : v)
                 if (std::isnan(x)) x = -1;  // a value not computed there, equal to itself
             return v;
         },
         [&] {
             // Goes to the one-minute period, which this desk has not read in this test, so there
             // are no earlier candles of it to keep.
             chart().Label63->click();
             landed();
         }},
        {"daily candle frame", QStringLiteral("DAY_1"), 86400, [&] { daily.Print_Chart(); }, daily.DBChart1, daily.Series1,
         daily.CandlesNote, [] { return std::vector<double>(); },
         [&] {
             daily.Market = QStringLiteral("ETH-BTC");
             daily.Print_Chart();
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        clearMessages();
        // The lists grow from 40 to 41 to 42 candles, so the count alone tells which answer is
        // drawn.
        ex.exchange().setCandles(QStringLiteral("ADA-BTC"), r.interval, makeCandles(40, r.step));
        r.read();
        ASSERT_EQ(r.candles->count(), 40);
        EXPECT_TRUE(r.chart->current());
        EXPECT_TRUE(r.note->isHidden());
        // Taken as values before the failing reads, so they stay what they were whatever the
        // series does afterwards.
        const QVector<chart::Candle> drawn = r.candles->points();
        const std::vector<double> computed = r.computed();
        // What must hold after a read that was not whole: candles and indicators as before, the
        // chart no longer current, and the note showing. Just the wording of the note depends on
        // the cause.
        const auto keptMarked = [&](const QString& note) {
            EXPECT_EQ(r.candles->count(), drawn.size());
            EXPECT_EQ(lastOf(r.candles->points()).close, lastOf(drawn).close);
            EXPECT_EQ(lastOf(r.candles->points()).low, lastOf(drawn).low);
            EXPECT_EQ(r.computed(), computed);
            EXPECT_FALSE(r.chart->current());
            EXPECT_FALSE(r.note->isHidden());
            EXPECT_EQ(r.note->text(), note);
        };
        {
            SCOPED_TRACE("the read fails");
            ex.setTrap(ex.path(QStringLiteral("markets/ada-btc/candles/*")), sandbox::Trap::answer(500));
            r.read();
            // The time is that of the last whole answer; the second failure below names the same
            // one.
            keptMarked(QStringLiteral("The candles could not be read; shown as read at 19:30:00."));
            ex.clearTraps();
        }
        {
            SCOPED_TRACE("the last candle lacks its close");
            // A value taken from a QJsonArray is a copy, so the changed candle has to be put back
            // with replace().
            QJsonArray lacking = makeCandles(41, r.step);
            QJsonObject last = lacking.last().toObject();
            last.remove(QStringLiteral("close"));
            lacking.replace(lacking.size() - 1, last);
            ex.exchange().setCandles(QStringLiteral("ADA-BTC"), r.interval, lacking);
            r.read();
            keptMarked(QStringLiteral("The candle prices could not be read; shown as read at 19:30:00."));
        }
        {
            SCOPED_TRACE("whole again");
            const QJsonArray whole = makeCandles(42, r.step);
            ex.exchange().setCandles(QStringLiteral("ADA-BTC"), r.interval, whole);
            r.read();
            ASSERT_EQ(r.candles->count(), 42);
            EXPECT_TRUE(r.chart->current());
            EXPECT_TRUE(r.note->isHidden());
            EXPECT_DOUBLE_EQ(lastOf(r.candles->points()).close, whole.last()[QStringLiteral("close")].toString().toDouble());
            // A price that was not read would show up as a low of 0, which would also flatten the
            // price axis.
            for (const chart::Candle& c : r.candles->points()) EXPECT_GT(c.low, 0);
        }
        {
            SCOPED_TRACE("a market or interval not read before");
            // The trap covers the whole markets path, as the new read may be for another market.
            // With nothing read before, the note has no time to give and the chart is empty.
            ex.setTrap(ex.path(QStringLiteral("markets/*")), sandbox::Trap::answer(500));
            r.otherSubject();
            EXPECT_EQ(r.candles->count(), 0);
            EXPECT_FALSE(r.chart->current());
            EXPECT_EQ(r.note->text(), QStringLiteral("The candles could not be read."));
            ex.clearTraps();
        }
        EXPECT_TRUE(testing_support::fakes().dialogs.messages().isEmpty());
    }
    // The desk's last read above failed for a new period, so its chart holds no candles: the state
    // in which a wheel step or a mouse move has no index to work with.
    chart().MouseWheelUp();  // nothing to zoom: no crash
    chart().DBChart1MouseMove(QPointF(100, 100));
}

TEST_F(FreeTradingChartTest, SeededLayersOpenWithTheirPanes) {
    showWindow();
    // With QM_SHOT set, the run also saves a picture of the window to that path, with the
    // configuration card in front; the checks are the same either way.
    if (qEnvironmentVariableIsSet("QM_SHOT")) {
        ft->PageControl1->setCurrentIndex(ft->PageControl1->indexOf(chart().configurationCard()));
        ft->grab().save(qEnvironmentVariable("QM_SHOT"));
    }
    for (int n : {layers::Volume, layers::RSI, layers::MACD, layers::Bollinger})
        EXPECT_TRUE(chart().layerBox(n)->isChecked()) << n;
    EXPECT_FALSE(chart().layerBox(layers::RVI)->isChecked());
    chart::CandleChart* c = chart().DBChart1;
    // Three panes of 12 % with 3 % gaps: Volume from 88, RSI from 73, MACD from 58, and the price
    // pane ends at 55. Bollinger is ticked as well but draws over the prices and takes no room.
    EXPECT_EQ(c->placeOf(chart().paneOf(layers::Volume)), qMakePair(88.0, 100.0));
    EXPECT_EQ(c->placeOf(chart().paneOf(layers::RSI)), qMakePair(73.0, 85.0));
    EXPECT_EQ(c->placeOf(chart().paneOf(layers::MACD)), qMakePair(58.0, 70.0));
    EXPECT_EQ(c->placeOf(c->pricePane()), qMakePair(0.0, 55.0));
    EXPECT_TRUE(chart().series(QStringLiteral("Bollinger upper"))->visible());
    EXPECT_FALSE(chart().series(QStringLiteral("Jaw"))->visible());
    // The volume pane is ranged from 0 to the highest visible volume.
    EXPECT_EQ(chart().valueAxisOf(layers::Volume)->range().lower, 0);
}

TEST_F(FreeTradingChartTest, LayersAreStoredPerInvestorAndRestored) {
    // This investor has no stored rows, so the window opens without layers and the price pane has
    // the whole height.
    becomeInvestor(QStringLiteral("2"));
    showWindow();
    chart::CandleChart* c = chart().DBChart1;
    for (int n = 1; n <= 12; ++n) EXPECT_FALSE(chart().layerBox(n)->isChecked()) << n;
    EXPECT_EQ(c->placeOf(c->pricePane()), qMakePair(0.0, 100.0));
    chart().layerBox(layers::Volume)->click();
    chart().layerBox(layers::RVI)->click();
    EXPECT_EQ(c->placeOf(chart().paneOf(layers::Volume)), qMakePair(88.0, 100.0));
    EXPECT_EQ(c->placeOf(chart().paneOf(layers::RVI)), qMakePair(73.0, 85.0));
    EXPECT_EQ(c->placeOf(c->pricePane()), qMakePair(0.0, 70.0));
    chart().layerBox(layers::Alligator)->click();
    EXPECT_EQ(c->placeOf(c->pricePane()), qMakePair(0.0, 70.0));
    landed();  // the rows are stored off the window thread
    const auto rows = layerRows(QStringLiteral("2"));
    ASSERT_EQ(rows.size(), 3);
    // Name and number are stored plain, the state and axis index enciphered. Comparing with a
    // fresh Encipher() works because the same text enciphers to the same result.
    EXPECT_EQ(rows[0], (QStringList{"TA_L11", Encipher("true"), Encipher("14"), "11"}));
    EXPECT_EQ(rows[1], (QStringList{"TA_L12", Encipher("true"), Encipher("3"), "12"}));
    EXPECT_EQ(rows[2], (QStringList{"TA_L3", Encipher("true"), Encipher("1"), "3"}));
    chart().layerBox(layers::Alligator)->click();
    landed();
    // Unticking keeps the row and turns its state to false. Row 2 is the Alligator, TA_L3, which
    // sorts last.
    EXPECT_EQ(at(at(layerRows(QStringLiteral("2")), 2), 1), Encipher("false"));

    // Reopening restores them; the demo investor keeps its own set.
    testing_support::handled([&] { return ft->CloseWindow(); });
    showWindow();
    EXPECT_TRUE(chart().layerBox(layers::Volume)->isChecked());
    EXPECT_TRUE(chart().layerBox(layers::RVI)->isChecked());
    EXPECT_FALSE(chart().layerBox(layers::RSI)->isChecked());
    EXPECT_EQ(c->placeOf(c->pricePane()), qMakePair(0.0, 70.0));
    testing_support::handled([&] { return ft->CloseWindow(); });
    // The investor is changed while the window is closed, so the next showing reads the other set.
    becomeInvestor(QStringLiteral("1"));
    showWindow();
    EXPECT_TRUE(chart().layerBox(layers::RSI)->isChecked());
    EXPECT_FALSE(chart().layerBox(layers::RVI)->isChecked());

    // Offline a toggle changes the chart and stores nothing.
    const int before = int(layerRows(QStringLiteral("1")).size());
    // Offline just for the click. Waiting comes after the connection is back, so a store that had
    // been started would be finished and counted below.
    testing_support::fakes().internet.setOnline(false);
    chart().layerBox(layers::CCI)->click();
    testing_support::fakes().internet.setOnline(true);
    landed();
    // A first value of -1 means that the pane has no place in the chart, so anything else shows
    // that the layer is on.
    EXPECT_NE(c->placeOf(chart().paneOf(layers::CCI)).first, -1);
    EXPECT_EQ(layerRows(QStringLiteral("1")).size(), before);
}

TEST_F(FreeTradingChartTest, AFailedLayerReadOrStoreChangesNoLayerAndThePlacementMovesThePricePane) {
    showWindow();
    ASSERT_EQ(chart().Layouts[layers::Volume].visible, QStringLiteral("true"));
    const QString table = db::IndividualOptionsTableName();
    QSqlQuery q(database.CON_4->handle());
    // With the table renamed, both the read and the later store of a layer fail, while the
    // connection itself still works.
    ASSERT_TRUE(q.exec(QStringLiteral("alter table %1 rename to %1_gone").arg(table)));
    chart().Fill_Layouts();  // fails twice: nothing changes, no error escapes
    EXPECT_EQ(chart().Layouts[layers::Volume].visible, QStringLiteral("true"));
    EXPECT_EQ(chart().Layouts[layers::Volume].Axis_Index, 3);
    EXPECT_TRUE(testing_support::fakes().dialogs.messages().isEmpty());
    // A toggle whose row cannot be stored shows the layer at once, then says
    // why and is taken back when the store fails: the layer and its box off.
    ASSERT_FALSE(chart().layerBox(layers::CCI)->isChecked());
    QTabBar* cards = ft->PageControl1->tabBar();
    // The layer boxes sit on the configuration card, so its tab is clicked first to have the box
    // on show for a real mouse click.
    QTest::mouseClick(cards, Qt::LeftButton, {}, cards->tabRect(ft->PageControl1->indexOf(chart().configurationCard())).center());
    QCheckBox* cci = chart().layerBox(layers::CCI);
    QTest::mouseClick(cci, Qt::LeftButton, {}, QPoint(8, cci->height() / 2));  // on the box itself
    // Checked before landed(): the layer is on while its store is still running, and the checks
    // after it see it taken back.
    ASSERT_TRUE(cci->isChecked());
    landed();  // the row is stored off the window thread
    const auto shown = testing_support::fakes().dialogs.messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().text.contains(table)) << shown.first().text.toStdString();
    EXPECT_FALSE(cci->isChecked());
    EXPECT_EQ(chart().Layouts[layers::CCI].visible, QStringLiteral("false"));
    EXPECT_EQ(chart().DBChart1->placeOf(chart().paneOf(layers::CCI)).first, -1);
    QSqlQuery back(database.CON_4->handle());  // the failed read rebuilt the connection
    ASSERT_TRUE(back.exec(QStringLiteral("alter table %1_gone rename to %1").arg(table)));
    // The price pane's start follows the stored placement.
    ft->setChartPlacement(chartPlacementFrom(20, 100, 60));
    // The placement moves just the start; the end stays at 55, as the three seeded panes are still
    // there.
    EXPECT_EQ(chart().DBChart1->placeOf(chart().DBChart1->pricePane()), qMakePair(20.0, 55.0));
    // Hovering a period button outlines it in white; leaving restores black.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    // sendEvent delivers the event before it returns, so the style can be checked on the next
    // line.
    QCoreApplication::sendEvent(chart().Label63, &enter);
    EXPECT_TRUE(chart().Shape1->styleSheet().contains(QStringLiteral("solid white")));
    QCoreApplication::sendEvent(chart().Label63, &leave);
    EXPECT_TRUE(chart().Shape1->styleSheet().contains(QStringLiteral("solid black")));
}

TEST_F(FreeTradingChartTest, TenPanesKeepThePricePaneVisible) {
    becomeInvestor(QStringLiteral("3"));
    showWindow();
    // The two numbers left out, 3 and 5, are the overlays. Up to the sixth pane the price pane
    // shrinks to 10 %; the seventh switches to the fixed 40 %.
    for (int n : {1, 2, 4, 6, 7, 8, 9, 10, 11, 12}) chart().layerBox(n)->click();
    chart::CandleChart* c = chart().DBChart1;
    EXPECT_EQ(c->placeOf(c->pricePane()), qMakePair(0.0, 40.0));
    EXPECT_GT(c->placeOf(chart().paneOf(layers::AC)).first, 40);
}

// In the window as shown, the value labels of the panes stay inside their
// pane and apart, and the upright pane titles never run into each other:
// with the seeded MACD, RSI and Volume and with all twelve layers.
TEST_F(FreeTradingChartTest, PaneLabelsNeverOverlap) {
    struct Case {
        const char* investor;
        QList<int> tick;  // layers ticked after the showing
        int panes;
    };
    // Ticking twelve layers gives ten panes, since the two overlays have none.
    const Case cases[] = {{"1", {}, 3}, {"3", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.investor);
        becomeInvestor(QString::fromLatin1(k.investor));
        showWindow();
        // A click toggles, so this counts on an investor who starts with no layer ticked.
        for (int n : k.tick) chart().layerBox(n)->click();
        chart::CandleChart* c = chart().DBChart1;
        // The pane rectangles and ticks measured below come from the last replot, so it has to
        // happen now and not be queued.
        c->replot(QCustomPlot::rpImmediateRefresh);
        struct Span {
            double from, to;
            QString what;
        };
        QList<Span> labels, titles;
        int panes = 0;
        for (const layers::LayerLook& look : layers::table()) {
            QCPAxisRect* pane = chart().paneOf(look.number);
            // An overlay draws on the price pane, and measuring it here would count that pane's
            // labels as its own.
            if (look.overlay || !pane || !pane->visible()) continue;
            ++panes;
            QCPAxis* axis = chart().valueAxisOf(look.number);
            const double h = QFontMetrics(axis->tickLabelFont()).height();
            int shown = 0;
            for (double t : axis->tickVector()) {
                if (!axis->range().contains(t)) continue;
                const double y = axis->coordToPixel(t);
                EXPECT_GE(y - h / 2, pane->rect().top() - 1) << look.title.toStdString();
                EXPECT_LE(y + h / 2, pane->rect().bottom() + 1) << look.title.toStdString();
                labels << Span{y - h / 2, y + h / 2, look.title};
                ++shown;
            }
            EXPECT_GE(shown, 1) << look.title.toStdString();
            if (!axis->label().isEmpty()) {
                const double w = QFontMetrics(axis->labelFont()).horizontalAdvance(axis->label());
                // The title stands upright, so the width of its text runs along the height of the
                // pane, centred on the pane's middle.
                const double centre = pane->rect().center().y();
                titles << Span{centre - w / 2, centre + w / 2, look.title};
            }
        }
        EXPECT_EQ(panes, k.panes);
        // With three panes each must carry its title. With ten, a pane may go without one, and the
        // titles left must still keep apart.
        if (k.tick.isEmpty()) EXPECT_EQ(titles.size(), panes);  // room for every title
        // Labels never overlap; titles keep a few pixels between them (the
        // "R S I" and "R V I" of neighbouring panes never touch).
        for (QList<Span>* spans : {&labels, &titles}) {
            // Value labels may overlap by half a pixel, which allows for rounding; titles need 4
            // pixels between them.
            const double gap = spans == &titles ? 4 : -0.5;
            // Sorted by upper edge, so comparing neighbours is enough to find an overlap, also
            // between different panes.
            std::sort(spans->begin(), spans->end(), [](const Span& a, const Span& b) { return a.from < b.from; });
            for (qsizetype i = 1; i < spans->size(); ++i)
                EXPECT_LE((*spans)[i - 1].to + gap, (*spans)[i].from)
                    << (*spans)[i - 1].what.toStdString() << " / " << (*spans)[i].what.toStdString();
        }
        if (qEnvironmentVariableIsSet("QM_SHOT"))
            ft->grab().save(qEnvironmentVariable("QM_SHOT") + QString::fromLatin1(k.investor) + QStringLiteral(".png"));
        // The window is closed before the next case changes the investor, so that the next showing
        // reads that investor's layers.
        testing_support::handled([&] { return ft->CloseWindow(); });
    }
}

TEST_F(FreeTradingChartTest, ReadOutMarksTheLayerValueOfTheCandleUnderTheMouse) {
    becomeInvestor(QStringLiteral("4"));
    ex.exchange().setCandles(QStringLiteral("ADA-BTC"), QStringLiteral("MINUTE_5"), makeCandles(40, 300));
    showWindow();
    chart().layerBox(layers::RSI)->click();
    chart().layerBox(layers::Bollinger)->click();
    chart().CheckBox15->setChecked(true);
    chart::CandleChart* c = chart().DBChart1;
    c->resize(1000, 600);
    // The pixel positions below depend on the new size, and the replot brings the axes up to it.
    c->replot();
    QCPAxis* keys = c->pricePane()->axis(QCPAxis::atBottom);
    // The mouse stays in the price pane throughout. The candle is found from the horizontal
    // position alone, so the RSI is marked in its own pane as well.
    const double y = c->pricePane()->rect().center().y();
    chart().DBChart1MouseMove(QPointF(keys->coordToPixel(10), y));
    EXPECT_FALSE(chart().mark(layers::RSI).visible());  // before the RSI's first value
    EXPECT_FALSE(chart().mark(layers::Bollinger).visible());
    chart().DBChart1MouseMove(QPointF(keys->coordToPixel(20), y));
    ASSERT_TRUE(chart().mark(layers::RSI).visible());
    const auto& m = chart().mark(layers::RSI);
    EXPECT_DOUBLE_EQ(m.point->data()->begin()->key, 20);
    EXPECT_DOUBLE_EQ(m.point->data()->begin()->value, at(chart().computed().rsi.values, 20));
    // The text shows the value through the same grouping function as the chart, so it is compared
    // as text and the exact number through the point.
    EXPECT_EQ(m.text->text(), chart::groupedNumber(at(chart().computed().rsi.values, 20)));
    EXPECT_EQ(m.point->valueAxis(), chart().valueAxisOf(layers::RSI));
    // A layer of several lines has one mark per line; for Bollinger, number 1 is the lower band.
    ASSERT_TRUE(chart().mark(layers::Bollinger, 1).visible());
    EXPECT_DOUBLE_EQ(chart().mark(layers::Bollinger, 1).point->data()->begin()->value,
                     at(chart().computed().bollinger.lower.values, 20));
    // Unticking removes the mark at once.
    chart().layerBox(layers::RSI)->click();
    EXPECT_FALSE(chart().mark(layers::RSI).visible());
    // Nothing happens while the read-out is suspended.
    chart().layerBox(layers::RSI)->click();
    ft->ChartOnMouse = false;
    chart().DBChart1MouseMove(QPointF(keys->coordToPixel(30), y));
    EXPECT_FALSE(chart().mark(layers::RSI).visible());
    ft->ChartOnMouse = true;
    chart().DBChart1MouseMove(QPointF(keys->coordToPixel(30), y));
    EXPECT_TRUE(chart().mark(layers::RSI).visible());
    // Turning the read-out off takes down the marks already shown, without waiting for a mouse
    // move.
    chart().CheckBox15->setChecked(false);
    EXPECT_FALSE(chart().mark(layers::RSI).visible());
}

TEST_F(FreeTradingChartTest, AskBidAndAverageLinesSpanTheCandles) {
    setPointsPerPage(60);
    fill();
    chart().setAskBid(0.00002100, 0.00002000);
    const double last = lastOf(chart().Series1->points()).key;
    QCPGraph* avg = chart().series(QStringLiteral("AVG Price"));
    // Two points are enough for a level line across the chart. The last one stands on the key of
    // the newest candle, and the value is the middle of ask and bid: (0.000021 + 0.00002) / 2 =
    // 0.0000205.
    ASSERT_EQ(avg->data()->size(), 2);
    EXPECT_DOUBLE_EQ((avg->data()->end() - 1)->key, last);
    EXPECT_DOUBLE_EQ(avg->data()->begin()->value, 0.0000205);
    EXPECT_EQ(chart().series(QStringLiteral("AVG Price point"))->data()->size(), 1);
    // The box hides the ask line and leaves the bid line alone.
    chart().CheckBox2->setChecked(false);
    EXPECT_FALSE(chart().series(QStringLiteral("Ask"))->visible());
    EXPECT_TRUE(chart().series(QStringLiteral("Bid"))->visible());
}

TEST_F(FreeTradingChartTest, DailyFrameShowsTheLastPageOf31AndRangesTheNewest32) {
    TFrame165 frame;
    EXPECT_EQ(frame.title(), QStringLiteral("BTC - USD"));
    EXPECT_EQ(frame.Label1->text(), QStringLiteral("Last 31 days"));
    frame.Market = QStringLiteral("ADA-BTC");
    frame.interval = QStringLiteral("DAY_1");
    frame.Print_Chart();
    frame.setTitle(frame.Market);
    EXPECT_EQ(frame.title(), QStringLiteral("ADA-BTC"));
    // The cap is again ten pages, here of 31. As 310 divides evenly, the last page is full and
    // starts at 279.
    ASSERT_EQ(frame.Series1->count(), 310);  // the newest 310 of 366
    EXPECT_EQ(frame.visible(), (chart::Window{279, 309}));
    chart::Extremes e;
    // Starts one candle before the visible page, so the price axis is fitted to 32 candles while
    // 31 are shown. Starting at 279 could give a narrower range.
    for (int i = 278; i <= 309; ++i) {
        e.add(at(frame.Series1->points(), i).high);
        e.add(at(frame.Series1->points(), i).low);
    }
    const QCPRange price = frame.DBChart1->pricePane()->axis(QCPAxis::atLeft)->range();
    EXPECT_DOUBLE_EQ(price.lower, e.low);
    EXPECT_DOUBLE_EQ(price.upper, e.high);
    EXPECT_TRUE(lastOf(frame.Series1->points()).label.contains(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d$)"))));

    // A short list: the page is drawn at the scale of 31; an open-0 candle leaves a gap.
    ex.exchange().setCandles(QStringLiteral("ADA-BTC"), QStringLiteral("DAY_1"), makeCandles(20, 86400, 5));
    frame.Print_Chart();
    EXPECT_EQ(frame.Series1->count(), 19);
    EXPECT_EQ(frame.Series1->indexOfKey(5), -1);
    // The right edge stays at 30.5 although the last key is 19, so a short list fills the left
    // part and its candles keep their usual width.
    EXPECT_DOUBLE_EQ(frame.DBChart1->pricePane()->axis(QCPAxis::atBottom)->range().upper, 30.5);
    // No candle list: empty, no message.
    frame.Market = QStringLiteral("-");
    // A market without candles has to clear what the previous one drew, and it does so without a
    // message.
    frame.Print_Chart();
    EXPECT_EQ(frame.Series1->count(), 0);
    EXPECT_TRUE(testing_support::fakes().dialogs.messages().isEmpty());
}

}  // namespace fttest
