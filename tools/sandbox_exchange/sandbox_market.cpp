// Text forms, digests and synthetic candles of the sandbox exchange.
#include "sandbox_exchange/sandbox_server.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cmath>

namespace sandbox {

// Fixed to eight decimals, so 0.5 is written "0.50000000". Digits beyond the eighth are not shown;
// balanceText exists for amounts that need them.
QString amountText(const Decimal& d) { return d.toFixed(8); }

QString timeText(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QByteArray sha512Hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha512).toHex();
}

// Returns lowercase hex, 128 characters for the 64 bytes of SHA-512. The request check compares it
// byte for byte, so a signature sent in uppercase hex does not match.
QByteArray hmacSha512Hex(const QByteArray& key, const QByteArray& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha512(), key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()), out, &len);
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(len)).toHex();
}

namespace {

// A uniform number in [0, 1) fixed by its inputs.
double unit(const QString& market, const QString& interval, qint64 bucket, int salt) {
    // The inputs are joined with slashes before hashing, for example "BTC-EUR/HOUR_1/480000/2".
    // The salt gives one candle several independent numbers: 1 for its move, 2 and 3 for its
    // wicks, 4 for its volume.
    const QByteArray seed = market.toUpper().toUtf8() + '/' + interval.toUtf8() + '/' + QByteArray::number(bucket) +
                            '/' + QByteArray::number(salt);
    const QByteArray h = QCryptographicHash::hash(seed, QCryptographicHash::Sha256);
    quint64 v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(h[i]);
    // A double holds 53 bits exactly. Dropping the lowest 11 of the 64 bits avoids rounding up, so
    // the result stays below 1.
    return static_cast<double>(v >> 11) / static_cast<double>(1ULL << 53);
}

}  // namespace

QJsonArray syntheticCandles(const QString& market, const QString& interval, double anchor, double last,
                            int precision, const QDateTime& now) {
    qint64 seconds = 0;
    int count = 0;
    double swing = 0;  // typical relative move per candle
    // Each interval has its own span: 1440 minutes and 288 five-minute steps cover one day, 744
    // hours 31 days. An unknown interval gives an empty array, which the caller answers as an
    // error.
    if (interval == QLatin1String("MINUTE_1")) { seconds = 60; count = 1440; swing = 0.0015; }
    else if (interval == QLatin1String("MINUTE_5")) { seconds = 300; count = 288; swing = 0.003; }
    else if (interval == QLatin1String("HOUR_1")) { seconds = 3600; count = 744; swing = 0.008; }
    else if (interval == QLatin1String("DAY_1")) { seconds = 86400; count = 366; swing = 0.03; }
    else return {};
    // Written as !(x > 0) so that NaN is replaced too. The anchor is used as a divisor below and
    // must be positive.
    if (!(anchor > 0)) anchor = last;
    if (!(anchor > 0)) anchor = 1;
    if (!(last > 0)) last = anchor;
    precision = std::clamp(precision, 0, 12);

    const qint64 nowSecs = now.toUTC().toSecsSinceEpoch();
    const qint64 newest = nowSecs / seconds;  // bucket of the running candle
    struct C { double open, high, low, close, volume; };
    std::vector<C> candles(static_cast<size_t>(count));
    // Walk back from the last price: each candle's open is the previous one's close.
    double close = anchor;
    for (int i = count - 1; i >= 0; --i) {
        const qint64 bucket = newest - (count - 1 - i);
        const double move = (unit(market, interval, bucket, 1) - 0.5) * 2 * swing;
        // The inverse of close = open * (1 + move): with a close of 100 and a move of 0.004 the
        // candle opened at about 99.60. Going backwards makes the walk end exactly at the anchor.
        const double open = close / (1 + move);
        const double top = std::max(open, close) * (1 + unit(market, interval, bucket, 2) * swing * 0.6);
        const double bottom = std::min(open, close) * (1 - unit(market, interval, bucket, 3) * swing * 0.6);
        const double volume = (0.2 + unit(market, interval, bucket, 4) * 1.8) * 1000 / std::sqrt(anchor);
        candles[static_cast<size_t>(i)] = {open, top, bottom, close, volume};
        close = open;
    }
    // Only this candle takes in the current price. High and low are widened with it, otherwise the
    // close could lie outside the candle's own range.
    C& running = candles.back();  // the running candle follows the current price
    running.close = last;
    running.high = std::max(running.high, last);
    running.low = std::min(running.low, last);
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        const C& c = candles[static_cast<size_t>(i)];
        const qint64 bucket = newest - (count - 1 - i);
        QJsonObject o;
        o.insert(QStringLiteral("startsAt"), QDateTime::fromSecsSinceEpoch(bucket * seconds, Qt::UTC)
                                                 .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
        o.insert(QStringLiteral("open"), QString::number(c.open, 'f', precision));
        o.insert(QStringLiteral("high"), QString::number(c.high, 'f', precision));
        o.insert(QStringLiteral("low"), QString::number(c.low, 'f', precision));
        o.insert(QStringLiteral("close"), QString::number(c.close, 'f', precision));
        o.insert(QStringLiteral("volume"), QString::number(c.volume, 'f', 8));
        o.insert(QStringLiteral("quoteVolume"), QString::number(c.volume * c.close, 'f', 8));
        out.append(o);
    }
    return out;
}

}  // namespace sandbox
