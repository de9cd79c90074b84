#include "consumer_account/service_fee.h"

#include "core/cipher.h"
#include "exchange/coin_helpers.h"

#include <memory>

namespace consumer_account {

namespace {

// A stored amount (a deciphered column): empty or unreadable counts 0.
Decimal number(const QString& text) {
    if (text.trimmed().isEmpty()) return {};
    try {
        return MyStrToFloat(text);
    } catch (...) {
        return {};
    }
}

// Raises `fee` by `step` until `target` is no longer above the converted
// value. Stops without success when a step does not raise the value or the
// bound is hit.
bool stepUp(const FeeInputs& in, const Decimal& target, const Decimal& step, Decimal& fee, Decimal& converted,
            int& steps) {
    int round = 0;
    while (target > converted) {
        if (round++ >= in.stepLimit) return false;
        const Decimal next = fee + step;
        const std::optional<Decimal> read = in.convert ? in.convert(next) : std::optional<Decimal>();
        ++steps;
        fee = next;
        if (!read) return false;  // a value not worked out: not computed
        const Decimal value = *read;
        if (value <= converted) {
            converted = value;
            return false;
        }
        converted = value;
    }
    return true;
}

FeeOutcome calculate(const FeeInputs& in);

} // namespace

QString QuoteOf(const QString& sellCoin) {
    return sellCoin.toUpper() == QLatin1String("BTC") ? QStringLiteral("USD") : QStringLiteral("BTC");
}

FeeOutcome CalculateFee(const FeeInputs& in) {
    FeeOutcome out;
    try {
        return calculate(in);
    } catch (const std::exception&) {  // a value outside the decimal range
        out.computed = false;
        out.minTradeSizeMissing = !(in.minSell > Decimal());
        return out;
    }
}

namespace {
FeeOutcome calculate(const FeeInputs& in) {
    FeeOutcome out;
    const Decimal floor = in.txFeeOfFeeCoin * Decimal::fromInt(4);
    Decimal fee = in.feePercent / Decimal::fromInt(100) * in.sellQuantity;
    Decimal converted;
    if (in.feeCoin.toUpper() == in.sellCoin.toUpper()) {
        if (!in.figuresRead) out.computed = false;
        if (floor > fee) fee = floor;
        converted = fee;
    } else {
        if (in.minSell > fee) fee = in.minSell;
        const std::optional<Decimal> read = in.convert ? in.convert(fee) : std::optional<Decimal>();
        converted = read.value_or(Decimal());
        // A figure or price not read computes no fee (never one at a minimum or price of 0).
        if (!read || !in.figuresRead) out.computed = false;
        if (out.computed && in.minSell > Decimal()) {
            const Decimal step = in.minSell / Decimal::fromInt(10);
            out.computed = stepUp(in, in.minFeeCoin, step, fee, converted, out.steps) &&
                           stepUp(in, floor, step, fee, converted, out.steps);
        }
    }
    if (!(in.minSell > Decimal())) out.minTradeSizeMissing = true;
    out.fee = {fee, converted};
    return out;
}
} // namespace

FeeInputs FeeInputsFrom(const QString& sellCoin, const Decimal& sellQuantity, const QString& feeCoin,
                        const Decimal& feePercent, const Decimal& btFee, const TMarkets& markets,
                        const TCurrencies& currencies, const TTickers& tickers) {
    FeeInputs in;
    in.sellCoin = sellCoin.toUpper();
    in.sellQuantity = sellQuantity;
    in.feeCoin = feeCoin.toUpper();
    in.feePercent = feePercent;
    const QString quote = QuoteOf(in.sellCoin);
    // A market the list does not hold has no minimum (0: the notice shows);
    // a listed market whose minimum the answer lacked is a figure not read.
    const TMarket sellMarket = markets.GetMarket(in.sellCoin + QLatin1Char('-') + quote);
    const TMarket feeMarket = markets.GetMarket(in.feeCoin + QLatin1Char('-') + quote);
    in.minSell = sellMarket.MinTradeSize.value_or(Decimal());
    in.minFeeCoin = feeMarket.MinTradeSize.value_or(Decimal());
    const auto minimumRead = [](const TMarket& m) { return m.Symbol.isEmpty() || m.MinTradeSize.has_value(); };
    const bool minimumsRead = minimumRead(sellMarket) && minimumRead(feeMarket);
    exchange::Figure txFee;
    for (const TCurrency& c : currencies)
        if (c.Symbol.toUpper() == in.feeCoin) {
            txFee = c.TxFee;
            break;
        }
    in.txFeeOfFeeCoin = txFee.value_or(Decimal());
    // The fee coin's own minimum counts only where the fee is converted into it.
    const bool converted = in.feeCoin != in.sellCoin;
    in.figuresRead = txFee.has_value() && (!converted || minimumsRead);
    // The two prices the conversion needs, taken once.
    auto needed = std::make_shared<TTickers>();
    for (const QString& symbol : {in.sellCoin + QStringLiteral("-BTC"), in.feeCoin + QStringLiteral("-BTC")}) {
        const TTicker t = tickers.GetTicker(symbol);
        if (!t.Symbol.isEmpty()) needed->Add(t);
    }
    const QString from = in.sellCoin, to = in.feeCoin;
    in.convert = [needed, from, to, btFee](const Decimal& amount) {
        return CALCULATE_Ammount(*needed, from, amount, to, btFee);
    };
    return in;
}

Decimal Reserved_Fast(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                    const QString& coin) {
    db::Query q(connection, QStringLiteral("select c3, c39 from %1 where c1=? and c10<>? and c2=? and c31=?").arg(table));
    q.bind(loginKey).bind(Encipher(QStringLiteral("closed"))).bind(Encipher(coin)).bind(Encipher(QStringLiteral("false")));
    q.exec();
    Decimal sum;
    while (q.next()) {
        const QString c3 = Decipher(q.text(0)), c39 = Decipher(q.text(1));
        if (!c3.isEmpty()) sum += number(c3);
        if (!c39.isEmpty()) sum += number(c39);
    }
    return sum;
}

} // namespace consumer_account
