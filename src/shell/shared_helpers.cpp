/*
 * Unwraps and reloads the investor's keys, and turns exchange candles into coloured chart points
 * and series. Each candle passes through readCandle, which drops what it cannot read; the lists
 * are then cut to the last ten pages and either returned loose or put into a series that paints
 * from its own points. CandleChartState decides, read by read, whether a chart draws, keeps or
 * clears. The TForm1 members at the end hand the window's own state and database to the free
 * functions of the same names. The investor record is read through snapshots and changed in a
 * single update.
 */
#include "shell/shared_helpers.h"
#include "platform/named_waits.h"

#include "core/investor_pictures.h"
#include "core/schema.h"
#include "exchange/coin_helpers.h"
#include "shell/login_window.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QTime>

#include <array>
#include <stdexcept>

// ---- Keys ----------------------------------------------------------------------------

QString GetAp(const RInvestor& investor) { return GetKey(investor.prefix, investor.AK); }
QString GetSr(const RInvestor& investor) { return GetKey(investor.prefix, investor.SR); }

QString GetAp() { return GetAp(*ProgramState::current().Investor.snapshot()); }
QString GetSr() { return GetSr(*ProgramState::current().Investor.snapshot()); }

ApiKeyPair GetApSr() {
    // Prefix, key and secret come from this one snapshot; separate snapshots could straddle a
    // reload.
    const auto investor = ProgramState::current().Investor.snapshot();
    return UnwrapKeyPair(investor->prefix, investor->AK, investor->SR);
}

namespace {

// The fourteen key columns in the order they are selected, with their fields.
struct KeyColumn {
    int column;
    QString RInvestor::* field;
};
// The position in this table is also the position in the select list and in the values read, so
// one entry ties a column to its field. A new key needs an entry here and a larger array size; the
// query and the copying follow from the table.
const std::array<KeyColumn, 14> kKeyColumns{{
    {87, &RInvestor::AK},
    {88, &RInvestor::SR},
    {139, &RInvestor::AK_SB_ReadTrade},
    {140, &RInvestor::SC_SB_ReadTrade},
    {147, &RInvestor::AK_DD_ReadTrade},
    {148, &RInvestor::SC_DD_ReadTrade},
    {168, &RInvestor::AK_CA_ReadTrade},
    {169, &RInvestor::SC_CA_ReadTrade},
    {101, &RInvestor::AK_RS_ROnly},
    {102, &RInvestor::SC_RS_ROnly},
    {103, &RInvestor::AK_FT_ReadTrade},
    {104, &RInvestor::SC_FT_ReadTrade},
    {155, &RInvestor::AK_SF_ReadTrade},
    {156, &RInvestor::SC_SF_ReadTrade},
}};

}  // namespace

KeysStatus Investor_Keys(ProgramState& state, const db::ConnectionPtr& connection) {
    // Remembered before the query, because another investor may log in while it runs; the update
    // below compares against it.
    const QString loginKey = state.Investor.snapshot()->login;
    QStringList columns;
    for (const KeyColumn& k : kKeyColumns) columns << QStringLiteral("c%1").arg(k.column);
    // Column names cannot be bound as parameters, so they are built from the fixed table, while
    // the login is bound. Only the first row is fetched, so with duplicate logins the one with the
    // lowest id wins.
    db::Query q(connection, QStringLiteral("Select %1 from %2 where c1=? order by id")
                                .arg(columns.join(QStringLiteral(", ")),
                                     db::Schema::physicalName(QStringLiteral("Investors"))));
    q.bind(loginKey);
    q.exec();
    // These start as empty strings, so when no row is found the copy below clears all the fields
    // instead of leaving old keys in place.
    std::array<QString, kKeyColumns.size()> values;
    const bool found = q.next();
    if (found)
        for (size_t i = 0; i < kKeyColumns.size(); ++i) values[i] = q.text(static_cast<int>(i));

    KeysStatus status = found ? KeysStatus::Loaded : KeysStatus::NoRow;
    // The login is compared inside the update, against the very record about to be changed. On a
    // mismatch the status becomes Stale, even if a row was found, and no field is touched.
    state.Investor.update([&](RInvestor& investor) {
        if (investor.login != loginKey) {
            status = KeysStatus::Stale;
            return;
        }
        for (size_t i = 0; i < kKeyColumns.size(); ++i) investor.*(kKeyColumns[i].field) = values[i];
    });
    return status;
}

KeysStatus Investor_Keys() {
    return Investor_Keys(ProgramState::current(), db::Database::instance().CON_4);
}

// ---- Candle charts -------------------------------------------------------------------

QColor CandleColour(double open, double close) { return open >= close ? kCandleDown : kCandleUp; }

TCandleSeries::TCandleSeries(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPFinancial(keyAxis, valueAxis) {
    setChartStyle(QCPFinancial::csCandlestick);
    setTwoColored(false);
}

// The points are kept twice: the chart library's container serves ranges and rescaling but has no
// place for a colour or label per candle, so drawing and labelling use points_, which also keeps
// the order given.
void TCandleSeries::setPoints(const QList<CandlePoint>& points) {
    points_ = points;
    QVector<double> keys, open, high, low, close;
    for (const CandlePoint& p : points_) {
        keys << p.time;
        open << p.open;
        high << p.high;
        low << p.low;
        close << p.close;
    }
    setData(keys, open, high, low, close);
}

void TCandleSeries::draw(QCPPainter* painter) {
    if (!keyAxis() || !valueAxis()) return;
    applyDefaultAntialiasingHint(painter);
    // The width is in key units, and each candle is centred on its key. For HOUR_1 the width is
    // 3600 * 0.7 = 2520 seconds, so the body reaches 1260 seconds to either side.
    const double half = width() / 2;
    for (const CandlePoint& p : points_) {
        painter->setPen(QPen(p.colour, 1));
        painter->setBrush(p.colour);
        // The line from high to low goes first, so that the filled body covers its middle part.
        painter->drawLine(QLineF(coordsToPixels(p.time, p.high), coordsToPixels(p.time, p.low)));
        const QRectF body(coordsToPixels(p.time - half, p.open), coordsToPixels(p.time + half, p.close));
        // Pixel rows count downwards, so on an ordinary axis a rising candle gives a rectangle of
        // negative height; normalizing makes both kinds a proper rectangle.
        painter->drawRect(body.normalized());
    }
}

TVolumeSeries::TVolumeSeries(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPBars(keyAxis, valueAxis) {}

void TVolumeSeries::setPoints(const QList<VolumePoint>& points) {
    points_ = points;
    QVector<double> keys, values;
    for (const VolumePoint& p : points_) {
        keys << p.time;
        values << p.volume;
    }
    setData(keys, values);
}

void TVolumeSeries::draw(QCPPainter* painter) {
    if (!keyAxis() || !valueAxis()) return;
    applyDefaultAntialiasingHint(painter);
    const double half = width() / 2;
    for (const VolumePoint& p : points_) {
        painter->setPen(QPen(p.colour, 1));
        painter->setBrush(p.colour);
        // The bar runs from the series' base value to the volume; as with the candle bodies, the
        // corners may come in either order.
        const QRectF bar(coordsToPixels(p.time - half, baseValue()), coordsToPixels(p.time + half, p.volume));
        painter->drawRect(bar.normalized());
    }
}

// The labels are copied into a new ticker at the points' present keys, so this has to be called
// again after setPoints. An empty series still replaces the ticker, which removes the old labels.
void AttachCandleLabels(QCPAxis* keyAxis, const TCandleSeries& series, int maxLabels) {
    if (!keyAxis) return;
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    const int n = series.count();
    if (n > 0 && maxLabels > 0) {
        // Rounded up, so that the limit holds: 25 candles with 10 labels give a step of 34 / 10 =
        // 3 and ticks at 0, 3, ... 24, which is 9 labels. Rounding down would give a step of 2 and
        // 13 labels.
        const int step = (n + maxLabels - 1) / maxLabels;
        for (int i = 0; i < n; i += step) ticker->addTick(series.points()[i].time, series.points()[i].label);
    }
    keyAxis->setTicker(ticker);
}

namespace {

struct CandleText {
    QString datePart, timePart;
};

// Turns 2024-03-05T14:05:00Z into 2024-03-05 and 14:05:00. Without a T the whole text is the date
// part and the time part is empty, which timeOfDay then refuses; without a Z the time part runs to
// the end.
CandleText splitStartsAt(const QString& startsAt) {
    const qsizetype t = startsAt.indexOf(QLatin1Char('T'));
    if (t < 0) return {startsAt, {}};
    const qsizetype z = startsAt.indexOf(QLatin1Char('Z'), t + 1);
    return {startsAt.left(t), z < 0 ? startsAt.mid(t + 1) : startsAt.mid(t + 1, z - t - 1)};
}

std::optional<QTime> timeOfDay(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,9}))?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // The fraction is cut or padded to three digits: .5 becomes 500 ms and .123456 becomes 123 ms.
    // Missing seconds read as 0, since an empty capture converts to 0.
    const int ms = m.captured(4).isEmpty() ? 0 : m.captured(4).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), ms);
    if (!t.isValid()) return std::nullopt;
    return t;
}

// The candle's seconds length by interval name (for the width of a candle).
double intervalSeconds(const QString& interval) {
    // A new interval needs its own line here; a name not listed ends at 60, the length of a
    // one-minute candle.
    if (interval == QLatin1StringView("MINUTE_1")) return 60;
    if (interval == QLatin1StringView("MINUTE_5")) return 300;
    if (interval == QLatin1StringView("HOUR_1")) return 3600;
    if (interval == QLatin1StringView("DAY_1")) return 86400;
    return 60;
}

// The factor is applied in decimal before the conversion to double, so 0.00000123 times 100000000
// is exactly 123. A product that overflows counts as a missing price, so the candle is dropped and
// no exception reaches the chart.
std::optional<double> chartPrice(const exchange::Figure& price, qint64 factor) {
    if (!price) return std::nullopt;
    try {
        return (*price * Decimal(factor)).toDouble();
    } catch (const std::overflow_error&) {
    }
    return std::nullopt;
}

// ByInterval labels a daily candle with its date and others with their time; DateAndTime shows
// both.
enum class LabelStyle { ByInterval, DateAndTime };

struct CandleAndVolume {
    CandlePoint candle;
    VolumePoint volume;
};

// One candle read for a chart; nullopt when its time cannot be read or it
// lacks a price (exchange::HasPrices).
std::optional<CandleAndVolume> readCandle(const TCandle& c, const QString& interval, LabelStyle style, qint64 factor,
                                     bool withVolume) {
    if (!exchange::HasPrices(c, withVolume)) return std::nullopt;
    const auto time = CandleTime(c.startsAt);
    const auto open = chartPrice(c.open, factor), high = chartPrice(c.high, factor), low = chartPrice(c.low, factor),
               close = chartPrice(c.close, factor);
    // HasPrices has passed by now, but the start time may still be unreadable or a scaled price
    // may have overflowed; either leaves the candle out.
    if (!time || !open || !high || !low || !close) return std::nullopt;
    const CandleText text = splitStartsAt(c.startsAt);
    QString label;
    if (style == LabelStyle::DateAndTime)
        label = text.datePart + QLatin1Char(' ') + text.timePart;
    else
        label = interval == QLatin1StringView("DAY_1") ? text.datePart : text.timePart;
    CandleAndVolume r;
    r.candle = {*time, *open, *high, *low, *close, label, CandleColour(*open, *close)};
    if (withVolume) {
        // The factor changes the unit of the prices only, so the volume is read with 1. The bar
        // takes the candle's key, label and colour so that the two match.
        const auto volume = chartPrice(c.Volume, 1);
        if (!volume) return std::nullopt;
        r.volume = {*time, *volume, label, r.candle.colour};
    }
    return r;
}

// The last 10 pages of a list (all of it when the page size is not positive).
template <class T>
void keepLastPages(QList<T>& list, int pointsPerPage) {
    if (pointsPerPage <= 0) return;
    // Widened before multiplying, so a large page size cannot overflow an int. With 100 points per
    // page the limit is 1000, and a list of 1250 loses its first 250.
    const qsizetype limit = static_cast<qsizetype>(pointsPerPage) * 10;
    if (list.size() > limit) list.remove(0, list.size() - limit);
}

TCandleSeries* newCandleSeries(QCustomPlot* chart, const QString& interval, const QList<CandlePoint>& points) {
    auto* series = new TCandleSeries(chart->xAxis, chart->yAxis);
    // The factor 0.7 leaves a gap between neighbouring candles; the keys are seconds, so the width
    // is too.
    series->setWidth(intervalSeconds(interval) * 0.7);
    series->setPoints(points);
    return series;
}

}  // namespace

std::optional<double> CandleTime(const QString& startsAt) {
    const CandleText text = splitStartsAt(startsAt);
    const QString& d = text.datePart;
    if (d.size() < 10) return std::nullopt;
    bool okY = false, okM = false, okD = false;
    const QDate date(d.mid(0, 4).toInt(&okY), d.mid(5, 2).toInt(&okM), d.mid(8, 2).toInt(&okD));
    if (!okY || !okM || !okD || !date.isValid()) return std::nullopt;
    const auto time = timeOfDay(text.timePart);
    if (!time) return std::nullopt;
    // The text is taken as UTC, whatever the computer's time zone, and dividing by 1000.0 keeps
    // the milliseconds: 1970-01-02T00:00:01.5Z gives 86401.5.
    return QDateTime(date, *time, Qt::UTC).toMSecsSinceEpoch() / 1000.0;
}

LooseCandles ReadCandles(const TCandles& candles, const QString& interval, int pointsPerPage, bool withVolume,
                         CandleKey key) {
    LooseCandles loose;
    // A candle older than the pages kept is not drawn whether or not it lacks a price.
    const int count = candles.Count();
    // The first list index that still counts: 1250 candles at 100 per page give 250. It is
    // negative for a shorter list, and then every candle counts.
    const qint64 firstKept = pointsPerPage > 0 ? qint64(count) - qint64(pointsPerPage) * 10 : 0;
    for (int i = 0; i < count; ++i) {
        const TCandle& c = candles[i];
        // Only a lacking price is counted; a candle whose time cannot be read is left out by
        // readCandle without adding to the count.
        if (i >= firstKept && !exchange::HasPrices(c, withVolume)) ++loose.lacking;
        if (const auto r = readCandle(c, interval, LabelStyle::ByInterval, 1, withVolume)) {
            loose.candles << r->candle;
            if (withVolume) loose.volumes << r->volume;
        }
    }
    keepLastPages(loose.candles, pointsPerPage);
    keepLastPages(loose.volumes, pointsPerPage);
    // Numbered after the trimming, so that the positions start at 0. Candles and volumes were
    // added in pairs, so a bar gets the same position as its candle.
    if (key == CandleKey::Position) {
        for (qsizetype i = 0; i < loose.candles.size(); ++i) loose.candles[i].time = double(i);
        for (qsizetype i = 0; i < loose.volumes.size(); ++i) loose.volumes[i].time = double(i);
    }
    return loose;
}

CandleRead ReadCandleAnswer(const std::optional<TCandles>& answer, const QString& interval, int pointsPerPage,
                            bool withVolume, CandleKey key) {
    CandleRead r;
    if (!answer) return r;
    LooseCandles loose = ReadCandles(*answer, interval, pointsPerPage, withVolume, key);
    // One lacking candle among the pages kept rejects the whole answer; the candles already read
    // are discarded, so the caller cannot draw part of it.
    if (loose.lacking > 0) {
        r.answer = CandlesAnswer::LacksPrices;
        return r;
    }
    r.answer = CandlesAnswer::Whole;
    r.candles = std::move(loose);
    return r;
}

CandleChartState::Step CandleChartState::take(const QString& subject, CandlesAnswer read, platform::ReadNote* note) {
    // This has to come before the result is judged: with drawn_ cleared, a failed read of a new
    // subject gives Clear, not Keep, and the note does not carry over what it said of the old one.
    if (subject != subject_) {
        subject_ = subject;
        drawn_ = false;
        if (note) note->reset();
    }
    current_ = read == CandlesAnswer::Whole;
    if (note) note->readEnded(current_, read == CandlesAnswer::LacksPrices ? kCandlePricesWhat : kCandlesWhat);
    if (current_) {
        drawn_ = true;
        return Step::Draw;
    }
    // For example, a whole read of a subject gives Draw, a failed one after it Keep, and a failed
    // first read of another subject Clear.
    return drawn_ ? Step::Keep : Step::Clear;
}

bool CandleChartState::choose(const QString& subject, platform::ReadNote* note) {
    // Choosing the same subject again leaves drawing and note alone. After a real change, take()
    // finds the subject already set and does not reset the note again.
    if (subject == subject_) return false;
    subject_ = subject;
    drawn_ = false;
    current_ = false;
    if (note) note->reset();
    return true;
}

void CandleChartState::reset(platform::ReadNote* note) {
    subject_.clear();
    drawn_ = false;
    current_ = false;
    if (note) note->reset();
}

TCandleSeries* PrintCandle3(const TCandles& candles, QCustomPlot* chart, const QString& interval, int pointsPerPage) {
    if (!chart) return nullptr;
    QList<CandlePoint> points;
    for (const TCandle& c : candles)
        if (const auto r = readCandle(c, interval, LabelStyle::ByInterval, 1, false)) points << r->candle;
    keepLastPages(points, pointsPerPage);
    return newCandleSeries(chart, interval, points);
}

// Without a chart both pointers of the result are null.
RMixSeries PrintCandle2(const TCandles& candles, QCustomPlot* chart, const QString& interval, int pointsPerPage) {
    if (!chart) return {};
    QList<CandlePoint> points;
    QList<VolumePoint> volumes;
    for (const TCandle& c : candles) {
        if (const auto r = readCandle(c, interval, LabelStyle::ByInterval, 1, true)) {
            points << r->candle;
            volumes << r->volume;
        }
    }
    // Both lists have equal length, so the two cuts remove the same candles and each bar stays
    // under its own.
    keepLastPages(points, pointsPerPage);
    keepLastPages(volumes, pointsPerPage);
    RMixSeries mix;
    mix.candle = newCandleSeries(chart, interval, points);
    mix.bar = new TVolumeSeries(chart->xAxis, chart->yAxis);
    mix.bar->setWidth(intervalSeconds(interval) * 0.7);
    mix.bar->setPoints(volumes);
    return mix;
}

TCandleSeries* PrintCandle(const TCandles& candles, QCustomPlot* chart, const QString& interval, int pointsPerPage,
                           const std::function<bool()>& satoshiSwitch, int& Satoshi_pom) {
    // Pending events may destroy the chart, and the guard then turns null, so it is tested after
    // each RunEvents before anything touches the chart. The candles and the switch are used again
    // after events have run, so the caller must keep them alive until the return.
    const QPointer<QCustomPlot> guard(chart);
    if (!chart) return nullptr;
    QList<CandlePoint> points;
    for (const TCandle& c : candles) {
        platform::RunEvents();
        if (!guard) return nullptr;
        // An empty switch function counts as off. With no candles the loop never runs and
        // Satoshi_pom keeps its earlier value.
        Satoshi_pom = satoshiSwitch && satoshiSwitch() ? 100000000 : 1;
        if (const auto r = readCandle(c, interval, LabelStyle::DateAndTime, Satoshi_pom, false)) points << r->candle;
    }
    keepLastPages(points, pointsPerPage);
    return newCandleSeries(chart, interval, points);
}

// ---- The main window's forms of the helpers -------------------------------------------

QString TForm1::WithdrawalControl(const QString& Symbol) const {
    // Held currencies whose read fails now are no answer to act on.
    if (const QString refusal = exchange::CurrenciesRefusal(Caches); !refusal.isEmpty()) return refusal;
    // The leading :: picks the free function; in the members whose parameters match it, such as
    // PrintAddress, leaving it out would make the member call itself without end.
    return ::WithdrawalControl(*Caches.CurrencyList.snapshot(), *S.sc.snapshot(), Symbol);
}

Decimal TForm1::GetMinTradeSize(const QString& mainC, const QString& quoteC) {
    // Only the answer 1 counts as connected; the free function is given the result along with the
    // market list held in memory.
    const bool connected = Db.CheckConnection() == 1;
    return ::GetMinTradeSize(*S.DBMarketList.snapshot(), connected, mainC, quoteC);
}

QString TForm1::GetMarketAlert(const QString& mainC, const QString& quoteC) {
    const bool connected = Db.CheckConnection() == 1;
    return ::GetMarketAlert(*S.DBMarketList.snapshot(), connected, mainC, quoteC);
}

std::optional<Decimal> TForm1::CALCULATE_Ammount(const QString& Sell_Coin, const Decimal& Sell_ammount, const QString& Buy_Coin,
                                  const Decimal& Fee) const {
    return ::CALCULATE_Ammount(Sell_Coin, Sell_ammount, Buy_Coin, Fee);
}

RAddress TForm1::PrintAddress(const QString& ap, const QString& sc, const QString& Currency) const {
    return ::PrintAddress(ap, sc, Currency);
}

QString TForm1::GetAp() const { return ::GetAp(*S.Investor.snapshot()); }
QString TForm1::GetSr() const { return ::GetSr(*S.Investor.snapshot()); }

// Uses this window's own state and connection, where the free overload without arguments takes the
// program-wide ones.
KeysStatus TForm1::Investor_Keys() { return ::Investor_Keys(S, Db.CON_4); }

TCandleSeries* TForm1::PrintCandle3(const TCandles& candles, QCustomPlot* chart, const QString& interval,
                                    int pointsPerPage) const {
    return ::PrintCandle3(candles, chart, interval, pointsPerPage);
}

RMixSeries TForm1::PrintCandle2(const TCandles& candles, QCustomPlot* chart, const QString& interval,
                                int pointsPerPage) const {
    return ::PrintCandle2(candles, chart, interval, pointsPerPage);
}

TCandleSeries* TForm1::PrintCandle(const TCandles& candles, QCustomPlot* chart, const QString& interval,
                                   int pointsPerPage, const std::function<bool()>& satoshiSwitch) {
    // The member is passed by reference, so the window keeps the factor used for the last candle.
    return ::PrintCandle(candles, chart, interval, pointsPerPage, satoshiSwitch, Satoshi_pom);
}

PictureStatus TForm1::InsertPictureToDb(const QString& login, const QString& DBColumn, const QString& FilePath) {
    return ::InsertPictureToDb(Db, login, DBColumn, FilePath);
}

PictureStatus TForm1::InsertPictureToDb2(const QString& login, const QString& DBColumn, const QImage& Image) {
    return ::InsertPictureToDb2(Db, login, DBColumn, Image);
}

LoadedPicture TForm1::LoadPictureFromDB(const QString& login, const QString& DBColumn) {
    return ::LoadPictureFromDB(Db, login, DBColumn);
}
