/*
 * Works out what a payment card shows and what it refuses: which coins and addresses a destination
 * offers, fiat conversion, limits, chart values, messages, and the balance reads behind them.
 * Results go back as plain values, and no control is touched here. A coin's figures come from
 * ReadCoinFigures, which asks the database and then the exchange. PaymentFigures derives the
 * maximum and the remainder from such figures, and Control_1 turns them into messages.
 * FiguresRefusals and FigureReadsOf look at the state of the shared reads, so that figures resting
 * on a failing read can be told apart.
 */
#include "consumer_account/payment_card_rules.h"
#include "consumer_account/payment_orders.h"
#include "consumer_account/service_fee.h"

#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"

#include <QRegularExpression>

namespace consumer_account {

namespace {

// Blank and fiat symbols are rejected before the lookup, which uses the upper-case symbol. A coin
// the withdrawable list does not have comes back with an empty Symbol and is rejected too. The
// optional rules callback must answer exactly "true"; any other text rejects the coin.
bool passes(const AddressFilter& filter, const QString& symbol) {
    if (symbol.trimmed().isEmpty() || IsFiatCurrency(symbol)) return false;
    const TCurrency c = filter.withdrawable.GetCurrency(symbol.toUpper());
    if (c.Symbol.isEmpty()) return false;
    return !filter.rules || filter.rules(c) == QLatin1String("true");
}

// 0 for a price not read: the conversion then gives nothing (FiatToCoin's 0).
Decimal askOf(const TTickers& tickers, const QString& market) {
    return tickers.GetTicker(market).AskRate.value_or(Decimal());
}

} // namespace

const QStringList& PaymentKindCaptions() {
    static const QStringList captions = {QStringLiteral("Quillmont partner"), QStringLiteral("External"),
                                         QStringLiteral("Swap balance"),      QStringLiteral("Deposit distribution"),
                                         QStringLiteral("Safe box"),          QStringLiteral("Free trading")};
    return captions;
}

// `tr` is the text that stands for "yes" in the investor's record; a field holding anything else
// counts as not activated. The safe box needs both of its fields set and is refused without a
// message, so a caller must test the flag, not the text. Kinds without a case get the default
// result.
KindCheck CheckKind(int kind, const RInvestor& investor, const QString& tr) {
    switch (kind) {
    case SwapBalance:
        if (investor.SwapBalanceActivated != tr) return {false, QStringLiteral("Swap balance is not activated")};
        return {};
    case DepositDistribution:
        if (investor.DepositDistributionActivated != tr)
            return {false, QStringLiteral("Deposit distribution is not activated")};
        return {};
    case SafeBox:
        if (investor.Is_SF_Open != tr || investor.SafeBoxActivated != tr) return {false, {}};
        return {};
    case FreeTrading:
        if (investor.FreeTradingActivated != tr) return {false, QStringLiteral("Free trading is not activated")};
        return {};
    default: return {};
    }
}

QList<RAddress94> TargetAddresses(const TAddresses& addresses, const AddressFilter& filter) {
    QList<RAddress94> out;
    for (const TAddress& a : addresses) {
        if (!passes(filter, a.currencySymbol)) continue;
        bool marked = false;
        // An empty marker has to be skipped: contains() is true for an empty string, so one blank
        // entry would drop every address.
        for (const QString& m : filter.addressMarkers)
            if (!m.isEmpty() && a.cryptoAddress.contains(m)) marked = true;
        if (marked) continue;
        // The number is the entry's position in the result, not in the input: if the second of
        // three addresses is filtered out, the others get "0" and "1".
        out.append({QString::number(out.size()), a.currencySymbol, a.cryptoAddress, a.cryptoAddressTag});
    }
    return out;
}

QStringList ExternalCoins(const AddressFilter& filter) {
    QStringList out;
    for (const TCurrency& c : filter.withdrawable)
        if (passes(filter, c.Symbol)) out << c.Symbol;
    return out;
}

// Gives 0 when a needed price is missing or zero, so 0 means "no conversion" as well as a zero
// amount.
Decimal FiatToCoin(const TTickers& tickers, const QString& fiat, const QString& coin, const Decimal& feePercent,
                   const Decimal& fiatAmount) {
    const QString f = fiat.toUpper(), c = coin.toUpper();
    try {
        const Decimal a = (Decimal::fromInt(100) - feePercent) / Decimal::fromInt(100);
        Decimal result;
        // A direct market is used whenever it is listed, even if its ask is missing; the result is
        // then 0, with no second try through BTC. With a 1 % fee, a = 0.99, and 100 fiat at an ask
        // of 50 gives 100 / 50 * 0.99 = 1.98.
        const TTicker direct = tickers.GetTicker(c + QLatin1Char('-') + f);
        if (!direct.Symbol.isEmpty()) {
            const Decimal ask = askOf(tickers, direct.Symbol);
            if (!ask.isZero()) result = fiatAmount / ask * a;
        } else {
            // Through BTC there are two trades, so the fee is taken twice. With a 1 % fee, 1000
            // fiat at a BTC ask of 50000 gives d = 0.0198; at a coin ask of 0.05 that is 0.396,
            // and 0.39204 after the second fee. When the coin is BTC itself, d is already the
            // answer.
            const Decimal btcAsk = askOf(tickers, QStringLiteral("BTC-") + f);
            const Decimal d = btcAsk.isZero() ? Decimal() : a * (fiatAmount / btcAsk);
            const Decimal coinAsk = c == QLatin1String("BTC") ? Decimal::fromInt(1)
                                                              : askOf(tickers, c + QStringLiteral("-BTC"));
            if (!coinAsk.isZero()) result = c == QLatin1String("BTC") ? d : a * (d / coinAsk);
        }
        return RoundTo(result, -12);
    } catch (...) {  // outside the decimal range
        return {};
    }
}

int AmountDecimals(const QString& coin) {
    return IsFiatCurrency(coin) ? 2 : 8;
}

// Fees are not part of the cap. With balance 4 and reserved 1, an amount of 5 becomes 3; with
// reserved 6 the cap is 0, not -2.
Decimal CappedAmount(const Decimal& amount, const Decimal& balance, const Decimal& reserved) {
    Decimal cap = balance - reserved;
    if (cap < Decimal()) cap = Decimal();
    return amount < cap ? amount : cap;
}

QString NextFiatCurrency(const QString& current) {
    return current.toUpper() == QLatin1String("EUR") ? QStringLiteral("USD") : QStringLiteral("EUR");
}

Decimal PaymentFigures::maximum() const {
    const Decimal m = balance - reserved;
    return m > Decimal() ? m : Decimal();
}

// May be negative, unlike maximum(): that is how an amount too large for the balance shows in the
// chart.
Decimal PaymentFigures::remainder() const { return balance - amount - blockchainFee - serviceFee - reserved; }

const QStringList& BarCaptions() {
    static const QStringList captions = {QStringLiteral("Reserved"), QStringLiteral("Quillmont fee"),
                                         QStringLiteral("Blockchain fee"), QStringLiteral("To pay"),
                                         QStringLiteral("Remainder")};
    return captions;
}

// The order must match BarCaptions, entry by entry. The conversion to double serves drawing;
// amounts are compared as Decimal.
QList<double> BarValues(const PaymentFigures& f) {
    return {f.reserved.toDouble(), f.serviceFee.toDouble(), f.blockchainFee.toDouble(), f.amount.toDouble(),
            f.remainder().toDouble()};
}

NoticeView NoticeOf(const QString& notice, const QString& brandWord) {
    NoticeView v;
    if (notice.isEmpty()) return v;
    v.visible = true;
    v.text = notice;
    // An empty word is skipped because its pattern would match at every position. Escaping makes
    // the word match literally.
    if (!brandWord.isEmpty())
        v.text.replace(QRegularExpression(QRegularExpression::escape(brandWord),
                                          QRegularExpression::CaseInsensitiveOption),
                       QStringLiteral("Quillmont"));
    // Compares the notice as received, not the rewritten text, so the replacement above cannot
    // affect the match.
    if (notice == kOfflineNotice) v.offline = kOfflineNotice;
    return v;
}

// The order of the checks matters: the clear() for scheduled payments drops what was added before
// it, while the messages after it stay.
ControlOutcome Control_1(const ControlInputs& in) {
    ControlOutcome out;
    const PaymentFigures& f = in.figures;
    // Checks against the balance run only when it is known; otherwise a figure still being read
    // would produce false complaints.
    const bool known = in.balance == BalanceState::Known;
    Decimal amount = f.amount < Decimal() ? Decimal() : f.amount;
    if (known && in.minimum >= in.maximum) {
        out.messages << QStringLiteral("Maximum available amount for withdrawal is lower than minimum required amount");
        out.minMaxVisible = false;
    }
    if (known && f.balance.isZero()) out.messages << QStringLiteral("Zero balance of selected cryptocurrency on Your account");
    if (!in.offline.isEmpty()) out.messages << kOfflineNotice;
    if (amount.isZero()) out.messages << kZeroPayment;
    // With balance 10, reserved 1 and fees of 0.5, an amount above 8.5 is refused.
    if (known && amount > f.balance - f.reserved - f.feeTotal())
        out.messages << kOverBalance;
    if (amount < f.minAmount()) out.messages << QStringLiteral("Withdrawal amount < Min amount");
    if (in.partnersEmpty) out.messages << QStringLiteral("Select Quillmont partner");
    if (in.currenciesEmpty && !in.addressesReading) out.messages << QStringLiteral("Select cryptocurrency");
    // A scheduled payment with a positive amount is not held to today's balance, minimum or
    // offline notice. minMaxVisible keeps the value set above.
    if (in.scheduled && amount > Decimal()) out.messages.clear();
    if (in.feeUnpaid) out.messages << QStringLiteral("Monthly fee is not paid. Account is limited");
    if (in.feeNotComputed) out.messages << kFeeNotComputedMessage;
    if (in.balance == BalanceState::Unavailable && !(in.scheduled && amount > Decimal()))
        out.messages << kBalanceUnavailable;
    if (in.addressesNotRead) out.messages << kAddressesNotRead;
    if (in.blockchainFeeNotRead) out.messages << kBlockchainFeeNotRead;
    out.messages << in.figuresNotCurrent;
    // Waiting is reported apart from the messages: a read under way is not an error.
    out.waiting = in.balance == BalanceState::Reading || in.addressesReading;
    return out;
}

QString StatusLine(const QString& offline, BalanceState balance) {
    if (!offline.isEmpty()) return offline;
    return balance == BalanceState::Unavailable ? kBalanceUnavailable : QString();
}

BalanceAnswer ReadCoinBalance(const QString& prefix, const QString& ak, const QString& sc, const QString& coin) {
    BalanceAnswer answer;
    answer.coin = coin;
    ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
    if (pair.isEmpty()) return answer;
    TQuillmontApi api;
    const TBalance b = api.GetBalance_fast(pair.key, pair.secret, coin);
    pair.key.fill(QChar(u'0'));
    pair.secret.fill(QChar(u'0'));
    // The status tells a true zero balance from a failed call; the balance is taken over only on
    // Ok.
    answer.ok = api.lastStatus() == exchange::CallStatus::Ok;
    if (answer.ok) answer.balance = b.Balance;
    return answer;
}

CoinFigures ReadCoinFigures(const QString& prefix, const QString& ak, const QString& sc, const QString& coin,
                            db::Database& database, const QString& ordersTable, const QString& loginKey) {
    CoinFigures figures;
    // The reserved balance first: an order the service carries out between
    // the two reads then lowers the balance after its reservation was read,
    // and the maximum shown errs low, never high.
    try {
        // Without a connection, or on a DbError, the reserved figure stays unset and the balance
        // is still read.
        if (const db::ConnectionPtr connection = database.NewConnection())
            figures.reserved = Reserved_Fast(connection, ordersTable, loginKey, coin);
    } catch (const db::DbError&) {
    }
    figures.balance = ReadCoinBalance(prefix, ak, sc, coin);
    return figures;
}

QString FeeNoteText(bool coinChosen, bool blockchainFeeRead, bool minTradeSizeMissing, const QStringList& notCurrent) {
    QStringList said;
    if (coinChosen && !blockchainFeeRead) said << kBlockchainFeeNotRead;
    if (coinChosen && minTradeSizeMissing) said << kMinTradeSizeUnreadable;
    if (coinChosen) said << notCurrent;
    return said.join(QLatin1Char('\n'));
}

QStringList FiguresRefusals(const exchange::ExchangeCaches& caches, const QString& coin, const QString& feeCoin,
                            bool fiat) {
    QStringList out;
    if (coin.isEmpty()) return out;
    // A coin that is itself the fee coin needs no markets read, and needs the tickers only for a
    // fiat amount. Any other coin depends on all three reads.
    const bool converted = coin.toUpper() != feeCoin.toUpper();
    const auto add = [&out](const QString& refusal) {
        if (!refusal.isEmpty()) out << refusal;
    };
    add(exchange::SharedReadRefusal(exchange::kCurrenciesWhat, caches.CurrenciesState.get()));
    if (converted) add(exchange::SharedReadRefusal(exchange::kMarketsWhat, caches.MarketsState.get()));
    if (converted || fiat) add(exchange::SharedReadRefusal(exchange::kTickersWhat, caches.TickersState.get()));
    return out;
}

FigureReadsSeen FigureReadsOf(const exchange::ExchangeCaches& caches) {
    // Each state is fetched once, so its last answer and its failing flag describe the same
    // moment.
    const exchange::SharedReadState c = caches.CurrenciesState.get(), m = caches.MarketsState.get(),
                                    t = caches.TickersState.get();
    return {c.lastAnswer, m.lastAnswer, t.lastAnswer, c.failing(), m.failing(), t.failing()};
}

} // namespace consumer_account
