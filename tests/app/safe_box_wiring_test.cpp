// The safe box's Monthly fee card: the consumer account's card and
// conversion, reached through the composition root and run by the safe box's
// own worker 51 with the consumer account's pair.
#include "app/safe_box_wiring.h"

#include "consumer_account/monthly_fee_card.h"
#include "consumer_account/deposit_rules.h"
#include "exchange/exchange_caches.h"
#include "products/safe_box_window.h"
#include "trading/free_trading_fixture.h"
#include "support/window_input.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

using namespace fttest;

namespace {
const QString kCaKey = QStringLiteral("ca-fee-key"), kCaSecret = QStringLiteral("ca-fee-secret");
}

// Fixture for a consumer account holding XRP that owes a monthly fee of 10 EUR. SetUp() puts
// balance, options and prices in place before the form exists. A check runs on a worker, so a test
// starts one through the form and reads the labels only after checked() returns true.
class SafeBoxMonthlyFee : public FreeTradingFixture {
protected:
    void SetUp() override {
        FreeTradingFixture::SetUp();
        previousReload = consumer_account::MonthlyFeeCard::settingsReload();
        // The reload hook is shared beyond this fixture, so it is saved above and put back in
        // TearDown(). The empty one keeps a reload from replacing the options set below.
        consumer_account::MonthlyFeeCard::settingsReload() = [](ProgramState&, db::Database&) {};
        // 19.9 is chosen to fall just 0.000125 short of the 19.900125 XRP that the options and
        // prices below lead to.
        ex.addAccount(kCaKey, kCaSecret, {{"XRP", "19.9"}});
        setInvestor([](RInvestor& r) {
            r.AK_CA_ReadTrade = WrapKey(r.prefix, kCaKey);
            r.SC_CA_ReadTrade = WrapKey(r.prefix, kCaSecret);
        });
        state.Options.update([](ROptions& o) {
            o.FeeCurrency = Encipher(QStringLiteral("XRP"));
            o.CA_FeeQuantity = Encipher(QStringLiteral("10"));
            // A percentage: 0.25 leaves a factor of 0.9975 on each of the two conversions.
            o.BTFee = Encipher(QStringLiteral("0.25"));
        });
        ex.exchange().setTicker("BTC-EUR", Decimal(1), Decimal(1), *Decimal::parse(u"50000"));
        ex.exchange().setTicker("XRP-BTC", Decimal(1), Decimal(1), *Decimal::parse(u"0.00001"));
        // Copies the exchange's prices into the caches, so it must follow setTicker().
        exchange::RefreshTickers(caches);
        wireSafeBoxWindow(forms, database);
        sf = forms.create<TForm136>();
    }
    void TearDown() override {
        // Workers get up to 10 seconds to end first, because a running check could still use the
        // hooks undone below.
        waitUntil([this] { return state.PocetVlaken.load() == 0; }, 10000);
        setMonthlyFeeCardFactory({});
        consumer_account::MonthlyFeeCard::settingsReload() = previousReload;
        FreeTradingFixture::TearDown();
    }
    consumer_account::MonthlyFeeCard* card() const { return sf->findChild<consumer_account::MonthlyFeeCard*>(); }
    bool checked() {
        return waitUntil(
            [this] {
                // Looked up again on each poll, as findChild() gives null until the card exists.
                auto* m = card();
                return m && state.PocetVlaken.load() == 0 && m->checksFinished() == m->checksStarted();
            },
            20000);
    }
    std::function<void(ProgramState&, db::Database&)> previousReload;
    TForm136* sf = nullptr;
};

TEST_F(SafeBoxMonthlyFee, TheWorkedExampleShowsTheShortfallAndTheAddress) {
    ex.exchange().addAddress(kCaKey, QStringLiteral("XRP"), QStringLiteral("rCaFeeAddress"), QStringLiteral("7"));
    testing_support::handled([&] { return sf->Label159Click(); });
    EXPECT_EQ(sf->CardPanel1->currentWidget(), sf->Card6);
    ASSERT_TRUE(checked());
    auto* m = card();
    EXPECT_EQ(m->Label195->text(), "10 EUR");
    EXPECT_EQ(m->Label200->text(), "19.9 XRP");
    // 10 / 50 000 x 0.9975 = 0.0001995 BTC; x 0.9975 / 0.00001 = 19.900125 XRP, twice recommended.
    EXPECT_EQ(m->Label202->text(), "39.80025 XRP");
    EXPECT_FALSE(m->Label203->isHidden());  // 19.9 is short of 19.900125
    EXPECT_EQ(m->Edit17->text(), "rCaFeeAddress");
    EXPECT_EQ(m->Edit18->text(), "7");

    // Enough of the fee coin: no shortfall, no address.
    ex.exchange().setBalance(kCaKey, QStringLiteral("XRP"), Decimal(20), Decimal(20));
    // The new check reads the balance just set. 20 XRP covers the 19.900125 needed though not the
    // 39.80025 recommended, so the shortfall is judged by the single amount.
    sf->MonthlyFee();
    ASSERT_TRUE(checked());
    EXPECT_TRUE(m->Label203->isHidden());
    EXPECT_TRUE(m->Edit17->isHidden());
}

TEST_F(SafeBoxMonthlyFee, AMissingTickerCannotBeComputedAndAMissingAddressIsGeneratedOnce) {
    ex.exchange().setTicker("BTC-EUR", Decimal(0), Decimal(0), Decimal(0));
    // Without this the caches would keep the 50000 loaded in SetUp().
    exchange::RefreshTickers(caches);
    // A hover preloads the card; the click that follows only switches to it.
    sf->hoverEntry(QStringLiteral("Monthly fee"));
    EXPECT_TRUE(sf->MonthlyFeeEnter);
    ASSERT_TRUE(checked());
    // Taken once the hover's check has finished, so a check started by the click would raise the
    // count.
    const int started = card()->checksStarted();
    testing_support::handled([&] { return sf->Label159Click(); });
    EXPECT_EQ(card()->checksStarted(), started);
    auto* m = card();
    EXPECT_EQ(m->Label202->text(), consumer_account::kCannotCompute);
    EXPECT_FALSE(m->Label203->isHidden());
    // This test registers no address beforehand, so any text here comes from the check itself.
    EXPECT_FALSE(m->Edit17->text().isEmpty());  // generated, the bounded wait ended with it
}
