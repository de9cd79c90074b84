// The consumer account's order rules as plain functions: the service fee and
// the reserved balance, the schedule rules, the order rows with their id copy,
// the signing gates, and the For-signature list with Sign all and Delete.
#include "consumer_account/encashment_card_rules.h"
#include "consumer_account/payment_orders.h"
#include "consumer_account/payment_workers.h"
#include "consumer_account/schedule.h"
#include "consumer_account/service_fee.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/schema.h"
#include "support/test_database.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <map>

using namespace consumer_account;

namespace orders_test {

// The parse result is dereferenced unchecked, so text must be a valid decimal literal.
Decimal dec(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// A conversion at a fixed rate; counts its calls.
struct Rate {
    Decimal rate;
    // The counter lives in the test and is reached through a pointer, so copies of a Rate made
    // while it is handed over still add to the same count. Null means the calls are not counted.
    int* calls = nullptr;
    Decimal operator()(const Decimal& amount) const {
        if (calls) ++*calls;
        return amount * rate;
    }
};

// The base case that the fee tests start from and then change field by field. 0.5 percent of 1 X
// is 0.005 X, well below minSell, so the untouched example goes through both the raise to the
// minimum and the step-up.
FeeInputs example() {
    FeeInputs in;
    in.sellCoin = "X";
    in.sellQuantity = dec("1");
    in.feeCoin = "Y";
    in.feePercent = dec("0.5");
    in.minSell = dec("0.1");
    in.minFeeCoin = dec("0.02");
    in.txFeeOfFeeCoin = dec("0.01");
    in.convert = Rate{dec("0.3")};
    return in;
}

} // namespace orders_test

using orders_test::dec;
using orders_test::Rate;
using orders_test::example;

TEST(ServiceFee, WorkedExampleSameCoinZeroAndMissingValues) {
    // 0.005 X is raised to 0.1 X (worth 0.03 Y), then in steps of 0.01 X to 0.04 Y.
    FeeOutcome o = CalculateFee(example());
    EXPECT_TRUE(o.computed);
    EXPECT_FALSE(o.minTradeSizeMissing);
    // The target is 0.04 Y: four blockchain fees of 0.01 Y, which is more than minFeeCoin at 0.02
    // Y. From 0.1 X the steps give 0.11 X = 0.033 Y, 0.12 X = 0.036 Y, 0.13 X = 0.039 Y and 0.14 X
    // = 0.042 Y, the first value that reaches it. FeeQuantity is therefore the converted 0.042,
    // not the 0.04 aimed at.
    EXPECT_EQ(o.fee.SellQuantity, dec("0.14"));
    EXPECT_EQ(o.fee.FeeQuantity, dec("0.042"));
    EXPECT_EQ(o.steps, 4);

    // Each row replaces the coin, the quantity and minSell of example(); the 0.5 percent, the rate
    // of 0.3 and the 0.01 Y blockchain fee stay. For 10 Y the percentage is 0.05 Y and beats the
    // 0.04 Y floor, while for 1 Y it is 0.005 Y and the floor wins. The lower-case "y" also checks
    // that coins are matched whatever their case. For 100 X the percentage is 0.5 X = 0.15 Y, so
    // no step is needed.
    const struct {
        const char* name;
        const char* sellCoin;
        const char* quantity;
        const char* minSell;
        const char* fee;
        const char* converted;
        bool computed, notice;
    } cases[] = {
        // The fee coin itself: max(percentage, 4 blockchain fees), no conversion.
        {"same coin, percentage", "Y", "10", "0.1", "0.05", "0.05", true, false},
        {"same coin, floor", "y", "1", "0.1", "0.04", "0.04", true, false},
        {"same coin, no market", "Y", "10", "0", "0.05", "0.05", true, true},
        // Nothing ordered yet: the fee starts at the minimum trade size.
        {"zero quantity", "X", "0", "0.1", "0.14", "0.042", true, false},
        // A large order: the percentage covers everything.
        {"large order", "X", "100", "0.1", "0.5", "0.15", true, false},
        // No market: no step-up, the percentage stays, the notice shows.
        {"no market", "X", "1", "0", "0.005", "0.0015", true, true},
    };
    for (const auto& c : cases) {
        FeeInputs in = example();
        in.sellCoin = c.sellCoin;
        in.sellQuantity = dec(c.quantity);
        in.minSell = dec(c.minSell);
        o = CalculateFee(in);
        EXPECT_EQ(o.fee.SellQuantity, dec(c.fee)) << c.name;
        EXPECT_EQ(o.fee.FeeQuantity, dec(c.converted)) << c.name;
        EXPECT_EQ(o.computed, c.computed) << c.name;
        // A minSell of zero means that no market was found. It raises the notice without making
        // the fee uncomputed, so the two flags are checked separately.
        EXPECT_EQ(o.minTradeSizeMissing, c.notice) << c.name;
    }
}

TEST(ServiceFee, AMissingPriceEndsTheStepUpAndTheFeeIsNotComputed) {
    FeeInputs in = example();
    int calls = 0;
    // A default Decimal as the rate turns each conversion into zero, as a missing price does. No
    // number of steps could then reach the floor in the fee coin, so the calculation has to notice
    // the zero and give up.
    in.convert = Rate{Decimal(), &calls};
    const FeeOutcome o = CalculateFee(in);
    EXPECT_FALSE(o.computed);
    EXPECT_LE(calls, 3);  // never an endless round
    // A step bound also ends a round that grows too slowly.
    in = example();
    // The floor becomes 4 x 1000 = 4000 Y. At 0.3 Y per X and 0.01 X a step that would take over a
    // million rounds, so stepLimit ends it after 50 and the result is reported as not computed.
    in.txFeeOfFeeCoin = dec("1000");
    in.stepLimit = 50;
    EXPECT_FALSE(CalculateFee(in).computed);
}

TEST(ServiceFee, InputsComeFromTheCachesWithBtcAgainstUsd) {
    EXPECT_EQ(QuoteOf("btc"), "USD");
    EXPECT_EQ(QuoteOf("ETH"), "BTC");
    TMarkets markets;
    markets.Add(TMarket{"BTC", "USD", exchange::FigureOf("0.0001"), "BTC-USD"});
    // LTC has a market against USD and one against BTC, with different minimum sizes. This shows
    // which quote was used: a BTC order must find 0.01 here, an ETH order 0.05 in the LTC-BTC
    // market.
    markets.Add(TMarket{"LTC", "USD", exchange::FigureOf("0.01"), "LTC-USD"});
    markets.Add(TMarket{"ETH", "BTC", exchange::FigureOf("0.01"), "ETH-BTC"});
    markets.Add(TMarket{"LTC", "BTC", exchange::FigureOf("0.05"), "LTC-BTC"});
    TCurrencies currencies;
    TCurrency ltc;
    ltc.Symbol = "LTC";
    ltc.TxFee = exchange::FigureOf(QStringLiteral("0.001"));
    currencies.Add(ltc);
    TTickers tickers;
    // The three prices of a ticker are equal, so the expected amounts do not depend on which of
    // them the conversion uses.
    tickers.Add(TTicker{"LTC-BTC", exchange::FigureOf("0.002"), exchange::FigureOf("0.002"), exchange::FigureOf("0.002")});
    tickers.Add(TTicker{"ETH-BTC", exchange::FigureOf("0.05"), exchange::FigureOf("0.05"), exchange::FigureOf("0.05")});

    // A BTC order: both markets against USD; the BTC leg counts as itself.
    FeeInputs in = FeeInputsFrom("btc", dec("1"), "ltc", dec("0.5"), dec("0"), markets, currencies, tickers);
    EXPECT_EQ(in.minSell, dec("0.0001"));
    EXPECT_EQ(in.minFeeCoin, dec("0.01"));
    EXPECT_EQ(in.txFeeOfFeeCoin, dec("0.001"));
    FeeOutcome o = CalculateFee(in);
    EXPECT_TRUE(o.computed);
    // 0.5 percent of 1 BTC is 0.005 BTC, above the minimum of 0.0001. Divided by the LTC price of
    // 0.002 BTC this is 2.5 LTC, far over the floor, so no step is added. No ticker for BTC itself
    // exists here, and none may be needed.
    EXPECT_EQ(o.fee.SellQuantity, dec("0.005"));
    EXPECT_EQ(o.fee.FeeQuantity, dec("2.5"));

    in = FeeInputsFrom("ETH", dec("0.01"), "LTC", dec("0.5"), dec("0"), markets, currencies, tickers);
    // 0.5 percent of 0.01 ETH is 0.00005 ETH, so the fee is raised to the minimum of 0.01 ETH.
    // That is 0.01 x 0.05 = 0.0005 BTC, and divided by 0.002 it gives 0.25 LTC.
    EXPECT_EQ(in.minSell, dec("0.01"));
    EXPECT_EQ(in.minFeeCoin, dec("0.05"));
    o = CalculateFee(in);
    // 0.01 ETH = 0.25 LTC: already above both the minimum and the floor.
    EXPECT_EQ(o.fee.SellQuantity, dec("0.01"));
    EXPECT_EQ(o.fee.FeeQuantity, dec("0.25"));
}

// ---- Schedule ----------------------------------------------------------------------

TEST(ScheduleRules, FirstDateDefaultsValidityAndBreak) {
    // The rules apply in order: a past date becomes today, a day after the 28th becomes the 28th,
    // and if that 28th lies before today the date moves to the 1st of the next month. The fourth
    // row needs all three: 5 November becomes 29 November, then 28 November, which is past, and so
    // 1 December. Stopping at the 28th keeps the day valid in every month.
    const struct {
        QDate picked, today, expected;
    } dates[] = {
        {QDate(2027, 1, 31), QDate(2027, 1, 10), QDate(2027, 1, 28)},  // after the 28th: the 28th
        {QDate(2026, 12, 30), QDate(2026, 12, 30), QDate(2027, 1, 1)},  // the 28th is past: the 1st of next month
        {QDate(2026, 12, 1), QDate(2026, 12, 13), QDate(2026, 12, 13)}, // the past becomes today
        {QDate(2026, 11, 5), QDate(2026, 11, 29), QDate(2026, 12, 1)},
        {QDate(2026, 12, 20), QDate(2026, 12, 13), QDate(2026, 12, 20)},
    };
    for (const auto& d : dates) EXPECT_EQ(FirstDate(d.picked, d.today), d.expected) << d.picked.toString().toStdString();

    // 30 December would fall back to the 28th, which is already past, so the default first date is
    // 1 January of the next year. The dates are stored as yyyymmdd text.
    RSchedule s = DefaultSchedule(QDate(2026, 12, 30));
    EXPECT_EQ(s, (RSchedule{"20270101", "monthly", "cancellation", "", "false", "", ""}));
    // A one-off order keeps the break flag at "false" rather than empty, while its other fields
    // are empty.
    EXPECT_EQ(OneOffSchedule(), (RSchedule{"", "", "", "", "false", "", ""}));

    // The same schedule goes through all the setters in turn, so each one must overwrite what the
    // one before it left in Valid_value1 and Valid_value2.
    SetUntilDate(s, QDate(2027, 12, 30));
    EXPECT_EQ(s.Valid_value1, "date");
    EXPECT_EQ(s.Valid_value2, "20271230");
    // The argument is not stored as given: 1 becomes "2".
    SetUntilIteration(s, 1);
    EXPECT_EQ(s.Valid_value2, "2");
    SetUntilAmount(s, dec("0.000001"));
    EXPECT_EQ(s.Valid_value1, "amount");
    EXPECT_EQ(s.Valid_value2, "0.000001");  // "." and no exponent whatever the locale
    // Cancellation has no limit value, so the amount left by the previous call must be cleared.
    SetUntilCancellation(s);
    EXPECT_TRUE(s.Valid_value2.isEmpty());

    SetBreak(s, true, QDate(2027, 3, 10), QDate(2027, 3, 1));  // the end never before the start
    EXPECT_EQ(s.Breakk, "true");
    EXPECT_EQ(s.Break_start, "20270310");
    EXPECT_EQ(s.Break_stop, "20270310");
    // Switching the break off empties both dates although valid ones are passed, so no stale break
    // stays in the row.
    SetBreak(s, false, QDate(2027, 3, 10), QDate(2027, 3, 12));
    EXPECT_EQ(s.Breakk, "false");
    EXPECT_TRUE(s.Break_start.isEmpty() && s.Break_stop.isEmpty());

    // The list is addressed by position, so reordering it would change the meaning of an index.
    EXPECT_EQ(PeriodicityValues().value(4), "half_a_year");
    EXPECT_EQ(IntervalText("half_a_year"), "half a year");
    // The stored spelling "dayly" is a known value and must stay as it is. A value that is not
    // known gives empty text instead of being shown raw.
    EXPECT_EQ(IntervalText("dayly"), "dayly");
    EXPECT_EQ(IntervalText("fortnightly"), "");
    EXPECT_EQ(ValidUntilText("iteration", "5", "BTC"), "max iteration : 5");
    EXPECT_EQ(ValidUntilText("amount", "1.5", "BTC"), "max amount : 1.5 BTC");
    // Seven digits are too few for a date, and the next text has the right length but a month 13.
    // Both must give no value rather than a date made to fit.
    EXPECT_FALSE(DateOfIndex("2027133").has_value());
    EXPECT_FALSE(DateOfIndex("20271340").has_value());
}

// ---- Signing gates -------------------------------------------------------------------

TEST(SigningGates, RefuseInOrder) {
    // The gate receives the text that marks a verified investor as an argument and compares the
    // stored value with it. The row with "x" shows that having some value is not enough.
    const QString tr = "74727565";
    // The first failing check decides the answer. The first row fails all three and reports the
    // fee, the second has the fee paid and reports the verification, and the payments switch is
    // reported once both are in order. An empty fee value does not block, but an explicit "false"
    // does.
    const struct {
        const char* feePaid;
        QString verified;
        const char* generalWith;
        SignGate expected;
    } cases[] = {
        {"false", "", "tssOff", SignGate::FeeUnpaid},
        {"true", "", "tssOff", SignGate::NotVerified},
        {"", "x", "tssOn", SignGate::NotVerified},
        {"true", tr, "tssOff", SignGate::PaymentsDisabled},
        {"true", tr, "tssOn", SignGate::Open},
        {"", tr, "tssOn", SignGate::Open},  // the fee check has not run yet
    };
    for (const auto& c : cases) {
        RInvestor inv;
        inv.CA_IsFeePaid = c.feePaid;
        inv.IsVerified = c.verified;
        EXPECT_EQ(SigningGate(inv, tr, c.generalWith), c.expected) << c.feePaid << " " << c.generalWith;
    }
    EXPECT_EQ(MessageOf(SignGate::FeeUnpaid), "Monthly fee not paid. Account is limited");
    EXPECT_EQ(MessageOf(SignGate::PaymentsDisabled), "Payments are temporary disabled by administrator. Try again later.");
    EXPECT_EQ(WordingOf(OrderKind::Encashment, OrderMode::SignNow).error, "Process #42 error");
    EXPECT_EQ(WordingOf(OrderKind::Payment, OrderMode::ForSignature).information, "Payment sent for signature");
}

TEST(PaymentKinds, RecipientNameAndCodeByKind) {
    const char* names[] = {"Paula", "External payment", "Swap balance deposit", "Deposit distribution deposit",
                           "External payment", "Free trading deposit"};
    // k is the payment kind and also the index into names. Kind 0 is the payment to a partner, the
    // one kind that uses the name and the code passed in; the others get a fixed name and an empty
    // code.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(RecipientNameOf(k, "Paula"), names[k]);
        EXPECT_EQ(RecipientCodeOf(k, "PAULA01"), k == 0 ? "PAULA01" : "");  // hidden partner never sees it as income
    }
}

TEST(OrderWorkers, ProcessNumbersAndSlotTextsOfTheFourStoringWorkers) {
    const struct {
        OrderKind kind;
        OrderMode mode;
        int number;
        const char* slot;
    } cases[] = {
        {OrderKind::Payment, OrderMode::SignNow, 43, "Form94.TMake_SignatureThread.Execute"},
        {OrderKind::Payment, OrderMode::ForSignature, 45, "Form94.TAdd_To_SignatureThread.Execute"},
        // The signing encashment's slot text is cut short as the service knows it.
        {OrderKind::Encashment, OrderMode::SignNow, 42, "Form94.TMake_EncasheSignatureThread.Execut"},
        {OrderKind::Encashment, OrderMode::ForSignature, 44, "Form94.TEncash_Add_To_SignatureThread.Execute"},
    };
    for (const auto& c : cases) {
        const workers::WorkerId id = TOrderThread::IdOf(c.kind, c.mode);
        EXPECT_EQ(id.number, c.number) << c.slot;
        EXPECT_EQ(id.slotText, c.slot);
        // The error text and the worker's number come from different functions. This check keeps
        // them together, so that a message names the process that failed.
        EXPECT_EQ(WordingOf(c.kind, c.mode).error, QStringLiteral("Process #%1 error").arg(c.number));
    }
    EXPECT_EQ(TMake_SignatureThread::Id().number, 43);
    EXPECT_EQ(TAdd_To_SignatureThread::Id().number, 45);
}

// ---- Stored rows -----------------------------------------------------------------------

class OrderRows : public ::testing::Test {
protected:
    // The fixture must exist before the database object can connect to it. If the connection
    // fails, the assertion ends the set-up and the test body is not run.
    void SetUp() override {
        fixture = std::make_unique<testing_support::TestDatabase>();
        ASSERT_TRUE(fixture->connect(database));
        table = db::Schema::physicalName("CAWithdrawal");
        investors = db::Schema::physicalName("Investors");
        // The table is emptied so that lists, sums and the checks for no rows see just what a test
        // stores itself.
        fixture->open().exec(QStringLiteral("delete from %1").arg(table));
        tr = Encipher("true");
        fl = Encipher("false");
    }
    void TearDown() override {
        // The pooled connections are let go first, because the next line destroys the database
        // they are connected to.
        database.releaseConnections();
        fixture.reset();
    }
    // The basic order: a one-off payment, to be signed now, with a fiat amount. The tests copy it
    // and change single fields. The amount of 0.000001 is small enough to reveal a number written
    // with an exponent, and the space at the end of payerName must survive storing.
    OrderValues payment() const {
        OrderValues v;
        v.payerKey = investor::loginKey("demo");
        v.payerLogin = "demo";
        v.coin = "BTC";
        v.amount = dec("0.000001");
        v.blockchainFee = dec("0.0005");
        v.serviceFee = dec("0.0001");
        v.toAddress = "bc1partner";
        v.symbols[0] = "42";
        v.symbols[3] = "Thanks";
        v.recipientName = "Paula Partner";
        v.recipientCode = "PAULA001";
        v.schedule = OneOffSchedule();
        v.fromAddress = "bc1demo";
        v.payerName = "Demo Investor ";
        v.fullName = "Demo Investor";
        v.fiat = true;
        v.fiatQuantity = dec("12.5");
        v.fiatMode = "calc";
        v.fiatCurrency = "EUR";
        return v;
    }
    // Every column c1..c52 of the row, as stored (value and type).
    std::map<QString, testing_support::Stored> stored(qint64 id) {
        std::map<QString, testing_support::Stored> out;
        QStringList columns;
        for (int c = 1; c <= 52; ++c) columns << QStringLiteral("c%1").arg(c);
        // The row is read through the fixture's own connection and not through the code under
        // test. If no row has this id, nothing is copied and the map comes back empty, which
        // callers can check.
        const testing_support::StoredRow row =
            testing_support::storedRow(fixture->open(), table, columns.join(QLatin1Char(',')), QStringLiteral("id=?"), {id});
        for (int i = 0; i < row.size(); ++i) out[columns[i]] = row[i];
        return out;
    }
    // Stores through StoreOrder, which gets the finished row and no balance. A failed insert is
    // reported as a test failure, but the test goes on with the id returned.
    qint64 store(const OrderValues& v) {
        const StoreResult r = StoreOrder(database.CON_4, table, OrderRow(v, stamp, tr, fl));
        EXPECT_EQ(r.status, StoreStatus::Stored);
        return r.id;
    }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    QString table, investors, tr, fl;
    // A fixed server time makes the stored date, time and composed order text predictable. The
    // last field is the same day in the sortable yyyymmdd form.
    ServerStamp stamp{"13.12.2026", "01:02:03", "20261213"};
};

TEST_F(OrderRows, PaymentAndEncashmentRowsHoldTheirColumnsAndTheIdCopy) {
    using testing_support::Stored;
    // Expected values are enciphered again and compared with the stored text, which works because
    // Encipher gives the same result for the same input.
    const auto t = [](const QString& value) { return Stored::text(value); };
    const qint64 id = store(payment());
    auto row = stored(id);
    ASSERT_FALSE(row.empty());
    // c3 is the amount plus the blockchain fee, 0.000001 + 0.0005 = 0.000501; the service fee is
    // kept apart in c39 and the bare amount in c41. c11 joins login, date, time and the c3 sum.
    // c28 is -1 because a one-off payment has no schedule date, and c36 repeats the row's own id,
    // which is known only after the insert. Empty text and null are told apart, and an empty value
    // is stored as plain empty text, not enciphered. Columns left out of the map are not checked.
    const std::map<QString, Stored> expected{
        {"c1", t(investor::loginKey("demo"))}, {"c2", t(Encipher("BTC"))}, {"c3", t(Encipher("0.000501"))},
        {"c4", t(Encipher("bc1partner"))}, {"c5", t("")}, {"c6", t("")}, {"c7", t("")},
        {"c8", t(Encipher("13.12.2026"))}, {"c9", t(Encipher("01:02:03"))}, {"c10", t(Encipher("pending"))},
        {"c11", t(Encipher("demo_13.12.2026_01:02:03_0.000501"))}, {"c12", t(Encipher("---"))},
        {"c13", t(Encipher("42"))}, {"c14", t("")}, {"c16", t(Encipher("Thanks"))}, {"c18", t(Encipher("Paula Partner"))},
        {"c19", t("PAULA001")}, {"c20", t(Encipher("once"))}, {"c21", t("")}, {"c25", t(Encipher("false"))}, {"c27", t("")},
        {"c28", Stored::integer(-1)}, {"c29", Stored::integer(20261213)}, {"c30", t("")}, {"c31", t(fl)},
        {"c32", t(Encipher("bc1demo"))}, {"c33", t("")}, {"c36", Stored::integer(id)}, {"c37", Stored::null()},
        {"c38", t(Encipher("BTC"))}, {"c39", t(Encipher("0.0001"))}, {"c40", t(Encipher("Demo Investor "))},
        {"c41", t(Encipher("0.000001"))}, {"c42", t(Encipher("Demo Investor"))}, {"c43", t(tr)},
        {"c44", t(Encipher("12.5"))}, {"c45", t(Encipher("calc"))}, {"c46", t(Encipher("EUR"))},
        {"c47", t(Encipher("0.0005"))}, {"c50", Stored::null()}, {"c52", Stored::null()}};
    for (const auto& [column, value] : expected) EXPECT_EQ(row[column], value) << column.toStdString();

    // An external payment (and every kind but the partner payment) has no
    // recipient code: empty text.
    OrderValues x = payment();
    for (int kind = 1; kind <= 5; ++kind) {
        x.recipientCode = RecipientCodeOf(kind, "PAULA001");
        EXPECT_EQ(stored(store(x))["c19"], t("")) << kind;
    }

    // A repeated encashment for signature, drawn from the partner's account.
    OrderValues e = payment();
    e.kind = OrderKind::Encashment;
    e.mode = OrderMode::ForSignature;
    // In an encashment the payer is the partner whose account is drawn on, and the account holder
    // who asked for it is the recipient, found by code.
    e.payerKey = investor::loginKey("paula");
    e.payerLogin = "paula";
    e.recipientCode = "DEMO0001";
    e.repeat = true;
    e.schedule = DefaultSchedule(QDate(2026, 12, 13));
    e.fiat = false;
    e.fiatMode.clear();
    const qint64 eid = store(e);
    row = stored(eid);
    EXPECT_EQ(row["c10"], t(Encipher("unsigned")));
    EXPECT_EQ(row["c20"], t(Encipher("repeat")));
    // For a repeated order c28 holds the first date as a number. 13 December is neither past nor
    // after the 28th, so the default schedule starts on that same day.
    EXPECT_EQ(row["c28"], Stored::integer(20261213));
    EXPECT_EQ(row["c21"], t(Encipher("20261213")));
    EXPECT_EQ(row["c22"], t(Encipher("monthly")));
    EXPECT_EQ(row["c23"], t(Encipher("cancellation")));
    // c31 separates the two kinds: the enciphered "true" for an encashment, "false" for a payment.
    EXPECT_EQ(row["c31"], t(tr));
    EXPECT_EQ(row["c43"], t(fl));
    EXPECT_EQ(row["c45"], t(""));
    EXPECT_EQ(row["c36"], Stored::integer(eid));
}

TEST_F(OrderRows, ARefusedInsertStoresNothingAndNoConnectionIsSaid) {
    const RowValues row = OrderRow(payment(), stamp, tr, fl);
    // An insert the database rejects and a connection that is null have different statuses, so
    // that the user can be told which of them happened.
    EXPECT_EQ(StoreOrder(database.CON_4, "NoSuchTable", row).status, StoreStatus::Refused);
    EXPECT_EQ(StoreOrder(nullptr, table, row).status, StoreStatus::NoConnection);
    EXPECT_TRUE(testing_support::rowsOf(fixture->open(), QStringLiteral("select id from %1").arg(table)).isEmpty());
}

// A payment of no amount is refused by the store itself, whatever the card
// showed: once-only with a balance, scheduled, or without a balance; its fees
// would otherwise be stored and reserved for nothing.
TEST_F(OrderRows, APaymentOfNoAmountIsRefusedWithItsFees) {
    // The amount is checked apart from the balance and the schedule: the third row carries no
    // balance and is refused all the same. An amount below zero gets the same status as zero.
    const struct {
        const char* name;
        const char* amount;
        bool repeat, withBalance;
    } cases[] = {
        {"once, within the balance", "0", false, true},
        {"scheduled", "0", true, true},
        {"no balance carried", "0", false, false},
        {"below zero", "-0.01", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderValues v = payment();
        v.mode = OrderMode::ForSignature;
        v.amount = dec(c.amount);
        v.repeat = c.repeat;
        if (c.repeat) v.schedule = DefaultSchedule(QDate(2026, 12, 13));
        if (c.withBalance) v.balance = dec("1");
        // StorePayment takes the row and the values it was made from, because the amounts in the
        // row are already enciphered text.
        const StoreResult r = StorePayment(database.CON_4, table, OrderRow(v, stamp, tr, fl), v);
        EXPECT_EQ(r.status, StoreStatus::ZeroAmount);
        EXPECT_EQ(r.id, 0);
        const StoreMessage m = MessageOf(r, OrderKind::Payment, OrderMode::ForSignature);
        EXPECT_TRUE(m.error);
        EXPECT_EQ(m.text, "You selected zero amount for withdrawal from Your account");
    }
    EXPECT_TRUE(testing_support::rowsOf(fixture->open(), QStringLiteral("select id from %1").arg(table)).isEmpty());
    // The smallest amount the card takes is stored.
    OrderValues v = payment();
    // Together with the fees this takes 0.00000001 + 0.0005 + 0.0001 = 0.00060001 BTC, well within
    // the balance of 1.
    v.amount = dec("0.00000001");
    v.balance = dec("1");
    EXPECT_EQ(StorePayment(database.CON_4, table, OrderRow(v, stamp, tr, fl), v).status, StoreStatus::Stored);
}

TEST_F(OrderRows, ReservedCountsOpenPaymentsOfTheCoinOnly) {
    OrderValues v = payment();
    v.mode = OrderMode::ForSignature;
    v.amount = dec("1.0");
    v.blockchainFee = Decimal();
    v.serviceFee = dec("0.01");
    // Of the rows stored here just this one may count. The others differ from it in a single
    // respect each: closed, an encashment, another coin, another payer.
    store(v);
    const qint64 closed = store(v);
    fixture->open().exec(QStringLiteral("update %1 set c10='%2' where id=%3").arg(table, Encipher("closed")).arg(closed));
    OrderValues e = v;
    e.kind = OrderKind::Encashment;
    store(e);
    OrderValues other = v;
    other.coin = "ETH";
    store(other);
    OrderValues foreign = v;
    foreign.payerKey = investor::loginKey("paula");
    store(foreign);
    // The sum adds c3, which already contains the blockchain fee, and the service fee from c39:
    // 1.0 + 0.01 = 1.01. An order still waiting for signature is already reserved.
    EXPECT_EQ(Reserved_Fast(database.CON_4, table, investor::loginKey("demo"), "BTC"), dec("1.01"));
    // An amount that is no number counts as 0; the rest of the row still counts.
    fixture->open().exec(QStringLiteral("update %1 set c3='%2' where c2='%3'").arg(table, Encipher("n/a"), Encipher("ETH")));
    EXPECT_EQ(Reserved_Fast(database.CON_4, table, investor::loginKey("demo"), "ETH"), dec("0.01"));
}

TEST_F(OrderRows, LookUpsGiveNamesOrEmptyValues) {
    const QString demoKey = investor::loginKey("demo");
    EXPECT_FALSE(GetFullName(database.CON_4, investors, demoKey).trimmed().isEmpty());
    // The quotes in this key are part of the value looked for, so no investor matches. If they
    // reached the query as syntax, the condition would match all of them.
    EXPECT_EQ(GetFullName(database.CON_4, investors, "NOBODY' or '1'='1"), "");
    const REncasher none = GetEncasher(database.CON_4, investors, "NOBODY");
    // The company is two parts joined by a space, so an investor who is not found has a single
    // space here and not empty text. Code that tests for a company must trim first.
    EXPECT_EQ(none.company, " ");
    EXPECT_TRUE(none.name.isEmpty() && none.surname.isEmpty());
    fixture->setInvestorColumn("demo", "c118", Encipher("Acme"));
    fixture->setInvestorColumn("demo", "c119", Encipher("Ltd"));
    // Once the company columns are filled, the company name takes the place of the personal name.
    EXPECT_EQ(GetFullName(database.CON_4, investors, demoKey), "Acme Ltd");
    EXPECT_EQ(GetEncasher(database.CON_4, investors, demoKey).company, "Acme Ltd");
}

TEST_F(OrderRows, ForSignatureListsSignsAndDeletesOnlyOwnUnsignedRows) {
    const QString demoKey = investor::loginKey("demo");
    OrderValues p = payment();
    p.mode = OrderMode::ForSignature;
    p.templateName = "Rent";
    const qint64 p1 = store(p);
    p.templateName.clear();
    const qint64 p2 = store(p);
    OrderValues e = p;
    e.kind = OrderKind::Encashment;
    // This row belongs in demo's list although paula is the payer: encashments are matched by
    // recipient code, payments by payer key.
    e.payerKey = investor::loginKey("paula");
    e.recipientCode = "DEMO0001";
    const qint64 e1 = store(e);
    OrderValues signedNow = payment();
    store(signedNow);  // pending: not listed
    OrderValues foreign = p;
    foreign.payerKey = investor::loginKey("paula");
    // An unsigned payment of paula to a recipient other than demo. It is in no way demo's, so
    // listing, details, signing and deleting must all pass it by.
    const qint64 f1 = store(foreign);

    auto ids = [](const QList<ForSignatureRow>& rows) {
        QList<qint64> out;
        for (const auto& r : rows) out << r.id;
        return out;
    };
    const auto all = ForSignatureRows(database.CON_4, table, demoKey, "DEMO0001", ForSignatureFilter::All);
    EXPECT_EQ(ids(all), (QList<qint64>{p1, p2, e1}));
    // The template name is added to the recipient when there is one. The quantity is the bare
    // amount, not the 0.000501 that includes the blockchain fee.
    EXPECT_EQ(all[0].recipient, "Paula Partner - Rent");
    EXPECT_EQ(all[0].quantity, "0.000001 BTC");
    EXPECT_EQ(all[0].date, "13.12.2026");
    EXPECT_EQ(ids(ForSignatureRows(database.CON_4, table, demoKey, "DEMO0001", ForSignatureFilter::Payments)),
              (QList<qint64>{p1, p2}));
    EXPECT_EQ(ids(ForSignatureRows(database.CON_4, table, demoKey, "DEMO0001", ForSignatureFilter::Encashments)),
              (QList<qint64>{e1}));

    const auto details = DetailsOf(database.CON_4, table, demoKey, "DEMO0001", p1, tr);
    ASSERT_TRUE(details.found);
    EXPECT_EQ(details.lines.value(0), "Periodicity : once");
    EXPECT_EQ(details.lines.value(4), "Message to recipient : Thanks");
    EXPECT_EQ(details.fiatLines.value(0), "Fiat format : true");
    EXPECT_EQ(details.fiatLines.value(1), "Fiat quantity : 12.5 EUR");
    EXPECT_TRUE(details.scheduleLines.isEmpty());
    // The id exists, but details are given just for rows the account could also list.
    EXPECT_FALSE(DetailsOf(database.CON_4, table, demoKey, "DEMO0001", f1, tr).found);

    // Someone else's row, a row signed and one deleted meanwhile are not
    // touched, each named by why; a row for signature the list did not show
    // is counted and left.
    const qint64 p4 = store(p);
    fixture->open().exec(QStringLiteral("update %1 set c10='%2' where id=%3").arg(table, Encipher("pending")).arg(p2));
    // The ids cover each outcome: p1 and e1 can be signed, p2 has just become pending, f1 belongs
    // to someone else and 999999 does not exist. Each id must end up in exactly one of the result
    // lists.
    const SignAllResult result = SignListed(database.CON_4, table, demoKey, "DEMO0001", {p1, p2, e1, f1, 999999});
    EXPECT_EQ(result.status, SignAllStatus::Done);
    EXPECT_EQ(result.signedIds, (QList<qint64>{p1, e1}));
    EXPECT_EQ(result.signedElsewhere, QList<qint64>{p2});
    EXPECT_EQ(result.deletedElsewhere, QList<qint64>{999999});
    EXPECT_EQ(result.notSigned, QList<qint64>{f1});
    EXPECT_TRUE(result.partnerRefused.isEmpty());
    EXPECT_EQ(result.addedSince, 1);
    // The 5 is the number of ids passed in, so p4 is not part of it and has a line of its own.
    // Each line appears only when its count is not zero, and its wording follows singular or
    // plural.
    EXPECT_EQ(SignAllMessage(result).text,
              "2 of 5 payments signed\n"
              "1 payment was no longer waiting for signature: it was signed elsewhere meanwhile\n"
              "1 payment was no longer waiting for signature: it was deleted elsewhere meanwhile\n"
              "1 payment could not be signed\n"
              "1 payment added for signature meanwhile was not signed");
    // The row that could not be signed makes this an error. Rows signed elsewhere or added
    // meanwhile do not, as the hand-made results below show.
    EXPECT_TRUE(SignAllMessage(result).error);
    SignAllResult all2;
    all2.status = SignAllStatus::Done;
    all2.signedIds = {p1, p2};
    EXPECT_EQ(SignAllMessage(all2).text, "All payments signed");
    EXPECT_FALSE(SignAllMessage(all2).error);
    all2.signedIds = {};
    all2.signedElsewhere = {p1, p2};
    all2.addedSince = 2;
    EXPECT_EQ(SignAllMessage(all2).text,
              "No payment was signed\n"
              "2 payments were no longer waiting for signature: they were signed elsewhere meanwhile\n"
              "2 payments added for signature meanwhile were not signed");
    EXPECT_FALSE(SignAllMessage(all2).error);
    // Signing left p4 unsigned, so it can still be deleted. It also has to go for the list to be
    // empty at the end.
    EXPECT_TRUE(DeleteUnsigned(database.CON_4, table, demoKey, "DEMO0001", p4));
    // Read directly from the table, because demo's own list would not show whether paula's row was
    // changed.
    const auto status = testing_support::rowsOf(fixture->open(), QStringLiteral("select c10 from %1 where id=%2").arg(table).arg(f1));
    EXPECT_EQ(status.value(0).value(0), Encipher("unsigned"));

    EXPECT_FALSE(DeleteUnsigned(database.CON_4, table, demoKey, "DEMO0001", f1));
    EXPECT_FALSE(DeleteUnsigned(database.CON_4, table, demoKey, "DEMO0001", p1));  // signed now
    const qint64 p3 = store(p);
    EXPECT_TRUE(DeleteUnsigned(database.CON_4, table, demoKey, "DEMO0001", p3));
    // Nothing is left to sign: p1 and e1 are signed, p2 is pending, p3 and p4 are deleted. f1 is
    // still unsigned but is not demo's.
    EXPECT_TRUE(ForSignatureRows(database.CON_4, table, demoKey, "DEMO0001", ForSignatureFilter::All).isEmpty());
}
