// What the investor does on a trading desk that is no choice of a market
// reads nothing on the window thread. Each trigger below is clicked or typed
// on the free-trading desk and on the consumer account's Trader card while
// the exchange holds every answer to the reads it could ask for: the click or
// the text shows at once (a read on the window thread would wait for the
// held answer, and the suite's guard fails a test whose window thread waits
// outside a named wait), and what the held read brings shows once the
// exchange lets it go.
//
// - A percentage (a button, the custom box typed) takes its share of the
//   balance the desk's reads hold, not of one read for the click: the coin
//   moved on the exchange meanwhile, the share is of the balance shown; once
//   the desk's pass has read the new balance, the share is of that.
// - A side switch shows the side at once; the prices come with the read it
//   starts.
// - The chart's period marks the period at once; its candles come with their
//   read. Until then no candle shows (those of the period before are none of
//   it), the chart marked as not current; a read that fails leaves it so and
//   says it.
// - The list's mode shows at once and lists the mode's markets once read.
// - The search filters the rows read; the market it leaves the desk is read
//   off the window thread, the ticket off until its figures are in.
// - The ask-bid table's Add shows the row at once, its figures once read.
#include "journeys_fixture.h"

#include "analytics/rate_table_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "consumer_account/consumer_account_window.h"
#include "devdb/seed.h"
#include "trading/free_trading_chart.h"
#include "trading/free_trading_window.h"
#include "trading/order_ticket.h"
#include "trading/quick_trade_frame.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace apptest {
namespace {

using testing_support::SandboxTrap;
using trading::ticket::percentAmount;

Decimal inputDecimal(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }

// One desk as the investor reaches it.
struct InputDesk {
    const char* name;
    QListWidget* list;
    trading::MarketListControls controls;
    QLabel* header;
    QLabel* ask;
    OrderTicket* ticket;
    QTimer* refresh;  // the pass that reads the coin's balance (Timer2)
    QString accountKey;
    bool freeTrading;
};

class DeskInputs : public Journeys {
protected:
    void TearDown() override {
        // A step that failed while an answer was held: the exchange lets it go.
        ex.clearTraps();
        ex.exchange().releaseHeld();
        Journeys::TearDown();
    }
    // The demo opens the consumer account's Trader card, then free trading;
    // both on ADA-BTC (ADA on the consumer account too).
    void openDesks() {
        ex.exchange().setBalance(keys[2], QStringLiteral("ADA"), inputDecimal("3000"), inputDecimal("3000"));
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        auto* ca = platform::forms().get<TForm94>();
        auto* frame = ca->Card14->findChild<TFrame162*>();
        ASSERT_TRUE(frame);
        ASSERT_NO_FATAL_FAILURE(openTraderCard(ca->entry(consumer_account::Entry::Trader).caption, frame,
                                               QStringLiteral("ADA")));
        ASSERT_NO_FATAL_FAILURE(openFreeTrading(QStringLiteral("ADA")));
        auto* ft = platform::forms().get<TForm77>();
        desks = {{"the free-trading desk", ft->ControlList1, *ft, ft->Label1, ft->Label20, ft->Ticket, ft->Timer2, keys[1],
                  true},
                 {"the consumer account's Trader card", frame->ControlList1, *frame, frame->Label1, frame->Label20,
                  frame->Ticket, frame->Timer2, keys[2], false}};
        for (const InputDesk& d : desks) ASSERT_EQ(d.ticket->shownMarket().symbol, QStringLiteral("ADA-BTC")) << d.name;
    }
    // The tab of the market list's tabs ("Market", "Search", "Show").
    static void onListTab(const InputDesk& d, int index) {
        auto* tabs = d.list->parentWidget()->findChild<QTabWidget*>(QStringLiteral("ListTabs"));
        ASSERT_TRUE(tabs);
        ASSERT_TRUE(clickTab(tabs, index));
    }
    // SELL in the Quantity mode: the percentages of the coin show.
    void selling(const InputDesk& d) {
        ASSERT_TRUE(click(d.ticket->sell.caption)) << said();
        settle();
        ASSERT_EQ(d.ticket->mode(), OrderTicket::AmountMode::Quantity);
        ASSERT_FALSE(d.ticket->percentButtons[0]->isHidden());
        ASSERT_TRUE(d.ticket->figures().coinBalance.current()) << d.ticket->ReadNote->text().toStdString();
    }
    // The coin's balance as the ticket holds it.
    static Decimal heldCoin(const InputDesk& d) { return d.ticket->figures().coinBalance.value.value_or(Decimal()); }

    QList<InputDesk> desks;
};

// The percentage button and the custom box, with the balances held at the
// exchange and the coin moved there since the desk read it: the share is
// taken at once, of the balance the desk shows; after the desk's pass read
// the new balance, a share is of that.
TEST_F(DeskInputs, APercentageTakesItsShareOfTheBalanceTheDeskHolds) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    struct Share {
        const char* name;
        std::function<bool(OrderTicket*)> act;
        std::function<Decimal(const Decimal& balance)> amount;  // the amount it gives of `balance`
    };
    const Share shares[] = {
        {"the 25 % button", [](OrderTicket* t) { return click(t->percentButtons[0]); },
         [](const Decimal& b) { return percentAmount(25, b); }},
        {"the custom box typed", [](OrderTicket* t) { return retype(t->NumberBox3, QStringLiteral("40")); },
         [](const Decimal& b) { return percentAmount(40, b); }},
        {"the balance clicked", [](OrderTicket* t) { return click(t->Label45); }, [](const Decimal& b) { return b; }},
    };
    for (const InputDesk& d : desks)
        for (const Share& s : shares) {
            SCOPED_TRACE(d.name);
            SCOPED_TRACE(s.name);
            OrderTicket* t = d.ticket;
            ASSERT_NO_FATAL_FAILURE(selling(d));
            const Decimal shown = heldCoin(d);
            ASSERT_GT(shown, Decimal());
            // The coin moves on the exchange; no read of the balances answers.
            const Decimal moved = shown - inputDecimal("1000");
            ex.exchange().setBalance(d.accountKey, QStringLiteral("ADA"), moved, moved);
            hold(QStringLiteral("balances"));
            ASSERT_TRUE(s.act(t)) << said();
            EXPECT_EQ(t->amount(), s.amount(shown)) << "the share of the balance the desk shows";
            EXPECT_TRUE(t->ReadNote->isHidden()) << t->ReadNote->text().toStdString();
            ASSERT_NO_FATAL_FAILURE(release());

            // The desk's pass reads the balance: the next share is of it.
            timerFires(d.refresh);
            ASSERT_EQ(heldCoin(d), moved);
            ASSERT_TRUE(click(t->percentButtons[1])) << said();
            EXPECT_EQ(t->amount(), percentAmount(50, moved));
            ex.exchange().setBalance(d.accountKey, QStringLiteral("ADA"), shown, shown);
            timerFires(d.refresh);
        }
}

// A balance the desk holds that is not current (its read failed): the
// percentage is not applied, the note says so, and the balance is read again
// off the window thread; its answer makes the next click a share of it.
TEST_F(DeskInputs, APercentageOfABalanceNotCurrentReadsItAgainForTheNextClick) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    for (const InputDesk& d : desks) {
        SCOPED_TRACE(d.name);
        OrderTicket* t = d.ticket;
        ASSERT_NO_FATAL_FAILURE(selling(d));
        SandboxTrap failing = SandboxTrap::answer(500);
        failing.method = "GET";
        ex.setTrap(ex.path(QStringLiteral("balances")), failing);
        timerFires(d.refresh);
        ASSERT_FALSE(t->figures().coinBalance.current());
        ex.clearTraps();
        hold(QStringLiteral("balances"));
        const qsizetype from = ex.requests().size();
        ASSERT_TRUE(click(t->percentButtons[3])) << said();
        EXPECT_EQ(t->amount(), Decimal());
        EXPECT_NE(t->percentChoice(), 100);
        EXPECT_TRUE(t->ReadNote->text().endsWith(QStringLiteral(" The percentage was not applied.")))
            << t->ReadNote->text().toStdString();
        ASSERT_TRUE(arrived(QStringLiteral("balances"), from)) << "the balance was not read again";
        ASSERT_NO_FATAL_FAILURE(release());
        ASSERT_TRUE(t->figures().coinBalance.current());
        EXPECT_FALSE(t->ReadNote->text().contains(QStringLiteral("ADA"))) << t->ReadNote->text().toStdString();
        ASSERT_TRUE(click(t->percentButtons[3])) << said();
        EXPECT_EQ(t->amount(), percentAmount(100, ex.exchange().available(d.accountKey, QStringLiteral("ADA"))));
    }
}

// A side switch, the list's mode, the search and (free trading) the chart's
// period, each with the reads it starts held at the exchange.
TEST_F(DeskInputs, ASideAModeASearchAndAPeriodShowAtOnceAndTheirFiguresWhenRead) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    auto* ft = platform::forms().get<TForm77>();
    FreeTradingChart* chart = ft->Chart;
    for (const InputDesk& d : desks) {
        SCOPED_TRACE(d.name);
        OrderTicket* t = d.ticket;
        {
            SCOPED_TRACE("the SELL side");
            ASSERT_TRUE(click(t->buy.caption)) << said();
            settle();
            const qsizetype from = ex.requests().size();
            hold(QStringLiteral("markets/tickers"));
            ASSERT_TRUE(click(t->sell.caption)) << said();
            EXPECT_EQ(t->side(), OrderTicket::Side::Sell);
            if (d.freeTrading) {
                EXPECT_EQ(t->Label46->text(), QStringLiteral("BID Price"));
            }
            ASSERT_TRUE(arrived(QStringLiteral("markets/tickers"), from)) << "the side's prices were not read";
            ASSERT_NO_FATAL_FAILURE(release());
            EXPECT_EQ(platform::figureState(d.ask), platform::FigureState::Current);
            EXPECT_TRUE(t->figures().bid.current());
        }
        {
            SCOPED_TRACE("the list's mode");
            ASSERT_NO_FATAL_FAILURE(onListTab(d, 2));
            const int listed = d.list->count(), mode = d.controls.ComboBox1->currentIndex();
            const QString caption = d.controls.Label21->text();
            ASSERT_TRUE(click(d.controls.Image48)) << said();
            const QString next = d.controls.ComboBox1->itemText((mode + 1) % d.controls.ComboBox1->count());
            EXPECT_EQ(d.controls.Label21->text(), next) << "the mode's caption at once";
            settle();
            ASSERT_TRUE(click(d.controls.Image49)) << said();
            EXPECT_EQ(d.controls.Label21->text(), caption);
            settle();
            EXPECT_EQ(d.controls.ComboBox1->currentIndex(), mode);
            EXPECT_EQ(d.list->count(), listed) << "the list of the mode read again";
            if (t->shownMarket().symbol != QStringLiteral("ADA-BTC")) {  // another mode left the desk another market
                ASSERT_TRUE(pickMarket(d.list, QStringLiteral("ADA")));
                settle();
            }
        }
        {
            SCOPED_TRACE("the search");
            ASSERT_NO_FATAL_FAILURE(onListTab(d, 1));
            ASSERT_TRUE(retype(d.controls.Edit1, QStringLiteral("DO"))) << said();
            hold(QStringLiteral("balances"));
            ASSERT_TRUE(click(d.controls.Image20)) << said();
            // The rows read, filtered at once; the desk's market gone from
            // them, the first listed is its market, read off the window thread.
            QStringList shown;
            for (int i = 0; i < d.list->count(); ++i) shown << d.list->item(i)->data(Qt::UserRole).toString();
            EXPECT_EQ(shown, (QStringList{QStringLiteral("DOGE"), QStringLiteral("DOT")}));
            EXPECT_EQ(d.header->text(), QStringLiteral("DOGE-BTC"));
            EXPECT_EQ(t->shownMarket().symbol, QStringLiteral("DOGE-BTC"));
            EXPECT_FALSE(t->isEnabled()) << "the ticket trades DOGE-BTC before its figures are in";
            ASSERT_NO_FATAL_FAILURE(release());
            EXPECT_TRUE(t->isEnabled());
            EXPECT_TRUE(t->figures().coinBalance.current());
            ASSERT_TRUE(click(d.controls.Image22)) << said();
            settle();
            ASSERT_TRUE(pickMarket(d.list, QStringLiteral("ADA")));
            settle();
        }
    }
    {
        SCOPED_TRACE("the chart's period");
        ASSERT_TRUE(clickTab(ft->PageControl1, 2));
        const QString drawn = chart->candleReads().subject();
        ASSERT_EQ(drawn, QStringLiteral("ADA-BTC MINUTE_5"));
        const QString candles = QStringLiteral("markets/ada-btc/candles/TRADE/HOUR_1/recent");
        const qsizetype from = ex.requests().size();
        hold(candles);
        ASSERT_GT(chart->Series1->count(), 0);
        ASSERT_TRUE(chart->DBChart1->current());
        ASSERT_TRUE(click(chart->Label65)) << said();  // "1h"
        EXPECT_EQ(ft->TimeInterval, QStringLiteral("HOUR_1"));
        EXPECT_TRUE(chart->Shape3->styleSheet().contains(QStringLiteral("yellow")));
        // Until the period's candles come, those of the period before are none
        // of it: no candle shows, the chart's title marked as not current.
        EXPECT_EQ(chart->candleReads().subject(), QStringLiteral("ADA-BTC HOUR_1"));
        EXPECT_FALSE(chart->candleReads().current());
        EXPECT_EQ(chart->Series1->count(), 0) << "the candles of the period before show as the period's";
        EXPECT_FALSE(chart->DBChart1->current());
        EXPECT_TRUE(chart->CandlesNote->isHidden()) << chart->CandlesNote->text().toStdString();
        // The same period chosen again keeps what it shows.
        ASSERT_TRUE(click(chart->Label65)) << said();
        EXPECT_EQ(chart->Series1->count(), 0);
        ASSERT_TRUE(arrived(candles, from));
        // Its prices, read meanwhile, draw no line over the empty chart.
        settle();
        EXPECT_TRUE(chart->series(QStringLiteral("Ask"))->data()->isEmpty()) << "a price line over no candle";
        ASSERT_NO_FATAL_FAILURE(release());
        EXPECT_EQ(chart->candleReads().subject(), QStringLiteral("ADA-BTC HOUR_1"));
        EXPECT_TRUE(chart->candleReads().current());
        EXPECT_GT(chart->Series1->count(), 0);
        EXPECT_TRUE(chart->DBChart1->current());
        // The prices' lines reach the last candle of the period.
        const QCPGraph* ask = chart->series(QStringLiteral("Ask"));
        ASSERT_FALSE(ask->data()->isEmpty()) << "the price lines did not come with the candles";
        EXPECT_DOUBLE_EQ((ask->data()->constEnd() - 1)->key, chart->Series1->points().last().key);
        {
            SCOPED_TRACE("the period's read failing");
            const QString days = QStringLiteral("markets/ada-btc/candles/TRADE/DAY_1/recent");
            testing_support::SandboxTrap failing = testing_support::SandboxTrap::answer(500);
            failing.method = "GET";
            ex.setTrap(ex.path(days), failing);
            ASSERT_TRUE(click(chart->Label66)) << said();  // "1d"
            ASSERT_TRUE(testing_support::waitForWindowReads());
            settle();
            EXPECT_EQ(chart->Series1->count(), 0) << "the candles of the hour shown as the day's";
            EXPECT_FALSE(chart->DBChart1->current());
            EXPECT_FALSE(chart->CandlesNote->isHidden());
            ex.clearTraps();
        }
        ASSERT_TRUE(clickTab(ft->PageControl1, 0));
    }
}

// The ask-bid table's Add with the tickers held: the row shows at once with
// no figure and no note of a failed read; the figures come with the read.
TEST_F(DeskInputs, TheAskBidTablesAddShowsTheRowAtOnceAndItsFiguresWhenRead) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    inScreenLayout([&](TForm145* layout) {
        TForm147* table = nullptr;
        ASSERT_NO_FATAL_FAILURE(newAskBidTable(layout, table));
        const qsizetype from = ex.requests().size();
        hold(QStringLiteral("markets/tickers"));
        ASSERT_NO_FATAL_FAILURE(addMarket(table, QStringLiteral("ETH-BTC")));
        ASSERT_GE(table->StringGrid1->rowCount(), 1);
        const int row = table->StringGrid1->rowCount() - 1;
        EXPECT_EQ(table->StringGrid1->item(row, 0)->text(), QStringLiteral("ETH-BTC"));
        EXPECT_TRUE(table->StringGrid1->item(row, 1)->text().isEmpty());
        EXPECT_TRUE(table->pricesNote->isHidden()) << table->pricesNote->text().toStdString();
        ASSERT_TRUE(arrived(QStringLiteral("markets/tickers"), from));
        ASSERT_NO_FATAL_FAILURE(release());
        EXPECT_EQ(table->StringGrid1->item(row, 1)->text(), sandboxFigure(QStringLiteral("ETH-BTC"), "askRate"));
        EXPECT_EQ(table->StringGrid1->item(row, 2)->text(), sandboxFigure(QStringLiteral("ETH-BTC"), "bidRate"));
        EXPECT_TRUE(table->pricesNote->isHidden()) << table->pricesNote->text().toStdString();
    });
}

} // namespace
} // namespace apptest
