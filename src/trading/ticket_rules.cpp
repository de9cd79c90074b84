#include "trading/ticket_rules.h"

#include <QtGlobal>

namespace trading::ticket {

namespace {
const Decimal kStep = Decimal::parse(u"0.00000001").value_or(Decimal());
}

QString sideName(Side side) { return side == Side::Buy ? QStringLiteral("BUY") : QStringLiteral("SELL"); }

QString orderTypeName(OrderType type) {
    return type == OrderType::Limit ? QStringLiteral("LIMIT") : QStringLiteral("MARKET");
}

TypeChoice typeChoice(OrderType type) {
    if (type == OrderType::Limit) return {kGoodTilCancelled, {kGoodTilCancelled, kImmediateOrCancel}, true};
    return {kImmediateOrCancel, {kImmediateOrCancel, kFillOrKill}, false};
}

QString modeText(AmountMode mode, Side side) {
    if (mode == AmountMode::Quantity) return QStringLiteral("Quantity");
    return side == Side::Buy ? QStringLiteral("Total plus fee") : QStringLiteral("Total minus fee");
}

bool percentShown(Side side, AmountMode mode) {
    return side == Side::Buy ? mode == AmountMode::Total : mode == AmountMode::Quantity;
}

Decimal percentAmount(int percent, const Decimal& available) {
    const Decimal amount = RoundTo(Decimal(percent) / Decimal(100) * available, -12) - kStep;
    return amount.isNegative() ? Decimal() : amount;
}

Decimal numberOr0(const QString& text) {
    try {
        return MyStrToFloat(text);
    } catch (const ConversionError&) {
        return {};
    }
}

bool placesOrder(const QString& quantityText) {
    return !quantityText.trimmed().isEmpty() && !numberOr0(quantityText).isZero();
}

std::optional<Decimal> orderQuantity(AmountMode mode, const Decimal& amount, const QString& priceText,
                                     const Decimal& feePercent) {
    if (mode == AmountMode::Quantity) return RoundTo(amount, -12);
    const Decimal price = numberOr0(priceText);
    if (priceText.isEmpty() || price.isZero()) return std::nullopt;
    try {
        return RoundTo((Decimal(100) - feePercent) / Decimal(100) * amount / price, -12);
    } catch (const std::exception&) {  // beyond the range of an amount
        return std::nullopt;
    }
}

std::optional<bool> ticketTradeEnabled(const TradeGate& g) {
    const bool bothTexts = !g.quantityText.isEmpty() && !g.minTradeText.isEmpty();
    const Decimal quantity = numberOr0(g.quantityText);
    const Decimal minimum = numberOr0(g.minTradeText);
    if (!g.feeUnpaid) {
        if (!bothTexts) return std::nullopt;
        return quantity > minimum;
    }
    if (!g.baseCoin.isEmpty() && g.baseCoin.toUpper() == g.feeCoin.toUpper()) return true;
    return bothTexts && g.side == Side::Sell && quantity >= minimum;
}

bool feeLimitsOrder(bool feeUnpaid, Side side, const QString& baseCoin, const QString& feeCoin) {
    if (!feeUnpaid || side == Side::Sell) return false;
    return baseCoin.isEmpty() || baseCoin.compare(feeCoin, Qt::CaseInsensitive) != 0;
}

QString feeLimitMessage(const QString& feeCoin) {
    return QStringLiteral("Monthly fee is not paid. Trading is limited only on SELL orders and BUY ") + feeCoin;
}

std::optional<bool> quickTradeEnabled(const QString& quantityText, const QString& minTradeText) {
    if (quantityText.isEmpty() || minTradeText.isEmpty()) return std::nullopt;
    return numberOr0(quantityText) > numberOr0(minTradeText);
}

Decimal incPrice(const Decimal& price) { return price + kStep; }

Decimal decPrice(const Decimal& price) {
    const Decimal lower = price - kStep;
    return lower < kStep ? kStep : lower;
}

bool tradeTimeLocked(const platform::Instant& stamp, const platform::Instant& now, int lockSeconds) {
    if (!stamp.isValid()) return false;  // no hub opening recorded: nothing to wait for
    return qAbs(stamp.msTo(now)) / 1000 <= qint64(lockSeconds);
}

QString tradeTimeLockMessage(int lockSeconds) {
    return QStringLiteral("Trade time lock ") + QString::number(lockSeconds) +
           QStringLiteral(" seconds between two trades or open trader and trade is active. Try again later");
}

int openOrdersOn(const TOpenOrders& orders, const QString& market) {
    int count = 0;
    for (const TOpenOrder& o : orders)
        if (o.MarketSymbol.toUpper() == market.toUpper()) ++count;
    return count;
}

bool openOrderLimitReached(int count, int maximum) { return count > maximum; }

QString openOrderLimitMessage(int maximum) {
    return QStringLiteral("Maximum number of  ") + QString::number(maximum) +
           QStringLiteral(" identical limit orders reached. Can not place new order");
}

std::optional<QString> sellCap(const QString& planText, const Decimal& freeBalance) {
    const Decimal cut = freeBalance.isNegative() ? Decimal() : freeBalance.truncateTo(8);
    if (numberOr0(planText) > cut) return cut.toFixed(8);
    return std::nullopt;
}

PriceLines priceLines(const QString& askText, const QString& bidText) {
    PriceLines p;
    p.ask = numberOr0(askText);
    p.bid = numberOr0(bidText);
    p.avg = RoundTo((p.bid + p.ask) / Decimal(2), -12);
    return p;
}

QString figuresNote(const TicketFigures& f) {
    using platform::FigureState;
    QStringList parts;
    if (f.prices == FigureState::NotCurrent) parts << QStringLiteral("prices not current");
    else if (f.prices == FigureState::NotRead && f.pricesTried) parts << QStringLiteral("no prices");
    auto balance = [&parts](FigureState state, const QString& currency) {
        if (currency.isEmpty()) return;
        if (state == FigureState::NotCurrent) parts << QStringLiteral("available ") + currency + QStringLiteral(" not current");
        else if (state == FigureState::NotRead) parts << QStringLiteral("no available ") + currency;
    };
    balance(f.quoteBalance, f.quote);
    if (f.coin != f.quote) balance(f.coinBalance, f.coin);
    if (parts.isEmpty()) return {};
    QString note = QStringLiteral("The exchange did not answer: ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (f.percentNotApplied) note += QStringLiteral(" The percentage was not applied.");
    return note;
}

std::optional<QString> tradeRefusal(const TicketFigures& f, Side side) {
    using platform::FigureState;
    const QString tail = QStringLiteral(" (the exchange did not answer). Try again when it shows.");
    if (f.prices != FigureState::Current)
        return QStringLiteral("The order was not sent: the market's prices are not current (the exchange did not "
                              "answer). Try again when they show.");
    const bool buy = side == Side::Buy;
    const FigureState spent = buy ? f.quoteBalance : f.coinBalance;
    if (spent != FigureState::Current) {
        const QString currency = buy ? f.quote : f.coin;
        return QStringLiteral("The order was not sent: the available ") +
               (currency.isEmpty() ? QStringLiteral("balance") : currency) + QStringLiteral(" is not current") + tail;
    }
    return std::nullopt;
}

QString orderRefusedMessage(const QString& exchangeCode) {
    QString text = QStringLiteral("Order was not accepted by the exchange");
    if (!exchangeCode.isEmpty()) text += QStringLiteral(" (") + exchangeCode + QLatin1Char(')');
    return text;
}

} // namespace trading::ticket
