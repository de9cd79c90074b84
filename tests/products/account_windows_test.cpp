// The swap-balance, deposit-distribution and safe-box account windows read
// their own account from the sandbox exchange: the balance filters, the open
// orders with "% filled", the currency line's refusals after the connection
// monitor re-enabled the controls, and the window's Timer1 found by name.
#include "trading/free_trading_fixture.h"

#include "products/account_cards.h"
#include "products/account_crypto_card.h"
#include "products/deposit_distribution_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_window.h"
#include "shell/product_hub_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

using namespace fttest;

namespace {

const QString kSfAccount = QStringLiteral("sf-acc-5"), kSbAccount = QStringLiteral("sb-acc-3"), kDdAccount = QStringLiteral("dd-acc-4");

QStringList gridColumn(const QTableWidget* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

}  // namespace

class AccountWindows : public FreeTradingFixture {
protected:
    void SetUp() override {
        FreeTradingFixture::SetUp();
        for (const QString& key : {kSfAccount, kSbAccount, kDdAccount}) {
            ex.addAccount(key, key + QStringLiteral("-secret"),
                          {{"BTC", "0.3"}, {"LTC", "0.0000000000004"}, {"ETH", "0.000000000001"}, {"BTXCRD", "5"}});
            QJsonArray open{QJsonObject{{"market", "ETH-BTC"}, {"direction", "BUY"}, {"type", "LIMIT"}, {"quantity", "10"},
                                        {"fill", "2.5"}, {"limit", "0.0001"}, {"daysAgo", 1}},
                            QJsonObject{{"market", "LTC-BTC"}, {"direction", "SELL"}, {"type", "LIMIT"}, {"quantity", "3"},
                                        {"fill", "1"}, {"limit", "0.002"}, {"daysAgo", 2}}};
            ASSERT_EQ(ex.exchange().loadAccountState(key, QJsonObject{{"openOrders", open}}), QString());
        }
        setInvestor([](RInvestor& r) {
            auto wrap = [&](const QString& k) { return WrapKey(r.prefix, k); };
            r.AK_SF_ReadTrade = wrap(kSfAccount);
            r.SC_SF_ReadTrade = wrap(kSfAccount + QStringLiteral("-secret"));
            r.AK_SB_ReadTrade = wrap(kSbAccount);
            r.SC_SB_ReadTrade = wrap(kSbAccount + QStringLiteral("-secret"));
            r.AK_DD_ReadTrade = wrap(kDdAccount);
            r.SC_DD_ReadTrade = wrap(kDdAccount + QStringLiteral("-secret"));
        });
        sf = forms.create<TForm136>();
        sb = forms.create<TForm112>();
        dd = forms.create<TForm126>();
    }
    void TearDown() override {
        setProductAccessProvider({});
        FreeTradingFixture::TearDown();
    }
    QList<std::pair<const char*, account::AccountCards*>> all() const {
        return {{"safe box", sf->cards}, {"swap balance", sb->cards}, {"deposit distribution", dd->cards}};
    }
    TForm136* sf = nullptr;
    TForm112* sb = nullptr;
    TForm126* dd = nullptr;
};

TEST_F(AccountWindows, BalancesFollowTheFiltersAndOrdersShowTheFilledShare) {
    for (auto [name, cards] : all()) {
        SCOPED_TRACE(name);
        cards->ShowBalances();
        // 0.0000000000004 is dust, 0.000000000001 is not; the credit token never shows.
        EXPECT_EQ(gridColumn(cards->StringGrid2, 0), (QStringList{"BTC", "ETH"}));
        EXPECT_TRUE(cards->Panel24->isVisibleTo(cards->balanceCard));
        EXPECT_EQ(cards->Label11->text(), "BTC");
        cards->Edit1->setText(QStringLiteral("bt"));
        EXPECT_EQ(gridColumn(cards->StringGrid2, 0), QStringList{"BTC"});
        cards->CheckBox1->setChecked(true);
        cards->Edit1->clear();
        EXPECT_EQ(gridColumn(cards->StringGrid2, 0), (QStringList{"BTC", "ETH", "LTC"}));
        cards->Edit1->setText(QStringLiteral("zzz"));
        EXPECT_FALSE(cards->StringGrid2->isVisibleTo(cards->balanceCard));
        EXPECT_FALSE(cards->Panel24->isVisibleTo(cards->balanceCard));

        const account::ListResult orders = cards->ShowOpenOrders();
        EXPECT_TRUE(orders.ok);
        EXPECT_EQ(orders.count, 2);
        QStringList filled = gridColumn(cards->ordersGrid, 5);
        filled.sort();
        EXPECT_EQ(filled, (QStringList{"25 %", "33.33 %"}));
        EXPECT_TRUE(cards->ordersGrid->isColumnHidden(6));
        EXPECT_FALSE(gridColumn(cards->ordersGrid, 6).contains(QString()));
        // Cancel without a question: one order fewer.
        cards->ordersGrid->selectRow(0);
        cards->cancelSelectedOrder();
        EXPECT_EQ(cards->ordersGrid->rowCount(), 1);
    }
}

TEST_F(AccountWindows, RefusalsOfTheCurrencyLineSurviveTheConnectionMonitor) {
    setProductAccessProvider([] { return ProductAccess{false, false}; });
    sf->cards->ShowBalances();
    sf->EnableControls();
    EXPECT_FALSE(sf->cards->withdrawCommand->isEnabled());
    EXPECT_TRUE(sf->cards->depositCommand->isEnabled());
    EXPECT_TRUE(sf->cards->lastCheck.withdrawReasons.contains("Monthly fee is not paid"));

    setProductAccessProvider([] { return ProductAccess{true, true}; });
    for (PartnerAccountWindow* w : std::initializer_list<PartnerAccountWindow*>{sb, dd}) {
        w->cards->ShowBalances();
        w->EnableControls();
        EXPECT_FALSE(w->cards->withdrawCommand->isEnabled());
        EXPECT_FALSE(w->cards->depositCommand->isEnabled());
        EXPECT_TRUE(w->menu.noneEnabled());
    }

    // The swap-balance lock from the toolbar's request keeps Withdraw closed.
    setProductAccessProvider([] { return ProductAccess{false, true}; });
    sbreq::RRequest request;
    request.from = state.Investor.snapshot()->login;
    request.Account1_L1control = QStringLiteral("x");
    sb->currentRequest = [&request] { return request; };
    sb->cards->ShowBalances();
    sb->EnableControls();
    EXPECT_FALSE(sb->cards->states().withdraw);
    EXPECT_EQ(sb->cards->states().withdrawReason, "You confirmed request. Can not withdraw funds");
    request.Account1_L1control.clear();
    EXPECT_TRUE(sb->cards->states().deposit);
}

TEST_F(AccountWindows, WithdrawalWindowsFindTheWindowsOwnTimer) {
    for (PartnerAccountWindow* w : std::initializer_list<PartnerAccountWindow*>{sb, dd}) {
        QTimer* t = w->findChild<QTimer*>(QStringLiteral("Timer1"));
        EXPECT_EQ(t, w->Timer1);
        EXPECT_EQ(t->interval(), 60000);
        w->show();
        EXPECT_TRUE(t->isActive());
        w->close();
        EXPECT_FALSE(t->isActive());
    }
    // The safe box ticks its three boxes at opening and reloads only the active card.
    sf->show();
    EXPECT_TRUE(sf->cards->balancesAuto->isChecked() && sf->cards->depositsAuto->isChecked());
    EXPECT_TRUE(sf->cards->Timer1->isActive());
    ex.addAccount(kSfAccount, kSfAccount + QStringLiteral("-secret"), {{"BTC", "0.3"}, {"XRP", "7"}});
    sf->CardPanel1->setCurrentWidget(sf->cards->depositsCard);
    sf->cards->Timer1Timer();
    EXPECT_FALSE(gridColumn(sf->cards->StringGrid2, 0).contains("XRP"));
    sf->CardPanel1->setCurrentWidget(sf->Card1);
    sf->cards->Timer1Timer();
    EXPECT_TRUE(gridColumn(sf->cards->StringGrid2, 0).contains("XRP"));
    sf->close();
    EXPECT_FALSE(sf->cards->Timer1->isActive());
    EXPECT_FALSE(sf->cards->balancesAuto->isChecked());
}

TEST_F(AccountWindows, CryptoCardListsTheQualifyingCoinsAndShowsTheTag) {
    ex.exchange().addAddress(kDdAccount, QStringLiteral("XRP"), QStringLiteral("rDdTestAddress0001"), QStringLiteral("4113"));
    auto* crypto = dd->findChild<account::CryptoCard*>(QStringLiteral("CryptoCard"));
    ASSERT_NE(crypto, nullptr);
    const int before = testing_support::fakes().dialogs.messages().size();
    // What the currency-list worker hands over from the cached markets.
    bool ok = false;
    const QStringList coins = account::cryptoCoins(*state.DBMarketList.snapshot(), state.sc.snapshot()->TR, &ok);
    crypto->setCoins(coins, ok);
    ASSERT_GT(crypto->ComboBox1->count(), 0);
    EXPECT_EQ(crypto->ComboBox1->itemText(0), "BTC");
    EXPECT_EQ(crypto->Label37->text(), "BTC");
    // Without a qualifying market: the message and "BTC" alone.
    crypto->setCoins({QStringLiteral("BTC")}, false);
    EXPECT_EQ(crypto->ComboBox1->count(), 1);
    const auto shown = testing_support::fakes().dialogs.messages();
    ASSERT_GT(shown.size(), before);
    EXPECT_EQ(shown.last().text, account::kNoCurrencyDetails);
    // A tagged coin shows its tag row and the notice.
    crypto->setCoins({QStringLiteral("BTC"), QStringLiteral("XRP")}, true);
    crypto->ComboBox1->setCurrentIndex(1);
    crypto->ComboBox1Change();
    EXPECT_EQ(crypto->Memo2->toPlainText(), "rDdTestAddress0001");
    EXPECT_EQ(crypto->Memo3->toPlainText(), "4113");
    EXPECT_TRUE(crypto->tagRow->isVisibleTo(crypto->card));
    EXPECT_EQ(testing_support::fakes().dialogs.messages().last().text, account::kTagNotice);
    EXPECT_TRUE(crypto->Label46->text().contains("other than XRP"));
}
