#include "trading/ticket_rules.h"

#include <QtGlobal>

namespace trading::ticket {

namespace {
const Decimal kStep = Decimal::parse(u"0.00000001").value_or(Decimal());
}

QString sideName(Side side) { return side == Side::Buy ? QStringLiteral("BUY") : QStringLiteral("SELL"); }

Decimal TicketMarket::priceStep() const {
    __int128 raw = Decimal::unit();
    for (int i = 0; i < precision && raw > 1; ++i) raw /= 10;
    return Decimal::fromRaw(raw);
}

TicketMarket ticketMarket(const RDBMarket& row, const TMarkets& exchangeMarkets) {
    TicketMarket m;
    m.quote = row.c3.trimmed().toUpper();
    m.symbol = row.c1.trimmed().toUpper();
    if (m.symbol.isEmpty()) return m;
    m.coin = row.c2.trimmed().toUpper();
    m.minimumText = row.c4;
    m.online = row.c5.toLower() == QLatin1String("online");
    bool read = false;
    const int decimals = exchangeMarkets.GetMarket(m.symbol).precision.trimmed().toInt(&read);
    if (read && decimals >= 0 && decimals <= 18) m.precision = decimals;
    return m;
}

QString availableCaption(const QString& currency, bool buying) {
    QStringList words{QStringLiteral("Available")};
    if (!currency.isEmpty()) words << currency;
    words << (buying ? QStringLiteral("for buying") : QStringLiteral("for selling"));
    return words.join(QLatin1Char(' '));
}

TicketMarket noMarketOf(const QString& quote) {
    TicketMarket m;
    m.quote = quote.trimmed().toUpper();
    return m;
}

QString noMarketText(const QString& quote) {
    if (quote.isEmpty()) return QStringLiteral("No market is chosen: there is nothing to trade.");
    return QStringLiteral("No market of ") + quote +
           QStringLiteral(" is listed: there is nothing to trade. Choose another quote or list.");
}

QString marketNoLongerChosenText(const QString& market) {
    return QStringLiteral("The order was not sent: ") + market +
           QStringLiteral(" is no longer the market chosen in the list. Check the market and trade again.");
}

QString marketRefusal(const RDBMarket& row, const QString& symbol, const QString& quantityText, const QString& coin) {
    if (row.c1.trimmed().toUpper() != symbol.toUpper()) return marketNoLongerChosenText(symbol);
    if (row.c5.toLower() != QLatin1String("online"))
        return kMarketOfflineText + QStringLiteral(": the order on ") + symbol + QStringLiteral(" was not sent.");
    if (quantityText.trimmed().isEmpty()) return {};
    const Decimal minimum = numberOr0(row.c4);
    if (numberOr0(quantityText) < minimum)
        return QStringLiteral("The order was not sent: ") + quantityText + QLatin1Char(' ') + coin +
               QStringLiteral(" is less than the minimum trade size of ") + symbol + QStringLiteral(", ") + row.c4 +
               QLatin1Char(' ') + coin + QLatin1Char('.');
    return {};
}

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

std::optional<Decimal> orderQuantity(AmountMode mode, const Decimal& amount, const std::optional<Decimal>& price,
                                     const Decimal& feePercent) {
    std::optional<Decimal> q;
    if (mode == AmountMode::Quantity) {
        q = RoundTo(amount, -12);
    } else {
        if (!price || *price <= Decimal()) return std::nullopt;
        try {
            q = RoundTo((Decimal(100) - feePercent) / Decimal(100) * amount / *price, -12);
        } catch (const std::exception&) {  // beyond the range of an amount
            return std::nullopt;
        }
    }
    if (q->isZero() || q->isNegative()) return std::nullopt;
    return q;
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

std::optional<QString> sellAboveBalance(const QString& planText, const QString& coin, const Decimal& freeBalance) {
    const Decimal balance = freeBalance.isNegative() ? Decimal() : freeBalance;
    if (numberOr0(planText) <= balance) return std::nullopt;
    return QStringLiteral("The order was not sent: it sells ") + planText + QLatin1Char(' ') + coin +
           QStringLiteral(", more than the available ") + coin + QStringLiteral(" balance of ") + MyFloatToStr(balance) +
           QStringLiteral(". Type a quantity up to the balance, or choose a percentage of it.");
}

std::optional<BuySize> sizeBuyByTotal(const Decimal& total, const std::optional<Decimal>& freeBalance,
                                      const Decimal& ask, const Decimal& priceStep, const Decimal& feePercent) {
    if (ask <= Decimal() || feePercent.isNegative() || feePercent >= Decimal(100)) return std::nullopt;
    Decimal spend = total;
    if (freeBalance && *freeBalance < spend) spend = *freeBalance;
    if (spend <= Decimal()) return std::nullopt;
    BuySize s;
    s.price = ask + (priceStep.isNegative() ? Decimal() : priceStep);
    const Decimal rate = feePercent / Decimal(100);
    const auto charge = [&](const Decimal& quantity) {
        s.cost = (quantity * s.price).roundTo(8);
        s.fee = (s.cost * rate).roundTo(8);
        return s.cost + s.fee;
    };
    try {
        // Two units of the eighth decimal held back for the exchange's two
        // roundings; each pass that still charges more takes off what it
        // charges over (bounded: the first pass is within in practice).
        const Decimal perUnit = s.price * (Decimal(1) + rate);
        const Decimal unit8 = Decimal::fromRaw(Decimal::unit() / 100000000);
        s.quantity = ((spend - unit8 - unit8) / perUnit).truncateTo(8);
        for (int pass = 0; pass < 8 && s.quantity > Decimal() && charge(s.quantity) > spend; ++pass) {
            const Decimal over = s.cost + s.fee - spend;
            const Decimal less = (over / perUnit).truncateTo(8) + unit8;
            s.quantity = s.quantity - less;
        }
    } catch (const std::exception&) {  // beyond the range of an amount
        return std::nullopt;
    }
    if (s.quantity <= Decimal() || charge(s.quantity) > spend) return std::nullopt;
    return s;
}

QString buyTotalAskUnreadText() {
    return QStringLiteral("The order was not sent: the market's ask price could not be read from the exchange to work "
                          "out what the total buys. Try again when it shows.");
}

QString buyTotalTooSmallText(const Decimal& total, const QString& quote, const std::optional<BuySize>& size,
                             const QString& minimumText, const QString& coin, const std::optional<Decimal>& limit) {
    QString text = (limit ? QStringLiteral("The order was not sent: at the limit price ") + MyFloatToStr(*limit) +
                                QStringLiteral(", ")
                          : QStringLiteral("The order was not sent: at the ask read now ")) +
                   MyFloatToStr(total) + QLatin1Char(' ') + quote;
    if (!size) return text + QStringLiteral(" buys nothing.");
    return text + QStringLiteral(" buys ") + MyFloatToStr(size->quantity) + QLatin1Char(' ') + coin +
           QStringLiteral(", less than the market's minimum trade size of ") + minimumText + QLatin1Char(' ') + coin +
           QLatin1Char('.');
}

QString sentQuantityLine(const QString& quantityText, const QString& coin, const std::optional<BuySize>& sized,
                         const Decimal& total, const QString& quote) {
    QString line = quantityText + QLatin1Char(' ') + coin;
    if (sized)
        line += QStringLiteral("\nfor at most ") + MyFloatToStr(total) + QLatin1Char(' ') + quote +
                QStringLiteral(" with the fee, at up to ") + MyFloatToStr(sized->price);
    return line;
}

std::optional<PriceLines> priceLines(const std::optional<Decimal>& ask, const std::optional<Decimal>& bid) {
    if (!ask || !bid) return std::nullopt;
    PriceLines p;
    p.ask = *ask;
    p.bid = *bid;
    p.avg = RoundTo((p.bid + p.ask) / Decimal(2), -12);
    return p;
}

HeldFigure heldAfter(const HeldFigure& before, const QString& subject, const std::optional<Decimal>& read,
                     bool answered) {
    using platform::FigureState;
    HeldFigure after;
    after.subject = subject;
    if (read) {
        after.value = read;
        after.state = FigureState::Current;
        return after;
    }
    after.lacked = answered;
    if (before.state != FigureState::NotRead && before.subject == subject && before.value) {
        after.value = before.value;  // kept, not current
        after.state = FigureState::NotCurrent;
    }
    return after;
}

HeldFigure heldAfterMove(const HeldFigure& before) {
    HeldFigure after = before;
    if (before.state == platform::FigureState::NotRead || !before.value) return after;
    after.state = platform::FigureState::NotCurrent;
    after.lacked = false;
    after.moved = true;
    return after;
}

QString figuresNote(const TicketFigures& f) {
    using platform::FigureState;
    QStringList parts;
    // The prices come in one read: a read that failed leaves both alike.
    const auto unanswered = [](const HeldFigure& h, FigureState state) { return !h.lacked && h.state == state; };
    if (unanswered(f.ask, FigureState::NotCurrent) || unanswered(f.bid, FigureState::NotCurrent))
        parts << QStringLiteral("prices not current");
    else if (f.pricesTried && (unanswered(f.ask, FigureState::NotRead) || unanswered(f.bid, FigureState::NotRead)))
        parts << QStringLiteral("no prices");
    QStringList moved;
    auto balance = [&parts, &moved](const HeldFigure& h) {
        if (h.subject.isEmpty()) return;
        if (h.state == FigureState::NotCurrent && h.moved) moved << QStringLiteral("available ") + h.subject;
        else if (h.state == FigureState::NotCurrent) parts << QStringLiteral("available ") + h.subject + QStringLiteral(" not current");
        else if (h.state == FigureState::NotRead) parts << QStringLiteral("no available ") + h.subject;
    };
    balance(f.quoteBalance);
    if (f.coinBalance.subject != f.quoteBalance.subject) balance(f.coinBalance);
    QStringList lacked;
    if (f.ask.lacked && !f.ask.current()) lacked << QStringLiteral("ask");
    if (f.bid.lacked && !f.bid.current()) lacked << QStringLiteral("bid");
    QStringList sentences;
    if (!parts.isEmpty())
        sentences << QStringLiteral("The exchange did not answer: ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!moved.isEmpty())
        sentences << QStringLiteral("Being read again after your last command: ") + moved.join(QStringLiteral(", ")) +
                         QLatin1Char('.');
    if (!lacked.isEmpty())
        sentences << QStringLiteral("The market's ") + lacked.join(QStringLiteral(" and ")) +
                         (lacked.size() > 1 ? QStringLiteral(" prices") : QStringLiteral(" price")) +
                         QStringLiteral(" could not be read from the exchange.");
    if (sentences.isEmpty()) return {};
    if (f.percentNotApplied) sentences << QStringLiteral("The percentage was not applied.");
    return sentences.join(QLatin1Char(' '));
}

std::optional<QString> tradeRefusal(const TicketFigures& f, Side side) {
    const bool buy = side == Side::Buy;
    const HeldFigure& price = buy ? f.ask : f.bid;
    const QString priceName = buy ? QStringLiteral("ask") : QStringLiteral("bid");
    if (!price.current()) {
        if (price.lacked)
            return QStringLiteral("The order was not sent: the market's ") + priceName +
                   QStringLiteral(" price could not be read from the exchange. Try again when it shows.");
        return QStringLiteral("The order was not sent: the market's prices are not current (the exchange did not "
                              "answer). Try again when they show.");
    }
    if (*price.value <= Decimal())
        return QStringLiteral("The order was not sent: the exchange gives the market's ") + priceName +
               QStringLiteral(" price as 0, so no order is worked out at it. Try again when it shows a price.");
    const HeldFigure& spent = buy ? f.quoteBalance : f.coinBalance;
    if (!spent.current() && spent.moved)
        return QStringLiteral("The order was not sent: the available ") + spent.subject +
               QStringLiteral(" is being read again after your last command. Try again when it shows.");
    if (!spent.current()) {
        return QStringLiteral("The order was not sent: the available ") +
               (spent.subject.isEmpty() ? QStringLiteral("balance") : spent.subject) +
               QStringLiteral(" is not current (the exchange did not answer). Try again when it shows.");
    }
    return std::nullopt;
}

QString orderRefusedMessage(const QString& exchangeCode) {
    QString text = QStringLiteral("Order was not accepted by the exchange");
    if (!exchangeCode.isEmpty()) text += QStringLiteral(" (") + exchangeCode + QLatin1Char(')');
    return text;
}

} // namespace trading::ticket
