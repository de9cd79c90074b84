#pragma once
// Helpers of the main window that windows of every product call:
//  - the unwrapping of the logged-in investor's main key pair (GetAp, GetSr)
//    and the reload of the investor's fourteen wrapped keys (Investor_Keys);
//  - chart series built from exchange candles (PrintCandle3, PrintCandle2,
//    PrintCandle) on the project's chart library, and what a chart shows of
//    its candle reads (CandleChartState).
//
// The number, day-index, key-unwrapping and Base64 helpers live in core
// (numeric.h, keys.h, memo_text.h), the per-coin helpers in
// exchange/coin_helpers.h and the investor's pictures in
// core/investor_pictures.h.
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "exchange/exchange_records.h"
#include "platform/read_state.h"

#include <qcustomplot.h>

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

// ---- Keys ----------------------------------------------------------------------------

// The plain main key and secret (Investor.AK, Investor.SR) of `investor`,
// unwrapped with its own prefix; empty when the wrapped key is empty.
QString GetAp(const RInvestor& investor);
QString GetSr(const RInvestor& investor);
// The same for the logged-in investor (ProgramState::current()). Calling both
// may pair a key and a secret of two different loads when a reload runs in
// between; GetApSr() takes both from one record.
QString GetAp();
QString GetSr();
ApiKeyPair GetApSr();

enum class KeysStatus {
    Loaded,   // the investor's row was found: the fourteen fields hold its columns
    NoRow,    // no row for the login key: the fourteen fields are now empty
    Stale,    // another investor logged in meanwhile: nothing was changed
};

// Reloads the fourteen wrapped keys of the logged-in investor of `state` from
// the investor's row (selected by the login key) over `connection`, and
// stores them, as stored, in one step, so that a reader never pairs a key of
// one load with the secret of another. A statement that fails after the
// retry throws db::DbError.
KeysStatus Investor_Keys(ProgramState& state, const db::ConnectionPtr& connection);
// Over the main connection (window thread).
KeysStatus Investor_Keys();

// ---- Candle charts -------------------------------------------------------------------

// Colours of a candle: red when it closed at or below its opening, otherwise teal.
QColor CandleColour(double open, double close);
inline const QColor kCandleDown = QColor(0xFF, 0x00, 0x00);
inline const QColor kCandleUp = QColor(0x37, 0xBF, 0xBD);

// One candle as a chart point: its start (seconds since 1970-01-01 UTC, the
// chart library's date-time key), the four prices, the axis label and colour.
struct CandlePoint {
    double time = 0;
    double open = 0, high = 0, low = 0, close = 0;
    QString label;
    QColor colour;
};

// One volume bar.
struct VolumePoint {
    double time = 0;
    double volume = 0;
    QString label;
    QColor colour;
};

// A candle series whose candles each keep their own colour and label. The
// chart's data container holds the same prices (for ranges and rescaling).
class TCandleSeries : public QCPFinancial {
public:
    TCandleSeries(QCPAxis* keyAxis, QCPAxis* valueAxis);
    // Replaces the candles (in the order given).
    void setPoints(const QList<CandlePoint>& points);
    const QList<CandlePoint>& points() const { return points_; }
    int count() const { return static_cast<int>(points_.size()); }

protected:
    void draw(QCPPainter* painter) override;

private:
    QList<CandlePoint> points_;
};

// A bar series whose bars each keep their own colour and label.
class TVolumeSeries : public QCPBars {
public:
    TVolumeSeries(QCPAxis* keyAxis, QCPAxis* valueAxis);
    void setPoints(const QList<VolumePoint>& points);
    const QList<VolumePoint>& points() const { return points_; }
    int count() const { return static_cast<int>(points_.size()); }

protected:
    void draw(QCPPainter* painter) override;

private:
    QList<VolumePoint> points_;
};

// Shows the candles' labels on `keyAxis` (a text ticker): at most
// `maxLabels` of them, evenly spread from the first candle on.
void AttachCandleLabels(QCPAxis* keyAxis, const TCandleSeries& series, int maxLabels = 10);

// The result of PrintCandle2.
struct RMixSeries {
    TCandleSeries* candle = nullptr;
    TVolumeSeries* bar = nullptr;
};

// The candle's start as a chart key: the date part before the first "T"
// (year characters 1-4, month 6-7, day 9-10) and the time of day between the
// "T" and the first "Z". nullopt when the text does not hold a valid date and
// time.
std::optional<double> CandleTime(const QString& startsAt);

// What a chart keys its candles by: their start time, or their position in
// the (trimmed) list read (0, 1, 2, ...).
enum class CandleKey { Time, Position };
// The candles as PrintCandle2/PrintCandle3 read them, without a chart: in list
// order, unreadable candles left out, at most the last 10 x `pointsPerPage`
// (all when it is 0 or less); with `key` Position, `time` holds the position
// in that list. `volumes` is filled only when `withVolume`. A candle lacking
// a price (exchange::HasPrices, its volume where `withVolume`) is no candle:
// it is left out and, among the last 10 x `pointsPerPage` of the list, counted
// in `lacking`.
struct LooseCandles {
    QList<CandlePoint> candles;
    QList<VolumePoint> volumes;
    int lacking = 0;
};
LooseCandles ReadCandles(const TCandles& candles, const QString& interval, int pointsPerPage, bool withVolume,
                         CandleKey key = CandleKey::Time);

// ---- What a chart shows of its candle reads -----------------------------------------

// How one read of a chart's candles ended: a whole answer, no answer (the
// read failed), or an answer holding a candle that lacks a price, which is no
// whole answer: nothing of it is drawn or computed (no candle, indicator,
// last price or title from it).
enum class CandlesAnswer { Whole, NotRead, LacksPrices };
// One read's answer (nullopt: the read failed) as a chart takes it, with the
// candles of a whole answer (ReadCandles; empty otherwise).
struct CandleRead {
    CandlesAnswer answer = CandlesAnswer::NotRead;
    LooseCandles candles;
    bool whole() const { return answer == CandlesAnswer::Whole; }
};
CandleRead ReadCandleAnswer(const std::optional<TCandles>& answer, const QString& interval, int pointsPerPage,
                            bool withVolume, CandleKey key = CandleKey::Time);
// What a chart's note says a read gave (platform::ReadNote's `what`): "The
// candles" could not be read, or "The candle prices" (an answer lacking one).
inline const QString kCandlesWhat = QStringLiteral("The candles");
inline const QString kCandlePricesWhat = QStringLiteral("The candle prices");

// A chart's candles as its reads leave them, by subject (the market and
// interval a read was for). A whole answer is drawn and current; a read that
// failed or lacked a price draws nothing, and the chart keeps what the last
// whole answer for the same subject drew, not current, or shows nothing (a
// subject read for the first time). The chart's note (platform::ReadNote)
// says which read was not whole and since when the drawing stands; a read for
// another subject starts the note anew. The next whole answer is drawn whole
// and current again.
class CandleChartState {
public:
    // One read of `subject` ended with `read`. Returns what the chart does:
    // Draw (the read's candles), Keep (what it drew for the subject stays,
    // not current) or Clear (nothing read for the subject: it draws nothing).
    enum class Step { Draw, Keep, Clear };
    Step take(const QString& subject, CandlesAnswer read, platform::ReadNote* note);
    // The chart shows its subject's last read whole (false also before any read).
    bool current() const { return current_; }
    // Something read whole for the subject is drawn.
    bool drawn() const { return drawn_; }
    const QString& subject() const { return subject_; }
    // A new showing: nothing read, nothing drawn, the note silent.
    void reset(platform::ReadNote* note);
    // `subject` chosen (another interval) before its read answered: what was
    // drawn for another subject is nothing of it. True when the subject
    // changed: nothing is drawn for it and nothing is current (the chart
    // shows none of the candles before, the note silent) until its read
    // answers; false when it was the subject already (what it drew stays).
    bool choose(const QString& subject, platform::ReadNote* note);

private:
    QString subject_;
    bool drawn_ = false;
    bool current_ = false;
};

// The new series are created on `chart` (which owns them) on its bottom and
// left axes, the candles in list order, at most the last 10 x
// `pointsPerPage` of them (all of them when `pointsPerPage` is 0 or less).
// The label is the date part for "DAY_1" and the time part otherwise. A
// candle whose time or prices cannot be read is left out. Window thread only.
TCandleSeries* PrintCandle3(const TCandles& candles, QCustomPlot* chart, const QString& interval, int pointsPerPage);
// The same and, from the same candles, a bar series of their volume with the
// same labels, colours and limit.
RMixSeries PrintCandle2(const TCandles& candles, QCustomPlot* chart, const QString& interval, int pointsPerPage);
// As PrintCandle3, but lets the window thread process pending events before
// each candle, reads `satoshiSwitch` before each candle, sets `Satoshi_pom`
// to 100000000 while it is on and to 1 otherwise and multiplies the four
// prices by it, and labels every candle with the date part, a blank and the
// time part. Gives nullptr when the chart goes away meanwhile.
TCandleSeries* PrintCandle(const TCandles& candles, QCustomPlot* chart, const QString& interval, int pointsPerPage,
                           const std::function<bool()>& satoshiSwitch, int& Satoshi_pom);
