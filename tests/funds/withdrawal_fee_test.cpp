// The withdrawal rules without a window: amount rules, share, service fee
// with its two step-ups, total, fee-steps lines and the minimum check.
#include "funds/withdrawal_fee.h"

#include <gtest/gtest.h>

using namespace withdrawal;

namespace {

// Goes through text so that values such as 0.1 are exact decimals and not rounded binary numbers.
// The result of the parse is used unchecked, so `text` has to be a valid number.
Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// A fee coin worth `rate` coins per coin, counting the conversions.
struct Rate {
    Decimal rate;
    // The counter sits outside because the object is copied into `FeeInput::convert`; a plain
    // member would be counted in that copy. It has to live as long as the input does.
    int* calls;
    Decimal operator()(const Decimal& x) const {
        ++*calls;
        return x * rate;
    }
};

// The balance text is set to the same number as the amount, so each input stands for withdrawing
// everything, and a total that includes fees runs into the cap. The minimums, the blockchain fee
// and the conversion are left for the tests to set.
FeeInput input(const char* coin, const char* feeCoin, const char* percent, const char* amount) {
    FeeInput in;
    in.coin = QString::fromLatin1(coin);
    in.feeCurrency = QString::fromLatin1(feeCoin);
    in.feePercentText = QString::fromLatin1(percent);
    in.amount = D(amount);
    in.maxQuantity = QString::fromLatin1(amount);
    return in;
}

} // namespace

// The share is a fraction, 0.25 for a quarter, not a percentage. The results are compared as
// texts, so it also shows if trailing zeros creep in: 10 times 1 must read "10".
TEST(WithdrawalAmount, ShareIsRoundedToTwelveDecimalsTiesToEven) {
    struct Case {
        const char* max;
        const char* share;
        const char* expected;
    };
    const Case cases[] = {
        {"0.123456789012345", "0.25", "0.030864197253"},  // 0.03086419725308625
        {"10", "1", "10"},
        {"0", "0.5", "0"},
        {"0.000000000001", "0.5", "0"},                   // 0.5e-12: tie goes to the even 0
        {"0.000000000003", "0.5", "0.000000000002"},      // 1.5e-12: tie goes to the even 2
        {"7.5", "0.75", "5.625"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MyFloatToStr(shareAmount(D(c.max), D(c.share))), QString::fromLatin1(c.expected)) << c.max;
}

TEST(WithdrawalAmount, TypedAmountAboveTheBalanceBecomesTheBalance) {
    EXPECT_EQ(clampAmount(D("12"), D("10")), D("10"));
    EXPECT_EQ(clampAmount(D("9.99"), D("10")), D("9.99"));
    // A balance of 0 turns every typed amount into 0; it is not taken to mean that there is no
    // limit.
    EXPECT_EQ(clampAmount(D("3"), D("0")), D("0"));
}

TEST(WithdrawalFee, FeeInTheCoinItselfIsRaisedToTheFeeCoinsMinimalWithdrawal) {
    // Fee coin = coin, 1 %, balance 10 at 100 %, TxFee 0.1.
    FeeInput in = input("eth", "ETH", "1", "10");
    // 1 % of 10 is 0.1, below the minimal withdrawal of 0.4, so the fee becomes 0.4. The total
    // would be 10 + 0.1 + 0.4 = 10.5. No conversion is set, since a fee in the coin itself needs
    // none, and "eth" must count as the same coin as "ETH".
    in.blockchainFee = D("0.1");
    in.feeCurrencyMinWithdrawal = D("0.4");
    const FeeResult r = computeFee(in, FeeVariant::ShareChoice);
    EXPECT_TRUE(r.computed);
    EXPECT_EQ(r.serviceFee, D("0.4"));
    EXPECT_EQ(r.mnozstvo, D("0.4"));
    EXPECT_EQ(r.totalText, QStringLiteral("10"));  // 10.5 capped at the balance text
    // The amount of 10 covers the required 0.1 + 0.4 + 0.4 = 0.9, so sending is allowed without an
    // alert.
    const MinimumCheck check = MinimalAmount(D("0.1"), r.serviceFee, D("0.4"), D("10"), true);
    EXPECT_TRUE(check.sendAllowed);
    EXPECT_TRUE(check.alert.isEmpty());
}

TEST(WithdrawalFee, ServiceFeeBelowTheMinimumTradeSizeBecomesItBeforeConversion) {
    int calls = 0;
    FeeInput in = input("ETH", "LTC", "0.5", "1");
    // 0.5 % of 1 is 0.005, below this minimum, so the fee becomes 0.01 ETH and only then is
    // converted into 0.02 LTC. Converting first would give 0.01 LTC. The fee coin's own minimums
    // are left unset, so no step-up follows.
    in.minTradeSize = D("0.01");
    in.convert = Rate{D("2"), &calls};
    const FeeResult r = computeFee(in, FeeVariant::ShareChoice);
    EXPECT_TRUE(r.computed);
    EXPECT_EQ(r.serviceFee, D("0.01"));
    EXPECT_EQ(r.mnozstvo, D("0.02"));
    EXPECT_EQ(r.passes, 0);
    EXPECT_EQ(r.totalText, QStringLiteral("1"));  // 1.01 above the balance
}

TEST(WithdrawalFee, StepUpsRaiseTheFeeByATenthOfTheMinimumTradeSizePerPass) {
    struct Case {
        const char* name;
        const char* feeCoinMinTrade;
        const char* feeCoinMinWithdrawal;
        int passes;
        const char* fee;
    };
    // fee 0.5 % of 2 = 0.01 ETH = 0.02 LTC; each pass adds 0.001 ETH = 0.002 LTC.
    const Case cases[] = {
        {"equal to the fee coin's minimum: no step", "0.02", "0", 0, "0.01"},
        {"first step-up", "0.03", "0", 5, "0.015"},
        {"second step-up continues from the first", "0.03", "0.04", 10, "0.02"},
        {"second alone", "0", "0.021", 1, "0.011"},
    };
    // First step-up: from 0.02 to 0.03 LTC takes 0.01 / 0.002 = 5 passes and gives 0.015 ETH. The
    // second goes on from there with five more passes to 0.04 LTC, so `passes` counts both
    // together. With 0.021 a single pass overshoots to 0.022, and the overshoot is kept.
    for (const Case& c : cases) {
        int calls = 0;
        FeeInput in = input("ETH", "LTC", "0.5", "2");
        in.minTradeSize = D("0.01");
        in.feeCurrencyMinTradeSize = D(c.feeCoinMinTrade);
        in.feeCurrencyMinWithdrawal = D(c.feeCoinMinWithdrawal);
        in.convert = Rate{D("2"), &calls};
        const FeeResult r = computeFee(in, FeeVariant::AmountChange);
        EXPECT_TRUE(r.computed) << c.name;
        EXPECT_EQ(r.passes, c.passes) << c.name;
        EXPECT_EQ(r.serviceFee, D(c.fee)) << c.name;
        // Each pass converts exactly once. In the real window a conversion may rest on market
        // prices, so an extra one per pass would be wasted work.
        EXPECT_EQ(calls, c.passes + 1) << c.name;  // one conversion before the steps
    }
}

TEST(WithdrawalFee, AStepUpThatCannotRaiseTheFeeCoinValueEndsUncomputed) {
    struct Case {
        const char* name;
        const char* minTrade;
        Decimal rate;
    };
    const Case cases[] = {
        {"no coin-BTC market: step 0", "0", D("2")},
        {"no ask or no ticker answer: conversions 0", "0.01", Decimal()},
    };
    for (const Case& c : cases) {
        int calls = 0;
        FeeInput in = input("ETH", "LTC", "0.5", "2");
        in.minTradeSize = D(c.minTrade);
        // Both minimums lie far above the starting value, so a step-up is needed in either case.
        // With a step of 0 the fee never grows; with a rate of 0 it grows but its value in the fee
        // coin stays 0.
        in.feeCurrencyMinTradeSize = D("5");
        in.feeCurrencyMinWithdrawal = D("6");
        in.convert = Rate{c.rate, &calls};
        const FeeResult r = computeFee(in, FeeVariant::ShareChoice);
        EXPECT_FALSE(r.computed) << c.name;
        // One conversion before the steps and at most one after: the loop must notice that the
        // value did not rise instead of running on to its limit.
        EXPECT_LE(calls, 2) << c.name;
    }
}

TEST(WithdrawalFee, PassLimitEndsALongStepUp) {
    int calls = 0;
    FeeInput in = input("ETH", "LTC", "0.5", "2");
    in.minTradeSize = D("0.01");
    // From 0.02 LTC in steps of 0.002 it would take 499,990 passes to reach 1000, so the limit of
    // 50 ends the loop first. The fee reached by then is not enough, which is why the result
    // counts as uncomputed.
    in.feeCurrencyMinTradeSize = D("1000");
    in.convert = Rate{D("2"), &calls};
    in.passLimit = 50;
    const FeeResult r = computeFee(in, FeeVariant::ShareChoice);
    EXPECT_FALSE(r.computed);
    EXPECT_EQ(r.passes, 50);
}

TEST(WithdrawalFee, AmountChangeRoundsToTwelveDecimalsShareChoiceDoesNot) {
    FeeInput in = input("BTC", "BTC", "0.3333", "0.123456789012345");
    // 0.3333 % as a fraction is 0.003333. The exact product begins 0.00041148147777, which rounds
    // to 0.000411481478 at twelve decimals; the balance has fifteen decimals so that the two
    // variants really differ.
    const Decimal exact = D("0.003333") * D("0.123456789012345");
    EXPECT_EQ(computeFee(in, FeeVariant::ShareChoice).serviceFee, exact);
    EXPECT_EQ(computeFee(in, FeeVariant::AmountChange).serviceFee, RoundTo(exact, -12));
    EXPECT_EQ(MyFloatToStr(computeFee(in, FeeVariant::AmountChange).serviceFee), QStringLiteral("0.000411481478"));
}

TEST(WithdrawalFee, FeeStepLinesPerMemberAndFeeCoin) {
    int calls = 0;
    FeeInput in = input("eth", "ltc", "0.5", "2");
    in.minTradeSize = D("0.01");
    in.feeCurrencyMinTradeSize = D("0.03");
    in.feeCurrencyMinWithdrawal = D("0.04");
    in.convert = Rate{D("2"), &calls};
    in.wording = {QStringLiteral("Initial request for fee : "), QStringLiteral("Final request for fee : ")};
    // The lines follow the calculation in order: the fee in the coin, its minimum trade, the
    // converted fee, then the result of each step-up. The coins are given in lower case and must
    // come out in capitals.
    const FeeStepLines l = computeFee(in, FeeVariant::AmountChange).lines;
    const FeeStepLines expected = {
        QStringLiteral("Quillmont fee : 0.5 % from withdrawal amount"),
        QStringLiteral("Initial request for fee : 0.01 ETH"),
        QStringLiteral("Minimal trade size 0.01 ETH"),
        QStringLiteral("Request for fee : 0.01 ETH"),
        QStringLiteral("Quillmont default cryptocurrency : LTC"),
        QStringLiteral("Request for fee : 0.02 LTC"),
        QStringLiteral("Minimal trade size : 0.03 LTC"),
        QStringLiteral("Request for fee : 0.015 ETH"),
        QStringLiteral("Request for fee : 0.03 LTC"),
        QStringLiteral("Minimal withdrawal : 0.04 LTC"),
        QStringLiteral("Request for fee : 0.02 ETH"),
        QStringLiteral("Final request for fee : 0.04 LTC"),
    };
    for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i], expected[i]) << "line " << i + 1;

    // Another member, fee coin = coin: lines 3 to 11 stay empty, line 12 names the fee coin.
    FeeInput same = input("BTC", "BTC", "1", "10");
    same.feeCurrencyMinWithdrawal = D("0.4");
    const FeeStepLines s = computeFee(same, FeeVariant::AmountChange).lines;
    EXPECT_EQ(s[1], QStringLiteral("Request for fee : 0.1 BTC"));
    for (size_t i = 2; i <= 10; ++i) EXPECT_TRUE(s[i].isEmpty()) << "line " << i + 1;
    EXPECT_EQ(s[11], QStringLiteral("Request for fee : 0.4 BTC"));
}

TEST(WithdrawalMinimum, AmountMustCoverBothFeesAndTheMinimalWithdrawal) {
    struct Case {
        const char* amount;
        bool hundred;
        bool allowed;
        // A pointer to one of the shared alert texts or to the local empty one, so the check names
        // the very constant that is meant and does not repeat its wording.
        const QString* alert;
    };
    const QString none;
    // Blockchain fee 0.1, service fee 0.4, minimal withdrawal 0.4: sum 0.9.
    const Case cases[] = {
        {"0.9", false, true, &none},           // exactly the sum
        {"0.899999999999", false, false, &kBelowMinimum},
        {"0", true, false, &kBelowMinimumAtAll},  // balance 0 at 100 %
        {"0", false, false, &kBelowMinimum},      // and at 25 %
        {"10", true, true, &none},
    };
    // The sum itself is enough, and an amount smaller by 0.000000000001 is refused. Which alert
    // appears for an amount of 0 depends on the `hundred` flag alone, as the two cases with "0"
    // show.
    for (const Case& c : cases) {
        const MinimumCheck m = MinimalAmount(D("0.1"), D("0.4"), D("0.4"), D(c.amount), c.hundred);
        EXPECT_EQ(m.sendAllowed, c.allowed) << c.amount;
        EXPECT_EQ(m.alert, *c.alert) << c.amount;
    }
}

// A fiat coin is priced through "BTC-<FIAT>" (the market the fee is bought
// on); "<FIAT>-BTC" does not exist. Its minimum trade is that market's minimum
// valued in the fiat, before the exchange's share, in whole cents.
TEST(WithdrawalFee, FiatIsPricedThroughItsBtcMarket) {
    // In each ticker the second figure differs from the other two, so the expected values also
    // prove that the second one is not used: 80 / 79900 would not give 0.0009975 after the share.
    TTickers t;
    t.Add({QStringLiteral("BTC-EUR"), exchange::FigureOf(QStringLiteral("80000")), exchange::FigureOf(QStringLiteral("79900")), exchange::FigureOf(QStringLiteral("80000")), {}});
    t.Add({QStringLiteral("BTC-USD"), exchange::FigureOf(QStringLiteral("90000")), exchange::FigureOf(QStringLiteral("89900")), exchange::FigureOf(QStringLiteral("90000")), {}});
    t.Add({QStringLiteral("LTC-BTC"), exchange::FigureOf(QStringLiteral("0.001")), exchange::FigureOf(QStringLiteral("0.00099")), exchange::FigureOf(QStringLiteral("0.001")), {}});
    const struct {
        // A null `expected` stands for no value at all, which is not the same as a value of 0.
        const char *coin, *feeCoin, *amount, *expected;
    } cases[] = {
        // 80 / 80000 x 0.9975 = 0.0009975 BTC; into LTC: / 0.001 x 0.9975.
        {"EUR", "BTC", "80", "0.0009975"},
        {"eur", "LTC", "80", "0.99500625"},
        {"USD", "BTC", "90", "0.0009975"},
        {"ETH", "BTC", "1", nullptr},  // a coin without its "-BTC" ticker here: no value
    };
    // The 0.25 is a percentage, so each trade keeps 0.9975 of its result. EUR into BTC is one
    // trade; EUR into LTC is two, and the share is taken twice: 0.9975 x 0.9975 = 0.99500625.
    for (const auto& c : cases)
        EXPECT_EQ(feeConversion(t, QLatin1String(c.coin), QLatin1String(c.feeCoin), D("0.25"))(D(c.amount)),
                  c.expected ? std::optional<Decimal>(D(c.expected)) : std::nullopt)
            << c.coin << " -> " << c.feeCoin;
    // Without a "BTC-<FIAT>" price there is no value.
    EXPECT_EQ(feeConversion(TTickers{}, QStringLiteral("EUR"), QStringLiteral("BTC"), D("0.25"))(D("80")), std::nullopt);

    // 0.0001 BTC at 86043 EUR is 8.6043 EUR; before the 0.25 % share 8.62586... -> 8.63.
    EXPECT_EQ(fiatMinTradeSize(D("0.0001"), D("86043"), D("0.25")), D("8.63"));
    // With no share to make up for, the minimum is the plain product 0.0001 x 80000 = 8.
    EXPECT_EQ(fiatMinTradeSize(D("0.0001"), D("80000"), D("0")), D("8"));
    // A missing price or a missing market minimum is passed as 0 and gives 0, meaning that no
    // minimum trade is known.
    EXPECT_EQ(fiatMinTradeSize(D("0.0001"), Decimal(), D("0.25")), Decimal());
    EXPECT_EQ(fiatMinTradeSize(Decimal(), D("86043"), D("0.25")), Decimal());
    // The floor buys at least the market's minimum.
    EXPECT_GE(fiatMinTradeSize(D("0.0001"), D("86043"), D("0.25")) / D("86043") * D("0.9975"), D("0.0001"));
}
