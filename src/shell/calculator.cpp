#include "shell/calculator.h"

#include "core/cipher.h"

#include <stdexcept>

namespace calculator {

namespace {

const QString kBtc = QStringLiteral("BTC");

// A price read above 0 (a market the answer lacked, or a price it lacked, gives none).
std::optional<Decimal> usable(const exchange::Figure& price) {
    if (!price || price->isZero()) return std::nullopt;
    return price;
}
std::optional<Decimal> bidOf(const TTickers& tickers, const QString& market) {
    return usable(tickers.GetTicker(market).BidRate);
}
std::optional<Decimal> askOf(const TTickers& tickers, const QString& market) {
    return usable(tickers.GetTicker(market).AskRate);
}

// The value of `amount` of `coin` in BTC after the fee factor `e`; nullopt
// when no market gives a price.
std::optional<Decimal> toBtc(const TTickers& tickers, const QString& coin, const Decimal& amount, const Decimal& e) {
    if (coin == kBtc) return amount;
    if (const auto bid = bidOf(tickers, coin + QStringLiteral("-BTC"))) return amount * *bid * e;
    if (const auto ask = askOf(tickers, kBtc + QLatin1Char('-') + coin)) return amount / *ask * e;
    return std::nullopt;
}

// The amount of `coin` that `btc` buys after the fee factor `e`.
std::optional<Decimal> fromBtc(const TTickers& tickers, const QString& coin, const Decimal& btc, const Decimal& e) {
    if (coin == kBtc) return btc;
    if (const auto ask = askOf(tickers, coin + QStringLiteral("-BTC"))) return btc / *ask * e;
    if (const auto bid = bidOf(tickers, kBtc + QLatin1Char('-') + coin)) return btc * *bid * e;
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

std::optional<QString> ResultText(const Conversion& conversion) {
    if (conversion.status == ConversionStatus::NoPrice) return std::nullopt;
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
