// The order ticket's rules: quantity, TRADE gates, percentages, price steps,
// the trade time lock, the open-order limit and the SELL cap.
#include "trading/ticket_rules.h"

#include <gtest/gtest.h>

using namespace trading::ticket;

namespace {

Decimal d(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }

TOpenOrder order(const QString& market) {
    TOpenOrder o;
    o.MarketSymbol = market;
    return o;
}

} // namespace

TEST(TicketRules, TradeGateCases) {
    struct Case {
        const char* name;
        TradeGate gate;
        std::optional<bool> enabled;
    };
    auto gate = [](const char* q, const char* min, bool unpaid, Side side, const char* coin) {
        TradeGate g;
        g.quantityText = QString::fromLatin1(q);
        g.minTradeText = QString::fromLatin1(min);
        g.feeUnpaid = unpaid;
        g.side = side;
        g.baseCoin = QString::fromLatin1(coin);
        g.feeCoin = QStringLiteral("BTC");
        return g;
    };
    const Case cases[] = {
        {"paid, quantity equal to the minimum", gate("1", "1", false, Side::Buy, "LTC"), false},
        {"paid, quantity above the minimum", gate("1.00000001", "1", false, Side::Sell, "LTC"), true},
        {"paid, no quantity text: unchanged", gate("", "1", false, Side::Buy, "LTC"), std::nullopt},
        {"unpaid SELL equal to the minimum", gate("1", "1", true, Side::Sell, "LTC"), true},
        {"unpaid SELL below the minimum", gate("0.5", "1", true, Side::Sell, "LTC"), false},
        {"unpaid BUY off the fee coin", gate("50", "1", true, Side::Buy, "LTC"), false},
        {"unpaid, fee-coin market at quantity 0", gate("0", "1", true, Side::Buy, "btc"), true},
    };
    for (const Case& c : cases) EXPECT_EQ(ticketTradeEnabled(c.gate), c.enabled) << c.name;

    EXPECT_EQ(quickTradeEnabled(QStringLiteral("1"), QStringLiteral("1")), false);
    EXPECT_EQ(quickTradeEnabled(QStringLiteral("1.1"), QStringLiteral("1")), true);
    EXPECT_EQ(quickTradeEnabled(QString(), QStringLiteral("1")), std::nullopt);
}

TEST(TicketRules, QuantityFromAmountAndPrice) {
    EXPECT_EQ(orderQuantity(AmountMode::Total, d("1"), QStringLiteral("0.0001"), d("0.25")), d("9975"));
    EXPECT_EQ(orderQuantity(AmountMode::Quantity, d("0.1234567890123456"), QString(), d("0.25")), d("0.123456789012"));
    // Without a price the quantity stays as it was.
    EXPECT_EQ(orderQuantity(AmountMode::Total, d("1"), QStringLiteral("0.00000000"), d("0.25")), std::nullopt);
    EXPECT_EQ(orderQuantity(AmountMode::Total, d("1"), QString(), d("0.25")), std::nullopt);
    EXPECT_EQ(MyFloatToStr(*orderQuantity(AmountMode::Quantity, d("0.0000012"), QString(), d("0"))),
              QStringLiteral("0.0000012"));
}

TEST(TicketRules, PercentOfABalance) {
    EXPECT_EQ(percentAmount(100, d("1.5")), d("1.49999999"));
    EXPECT_EQ(percentAmount(25, d("2")), d("0.49999999"));
    EXPECT_EQ(percentAmount(0, d("1.5")), Decimal());
    EXPECT_EQ(percentAmount(100, Decimal()), Decimal());
}

TEST(TicketRules, ModesSidesAndTimeInForce) {
    EXPECT_EQ(modeText(AmountMode::Total, Side::Buy), QStringLiteral("Total plus fee"));
    EXPECT_EQ(modeText(AmountMode::Total, Side::Sell), QStringLiteral("Total minus fee"));
    EXPECT_EQ(modeText(AmountMode::Quantity, Side::Sell), QStringLiteral("Quantity"));
    EXPECT_TRUE(percentShown(Side::Buy, AmountMode::Total));
    EXPECT_FALSE(percentShown(Side::Buy, AmountMode::Quantity));
    EXPECT_TRUE(percentShown(Side::Sell, AmountMode::Quantity));
    EXPECT_FALSE(percentShown(Side::Sell, AmountMode::Total));
    const TypeChoice l = typeChoice(OrderType::Limit);
    EXPECT_EQ(l.timeInForce, kGoodTilCancelled);
    EXPECT_EQ(l.options, (QStringList{kGoodTilCancelled, kImmediateOrCancel}));
    EXPECT_TRUE(l.priceRowShown);
    const TypeChoice m = typeChoice(OrderType::Market);
    EXPECT_EQ(m.timeInForce, kImmediateOrCancel);
    EXPECT_EQ(m.options, (QStringList{kImmediateOrCancel, kFillOrKill}));
    EXPECT_FALSE(m.priceRowShown);
}

TEST(TicketRules, PriceSteps) {
    EXPECT_EQ(decPrice(d("0.00000001")), d("0.00000001"));
    EXPECT_EQ(decPrice(Decimal()), d("0.00000001"));
    EXPECT_EQ(decPrice(d("0.00000003")), d("0.00000002"));
    EXPECT_EQ(incPrice(d("0.00000001")), d("0.00000002"));
    const PriceLines p = priceLines(QStringLiteral("0.00000003"), QStringLiteral("0.00000002"));
    EXPECT_EQ(p.avg, d("0.000000025"));
}

// The time passed counts, on the monotonic clock: a step of the wall clock
// neither ends the lock nor prolongs it.
TEST(TicketRules, TradeTimeLockCountsWholeSecondsEitherWay) {
    const platform::Instant stamp{QDateTime(QDate(2026, 12, 12), QTime(19, 0)), 5000000};
    EXPECT_TRUE(tradeTimeLocked(stamp, stamp.later(30000), 30));
    EXPECT_TRUE(tradeTimeLocked(stamp, stamp.later(30999), 30));
    EXPECT_FALSE(tradeTimeLocked(stamp, stamp.later(31000), 30));
    EXPECT_TRUE(tradeTimeLocked(stamp, stamp.later(-30000), 30));
    EXPECT_FALSE(tradeTimeLocked(platform::Instant(), stamp, 30));
    for (const qint64 stepS : {700, -700}) {
        SCOPED_TRACE(stepS);
        platform::Instant now = stamp.later(5000);
        now.wall = now.wall.addSecs(stepS);
        EXPECT_TRUE(tradeTimeLocked(stamp, now, 30));
        now = stamp.later(40000);
        now.wall = now.wall.addSecs(stepS);
        EXPECT_FALSE(tradeTimeLocked(stamp, now, 30));
    }
    EXPECT_EQ(tradeTimeLockMessage(30), QStringLiteral("Trade time lock 30 seconds between two trades or open trader "
                                                       "and trade is active. Try again later"));
}

TEST(TicketRules, OpenOrderLimitCountsOnlyTheMarketInAnyCase) {
    TOpenOrders orders;
    orders.Add(order(QStringLiteral("LSK-BTC")));
    orders.Add(order(QStringLiteral("lsk-btc")));
    orders.Add(order(QStringLiteral("ETH-BTC")));
    EXPECT_EQ(openOrdersOn(orders, QStringLiteral("LSK-BTC")), 2);
    EXPECT_FALSE(openOrderLimitReached(2, 2));
    orders.Add(order(QStringLiteral("Lsk-Btc")));
    EXPECT_TRUE(openOrderLimitReached(openOrdersOn(orders, QStringLiteral("lsk-btc")), 2));
    EXPECT_EQ(openOrderLimitMessage(2),
              QStringLiteral("Maximum number of  2 identical limit orders reached. Can not place new order"));
}

TEST(TicketRules, SellCapCutsTheBalanceToEightDecimals) {
    EXPECT_EQ(sellCap(QStringLiteral("0.2"), d("0.123456789")), QStringLiteral("0.12345678"));
    EXPECT_EQ(sellCap(QStringLiteral("0.6"), d("0.5")), QStringLiteral("0.50000000"));
    EXPECT_EQ(sellCap(QStringLiteral("0.5"), d("0.5")), std::nullopt);
    EXPECT_EQ(sellCap(QStringLiteral("1"), Decimal()), QStringLiteral("0.00000000"));
    EXPECT_FALSE(placesOrder(QString()));
    EXPECT_FALSE(placesOrder(QStringLiteral("0")));
    EXPECT_TRUE(placesOrder(QStringLiteral("0.0000012")));
}

// TRADE goes only at current prices and with a current balance of what the
// order spends: the quote's for BUY, the coin's for SELL.
TEST(TicketRules, TradeRefusalByTheFiguresItSpends) {
    using platform::FigureState;
    struct Case {
        const char* name;
        FigureState prices, quote, coin;
        Side side;
        const char* refusal;  // nullptr: it may go
    };
    const QString pricesText = QStringLiteral("The order was not sent: the market's prices are not current (the exchange "
                                              "did not answer). Try again when they show.");
    const Case cases[] = {
        {"all current, BUY", FigureState::Current, FigureState::Current, FigureState::Current, Side::Buy, nullptr},
        {"prices not current", FigureState::NotCurrent, FigureState::Current, FigureState::Current, Side::Sell, "prices"},
        {"prices never read", FigureState::NotRead, FigureState::Current, FigureState::Current, Side::Buy, "prices"},
        {"BUY with the quote's balance not current", FigureState::Current, FigureState::NotCurrent, FigureState::Current,
         Side::Buy, "BTC"},
        {"SELL with the quote's balance not current", FigureState::Current, FigureState::NotCurrent, FigureState::Current,
         Side::Sell, nullptr},
        {"SELL with the coin's balance never read", FigureState::Current, FigureState::Current, FigureState::NotRead,
         Side::Sell, "ADA"},
        {"BUY with the coin's balance never read", FigureState::Current, FigureState::Current, FigureState::NotRead,
         Side::Buy, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TicketFigures f;
        f.prices = c.prices;
        f.quoteBalance = c.quote;
        f.coinBalance = c.coin;
        f.quote = QStringLiteral("BTC");
        f.coin = QStringLiteral("ADA");
        const std::optional<QString> refusal = tradeRefusal(f, c.side);
        if (!c.refusal) {
            EXPECT_FALSE(refusal.has_value()) << refusal.value_or(QString()).toStdString();
        } else if (QLatin1String(c.refusal) == QLatin1String("prices")) {
            EXPECT_EQ(refusal, pricesText);
        } else {
            EXPECT_EQ(refusal, QStringLiteral("The order was not sent: the available %1 is not current (the exchange did not "
                                              "answer). Try again when it shows.")
                                   .arg(QLatin1String(c.refusal)));
        }
    }
    // The note names what is not current and what was never read; nothing while all answered.
    TicketFigures f;
    f.prices = FigureState::Current;
    f.quoteBalance = f.coinBalance = FigureState::Current;
    f.quote = QStringLiteral("BTC");
    f.coin = QStringLiteral("ADA");
    EXPECT_EQ(figuresNote(f), QString());
    f.prices = FigureState::NotRead;
    f.pricesTried = true;
    f.coinBalance = FigureState::NotCurrent;
    EXPECT_EQ(figuresNote(f), QStringLiteral("The exchange did not answer: no prices, available ADA not current."));
}
