#include "shell/calculator.h"

#include "core/cipher.h"

#include <stdexcept>

namespace calculator {

namespace {

const QString kBtc = QStringLiteral("BTC");

// One leg's price: a price read (above 0), none (no market, or a price of 0:
// the other market is tried), or not read (the exchange lists the market and
// the answer lacked its price: no conversion at all).
struct Leg {
    std::optional<Decimal> price;
    bool notRead = false;
};
Leg legOf(const TTickers& tickers, const QString& market, const exchange::Listing& listed, bool ask) {
    const std::optional<Decimal> p = exchange::PriceForValue(tickers, market, listed, ask);
    if (!p) return {std::nullopt, true};
    if (p->isZero()) return {};
    return {p, false};
}

// The value of `amount` of `coin` in BTC after the fee factor `e`; nullopt
// when no market gives a price (`notRead`: a listed one's price was not read).
std::optional<Decimal> toBtc(const TTickers& tickers, const exchange::Listing& listed, const QString& coin,
                             const Decimal& amount, const Decimal& e, bool& notRead) {
    if (coin == kBtc) return amount;
    const Leg bid = legOf(tickers, coin + QStringLiteral("-BTC"), listed, false);
    if (bid.price) return amount * *bid.price * e;
    // The other market stands in for one the exchange does not have (or, not
    // knowing its markets, for one the answer did not give).
    const Leg ask = legOf(tickers, kBtc + QLatin1Char('-') + coin, listed, true);
    if (ask.price && !(bid.notRead && listed.known())) return amount / *ask.price * e;
    notRead = bid.notRead || ask.notRead;
    return std::nullopt;
}

// The amount of `coin` that `btc` buys after the fee factor `e`.
std::optional<Decimal> fromBtc(const TTickers& tickers, const exchange::Listing& listed, const QString& coin,
                               const Decimal& btc, const Decimal& e, bool& notRead) {
    if (coin == kBtc) return btc;
    const Leg ask = legOf(tickers, coin + QStringLiteral("-BTC"), listed, true);
    if (ask.price) return btc / *ask.price * e;
    const Leg bid = legOf(tickers, kBtc + QLatin1Char('-') + coin, listed, false);
    if (bid.price && !(ask.notRead && listed.known())) return btc * *bid.price * e;
    notRead = ask.notRead || bid.notRead;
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
                   const Decimal& feePercent, const exchange::Listing& listed) {
    const QString sell = sellCoin.trimmed().toUpper();
    const QString buy = buyCoin.trimmed().toUpper();
    if (sell.isEmpty() || buy.isEmpty() || quantity.isNegative() || feePercent.isNegative() || feePercent > Decimal(100))
        return {ConversionStatus::BadInput, {}};
    try {
        const Decimal e = (Decimal(100) - feePercent) / Decimal(100);
        bool notRead = false;
        const std::optional<Decimal> btc = toBtc(tickers, listed, sell, quantity, e, notRead);
        if (!btc) return {notRead ? ConversionStatus::PriceNotRead : ConversionStatus::NoPrice, {}};
        const std::optional<Decimal> result = fromBtc(tickers, listed, buy, *btc, e, notRead);
        if (!result) return {notRead ? ConversionStatus::PriceNotRead : ConversionStatus::NoPrice, {}};
        return {ConversionStatus::Converted, *result};
    } catch (const std::overflow_error&) {
        return {ConversionStatus::OutOfRange, {}};
    } catch (const std::domain_error&) {
        return {ConversionStatus::NoPrice, {}};
    }
}

std::optional<QString> ResultText(const Conversion& conversion) {
    if (conversion.status == ConversionStatus::PriceNotRead) return std::nullopt;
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
