// A share of a balance on every desk an investor trades from (free trading and
// the Trader card of the consumer account, the safe box, the swap-balance and
// the deposit-distribution accounts), driven as the demo investor does on
// ADA-BTC, each order compared with what the exchange received:
//
// - BUY by a share of BTC, then SELL 100 % of ADA: the SELL is the whole ADA
//   the account holds after the BUY (the desk's own order marked its balances
//   and read them at once), not the balance from before it.
// - SELL 50 % twice: the second is half of what the first left.
// - The same share clicked again after money arrived and after it left: the
//   amount is that share of the balance as read each time (a newer read works
//   it out again while the choice stands, a click on it again too), and the
//   order sends it.
// - An amount typed after a share ends the choice: nothing lit, and a newer
//   read leaves the amount as typed.
// - A share clicked while the balance the desk's order moved is still being
//   read: refused, lit, the note says why and TRADE sends nothing; once the
//   read answers it is applied, and the order sends it.
//
// The windows' own periodic passes are held (PeriodicReadsHeld) but where a
// row lets one run, so that what shows after an order is what the order's
// outcome made the desk read.
#include "journeys_fixture.h"

#include "trading/order_ticket.h"
#include "trading/order_window.h"
#include "trading/ticket_rules.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace apptest {
namespace {

using trading::ticket::percentAmount;

Decimal dec(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }

class DeskShares : public Journeys {
protected:
    void SetUp() override {
        Journeys::SetUp();
        // The order windows send as they show and close themselves; once an
        // order went out, the balances' reads may be held from then on.
        for (const char* name : {"Form78", "Form79"})
            onModal[QString::fromLatin1(name)] = [this](QDialog* d) {
                auto* w = static_cast<OrderWindow*>(d);
                if (holdBalancesOnceSent_) {
                    EXPECT_TRUE(waitUntil([&] { return !w->isVisible() || !ordersSince(from_).isEmpty(); }, 20000));
                    hold(QStringLiteral("balances"));
                }
                EXPECT_TRUE(waitUntil([w] { return !w->isVisible(); }, 20000));
                return int(QDialog::Accepted);
            };
    }
    void TearDown() override {
        held_.reset();
        ex.clearTraps();
        ex.exchange().releaseHeld();
        Journeys::TearDown();
    }

    QString account(const TradingDesk& d) const { return d.accountKey; }
    Decimal available(const TradingDesk& d, const QString& coin) {
        return ex.exchange().available(d.accountKey, coin);
    }
    // The account holds `ada` ADA and `btc` BTC, ADA-BTC is bid 0.000005 and
    // asked 0.00000501, and the desk shows them: the investor clicks ADA.
    // Afterwards no periodic pass runs until passRuns.
    void startFrom(const TradingDesk& d, const char* ada, const char* btc) {
        held_.reset();
        ex.exchange().setBalance(d.accountKey, QStringLiteral("ADA"), dec(ada), dec(ada));
        ex.exchange().setBalance(d.accountKey, QStringLiteral("BTC"), dec(btc), dec(btc));
        ex.exchange().setTicker(QStringLiteral("ADA-BTC"), dec("0.000005"), dec("0.000005"), dec("0.00000501"));
        ASSERT_TRUE(pickMarket(d.list, QStringLiteral("ADA")));
        settle();
        ASSERT_TRUE(d.ticket->figures().coinBalance.current()) << d.ticket->ReadNote->text().toStdString();
        ASSERT_EQ(d.ticket->figures().coinBalance.value, std::optional<Decimal>(dec(ada)));
        held_.emplace();
    }
    // The desk's pass that reads the coin's balance runs now (the others stay held).
    void passRuns(const TradingDesk& d) {
        held_.reset();
        timerFires(d.listTimer);
        held_.emplace();
        settle();
    }
    // The reads the last step started have answered.
    static void readsLanded() {
        ASSERT_TRUE(testing_support::waitForWindowReads());
        settle();
    }
    // What the window thread has queued runs; a read held at the exchange
    // stays on its way.
    static void queuedRan() {
        for (int round = 0; round < 3; ++round) {
            bool ran = false;
            QTimer::singleShot(0, [&ran] { ran = true; });
            waitUntil([&ran] { return ran; }, 5000);
        }
    }
    static void side(const TradingDesk& d, bool sell) {
        OrderTicket* t = d.ticket;
        ASSERT_TRUE(click(sell ? t->sell.caption : t->buy.caption)) << "the side";
        // SELL by quantity, BUY by total: the percentages show.
        const auto wanted = sell ? OrderTicket::AmountMode::Quantity : OrderTicket::AmountMode::Total;
        if (t->mode() != wanted) ASSERT_TRUE(click(t->Image17));
        ASSERT_EQ(t->mode(), wanted);
        ASSERT_TRUE(t->percentButtons[0]->isVisible());
        queuedRan();
    }
    static bool share(const TradingDesk& d, int percent) { return click(d.ticket->percentButtons[percent / 25 - 1]); }
    // TRADE, past the trade time lock: the order the exchange received (an
    // empty object when none).
    QJsonObject trade(const TradingDesk& d) {
        fakes().clock.advance(6);
        from_ = ex.requests().size();
        EXPECT_TRUE(click(d.ticket->trade.caption)) << said();
        // The reads the order's outcome started land, unless they are held.
        if (holdBalancesOnceSent_) queuedRan();
        else settle();
        holdBalancesOnceSent_ = false;
        const auto sent = ordersSince(from_);
        EXPECT_EQ(sent.size(), 1) << "orders sent / " << said();
        return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.last().body).object();
    }
    // The SELL of `quantity` ADA the exchange received.
    static void soldExactly(const QJsonObject& order, const Decimal& quantity) {
        EXPECT_EQ(order.value(QStringLiteral("direction")).toString(), QStringLiteral("SELL"));
        EXPECT_EQ(order.value(QStringLiteral("marketSymbol")).toString(), QStringLiteral("ADA-BTC"));
        EXPECT_EQ(Decimal::parse(order.value(QStringLiteral("quantity")).toString()), std::optional<Decimal>(quantity))
            << "sent " << order.value(QStringLiteral("quantity")).toString().toStdString() << ", the share "
            << quantity.toString().toStdString();
    }
    // The order ended the choice: no share lit, the amount 0.
    static void choiceEnded(const TradingDesk& d) {
        EXPECT_EQ(d.ticket->percentChoice(), -1);
        EXPECT_FALSE(d.ticket->shareChosen().has_value());
        EXPECT_EQ(d.ticket->amount(), Decimal());
    }

    std::optional<PeriodicReadsHeld> held_;
    bool holdBalancesOnceSent_ = false;
    qsizetype from_ = 0;
};

TEST_F(DeskShares, AShareIsTheChosenPercentageOfTheBalanceAsReadNow) {
    struct Row {
        const char* name;
        std::function<void(const TradingDesk&)> run;
    };
    const Row rows[] = {
        {"BUY by a share of BTC, then SELL 100 % of ADA",
         [&](const TradingDesk& d) {
             ASSERT_NO_FATAL_FAILURE(startFrom(d, "3000", "0.5"));
             ASSERT_NO_FATAL_FAILURE(side(d, false));
             ASSERT_TRUE(share(d, 25));
             EXPECT_EQ(d.ticket->amount(), percentAmount(25, dec("0.5")));
             const QJsonObject bought = trade(d);
             EXPECT_EQ(bought.value(QStringLiteral("direction")).toString(), QStringLiteral("BUY"));
             ASSERT_GT(available(d, QStringLiteral("ADA")), dec("3000")) << "the BUY filled nothing";
             choiceEnded(d);
             // At once, as a person does: SELL, 100 %.
             ASSERT_NO_FATAL_FAILURE(side(d, true));
             ASSERT_TRUE(share(d, 100));
             ASSERT_NO_FATAL_FAILURE(readsLanded());
             const Decimal all = available(d, QStringLiteral("ADA"));
             EXPECT_EQ(d.ticket->amount(), percentAmount(100, all)) << "the share of the balance from before the BUY";
             soldExactly(trade(d), percentAmount(100, all));
             EXPECT_EQ(available(d, QStringLiteral("ADA")), dec("0.00000001"));
         }},
        {"SELL 50 % twice",
         [&](const TradingDesk& d) {
             ASSERT_NO_FATAL_FAILURE(startFrom(d, "3000", "0.5"));
             ASSERT_NO_FATAL_FAILURE(side(d, true));
             ASSERT_TRUE(share(d, 50));
             soldExactly(trade(d), percentAmount(50, dec("3000")));
             choiceEnded(d);
             ASSERT_TRUE(share(d, 50));
             ASSERT_NO_FATAL_FAILURE(readsLanded());
             const Decimal left = available(d, QStringLiteral("ADA"));
             ASSERT_LT(left, dec("3000"));
             EXPECT_EQ(d.ticket->amount(), percentAmount(50, left));
             soldExactly(trade(d), percentAmount(50, left));
             EXPECT_GT(available(d, QStringLiteral("ADA")), dec("700")) << "the second 50 % sold the rest";
         }},
        {"the same share clicked again after money arrived and after it left",
         [&](const TradingDesk& d) {
             ASSERT_NO_FATAL_FAILURE(startFrom(d, "3000", "0.5"));
             ASSERT_NO_FATAL_FAILURE(side(d, true));
             ASSERT_TRUE(share(d, 25));
             EXPECT_EQ(d.ticket->amount(), percentAmount(25, dec("3000")));
             for (const char* balance : {"4000", "1200"}) {
                 SCOPED_TRACE(balance);
                 // A deposit arrives, another client's order spends it: the
                 // desk's pass reads the balance while 25 % stands.
                 ex.exchange().setBalance(d.accountKey, QStringLiteral("ADA"), dec(balance), dec(balance));
                 ASSERT_NO_FATAL_FAILURE(passRuns(d));
                 EXPECT_EQ(d.ticket->figures().coinBalance.value, std::optional<Decimal>(dec(balance)));
                 EXPECT_EQ(d.ticket->percentChoice(), 25);
                 EXPECT_EQ(d.ticket->amount(), percentAmount(25, dec(balance))) << "the newer read";
                 ASSERT_TRUE(share(d, 25));
                 EXPECT_EQ(d.ticket->amount(), percentAmount(25, dec(balance))) << "clicked again";
             }
             soldExactly(trade(d), percentAmount(25, dec("1200")));
         }},
        {"an amount typed after a share",
         [&](const TradingDesk& d) {
             ASSERT_NO_FATAL_FAILURE(startFrom(d, "3000", "0.5"));
             ASSERT_NO_FATAL_FAILURE(side(d, true));
             ASSERT_TRUE(share(d, 25));
             ASSERT_TRUE(retype(d.ticket->NumberBox2, QStringLiteral("100")));
             EXPECT_EQ(d.ticket->percentChoice(), -1) << "a percentage left lit over the amount typed";
             EXPECT_FALSE(d.ticket->shareChosen().has_value());
             ex.exchange().setBalance(d.accountKey, QStringLiteral("ADA"), dec("4000"), dec("4000"));
             ASSERT_NO_FATAL_FAILURE(passRuns(d));
             EXPECT_EQ(d.ticket->amount(), Decimal(100)) << "a newer read replaced the amount typed";
         }},
        {"a share refused while the order's balances are read, applied when they answer",
         [&](const TradingDesk& d) {
             ASSERT_NO_FATAL_FAILURE(startFrom(d, "3000", "0.5"));
             ASSERT_NO_FATAL_FAILURE(side(d, false));
             ASSERT_TRUE(share(d, 25));
             holdBalancesOnceSent_ = true;
             trade(d);
             // The BUY's outcome marked ADA and BTC; their read is held.
             ASSERT_NO_FATAL_FAILURE(side(d, true));
             EXPECT_FALSE(d.ticket->figures().coinBalance.current());
             ASSERT_TRUE(share(d, 100));
             EXPECT_EQ(d.ticket->percentChoice(), 100) << "the choice stands, waiting";
             EXPECT_TRUE(d.ticket->shareWaiting());
             EXPECT_EQ(d.ticket->amount(), Decimal()) << "worked out from a balance not current";
             EXPECT_TRUE(d.ticket->ReadNote->text().endsWith(QStringLiteral(" The percentage was not applied.")))
                 << d.ticket->ReadNote->text().toStdString();
             const qsizetype from = ex.requests().size();
             fakes().clock.advance(6);
             click(d.ticket->trade.caption);
             queuedRan();
             EXPECT_TRUE(ordersSince(from).isEmpty()) << "an order sent while its balance was read";
             ASSERT_NO_FATAL_FAILURE(release());
             const Decimal all = available(d, QStringLiteral("ADA"));
             ASSERT_GT(all, dec("3000"));
             EXPECT_FALSE(d.ticket->shareWaiting());
             EXPECT_EQ(d.ticket->amount(), percentAmount(100, all)) << "the choice forgotten when the read answered";
             EXPECT_TRUE(d.ticket->ReadNote->isHidden()) << d.ticket->ReadNote->text().toStdString();
             soldExactly(trade(d), percentAmount(100, all));
         }},
    };
    onEveryDesk([&](const TradingDesk& d) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            row.run(d);
            held_.reset();
            ex.clearTraps();
            ex.exchange().releaseHeld();
            if (HasFatalFailure()) return;
        }
    });
}

} // namespace
} // namespace apptest
