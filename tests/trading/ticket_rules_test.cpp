// The order ticket's rules: quantity, TRADE gates, percentages, price steps,
// the trade time lock, the open-order limit and the SELL cap.
#include "trading/ticket_rules.h"

#include <gtest/gtest.h>

using namespace trading::ticket;

namespace {

// value() throws when the text is not a number, so a mistyped figure fails its test instead of
// passing on an undefined value.
Decimal d(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }

// Only the market is set, because the count of open orders is made by market alone.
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
        // No value means that the gate gives no decision and the button stays as it is, which is
        // not the same as false.
        std::optional<bool> enabled;
    };
    // The fee coin is BTC in each gate, so the coin argument alone decides whether a case is on
    // the fee coin's market.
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
    // Paid, the quantity has to be above the minimum, so 1 against 1 is refused and 1.00000001
    // passes. Unpaid, a SELL may also equal the minimum, while a BUY off the fee coin is refused
    // even at 50. On the fee coin's market, found in any letter case, the gate is open even at a
    // quantity of 0, so that the fee coin can be bought.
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

    // Compared with false and not checked by EXPECT_FALSE, because an optional that holds false
    // still counts as true in a condition. The quick trade follows the paid rule: equal to the
    // minimum is not enough.
    EXPECT_EQ(quickTradeEnabled(QStringLiteral("1"), QStringLiteral("1")), false);
    EXPECT_EQ(quickTradeEnabled(QStringLiteral("1.1"), QStringLiteral("1")), true);
    EXPECT_EQ(quickTradeEnabled(QString(), QStringLiteral("1")), std::nullopt);
}

TEST(TicketRules, QuantityFromAmountAndPrice) {
    // 1 / 0.0001 = 10000, less the fee of 0.25 percent, which is 25, gives 9975.
    EXPECT_EQ(orderQuantity(AmountMode::Total, d("1"), d("0.0001"), d("0.25")), d("9975"));
    // An amount given as a quantity needs no price and has no fee taken off. It is only brought to
    // 12 decimals, so the last four digits are dropped.
    EXPECT_EQ(orderQuantity(AmountMode::Quantity, d("0.1234567890123456"), std::nullopt, d("0.25")), d("0.123456789012"));
    // A total without a price, or at a price of 0, gives no quantity (never one kept from before).
    EXPECT_EQ(orderQuantity(AmountMode::Total, d("1"), Decimal(), d("0.25")), std::nullopt);
    EXPECT_EQ(orderQuantity(AmountMode::Total, d("1"), std::nullopt, d("0.25")), std::nullopt);
    // Nor does an amount of 0.
    EXPECT_EQ(orderQuantity(AmountMode::Quantity, Decimal(), std::nullopt, d("0.25")), std::nullopt);
    EXPECT_EQ(orderQuantity(AmountMode::Total, Decimal(), d("0.0001"), d("0.25")), std::nullopt);
    // The text of a small quantity must have neither an exponent nor padding zeros, since it is
    // what the user sees and what other rules read back.
    EXPECT_EQ(MyFloatToStr(*orderQuantity(AmountMode::Quantity, d("0.0000012"), std::nullopt, d("0"))),
              QStringLiteral("0.0000012"));
}

// A figure the ticket holds follows its reads as a shown figure does: a read
// that gives it makes it current; one that does not keeps the value of the
// same subject, not current, and says whether the answer lacked it.
TEST(TicketRules, HeldFiguresFollowTheirReads) {
    using platform::FigureState;
    // The arguments are the figure held before, the subject now wanted, the value if there was
    // one, and whether the exchange answered at all. The last one is what tells a figure missing
    // from an answer from a read that failed.
    const HeldFigure read = heldAfter({}, QStringLiteral("ADA-BTC"), d("0.0001"), true);
    EXPECT_TRUE(read.current());
    const HeldFigure lacked = heldAfter(read, QStringLiteral("ADA-BTC"), std::nullopt, true);
    EXPECT_EQ(lacked.state, FigureState::NotCurrent);
    // The old value is kept for display, but current() is false, so nothing may be traded on it.
    EXPECT_EQ(lacked.value, d("0.0001"));
    EXPECT_TRUE(lacked.lacked);
    EXPECT_FALSE(lacked.current());
    const HeldFigure failed = heldAfter(read, QStringLiteral("ADA-BTC"), std::nullopt, false);
    EXPECT_EQ(failed.state, FigureState::NotCurrent);
    EXPECT_FALSE(failed.lacked);
    // The subject has changed, so the value held is dropped: a price of ADA-BTC must not stand as
    // the price of DOGE-BTC, not even marked as not current.
    const HeldFigure other = heldAfter(read, QStringLiteral("DOGE-BTC"), std::nullopt, true);
    EXPECT_EQ(other.state, FigureState::NotRead);
    EXPECT_EQ(other.value, std::nullopt);
    EXPECT_EQ(other.subject, QStringLiteral("DOGE-BTC"));
}

TEST(TicketRules, PercentOfABalance) {
    // One unit of the eighth decimal is taken off the share: 1.5 becomes 1.49999999, and 25
    // percent of 2 is 0.5, which becomes 0.49999999.
    EXPECT_EQ(percentAmount(100, d("1.5")), d("1.49999999"));
    EXPECT_EQ(percentAmount(25, d("2")), d("0.49999999"));
    // A share of 0 stays 0. Taking the unit off here as well would give a negative amount.
    EXPECT_EQ(percentAmount(0, d("1.5")), Decimal());
    EXPECT_EQ(percentAmount(100, Decimal()), Decimal());
}

TEST(TicketRules, ModesSidesAndTimeInForce) {
    EXPECT_EQ(modeText(AmountMode::Total, Side::Buy), QStringLiteral("Total plus fee"));
    EXPECT_EQ(modeText(AmountMode::Total, Side::Sell), QStringLiteral("Total minus fee"));
    EXPECT_EQ(modeText(AmountMode::Quantity, Side::Sell), QStringLiteral("Quantity"));
    // The percentages are shown only where the amount is in the currency that is spent: the total
    // for a BUY, which spends the quote, and the quantity for a SELL, which spends the coin.
    EXPECT_TRUE(percentShown(Side::Buy, AmountMode::Total));
    EXPECT_FALSE(percentShown(Side::Buy, AmountMode::Quantity));
    EXPECT_TRUE(percentShown(Side::Sell, AmountMode::Quantity));
    EXPECT_FALSE(percentShown(Side::Sell, AmountMode::Total));
    // The default time in force is also the first option of each list. A market order does not
    // offer good-til-cancelled and hides the price row.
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
    // The price never goes below 0.00000001: a step down from there stays, and a price of 0 is
    // raised to it, so the ticket does not end up with a price of 0 or less.
    EXPECT_EQ(decPrice(d("0.00000001")), d("0.00000001"));
    EXPECT_EQ(decPrice(Decimal()), d("0.00000001"));
    EXPECT_EQ(decPrice(d("0.00000003")), d("0.00000002"));
    EXPECT_EQ(incPrice(d("0.00000001")), d("0.00000002"));
    const std::optional<PriceLines> p = priceLines(d("0.00000003"), d("0.00000002"));
    ASSERT_TRUE(p);
    // The average of 0.00000003 and 0.00000002 lies between two steps and keeps its ninth decimal;
    // rounded to eight it would fall on one of the two lines.
    EXPECT_EQ(p->avg, d("0.000000025"));
    EXPECT_FALSE(priceLines(std::nullopt, d("0.00000002")));  // no line at a price not read
}

// The time passed counts, on the monotonic clock: a step of the wall clock
// neither ends the lock nor prolongs it.
TEST(TicketRules, TradeTimeLockCountsWholeSecondsEitherWay) {
    // The second member is the monotonic time in milliseconds. It starts well above 0, so the
    // instant 30000 ms earlier used below is still a positive one.
    const platform::Instant stamp{QDateTime(QDate(2026, 12, 12), QTime(19, 0)), 5000000};
    EXPECT_TRUE(tradeTimeLocked(stamp, stamp.later(30000), 30));
    // The time is cut to whole seconds and the bound is included: 30999 ms counts as 30 and is
    // still locked, 31000 ms counts as 31 and is free.
    EXPECT_TRUE(tradeTimeLocked(stamp, stamp.later(30999), 30));
    EXPECT_FALSE(tradeTimeLocked(stamp, stamp.later(31000), 30));
    // An instant before the stamp counts by its distance, so 30 seconds earlier is locked just
    // like 30 seconds later.
    EXPECT_TRUE(tradeTimeLocked(stamp, stamp.later(-30000), 30));
    // A default Instant means that there is no stamp yet, and then nothing is locked.
    EXPECT_FALSE(tradeTimeLocked(platform::Instant(), stamp, 30));
    // Only the wall clock is moved, by 700 seconds either way. After 5 seconds it reads 705
    // seconds later or 695 seconds earlier, and a lock judged by it would be free; the monotonic
    // time keeps it. After 40 seconds the lock is over in both cases.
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
    // Both spellings of LSK-BTC are counted and ETH-BTC is not.
    EXPECT_EQ(openOrdersOn(orders, QStringLiteral("LSK-BTC")), 2);
    // The limit counts as reached only above the number: 2 orders with a limit of 2 still let
    // another one through, and the third one makes it true.
    EXPECT_FALSE(openOrderLimitReached(2, 2));
    orders.Add(order(QStringLiteral("Lsk-Btc")));
    EXPECT_TRUE(openOrderLimitReached(openOrdersOn(orders, QStringLiteral("lsk-btc")), 2));
    EXPECT_EQ(openOrderLimitMessage(2),
              QStringLiteral("Maximum number of  2 identical limit orders reached. Can not place new order"));
}

TEST(TicketRules, SellCapCutsTheBalanceToEightDecimals) {
    // The balance is cut and not rounded: rounding 0.123456789 would give 0.12345679, which is
    // more than there is to sell.
    EXPECT_EQ(sellCap(QStringLiteral("0.2"), d("0.123456789")), QStringLiteral("0.12345678"));
    // The result is a text with exactly eight decimals, zeros included, unlike the shortest form
    // used for other quantities.
    EXPECT_EQ(sellCap(QStringLiteral("0.6"), d("0.5")), QStringLiteral("0.50000000"));
    // No value means that the quantity fits and stays as typed; a quantity equal to the balance
    // fits.
    EXPECT_EQ(sellCap(QStringLiteral("0.5"), d("0.5")), std::nullopt);
    EXPECT_EQ(sellCap(QStringLiteral("1"), Decimal()), QStringLiteral("0.00000000"));
    // An empty quantity and a 0 place no order. This matters after the cap, which gives 0.00000000
    // for an empty balance.
    EXPECT_FALSE(placesOrder(QString()));
    EXPECT_FALSE(placesOrder(QStringLiteral("0")));
    EXPECT_TRUE(placesOrder(QStringLiteral("0.0000012")));
    // A quantity shown above the balance is refused, never cut.
    EXPECT_EQ(sellAboveBalance(QStringLiteral("0.5"), QStringLiteral("BTC"), d("0.5")), std::nullopt);
    // One unit of the eighth decimal above the balance is enough for a refusal. The message
    // repeats the quantity as shown and gives the balance, so the user can correct it.
    EXPECT_EQ(sellAboveBalance(QStringLiteral("0.50000001"), QStringLiteral("BTC"), d("0.5")),
              QStringLiteral("The order was not sent: it sells 0.50000001 BTC, more than the available BTC balance of "
                             "0.5. Type a quantity up to the balance, or choose a percentage of it."));
}

// The market a ticket holds, from its row and the exchange's market list.
TEST(TicketRules, TheTicketsMarketIsTheRowsSymbolWithTheExchangesPrecision) {
    TMarkets markets;
    TMarket btcEur;
    btcEur.Symbol = QStringLiteral("BTC-EUR");
    // The precision comes as text. It has to become the number 3, from which the price step 0.001
    // is worked out.
    btcEur.precision = QStringLiteral("3");
    markets.Add(btcEur);
    RDBMarket row;
    // The row is in small letters on purpose. The ticket has to find the market anyway and hold
    // BTC-EUR as the exchange writes it, with the coin and the quote in capitals too.
    row.c1 = QStringLiteral("btc-eur");
    row.c2 = QStringLiteral("btc");
    row.c3 = QStringLiteral("EUR");
    row.c4 = QStringLiteral("0.0001");
    row.c5 = QStringLiteral("Online");
    const TicketMarket m = ticketMarket(row, markets);
    // All the members are compared at once, and the minimum trade size stays the row's text. The
    // parentheses keep the commas of the braced list from splitting the macro's arguments.
    EXPECT_EQ(m, (TicketMarket{QStringLiteral("BTC-EUR"), QStringLiteral("BTC"), QStringLiteral("EUR"), 3, QStringLiteral("0.0001"), true}));
    // A status other than "online" (any case): nothing trades it.
    for (const char* status : {"OFFLINE", "offline", ""}) {
        row.c5 = QString::fromLatin1(status);
        EXPECT_FALSE(ticketMarket(row, markets).online) << status;
    }
    row.c5 = QStringLiteral("online");
    // m was made before the row was changed and holds its own values, so the statuses tried above
    // do not affect it.
    EXPECT_EQ(m.priceStep(), d("0.001"));
    row.c1 = QStringLiteral("ADA-BTC");  // not listed by the exchange: eight decimals
    EXPECT_EQ(ticketMarket(row, markets).priceStep(), d("0.00000001"));
    // The symbol alone decides whether a market is chosen; the coin and the quote are still filled
    // in here.
    row.c1.clear();  // a row without a symbol names no market
    EXPECT_FALSE(ticketMarket(row, markets).chosen());
    // The text can name the quote even without a market, since noMarketOf keeps it, in capitals.
    EXPECT_EQ(noMarketText(noMarketOf(QStringLiteral("usd")).quote),
              QStringLiteral("No market of USD is listed: there is nothing to trade. Choose another quote or list."));
}

// A BUY by total: its cost at the ask plus a step and the fee on it, each
// rounded to 8 decimals as the exchange charges them, within the total and
// the balance; nothing from an ask of 0 or a total that buys nothing.
TEST(TicketRules, ABuyByTotalIsSizedWithinTheTotalAndTheBalanceAtTheNextStep) {
    struct Case {
        const char* name;
        const char* total;
        // No value means that the balance was not read and sets no bound. A balance of 0 is a
        // bound and leaves nothing to buy.
        std::optional<const char*> balance;
        const char* ask;
        const char* step;
        std::optional<const char*> quantity;  // nullopt: none
    };
    // With the large step the price is 86044. A quantity of 0.00115929 costs 99.74994876 and its
    // fee is 0.24937487, together 99.99932363, within 100; one unit of the eighth decimal more
    // would come to about 100.00019. With a total of 0.00000002 even the smallest quantity,
    // 0.00000001, costs about 0.00086 and is too much, so there is no size.
    const Case cases[] = {
        {"the whole balance, one tick above the ask", "0.74999999", "0.75", "0.0000072", "0.00000001", "103762.78028922"},
        {"a total below the balance", "0.001", "0.75", "0.0000072", "0.00000001", "138.34761224"},
        {"the balance below the total", "1", "0.5", "0.0000072", "0.00000001", "69175.18685948"},
        {"no balance read: the total alone", "0.001", std::nullopt, "86043", "0.001", "0.00000001"},
        {"a large price step", "100", "1000", "86043", "1", "0.00115929"},
        {"an ask of 0", "1", "1", "0", "0.00000001", std::nullopt},
        {"a total that buys nothing", "0.00000002", "1", "86043", "0.001", std::nullopt},
        {"no balance", "1", "0", "0.0000072", "0.00000001", std::nullopt},
    };
    const Decimal fee = d("0.25");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Decimal> balance = c.balance ? std::optional<Decimal>(d(*c.balance)) : std::nullopt;
        const auto size = sizeBuyByTotal(d(c.total), balance, d(c.ask), d(c.step), fee);
        // Stops the test if only one of the two has a value. After this a missing size is an
        // expected one, and the case can end.
        ASSERT_EQ(size.has_value(), c.quantity.has_value());
        if (!size) continue;
        EXPECT_EQ(size->quantity, d(*c.quantity));
        EXPECT_EQ(size->price, d(c.ask) + d(c.step));
        // What the exchange charges at that price is within both bounds.
        const Decimal spend = balance && *balance < d(c.total) ? *balance : d(c.total);
        // The cost is rounded first and the fee is then taken from the rounded cost. Rounding only
        // the sum could differ in the eighth decimal, which is enough to exceed the balance.
        const auto charged = [&](const Decimal& q) {
            const Decimal cost = (q * size->price).roundTo(8);
            return cost + (cost * fee / Decimal(100)).roundTo(8);
        };
        // The cost and the fee the sizing reports must be those of the final quantity, and not of
        // a larger one tried before it was cut.
        EXPECT_EQ(size->cost + size->fee, charged(size->quantity));
        EXPECT_LE(charged(size->quantity), spend);
        // The quantity itself has at most eight decimals, so it does not change when it is cut to
        // eight.
        EXPECT_EQ(size->quantity, size->quantity.truncateTo(8));
    }
}

// TRADE goes only at a current price of its side (the ask for BUY, the bid for
// SELL) above 0 and with a current balance of what the order spends: the
// quote's for BUY, the coin's for SELL. A price the answer lacked says so.
TEST(TicketRules, TradeRefusalByTheFiguresItSpends) {
    using platform::FigureState;
    // Builds a figure in a given state. A figure never read gets no value, even if one is passed,
    // so a rule that uses the value without looking at the state has nothing to work on.
    const auto held = [](FigureState state, const QString& subject, const char* value = "1", bool lacked = false) {
        HeldFigure h;
        h.subject = subject;
        h.state = state;
        h.lacked = lacked;
        if (state != FigureState::NotRead) h.value = d(value);
        return h;
    };
    const QString market = QStringLiteral("ADA-BTC"), btc = QStringLiteral("BTC"), ada = QStringLiteral("ADA");
    struct Case {
        const char* name;
        HeldFigure ask, bid, quote, coin;
        Side side;
        // Two short forms stand for longer texts: "prices" for the text about the market's prices,
        // and a currency of three letters for the text about its balance. Anything else is the
        // whole text expected.
        const char* refusal;  // nullptr: it may go
    };
    const QString pricesText = QStringLiteral("The order was not sent: the market's prices are not current (the exchange "
                                              "did not answer). Try again when they show.");
    const HeldFigure cur = held(FigureState::Current, market);
    // Most cases spoil one figure and then show that the side which does not use it may still go:
    // a SELL passes without an ask or a current quote balance, a BUY without the coin's balance. A
    // price the answer lacked gets a text naming ask or bid, while a price not current for want of
    // an answer gets the general text.
    const Case cases[] = {
        {"all current, BUY", cur, cur, held(FigureState::Current, btc), held(FigureState::Current, ada), Side::Buy, nullptr},
        {"prices not current", held(FigureState::NotCurrent, market), held(FigureState::NotCurrent, market),
         held(FigureState::Current, btc), held(FigureState::Current, ada), Side::Sell, "prices"},
        {"prices never read", held(FigureState::NotRead, market), held(FigureState::NotRead, market),
         held(FigureState::Current, btc), held(FigureState::Current, ada), Side::Buy, "prices"},
        {"BUY with the ask the answer lacked", held(FigureState::NotCurrent, market, "1", true), cur,
         held(FigureState::Current, btc), held(FigureState::Current, ada), Side::Buy,
         "The order was not sent: the market's ask price could not be read from the exchange. Try again when it shows."},
        {"SELL with only the ask lacking", held(FigureState::NotRead, market, "1", true), cur,
         held(FigureState::Current, btc), held(FigureState::Current, ada), Side::Sell, nullptr},
        {"SELL with the bid the answer lacked", cur, held(FigureState::NotRead, market, "1", true),
         held(FigureState::Current, btc), held(FigureState::Current, ada), Side::Sell,
         "The order was not sent: the market's bid price could not be read from the exchange. Try again when it shows."},
        {"BUY at an ask of 0", held(FigureState::Current, market, "0"), cur, held(FigureState::Current, btc),
         held(FigureState::Current, ada), Side::Buy,
         "The order was not sent: the exchange gives the market's ask price as 0, so no order is worked out at it. "
         "Try again when it shows a price."},
        {"BUY with the quote's balance not current", cur, cur, held(FigureState::NotCurrent, btc),
         held(FigureState::Current, ada), Side::Buy, "BTC"},
        {"SELL with the quote's balance not current", cur, cur, held(FigureState::NotCurrent, btc),
         held(FigureState::Current, ada), Side::Sell, nullptr},
        {"SELL with the coin's balance never read", cur, cur, held(FigureState::Current, btc),
         held(FigureState::NotRead, ada), Side::Sell, "ADA"},
        {"BUY with the coin's balance never read", cur, cur, held(FigureState::Current, btc),
         held(FigureState::NotRead, ada), Side::Buy, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TicketFigures f;
        f.ask = c.ask;
        f.bid = c.bid;
        f.quoteBalance = c.quote;
        f.coinBalance = c.coin;
        const std::optional<QString> refusal = tradeRefusal(f, c.side);
        const QString expected = QString::fromLatin1(c.refusal ? c.refusal : "");
        // The refusal is an optional. Its text is printed when an order that may go is refused, so
        // the failure shows which rule stopped it.
        if (!c.refusal) {
            EXPECT_FALSE(refusal.has_value()) << refusal.value_or(QString()).toStdString();
        } else if (expected == QLatin1String("prices")) {
            EXPECT_EQ(refusal, pricesText);
        } else if (expected.size() == 3) {
            EXPECT_EQ(refusal, QStringLiteral("The order was not sent: the available %1 is not current (the exchange did not "
                                              "answer). Try again when it shows.")
                                   .arg(expected));
        } else {
            EXPECT_EQ(refusal, expected);
        }
    }
    // The note names what is not current, what was never read and what the
    // answer lacked; nothing while all answered.
    TicketFigures f;
    f.ask = f.bid = cur;
    f.quoteBalance = held(FigureState::Current, btc);
    f.coinBalance = held(FigureState::Current, ada);
    EXPECT_EQ(figuresNote(f), QString());
    // The note uses different words for the two states: prices never read are "no prices", while a
    // balance kept from an earlier read is "not current". Both stand in one sentence, as they
    // share the cause that the exchange did not answer.
    f.ask = f.bid = held(FigureState::NotRead, market);
    f.pricesTried = true;
    f.coinBalance = held(FigureState::NotCurrent, ada);
    EXPECT_EQ(figuresNote(f), QStringLiteral("The exchange did not answer: no prices, available ADA not current."));
    // Here the exchange did answer, only without the ask, so the note names that price and does
    // not claim that there was no answer.
    f.ask = held(FigureState::NotCurrent, market, "1", true);
    f.bid = cur;
    f.coinBalance = held(FigureState::Current, ada);
    EXPECT_EQ(figuresNote(f), QStringLiteral("The market's ask price could not be read from the exchange."));
}

// The last step's judgement of the market by the desk's row as listed then:
// another market chosen, a status other than "online" (in any letter case),
// a quantity below the row's minimum; a quantity equal to it, or none yet (a
// BUY by total not sized), goes.
TEST(TicketRules, TheMarketRefusesByItsRowAsListedNow) {
    // The coin is ADA even in the row of LTC-BTC, so that case can only be refused by its symbol.
    // The status comes before the minimum in the arguments, although c4 precedes c5 in the row.
    auto row = [](const char* symbol, const char* status, const char* minimum) {
        RDBMarket r;
        r.c1 = QString::fromLatin1(symbol);
        r.c2 = QStringLiteral("ADA");
        r.c5 = QString::fromLatin1(status);
        r.c4 = QString::fromLatin1(minimum);
        return r;
    };
    struct Case {
        const char* name;
        RDBMarket row;
        const char* quantity;
        // An empty text means that the order may go. Qt treats a null and an empty QString as
        // equal, so {} matches either.
        QString refusal;
    };
    const QString offline = QStringLiteral("Market is offline: the order on ADA-BTC was not sent.");
    // The symbol is compared without regard to letter case, so ada-btc is still the ticket's
    // market. An empty quantity is not read as 0, which would be below the minimum of 500 and
    // refuse a BUY by total before it is sized; the status is judged all the same. In the case of
    // the raised minimum, 100 was enough at 20 and is refused at 500.
    const Case cases[] = {
        {"online, above the minimum", row("ADA-BTC", "online", "20"), "100", {}},
        {"online in capitals, equal to the minimum", row("ada-btc", "ONLINE", "100"), "100", {}},
        {"OFFLINE", row("ADA-BTC", "OFFLINE", "20"), "100", offline},
        {"any other status", row("ADA-BTC", "maintenance", "20"), "100", offline},
        {"offline, no quantity yet", row("ADA-BTC", "OFFLINE", "20"), "", offline},
        {"below the minimum raised", row("ADA-BTC", "online", "500"), "100",
         QStringLiteral("The order was not sent: 100 ADA is less than the minimum trade size of ADA-BTC, 500 ADA.")},
        {"no quantity yet (a BUY by total)", row("ADA-BTC", "online", "500"), "", {}},
        {"another market chosen", row("LTC-BTC", "online", "1"), "100", marketNoLongerChosenText(QStringLiteral("ADA-BTC"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marketRefusal(c.row, QStringLiteral("ADA-BTC"), QString::fromLatin1(c.quantity), QStringLiteral("ADA")),
                  c.refusal);
    }
}
