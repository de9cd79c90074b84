// The New encashment card's rules and the templates as plain functions: the
// eight checks, the fiat conversion, the coin list, the partners who allow
// encashment and their permission checked again when an encashment is stored
// or signed, and saving, reading, filling and deleting templates.
#include "consumer_account/encashment_card_rules.h"
#include "consumer_account/payment_orders.h"
#include "consumer_account/schedule.h"
#include "consumer_account/templates.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/schema.h"
#include "support/test_database.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace consumer_account;

namespace encash_rules_test {
// Builds an exact decimal from text, so that 0.0007 or 0.98010 is never bent by a binary floating
// point literal. The parse result is dereferenced directly, so the text has to be a valid Latin-1
// number.
Decimal num(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }
} // namespace encash_rules_test
using encash_rules_test::num;

// Table test of Control_1_Encash. One input that passes is the base and each case changes only the
// fields it is about, so a message can come only from that change. The expected lists are compared
// whole, which pins the order of the messages as well as their texts.
TEST(EncashChecks, RulesInOrderWithTheScheduleOverrideAndTheFee) {
    // The base figures agree with each other: the fee 0.001 plus the minimum amount 0.004 equals
    // min 0.005, and the amount 0.01 lies above it. Changing one of them can make rules 1 and 4
    // differ, as the raised fee case shows: 0.007 + 0.004 = 0.011 exceeds 0.01 while min is still
    // 0.005, so rule 4 fires alone.
    EncashCheckInput ok;
    ok.min = num("0.005");
    ok.amount = num("0.01");
    ok.feeAtLeast = num("0.001");
    ok.minAmount = num("0.004");
    // The digit in each of these names is the number of the rule that gives the text, as used in
    // the case names below.
    const QString r1 = "Withdrawal amount from external account is lower then minimum required amount";
    const QString r2 = "You selected zero amount for withdrawal from external account";
    const QString r3 = "Deposits and withdrawals are temporarily offline.";
    const QString r4 = "Withdrawal amount from external account < Fee + Min amount";
    const QString r5 = "Select Quillmont partner";
    const QString r6 = "Select cryptocurrency";
    const QString r8 = "Monthly fee is not paid. Account is limited";
    // A null function here would throw when called, so even the case that changes nothing carries
    // an empty lambda. The messages are listed in rule order.
    const struct {
        const char* name;
        std::function<void(EncashCheckInput&)> change;
        QStringList messages;
    } cases[] = {
        {"passes", [](EncashCheckInput&) {}, {}},
        {"below both minimums: rules 1 and 4", [](EncashCheckInput& i) { i.amount = num("0.003"); }, {r1, r4}},
        {"the fee rose after the coin was chosen: rule 4 only", [](EncashCheckInput& i) { i.feeAtLeast = num("0.007"); }, {r4}},
        {"zero amount", [](EncashCheckInput& i) { i.amount = Decimal(); }, {r1, r2, r4}},
        {"offline coin", [](EncashCheckInput& i) { i.offlineLine = "Deposits and withdrawals are temporarily offline."; }, {r3}},
        {"no partner, no coin", [](EncashCheckInput& i) {
             i.partnerListEmpty = true;
             i.currencyListEmpty = true;
         }, {r5, r6}},
        {"scheduled with an amount overrides rules 1 to 6", [](EncashCheckInput& i) {
             // On its own 0.001 would break rules 1 and 4, and the empty partner list rule 5. The
             // schedule clears all three because the amount is above zero.
             i.amount = num("0.001");
             i.partnerListEmpty = true;
             i.scheduled = true;
         }, {}},
        {"scheduled without an amount does not", [](EncashCheckInput& i) {
             // With the minimums and the fee also at zero, rules 1 and 4 compare 0 with 0 and stay
             // silent. That leaves rule 2 alone to show that a schedule does not excuse a missing
             // amount.
             i.amount = Decimal();
             i.min = Decimal();
             i.feeAtLeast = Decimal();
             i.minAmount = Decimal();
             i.scheduled = true;
         }, {r2}},
        {"the unpaid fee always counts", [](EncashCheckInput& i) {
             // The schedule is set together with the unpaid fee to show that the override stops
             // before rule 8. The amount is still the valid 0.01, so no other message can appear.
             i.scheduled = true;
             i.feeUnpaid = true;
         }, {r8}},
        {"a negative amount counts as zero", [](EncashCheckInput& i) { i.amount = num("-1"); }, {r1, r2, r4}},
    };
    // Each case works on a fresh copy of the base, so changes never leak into the next one.
    // Besides the messages, every case checks that the commands are enabled exactly when there is
    // no message, and that the amount handed back is not negative, which matters for the -1 case.
    for (const auto& c : cases) {
        EncashCheckInput in = ok;
        c.change(in);
        const EncashCheckOutcome out = Control_1_Encash(in);
        EXPECT_EQ(out.messages, c.messages) << c.name;
        EXPECT_EQ(out.commandsEnabled(), c.messages.isEmpty()) << c.name;
        EXPECT_FALSE(out.amount.isNegative()) << c.name;
    }
}

// The fee is the sum of both arguments, 0.0005 + 0.0002 = 0.0007, and min is that fee plus the
// minimum amount, 0.0007 + 0.002 = 0.0027. The card's rules 1 and 4 therefore agree as long as the
// fee does not change after the figures were taken.
TEST(EncashFigures, FeeMinimumsAndTheSharedCoinHelpers) {
    const EncashFigures f = FiguresOf(num("0.0005"), num("0.0002"));
    EXPECT_EQ(f.feeAtLeast, num("0.0007"));
    EXPECT_EQ(f.minAmount, num("0.002"));
    EXPECT_EQ(f.min, num("0.0027"));
    EXPECT_EQ(NoticeOf("Deposits and withdrawals are temporarily offline.", "").offline,
              "Deposits and withdrawals are temporarily offline.");
    // Only the notice that deposits and withdrawals are offline fills the offline line. Another
    // notice leaves it empty, so it does not trigger rule 3.
    EXPECT_EQ(NoticeOf("Wallet maintenance", "").offline, "");
    // Currency codes are matched without regard to case: "eur" gets the 2 decimals of a fiat
    // currency, and "usd" below moves on to EUR.
    EXPECT_EQ(AmountDecimals("eur"), 2);
    EXPECT_EQ(AmountDecimals("BTC"), 8);
    EXPECT_EQ(NextFiatCurrency("EUR"), "USD");
    EXPECT_EQ(NextFiatCurrency("usd"), "EUR");
    // A currency outside the EUR and USD pair falls back to EUR, so the switch always lands on one
    // of the two.
    EXPECT_EQ(NextFiatCurrency("CZK"), "EUR");
}

// FiatToCoin takes the fiat currency, the coin, the fee in percent and the fiat quantity. Each
// ticker gets only its last figure and the others stay empty, so the results can depend on nothing
// but that price.
TEST(EncashFiat, DirectOrThroughBtcAtTheAskLessTheFeeOnEachLeg) {
    TTickers t;
    t.Add({"ETH-EUR", {}, {}, exchange::FigureOf("2000")});
    t.Add({"BTC-EUR", {}, {}, exchange::FigureOf("50000")});
    t.Add({"LTC-BTC", {}, {}, exchange::FigureOf("0.002")});
    // Direct: 100 / 2000 x 0.99.
    EXPECT_EQ(FiatToCoin(t, "eur", "eth", num("1"), num("100")), num("0.0495"));
    // Through BTC: 0.99 x (0.99 x 100 / 50000) / 0.002.
    EXPECT_EQ(FiatToCoin(t, "EUR", "LTC", num("1"), num("100")), num("0.98010"));
    // A missing leg gives 0.
    EXPECT_EQ(FiatToCoin(t, "USD", "LTC", num("1"), num("100")), Decimal());
    // A ticker that exists with a price of 0 is treated like a missing one: the result is 0 and no
    // division by zero takes place.
    t.Add({"ADA-EUR", {}, {}, exchange::FigureOf("0")});
    EXPECT_EQ(FiatToCoin(t, "EUR", "ADA", num("1"), num("100")), Decimal());
    // Rounded to 12 decimals.
    EXPECT_EQ(FiatToCoin(t, "EUR", "ETH", Decimal(), num("1") / Decimal(3)).toString(), "0.000166666667");
}

// Six addresses go in and two come out. EUR and the lower case usd are fiat, one entry has no
// currency, and DOGE is dropped because its currency is OFFLINE although its own address is
// PROVISIONED.
TEST(EncashCoins, OwnAddressesWithoutFiatEmptyOrBlockedCoins) {
    TAddresses addresses;
    addresses.Add({"BTC", "PROVISIONED", "bc1own", ""});
    addresses.Add({"EUR", "PROVISIONED", "QMEUR", ""});
    addresses.Add({"", "PROVISIONED", "nothing", ""});
    addresses.Add({"XRP", "PROVISIONED", "rOwn", "77"});
    addresses.Add({"DOGE", "PROVISIONED", "Dsleep", ""});
    addresses.Add({"usd", "PROVISIONED", "QMUSD", ""});
    TCurrencies currencies;
    TCurrency btc;
    btc.Symbol = "BTC";
    btc.Status = "ONLINE";
    btc.CoinType = "BITCOIN";
    TCurrency xrp = btc;
    xrp.Symbol = "XRP";
    TCurrency doge = btc;
    doge.Symbol = "DOGE";
    doge.Status = "OFFLINE";
    currencies.Add(btc);
    currencies.Add(xrp);
    currencies.Add(doge);
    const QList<RAddress94> list = EncasherAddresses(addresses, currencies, {});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, "0");
    EXPECT_EQ(list[0].Currency, "BTC");
    // The ids count positions in the filtered list, not in the source. XRP was added fourth but
    // gets "1", so an id cannot be used to index the unfiltered addresses.
    EXPECT_EQ(list[1].id, "1");
    EXPECT_EQ(list[1].Address, "rOwn");
    EXPECT_EQ(list[1].Tag, "77");
}

// ---- Over the database --------------------------------------------------------------------

namespace encash_rules_test {
// Fixture for the tests that need real tables. It begins each test without partner links or
// orders, and its helpers create a link and the values of an encashment that matches it, both
// built on the demo investor's code.
class EncashmentStore : public ::testing::Test {
protected:
    // The connection must exist before anything else, as the clean-up and the lookup of the demo
    // code use it. An empty code would make the links match nothing and let the refusal tests pass
    // for the wrong reason, so it ends the test here.
    void SetUp() override {
        fixture = std::make_unique<testing_support::TestDatabase>();
        ASSERT_TRUE(fixture->connect(database));
        orders = db::Schema::physicalName("CAWithdrawal");
        partners = db::Schema::physicalName("Partners");
        investors = db::Schema::physicalName("Investors");
        fixture->open().exec(QStringLiteral("delete from %1").arg(partners));
        fixture->open().exec(QStringLiteral("delete from %1").arg(orders));
        demoCode = fixture->investorColumns("demo", "c89").value(0);
        ASSERT_FALSE(demoCode.isEmpty());
    }
    // The connections are released before the fixture that owns the test database goes, so none of
    // them is still open on it.
    void TearDown() override {
        database.releaseConnections();
        fixture.reset();
    }
    // A link owned by `owner` naming the demo investor's code.
    void link(const QString& owner, bool canEncash) {
        // The owner is the partner who pays and the code is the investor who may draw on them. The
        // name and the permission are stored enciphered, while the code and the login key are
        // stored as they are, which is what the lookups compare with.
        QSqlQuery q(fixture->open());
        q.prepare(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?)").arg(partners));
        for (const QVariant& v : QVariantList{Encipher("Demo"), demoCode, investor::loginKey(owner),
                                              Encipher(canEncash ? "true" : "false"), "X", ""})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    }
    // Goes through the card's own EncashOrderValues instead of filling OrderValues by hand, so the
    // stored rows have the form the card produces. The partner's login needs a link() with the
    // same owner, or the store finds no permission.
    OrderValues encashment(const QString& partner, OrderMode mode) {
        EncashCardValues card;
        card.partner.login = partner;
        card.partner.ReferalCode = demoCode;
        card.partnerShown = "Paula Partner";
        card.target = {"0", "BTC", "bc1demo", ""};
        card.amount = num("0.01");
        card.schedule = OneOffSchedule();
        return EncashOrderValues(card, mode);
    }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    QString orders, partners, investors, demoCode;
    // The flags in their stored form. Queries and assertions compare them as text, which works
    // because Encipher gives the same result for the same input.
    const QString tr = Encipher("true");
    const QString fl = Encipher("false");
    // A fixed server time keeps the rows independent of the clock. The first and third fields are
    // the same day, once for display and once as year, month and day.
    const ServerStamp stamp{"13.12.2026", "01:02:03", "20261213"};
};
} // namespace encash_rules_test
using encash_rules_test::EncashmentStore;

TEST_F(EncashmentStore, OnlyPartnersWhoAllowItAreListedByName) {
    link("paula", true);
    link("oskar", false);
    link("tomas", true);
    // Oskar's link carries the same code but a false flag, so only the permission can keep him
    // out. The unknown code further down shows the opposite: a permission alone is not enough, the
    // code must match too.
    const QList<RPartner94> list = EncashPartners(database.CON_4, partners, investors, demoCode, tr);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].login, "paula");
    EXPECT_TRUE(list[0].name.startsWith("Paula Partner ")) << list[0].name.toStdString();
    EXPECT_EQ(list[0].ReferalCode, demoCode);
    EXPECT_EQ(list[1].login, "tomas");
    EXPECT_TRUE(EncashPartners(database.CON_4, partners, investors, "NOBODY", tr).isEmpty());
    EXPECT_TRUE(EncashmentAllowed(database.CON_4, partners, investor::loginKey("paula"), demoCode, tr));
    EXPECT_FALSE(EncashmentAllowed(database.CON_4, partners, investor::loginKey("oskar"), demoCode, tr));
}

// An encashment of no amount is refused by the store itself, also while the
// partner allows it and also scheduled.
TEST_F(EncashmentStore, AnEncashmentOfNoAmountIsRefused) {
    // The partner allows encashment, so the refusal can only come from the amount. The fees are
    // set above zero to show that they do not stand in for it.
    link("paula", true);
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "scheduled" : "once");
        OrderValues v = encashment("paula", OrderMode::SignNow);
        v.amount = Decimal();
        v.blockchainFee = num("0.0005");
        v.serviceFee = num("0.0001");
        v.repeat = repeat;
        // The row is built after the values were changed, because OrderRow turns them into columns
        // at this point. Row and values are passed side by side and have to describe the same
        // order.
        const StoreResult r = StoreEncashment(database.CON_4, orders, partners, OrderRow(v, stamp, tr, fl), v, tr);
        EXPECT_EQ(r.status, StoreStatus::ZeroAmount);
        const StoreMessage m = MessageOf(r, OrderKind::Encashment, OrderMode::SignNow);
        EXPECT_TRUE(m.error);
        EXPECT_EQ(m.text, "You selected zero amount for withdrawal from external account");
    }
    EXPECT_TRUE(testing_support::rowsOf(fixture->open(), QStringLiteral("select id from %1").arg(orders)).isEmpty());
}

TEST_F(EncashmentStore, AWithdrawnPermissionStoresAndSignsNothing) {
    link("paula", true);
    const OrderValues v = encashment("paula", OrderMode::ForSignature);
    // In an encashment the payer is the partner, not the investor who asks for it, so the order is
    // filed under Paula's key and carries the demo code as the other side.
    EXPECT_EQ(v.payerKey, investor::loginKey("paula"));
    const StoreResult stored =
        StoreEncashment(database.CON_4, orders, partners, OrderRow(v, stamp, tr, fl), v, tr);
    ASSERT_EQ(stored.status, StoreStatus::Stored);
    const auto row = testing_support::rowsOf(fixture->open(),
                                             QStringLiteral("select c1,c19,c31,c36,c40 from %1").arg(orders));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0], (QStringList{investor::loginKey("paula"), demoCode, tr, QString::number(stored.id),
                                   Encipher("Paula Partner")}));

    // The partner withdraws the permission: Sign all leaves the row unsigned,
    // a new encashment is refused and nothing is stored.
    fixture->open().exec(QStringLiteral("update %1 set c4='%2'").arg(partners, fl));
    // The permission is read again at signing. The row was stored while it was granted, yet its id
    // now comes back in partnerRefused instead of signedIds.
    const SignAllResult refusedSign = SignListed(database.CON_4, orders, investor::loginKey("demo"), demoCode, {stored.id});
    EXPECT_TRUE(refusedSign.signedIds.isEmpty());
    EXPECT_EQ(refusedSign.partnerRefused, QList<qint64>{stored.id});
    EXPECT_EQ(SignAllMessage(refusedSign).text,
              "No payment was signed\n1 payment was not signed: This partner no longer allows encashment");
    EXPECT_TRUE(SignAllMessage(refusedSign).error);
    const StoreResult refused =
        StoreEncashment(database.CON_4, orders, partners, OrderRow(v, stamp, tr, fl), v, tr);
    EXPECT_EQ(refused.status, StoreStatus::PartnerRefused);
    EXPECT_EQ(MessageOf(refused, OrderKind::Encashment, OrderMode::SignNow).text, "This partner no longer allows encashment");
    // The one row is the order stored before the permission was withdrawn; the refused attempt
    // added none.
    EXPECT_EQ(testing_support::rowsOf(fixture->open(), QStringLiteral("select id from %1").arg(orders)).size(), 1);

    // Allowed again: Sign all signs it.
    fixture->open().exec(QStringLiteral("update %1 set c4='%2'").arg(partners, tr));
    // The refusal left the order as it was, so the same id can be signed once the permission is
    // back.
    EXPECT_EQ(SignListed(database.CON_4, orders, investor::loginKey("demo"), demoCode, {stored.id}).signedIds,
              QList<qint64>{stored.id});
    EXPECT_EQ(MessageOf(stored, OrderKind::Encashment, OrderMode::ForSignature).text, "Encashment sent for signature");
}

// The gates the card and the signature checked are read again in the storing
// transaction: a gate that refuses there stores nothing, and its text is what
// the investor reads.
TEST_F(EncashmentStore, AGateThatRefusesWhereTheEncashmentIsStoredStoresNothing) {
    link("paula", true);
    const OrderValues v = encashment("paula", OrderMode::SignNow);
    const QString says = QStringLiteral("You are from banned country. Withdrawals are disabled.");
    bool read = false;
    // The last argument is the gate, a callback that receives the storing connection and returns
    // the text of a refusal, or an empty string to let the order through. Comparing the connection
    // proves that the gate reads inside the same transaction that would write the row.
    const StoreResult refused = StoreEncashment(database.CON_4, orders, partners, OrderRow(v, stamp, tr, fl), v, tr,
                                                [&](const db::ConnectionPtr& c) {
                                                    read = c == database.CON_4;
                                                    return says;
                                                });
    EXPECT_TRUE(read) << "the gate was not read on the storing connection";
    EXPECT_EQ(refused.status, StoreStatus::Gated);
    const StoreMessage m = MessageOf(refused, OrderKind::Encashment, OrderMode::SignNow);
    EXPECT_TRUE(m.error);
    EXPECT_EQ(m.text, says);
    EXPECT_TRUE(testing_support::rowsOf(fixture->open(), QStringLiteral("select id from %1").arg(orders)).isEmpty());
    // Open again: stored.
    EXPECT_EQ(StoreEncashment(database.CON_4, orders, partners, OrderRow(v, stamp, tr, fl), v, tr,
                              [](const db::ConnectionPtr&) { return QString(); })
                  .status,
              StoreStatus::Stored);
}

// ---- Templates ------------------------------------------------------------------------------

TEST_F(EncashmentStore, TemplatesSaveWholeListFillAndDeleteByOwner) {
    const QString table = TemplateTableOf(TemplateKind::Encashment);
    fixture->open().exec(QStringLiteral("delete from %1").arg(table));
    const QString demoKey = investor::loginKey("demo");
    // The values are chosen to expose lossy saving: 0.000001 must come back as plain digits and
    // not in exponent form, and the partner's name ends in two spaces that must survive. Every
    // schedule field is filled so that none can be dropped unnoticed.
    TemplateValues v;
    v.loginKey = demoKey;
    v.coin = "BTC";
    v.amount = num("0.000001");
    v.address = "bc1demo";
    v.texts[0] = "11";
    v.texts[3] = "rent";
    v.partnerName = "Paula Partner  ";
    v.partnerCode = demoCode;
    v.name = "Monthly from Paula";
    v.repeat = true;
    v.schedule = {"20270105", "half_a_year", "amount", "1.5", "true", "20270201", "20270210"};
    v.fiat = true;
    v.fiatQuantity = num("12.5");
    v.fiatMode = "change";
    v.fiatCurrency = "USD";

    qint64 id = 0;
    // The new row's id comes back through the optional last argument, which the later saves leave
    // out.
    ASSERT_EQ(SaveTemplate(database.CON_4, table, TemplateKind::Encashment, v, tr, fl, &id), TemplateSave::Saved);
    const auto stored = testing_support::rowsOf(
        fixture->open(), QStringLiteral("select c1,c3,c14,c16,c18,c24,c25,c26,c27 from %1 where id=%2").arg(table).arg(id));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0], (QStringList{demoKey, Encipher("0.000001"), Encipher(demoCode), Encipher("repeat"),
                                      Encipher("half_a_year"), "", "", tr, Encipher("12.5")}));

    // A second of the same name, once, without fiat; an empty name stores nothing.
    TemplateValues once = v;
    // Fiat mode "change" and currency USD stay in this copy on purpose. The fill further down must
    // ignore them because the fiat flag is off. The name is unchanged too, so names need not be
    // unique and a template is identified by its id.
    once.repeat = false;
    once.schedule = OneOffSchedule();
    once.fiat = false;
    once.fiatQuantity = Decimal();
    ASSERT_EQ(SaveTemplate(database.CON_4, table, TemplateKind::Encashment, once, tr, fl), TemplateSave::Saved);
    TemplateValues unnamed = v;
    unnamed.name.clear();
    EXPECT_EQ(SaveTemplate(database.CON_4, table, TemplateKind::Encashment, unnamed, tr, fl), TemplateSave::EmptyName);
    EXPECT_EQ(MessageOf(TemplateSave::EmptyName), "Template name can not be empty");

    const TTemplateList list = LoadTemplateList(database.CON_4, table, TemplateKind::Encashment, demoKey);
    ASSERT_EQ(list.size(), 2);
    const RTemplate& t = list[0];
    EXPECT_EQ(t.login, "demo");
    // The code stays enciphered in the loaded template, whereas the amount is already readable.
    // Code that uses ReferalCode has to decipher it first.
    EXPECT_EQ(t.ReferalCode, Encipher(demoCode));
    EXPECT_EQ(t.Amount, "0.000001");
    EXPECT_EQ(t.Scheduler, v.schedule);
    EXPECT_EQ(TemplateCells(t), (QStringList{QString::number(id), "Monthly from Paula", "Paula Partner  ", "0.000001 BTC"}));
    // Paula is the partner named in these templates, but the list goes by the owner's login key,
    // so she gets none.
    EXPECT_TRUE(LoadTemplateList(database.CON_4, table, TemplateKind::Encashment, investor::loginKey("paula")).isEmpty());

    // Details: six lines, the schedule and the fiat lines; none of them for the once-only one.
    const TemplateDetails d = DetailsOf(t);
    EXPECT_EQ(d.lines.value(0), "Variable symbol : 11");
    EXPECT_EQ(d.lines.value(5), "Periodicity : repeat");
    ASSERT_EQ(d.scheduleLines.size(), 4);
    EXPECT_EQ(d.scheduleLines[1], "Interval : half a year");
    // The limit is shown with the template's coin, so 1.5 becomes "1.5 BTC".
    EXPECT_EQ(d.scheduleLines[2], "Valid until max amount : 1.5 BTC");
    EXPECT_TRUE(d.scheduleLines[3].startsWith("From "));
    EXPECT_EQ(d.fiatLines, (QStringList{"Fiat format : true", "Fiat quantity : 12.5 USD", "Fiat type : change"}));
    EXPECT_TRUE(DetailsOf(list[1]).scheduleLines.isEmpty());
    EXPECT_TRUE(DetailsOf(list[1]).fiatLines.isEmpty());

    // Filling: case A with fiat and the schedule; without fiat the bank currency.
    const EncashTemplateFill a = EncashFillOf(t, "EUR");
    EXPECT_TRUE(a.fiat);
    EXPECT_EQ(a.fiatMode, "change");
    EXPECT_EQ(a.fiatQuantity, num("12.5"));
    EXPECT_EQ(a.fiatCurrency, "USD");
    EXPECT_EQ(a.amount, num("0.000001"));
    EXPECT_TRUE(a.repeat);
    EXPECT_EQ(a.schedule, v.schedule);
    // The second argument is the currency to use when the template has no fiat part. The saved
    // "change" and USD give way to "calc" and EUR here, while the first template above keeps its
    // USD.
    const EncashTemplateFill b = EncashFillOf(list[1], "EUR");
    EXPECT_FALSE(b.fiat);
    EXPECT_EQ(b.fiatMode, "calc");
    EXPECT_EQ(b.fiatCurrency, "EUR");
    EXPECT_FALSE(b.repeat);
    // The first entry of the box is not a template, so box index n stands for list[n - 1]. With
    // two templates, index 2 is the last valid one, and 0 and 3 give nothing.
    EXPECT_FALSE(TemplateAtBoxIndex(list, 0));
    EXPECT_EQ(TemplateAtBoxIndex(list, 2)->id, list[1].id);
    EXPECT_FALSE(TemplateAtBoxIndex(list, 3));

    // Delete by id and owner only.
    EXPECT_FALSE(DeleteTemplate(database.CON_4, table, investor::loginKey("paula"), id));
    EXPECT_FALSE(TemplateById(database.CON_4, table, TemplateKind::Encashment, investor::loginKey("paula"), id));
    EXPECT_TRUE(DeleteTemplate(database.CON_4, table, demoKey, id));
    // The return value tells whether a row was removed, so repeating the same delete gives false.
    EXPECT_FALSE(DeleteTemplate(database.CON_4, table, demoKey, id));
    EXPECT_EQ(LoadTemplateList(database.CON_4, table, TemplateKind::Encashment, demoKey).size(), 1);
}

TEST_F(EncashmentStore, PaymentTemplatesKeepTheKindAndARefusedSaveLeavesNoRow) {
    const QString table = TemplateTableOf(TemplateKind::Payment);
    fixture->open().exec(QStringLiteral("delete from %1").arg(table));
    const QString demoKey = investor::loginKey("demo");
    TemplateValues external;
    external.loginKey = demoKey;
    external.coin = "LTC";
    external.amount = num("1.25");
    external.address = "ltc1typed";
    external.partnerName = "Paula Partner";  // the hidden box's selection
    external.name = "Shop";
    external.external = true;
    external.paymentIndex = 1;
    external.schedule = OneOffSchedule();
    ASSERT_EQ(SaveTemplate(database.CON_4, table, TemplateKind::Payment, external, tr, fl), TemplateSave::Saved);
    // Copied from the external template, so the coin, amount, address and partner name are the
    // same in both. What differs when they are filled in again comes from the external flag and
    // the fields set below.
    TemplateValues partner = external;
    partner.external = false;
    partner.paymentIndex = 0;
    partner.partnerCode = "PAULA001";
    partner.name = "Paula monthly";
    partner.repeat = true;
    partner.schedule = {"20270110", "monthly", "cancellation", "", "false", "", ""};
    partner.fiat = true;
    partner.fiatQuantity = num("100");
    partner.fiatMode = "calc";
    partner.fiatCurrency = "EUR";
    ASSERT_EQ(SaveTemplate(database.CON_4, table, TemplateKind::Payment, partner, tr, fl), TemplateSave::Saved);

    const TTemplateList list = LoadTemplateList(database.CON_4, table, TemplateKind::Payment, demoKey);
    ASSERT_EQ(list.size(), 2);
    // Payment templates come back without a login, unlike the encashment ones, where it was
    // "demo".
    EXPECT_EQ(list[0].login, "");
    EXPECT_EQ(list[0].IsExternalPayment, "true");
    EXPECT_EQ(list[0].ComboBox10_ItemIndex, 1);
    EXPECT_EQ(list[0].QuillmontPartner, "Paula Partner");
    const PaymentTemplateFill shop = PaymentFillOf(list[0], "EUR");
    EXPECT_EQ(shop.paymentIndex, 1);
    EXPECT_EQ(shop.partnerName, "");  // an external template leaves the partner box alone
    EXPECT_EQ(shop.coin, "LTC");
    EXPECT_EQ(shop.amount, num("1.25"));
    EXPECT_FALSE(shop.repeat);
    const PaymentTemplateFill monthly = PaymentFillOf(list[1], "USD");
    EXPECT_EQ(monthly.partnerName, "Paula Partner");
    EXPECT_TRUE(monthly.fiat);
    EXPECT_EQ(monthly.fiatQuantity, num("100"));
    EXPECT_TRUE(monthly.repeat);
    EXPECT_EQ(monthly.schedule.Periodicity, "monthly");

    // The completing update fails (its column is missing): nothing is left.
    fixture->open().exec(QStringLiteral("create table BrokenTemplates (id integer primary key autoincrement, c1 text, c2 "
                                        "text, c3 text, c4 text, c5 text, c6 text, c7 text, c8 text, c9 text, c10 text, "
                                        "c11 text, c12 text, c13 text, c14 text, c15 text, c16 text)"));
    // The table stops at c16, so the first insert fits but the update that writes the later
    // columns cannot run. SaveTemplate has to undo the insert as well, otherwise half a template
    // would stay in the list.
    EXPECT_EQ(SaveTemplate(database.CON_4, "BrokenTemplates", TemplateKind::Payment, partner, tr, fl), TemplateSave::Failed);
    EXPECT_EQ(MessageOf(TemplateSave::Failed), "Template could not be saved");
    EXPECT_TRUE(testing_support::rowsOf(fixture->open(), "select id from BrokenTemplates").isEmpty());

    // A stored kind that is not a whole number fails the read.
    fixture->open().exec(QStringLiteral("update %1 set c25='%2'").arg(table, Encipher("x")));
    // The text deciphers to "x", which is no number. The whole read throws instead of taking some
    // default kind, so one bad row makes the list unavailable rather than wrong.
    EXPECT_THROW(LoadTemplateList(database.CON_4, table, TemplateKind::Payment, demoKey), db::DbError);
}
