/*
 * Works out what a withdrawal costs and whether its amount is enough, as functions that keep
 * nothing between calls. The centre is computeFee, which takes a percentage of the amount, values
 * it through the converter in its input (feeConversion builds one) and lets stepUp raise it to the
 * fee coin's minimums. Around it stand the amount rules, the reading of blockchain fees from the
 * shared caches, and the final comparison in MinimalAmount. Apart from computeFee's use of
 * lineValue and stepUp, the functions do not call each other, so the caller carries results from
 * one to the next.
 */
#include "funds/withdrawal_fee.h"

#include "platform/balance_moves.h"

#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"

#include <memory>
#include <stdexcept>

namespace withdrawal {

Decimal lineValue(const QString& text) {
    try {
        return MyStrToFloat(text);
    } catch (const ConversionError&) {
        return {};
    }
}

// The pattern has no anchors, so whoever uses it must match the whole text. Both digit runs may be
// empty, so "5.", ".5", a lone "." and an empty box all match while typing.
QRegularExpression amountPattern() {
    QString separators = QStringLiteral(".");
    if (DecimalSeparator() != QLatin1Char('.')) separators += QRegularExpression::escape(QString(DecimalSeparator()));
    return QRegularExpression(QStringLiteral("[0-9]*([%1][0-9]*)?").arg(separators));
}

Decimal clampAmount(const Decimal& value, const Decimal& maxQuantity) {
    Decimal v = value;
    if (v > maxQuantity) v = maxQuantity;
    // Tested after the cap, so an overlong value above the balance becomes the balance, and 0 only
    // if the balance's own text is too long.
    if (MyFloatToStr(v).size() > 255) v = Decimal();
    return v;
}

Decimal shareAmount(const Decimal& maxQuantity, const Decimal& share) {
    try {
        return RoundTo(maxQuantity * share, -12);
    } catch (const std::overflow_error&) {
        return maxQuantity;
    }
}

namespace {

// One step-up: raises `fee` by `step` while `minimum` is above the fee coin's
// value. Stops (false) when a pass cannot raise that value or the pass limit
// is reached.
bool stepUp(const FeeInput& in, bool rounded, const Decimal& minimum, const Decimal& step, Decimal& fee,
            Decimal& mnozstvo, int& passes) {
    // Counts this call's passes against the limit, while `passes` runs on across both step-ups.
    int own = 0;
    while (minimum > mnozstvo) {
        // A step of 0 (no minimum trade size) could never close the gap, so it ends here instead
        // of looping.
        if (step <= Decimal() || own >= in.passLimit) return false;
        // The fee rises before its value is known, so after a false return `fee` can be one step
        // ahead of `mnozstvo`.
        fee += step;
        // A value not worked out (a price not read) raises nothing: not computed.
        const std::optional<Decimal> converted = in.convert ? in.convert(fee) : std::optional<Decimal>();
        if (!converted) return false;
        Decimal next = *converted;
        if (rounded) next = RoundTo(next, -12);
        ++own;
        ++passes;
        // Each pass must strictly raise the value. A conversion stuck at 0, or a gain lost in the
        // rounding, would otherwise run to the pass limit.
        if (next <= mnozstvo) return false;
        mnozstvo = next;
    }
    return true;
}

} // namespace

FeeResult computeFee(const FeeInput& in, FeeVariant variant) {
    FeeResult out;
    // The variant decides only the rounding here; the lines are filled for both.
    const bool rounded = variant == FeeVariant::AmountChange;
    const QString coin = in.coin.toUpper();
    const QString feeCoin = in.feeCurrency.toUpper();
    auto& L = out.lines;
    auto text = [](const Decimal& d) { return MyFloatToStr(d); };
    try {
        // 1. The service fee in the coin.
        Decimal fee = lineValue(in.feePercentText) / Decimal(100) * in.amount;
        if (rounded) fee = RoundTo(fee, -12);
        L[0] = QStringLiteral("Quillmont fee : ") + in.feePercentText + QStringLiteral(" % from withdrawal amount");
        L[1] = in.wording.firstRequest + text(fee) + QLatin1Char(' ') + coin;
        Decimal mnozstvo;
        if (feeCoin == coin) {
            // 2. Charged in the coin itself: at least the fee coin's minimal withdrawal.
            mnozstvo = fee;
            // No conversion is needed in this branch, so `computed` stays true and the fee is
            // simply the larger of the two figures.
            if (in.feeCurrencyMinWithdrawal > mnozstvo) {
                mnozstvo = in.feeCurrencyMinWithdrawal;
                fee = mnozstvo;
            }
        } else {
            // 3. Converted into the fee coin and stepped up to its minimums.
            if (fee < in.minTradeSize) fee = in.minTradeSize;
            L[2] = QStringLiteral("Minimal trade size ") + text(in.minTradeSize) + QLatin1Char(' ') + coin;
            L[3] = QStringLiteral("Request for fee : ") + text(fee) + QLatin1Char(' ') + coin;
            // A value not worked out (a price the answer lacked) is no fee of 0: not computed.
            const std::optional<Decimal> converted = in.convert ? in.convert(fee) : std::optional<Decimal>();
            mnozstvo = converted.value_or(Decimal());
            if (rounded) mnozstvo = RoundTo(mnozstvo, -12);
            L[4] = QStringLiteral("Quillmont default cryptocurrency : ") + feeCoin;
            L[5] = QStringLiteral("Request for fee : ") + text(mnozstvo) + QLatin1Char(' ') + feeCoin;
            L[6] = QStringLiteral("Minimal trade size : ") + text(in.feeCurrencyMinTradeSize) + QLatin1Char(' ') + feeCoin;
            // A tenth of the minimum trade size: with a minimum of 2 the fee starts at 2 or more
            // and grows by 0.2 a pass.
            const Decimal step = RoundTo(in.minTradeSize / Decimal(10), -12);
            // When the value already reaches the minimum, stepUp succeeds without a pass, even
            // with a step of 0.
            out.computed = converted && stepUp(in, rounded, in.feeCurrencyMinTradeSize, step, fee, mnozstvo, out.passes);
            L[7] = QStringLiteral("Request for fee : ") + text(fee) + QLatin1Char(' ') + coin;
            L[8] = QStringLiteral("Request for fee : ") + text(mnozstvo) + QLatin1Char(' ') + feeCoin;
            if (out.computed) {
                out.computed = stepUp(in, rounded, in.feeCurrencyMinWithdrawal, step, fee, mnozstvo, out.passes);
                L[9] = QStringLiteral("Minimal withdrawal : ") + text(in.feeCurrencyMinWithdrawal) + QLatin1Char(' ') +
                       feeCoin;
                L[10] = QStringLiteral("Request for fee : ") + text(fee) + QLatin1Char(' ') + coin;
            }
        }
        L[11] = in.wording.finalRequest + text(mnozstvo) + QLatin1Char(' ') + feeCoin;
        out.serviceFee = fee;
        out.mnozstvo = mnozstvo;
        // 4. The total, at most the balance.
        const Decimal total = fee + in.blockchainFee + in.amount;
        // Amount 10, service fee 1 and blockchain fee 0.5 make 11.5; with a balance of "11" the
        // total reads "11", in the balance's own text.
        out.totalText = lineValue(in.maxQuantity) < total ? in.maxQuantity : text(total);
    } catch (const std::overflow_error&) {
        // Lines written before the overflow stay, so callers must go by `computed` and not by the
        // texts.
        out.computed = false;
        out.totalText = in.maxQuantity;
    }
    return out;
}

std::function<std::optional<Decimal>(const Decimal&)> feeConversion(const TTickers& tickers, const QString& coin,
                                                                    const QString& feeCoin, const Decimal& btFee) {
    // The returned function shares ownership of this small list, so it can outlive `tickers` and
    // every copy of it converts at the same prices.
    auto needed = std::make_shared<TTickers>();
    // A fiat coin is priced through "BTC-<FIAT>", a coin through "<COIN>-BTC".
    const QString coinMarket = IsFiatCurrency(coin) ? QStringLiteral("BTC-") + coin.toUpper()
                                                    : coin.toUpper() + QStringLiteral("-BTC");
    for (const QString& symbol : {coinMarket, feeCoin.toUpper() + QStringLiteral("-BTC")}) {
        const TTicker t = tickers.GetTicker(symbol);
        // A market that was not found is left out, so the conversion meets a missing ticker and
        // not an empty one.
        if (!t.Symbol.isEmpty()) needed->Add(t);
    }
    return [needed, coin, feeCoin, btFee](const Decimal& amount) {
        return CALCULATE_AmmountFromFiat(*needed, coin, amount, feeCoin, btFee);
    };
}

Decimal fiatMinTradeSize(const Decimal& btcMinTradeSize, const Decimal& ask, const Decimal& btFee) {
    if (btcMinTradeSize <= Decimal() || ask <= Decimal()) return {};
    try {
        const Decimal exact = btcMinTradeSize * ask / ((Decimal(100) - btFee) / Decimal(100));
        const Decimal cents = exact.truncateTo(2);
        // Any remainder below a cent adds a whole cent, since cutting it off would fall short of
        // the minimum. For 0.0001 BTC at 50000 with a fee of 0.2 percent, 5 / 0.998 is about
        // 5.01002 and gives 5.02; with no fee, exactly 5 stays 5.
        return cents == exact ? exact : cents + Decimal::fromRaw(Decimal::unit() / 100);
    } catch (const std::exception&) {
        return {};
    }
}

SharedFees sharedFeesOf(const exchange::ExchangeCaches& caches, const QString& coin, const QString& feeCoin) {
    // The state first: a pass replaces the list before it sets the state, so
    // the list read after it is never older than the state says.
    const exchange::SharedReadState state = *caches.CurrenciesState.snapshot();
    // Both fees come from this one snapshot, so they belong to the same list even if a new one is
    // published meanwhile.
    const auto currencies = caches.CurrencyList.snapshot();
    SharedFees fees;
    fees.coinFee = currencies->GetCurrency(coin.toUpper()).TxFee;
    fees.feeCoinFee = currencies->GetCurrency(feeCoin.toUpper()).TxFee;
    fees.current = state.current();
    fees.lastAnswer = state.lastAnswer;
    return fees;
}

QString feesRefusal(const SharedFees& fees) {
    // Checked first, because figures from a read that is no longer current must not be used even
    // when both are present.
    if (!fees.current) return exchange::NotReadRefusal(QStringLiteral("The blockchain fees"), fees.lastAnswer);
    if (!fees.coinFee || !fees.feeCoinFee) return kBlockchainFeeUnread;
    return {};
}

std::optional<Decimal> minimalWithdrawalOf(const exchange::Figure& blockchainFee) {
    if (!blockchainFee) return std::nullopt;
    try {
        // A blockchain fee of 0.0005 gives a minimal withdrawal of 0.002.
        return Decimal(4) * *blockchainFee;
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

MinimumCheck MinimalAmount(const Decimal& blockchainFee, const Decimal& serviceFee, const Decimal& minimalWithdrawal,
                           const Decimal& amount, bool hundredPercent) {
    MinimumCheck out;
    try {
        const Decimal sum = blockchainFee + serviceFee + minimalWithdrawal;
        // Equality is enough: with fees of 0.5 and 1 and a minimal withdrawal of 2, an amount of
        // 3.5 passes and 3.49 does not. A sum that overflows falls through to the refusal below.
        if (amount >= sum) {
            out.sendAllowed = true;
            return out;
        }
    } catch (const std::overflow_error&) {
    }
    out.alert = hundredPercent ? kBelowMinimumAtAll : kBelowMinimum;
    return out;
}

QString balanceBeingReadText() { return platform::kBalanceBeingRead + QStringLiteral(". Try again when it shows."); }

} // namespace withdrawal
