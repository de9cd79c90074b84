// The rules of the consumer account's deposit, autotrade and monthly-fee
// cards, without windows: coin lists, notice wording, the payment
// reference, the address shown of a read, the bank account per currency, the
// autotrade lists and their one-statement store, and the monthly fee in the
// fee coin.
#include "consumer_account/deposit_rules.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

using namespace consumer_account;

namespace {

Decimal RD(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

RDBMarket ruleMarket(const char* base, const char* quote, bool c10, bool c11, bool c12, const char* c8 = "",
                 const char* c9 = "") {
    const QString tr = Encipher("true"), fl = Encipher("false");
    RDBMarket m;
    m.c2 = base;
    m.c3 = quote;
    m.c1 = m.c2 + "-" + m.c3;
    m.c8 = c8;
    m.c9 = c9;
    m.c10 = c10 ? tr : fl;
    m.c11 = c11 ? tr : fl;
    m.c12 = c12 ? tr : fl;
    return m;
}

TDBMarketList ruleDemoMarkets() {
    return {ruleMarket("ETH", "BTC", true, true, true, "eth market", "eth wallet"), ruleMarket("LTC", "BTC", true, false, true),
            ruleMarket("XRP", "BTC", true, true, false), ruleMarket("BTC", "EUR", true, true, false),
            ruleMarket("XLM", "BTC", false, true, false), ruleMarket("ADA", "ETH", true, true, true)};
}

TTickerList ruleTickers(std::initializer_list<std::pair<const char*, const char*>> asks) {
    TTickerList list;
    for (const auto& [symbol, ask] : asks) {
        TTicker t;
        t.Symbol = symbol;
        t.AskRate = exchange::FigureOf(ask);
        list.Add(t);
    }
    return list;
}

ROptions ruleFeeOptions(const char* btFee) {
    ROptions o;
    o.BTFee = Encipher(btFee);
    return o;
}

} // namespace

TEST(CryptoDepositRules, CoinsNoticeWarningAndReference) {
    const QString tr = Encipher("true");
    EXPECT_EQ(cryptoDepositCoins(ruleDemoMarkets(), tr), (QStringList{"BTC", "ETH", "LTC", "XRP"}));
    EXPECT_EQ(cryptoDepositCoins({}, tr), QStringList{"BTC"});

    EXPECT_EQ(noticeWithOurName("Sandbox US has delisted BSV; SANDBOX us support ends", "SANDBOX"),
              "Quillmont US has delisted BSV; Quillmont us support ends");
    EXPECT_EQ(noticeWithOurName("sAnDbOx", "Sandbox"), "Quillmont");
    EXPECT_EQ(noticeWithOurName("plain notice", ""), "plain notice");

    EXPECT_EQ(otherTokensWarning("XRP"),
              "Depositing tokens and cryptocurrencies other than XRP to this address may result in Your funds being lost.");

    // The reference is the cipher of the whole text; without an address there is none.
    EXPECT_EQ(paymentReference("anna", "EUR", "A1"), Encipher("CA_anna_EUR_A1"));
    EXPECT_EQ(Decipher(paymentReference("demo", "USD", "QMUSD1")), "CA_demo_USD_QMUSD1");
    EXPECT_TRUE(paymentReference("demo", "EUR", "").isEmpty());
}

// The address the card shows of one read: nothing while it runs, nothing
// but the notice when it failed, the address with its copy command, and with
// a tag the question, the tag rows and the tag's copy command. An address
// of a coin that needs a tag given without it, and any address of a coin
// whose type was not read (whether it needs a tag is not known), show
// nothing but why.
TEST(CryptoDepositRules, TheAddressShownOfARead) {
    const auto answer = [](bool ok, const char* address, const char* tag) {
        AddressAnswer a;
        a.coin = "XRP";
        a.ok = ok;
        a.address = {"XRP", "ENABLED", address, tag};
        return std::optional<AddressAnswer>(a);
    };
    const struct {
        const char* name;
        std::optional<AddressAnswer> answer;
        AddressView view;
        std::optional<bool> tagNeeded = false;
    } cases[] = {
        {"being read", std::nullopt, {}},
        {"failed", answer(false, "rOld", "7"), {"", "", false, false, false, false, kAddressNotRead}},
        {"no address yet", answer(true, "", ""), {}},
        {"address", answer(true, "rX", ""), {"rX", "", true, false, false, false, ""}},
        {"address and tag", answer(true, "rX", "2611"), {"rX", "2611", true, true, true, true, ""}},
        {"a tag needed, given", answer(true, "rX", "2611"), {"rX", "2611", true, true, true, true, ""}, true},
        {"a tag needed, lacked", answer(true, "rX", ""), {"", "", false, false, false, false, kTagNotRead}, true},
        {"a tag needed, no address yet", answer(true, "", ""), {}, true},
        {"the coin type not read", answer(true, "rX", "2611"),
         {"", "", false, false, false, false, exchange::kCoinTypeNotRead}, std::nullopt},
        {"the coin type not read, no address yet", answer(true, "", ""),
         {"", "", false, false, false, false, exchange::kCoinTypeNotRead}, std::nullopt},
        {"the coin type not read, the read failed", answer(false, "rX", ""),
         {"", "", false, false, false, false, kAddressNotRead}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AddressView v = addressView(c.answer, c.tagNeeded);
        EXPECT_EQ(v.address, c.view.address);
        EXPECT_EQ(v.tag, c.view.tag);
        EXPECT_EQ(v.copyAddress, c.view.copyAddress);
        EXPECT_EQ(v.copyTag, c.view.copyTag);
        EXPECT_EQ(v.tagRows, c.view.tagRows);
        EXPECT_EQ(v.askTag, c.view.askTag);
        EXPECT_EQ(v.notice, c.view.notice);
    }
    EXPECT_TRUE(addressAnswerShown("XRP", "XRP"));
    EXPECT_FALSE(addressAnswerShown("XRP", "BTC"));
    EXPECT_FALSE(addressAnswerShown("", ""));
}

TEST(FiatDepositRules, BankAccountPerCurrency) {
    ROptions o;
    o.C_Name = Encipher("Quillmont Ltd");
    o.C_Add1 = Encipher("Line 1");
    o.C_Add4 = Encipher("Line 4");
    o.EUR_IBAN = Encipher("EU-IBAN");
    o.EUR_SWIFTCODE = Encipher("EU-BIC");
    o.USD_IBAN = Encipher("US-IBAN");
    o.USD_SWIFTCODE = Encipher("US-BIC");
    const struct {
        const char *bank, *iban, *bic;
    } cases[] = {{"EUR", "EU-IBAN", "EU-BIC"}, {"usd", "US-IBAN", "US-BIC"}, {"CHF", "", ""}};
    for (const auto& c : cases) {
        const FiatAccount a = fiatAccountFor(o, c.bank);
        EXPECT_EQ(a.name, "Quillmont Ltd") << c.bank;
        EXPECT_EQ(a.add1, "Line 1");
        EXPECT_EQ(a.add4, "Line 4");
        EXPECT_EQ(a.iban, c.iban) << c.bank;
        EXPECT_EQ(a.bic, c.bic) << c.bank;
    }
}

TEST(AutotradeRules, ListsPerSelectionAndTheStoredTarget) {
    const QString tr = Encipher("true");
    const struct {
        TargetSelection sel;
        const char* bank;
        QStringList entries;
    } cases[] = {
        {TargetSelection::Recommended, "EUR", {"EUR", "USD", "ETH", "XRP", "XLM"}},
        {TargetSelection::Recommended, "USD", {"EUR", "USD", "ETH", "LTC"}},
        {TargetSelection::Recommended, "CHF", {"EUR", "USD"}},
        {TargetSelection::Withdrawable, "EUR", {"EUR", "USD", "ETH", "LTC", "XRP"}},
        {TargetSelection::All, "EUR", {"EUR", "USD", "ETH", "LTC", "XRP", "XLM"}},
    };
    for (const auto& c : cases) {
        const TargetList l = autotradeTargets(ruleDemoMarkets(), c.sel, c.bank, tr);
        EXPECT_EQ(l.entries, c.entries) << int(c.sel) << c.bank;
        EXPECT_EQ(l.currencies.Count(), l.entries.size() - 2);
    }
    const TargetList recommended = autotradeTargets(ruleDemoMarkets(), TargetSelection::Recommended, "EUR", tr);
    const TargetList withdrawable = autotradeTargets(ruleDemoMarkets(), TargetSelection::Withdrawable, "EUR", tr);
    EXPECT_EQ(storedTargetIndex(recommended.entries, "LTC"), 0);  // not listed: the first entry
    EXPECT_EQ(storedTargetIndex(withdrawable.entries, "LTC"), 3);
    EXPECT_EQ(storedTargetIndex(recommended.entries, "USD"), 1);
    EXPECT_EQ(storedTargetIndex(recommended.entries, ""), 0);
    EXPECT_EQ(storedTargetIndex(recommended.entries, "eth"), 0);  // exact comparison
    // Notices: none for the fiat entries, the market's for a market entry.
    EXPECT_EQ(targetNotices(recommended, 0), (QPair<QString, QString>{}));
    EXPECT_EQ(targetNotices(recommended, 2), (QPair<QString, QString>{"eth market", "eth wallet"}));
    EXPECT_EQ(targetNotices(recommended, 99), (QPair<QString, QString>{}));
}

TEST(MonthlyFeeRules, TheExampleBtcFeeCoinAndMissingPrices) {
    const TTickerList t = ruleTickers({{"BTC-EUR", "50000"}, {"XRP-BTC", "0.00001"}, {"BTC-USD", "40000"}});
    const struct {
        const char *coin, *bank, *fee;
        std::optional<Decimal> expected;
    } cases[] = {
        {"XRP", "EUR", "10", RD("19.92008")},
        {"xrp", "eur", "10", RD("19.92008")},    // case of coin and bank currency plays no part
        {"BTC", "EUR", "10", RD("0.0001996")},   // BTC: the first leg 10 / 50000 x 0.998
        {"btc", "EUR", "10", RD("0.0001996")},
        {"BTC", "USD", "10", RD("0.00024950")},
        {"XRP", "USD", "10", RD("24.9001")},
        {"ETH", "EUR", "10", std::nullopt},     // no ETH-BTC ticker
        {"XRP", "CHF", "10", std::nullopt},     // no BTC-CHF ticker
    };
    for (const auto& c : cases) {
        const auto r = MF_CALCULATE_Ammount(ruleFeeOptions("0.2"), c.bank, t, c.coin, RD(c.fee));
        EXPECT_EQ(r, c.expected) << c.coin << " " << c.bank;
    }
    const auto required = MF_CALCULATE_Ammount(ruleFeeOptions("0.2"), "EUR", t, "XRP", RD("10"));
    ASSERT_TRUE(required);
    EXPECT_EQ(*required * Decimal(2), RD("39.84016"));
    EXPECT_EQ(MyFloatToStr(*required * Decimal(2)), "39.84016");
    EXPECT_EQ(MF_CALCULATE_Ammount(ruleFeeOptions("0.2"), "EUR", ruleTickers({{"BTC-EUR", "0"}}), "BTC", RD("10")),
              std::nullopt);

    // A balance equal to the required amount is enough; an unknown amount never is.
    EXPECT_FALSE(feeShortfall(RD("19.92008"), RD("19.92008")));
    EXPECT_TRUE(feeShortfall(RD("19.92008"), RD("19.92007")));
    EXPECT_FALSE(feeShortfall(RD("19.92008"), RD("20")));
    EXPECT_TRUE(feeShortfall(std::nullopt, RD("1000000")));
}

TEST(AutotradeStore, BothColumnsInOneStatementAndOffClearsThem) {
    testing_support::TestDatabase fixture;
    db::Database database;
    ASSERT_TRUE(fixture.connect(database));
    const QString table = db::Schema::physicalName("Investors");
    const QString key = investor::loginKey("demo");
    ASSERT_EQ(storeAutotradeDeposit(database, table, key, "LTC", "dep-17"), AutotradeStatus::Stored);
    EXPECT_EQ(fixture.investorColumns("demo", "c130,c131"), (QStringList{Encipher("LTC"), Encipher("dep-17")}));
    ASSERT_EQ(storeAutotradeDeposit(database, table, key, "EUR", ""), AutotradeStatus::Stored);
    EXPECT_EQ(fixture.investorColumns("demo", "c130,c131"), (QStringList{Encipher("EUR"), ""}));
    ASSERT_EQ(storeAutotradeDeposit(database, table, key, "", "dep-18"), AutotradeStatus::Stored);
    EXPECT_EQ(fixture.investorColumns("demo", "c130,c131"), (QStringList{"", ""}));
    // A statement that cannot run reports it and changes nothing.
    fixture.setInvestorColumn("demo", "c130", Encipher("XRP"));
    EXPECT_EQ(storeAutotradeDeposit(database, "NoSuchTable", key, "LTC", "x"), AutotradeStatus::Failed);
    EXPECT_EQ(fixture.investorColumns("demo", "c130").value(0), Encipher("XRP"));
    database.releaseConnections();
}
