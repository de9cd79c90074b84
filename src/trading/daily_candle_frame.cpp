/*
 * Builds a small candle chart with a caption and a read note, fetches candles for it and draws the
 * last page of them. Print_Chart passes the stored market and interval to Fill_Candles, which
 * reads on the calling thread and hands the answer to showCandles; there reads_ decides whether to
 * draw, clear or keep the picture. drawLoose does the drawing for that path and for drawCandles,
 * which goes past reads_.
 */
#include "trading/daily_candle_frame.h"
#include "core/plot_refresh.h"

#include "exchange/quillmont_api.h"
#include "shell/shared_helpers.h"

#include <QBoxLayout>
#include <QLabel>

TFrame165::TFrame165(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Frame165"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    DBChart1 = new chart::CandleChart(this);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->setMinimumHeight(120);
    v->addWidget(DBChart1, 1);
    Label1 = new QLabel(QStringLiteral("Last 31 days"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color:rgb(55,191,189);"));
    v->addWidget(Label1);
    CandlesNote = new platform::ReadNote(QStringLiteral("CandlesNote"), kCandlesWhat, this);
    CandlesNote->setWordWrap(true);
    v->addWidget(CandlesNote);

    QCPAxisRect* pane = DBChart1->pricePane();
    const QColor teal(55, 191, 189);
    QCPAxis* left = pane->axis(QCPAxis::atLeft);
    left->setBasePen(QPen(teal, 1, Qt::DotLine));
    left->setTickLabelColor(teal);
    left->grid()->setVisible(false);
    pane->axis(QCPAxis::atBottom)->setVisible(false);
    pane->axis(QCPAxis::atBottom)->grid()->setVisible(false);
    Series1 = new chart::CandleSeries(pane->axis(QCPAxis::atBottom), left);
    Series1->setName(QStringLiteral("Series1"));
    Series1->setWickPen(QPen(Qt::white, 1, Qt::DashLine));
    DBChart1->setTitle(QStringLiteral("BTC - USD"));
}

void TFrame165::setTitle(const QString& title) {
    DBChart1->setTitle(title);
    plot::replot(DBChart1);
}

QString TFrame165::title() const { return DBChart1->title(); }

void TFrame165::Print_Chart() { Fill_Candles(Market, interval, QStringLiteral("TRADE")); }

void TFrame165::Fill_Candles(const QString& MarketSymbol, const QString& candleInterval, const QString& candleType) {
    // On the way from Print_Chart candleInterval refers to this very member, and assigning a
    // QString to itself changes nothing.
    interval = candleInterval;
    TQuillmontApi api;
    const TCandles list = api.GetRecentCandles(MarketSymbol, candleInterval, candleType);
    showCandles(MarketSymbol, api.lastStatus() == exchange::CallStatus::Ok ? std::optional<TCandles>(list) : std::nullopt);
}

void TFrame165::showCandles(const QString& market, const std::optional<TCandles>& answer) {
    // interval is the member, not an argument, so a host that calls showCandles itself must set it
    // first; Fill_Candles does so. The upper-cased market plus the interval names the read, so
    // btc-usd and BTC-USD count as the same chart.
    const CandleRead read = ReadCandleAnswer(answer, interval, kPointsPerPage, false, CandleKey::Position);
    switch (reads_.take(market.toUpper() + QLatin1Char(' ') + interval, read.answer, CandlesNote)) {
    case CandleChartState::Step::Draw: drawLoose(read.candles); break;
    case CandleChartState::Step::Clear: drawLoose({}); break;
    case CandleChartState::Step::Keep: break;
    }
    DBChart1->setCurrent(reads_.current());
}

void TFrame165::drawCandles(const TCandles& list, const QString& candleInterval) {
    drawLoose(ReadCandles(list, candleInterval, kPointsPerPage, false, CandleKey::Position));
}

void TFrame165::drawLoose(const LooseCandles& loose) {
    Series1->clear();
    view_ = {};
    // 3, 4
    QVector<chart::Candle> points;
    for (const CandlePoint& p : loose.candles)
        if (p.open != 0) points.append({p.time, p.open, p.high, p.low, p.close, p.label, p.colour});
    Series1->setPoints(points);
    const int count = Series1->count();
    // The price figures belong to the candles drawn: none of a market drawn before.
    DBChart1->pricePane()->axis(QCPAxis::atLeft)->setTickLabels(count > 0);
    if (count == 0) {
        plot::replot(DBChart1);
        return;
    }
    // 6: from 31 candles before the last, or from the page shown now.
    const int last = count - 1;
    // With 310 candles last is 309 and start 278, so the price range covers 32 candles, one more
    // than the page. With 31 or 32 candles the difference is -1 or 0, and the page held in page_
    // from the previous fill gives the start.
    const int start = last - kPointsPerPage > 0 ? last - kPointsPerPage
                                                : chart::pageWindow(count, kPointsPerPage, page_).first;
    chart::Extremes range;
    for (int i = start; i <= last; ++i) {
        range.add(points[i].high);
        range.add(points[i].low);
    }
    // 7: the last page, at the scale of a full page.
    page_ = chart::pageCount(count, kPointsPerPage) - 1;
    view_ = chart::lastPageWindow(count, kPointsPerPage);
    const double firstKey = points[view_.first].key;
    // A short page still gets the width of a full one: 10 candles with keys 0 to 9 are shown over
    // 0 to 30 and sit at the left.
    DBChart1->setKeyRange(firstKey, std::max(points[view_.last].key, firstKey + kPointsPerPage - 1));
    if (range.found) DBChart1->pricePane()->axis(QCPAxis::atLeft)->setRange(range.low, range.high);
    plot::replot(DBChart1);
}
