// The market an order ticket shows is the market its order trades, on both
// desks an investor trades from: the order ticket of free trading and the
// Trader card of the consumer account, each driven as the demo investor
// does (the market clicked in the list, the quote arrows, the side, the
// amount mode and a percentage, TRADE), each ending with the orders the
// exchange received.
//
// - The quote arrow that keeps the coin (ADA-BTC to ADA-ETH, SELL in the
//   Quantity mode): the ticket trades ADA-ETH, its unit stays the coin's and
//   50 % is half the coin's balance; the limit price is the new market's bid,
//   and the old market's again back on it.
// - A quote that lists no market (USD for the demo's EUR list): no market is
//   chosen, TRADE is off and the note says why; a percentage or an amount
//   sends nothing. Back on EUR, 25 % of the BTC balance is sold on BTC-EUR.
//   The charts keep nothing of the market before (candles, axis figures,
//   price lines), and a period chosen meanwhile reads no candles.
// - A BUY by total at 100 % while the ask moves a tick between the click and
//   TRADE, and another between the order window's read and the fill: the
//   order goes, its cost and fee within the total and the balance, and the
//   window shows the quantity it sends. A LIMIT BUY by total is sized at its
//   limit price, which the window names. Either, with half the balance spent
//   by another client after the ticket read it, is sized within the balance
//   the order window reads, not at the total alone.
#include "journeys_fixture.h"

#include "consumer_account/consumer_account_window.h"
#include "devdb/seed.h"
#include "trading/chart_layers.h"
#include "trading/daily_candle_frame.h"
#include "trading/free_trading_chart.h"
#include "trading/free_trading_window.h"
#include "trading/order_ticket.h"
#include "trading/order_window.h"
#include "trading/quick_trade_frame.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

namespace apptest {
namespace {

using trading::ticket::percentAmount;

Decimal dec(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }
QJsonObject bodyOf(const testing_support::SandboxRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

// One desk as the investor sees it: its list, quote arrows, market header and ticket.
struct Desk {
    const char* name;
    QListWidget* list;
    QWidget* nextQuote;
    QWidget* previousQuote;
    QLabel* header;
    OrderTicket* ticket;
    QString accountKey;
};

class TicketMarket : public Journeys {
protected:
    // The demo signs in and opens both desks: the consumer account's Trader
    // card, then free trading; the order windows close themselves and what
    // the BUY window showed of its quantity is kept.
    void openDesks() {
        // ADA on the consumer account too, to sell it from the card.
        ex.exchange().setBalance(keys[2], QStringLiteral("ADA"), dec("3000"), dec("3000"));
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        for (const char* name : {"Form78", "Form79"})
            onModal[QString::fromLatin1(name)] = [this](QDialog* d) {
                EXPECT_TRUE(waitUntil([d] { return d->isVisible() && static_cast<OrderWindow*>(d)->sent(); }, 10000) ||
                            !d->isVisible());
                windowShowed << static_cast<OrderWindow*>(d)->QuantityLine->text();
                EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 10000));
                return int(QDialog::Accepted);
            };
        auto* ca = platform::forms().get<TForm94>();
        auto* frame = ca->Card14->findChild<TFrame162*>();
        ASSERT_TRUE(frame);
        ASSERT_NO_FATAL_FAILURE(openTraderCard(ca->entry(consumer_account::Entry::Trader).caption, frame));
        ASSERT_NO_FATAL_FAILURE(openFreeTrading());
        auto* ft = platform::forms().get<TForm77>();
        desks = {{"the free-trading desk", ft->ControlList1, ft->Image27, ft->Image47, ft->Label1, ft->Ticket, keys[1]},
                 {"the consumer account's Trader card", frame->ControlList1, frame->Image27, frame->Image47, frame->Label1,
                  frame->Ticket, keys[2]}};
    }
    // The desk's market of `coin` against BTC, MARKET on the free-trading
    // ticket, the side clicked.
    void onMarket(const Desk& d, const QString& coin, bool sell) {
        ASSERT_TRUE(pickMarket(d.list, coin));
        settle();
        ASSERT_EQ(d.ticket->shownMarket().symbol, coin + QStringLiteral("-BTC"));
        if (d.ticket->Pages) {
            ASSERT_TRUE(clickTab(d.ticket->Pages, 1));
            ASSERT_TRUE(click(d.ticket->market.caption));
            ASSERT_TRUE(clickTab(d.ticket->Pages, 0));
        }
        ASSERT_TRUE(click(sell ? d.ticket->sell.caption : d.ticket->buy.caption));
        settle();  // the side's prices and balance, read off the window thread
    }
    void arrow(QWidget* quoteArrow) {
        ASSERT_TRUE(click(quoteArrow)) << said();
        settle();
    }
    // TRADE past the trade time lock: the orders the exchange received for it.
    QList<testing_support::SandboxRequest> trade(const Desk& d) {
        const qsizetype from = ex.requests().size();
        fakes().clock.advance(6);
        EXPECT_TRUE(click(d.ticket->trade.caption)) << said();
        settle();
        return ordersSince(from);
    }
    static int percent(int p) { return p / 25 - 1; }
    // `p` % of the `coin` balance clicked, then TRADE: the exchange took one
    // order, of `market` and that share of the balance, which the balance
    // lost; `order` is the order as sent.
    void tradesShare(const Desk& d, int p, const QString& coin, const QString& market, QJsonObject& order) {
        const Decimal balance = ex.exchange().available(d.accountKey, coin);
        ASSERT_TRUE(click(d.ticket->percentButtons[percent(p)]));
        ASSERT_EQ(d.ticket->amount(), percentAmount(p, balance));
        const auto orders = trade(d);
        ASSERT_EQ(orders.size(), 1) << said();
        EXPECT_EQ(orders.first().status, 201) << orders.first().body.constData();
        order = bodyOf(orders.first());
        EXPECT_EQ(order.value(QStringLiteral("marketSymbol")).toString(), market);
        EXPECT_EQ(order.value(QStringLiteral("quantity")).toString(), MyFloatToStr(percentAmount(p, balance)));
        EXPECT_EQ(ex.exchange().available(d.accountKey, coin), balance - percentAmount(p, balance));
    }

    QList<Desk> desks;
    QStringList windowShowed;
    // A tickers read held while an order window shows is that window's or a
    // desk's pass, never a refresh pass of the caches.
    const FirstPassesOnly firstPassesOnly;
};

// ADA-BTC, SELL in the Quantity mode, the quote arrow to ETH: the ticket
// trades ADA-ETH with the unit "ADA", and 50 % is half the ADA balance, sold
// on ADA-ETH. On the free-trading desk the LIMIT price follows the market:
// ADA-ETH's bid, then ADA-BTC's again back on BTC.
TEST_F(TicketMarket, TheQuoteArrowThatKeepsTheCoinTradesTheNewMarketInTheCoin) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    for (const Desk& d : desks) {
        SCOPED_TRACE(d.name);
        OrderTicket* t = d.ticket;
        ASSERT_NO_FATAL_FAILURE(onMarket(d, QStringLiteral("ADA"), true));
        ASSERT_EQ(t->Label89->text(), QStringLiteral("Quantity"));
        ASSERT_EQ(t->Label34->text(), QStringLiteral("ADA"));
        ASSERT_TRUE(click(t->percentButtons[percent(50)]));  // a share chosen on ADA-BTC first
        ASSERT_NO_FATAL_FAILURE(arrow(d.nextQuote));
        EXPECT_EQ(d.header->text(), QStringLiteral("ADA-ETH"));
        EXPECT_EQ(t->shownMarket().symbol, QStringLiteral("ADA-ETH"));
        EXPECT_EQ(t->Label34->text(), QStringLiteral("ADA")) << "the unit of the Quantity mode is the coin";
        EXPECT_TRUE(t->amount().isZero()) << "the amount of ADA-BTC stayed";

        QJsonObject order;
        ASSERT_NO_FATAL_FAILURE(tradesShare(d, 50, QStringLiteral("ADA"), QStringLiteral("ADA-ETH"), order));
        EXPECT_EQ(order.value(QStringLiteral("direction")).toString(), QStringLiteral("SELL"));
        ASSERT_NO_FATAL_FAILURE(arrow(d.previousQuote));
        ASSERT_EQ(t->shownMarket().symbol, QStringLiteral("ADA-BTC"));
    }

    // The limit price box of the free-trading ticket: the bid of the market shown.
    const Desk& desk = desks.first();
    OrderTicket* t = desk.ticket;
    ASSERT_TRUE(clickTab(t->Pages, 1));
    ASSERT_TRUE(click(t->limit.caption));
    ASSERT_TRUE(clickTab(t->Pages, 0));
    ASSERT_TRUE(click(t->Label46));
    EXPECT_EQ(t->limitPrice(), dec("0.0000071"));
    ASSERT_NO_FATAL_FAILURE(arrow(desk.nextQuote));
    EXPECT_EQ(t->limitPrice(), dec("0.0001999")) << "the limit price is ADA-ETH's bid";
    ASSERT_NO_FATAL_FAILURE(arrow(desk.previousQuote));
    EXPECT_EQ(t->limitPrice(), dec("0.0000071")) << "ADA-ETH's bid stayed on ADA-BTC";
}

// BTC-EUR, SELL, an amount typed (TRADE offered), the quote arrow to USD,
// whose list is empty: no market is chosen, the market's name and TRADE are
// gone and the note says why; a percentage and a typed amount send nothing. The arrow back to EUR: BTC-EUR
// again, in BTC, and 25 % of the BTC balance is sold there.
TEST_F(TicketMarket, AQuoteWithoutMarketsLeavesNoMarketToTrade) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    for (const Desk& d : desks) {
        SCOPED_TRACE(d.name);
        OrderTicket* t = d.ticket;
        ASSERT_NO_FATAL_FAILURE(arrow(d.nextQuote));
        ASSERT_NO_FATAL_FAILURE(arrow(d.nextQuote));
        ASSERT_EQ(t->shownMarket().symbol, QStringLiteral("BTC-EUR"));
        if (t->Pages) {
            ASSERT_TRUE(clickTab(t->Pages, 1));
            ASSERT_TRUE(click(t->market.caption));
            ASSERT_TRUE(clickTab(t->Pages, 0));
        }
        ASSERT_TRUE(click(t->sell.caption));
        // An amount typed on BTC-EUR: TRADE is offered there.
        ASSERT_TRUE(retype(t->NumberBox2, QStringLiteral("0.01")));
        ASSERT_TRUE(t->trade.isEnabled()) << t->ReadNote->text().toStdString();

        const qsizetype from = ex.requests().size();
        ASSERT_NO_FATAL_FAILURE(arrow(d.nextQuote));
        ASSERT_EQ(d.list->count(), 0) << "USD lists markets for the demo";
        EXPECT_FALSE(t->shownMarket().chosen()) << t->shownMarket().symbol.toStdString();
        EXPECT_TRUE(d.header->text().isEmpty()) << d.header->text().toStdString();
        EXPECT_FALSE(t->trade.isEnabled());
        EXPECT_EQ(t->ReadNote->text(), trading::ticket::noMarketText(QStringLiteral("USD")));
        EXPECT_FALSE(t->ReadNote->isHidden());
        for (const QLabel* caption : {t->Label42, t->Label43})
            EXPECT_FALSE(caption->text().contains(QStringLiteral("  "))) << "a currency missing from " << caption->text().toStdString();
        click(t->percentButtons[percent(25)]);
        EXPECT_TRUE(t->amount().isZero()) << "a percentage of no market's balance";
        ASSERT_TRUE(retype(t->NumberBox2, QStringLiteral("0.01")));
        EXPECT_FALSE(t->trade.isEnabled());
        fakes().clock.advance(6);
        click(t->trade.caption);
        settle();
        EXPECT_TRUE(ordersSince(from).isEmpty()) << "an order with no market chosen";

        ASSERT_NO_FATAL_FAILURE(arrow(d.previousQuote));
        ASSERT_EQ(t->shownMarket().symbol, QStringLiteral("BTC-EUR"));
        EXPECT_EQ(d.header->text(), QStringLiteral("BTC-EUR"));
        EXPECT_EQ(t->Label34->text(), QStringLiteral("BTC"));
        QJsonObject order;
        ASSERT_NO_FATAL_FAILURE(tradesShare(d, 25, QStringLiteral("BTC"), QStringLiteral("BTC-EUR"), order));
    }
}

// BTC-EUR drawn on the desk's chart, the quote arrow to USD: the chart shows
// nothing of BTC-EUR (no candle, figure of a value axis or price line), and a
// period and a kind chosen meanwhile read no candles and tell of no failed
// read. Back on EUR, BTC-EUR is drawn again by the period chosen.
TEST_F(TicketMarket, AQuoteWithoutMarketsShowsNoChartOfTheMarketBefore) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    const Desk& d = desks.first();
    auto* ft = platform::forms().get<TForm77>();
    FreeTradingChart* chart = ft->Chart;
    QCPAxis* prices = chart->valueAxisOf(layers::Alligator);
    ASSERT_NO_FATAL_FAILURE(arrow(d.nextQuote));
    ASSERT_NO_FATAL_FAILURE(arrow(d.nextQuote));
    ASSERT_EQ(d.ticket->shownMarket().symbol, QStringLiteral("BTC-EUR"));
    ASSERT_GT(chart->Series1->count(), 0);
    ASSERT_TRUE(prices->tickLabels());
    ASSERT_FALSE(chart->series(QStringLiteral("Ask"))->data()->isEmpty()) << "BTC-EUR's price lines";

    ASSERT_NO_FATAL_FAILURE(arrow(d.nextQuote));
    ASSERT_FALSE(d.ticket->shownMarket().chosen());
    EXPECT_EQ(chart->Series1->count(), 0);
    for (const layers::LayerLook& s : layers::table())
        EXPECT_FALSE(chart->valueAxisOf(s.number)->tickLabels()) << "the figures of BTC-EUR's axis of layer " << s.number;
    for (const char* line : {"Ask", "Bid", "AVG Price", "AVG Price point"})
        EXPECT_TRUE(chart->series(QString::fromLatin1(line))->data()->isEmpty()) << line;

    const qsizetype from = ex.requests().size();
    ASSERT_TRUE(clickTab(ft->PageControl1, 2));
    ASSERT_TRUE(click(chart->Label65));  // "1h"
    ASSERT_TRUE(click(chart->Label91));  // the next kind
    settle();
    EXPECT_EQ(ft->TimeInterval, QStringLiteral("HOUR_1"));
    const auto requests = ex.requests();
    for (qsizetype i = from; i < requests.size(); ++i)
        EXPECT_FALSE(requests[i].path.contains(QStringLiteral("candles"))) << requests[i].path.toStdString();
    EXPECT_TRUE(chart->CandlesNote->isHidden()) << chart->CandlesNote->text().toStdString();
    EXPECT_EQ(chart->Series1->count(), 0);
    EXPECT_FALSE(prices->tickLabels());

    ASSERT_NO_FATAL_FAILURE(arrow(d.previousQuote));
    ASSERT_EQ(d.ticket->shownMarket().symbol, QStringLiteral("BTC-EUR"));
    EXPECT_GT(chart->Series1->count(), 0);
    EXPECT_TRUE(prices->tickLabels());
    EXPECT_EQ(ft->TimeInterval, QStringLiteral("HOUR_1"));

    // The Trader card's daily chart the same way.
    const Desk& card = desks.last();
    auto* daily = card.list->window()->findChild<TFrame165*>();
    ASSERT_TRUE(daily);
    ASSERT_NO_FATAL_FAILURE(arrow(card.nextQuote));
    ASSERT_NO_FATAL_FAILURE(arrow(card.nextQuote));
    ASSERT_EQ(card.ticket->shownMarket().symbol, QStringLiteral("BTC-EUR"));
    QCPAxis* dailyPrices = daily->DBChart1->pricePane()->axis(QCPAxis::atLeft);
    ASSERT_GT(daily->Series1->count(), 0);
    ASSERT_TRUE(dailyPrices->tickLabels());
    ASSERT_NO_FATAL_FAILURE(arrow(card.nextQuote));
    ASSERT_FALSE(card.ticket->shownMarket().chosen());
    EXPECT_EQ(daily->Series1->count(), 0);
    EXPECT_FALSE(dailyPrices->tickLabels()) << "the figures of BTC-EUR's price axis";
}

// ADA-BTC, BUY "Total plus fee" at 100 % of the BTC balance; the ask moves a
// tick up before TRADE and another while the order window reads it: the order
// goes, sized at the ask the window read with a tick allowed for, and its
// cost and fee at the ask it filled at stay within the total and the balance
// the window read (half of it spent by another client after the ticket read
// it, in the second row of each desk).
TEST_F(TicketMarket, ABuyByTotalIsSizedAtTheAskOfTheLastStep) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    const Decimal tick = dec("0.00000001");
    QMap<QString, Decimal> startBtc;
    for (const Desk& d : desks) startBtc[d.accountKey] = ex.exchange().available(d.accountKey, QStringLiteral("BTC"));
    for (const Desk& d : desks)
    for (const bool spent : {false, true}) {
        SCOPED_TRACE(d.name);
        SCOPED_TRACE(spent ? "half the balance spent after the ticket read it" : "the balance as the ticket read it");
        OrderTicket* t = d.ticket;
        ex.exchange().setBalance(d.accountKey, QStringLiteral("BTC"), startBtc[d.accountKey], startBtc[d.accountKey]);
        ex.exchange().setTicker(QStringLiteral("ADA-BTC"), dec("0.0000071"), dec("0.0000071"), dec("0.0000071"));
        ASSERT_NO_FATAL_FAILURE(onMarket(d, QStringLiteral("ADA"), false));
        if (t->Label89->text() != QLatin1String("Total plus fee")) ASSERT_TRUE(click(t->Image17));
        ASSERT_EQ(t->Label89->text(), QStringLiteral("Total plus fee"));
        ASSERT_EQ(t->Label34->text(), QStringLiteral("BTC"));
        const Decimal btc = ex.exchange().available(d.accountKey, QStringLiteral("BTC"));
        ASSERT_TRUE(click(t->percentButtons[percent(75)]));  // 100 % again is chosen already: it reads nothing
        ASSERT_TRUE(click(t->percentButtons[percent(100)]));
        const Decimal total = percentAmount(100, btc);
        ASSERT_EQ(t->amount(), total);
        ASSERT_TRUE(t->trade.isEnabled());
        // What the order window reads at its last step.
        const Decimal balance = spent ? (btc / Decimal(2)).truncateTo(8) : btc;
        if (spent) ex.exchange().setBalance(d.accountKey, QStringLiteral("BTC"), balance, balance);

        // A tick up before TRADE, and one more between the window's read and the order.
        const Decimal read = dec("0.0000072"), filled = read + tick;
        ex.exchange().setTicker(QStringLiteral("ADA-BTC"), read, read, read);
        bool held = false;
        testing_support::HeldRead ask(ex, ex.path(QStringLiteral("markets/tickers")), [&] {
            if (held || !platform::forms().get<TForm79>()->isVisible()) return;  // a read of the desk's own
            held = true;
            ex.exchange().setTicker(QStringLiteral("ADA-BTC"), filled, filled, filled);
        });
        ask.arm();
        windowShowed.clear();
        // No window's periodic pass reads the tickers meanwhile, and none is
        // on its way: the read held while the BUY window shows is its own.
        const auto orders = [&] {
            const PeriodicReadsHeld othersWait;
            EXPECT_TRUE(testing_support::waitForWindowReads());
            return trade(d);
        }();
        ask.stop();
        EXPECT_TRUE(held) << "the BUY window's read of the ask was not held";
        ASSERT_EQ(orders.size(), 1) << said();
        EXPECT_EQ(orders.first().status, 201) << orders.first().body.constData();
        const QJsonObject order = bodyOf(orders.first());
        EXPECT_EQ(order.value(QStringLiteral("marketSymbol")).toString(), QStringLiteral("ADA-BTC"));
        EXPECT_EQ(order.value(QStringLiteral("direction")).toString(), QStringLiteral("BUY"));
        const auto sized = trading::ticket::sizeBuyByTotal(total, balance, read, tick, dec("0.25"));
        ASSERT_TRUE(sized.has_value());
        EXPECT_EQ(order.value(QStringLiteral("quantity")).toString(), sized->quantity.toString());
        const Decimal paid = balance - ex.exchange().available(d.accountKey, QStringLiteral("BTC"));
        EXPECT_GT(paid, Decimal());
        EXPECT_LE(paid, total) << "the cost and fee passed the total";
        EXPECT_LE(paid, balance) << "the cost and fee passed the balance";
        EXPECT_EQ(paid, sized->cost + sized->fee) << "filled at another price than the tick allowed for";
        ASSERT_EQ(windowShowed.size(), 1);
        EXPECT_TRUE(windowShowed.first().startsWith(sized->quantity.toString() + QStringLiteral(" ADA")))
            << windowShowed.first().toStdString();
        ex.exchange().setTicker(QStringLiteral("ADA-BTC"), dec("0.0000071"), dec("0.0000071"), dec("0.0000071"));
    }

    // A LIMIT BUY by total (free trading), its limit below the ask: it fills
    // at its limit price at most, so it is sized there, and the window names
    // that price, not the ask's.
    const Desk& d = desks.first();
    OrderTicket* t = d.ticket;
    ASSERT_TRUE(clickTab(t->Pages, 1));
    ASSERT_TRUE(click(t->limit.caption));
    ASSERT_TRUE(clickTab(t->Pages, 0));
    for (const bool spent : {false, true}) {
    SCOPED_TRACE(spent ? "LIMIT, half the balance spent after the ticket read it" : "LIMIT");
    ASSERT_TRUE(retype(t->NumberBox1, QStringLiteral("0.000006")));
    ASSERT_EQ(t->Label89->text(), QStringLiteral("Total plus fee"));
    ex.exchange().setBalance(d.accountKey, QStringLiteral("BTC"), dec("0.001"), dec("0.001"));
    timerFires(platform::forms().get<TForm77>()->Timer1);  // the desk reads the balance a share is taken of
    const Decimal btc = ex.exchange().available(d.accountKey, QStringLiteral("BTC"));
    ASSERT_TRUE(click(t->percentButtons[percent(75)]));  // 100 % again is chosen already: it reads nothing
    ASSERT_TRUE(click(t->percentButtons[percent(100)]));
    const Decimal total = percentAmount(100, btc);
    ASSERT_EQ(t->amount(), total);
    ASSERT_TRUE(t->trade.isEnabled()) << t->tradeRefusal().value_or(QString()).toStdString();
    const Decimal balance = spent ? dec("0.0005") : btc;
    if (spent) ex.exchange().setBalance(d.accountKey, QStringLiteral("BTC"), balance, balance);
    windowShowed.clear();
    const auto orders = trade(d);
    ASSERT_EQ(orders.size(), 1) << said();
    const QJsonObject order = bodyOf(orders.first());
    EXPECT_EQ(order.value(QStringLiteral("type")).toString(), QStringLiteral("LIMIT"));
    EXPECT_EQ(order.value(QStringLiteral("limit")).toString(), QStringLiteral("0.000006"));
    const auto sized = trading::ticket::sizeBuyByTotal(total, balance, dec("0.000006"), Decimal(), dec("0.25"));
    ASSERT_TRUE(sized.has_value());
    EXPECT_EQ(order.value(QStringLiteral("quantity")).toString(), sized->quantity.toString());
    ASSERT_EQ(windowShowed.size(), 1);
    EXPECT_TRUE(windowShowed.first().endsWith(QStringLiteral(" with the fee, at up to 0.000006")))
        << windowShowed.first().toStdString();
    }
}

} // namespace
} // namespace apptest
