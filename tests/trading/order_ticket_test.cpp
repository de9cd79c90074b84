// The order ticket of the free-trading window against the sandbox exchange:
// the TRADE state, percentages, TRADE's checks in order, and the orders the
// SELL and BUY windows send, with the pop-up or the refusal after them.
#include "free_trading_fixture.h"

#include "trading/order_progress_window.h"
#include "trading/order_window.h"
#include "support/window_input.h"

#include <QCloseEvent>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace fttest;
using testing_support::fakes;
using trading::ticket::Side;

namespace {

Decimal dec(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }

QJsonObject bodyOf(const testing_support::SandboxRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

} // namespace

class OrderTicketTest : public FreeTradingFixture {
protected:
    void SetUp() override {
        FreeTradingFixture::SetUp();
        state.Options.update([](ROptions& o) {
            o.TradeTimeLock = 30;
            o.MaxAmountOfLimitOrders = 2;
        });
        setInvestor([](RInvestor& r) { r.TradeTimeStamp = fakes().clock.read().later(-3600000); });
        installModalHandler();
        showWindow();
        ASSERT_TRUE(select(QStringLiteral("ETH")));
    }
    // Modal windows run as the investor sees them: the order window sends on
    // its first tick and closes on the next; the pop-up is only recorded.
    void installModalHandler() {
        fakes().dialogs.setModalHandler([this](QDialog* d) {
            modals << d->objectName();
            if (auto* w = qobject_cast<OrderWindow*>(d)) {
                testing_support::asOpening([&] { return w->FormShow(); });
                QCloseEvent early;
                QCoreApplication::sendEvent(w, &early);
                closedEarly = closedEarly || early.isAccepted();
                const int before = requestsTo(QStringLiteral("orders/open"));
                testing_support::handled([&] { return w->Timer1Timer(); });
                landed();  // the lists' refresh reads off the window thread
                refreshedAtClose = requestsTo(QStringLiteral("orders/open")) > before;
                closedAtTick = w->ClosePriznak && w->result() == QDialog::Accepted;
            }
            if (auto* p = qobject_cast<TForm107*>(d)) popupText = p->Label2->text();
            return int(QDialog::Accepted);
        });
    }
    void clearMessagesOnly() {
        fakes().dialogs.clear();
        installModalHandler();
    }
    OrderTicket* ticket() const { return ft->Ticket; }
    QList<testing_support::SandboxRequest> orderPosts() const {
        QList<testing_support::SandboxRequest> out;
        for (const auto& r : ex.requests())
            if (r.method == "POST" && r.path == ex.path(QStringLiteral("orders"))) out << r;
        return out;
    }
    QStringList shownTexts() const {
        QStringList out;
        for (const auto& m : fakes().dialogs.messages()) out << m.text;
        return out;
    }
    void enterQuantity(Side side, const char* quantity) {
        if (side == Side::Buy) ticket()->Set_BUY();
        else ticket()->Set_SELL();
        ticket()->setAmount(dec(quantity));
    }

    // TRADE; the balances an order moved are read again before the next step
    // (the desk marks them and reads them at once: until they answer the
    // ticket refuses what it would compute from them).
    void trade() {
        testing_support::handled([&] { return ft->Label38Click(); });
        landed();
    }

    bool closedEarly = false, refreshedAtClose = false, closedAtTick = false;
    QString popupText;
};

TEST_F(OrderTicketTest, EachSideAndTypeSendsExactlyOneValidOrder) {
    struct Case {
        Side side;
        bool limit;
        const char* quantity;
        const char* price;
    };
    const Case cases[] = {{Side::Buy, false, "0.05", nullptr},
                          {Side::Sell, false, "0.05", nullptr},
                          {Side::Buy, true, "0.05", "0.0000012"},
                          {Side::Sell, true, "0.05", "0.5"}};
    for (const Case& c : cases) {
        enterQuantity(c.side, c.quantity);
        if (c.limit) {
            ticket()->Set_LIMIT();
            ticket()->setLimitPrice(dec(c.price));
        } else {
            ticket()->Set_MARKET();
        }
        const int before = int(orderPosts().size());
        ft->OrdersPages->setCurrentIndex(0);  // the open orders are the active list
        closedEarly = refreshedAtClose = closedAtTick = false;
        popupText.clear();
        clearMessagesOnly();
        trade();
        const auto posts = orderPosts();
        ASSERT_EQ(posts.size(), before + 1);
        const auto& r = posts.last();
        EXPECT_TRUE(r.signatureValid);
        EXPECT_EQ(r.status, 201) << r.body.constData();
        const QJsonObject body = bodyOf(r);
        EXPECT_EQ(body.value(QStringLiteral("marketSymbol")).toString(), QStringLiteral("ETH-BTC"));
        EXPECT_EQ(body.value(QStringLiteral("direction")).toString(), c.side == Side::Buy ? "BUY" : "SELL");
        EXPECT_EQ(body.value(QStringLiteral("quantity")).toString(), QStringLiteral("0.05"));
        EXPECT_EQ(body.value(QStringLiteral("type")).toString(), c.limit ? "LIMIT" : "MARKET");
        EXPECT_EQ(body.value(QStringLiteral("useAwards")).toString(), QStringLiteral("False"));
        EXPECT_EQ(body.contains(QStringLiteral("limit")), c.limit);
        if (c.limit) EXPECT_EQ(body.value(QStringLiteral("limit")).toString(), QString::fromLatin1(c.price));
        EXPECT_EQ(body.value(QStringLiteral("timeInForce")).toString(),
                  c.limit ? QStringLiteral("GOOD_TIL_CANCELLED") : QStringLiteral("IMMEDIATE_OR_CANCEL"));
        EXPECT_FALSE(closedEarly);
        EXPECT_TRUE(closedAtTick);
        EXPECT_TRUE(refreshedAtClose);
        // A market order fills; a limit order away from the book rests on it.
        EXPECT_EQ(popupText, c.limit ? QStringLiteral("waiting to be filled")
                             : c.side == Side::Buy ? QStringLiteral("bought")
                                                   : QStringLiteral("sold"));
        EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
        // The amount goes back to 0 and TRADE with it.
        EXPECT_TRUE(ticket()->amount().isZero());
        EXPECT_FALSE(ticket()->trade.isEnabled());
    }
    EXPECT_TRUE(logged.contains(QStringLiteral("Free trading - Trade command")));
}

// The investor's own clicks and keys: a committed amount (Enter) typed over
// without Enter, and a typed limit price, reach the exchange as typed.
TEST_F(OrderTicketTest, TypedValuesAreTheValuesSentWithoutEnter) {
    struct Case {
        const char* coin;
        Side side;
        const char* limit;  // typed limit price (nullptr: MARKET)
        const char* committed;
        const char* typed;
    };
    const Case cases[] = {
        {"ETH", Side::Buy, "0.0000012", "0.05", "0.02"},
        {"ETH", Side::Sell, nullptr, "0.05", "0.02"},
        {"ADA", Side::Sell, "0.0000031", "30", "25.5"},
    };
    auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
    auto type = [&](QLineEdit* box, const char* text, bool enter) {
        click(box);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(text));
        if (enter) QTest::keyClick(box, Qt::Key_Return);
    };
    QTabBar* ticketTabs = ticket()->Pages->tabBar();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.coin) + (c.limit ? " limit" : " market"));
        const int row = coins().indexOf(QString::fromLatin1(c.coin));
        ASSERT_GE(row, 0);
        ft->ControlList1->scrollToItem(ft->ControlList1->item(row));
        QTest::mouseClick(ft->ControlList1->viewport(), Qt::LeftButton, {},
                          ft->ControlList1->visualItemRect(ft->ControlList1->item(row)).center());
        ASSERT_EQ(ft->Label1->text(), QString::fromLatin1(c.coin) + QStringLiteral("-BTC"));
        click(c.side == Side::Buy ? ticket()->buy.caption : ticket()->sell.caption);
        QTest::mouseClick(ticketTabs, Qt::LeftButton, {}, ticketTabs->tabRect(1).center());
        click(c.limit ? ticket()->limit.caption : ticket()->market.caption);
        QTest::mouseClick(ticketTabs, Qt::LeftButton, {}, ticketTabs->tabRect(0).center());
        type(ticket()->NumberBox2, c.committed, true);
        if (c.limit) type(ticket()->NumberBox1, "0.5", true);
        type(ticket()->NumberBox2, c.typed, false);
        if (c.limit) type(ticket()->NumberBox1, c.limit, false);
        const int before = int(orderPosts().size());
        clearMessagesOnly();
        click(ticket()->trade.caption);
        const auto posts = orderPosts();
        ASSERT_EQ(posts.size(), before + 1) << shownTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(posts.last().signatureValid);
        EXPECT_EQ(posts.last().status, 201) << posts.last().body.constData();
        const QJsonObject body = bodyOf(posts.last());
        EXPECT_EQ(body.value(QStringLiteral("marketSymbol")).toString(), QString::fromLatin1(c.coin) + QStringLiteral("-BTC"));
        EXPECT_EQ(body.value(QStringLiteral("direction")).toString(), c.side == Side::Buy ? "BUY" : "SELL");
        EXPECT_EQ(body.value(QStringLiteral("quantity")).toString(), QString::fromLatin1(c.typed));
        EXPECT_EQ(body.value(QStringLiteral("type")).toString(), c.limit ? "LIMIT" : "MARKET");
        EXPECT_EQ(body.value(QStringLiteral("limit")).toString(), c.limit ? QString::fromLatin1(c.limit) : QString());
    }
}

// The whole coin balance clicked (a share of it) above the balance cut to 8
// decimals is sent as that cut; a quantity typed above the balance is refused
// with its reason, never cut to the balance.
TEST_F(OrderTicketTest, ASellOfTheWholeBalanceIsCutATypedOneAboveItRefused) {
    ex.exchange().setBalance(kFtKey, QStringLiteral("ETH"), dec("0.123456789"), dec("0.123456789"));
    ticket()->Set_MARKET();
    ticket()->Set_SELL();
    ASSERT_TRUE(select(QStringLiteral("ETH")));  // the coin's balance read anew
    testing_support::handled([&] { return ticket()->Label45Click(); });
    EXPECT_EQ(ticket()->amount(), dec("0.123456789"));
    EXPECT_EQ(ticket()->planTerms().basis, trading::ticket::PlanBasis::CutToBalance);
    trade();
    ASSERT_EQ(orderPosts().size(), 1);
    EXPECT_EQ(bodyOf(orderPosts().last()).value(QStringLiteral("quantity")).toString(), QStringLiteral("0.12345678"));
    EXPECT_EQ(orderPosts().last().status, 201);
    EXPECT_EQ(popupText, QStringLiteral("sold"));

    clearMessagesOnly();
    popupText.clear();
    ex.exchange().setBalance(kFtKey, QStringLiteral("ETH"), dec("0.5"), dec("0.5"));
    enterQuantity(Side::Sell, "0.6");
    EXPECT_EQ(ticket()->planTerms().basis, trading::ticket::PlanBasis::AsShown);
    trade();
    EXPECT_EQ(orderPosts().size(), 1) << "a typed quantity above the balance was sent";
    EXPECT_EQ(shownTexts(), QStringList{*trading::ticket::sellAboveBalance(QStringLiteral("0.6"), QStringLiteral("ETH"), dec("0.5"))});
    EXPECT_TRUE(popupText.isEmpty());
}

// The SELL window's own read of the balance, failing, is no balance of 0: the
// order is not cut to nothing but sent as planned.
TEST_F(OrderTicketTest, ASellWhoseBalanceCannotBeReadIsNotCutToZero) {
    enterQuantity(Side::Sell, "0.2");
    ticket()->Set_MARKET();
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("balances")), fails);
    trade();
    ex.clearTraps();
    ASSERT_EQ(orderPosts().size(), 1) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(bodyOf(orderPosts().last()).value(QStringLiteral("quantity")).toString(), QStringLiteral("0.2"));
    EXPECT_EQ(orderPosts().last().status, 201);
}

TEST_F(OrderTicketTest, ARefusedOrderGivesTheErrorBoxNeverThePopup) {
    // The exchange refuses it (the ticket's own minimum lets it go: the desk
    // refuses a quantity below the market's minimum itself).
    ex.setTrap(ex.path(QStringLiteral("orders")), sandbox::Trap::answer(400, R"({"code":"MIN_TRADE_REQUIREMENT_NOT_MET"})"));
    enterQuantity(Side::Buy, "0.05");
    ticket()->Set_MARKET();
    trade();
    ASSERT_EQ(orderPosts().size(), 1);
    EXPECT_EQ(orderPosts().last().status, 400);
    EXPECT_FALSE(modals.contains(QStringLiteral("Form107")));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Order was not accepted by the exchange (MIN_TRADE_REQUIREMENT_NOT_MET)")));

    clearMessagesOnly();
    ex.setTrap(ex.path(QStringLiteral("orders")), sandbox::Trap::answer(403, R"({"code":"ACCOUNT_DISABLED"})"));
    enterQuantity(Side::Buy, "0.05");
    trade();
    EXPECT_TRUE(popupText.isEmpty());
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Order was not accepted by the exchange (ACCOUNT_DISABLED)")});
}

// The BUY window's showing is ended from outside after its order went out,
// before its closing tick (as the end of a session ends a modal run). The
// next TRADE sends its own order, and what the investor is told is what that
// order did, never the earlier showing's.
TEST_F(OrderTicketTest, AShowingEndedBeforeItsCloseLeavesNothingToTheNextOrder) {
    QStringList sentIds;
    bool endFromOutside = true;
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        modals << d->objectName();
        if (auto* w = qobject_cast<OrderWindow*>(d)) {
            w->show();
            if (endFromOutside) {
                EXPECT_TRUE(waitUntil([w] { return w->sent(); }, 10000));
                sentIds << w->placedOrder().ID;
                w->done(QDialog::Rejected);
                return int(QDialog::Rejected);
            }
            EXPECT_TRUE(waitUntil([w] { return !w->isVisible(); }, 10000));
            sentIds << w->placedOrder().ID;
            return w->result();
        }
        if (auto* p = qobject_cast<TForm107*>(d)) popupText = p->Label2->text();
        return int(QDialog::Accepted);
    });
    ticket()->Set_MARKET();
    enterQuantity(Side::Buy, "0.05");
    trade();
    ASSERT_EQ(orderPosts().size(), 1);

    endFromOutside = false;
    popupText.clear();
    enterQuantity(Side::Buy, "0.07");
    trade();
    const auto posts = orderPosts();
    ASSERT_EQ(posts.size(), 2) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(bodyOf(posts[1]).value(QStringLiteral("quantity")).toString(), QStringLiteral("0.07"));
    ASSERT_EQ(sentIds.size(), 2);
    EXPECT_FALSE(sentIds[1].isEmpty());
    EXPECT_NE(sentIds[1], sentIds[0]);
    EXPECT_EQ(popupText, QStringLiteral("bought"));
}

// The BUY window's showing is ended from outside while its first event pass
// runs, before its order leaves (as the end of a session ends a modal run):
// no order goes out, and the investor reads that none was sent.
TEST_F(OrderTicketTest, AShowingEndedBeforeItsOrderLeavesSendsNothing) {
    bool inFirstPass = false;
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        modals << d->objectName();
        if (auto* w = qobject_cast<OrderWindow*>(d)) {
            w->show();
            // Posted after the showing's own start: it runs in the first event
            // pass of that start, which has begun the showing (not closable).
            QTimer::singleShot(0, w, [w, &inFirstPass] {
                inFirstPass = !w->ClosePriznak;
                w->done(QDialog::Rejected);
            });
            // The pass runs inside the showing's start, which has returned once the window is hidden.
            EXPECT_TRUE(waitUntil([w] { return !w->isVisible(); }, 10000));
            EXPECT_FALSE(w->sent());
            return w->result();
        }
        if (auto* p = qobject_cast<TForm107*>(d)) popupText = p->Label2->text();
        return int(QDialog::Accepted);
    });
    ticket()->Set_MARKET();
    enterQuantity(Side::Buy, "0.05");
    trade();
    EXPECT_TRUE(inFirstPass) << "the showing ended before its first event pass";
    EXPECT_TRUE(orderPosts().isEmpty()) << orderPosts().size() << " order(s) sent";
    EXPECT_TRUE(popupText.isEmpty());
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Order was not sent to the exchange")});
}

TEST_F(OrderTicketTest, TradeChecksTheLockTheConnectionTheQuantityAndTheOpenOrders) {
    enterQuantity(Side::Buy, "0.05");
    // Exactly the lock: refused; one second later: accepted.
    setInvestor([](RInvestor& r) { r.TradeTimeStamp = fakes().clock.read().later(-30000); });
    trade();
    EXPECT_EQ(shownTexts(), QStringList{trading::ticket::tradeTimeLockMessage(30)});
    EXPECT_TRUE(orderPosts().isEmpty());
    setInvestor([](RInvestor& r) { r.TradeTimeStamp = fakes().clock.read().later(-31000); });
    clearMessagesOnly();
    trade();
    EXPECT_EQ(orderPosts().size(), 1);

    // Offline.
    clearMessagesOnly();
    enterQuantity(Side::Buy, "0.05");
    fakes().internet.setOnline(false);
    trade();
    fakes().internet.setOnline(true);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Internet connection failed. Can not place order")});

    // An amount that gives no quantity has nothing to send, and says so.
    clearMessagesOnly();
    ticket()->setAmount(Decimal());
    trade();
    EXPECT_EQ(shownTexts(), QStringList{trading::ticket::kNoQuantityText});
    EXPECT_EQ(orderPosts().size(), 1);

    // ETH-BTC holds one open order at start, the LIMIT BUY below adds a second:
    // with a maximum of 1, one passes, two refuse.
    state.Options.update([](ROptions& o) { o.MaxAmountOfLimitOrders = 1; });
    enterQuantity(Side::Buy, "0.05");
    ticket()->Set_LIMIT();
    ticket()->setLimitPrice(dec("0.0001"));
    trade();
    EXPECT_EQ(orderPosts().size(), 2);
    enterQuantity(Side::Buy, "0.05");
    trade();
    EXPECT_EQ(orderPosts().size(), 2);
    EXPECT_EQ(shownTexts().last(), trading::ticket::openOrderLimitMessage(1));
    // Other markets do not count.
    ASSERT_TRUE(select(QStringLiteral("ADA")));
    enterQuantity(Side::Buy, "30");
    ticket()->Set_MARKET();
    trade();
    EXPECT_EQ(orderPosts().size(), 3);
}

TEST_F(OrderTicketTest, FeeGateAndPercentages) {
    // Unpaid fee on the fee coin's market: TRADE enabled at quantity 0, and TRADE says there is nothing to send.
    state.Options.update([](ROptions& o) { o.FeeCurrency = Encipher(QStringLiteral("ADA")); });
    setInvestor([](RInvestor& r) { r.CA_IsFeePaid = QStringLiteral("false"); });
    ASSERT_TRUE(select(QStringLiteral("ADA")));
    ticket()->Set_BUY();
    EXPECT_TRUE(ticket()->trade.isEnabled());
    EXPECT_FALSE(ticket()->Image11->isHidden());
    clearMessagesOnly();
    trade();
    EXPECT_EQ(shownTexts(), QStringList{trading::ticket::kNoQuantityText});
    EXPECT_TRUE(orderPosts().isEmpty());
    testing_support::handled([&] { return ticket()->Image11Click(); });
    EXPECT_EQ(shownTexts().last(), QStringLiteral("Monthly fee is not paid. Trading is limited only on SELL orders and BUY ADA"));

    // 100 % of the BTC balance (0.75) for "Total plus fee": the balance the
    // ticket holds from the desk's reads; neither click reads one.
    ticket()->switchMode();
    EXPECT_EQ(ticket()->Label89->text(), QStringLiteral("Total plus fee"));
    EXPECT_EQ(ticket()->Label34->text(), QStringLiteral("BTC"));
    landed();
    const int before = requestsTo(QStringLiteral("balances"));
    ticket()->percentButtonClick(100);
    EXPECT_EQ(requestsTo(QStringLiteral("balances")), before);
    EXPECT_EQ(ticket()->amount(), dec("0.74999999"));
    ticket()->percentButtonClick(100);
    EXPECT_EQ(requestsTo(QStringLiteral("balances")), before);
    // The limit price never steps below 0.00000001.
    ticket()->setLimitPrice(dec("0.00000001"));
    testing_support::handled([&] { return ticket()->Label49Click(); });
    EXPECT_EQ(ticket()->limitPrice(), dec("0.00000001"));
}

TEST(OrderProgressPopup, RunsDownFromFiveAndClosesOnTheSixthTick) {
    TForm107 popup;
    EXPECT_EQ(popup.Label1->text(), QStringLiteral("Cryptocurrency"));
    testing_support::asOpening([&] { return popup.FormShow(); });
    EXPECT_TRUE(popup.Timer1->isActive());
    for (int tick = 1; tick <= 5; ++tick) {
        testing_support::handled([&] { return popup.Timer1Timer(); });
        EXPECT_EQ(popup.ProgressBar1->value(), 5 - tick);
    }
    testing_support::handled([&] { return popup.Timer1Timer(); });
    EXPECT_FALSE(popup.Timer1->isActive());
    EXPECT_EQ(popup.ProgressBar1->value(), 5);
    EXPECT_EQ(popup.result(), int(QDialog::Accepted));
}
