// What the investor is told of an order, above all one whose answer is lost,
// on the two desks an investor trades from:
// the order ticket of free trading and the quick-trade frame of the consumer
// account's Trader card, each driven as the demo investor does (the market
// clicked in the list, the side, the amount typed, TRADE). Every order is of
// one market, direction and quantity, so that each look-up has the orders
// before it beside the one it looks for.
//
// - The exchange places and fills the order, then answers after the client's
//   time limit or with an error status, while the look-ups cannot read the
//   account's order lists: the investor reads the order as sent and where to
//   see it, never a refusal, and no pop-up. The next TRADE on that market
//   asks first, naming the earlier order as it is then: No sends nothing;
//   once the lists can be read again the earlier order is found and named as
//   placed, and Yes sends the new one.
// - The order before was answered, and this one's answer is lost while the
//   lists can be read: the look-up, shown by the busy window, never takes the
//   order before (the client knows it). Nothing placed (the POST dropped, or
//   answered 503): the order is named as sent and the next TRADE asks. Placed:
//   it is found and told as placed, and the next TRADE asks nothing.
// - An order created before the send is never the order sent, whichever
//   client placed it (this one before a restart, or another one), nor is an
//   answer that names an order the client knew before the send; the box
//   says why the answer is not taken for it (without a Date header: that no
//   answer gave the exchange's time).
// - The pop-up after an order the exchange took says what its answer holds:
//   filled whole or in part, closed with nothing filled, or resting.
// - A look-up that ends after the investor's session (a forced log-out while
//   it ran) tells nothing and keeps nothing for the next session.
// - A SELL window closed by a forced log-out while it reads the coin's
//   balance sends nothing.
#include "journeys_fixture.h"
#include "window_layout_check.h"

#include "consumer_account/consumer_account_gates.h"
#include "core/busy_window.h"
#include "core/schema.h"
#include "shell/account_control.h"
#include "shell/account_settings.h"
#include "consumer_account/consumer_account_window.h"
#include "products/deposit_distribution_window.h"
#include "shell/product_menu_windows.h"
#include "support/guard.h"
#include "trading/free_trading_window.h"
#include "trading/order_outcome.h"
#include "trading/order_progress_window.h"
#include "trading/order_ticket.h"
#include "trading/order_window.h"
#include "trading/quick_trade_frame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include <optional>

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

    // The demo signs in and opens both desks: the consumer account's Trader
    // card, then free trading; the order windows close themselves.
    void openDesks() {
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        orderWindowsCloseThemselves();
        ft = platform::forms().get<TForm77>();
        ca = platform::forms().get<TForm94>();
        frame = ca->Card14->findChild<TFrame162*>();
        ASSERT_TRUE(frame);
        ASSERT_NO_FATAL_FAILURE(openTraderCard(ca->entry(consumer_account::Entry::Trader).caption, frame));
        ASSERT_NO_FATAL_FAILURE(openFreeTrading());
    }

    // One order on ADA-BTC as the investor gives it: on the Trader card's
    // frame (a MARKET order, the only kind it sends) or on the order ticket
    // (MARKET, or LIMIT at `limit`, GOOD_TIL_CANCELLED or, `immediate`,
    // IMMEDIATE_OR_CANCEL), the side, the quantity typed.
    struct DeskOrder {
        bool frame = false;
        trading::ticket::Side side = trading::ticket::Side::Buy;
        QString limit;           // empty: MARKET
        bool immediate = false;  // a LIMIT IMMEDIATE_OR_CANCEL
        QString quantity = QStringLiteral("100");
    };
    // The market clicked, the type and time in force, the side, the limit
    // and the quantity typed, TRADE.
    void trade(const DeskOrder& o) {
        OrderTicket* ticket = o.frame ? frame->Ticket : ft->Ticket;
        const bool limit = !o.limit.isEmpty();
        if (o.frame) {
            ASSERT_TRUE(pickMarket(frame->ControlList1, QStringLiteral("ADA")));
            ASSERT_EQ(frame->MarketName, QStringLiteral("ADA-BTC"));
        } else {
            ASSERT_TRUE(pickMarket(ft->ControlList1, QStringLiteral("ADA")));
            ASSERT_EQ(ft->Label1->text(), QStringLiteral("ADA-BTC"));
            ASSERT_TRUE(clickTab(ticket->Pages, 1));
            ASSERT_TRUE(click(limit ? ticket->limit.caption : ticket->market.caption));
            if (limit) {
                ASSERT_TRUE(clickTab(ticket->Pages, 2));
                ASSERT_TRUE(click(o.immediate ? ticket->tifSecond.caption : ticket->tifFirst.caption));
                ASSERT_EQ(ticket->TimeInForce, o.immediate ? QStringLiteral("IMMEDIATE_OR_CANCEL")
                                                           : QStringLiteral("GOOD_TIL_CANCELLED"));
            }
            ASSERT_TRUE(clickTab(ticket->Pages, 0));
        }
        ASSERT_TRUE(click(o.side == trading::ticket::Side::Sell ? ticket->sell.caption : ticket->buy.caption));
        if (limit) {
            ASSERT_TRUE(retype(ticket->NumberBox1, o.limit));
        }
        ASSERT_TRUE(retype(ticket->NumberBox2, o.quantity));
        fakes().clock.advance(6);  // past the trade time lock
        ASSERT_TRUE(ticket->trade.isEnabled());
        ASSERT_TRUE(click(ticket->trade.caption)) << said();
    }
    // A MARKET BUY on either desk, or on the ticket a LIMIT SELL at 0.001
    // that rests on the book.
    void trade(bool onFrame, bool limitSell, const QString& amount) {
        trade(DeskOrder{onFrame, limitSell ? trading::ticket::Side::Sell : trading::ticket::Side::Buy,
                        limitSell ? QStringLiteral("0.001") : QString(), false, amount});
    }

    // How many orders the account holds at the exchange, open and closed.
    qsizetype held(const QString& accountKey) {
        return ex.exchange().openOrders(accountKey).size() + ex.exchange().closedOrders(accountKey).size();
    }

    // A market BUY of ADA on the order ticket (the Trader card's frame with
    // `frame`) whose answer the exchange loses as `answer` does; the order as
    // the exchange received it (the first of `orders` the exchange received
    // meanwhile).
    exchange::SentOrder lostBuy(const QString& amount, SandboxTrap answer, qsizetype orders = 1, bool frame = false) {
        nextOrderMeets(answer);
        const qsizetype from = ex.requests().size();
        trade(frame, false, amount);
        const auto sent = ordersSince(from);
        EXPECT_EQ(sent.size(), orders) << said();
        ex.clearTraps();
        return {QStringLiteral("ADA-BTC"), QStringLiteral("BUY"),
                QJsonDocument::fromJson(sent.value(0).body).object().value(QStringLiteral("quantity")).toString(), {}};
    }
    // Another client of the investor places the same market BUY on the
    // free-trading account (on the sandbox's account number `number`).
    void anotherClientBuys(const QString& amount, int number = 1) {
        exchange::ExchangeCaches its;
        TQuillmontApi api;
        api.useCaches(&its);
        const testing_support::DemoSandboxAccount account = testing_support::demoSandboxAccount(number);
        ASSERT_EQ(account.key, keys[number]);
        ASSERT_TRUE(api.Buy(account.key, account.secret, QStringLiteral("ADA-BTC"), QStringLiteral("MARKET"), amount,
                            QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
        ASSERT_EQ(api.lastOrderOutcome(), exchange::OrderOutcome::Placed);
    }
    // The order ticket's order `sent` (the Trader card's with `frame`) was
    // told as one that may have been placed (`taken`: the exchange took it
    // but its answer is not its own, for `takenBecause`, and the look-up
    // ended as `lookUp`), with no pop-up; the next TRADE of the same order
    // asks first, No sends nothing, Yes sends it and the exchange answers it.
    void toldAsMayStandAndAskedNext(const exchange::SentOrder& sent, bool taken, qsizetype said0, qsizetype popups0,
                                    bool frame = false, const QString& takenBecause = {},
                                    exchange::FoundOrder::Result lookUp = exchange::FoundOrder::Result::NotFound) {
        const QString where = frame ? QStringLiteral("the open orders of the Trader card and the account's balances")
                                    : QStringLiteral("the open and closed orders of free trading");
        const QStringList told = fakes().dialogs.texts().mid(said0);
        ASSERT_EQ(told.size(), 1) << said();
        if (taken) {
            EXPECT_EQ(told.first(), trading::orderUnknownMessage(sent, true, takenBecause, where, lookUp));
        } else {
            EXPECT_TRUE(told.first().startsWith(QStringLiteral("The exchange did not answer whether it placed the order ") +
                                                trading::describeOrder(sent)))
                << told.first().toStdString();
            EXPECT_TRUE(told.first().endsWith(QStringLiteral(". The order may have been placed: look at ") + where +
                                              QStringLiteral(" before you trade again.")))
                << told.first().toStdString();
        }
        EXPECT_EQ(ranModally.count(QStringLiteral("Form107")), popups0) << "told as placed";
        const qsizetype asked0 = fakes().dialogs.questions().size();
        const qsizetype from = ex.requests().size();
        fakes().dialogs.answerNext(false);
        ASSERT_NO_FATAL_FAILURE(trade(frame, false, sent.quantity));
        EXPECT_TRUE(ordersSince(from).isEmpty()) << "an order went out after No";
        fakes().dialogs.answerNext(true);
        ASSERT_NO_FATAL_FAILURE(trade(frame, false, sent.quantity));
        const QString question = trading::anotherOrderQuestion({{sent, false}}, QStringLiteral("ADA-BTC"), where);
        EXPECT_EQ(fakes().dialogs.questions().mid(asked0), QStringList(2, question));
        const auto next = ordersSince(from);
        ASSERT_EQ(next.size(), 1);
        EXPECT_EQ(next.first().status, 201);
        fakes().dialogs.dropAnswers();
    }

    TForm77* ft = nullptr;
    TForm94* ca = nullptr;
    TFrame162* frame = nullptr;
};

// The stretches during which the busy window showed, each as the numbers of
// the exchange's requests received before it showed and before it hid.
class BusySpans : public QObject {
public:
    BusySpans(QWidget* busy, const testing_support::SandboxExchange& ex) : ex_(ex) { busy->installEventFilter(this); }
    // Whether the busy window showed while the exchange took request number `request`.
    bool covered(qsizetype request) const {
        for (const auto& [shown, hidden] : spans_)
            if (shown <= request && request < hidden) return true;
        return false;
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && shown_ < 0) shown_ = ex_.requests().size();
        if (e->type() == QEvent::Hide && shown_ >= 0) {
            spans_.append({shown_, ex_.requests().size()});
            shown_ = -1;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    const testing_support::SandboxExchange& ex_;
    qsizetype shown_ = -1;
    QList<std::pair<qsizetype, qsizetype>> spans_;
};

// The account's order lists cannot be read by a look-up: while the busy
// window shows (a look-up runs under it, as does a Trader card's market
// selection), the exchange answers 503 to both lists. What reads them outside
// it (free trading's TRADE counting its open-order limit, the desks'
// refreshes) is answered.
class LookUpsCannotReadLists : public QObject {
public:
    explicit LookUpsCannotReadLists(testing_support::SandboxExchange& ex)
        : ex_(ex), busy_(platform::forms().get<TForm58>()) {
        busy_->installEventFilter(this);
    }
    ~LookUpsCannotReadLists() override {
        if (busy_) busy_->removeEventFilter(this);
        lists(false);
    }
    // How often the busy window showed meanwhile.
    int busyShowings() const { return showings_; }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            ++showings_;
            lists(true);
        }
        if (e->type() == QEvent::Hide) lists(false);
        return QObject::eventFilter(watched, e);
    }

private:
    void lists(bool unreadable) {
        SandboxTrap trap = SandboxTrap::answer(503);
        if (!unreadable) trap.times = 0;  // catches nothing
        for (const char* list : {"orders/open", "orders/closed"}) ex_.setTrap(ex_.path(QString::fromLatin1(list)), trap);
    }
    testing_support::SandboxExchange& ex_;
    QPointer<QWidget> busy_;
    int showings_ = 0;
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
    ASSERT_NO_FATAL_FAILURE(openDesks());

    // Every case the same quantity: each look-up has the orders of the cases
    // before beside the one it looks for.
    const QString amount = QStringLiteral("100");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString accountKey = keys[c.frame ? 2 : 1];
        const QString where = c.frame ? frameWhere : ticketWhere;
        const auto trade = [&] { this->trade(c.frame, c.limitSell, amount); };
        const qsizetype asked0 = fakes().dialogs.questions().size();
        const qsizetype said0 = fakes().dialogs.texts().size();
        const qsizetype requests0 = ex.requests().size();
        const qsizetype popups0 = ranModally.count(QStringLiteral("Form107"));
        const qsizetype held0 = held(accountKey);

        // The order is placed (filled, or resting), its answer lost; its
        // look-up cannot read the account's order lists.
        ex.setTrap(ex.path(QStringLiteral("orders")), c.answer);
        {
            const LookUpsCannotReadLists unreadable(ex);
            ASSERT_NO_FATAL_FAILURE(trade());
            EXPECT_GE(unreadable.busyShowings(), 1) << said();
        }
        const auto first = ordersSince(requests0);
        ASSERT_EQ(first.size(), 1) << said();
        const QJsonObject body = QJsonDocument::fromJson(first.first().body).object();
        const exchange::SentOrder sent{QStringLiteral("ADA-BTC"), c.limitSell ? QStringLiteral("SELL") : QStringLiteral("BUY"),
                                       body.value(QStringLiteral("quantity")).toString(), {}};
        EXPECT_EQ(sent.quantity, amount);
        EXPECT_EQ(held(accountKey), held0 + 1);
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

        // TRADE again while the look-up still cannot read the lists: asked, No.
        ex.clearTraps();
        const qsizetype requests1 = ex.requests().size();
        fakes().dialogs.answerNext(false);
        {
            const LookUpsCannotReadLists unreadable(ex);
            ASSERT_NO_FATAL_FAILURE(trade());
            EXPECT_GE(unreadable.busyShowings(), 1) << said();
        }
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
        EXPECT_EQ(held(accountKey), held0 + 2);
        EXPECT_EQ(fakes().program.ends(), 0);
        EXPECT_TRUE((c.frame ? static_cast<QWidget*>(ca) : ft)->isVisible());
    }
}

// Two orders of one market, direction and quantity in a row on each desk, the
// order lists readable: the first is answered, the second's answer is lost.
// Its look-up, while the busy window shows, never takes the first order for
// it. When the exchange placed nothing (the POST dropped, or answered 503),
// the investor reads the order as sent and the next TRADE asks first: No
// sends nothing, Yes sends it. When it placed the order (answered after the
// time limit, an error status after the fill), the look-up finds it: the
// pop-up tells it as placed, no message, and the next TRADE is sent unasked.
TEST_F(OrderOutcomes, ALookUpNeverTakesTheOrderBeforeOfTheSameSizeForALostOne) {
    const struct Case {
        const char* name;
        bool frame;    // the Trader card's frame, else the order ticket
        SandboxTrap answer;
        bool placed;   // the exchange placed the second order
    } cases[] = {
        {"ticket, the POST dropped", false, SandboxTrap::drop(), false},
        {"ticket, answered 503, nothing placed", false, SandboxTrap::answer(503), false},
        {"ticket, answered after the time limit", false, SandboxTrap::delay(3 * timeLimitMs()), true},
        {"ticket, an error status after the fill", false, SandboxTrap::statusAfter(500), true},
        {"Trader card, the POST dropped", true, SandboxTrap::drop(), false},
        {"Trader card, answered 503, nothing placed", true, SandboxTrap::answer(503), false},
        {"Trader card, answered after the time limit", true, SandboxTrap::delay(3 * timeLimitMs()), true},
        {"Trader card, an error status after the fill", true, SandboxTrap::statusAfter(502), true},
    };
    ASSERT_NO_FATAL_FAILURE(openDesks());
    const BusySpans busy(platform::forms().get<TForm58>(), ex);
    const QString amount = QStringLiteral("100");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case minutes after the one before: its look-up has the case's
        // first order, and only that, beside the order it looks for.
        fakes().clock.advance(300);
        const QString accountKey = keys[c.frame ? 2 : 1];
        const QString where = c.frame ? QStringLiteral("the open orders of the Trader card and the account's balances")
                                      : QStringLiteral("the open and closed orders of free trading");
        const auto popups = [&] { return ranModally.count(QStringLiteral("Form107")); };
        const qsizetype asked0 = fakes().dialogs.questions().size();
        const qsizetype said0 = fakes().dialogs.texts().size();
        const qsizetype popups0 = popups();

        // The first order, answered.
        const qsizetype requests0 = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(trade(c.frame, false, amount));
        ASSERT_EQ(ordersSince(requests0).size(), 1) << said();
        EXPECT_EQ(ordersSince(requests0).first().status, 201);
        EXPECT_EQ(popups(), popups0 + 1);
        const qsizetype held1 = held(accountKey);

        // The second, the same, its answer lost.
        nextOrderMeets(c.answer);
        const qsizetype requests1 = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(trade(c.frame, false, amount));
        const auto second = ordersSince(requests1);
        ASSERT_EQ(second.size(), 1) << said();
        const exchange::SentOrder sent{QStringLiteral("ADA-BTC"), QStringLiteral("BUY"),
                                       QJsonDocument::fromJson(second.first().body).object().value(QStringLiteral("quantity")).toString(),
                                       {}};
        EXPECT_EQ(sent.quantity, amount);
        EXPECT_EQ(held(accountKey), held1 + (c.placed ? 1 : 0));
        // The look-up read the closed orders while the busy window showed.
        const auto all = ex.requests();
        qsizetype lookUp = -1;
        for (qsizetype i = requests1; i < all.size() && lookUp < 0; ++i)
            if (all[i].method == "GET" && all[i].path == ex.path(QStringLiteral("orders/closed")) &&
                all[i].header("pageSize") == "200")
                lookUp = i;
        EXPECT_GE(lookUp, 0) << "the lost order was not looked up";
        EXPECT_TRUE(lookUp < 0 || busy.covered(lookUp)) << "the busy window did not show during the look-up";
        const QStringList told = fakes().dialogs.texts().mid(said0);
        if (c.placed) {
            EXPECT_TRUE(told.isEmpty()) << said();
            EXPECT_EQ(popups(), popups0 + 2);
        } else {
            EXPECT_EQ(told.size(), 1) << said();
            const QString text = told.value(0);
            EXPECT_TRUE(text.startsWith(QStringLiteral("The exchange did not answer whether it placed the order ") +
                                        trading::describeOrder(sent)))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("The order may have been placed: look at ") + where)) << text.toStdString();
            EXPECT_EQ(popups(), popups0 + 1);
        }

        // The next TRADE: unasked after a placed order; after one that may
        // stand asked, No sending nothing and Yes the order.
        const qsizetype requests2 = ex.requests().size();
        const qsizetype popups2 = popups();
        const QStringList questions = c.placed ? QStringList{}
                                               : QStringList(2, trading::anotherOrderQuestion(
                                                                    {{sent, false}}, QStringLiteral("ADA-BTC"), where));
        if (!c.placed) {
            fakes().dialogs.answerNext(false);
            ASSERT_NO_FATAL_FAILURE(trade(c.frame, false, amount));
            EXPECT_TRUE(ordersSince(requests2).isEmpty()) << "an order went out after No";
        }
        fakes().dialogs.answerNext(true);
        ASSERT_NO_FATAL_FAILURE(trade(c.frame, false, amount));
        EXPECT_EQ(fakes().dialogs.questions().mid(asked0), questions);
        const auto next = ordersSince(requests2);
        EXPECT_EQ(next.size(), 1);
        EXPECT_EQ(next.value(next.size() - 1).status, 201);
        EXPECT_EQ(popups(), popups2 + 1);
        EXPECT_EQ(held(accountKey), held1 + (c.placed ? 2 : 1));
        fakes().dialogs.dropAnswers();  // an answer no question took is not the next case's
    }
    EXPECT_EQ(fakes().program.ends(), 0);
}

// An identical order created before the send is never taken for a lost one,
// on the ticket, measured as the investor met it (the exchange's clock half a
// minute ahead of the client's, which only the exchange's answers tell):
// - his own BUY 250 filled, then the client restarted (a fresh client that
//   knows none of his orders) and the same BUY answered 503, nothing placed;
// - another client of his placed BUY 150, and 20 s later this client's BUY
//   150 answered 503, nothing placed;
// each time the order is told as one that may have been placed, the account
// holds only the earlier order, and the next TRADE asks first. Another
// client's identical order placed 2 s after the send (as this one's is
// looked up), after its call ended, is never taken for it either: when the
// exchange placed this one (answered 503 after the fill), its own is found
// and told as bought, and the next TRADE asks nothing; when it placed
// nothing (answered 503), the order is told as one that may have been placed
// and the next TRADE asks first.
TEST_F(OrderOutcomes, ALookUpNeverTakesAnIdenticalOrderCreatedBeforeTheSend) {
    answersFromTheStart([&] { ex.exchange().setClock([] { return platform::Now().toUTC().addSecs(30); }); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(openDesks());
    const auto popups = [&] { return ranModally.count(QStringLiteral("Form107")); };
    {
        SCOPED_TRACE("his own order before a restart");
        qsizetype from = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(trade(false, false, QStringLiteral("250")));
        ASSERT_EQ(ordersSince(from).size(), 1);
        EXPECT_EQ(ordersSince(from).first().status, 201);
        const QString own = QJsonDocument::fromJson(ordersSince(from).first().answer).object().value(QStringLiteral("id")).toString();
        fakes().clock.advance(75);  // with the six seconds of the trade time lock: 81 s
        // The client restarts: a program of its own with fresh exchange caches.
        stopProgram();
        clients.emplace_back();
        startProgram(clients.back());
        ASSERT_NO_FATAL_FAILURE(openDesks());
        ASSERT_FALSE(exchange::ExchangeCaches::current().knownOrders.knows(keys[1], own)) << "not a fresh client";
        const qsizetype held0 = held(keys[1]), said0 = fakes().dialogs.texts().size(), popups0 = popups();
        const exchange::SentOrder sent = lostBuy(QStringLiteral("250"), SandboxTrap::answer(503));
        EXPECT_EQ(held(keys[1]), held0);
        ASSERT_NO_FATAL_FAILURE(toldAsMayStandAndAskedNext(sent, false, said0, popups0));
    }
    {
        SCOPED_TRACE("another client's order 20 s before the send");
        fakes().clock.advance(300);
        ASSERT_NO_FATAL_FAILURE(anotherClientBuys(QStringLiteral("150")));
        fakes().clock.advance(14);  // with the six seconds of the trade time lock: 20 s
        const qsizetype held0 = held(keys[1]), said0 = fakes().dialogs.texts().size(), popups0 = popups();
        const exchange::SentOrder sent = lostBuy(QStringLiteral("150"), SandboxTrap::answer(503));
        EXPECT_EQ(held(keys[1]), held0);
        ASSERT_NO_FATAL_FAILURE(toldAsMayStandAndAskedNext(sent, false, said0, popups0));
    }
    for (const bool placed : {true, false}) {
        SCOPED_TRACE(placed ? "another client's order 2 s after the send, this one placed"
                            : "another client's order 2 s after the send, this one never placed");
        fakes().clock.advance(300);
        const QString amount = placed ? QStringLiteral("175") : QStringLiteral("185");
        // As the look-up begins (the busy window shows), the other client's order is placed.
        struct OnShow : QObject {
            std::function<void()> act;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Show && act) std::exchange(act, nullptr)();
                return QObject::eventFilter(o, e);
            }
        } onShow;
        onShow.act = [&] {
            fakes().clock.advance(2);
            anotherClientBuys(amount);
        };
        platform::forms().get<TForm58>()->installEventFilter(&onShow);
        const qsizetype held0 = held(keys[1]), said0 = fakes().dialogs.texts().size(), popups0 = popups();
        const exchange::SentOrder sent =
            lostBuy(amount, placed ? SandboxTrap::statusAfter(503) : SandboxTrap::answer(503), 2);
        platform::forms().get<TForm58>()->removeEventFilter(&onShow);
        EXPECT_FALSE(onShow.act) << "no look-up began";
        EXPECT_EQ(held(keys[1]), held0 + (placed ? 2 : 1));
        if (!placed) {
            ASSERT_NO_FATAL_FAILURE(toldAsMayStandAndAskedNext(sent, false, said0, popups0));
            continue;
        }
        EXPECT_EQ(fakes().dialogs.texts().mid(said0), QStringList()) << said();
        EXPECT_EQ(popups(), popups0 + 1) << "not told as bought";
        const qsizetype asked0 = fakes().dialogs.questions().size();
        const qsizetype from = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(trade(false, false, amount));
        EXPECT_EQ(fakes().dialogs.questions().mid(asked0), QStringList()) << "the found order was kept as unresolved";
        ASSERT_EQ(ordersSince(from).size(), 1);
        EXPECT_EQ(ordersSince(from).first().status, 201);
    }
    EXPECT_EQ(fakes().program.ends(), 0);
}

// Another client of the investor placed an identical market BUY 8 s (16 s)
// before this client's, which the exchange answers 503 without placing it.
// The look-up's list of open orders is made at once and held on its way for
// 10 s (21 s), well inside the time limit: that answer's Date lies as far
// behind its arrival, but the send is never placed earlier for it. On the
// order ticket, on the consumer account's Trader card and on a product desk
// (the deposit-distribution account's Trader card) the order is told as one
// that may have been placed, the account holds only the other client's
// order, and the next TRADE asks first.
TEST_F(OrderOutcomes, AnAnswerHeldOnItsWayNeverMovesTheLookUpsWindowEarlier) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    auto* busy = platform::forms().get<TForm58>();
    const QString openOrders = ex.path(QStringLiteral("orders/open"));
    int round = 0;
    // One case on the ticket, or on the Trader card `frame` shows, of the account `account`.
    const auto lostWhileHeld = [&](bool onFrame, int account, int heldS, int otherBeforeS) {
        fakes().clock.advance(300);
        const QString amount = QString::number(200 + 10 * ++round);
        const QString accountKey = keys[account];
        ASSERT_NO_FATAL_FAILURE(anotherClientBuys(amount, account));
        fakes().clock.advance(otherBeforeS - 6);  // and the six seconds of the trade time lock
        // Once the order window has closed (the look-up comes next), every
        // list of open orders is made at once and held on its way, and the
        // network lets it go heldS seconds later: the look-up's, and a desk
        // refresh's that comes before it or beside it (the order window
        // refreshes free trading's lists as it closes).
        std::optional<BusySpans> lookingUp;   // from the moment the reads are held
        testing_support::HeldRead lookUp(ex, openOrders, [&] { fakes().clock.advance(heldS); });
        onModal[QStringLiteral("Form79")] = [&](QDialog* d) {
            EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
            lookUp.arm();
            lookingUp.emplace(busy, ex);
            return int(QDialog::Accepted);
        };
        const qsizetype held0 = held(accountKey), said0 = fakes().dialogs.texts().size();
        const qsizetype popups0 = ranModally.count(QStringLiteral("Form107"));
        const exchange::SentOrder sent = lostBuy(amount, SandboxTrap::answer(503), 1, onFrame);
        orderWindowsCloseThemselves();
        lookUp.stop();
        ex.clearTraps();
        ex.exchange().releaseHeld();
        EXPECT_TRUE(lookUp.released()) << "no list was held / " << said();
        // The look-up's list (read while the busy window showed) was held.
        bool lookedUp = false;
        const auto all = ex.requests();
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all[i].method == "GET" && all[i].path == openOrders && lookingUp && lookingUp->covered(i)) {
                lookedUp = true;
                EXPECT_TRUE(lookUp.heldWhen(i)) << "the look-up's list (request " << i << ") was not held";
            }
        EXPECT_TRUE(lookedUp) << "no list was read while the look-up ran";
        EXPECT_EQ(held(accountKey), held0);
        ASSERT_NO_FATAL_FAILURE(toldAsMayStandAndAskedNext(sent, false, said0, popups0, onFrame));
    };
    const struct Case {
        const char* name;
        bool frame;  // the consumer account's Trader card, else the order ticket
        int heldS, otherBeforeS;
    } cases[] = {
        {"ticket, held 10 s, the other order 8 s before", false, 10, 8},
        {"ticket, held 21 s, the other order 16 s before", false, 21, 16},
        {"Trader card, held 10 s, the other order 8 s before", true, 10, 8},
        {"Trader card, held 21 s, the other order 16 s before", true, 21, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(lostWhileHeld(c.frame, c.frame ? 2 : 1, c.heldS, c.otherBeforeS));
    }

    // A product desk: the deposit-distribution account's Trader card
    // (Business solutions, Deposit distribution, Balance, Trader), once the
    // investor closed free trading and the consumer account.
    SCOPED_TRACE("the deposit-distribution account's Trader card, held 21 s, the other order 16 s before");
    ASSERT_TRUE(click(ft->closeEntry.caption)) << said();
    ASSERT_TRUE(click(ca->entry(consumer_account::Entry::Close).caption)) << said();
    auto* daily = platform::forms().get<TForm133>();
    if (daily->isVisible()) ASSERT_TRUE(click(daily->closeCommand.caption)) << said();
    ASSERT_TRUE(waitUntil([&] { return hub->isVisible() && !ca->isVisible() && !ft->isVisible(); }, 10000)) << said();
    settle();
    bool ran = false;
    onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
        ran = true;
        TFrame162* desk = openTraderCard(d, 2);
        TFrame162* const card = std::exchange(frame, desk);
        lostWhileHeld(true, 4, 21, 16);
        frame = card;
        return int(QDialog::Rejected);
    };
    ASSERT_NO_FATAL_FAILURE(onDistributionToolbar([&](TForm121* toolbar) { EXPECT_TRUE(click(toolbar->BalanceEntry.caption)); }));
    onModal.erase(QStringLiteral("Form126"));
    EXPECT_TRUE(ran) << said();
    EXPECT_EQ(fakes().program.ends(), 0);
}

// A proxy in front of the exchange moves the Date header of every answer:
// 30 s or an hour behind, after the desks were opened with honest ones.
// Another client of the investor placed an identical market BUY 16 s before
// this client's, which the exchange answers 503 without placing it: the
// Dates that contradict the ones before (and the exchange's own order times)
// are not taken, the look-up takes nothing, and the order is told as one
// that may have been placed; the next TRADE asks first. With every Date a
// day ahead, an order the exchange places and answers is told as bought (its
// answer judged by the clock the honest answers gave), and the next TRADE
// asks nothing.
TEST_F(OrderOutcomes, ADateMovedByAProxyNeverTakesAnotherClientsOrderNorLosesAGoodAnswer) {
    const struct Case {
        const char* name;
        bool frame;  // the Trader card's frame, else the order ticket
        qint64 shiftMs;
    } cases[] = {
        {"ticket, every Date 30 s behind", false, -30000},
        {"ticket, every Date an hour behind", false, -3600000},
        {"Trader card, every Date an hour behind", true, -3600000},
        {"ticket, every Date a day ahead", false, 86400000},
        {"Trader card, every Date a day ahead", true, 86400000},
    };
    ASSERT_NO_FATAL_FAILURE(openDesks());
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes().clock.advance(300);
        const QString amount = QString::number(300 + 10 * ++round);
        const QString accountKey = keys[c.frame ? 2 : 1];
        const bool ahead = c.shiftMs > 0;
        ex.exchange().setDateShift(c.shiftMs);
        if (!ahead) {
            ASSERT_NO_FATAL_FAILURE(anotherClientBuys(amount, c.frame ? 2 : 1));
            fakes().clock.advance(16 - 6);  // and the six seconds of the trade time lock
        }
        const qsizetype held0 = held(accountKey), said0 = fakes().dialogs.texts().size();
        const qsizetype popups0 = ranModally.count(QStringLiteral("Form107"));
        if (!ahead) {
            const exchange::SentOrder sent = lostBuy(amount, SandboxTrap::answer(503), 1, c.frame);
            EXPECT_EQ(held(accountKey), held0);
            ASSERT_NO_FATAL_FAILURE(toldAsMayStandAndAskedNext(sent, false, said0, popups0, c.frame));
        } else {
            const qsizetype from = ex.requests().size();
            ASSERT_NO_FATAL_FAILURE(trade(c.frame, false, amount));
            ASSERT_EQ(ordersSince(from).size(), 1) << said();
            EXPECT_EQ(ordersSince(from).first().status, 201);
            EXPECT_EQ(held(accountKey), held0 + 1);
            EXPECT_EQ(fakes().dialogs.texts().mid(said0), QStringList()) << said();
            EXPECT_EQ(ranModally.count(QStringLiteral("Form107")), popups0 + 1) << "not told as bought";
            const qsizetype asked0 = fakes().dialogs.questions().size();
            const qsizetype next = ex.requests().size();
            ASSERT_NO_FATAL_FAILURE(trade(c.frame, false, amount));
            EXPECT_EQ(fakes().dialogs.questions().mid(asked0), QStringList());
            EXPECT_EQ(ordersSince(next).size(), 1);
        }
        ex.exchange().setDateShift(0);
        fakes().dialogs.dropAnswers();
    }
    EXPECT_EQ(fakes().program.ends(), 0);
}

// A proxy in front of the exchange drops every Date header, and the
// client's wall clock runs 620 s behind the exchange's, steady: nothing
// places a send on the exchange's clock (the wall clock is no bound on it),
// and no order of this client's is in the clock's memory. Another client of
// the investor (its own answers whole) placed an identical market BUY 20 s
// before this client's, whose POST is dropped unanswered and never placed.
// On the order ticket and on the consumer account's Trader card the look-up
// takes nothing: the order is told as one that may have been placed, never
// as bought, the account holds only the other client's order, and the next
// TRADE asks first.
TEST_F(OrderOutcomes, WithoutADateHeaderALookUpTakesNothingWhateverTheWallClockSays) {
    answersFromTheStart([&] {
        ex.exchange().setClock([] { return platform::Now().toUTC().addSecs(620); });
        ex.exchange().setDatesDropped(true);
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(openDesks());
    int round = 0;
    for (const bool onFrame : {false, true}) {
        SCOPED_TRACE(onFrame ? "Trader card" : "ticket");
        fakes().clock.advance(300);
        const QString amount = QString::number(600 + 10 * ++round);
        const int account = onFrame ? 2 : 1;
        ex.exchange().setDatesDropped(false);
        ASSERT_NO_FATAL_FAILURE(anotherClientBuys(amount, account));
        ex.exchange().setDatesDropped(true);
        fakes().clock.advance(20 - 6);  // and the six seconds of the trade time lock
        const qsizetype held0 = held(keys[account]), said0 = fakes().dialogs.texts().size();
        const qsizetype popups0 = ranModally.count(QStringLiteral("Form107"));
        const exchange::SentOrder sent = lostBuy(amount, SandboxTrap::drop(), 1, onFrame);
        EXPECT_EQ(held(keys[account]), held0);
        ASSERT_NO_FATAL_FAILURE(toldAsMayStandAndAskedNext(sent, false, said0, popups0, onFrame));
    }
    EXPECT_EQ(fakes().program.ends(), 0);
}

// The exchange takes the order but its answer names the investor's earlier
// identical order (its id and times, as a rewriting proxy gives them): that
// is not this order's answer. While the account's lists cannot be read, the
// investor reads the order as taken with an answer that cannot be read, no
// pop-up, and the next TRADE asks first.
TEST_F(OrderOutcomes, AnAnswerNamingAnEarlierOrderLeavesTheOrderUnknown) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    const qsizetype from = ex.requests().size();
    ASSERT_NO_FATAL_FAILURE(trade(false, false, QStringLiteral("120")));
    ASSERT_EQ(ordersSince(from).size(), 1);
    const QJsonObject earlier = QJsonDocument::fromJson(ordersSince(from).first().answer).object();
    ASSERT_FALSE(earlier.value(QStringLiteral("id")).toString().isEmpty());
    QJsonObject named;
    for (const char* member : {"id", "createdAt", "updatedAt", "closedAt"})
        named.insert(QLatin1String(member), earlier.value(QLatin1String(member)));
    fakes().clock.advance(60);
    // No look-up can read the account's order lists.
    const LookUpsCannotReadLists unreadable(ex);
    const qsizetype held0 = held(keys[1]), said0 = fakes().dialogs.texts().size();
    const qsizetype popups0 = ranModally.count(QStringLiteral("Form107"));
    nextOrderMeets(SandboxTrap::rewrite(named));
    const qsizetype sentFrom = ex.requests().size();
    ASSERT_NO_FATAL_FAILURE(trade(false, false, QStringLiteral("120")));
    ASSERT_EQ(ordersSince(sentFrom).size(), 1);
    EXPECT_EQ(ordersSince(sentFrom).first().status, 201);
    EXPECT_EQ(held(keys[1]), held0 + 1);
    // The lists stay unreadable: the next TRADE's look-up cannot find it
    // either. The box names the earlier order the answer gave and why the
    // look-up could not tell.
    const exchange::SentOrder sent{QStringLiteral("ADA-BTC"), QStringLiteral("BUY"), QStringLiteral("120"), {}};
    ASSERT_NO_FATAL_FAILURE(toldAsMayStandAndAskedNext(
        sent, true, said0, popups0, false,
        QStringLiteral("The exchange answered with the order %1, which stood before the order was sent")
            .arg(earlier.value(QStringLiteral("id")).toString()),
        exchange::FoundOrder::Result::Unreadable));
    EXPECT_GE(unreadable.busyShowings(), 3) << said();
    ex.clearTraps();
}

// A proxy in front of the exchange drops every Date header from the start,
// and no order of this client's bounds the exchange's clock. The exchange
// places the order and answers it, but nothing places the send on the
// exchange's clock: the order its answer names may have stood before. On
// the order ticket and on the consumer account's Trader card the box says
// why: the order as sent, that the exchange took it, why its answer is not
// taken for it (no answer gave the exchange's time) and why the look-up could
// not tell; never only that its answer could not be read. No pop-up.
TEST_F(OrderOutcomes, WithoutADateHeaderATakenOrdersBoxSaysWhyItsAnswerIsNotTaken) {
    answersFromTheStart([&] { ex.exchange().setDatesDropped(true); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(openDesks());
    for (const bool onFrame : {false, true}) {
        SCOPED_TRACE(onFrame ? "Trader card" : "ticket");
        fakes().clock.advance(300);
        const int account = onFrame ? 2 : 1;
        const QString where = onFrame ? QStringLiteral("the open orders of the Trader card and the account's balances")
                                      : QStringLiteral("the open and closed orders of free trading");
        const qsizetype held0 = held(keys[account]), said0 = fakes().dialogs.texts().size();
        const qsizetype popups0 = ranModally.count(QStringLiteral("Form107"));
        const qsizetype from = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(trade(onFrame, false, QStringLiteral("130")));
        const auto sent = ordersSince(from);
        ASSERT_EQ(sent.size(), 1) << said();
        EXPECT_EQ(sent.first().status, 201);
        EXPECT_EQ(held(keys[account]), held0 + 1);
        const QString id = QJsonDocument::fromJson(sent.first().answer).object().value(QStringLiteral("id")).toString();
        ASSERT_FALSE(id.isEmpty());
        const QStringList told = fakes().dialogs.texts().mid(said0);
        ASSERT_EQ(told.size(), 1) << said();
        EXPECT_EQ(told.first(),
                  QStringLiteral("The exchange took the order BUY 130 ADA on ADA-BTC, but its answer could not be taken "
                                 "for it. The exchange answered with the order %1, which may have stood before the "
                                 "order was sent: no recent answer of the exchange gave its time (a Date header), so "
                                 "the send cannot be placed on its clock. It was not looked for among the account's "
                                 "orders: no recent answer of the exchange gave its time (a Date header), so an order "
                                 "found there could not be told from an earlier one. Look at %2 to see what it did "
                                 "before you trade again.")
                      .arg(id, where));
        EXPECT_EQ(ranModally.count(QStringLiteral("Form107")), popups0);
    }
    EXPECT_EQ(fakes().program.ends(), 0);
}

// The pop-up after an order the exchange took says what the order's own
// answer holds, on the order ticket and on the consumer account's Trader
// card, 100 ADA on ADA-BTC (its ask and bid 0.0000071):
// - a LIMIT IMMEDIATE_OR_CANCEL BUY below the ask, and SELL above the bid,
//   close with nothing filled: "Nothing bought" ("Nothing sold"), "the
//   order closed unfilled";
// - a LIMIT GOOD_TIL_CANCELLED BUY below the ask rests on the book: "Order
//   placed", "waiting to be filled";
// - filled in part: "Partly sold" ("Partly bought"), "40 of 100 ADA", and
//   ", the rest waiting" while the order stays open (the sandbox fills an
//   order whole or not at all: its answer is rewritten to 40 of the 100, as
//   a thin book fills them);
// - filled whole: "Cryptocurrency", "sold" ("bought").
// Both lines show whole in the pop-up.
TEST_F(OrderOutcomes, ThePopupSaysWhatTheOrdersOwnAnswerHolds) {
    using Side = trading::ticket::Side;
    const QJsonObject partFilled{{QStringLiteral("fillQuantity"), QStringLiteral("40.00000000")}};
    const QString kNone = QStringLiteral("0.00000000"), kAll = QStringLiteral("100.00000000");
    const struct Case {
        const char* name;
        DeskOrder order;
        QJsonObject answerGives;  // members the exchange's answer gives (a fill in part); none: as it placed it
        QString first, second;    // the pop-up's lines
        QString status, fill;     // the order at the exchange afterwards (its answer rewritten or not)
    } cases[] = {
        {"ticket, LIMIT IOC BUY below the ask", {false, Side::Buy, QStringLiteral("0.000006"), true}, {},
         QStringLiteral("Nothing bought"), QStringLiteral("the order closed unfilled"), QStringLiteral("CLOSED"), kNone},
        {"ticket, LIMIT IOC SELL above the bid", {false, Side::Sell, QStringLiteral("0.000008"), true}, {},
         QStringLiteral("Nothing sold"), QStringLiteral("the order closed unfilled"), QStringLiteral("CLOSED"), kNone},
        {"ticket, LIMIT GTC BUY below the ask, resting", {false, Side::Buy, QStringLiteral("0.000006"), false}, {},
         QStringLiteral("Order placed"), QStringLiteral("waiting to be filled"), QStringLiteral("OPEN"), kNone},
        {"ticket, LIMIT GTC SELL above the bid, 40 filled", {false, Side::Sell, QStringLiteral("0.000008"), false},
         partFilled, QStringLiteral("Partly sold"), QStringLiteral("40 of 100 ADA, the rest waiting"), QStringLiteral("OPEN"),
         kNone},
        {"ticket, MARKET SELL, filled whole", {false, Side::Sell}, {}, QStringLiteral("Cryptocurrency"),
         QStringLiteral("sold"), QStringLiteral("CLOSED"), kAll},
        {"Trader card, MARKET BUY, 40 filled", {true, Side::Buy}, partFilled, QStringLiteral("Partly bought"),
         QStringLiteral("40 of 100 ADA"), QStringLiteral("CLOSED"), kAll},
        {"Trader card, MARKET BUY, filled whole", {true, Side::Buy}, {}, QStringLiteral("Cryptocurrency"),
         QStringLiteral("bought"), QStringLiteral("CLOSED"), kAll},
    };
    ASSERT_NO_FATAL_FAILURE(openDesks());
    QStringList popup;  // the lines of the last pop-up
    onModal[QStringLiteral("Form107")] = [&](QDialog* d) {
        auto* p = static_cast<TForm107*>(d);
        popup = QStringList{p->Label1->text(), p->Label2->text()};
        const QStringList cut = layoutcheck::faultsOf(p);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        return int(QDialog::Accepted);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString accountKey = keys[c.order.frame ? 2 : 1];
        const qsizetype said0 = fakes().dialogs.texts().size();
        const qsizetype popups0 = ranModally.count(QStringLiteral("Form107"));
        popup.clear();
        if (!c.answerGives.isEmpty()) nextOrderMeets(SandboxTrap::rewrite(c.answerGives));
        const qsizetype from = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(trade(c.order));
        const auto sent = ordersSince(from);
        ASSERT_EQ(sent.size(), 1) << said();
        EXPECT_EQ(sent.first().status, 201);
        EXPECT_EQ(QJsonDocument::fromJson(sent.first().body).object().value(QStringLiteral("quantity")).toString(),
                  QStringLiteral("100"));
        EXPECT_EQ(fakes().dialogs.texts().mid(said0), QStringList()) << said();
        EXPECT_EQ(ranModally.count(QStringLiteral("Form107")), popups0 + 1);
        EXPECT_EQ(popup, (QStringList{c.first, c.second}));
        // The order as the exchange holds it.
        const QString id = QJsonDocument::fromJson(sent.first().answer).object().value(QStringLiteral("id")).toString();
        QJsonObject held;
        for (const QJsonArray& list : {ex.exchange().openOrders(accountKey), ex.exchange().closedOrders(accountKey)})
            for (const QJsonValue& o : list)
                if (o.toObject().value(QStringLiteral("id")).toString() == id) held = o.toObject();
        EXPECT_EQ(held.value(QStringLiteral("status")).toString(), c.status) << id.toStdString();
        EXPECT_EQ(held.value(QStringLiteral("fillQuantity")).toString(), c.fill) << id.toStdString();
        ex.clearTraps();
    }
    onModal.erase(QStringLiteral("Form107"));
    EXPECT_EQ(fakes().program.ends(), 0);
}

// A look-up whose session ended meanwhile: while the ticket's unknown order
// is looked up (its order list held at the exchange), the service changes
// the investor's password and the heartbeat logs him out. The look-up then
// ends: placed and found, or nothing placed and not found, nothing shows over
// the login window and nothing is kept; an earlier unknown order looked up
// again before the next TRADE asks nothing and sends nothing. After the next
// log-in the same TRADE is sent without a question.
class LookUpsAcrossALogOut : public OrderOutcomes {
protected:
    LookUpsAcrossALogOut() {
        // The look-up lasts until the log-out is done: the exchange holds its answer.
        configChanges.insert(QStringLiteral("exchange/timeout_ms"), QString::number(testing_support::stepLimitMs() / 2));
    }
    // The free-trading desk of the program running now opened: `ft`.
    void openFreeTrading() {
        ft = platform::forms().get<TForm77>();
        ASSERT_NO_FATAL_FAILURE(Journeys::openFreeTrading());
    }
    QStringList showing() const {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) names << w->objectName();
        return names;
    }
};

TEST_F(LookUpsAcrossALogOut, ALookUpThatEndsAfterTheSessionTellsNothingAndKeepsNothing) {
    const struct Case {
        const char* name;
        SandboxTrap answer;
        const char* password;  // the service's new password
        bool earlier;          // the look-up is that of an earlier unknown order, before the next TRADE's order
    } cases[] = {
        {"placed, then answered 503: found after the log-out", SandboxTrap::statusAfter(503), "Fresh-2026!", false},
        {"answered 503, nothing placed: not found after the log-out", SandboxTrap::answer(503), "Fresher-2026!", false},
        {"an earlier order answered 503, looked up again at the next TRADE", SandboxTrap::answer(503), "Freshest-2026!",
         true},
    };
    // The service's controls follow its changes at once, in every session.
    QuickHeartbeat quick;
    orderWindowsCloseThemselves();
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* busy = platform::forms().get<TForm58>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openFreeTrading());
        // Once the order window has closed, the next busy window is the
        // look-up's: its closed-order list is held at the exchange (the
        // window's own refresh reads the open orders meanwhile, never the
        // closed ones while the open list is in front); once the
        // look-up asked for it, the service changes the password; once the
        // login window shows, the exchange answers.
        QTimer poll;
        qsizetype lookUpFrom = -1;
        bool changed = false, released = false;
        const auto lookUpHeld = [&] {
            const auto all = ex.requests();
            for (qsizetype i = lookUpFrom; i < all.size(); ++i)
                if (all[i].method == "GET" && all[i].path == ex.path(QStringLiteral("orders/closed"))) return true;
            return false;
        };
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!changed) {
                if (!lookUpHeld()) return;
                changed = true;
                run(QStringLiteral("update %1 set c2 = ? where c1 = ?").arg(db::Schema::physicalName(QStringLiteral("Investors"))),
                    {devdb::PasswordDigest(QStringLiteral("demo"), QString::fromLatin1(c.password)), Encipher(QStringLiteral("demo"))});
                return;
            }
            if (!main->isVisible() || hub->isVisible()) return;
            ex.exchange().releaseHeld();
            released = true;
            poll.stop();
        });
        struct OnShow : QObject {
            std::function<void()> act;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Show && act) std::exchange(act, nullptr)();
                return QObject::eventFilter(o, e);
            }
        } onShow;
        const auto arm = [&] {
            onShow.act = [&] {
                SandboxTrap hold = SandboxTrap::hold();
                hold.method = "GET";
                hold.times = 1;
                lookUpFrom = ex.requests().size();
                ex.setTrap(ex.path(QStringLiteral("orders/closed")), hold);
                poll.start(10);
            };
            busy->installEventFilter(&onShow);
        };
        nextOrderMeets(c.answer);
        if (c.earlier) {
            // The earlier order, told as one that may have been placed; the
            // next TRADE looks it up again first.
            const qsizetype told0 = fakes().dialogs.texts().size();
            ASSERT_NO_FATAL_FAILURE(trade(false, false, QStringLiteral("100")));
            ASSERT_EQ(fakes().dialogs.texts().size(), told0 + 1) << said();
            arm();
        } else {
            onModal[QStringLiteral("Form79")] = [&](QDialog* d) {
                EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
                arm();
                return int(QDialog::Accepted);
            };
        }
        const qsizetype said0 = fakes().dialogs.texts().size();
        const qsizetype asked0 = fakes().dialogs.questions().size();
        const qsizetype popups0 = ranModally.count(QStringLiteral("Form107"));
        const qsizetype orders0 = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(trade(false, false, QStringLiteral("100")));
        busy->removeEventFilter(&onShow);
        poll.stop();
        orderWindowsCloseThemselves();
        EXPECT_TRUE(released) << "the look-up did not outlast the session / " << said();
        // The login window alone, and of what the session said only the log-out's reason.
        EXPECT_TRUE(waitUntil([&] { return showing() == QStringList{main->objectName()}; }, 10000))
            << "showing: " << showing().join(QLatin1Char(' ')).toStdString();
        settle();
        EXPECT_EQ(fakes().dialogs.texts().mid(said0), QStringList{accountcontrol::passwordChangedText()});
        EXPECT_EQ(fakes().dialogs.questions().mid(asked0), QStringList());
        EXPECT_EQ(ranModally.count(QStringLiteral("Form107")), popups0) << "\"Cryptocurrency bought\" after the log-out";
        if (c.earlier) EXPECT_TRUE(ordersSince(orders0).isEmpty()) << "an order went out after the log-out";
        ex.clearTraps();

        // The next session: the same TRADE goes out unasked.
        fakes().dialogs.dropAnswers();
        signIn(QStringLiteral("demo"), QString::fromLatin1(c.password));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(openFreeTrading());
        const qsizetype askedNext = fakes().dialogs.questions().size();
        const qsizetype from = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(trade(false, false, QStringLiteral("100")));
        EXPECT_EQ(fakes().dialogs.questions().mid(askedNext), QStringList()) << "the last session's order was kept";
        ASSERT_EQ(ordersSince(from).size(), 1);
        EXPECT_EQ(ordersSince(from).first().status, 201);
    }
    EXPECT_EQ(fakes().program.ends(), 0);
}

// A SELL whose window is closed by the end of the session while it reads the
// coin's balance (the exchange holds that read until the login window
// shows): the service puts the account into maintenance, or the investor's
// other client changes his password, and the heartbeat logs him out. The
// window sends no order and says nothing over the login window; in the next
// session the same SELL goes out.
class OrderWindowsAcrossALogOut : public LookUpsAcrossALogOut {};

TEST_F(OrderWindowsAcrossALogOut, ASellWindowClosedWhileItReadsTheBalanceSendsNothing) {
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    const QString demoKey = investor::loginKey(QStringLiteral("demo"));
    const QString newPassword = QStringLiteral("Fresh-2026!");
    const struct Case {
        const char* name;
        std::function<void()> endSession;  // what the service or the other client does
        QStringList says;                  // what the log-out says
        QString password;                  // the demo's password afterwards
    } cases[] = {
        {"the account put into maintenance",
         [&] { run(QStringLiteral("update %1 set c136=? where c1=?").arg(investors), {Encipher(QStringLiteral("maintanence")), demoKey}); },
         {}, devdb::Demo().password},
        {"the password changed from his other client",
         [&] {
             const auto other = clientOf(QStringLiteral("demo"));
             RInvestor record = *other->state.Investor.snapshot();
             const account_settings::NewPasswords typed{newPassword, newPassword, devdb::Demo().secondaryPassword,
                                                        devdb::Demo().secondaryPassword, QStringLiteral("First pet"),
                                                        QStringLiteral("Rex")};
             investor::Credentials checked;
             ASSERT_EQ(account_settings::ReadCredentials(other->database, record.login, checked),
                       account_settings::WriteStatus::Stored);
             EXPECT_EQ(account_settings::UpdatePasswords(other->database, other->state.DB.Investors, record, checked, typed),
                       account_settings::WriteStatus::Stored);
         },
         {accountcontrol::passwordChangedText()}, newPassword},
    };
    QuickHeartbeat quick;  // the account control follows the service at once
    orderWindowsCloseThemselves();
    const QString c136 = testing_support::storedRow(fixture.open(), investors, QStringLiteral("c136"), QStringLiteral("c1=?"), {demoKey})
                             .value(0)
                             .value;
    QString password = devdb::Demo().password;
    auto* sellWindow = platform::forms().get<TForm78>();
    // A market SELL of 100 ADA on free trading's ticket; `during` runs while
    // the SELL window's balance read is held (not at all: no read held).
    const auto sell = [&](const std::function<void()>& during) {
        ASSERT_NO_FATAL_FAILURE(openFreeTrading());
        ASSERT_TRUE(pickMarket(ft->ControlList1, QStringLiteral("ADA")));
        settle();
        OrderTicket* t = ft->Ticket;
        ASSERT_TRUE(clickTab(t->Pages, 1));
        ASSERT_TRUE(click(t->market.caption));
        ASSERT_TRUE(clickTab(t->Pages, 0));
        ASSERT_TRUE(click(t->sell.caption));
        ASSERT_TRUE(retype(t->NumberBox2, QStringLiteral("100")));
        fakes().clock.advance(6);  // past the trade time lock
        ASSERT_TRUE(t->trade.isEnabled()) << said();
        bool held = false;
        testing_support::HeldRead read(ex, ex.path(QStringLiteral("balances")), [&] {
            if (held || !during || !sellWindow->isVisible()) return;  // a read of the desk's own
            held = true;
            during();
        });
        if (during) read.arm();
        EXPECT_TRUE(click(t->trade.caption)) << said();
        read.stop();
        ex.exchange().releaseHeld();
        EXPECT_EQ(held, bool(during)) << "the SELL window's balance read was not held";
    };
    signIn(QStringLiteral("demo"), password);
    ASSERT_FALSE(HasFatalFailure());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype said0 = fakes().dialogs.texts().size();
        const qsizetype from = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(sell([&] {
            c.endSession();
            EXPECT_TRUE(waitUntil([&] { return main->isVisible() && !hub->isVisible(); }, 20000))
                << "no log-out while the balance was read / " << said();
        }));
        EXPECT_TRUE(waitUntil([&] { return showing() == QStringList{main->objectName()}; }, 10000))
            << "showing: " << showing().join(QLatin1Char(' ')).toStdString();
        settle();
        EXPECT_TRUE(ordersSince(from).isEmpty()) << "the closed SELL window sent its order";
        EXPECT_EQ(fakes().dialogs.texts().mid(said0), c.says);

        // The next session: the same SELL goes out.
        run(QStringLiteral("update %1 set c136=? where c1=?").arg(investors), {c136, demoKey});
        password = c.password;
        signIn(QStringLiteral("demo"), password);
        ASSERT_FALSE(HasFatalFailure());
        const qsizetype next = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(sell({}));
        EXPECT_TRUE(waitUntil([&] { return ordersSince(next).size() == 1; }, 20000)) << said();
        const auto sent = ordersSince(next);
        ASSERT_EQ(sent.size(), 1) << said();
        EXPECT_TRUE(sent.first().body.contains("SELL")) << sent.first().body.toStdString();
    }
    EXPECT_EQ(fakes().program.ends(), 0);
}

// The client's wall clock stepped 700 s forward or back, as a time service
// or the investor setting it steps it. The exchange's clock does not move,
// and time passes as ever. The client's time limit is long: a held request
// waits until the test lets it go.
class WallClockSteps : public OrderOutcomes {
protected:
    WallClockSteps() {
        configChanges.insert(QStringLiteral("exchange/timeout_ms"), QString::number(testing_support::stepLimitMs() / 2));
    }
    struct Case {
        const char* name;
        bool frame;  // the consumer account's Trader card, else the order ticket
        qint64 stepS;
    };
    static constexpr Case kCases[] = {
        {"ticket, +700 s", false, 700},
        {"ticket, -700 s", false, -700},
        {"Trader card, +700 s", true, 700},
        {"Trader card, -700 s", true, -700},
    };
};

// Another client of the investor placed an identical market BUY 35 s before
// this client's, whose POST is held on its way and never reaches the
// exchange; the wall clock is stepped while it waits, and the client is then
// answered 504. A look-up that measured the send on the clock before the
// step and the exchange's clock against the one after it would reach the
// other order (forward). On the order ticket and on the consumer account's
// Trader card the order is told as one that may have been placed, the
// account holds only the other client's order, and the next TRADE asks
// first, naming it so.
TEST_F(WallClockSteps, AStepWhileAnOrderIsHeldOnItsWayNeverTakesAnotherClientsOrder) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    int round = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fakes().clock.advance(300);
        const QString amount = QString::number(400 + 10 * ++round);
        const int account = c.frame ? 2 : 1;
        ASSERT_NO_FATAL_FAILURE(anotherClientBuys(amount, account));
        fakes().clock.advance(35 - 6);  // and the six seconds of the trade time lock
        testing_support::UnforwardedRequest post(ex, "POST", ex.path(QStringLiteral("orders")),
                                                 [&] { fakes().clock.step(c.stepS); });
        post.arm();
        const qsizetype held0 = held(keys[account]), said0 = fakes().dialogs.texts().size();
        const qsizetype popups0 = ranModally.count(QStringLiteral("Form107"));
        const qsizetype from = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(trade(c.frame, false, amount));
        EXPECT_TRUE(post.released()) << "the order was not held / " << said();
        const auto sent = ordersSince(from);
        ASSERT_EQ(sent.size(), 1) << said();
        EXPECT_EQ(sent.first().status, 504);
        EXPECT_EQ(held(keys[account]), held0);
        ASSERT_NO_FATAL_FAILURE(toldAsMayStandAndAskedNext(
            {QStringLiteral("ADA-BTC"), QStringLiteral("BUY"), amount, {}}, false, said0, popups0, c.frame));
    }
    EXPECT_EQ(fakes().program.ends(), 0);
}

// An order the exchange never placed (answered 503) is told as one that may
// have been placed; then the wall clock is stepped, and the next TRADE looks
// it up again. Another client of the investor placed an identical market
// BUY where a look-up that measured the send on the clock before the step
// and the exchange's clock against the one after it would look: 701 s
// before the lost order (the step forward), 699 s after it (back). On the
// order ticket and on the consumer account's Trader card the next TRADE
// asks first, naming the earlier order as one that may have been placed,
// never as placed after all.
TEST_F(WallClockSteps, AStepAfterALostOrderNeverTakesAnotherClientsOrderAtTheNextTrade) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    int round = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fakes().clock.advance(300);
        const QString amount = QString::number(500 + 10 * ++round);
        const int account = c.frame ? 2 : 1;
        if (c.stepS > 0) {
            ASSERT_NO_FATAL_FAILURE(anotherClientBuys(amount, account));
            fakes().clock.advance(701 - 6);  // and the six seconds of the trade time lock
        }
        const qsizetype held0 = held(keys[account]), said0 = fakes().dialogs.texts().size();
        const qsizetype popups0 = ranModally.count(QStringLiteral("Form107"));
        const exchange::SentOrder sent = lostBuy(amount, SandboxTrap::answer(503), 1, c.frame);
        EXPECT_EQ(held(keys[account]), held0);
        if (c.stepS < 0) {
            fakes().clock.advance(699);
            ASSERT_NO_FATAL_FAILURE(anotherClientBuys(amount, account));
        }
        fakes().clock.step(c.stepS);
        ASSERT_NO_FATAL_FAILURE(toldAsMayStandAndAskedNext(sent, false, said0, popups0, c.frame));
    }
    EXPECT_EQ(fakes().program.ends(), 0);
}

} // namespace apptest
