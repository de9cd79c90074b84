#include "funds/blockchain_fees.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace fees {

namespace {

Decimal feeConstant(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// The product, or 0 when it leaves the range of amounts (a corrupt rate).
Decimal feeTimes(std::initializer_list<Decimal> factors) {
    try {
        Decimal out = Decimal::fromInt(1);
        for (const Decimal& f : factors) out *= f;
        return out;
    } catch (const std::overflow_error&) {
        return Decimal();
    }
}

} // namespace

bool withinBounds(const Decimal& feeCur, const Decimal& minCur, const Decimal& bid, const Decimal& ask,
                  const Decimal& confirmations) {
    static const Decimal feeAbove = feeConstant(kFeeAbove), feeBelow = feeConstant(kFeeBelow),
                         minimumBelow = feeConstant(kMinimumBelow), bidAbove = feeConstant(kBidAbove),
                         spreadBelow = feeConstant(kSpreadBelow), confirmationsBelow = feeConstant(kConfirmationsBelow);
    if (!(feeAbove < feeCur && feeCur < feeBelow && minCur < minimumBelow && bid > bidAbove && !ask.isZero()))
        return false;
    try {
        const Decimal spread = Decimal::fromInt(100) - Decimal::fromInt(100) * bid / ask;
        return spread < spreadBelow && confirmations < confirmationsBelow;
    } catch (const std::overflow_error&) {
        return false;  // a rate out of every range
    }
}

Result Compute(const Input& in) {
    static const Decimal factor = feeConstant(kConversionFactor);
    Result r;
    const QString unit = in.feesIn.toUpper();
    r.title = QStringLiteral("Fees and Minimal withdrawals are calculated to ") + in.feesIn;
    r.pricesRead = in.pricesRead;
    r.currencyMode = in.currencyMode;
    r.unit = unit;

    // The bids of every market, the later entry of a symbol winning.
    QHash<QString, const TTicker*> bySymbol;
    bySymbol.reserve(in.tickers.Count());
    for (const TTicker& t : in.tickers) bySymbol.insert(t.Symbol, &t);
    // A market's bid and ask as the answer gave them (nullopt: not read); 0
    // for a market the exchange does not list (no price there).
    const auto rates = [&bySymbol, &in](const QString& symbol) -> std::pair<exchange::Figure, exchange::Figure> {
        const TTicker* t = bySymbol.value(symbol, nullptr);
        if (!t) {
            if (!in.listed.lists(symbol)) return {Decimal(), Decimal()};
            return {};
        }
        return {t->BidRate, t->AskRate};
    };

    // A unit whose price was not read converts nothing: no amount of 0 is shown.
    bool converts = in.pricesRead;
    Decimal e = Decimal::fromInt(1);
    r.digits = -12;
    if (unit == QLatin1String("USD") || unit == QLatin1String("EUR")) {
        const exchange::Figure unitBid = rates(QStringLiteral("BTC-") + unit).first;
        if (!unitBid) converts = false;
        e = unitBid.value_or(Decimal());
        r.digits = -2;
    }
    r.pricesRead = converts;
    // The bank currency's price only bounds the recommendation: none recommended without it.
    const exchange::Figure bankBid = in.bankCurrency.isEmpty()
                                         ? exchange::Figure(Decimal())
                                         : rates(QStringLiteral("BTC-") + in.bankCurrency.toUpper()).first;
    const Decimal g = bankBid.value_or(Decimal());
    // The recommendation judges every coin with a market: a figure it needs
    // that the answers lacked (the bank currency's bid, a listed market's
    // bid or ask) leaves no recommended coins, never fewer.
    r.recommendedPricesRead = converts && bankBid.has_value();
    const Decimal four = Decimal::fromInt(4);

    r.selector.reserve(in.currencies.Count());
    r.fees.reserve(in.currencies.Count());
    r.minima.reserve(in.currencies.Count());
    for (const TCurrency& c : in.currencies) {
        const auto [bidRead, askRead] = rates(c.Symbol + QStringLiteral("-BTC"));
        // Confirmations the answer lacked recommend nothing (never a count of 0 within the bound).
        const exchange::Figure confirmations = exchange::FigureOf(c.MinConfirmations);
        const Decimal conf = confirmations.value_or(Decimal());
        r.selector << c.Symbol;
        r.coinFees << std::pair{c.Symbol, c.TxFee};
        // A fee the currencies' answer lacked is no fee of 0: its row shows
        // none, and nothing is converted, charted or recommended from it.
        // The recommendation judges it when it has a market (BTC is worth
        // itself): without its fee no list of recommended coins is whole.
        if (!c.TxFee) {
            r.feesNotRead << c.Symbol;
            if (in.currencyMode) r.list << QStringList{c.Symbol, QString(), QString()};
            const QString market = c.Symbol + QStringLiteral("-BTC");
            if (c.Symbol.compare(QLatin1String("BTC"), Qt::CaseInsensitive) == 0 || bySymbol.contains(market) ||
                in.listed.lists(market))
                r.feesRead = false;
            continue;
        }
        const Decimal fee = *c.TxFee;
        const Decimal min = feeTimes({four, fee});
        if (in.currencyMode) r.list << QStringList{c.Symbol, FloatToStr(fee), FloatToStr(min)};
        // Without prices no amount is converted: none of 0 is shown.
        if (!converts) continue;
        // BTC is worth itself in BTC: it has no market against itself and
        // no conversion leg, so its amounts are its own.
        const bool bitcoin = c.Symbol.compare(QLatin1String("BTC"), Qt::CaseInsensitive) == 0;
        if (!bitcoin && (!bidRead || !askRead)) r.recommendedPricesRead = false;
        // A coin whose price the answer lacked converts nothing either.
        if (!bitcoin && !bidRead) continue;
        const Decimal bid = bidRead.value_or(Decimal()), ask = askRead.value_or(Decimal());
        const Decimal feeCur = feeTimes({g, fee, bid, factor});
        const Decimal minCur = feeTimes({g, min, bid, factor});
        if (bankBid && askRead && confirmations && withinBounds(feeCur, minCur, bid, ask, conf) &&
            (!in.withdrawalControl || in.withdrawalControl(c) == QLatin1String("true"))) {
            const Decimal spread = Decimal::fromInt(100) - Decimal::fromInt(100) * bid / ask;
            r.recommended << QStringList{c.Symbol,         FloatToStr(fee), FloatToStr(min),
                                         FloatToStr(ask),  FloatToStr(bid), FloatToStr(RoundTo(spread, -2))};
        }
        const Decimal toBtc = bitcoin ? Decimal::fromInt(1) : feeTimes({bid, factor});
        r.fees << Point{c.Symbol, -feeTimes({e, fee, toBtc})};
        r.minima << Point{c.Symbol, feeTimes({e, min, toBtc})};
    }
    r.recommendedRead = r.recommendedPricesRead && r.feesRead;
    if (!r.recommendedRead) r.recommended.clear();
    // Both series show the largest amounts first (equal values keep cache order).
    std::stable_sort(r.fees.begin(), r.fees.end(), [](const Point& a, const Point& b) { return a.value < b.value; });
    std::stable_sort(r.minima.begin(), r.minima.end(), [](const Point& a, const Point& b) { return a.value > b.value; });
    if (!in.currencyMode) {
        for (int k = 0; k < r.fees.size(); ++k)
            r.list << QStringList{r.fees[k].label, FloatToStr(RoundTo(r.fees[k].value, r.digits).abs()),
                                  FloatToStr(RoundTo(r.minima[k].value, r.digits).abs())};
    }
    return r;
}

QString RecommendedWhat(const Result& result) {
    if (!result.feesRead && !result.recommendedPricesRead) return QStringLiteral("The blockchain fees and the prices");
    if (!result.feesRead) return QStringLiteral("The blockchain fees");
    return QStringLiteral("The prices");
}

QString FeesNotReadWord(const Result& result) {
    const QStringList& coins = result.feesNotRead;
    if (coins.isEmpty()) return {};
    if (coins.size() == 1) return QStringLiteral("The blockchain fee of ") + coins[0] + QStringLiteral(" could not be read.");
    constexpr int kNamed = 5;
    if (coins.size() <= kNamed)
        return QStringLiteral("The blockchain fees of ") + coins.join(QStringLiteral(", ")) +
               QStringLiteral(" could not be read.");
    return QStringLiteral("The blockchain fees of %1 coins could not be read (").arg(coins.size()) +
           coins.mid(0, kNamed).join(QStringLiteral(", ")) + QStringLiteral(", ...).");
}

int indexOf(const QStringList& items, const QString& symbol) {
    for (int i = 0; i < items.size(); ++i)
        if (items[i] == symbol) return i;
    return -1;
}

Selection Select(const Result& result, const QString& symbol, const QString& unit) {
    Selection s;
    for (int k = 0; k < result.fees.size(); ++k) {
        if (result.fees[k].label == symbol) {
            s.index = k;
            break;
        }
    }
    if (s.index < 0) return s;  // not in the chart: no highlight, empty values
    s.fee = result.fees[s.index].value;
    s.minimum = s.index < result.minima.size() ? result.minima[s.index].value : Decimal();
    s.feeText = FormatFixed(RoundTo(s.fee, -12).abs(), 8) + QLatin1Char(' ') + unit;
    s.minimumText = FormatFixed(RoundTo(s.minimum, -12).abs(), 8) + QLatin1Char(' ') + unit;
    return s;
}

QList<ServiceFee> serviceFees(const ServiceFeeSettings& s, const QString& bankCurrency) {
    const QString at = QStringLiteral("Automated trading"), rs = QStringLiteral("Regular saving"),
                  sb = QStringLiteral("Swap balance"), dd = QStringLiteral("Deposit distribution");
    const QString cur = QLatin1Char(' ') + bankCurrency;
    return {
        {at, QStringLiteral("Final commision"), s.Share + QStringLiteral(" % from the achieved profit")},
        {at, QStringLiteral("New investor refferal discount"), s.ReferalDiscount + QStringLiteral(" % from account BTC equivalent")},
        {at, QStringLiteral("Monthly fee"), s.Fees + QStringLiteral(" % from account BTC equivalent")},
        {at, QStringLiteral("Discount for inviting new investors"), s.InvitingDiscount + QStringLiteral(" % from account BTC equivalent")},
        {rs, QStringLiteral("Deposit fee"), s.RS_Deposit_Fee + QStringLiteral(" % from deposited amount")},
        {rs, QStringLiteral("Withdrawal fee"), s.RS_Withdrawal_Fee + QStringLiteral(" % from withdrawal amount")},
        {sb, QStringLiteral("Activation fee"), s.SwapBalance_FeeQuantity + cur},
        {sb, QStringLiteral("Intermediary fee"), s.SB_Withdrawal_Fee + QStringLiteral(" % from balance value")},
        {dd, QStringLiteral("Activation fee"), s.DD_FeeQuantity + cur},
        {dd, QStringLiteral("Intermediary fee"), s.DD_Withdrawal_Fee + QStringLiteral(" % from withdrawal amount")},
        {QStringLiteral("Monthly fee"), QStringLiteral("For products \"Safe box\", \"Consumer account\", \"Free trading\""),
         s.CA_FeeQuantity + cur},
        {QStringLiteral("Monthly fee"), QStringLiteral("Paid on the "), s.CA_FeeDay + QStringLiteral(". day of the month")},
        {QStringLiteral("Activation fee"),
         QStringLiteral("For products \"Regular savings\", \"Consumer account\", \"Automated trading\", \"Tax advisor\", \"Safe box\""),
         s.ProductActivation_FeeQuantity + cur},
        {QStringLiteral("Withdrawal fee"), QStringLiteral("For product \"Free trading\""),
         s.FT_Withdrawal_Fee + QStringLiteral(" % from withdrawal amount")},
    };
}

} // namespace fees
