#include "shell/calculator.h"

#include "core/cipher.h"

#include <stdexcept>

namespace calculator {

namespace {

const QString kBtc = QStringLiteral("BTC");

Decimal bidOf(const TTickers& tickers, const QString& market) {
    return exchange::RateOf(tickers.GetTicker(market).BidRate);
}
Decimal askOf(const TTickers& tickers, const QString& market) {
    return exchange::RateOf(tickers.GetTicker(market).AskRate);
}

// The value of `amount` of `coin` in BTC after the fee factor `e`; nullopt
// when no market gives a price.
std::optional<Decimal> toBtc(const TTickers& tickers, const QString& coin, const Decimal& amount, const Decimal& e) {
    if (coin == kBtc) return amount;
    const Decimal bid = bidOf(tickers, coin + QStringLiteral("-BTC"));
    if (!bid.isZero()) return amount * bid * e;
    const Decimal ask = askOf(tickers, kBtc + QLatin1Char('-') + coin);
    if (!ask.isZero()) return amount / ask * e;
    return std::nullopt;
}

// The amount of `coin` that `btc` buys after the fee factor `e`.
std::optional<Decimal> fromBtc(const TTickers& tickers, const QString& coin, const Decimal& btc, const Decimal& e) {
    if (coin == kBtc) return btc;
    const Decimal ask = askOf(tickers, coin + QStringLiteral("-BTC"));
    if (!ask.isZero()) return btc / ask * e;
    const Decimal bid = bidOf(tickers, kBtc + QLatin1Char('-') + coin);
    if (!bid.isZero()) return btc * bid * e;
    return std::nullopt;
}

} // namespace

QStringList MarketChoices() {
    return {QStringLiteral("BTC"), QStringLiteral("ETH"), QStringLiteral("EUR"), QStringLiteral("USD")};
}

QStringList CurrenciesQuotedIn(const TDBMarketList& rows, const QString& quote) {
    QStringList out;
    for (const RDBMarket& row : rows)
        if (row.c3 == quote && !quote.isEmpty()) out << row.c2;
    return out;
}

Conversion Convert(const TTickers& tickers, const QString& sellCoin, const Decimal& quantity, const QString& buyCoin,
                   const Decimal& feePercent) {
    const QString sell = sellCoin.trimmed().toUpper();
    const QString buy = buyCoin.trimmed().toUpper();
    if (sell.isEmpty() || buy.isEmpty() || quantity.isNegative() || feePercent.isNegative() || feePercent > Decimal(100))
        return {ConversionStatus::BadInput, {}};
    try {
        const Decimal e = (Decimal(100) - feePercent) / Decimal(100);
        const std::optional<Decimal> btc = toBtc(tickers, sell, quantity, e);
        if (!btc) return {ConversionStatus::NoPrice, {}};
        const std::optional<Decimal> result = fromBtc(tickers, buy, *btc, e);
        if (!result) return {ConversionStatus::NoPrice, {}};
        return {ConversionStatus::Converted, *result};
    } catch (const std::overflow_error&) {
        return {ConversionStatus::OutOfRange, {}};
    } catch (const std::domain_error&) {
        return {ConversionStatus::NoPrice, {}};
    }
}

QString ResultText(const Conversion& conversion) {
    if (conversion.status != ConversionStatus::Converted) return QStringLiteral("0");
    return MyFloatToStr(conversion.amount);
}

std::optional<Decimal> FeeFromSetting(const QString& storedFee) {
    try {
        return MyStrToFloat(Decipher(storedFee));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

std::optional<Decimal> QuantityFromText(const QString& text) {
    try {
        // The quantity box takes "," as well as "." whatever the locale.
        QString plain = text;
        plain.replace(QLatin1Char(','), QLatin1Char('.'));
        const Decimal q = MyStrToFloat(plain);
        if (q.isNegative()) return std::nullopt;
        return q;
    } catch (const ConversionError&) {
        return std::nullopt;
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

} // namespace calculator
