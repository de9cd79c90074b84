// An order whose answer is lost, on the two desks an investor trades from:
// the order ticket of free trading and the quick-trade frame of the consumer
// account's Trader card, each driven as the demo investor does (the market
// clicked in the list, the side, the amount typed, TRADE). The exchange
// places and fills the order, then answers after the client's time limit or
// with an error status, while the account's order lists cannot be read.
//
// The investor reads the order as sent and where to see it, never a refusal,
// and no pop-up. The next TRADE on that market asks first, naming the earlier
// order as it is then: No sends nothing; once the lists can be read again the
// earlier order is found and named as placed, and Yes sends the new one.
#include "journeys_fixture.h"

#include "consumer_account/consumer_account_gates.h"
#include "consumer_account/consumer_account_window.h"
#include "shell/product_menu_windows.h"
#include "support/guard.h"
#include "trading/free_trading_window.h"
#include "trading/order_outcome.h"
#include "trading/order_ticket.h"
#include "trading/quick_trade_frame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>

namespace apptest {
namespace {

using testing_support::SandboxTrap;

// The client's time limit of an exchange call, and an answer that comes
// well after it: far enough apart that a loaded or sanitizer-built run still
// answers an undelayed request within the limit.
int timeLimitMs() { return 1500 * std::max(1, testing_support::stepLimitMs() / 40000); }

class OrderOutcomes : public Journeys {
protected:
    OrderOutcomes() { configChanges.insert(QStringLiteral("exchange/timeout_ms"), QString::number(timeLimitMs())); }

    // The order windows send when they show and close themselves three
    // seconds later.
    void orderWindowsCloseThemselves() {
        for (const char* name : {"Form78", "Form79"})
            onModal[QString::fromLatin1(name)] = [](QDialog* d) {
                EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 10000 + 4 * timeLimitMs()));
                return int(QDialog::Accepted);
            };
    }
    // Clicks the market of `coin` against BTC in a desk's market list.
    static bool pickMarket(QListWidget* list, const QString& coin) {
        const QRegularExpression named(QLatin1Char('^') + coin + QStringLiteral("(?![A-Z0-9])"));
        for (int i = 0; i < list->count(); ++i)
            if (named.match(list->item(i)->text()).hasMatch()) return clickRow(list, i);
        ADD_FAILURE() << "no market of " << coin.toStdString() << " in the list";
        return false;
    }
};

} // namespace

TEST_F(OrderOutcomes, ALostAnswerIsNamedAsSentAndTheNextTradeOnItsMarketAsksFirst) {
    const QString ticketWhere = QStringLiteral("the open and closed orders of free trading");
    const QString frameWhere = QStringLiteral("the open orders of the Trader card and the account's balances");
    const struct Case {
        const char* name;
        bool frame;       // the Trader card's frame, else the order ticket
        bool limitSell;   // a LIMIT SELL that rests on the book, else a MARKET BUY
        SandboxTrap answer;
    } cases[] = {
        {"ticket, a market BUY answered after the time limit", false, false, SandboxTrap::delay(3 * timeLimitMs())},
        {"ticket, a limit SELL answered after the time limit", false, true, SandboxTrap::delay(3 * timeLimitMs())},
        {"ticket, an error status after the fill", false, false, SandboxTrap::statusAfter(500)},
        {"Trader card, a market BUY answered after the time limit", true, false, SandboxTrap::delay(3 * timeLimitMs())},
        {"Trader card, an error status after the fill", true, false, SandboxTrap::statusAfter(502)},
    };
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    orderWindowsCloseThemselves();
    auto* daily = platform::forms().get<TForm133>();
    auto* ft = platform::forms().get<TForm77>();
    auto* ca = platform::forms().get<TForm94>();
    TFrame162* frame = ca->Card14->findChild<TFrame162*>();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(click(ca->entry(consumer_account::Entry::Trader).caption)) << said();
    ASSERT_TRUE(waitUntil([&] { return frame->isVisible() && frame->ControlList1->count() > 0; }, 20000)) << said();
    openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading);
    ASSERT_TRUE(waitUntil([&] { return ft->isVisible() && ft->ControlList1->count() > 0; }, 20000)) << said();
    settle();

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString accountKey = keys[c.frame ? 2 : 1];
        const QString where = c.frame ? frameWhere : ticketWhere;
        OrderTicket* ticket = c.frame ? frame->Ticket : ft->Ticket;
        // Each case its own quantity: no look-up takes the order of a case before.
        const QString amount = QString::number(100 + n++);
        const auto trade = [&] {
            if (c.frame) {
                ASSERT_TRUE(pickMarket(frame->ControlList1, QStringLiteral("ADA")));
                ASSERT_EQ(frame->MarketName, QStringLiteral("ADA-BTC"));
            } else {
                ASSERT_TRUE(pickMarket(ft->ControlList1, QStringLiteral("ADA")));
                ASSERT_EQ(ft->Label1->text(), QStringLiteral("ADA-BTC"));
                ASSERT_TRUE(clickTab(ticket->Pages, 1));
                ASSERT_TRUE(click(c.limitSell ? ticket->limit.caption : ticket->market.caption));
                ASSERT_TRUE(clickTab(ticket->Pages, 0));
            }
            ASSERT_TRUE(click(c.limitSell ? ticket->sell.caption : ticket->buy.caption));
            if (c.limitSell) {
                ASSERT_TRUE(retype(ticket->NumberBox1, QStringLiteral("0.001")));
            }
            ASSERT_TRUE(retype(ticket->NumberBox2, amount));
            fakes().clock.advance(6);  // past the trade time lock
            ASSERT_TRUE(ticket->trade.isEnabled());
            ASSERT_TRUE(click(ticket->trade.caption)) << said();
        };
        const qsizetype asked0 = fakes().dialogs.questions().size();
        const qsizetype said0 = fakes().dialogs.texts().size();
        const qsizetype requests0 = ex.requests().size();
        const qsizetype popups0 = ranModally.count(QStringLiteral("Form107"));
        const qsizetype held0 = ex.exchange().openOrders(accountKey).size() + ex.exchange().closedOrders(accountKey).size();

        // The order is placed (filled, or resting), its answer lost; the
        // account's order lists cannot be read meanwhile.
        ex.setTrap(ex.path(QStringLiteral("orders")), c.answer);
        for (const char* list : {"orders/open", "orders/closed"}) ex.setTrap(ex.path(QString::fromLatin1(list)), SandboxTrap::answer(503));
        ASSERT_NO_FATAL_FAILURE(trade());
        const auto first = ordersSince(requests0);
        ASSERT_EQ(first.size(), 1) << said();
        const QJsonObject body = QJsonDocument::fromJson(first.first().body).object();
        const exchange::SentOrder sent{QStringLiteral("ADA-BTC"), c.limitSell ? QStringLiteral("SELL") : QStringLiteral("BUY"),
                                       body.value(QStringLiteral("quantity")).toString(), {}};
        EXPECT_EQ(sent.quantity, amount);
        EXPECT_EQ(ex.exchange().openOrders(accountKey).size() + ex.exchange().closedOrders(accountKey).size(), held0 + 1);
        if (c.limitSell) {
            const QJsonArray open = ex.exchange().openOrders(accountKey);
            ASSERT_FALSE(open.isEmpty());
            EXPECT_EQ(open.last().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("OPEN"));
        }
        const QStringList told = fakes().dialogs.texts().mid(said0);
        ASSERT_EQ(told.size(), 1) << said();
        const QString order = trading::describeOrder(sent);
        EXPECT_TRUE(told.first().startsWith(QStringLiteral("The exchange did not answer whether it placed the order ") + order))
            << told.first().toStdString();
        EXPECT_TRUE(told.first().endsWith(QStringLiteral(". The order may have been placed: look at ") + where +
                                          QStringLiteral(" before you trade again.")))
            << told.first().toStdString();
        EXPECT_FALSE(told.first().contains(QStringLiteral("not accepted")));
        EXPECT_EQ(ranModally.count(QStringLiteral("Form107")), popups0);

        // TRADE again while the lists still cannot be read: asked, No.
        ex.clearTraps();
        for (const char* list : {"orders/open", "orders/closed"}) ex.setTrap(ex.path(QString::fromLatin1(list)), SandboxTrap::answer(503));
        const qsizetype requests1 = ex.requests().size();
        fakes().dialogs.answerNext(false);
        ASSERT_NO_FATAL_FAILURE(trade());
        EXPECT_TRUE(ordersSince(requests1).isEmpty()) << "a second order went out unasked";
        ASSERT_EQ(fakes().dialogs.questions().size(), asked0 + 1);
        EXPECT_EQ(fakes().dialogs.questions().last(),
                  trading::anotherOrderQuestion({{sent, false}}, QStringLiteral("ADA-BTC"), where));

        // The lists can be read again: the earlier order is found and named
        // as placed; Yes sends the new order, which the exchange answers.
        ex.clearTraps();
        const qsizetype requests2 = ex.requests().size();
        fakes().dialogs.answerNext(true);
        ASSERT_NO_FATAL_FAILURE(trade());
        ASSERT_EQ(fakes().dialogs.questions().size(), asked0 + 2);
        EXPECT_EQ(fakes().dialogs.questions().last(),
                  trading::anotherOrderQuestion({{sent, true}}, QStringLiteral("ADA-BTC"), where));
        const auto second = ordersSince(requests2);
        ASSERT_EQ(second.size(), 1);
        EXPECT_EQ(second.first().status, 201);
        EXPECT_EQ(ranModally.count(QStringLiteral("Form107")), popups0 + 1);
        EXPECT_EQ(ex.exchange().openOrders(accountKey).size() + ex.exchange().closedOrders(accountKey).size(), held0 + 2);
        EXPECT_EQ(fakes().program.ends(), 0);
        EXPECT_TRUE((c.frame ? static_cast<QWidget*>(ca) : ft)->isVisible());
    }
}

} // namespace apptest
