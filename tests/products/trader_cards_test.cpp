// The "Trader" cards of the safe-box, swap-balance and deposit-distribution
// windows: each opens its quick-trade frame with its own pair, refuses when
// offline, unverified or (swap balance) while the investor confirmed his side
// of the swap request, and stops the frame on another card and on closing.
#include "trading/free_trading_fixture.h"

#include "products/deposit_distribution_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_window.h"
#include "trading/quick_trade_frame.h"
#include "support/window_input.h"

#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

using namespace fttest;
using testing_support::fakes;

namespace {

struct Host {
    const char* name;
    QString key;
    std::function<platform::WindowBase*(platform::Forms&)> window;
    std::function<TFrame162*(QWidget*)> frame;
    std::function<QWidget*(QWidget*)> card;
    std::function<QStackedWidget*(QWidget*)> panel;
};

// Each text serves as the sandbox account's key, and SetUp adds "-secret" to it for the secret, so
// a request signed with another window's pair shows up under a different key.
const QString kSfKey = QStringLiteral("sf-key-5"), kSbKey = QStringLiteral("sb-key-3"),
              kDdKey = QStringLiteral("dd-key-4");

} // namespace

// Puts the three windows on three accounts that differ in key and in number of open orders, so a
// frame reading the wrong account is caught by its row count as well as by the key in its
// requests.
class TraderCards : public FreeTradingFixture {
protected:
    // The base fixture comes first because the exchange, investor, forms and database used below
    // are its own. The accounts and the investor's wrapped pairs are ready before a window is
    // created.
    void SetUp() override {
        FreeTradingFixture::SetUp();
        // Counts the open orders to load: 1 for the safe box, 2 for the swap balance, 3 for the
        // deposit distribution. The orders column in cases() repeats these numbers and must change
        // with them.
        int n = 1;
        for (const QString& key : {kSfKey, kSbKey, kDdKey}) {
            ex.addAccount(key, key + QStringLiteral("-secret"), {{"BTC", "0.3"}});
            QJsonArray open;
            // The markets alternate, so the third account gets ETH-BTC, LTC-BTC and ETH-BTC again.
            for (int i = 0; i < n; ++i)
                open.append(QJsonObject{{"market", i % 2 ? "LTC-BTC" : "ETH-BTC"}, {"direction", "BUY"},
                                        {"type", "LIMIT"},       {"quantity", "1"},
                                        {"fill", "0"},           {"limit", "0.0001"},
                                        {"daysAgo", 1}});
            // An empty text means the state was loaded. A failure here is fatal to SetUp, and
            // googletest then skips the test body.
            ASSERT_EQ(ex.exchange().loadAccountState(key, QJsonObject{{"openOrders", open}}), QString());
            ++n;
        }
        setInvestor([](RInvestor& r) {
            // The pairs are wrapped with the investor's own prefix, so the record has to be loaded
            // with its prefix before this runs.
            auto wrap = [&](const QString& k) { return WrapKey(r.prefix, k); };
            r.AK_SF_ReadTrade = wrap(kSfKey);
            r.SC_SF_ReadTrade = wrap(kSfKey + QStringLiteral("-secret"));
            r.AK_SB_ReadTrade = wrap(kSbKey);
            r.SC_SB_ReadTrade = wrap(kSbKey + QStringLiteral("-secret"));
            r.AK_DD_ReadTrade = wrap(kDdKey);
            r.SC_DD_ReadTrade = wrap(kDdKey + QStringLiteral("-secret"));
        });
        sf = forms.create<TForm136>();
        sb = forms.create<TForm112>();
        dd = forms.create<TForm126>();
        for (TFrame162* f : {sf->Frame1571, sb->Frame1591, dd->Frame1601}) f->setEnvironment(&forms, &database);
    }
    // One window with the parts a test drives. The pointers are borrowed from the window, and key
    // and orders are what its account must show.
    struct Case {
        const char* name;
        platform::WindowBase* window;
        TFrame162* frame;
        QWidget* card;
        QStackedWidget* panel;
        platform::ClickLabel* trader;
        platform::ClickLabel* balance;
        QString key;
        int orders;
    };
    // Reads the window pointers, so it can be called only once SetUp has created them.
    QList<Case> cases() const {
        return {{"safe box", sf, sf->Frame1571, sf->Card7, sf->CardPanel1, sf->menu.find("Trader").caption,
                 sf->menu.find("Balance").caption, kSfKey, 1},
                {"swap balance", sb, sb->Frame1591, sb->Card1, sb->CardPanel1, sb->menu.find("Trader").caption,
                 sb->menu.find("Balance").caption, kSbKey, 2},
                {"deposit distribution", dd, dd->Frame1601, dd->Card1, dd->CardPanel1, dd->menu.find("Trader").caption,
                 dd->menu.find("Balance").caption, kDdKey, 3}};
    }

    TForm136* sf = nullptr;
    TForm112* sb = nullptr;
    TForm126* dd = nullptr;
};

TEST_F(TraderCards, EachHostOpensItsFrameWithItsOwnPair) {
    for (const Case& c : cases()) {
        c.window->show();
        landed();  // the reads of the window before it have reached the exchange
        // Marks where this window's own requests start; the key check below must not see those of
        // the window tested before it.
        const int before = int(ex.requests().size());
        c.trader->click();
        EXPECT_EQ(c.panel->currentWidget(), c.card) << c.name;
        EXPECT_TRUE(c.frame->Timer1->isActive()) << c.name;
        landed();
        EXPECT_EQ(c.frame->StringGrid1->rowCount(), c.orders) << c.name;
        const auto requests = ex.requests().mid(before);
        // Requests without a checked signature carry no key worth comparing, so only signed ones
        // are held against this window's account.
        for (const auto& r : requests)
            if (r.signatureChecked) EXPECT_EQ(QString::fromLatin1(r.header("Api-Key")), c.key) << c.name;
        // Cancel the first order of this account.
        c.frame->StringGrid1->setCurrentCell(0, 0);
        testing_support::handled([&] { return c.frame->CancelSelected(); });
        landed();
        // The exchange itself is asked, not the grid. The safe box goes from 1 order to 0, the
        // swap balance from 2 to 1, the deposit distribution from 3 to 2.
        EXPECT_EQ(ex.exchange().openOrders(c.key).size(), c.orders - 1) << c.name;
        // Another card stops the frame; so does closing the window.
        c.balance->click();
        EXPECT_FALSE(c.frame->Timer1->isActive()) << c.name;
        EXPECT_FALSE(c.frame->Timer2->isActive()) << c.name;
        // The frame is started again so that closing has a running timer to stop; otherwise the
        // checks after close() would pass on the stop made by the Balance card.
        c.trader->click();
        EXPECT_TRUE(c.frame->Timer2->isActive()) << c.name;
        c.window->close();
        EXPECT_FALSE(c.frame->Timer1->isActive()) << c.name;
        EXPECT_FALSE(c.frame->Timer2->isActive()) << c.name;
    }
    EXPECT_EQ(sf->Frame1571->Priznak_Glob, QStringLiteral("form136"));
    EXPECT_EQ(sb->Frame1591->Priznak_Glob, QStringLiteral("form112"));
    EXPECT_EQ(dd->Frame1601->Priznak_Glob, QStringLiteral("form126"));
    EXPECT_TRUE(logged.contains(QStringLiteral("Swap balance - Trader card active")));
    EXPECT_TRUE(logged.contains(QStringLiteral("Deposit distribution - Trader card active")));
}

// Walks through the three refusals in turn, changing one condition at a time: no connection, the
// investor's own confirmation, and a missing verification.
TEST_F(TraderCards, OfflineUnverifiedAndTheSwapGateRefuse) {
    fakes().internet.setOnline(false);
    for (const Case& c : cases()) {
        c.trader->click();
        EXPECT_NE(c.panel->currentWidget(), c.card) << c.name;
    }
    // Being offline refuses silently: the card stays behind and no message box appears.
    EXPECT_TRUE(fakes().dialogs.texts().isEmpty());
    fakes().internet.setOnline(true);

    sbreq::RRequest request;
    // Naming the investor in from makes him the requesting side, so Account1_L1control is his own
    // confirmation and Account2_L2control is the partner's.
    request.from = state.Investor.snapshot()->login;
    request.Account1_L1control = QStringLiteral("confirmed");
    // The request is captured by reference, so the edits further down are seen the next time the
    // window asks for it.
    sb->currentRequest = [&request] { return request; };
    // The card (a card change, reading nothing) is judged by the request as
    // the window's opening read it (and each balances read after it).
    sb->show();
    sb->menu.find("Trader").caption->click();
    EXPECT_NE(sb->CardPanel1->currentWidget(), sb->Card1);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("You confirmed request. Can not trade funds")});
    // The partner's confirmation alone does not block the investor's side.
    request.Account1_L1control.clear();
    request.Account2_L2control = QStringLiteral("confirmed");
    // Changing the request is not enough, since the card is judged by what the opening read.
    // Closing and showing the window again makes it read the cleared confirmation.
    sb->close();
    sb->show();
    sb->menu.find("Trader").caption->click();
    EXPECT_EQ(sb->CardPanel1->currentWidget(), sb->Card1);
    sb->close();
    // At this point "someone" is on neither side of the request, so the partner's confirmation is
    // not his. Once too names him, the same Account2_L2control counts as his own and the answer
    // turns true.
    EXPECT_TRUE(swapSideConfirmed(request, QStringLiteral("someone")) == false);
    request.too = QStringLiteral("someone");
    EXPECT_TRUE(swapSideConfirmed(request, QStringLiteral("someone")));

    fakes().dialogs.clear();
    setInvestor([](RInvestor& r) { r.IsVerified.clear(); });
    dd->menu.find("Trader").caption->click();
    EXPECT_NE(dd->CardPanel1->currentWidget(), dd->Card1);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Your account is not verificated. Can not continue.")});
}

// An unpaid fee found while the Trader card is open has to take the user back to the balance card,
// not just stop the frame.
TEST_F(TraderCards, SafeBoxStopsOnAnUnpaidFeeWithItsBalanceCard) {
    sf->menu.find("Trader").caption->click();
    ASSERT_EQ(sf->CardPanel1->currentWidget(), sf->Card7);
    setInvestor([](RInvestor& r) { r.CA_IsFeePaid = QStringLiteral("false"); });
    fakes().dialogs.clear();
    // The tick is called by hand, so the test does not wait for the timer to fire.
    testing_support::handled([&] { return sf->Frame1571->Timer2Timer(); });
    EXPECT_EQ(sf->CardPanel1->currentWidget(), sf->Card1);
    // These are the timers of the safe-box window itself, not the ones in Frame1571.
    EXPECT_FALSE(sf->Timer1->isActive());
    EXPECT_FALSE(sf->Timer2->isActive());
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Monthly fee not paid")});
}
