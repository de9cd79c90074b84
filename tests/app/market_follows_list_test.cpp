// A trading desk's market is the market list's current row, whatever
// changes the list: the quote ring, the "Show" ring, the search and its
// reset, a refresh pass that lists none, a market gone from the list at a
// refresh, the desk's market turning offline at a refresh (still the list's
// row, its prices no longer read: none shown, the ticket holds none), the
// connection lost (the prices shown kept, marked as not current). On the
// free-trading desk and on the consumer account's Trader
// card, driven as the demo investor does from ADA-BTC: after each step, and
// after the timers' next passes with the exchange's prices moved, no figure
// of a market that is not the list's current row is shown as current (the
// ticket's market, the header, the prices, the daily figures, the balances,
// the chart); with no row current the ticket has no market, TRADE is off,
// the note says so, the marks are gone, and a TRADE sends nothing. An order
// whose market leaves the list while its order window reads is not sent.
//
// No desk can set its market elsewhere than where the list sets it (the
// selection is not assignable outside trading::MarketListPanel, and the
// list's follower reports every change of its rows):
// MarketListPanelTest.TheDesksMarketIsTheListsCurrentRowWhoeverChangesTheList.
#include "journeys_fixture.h"

#include "consumer_account/consumer_account_window.h"
#include "devdb/seed.h"
#include "platform/read_state.h"
#include "trading/candle_chart.h"
#include "trading/daily_candle_frame.h"
#include "trading/free_trading_chart.h"
#include "trading/free_trading_window.h"
#include "trading/market_list.h"
#include "trading/order_ticket.h"
#include "trading/order_window.h"
#include "trading/quick_trade_frame.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

namespace apptest {
namespace {

Decimal dec(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }

// A figure of the desk and what it is a figure of.
enum class Of { Market, Quote, Coin };
struct Figure {
    QLabel* label;
    Of of;
};

// The prices of the desk's market: read, none (not read: a market that is
// not online), or those read before kept and marked (no connection).
enum class Prices { Read, None, Marked };

// One desk as the investor reaches it.
struct Desk {
    const char* name;
    QString accountKey;
    trading::MarketListControls list;
    QLabel* header;
    OrderTicket* ticket;
    QTimer* priceTimer;
    QTimer* listTimer;
    QList<Figure> figures;
    QList<QWidget*> marks;
    // The chart: the market it is drawn for (its title) and its candles.
    std::function<QString()> chartTitle;
    std::function<int()> candles;
};

class MarketFollowsList : public Journeys {
protected:
    void TearDown() override {
        fakes().internet.setOnline(true);
        restoreMarkets();
        Journeys::TearDown();
    }
    // The demo signs in and opens the consumer account's Trader card, then free trading.
    void openDesks() {
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        auto* ca = platform::forms().get<TForm94>();
        auto* frame = ca->Card14->findChild<TFrame162*>();
        ASSERT_TRUE(frame);
        ASSERT_NO_FATAL_FAILURE(openTraderCard(ca->entry(consumer_account::Entry::Trader).caption, frame));
        auto* daily = frame->DailySlot->findChild<TFrame165*>();
        ASSERT_TRUE(daily);
        ASSERT_NO_FATAL_FAILURE(openFreeTrading());
        auto* ft = platform::forms().get<TForm77>();
        const OrderTicket* ct = frame->Ticket;
        desks = {
            {"the free-trading desk", keys[1], *ft, ft->Label1, ft->Ticket, ft->Timer1, ft->Timer2,
             {{ft->Label20, Of::Market}, {ft->Label22, Of::Market}, {ft->InfoHigh, Of::Market}, {ft->InfoLow, Of::Market},
              {ft->InfoVolume, Of::Market}, {ft->InfoChange, Of::Market}, {ft->InfoUpdatedAt, Of::Market},
              {ft->Label23, Of::Quote}, {ft->Ticket->Label44, Of::Quote}, {ft->Ticket->Label45, Of::Coin}},
             {ft->Image5, ft->Image7, ft->Image8, ft->Image14, ft->Image12},
             [ft] { return ft->Chart->DBChart1->title(); }, [ft] { return int(ft->Chart->Series1->count()); }},
            {"the consumer account's Trader card", keys[2], *frame, frame->Label1, frame->Ticket, frame->Timer1, frame->Timer2,
             {{frame->Label20, Of::Market}, {frame->Label22, Of::Market}, {ct->Label44, Of::Quote}, {ct->Label45, Of::Coin}},
             {frame->IconOffline, frame->IconMarketNotice, frame->IconWalletNotice, frame->IconNoWithdrawal},
             [daily] { return daily->title(); }, [daily] { return int(daily->Series1->count()); }},
        };
    }

    // The markets recommended to the demo (a EUR investor) against BTC: none
    // of them, or all but `coin`, as the service may change them.
    void recommendNoneOfBtc() { setRecommended(QStringLiteral("c3='BTC'"), false); }
    void recommendNo(const QString& coin) { setRecommended(QStringLiteral("c1='%1-BTC'").arg(coin), false); }
    void setRecommended(const QString& where, bool yes) {
        run(QStringLiteral("update %1 set c11=? where %2").arg(markets(), where), {Encipher(yes ? QStringLiteral("true") : QStringLiteral("false"))});
        changed = true;
    }
    // The service marks `coin`-BTC offline.
    void takeOffline(const QString& coin) {
        run(QStringLiteral("update %1 set c5='OFFLINE' where c1=?").arg(markets()), {coin + QStringLiteral("-BTC")});
        changed = true;
    }
    // The service's markets as seeded again; whether any had changed.
    bool restoreMarkets() {
        if (!changed) return false;
        changed = false;
        run(QStringLiteral("update %1 set c5='online' where c3='BTC' and c2<>'BSV'").arg(markets()));
        const QString yes = Encipher(QStringLiteral("true")), no = Encipher(QStringLiteral("false"));
        run(QStringLiteral("update %1 set c11=? where c3='BTC'").arg(markets()), {no});
        run(QStringLiteral("update %1 set c11=? where c3='BTC' and c2 in ('ETH','XRP','ADA','DOGE','XLM','DOT','BSV','SOL')")
                .arg(markets()),
            {yes});
        return true;
    }
    static QString markets() { return db::Schema::physicalName(QStringLiteral("Markets")); }

    // The list's tab ("Market", "Search", "Show") chosen.
    static void onTab(const Desk& d, int index) {
        auto* tabs = d.list.ControlList1->parentWidget()->findChild<QTabWidget*>(QStringLiteral("ListTabs"));
        ASSERT_TRUE(tabs);
        ASSERT_TRUE(clickTab(tabs, index));
    }
    void clicked(const Desk& d, int tab, QWidget* command) {
        ASSERT_NO_FATAL_FAILURE(onTab(d, tab));
        ASSERT_TRUE(click(command)) << said();
        settle();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        settle();
    }
    void searchFor(const Desk& d, const QString& text) {
        ASSERT_NO_FATAL_FAILURE(onTab(d, 1));
        ASSERT_TRUE(retype(d.list.Edit1, text));
        ASSERT_NO_FATAL_FAILURE(clicked(d, 1, d.list.Image20));
    }
    // A timer's next pass, its reads landed.
    void pass(QTimer* timer) {
        ASSERT_NO_FATAL_FAILURE(runningTimerFires(timer));
        settle();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        settle();
    }
    // The desk as the investor starts each step: BTC, "Recommended", no
    // search, ADA-BTC clicked.
    void start(const Desk& d) {
        if (!fakes().internet.isOnline()) {
            // Connected again: the program's connection monitor rebuilds the connection.
            fakes().internet.setOnline(true);
            database().CheckConnection();
        }
        // A list the step before left without ADA-BTC lists it again at the next pass.
        if (restoreMarkets() && d.list.Label93->text() == QLatin1String("BTC")) ASSERT_NO_FATAL_FAILURE(pass(d.listTimer));
        for (int i = 0; i < 4 && d.list.Label93->text() != QLatin1String("BTC"); ++i)
            ASSERT_NO_FATAL_FAILURE(clicked(d, 0, d.list.Image27));
        for (int i = 0; i < 3 && d.list.Label21->text() != QLatin1String("Recommended"); ++i)
            ASSERT_NO_FATAL_FAILURE(clicked(d, 2, d.list.Image48));
        if (trading::searchActive(d.list.Edit1->text())) ASSERT_NO_FATAL_FAILURE(clicked(d, 1, d.list.Image22));
        // A list left empty by the step before lists its markets again at the next pass.
        if (d.list.ControlList1->count() == 0) ASSERT_NO_FATAL_FAILURE(pass(d.listTimer));
        ASSERT_NO_FATAL_FAILURE(onTab(d, 0));
        ASSERT_TRUE(pickMarket(d.list.ControlList1, QStringLiteral("ADA")));
        settle();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        settle();
        ASSERT_EQ(d.ticket->shownMarket().symbol, QStringLiteral("ADA-BTC"));
        ASSERT_EQ(d.header->text(), QStringLiteral("ADA-BTC"));
        ASSERT_EQ(platform::figureState(d.figures.first().label), platform::FigureState::Current);
    }

    // The market of the list's current row ("ADA-BTC"); empty when none is current.
    static QString listsMarket(const Desk& d) {
        const int row = platform::currentRowOf(d.list.ControlList1);
        if (row < 0) return {};
        return platform::followerOf(d.list.ControlList1)->keyOf(row).toUpper() + QLatin1Char('-') +
               d.list.Label93->text().toUpper();
    }
    // Nothing the desk shows is a figure of another market than the list's
    // current row; with none current, the desk has no market.
    void showsOnlyTheListsMarket(const Desk& d, const QString& expected) {
        const QString market = listsMarket(d);
        ASSERT_EQ(market, expected) << "the list's current row";
        const OrderTicket* t = d.ticket;
        if (market.isEmpty()) {
            EXPECT_FALSE(t->shownMarket().chosen()) << t->shownMarket().symbol.toStdString();
            EXPECT_FALSE(t->trade.isEnabled());
            EXPECT_FALSE(t->ReadNote->isHidden());
            EXPECT_TRUE(t->ReadNote->text().startsWith(QStringLiteral("No market"))) << t->ReadNote->text().toStdString();
            EXPECT_TRUE(d.header->text().isEmpty()) << d.header->text().toStdString();
            for (const Figure& f : d.figures)
                EXPECT_TRUE(f.label->text().isEmpty()) << f.label->objectName().toStdString() << ": "
                                                       << f.label->text().toStdString();
            for (QWidget* mark : d.marks) EXPECT_TRUE(mark->isHidden()) << mark->objectName().toStdString();
            EXPECT_EQ(d.candles(), 0) << "candles of " << d.chartTitle().toStdString();
            EXPECT_TRUE(d.chartTitle().isEmpty()) << d.chartTitle().toStdString();
            return;
        }
        const QString coin = market.section(QLatin1Char('-'), 0, 0), quote = market.section(QLatin1Char('-'), 1);
        EXPECT_EQ(t->shownMarket().symbol, market);
        EXPECT_EQ(d.header->text(), market);
        for (const Figure& f : d.figures) {
            if (platform::figureState(f.label) != platform::FigureState::Current) continue;
            const QString of = f.of == Of::Market ? market : f.of == Of::Quote ? quote : coin;
            EXPECT_EQ(platform::figureSubject(f.label).toUpper(), of)
                << f.label->objectName().toStdString() << " shows " << f.label->text().toStdString() << " as current";
        }
        const trading::ticket::TicketFigures held = t->figures();
        for (const trading::ticket::HeldFigure& price : {held.ask, held.bid})
            EXPECT_TRUE(price.subject.isEmpty() || price.subject.toUpper() == market) << price.subject.toStdString();
        EXPECT_TRUE(d.chartTitle().isEmpty() || d.chartTitle().toUpper() == market) << d.chartTitle().toStdString();
    }
    // Prices that cannot be read now are never shown as current: a market
    // that is not online has none (the desk shows none), and without a
    // connection those shown stay, marked as not current; the ticket holds
    // none current to trade at.
    static void pricesAre(const Desk& d, Prices prices) {
        if (prices == Prices::Read) return;
        for (QLabel* price : {d.figures[0].label, d.figures[1].label}) {
            if (prices == Prices::None) EXPECT_EQ(price->text(), QString()) << price->objectName().toStdString();
            else EXPECT_NE(price->text(), QString()) << price->objectName().toStdString();
            EXPECT_EQ(platform::figureState(price),
                      prices == Prices::None ? platform::FigureState::NotRead : platform::FigureState::NotCurrent)
                << price->objectName().toStdString();
        }
        const trading::ticket::TicketFigures held = d.ticket->figures();
        EXPECT_FALSE(held.ask.current()) << "the ticket holds an ask of " << held.ask.subject.toStdString();
        EXPECT_FALSE(held.bid.current()) << "the ticket holds a bid of " << held.bid.subject.toStdString();
    }
    // The same after the exchange's ADA-BTC prices moved and the timers'
    // next passes; with no market, a TRADE of an amount typed sends nothing.
    void staysSo(const Desk& d, const QString& expected, Prices prices = Prices::Read) {
        ASSERT_NO_FATAL_FAILURE(showsOnlyTheListsMarket(d, expected));
        ASSERT_NO_FATAL_FAILURE(pricesAre(d, prices));
        ex.exchange().setTicker(QStringLiteral("ADA-BTC"), dec("0.0000051"), dec("0.0000050"), dec("0.0000052"));
        ASSERT_NO_FATAL_FAILURE(pass(d.priceTimer));
        ASSERT_NO_FATAL_FAILURE(pass(d.listTimer));
        ASSERT_NO_FATAL_FAILURE(showsOnlyTheListsMarket(d, expected));
        ASSERT_NO_FATAL_FAILURE(pricesAre(d, prices));
        ex.exchange().setTicker(QStringLiteral("ADA-BTC"), dec("0.0000071"), dec("0.0000071"), dec("0.0000072"));
        if (!expected.isEmpty()) return;
        const qsizetype from = ex.requests().size();
        if (d.ticket->Pages) ASSERT_TRUE(clickTab(d.ticket->Pages, 0));
        ASSERT_TRUE(click(d.ticket->sell.caption));
        ASSERT_TRUE(retype(d.ticket->NumberBox2, QStringLiteral("0.01")));
        fakes().clock.advance(6);
        click(d.ticket->trade.caption);
        settle();
        EXPECT_TRUE(ordersSince(from).isEmpty()) << "an order with no market chosen";
        ASSERT_TRUE(click(d.ticket->buy.caption));
    }

    QList<Desk> desks;
    bool changed = false;
};

TEST_F(MarketFollowsList, EveryChangeOfTheListLeavesTheDeskTheListsCurrentRowOrNone) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    struct Step {
        const char* name;
        std::function<void(const Desk&)> act;
        QString market;  // the list's current row afterwards (empty: none)
        Prices prices = Prices::Read;  // that market's prices as the desk shows them
    };
    const QList<Step> steps = {
        {"the quote ring to USD, which lists no market recommended to a EUR investor",
         [this](const Desk& d) { clicked(d, 0, d.list.Image47); }, {}},
        {"the Show ring from \"All\" (BTC-USD) to \"Recommended\", which lists none",
         [this](const Desk& d) {
             ASSERT_NO_FATAL_FAILURE(clicked(d, 2, d.list.Image49));  // "All"
             ASSERT_NO_FATAL_FAILURE(clicked(d, 0, d.list.Image47));  // USD
             ASSERT_NO_FATAL_FAILURE(showsOnlyTheListsMarket(d, QStringLiteral("BTC-USD")));
             ASSERT_NO_FATAL_FAILURE(clicked(d, 2, d.list.Image48));  // "Recommended"
         },
         {}},
        {"a search that lists SOL only", [this](const Desk& d) { searchFor(d, QStringLiteral("sol")); },
         QStringLiteral("SOL-BTC")},
        {"a search that matches nothing: every market listed again, the market kept",
         [this](const Desk& d) {
             const qsizetype from = fakes().dialogs.texts().size();
             ASSERT_NO_FATAL_FAILURE(searchFor(d, QStringLiteral("zz")));
             EXPECT_TRUE(saysSince(from, QStringLiteral("Cryptocurrency not found")));
             EXPECT_EQ(d.list.ControlList1->count(), 8);
         },
         QStringLiteral("ADA-BTC")},
        {"the search reset after the markets it would list were withdrawn",
         [this](const Desk& d) {
             ASSERT_NO_FATAL_FAILURE(searchFor(d, QStringLiteral("sol")));
             recommendNoneOfBtc();
             ASSERT_NO_FATAL_FAILURE(clicked(d, 1, d.list.Image22));
         },
         {}},
        {"a refresh pass that lists none", [this](const Desk& d) {
             recommendNoneOfBtc();
             ASSERT_NO_FATAL_FAILURE(pass(d.listTimer));
         },
         {}},
        {"a refresh pass without the desk's market: the first listed, BSV, which is offline",
         [this](const Desk& d) {
             recommendNo(QStringLiteral("ADA"));
             ASSERT_NO_FATAL_FAILURE(pass(d.listTimer));
         },
         QStringLiteral("BSV-BTC"), Prices::None},
        {"the desk's market turning offline at a refresh pass: still listed, its prices no longer read",
         [this](const Desk& d) {
             takeOffline(QStringLiteral("ADA"));
             ASSERT_NO_FATAL_FAILURE(pass(d.listTimer));
             ASSERT_NO_FATAL_FAILURE(pass(d.priceTimer));
         },
         QStringLiteral("ADA-BTC"), Prices::None},
        {"the connection lost: the prices pass reads nothing",
         [this](const Desk& d) {
             fakes().internet.setOnline(false);
             ASSERT_NO_FATAL_FAILURE(pass(d.priceTimer));
         },
         QStringLiteral("ADA-BTC"), Prices::Marked},
    };
    for (const Desk& d : desks) {
        SCOPED_TRACE(d.name);
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            ASSERT_NO_FATAL_FAILURE(start(d));
            ASSERT_NO_FATAL_FAILURE(s.act(d));
            ASSERT_NO_FATAL_FAILURE(staysSo(d, s.market, s.prices));
        }
    }
}

// SELL 21 ADA on ADA-BTC; while the SELL window reads the balance, a refresh
// pass finds ADA-BTC gone from the list: the order is not sent, and the
// investor is told why.
TEST_F(MarketFollowsList, AnOrderWhoseMarketLeavesTheListWhileItsWindowReadsIsNotSent) {
    ASSERT_NO_FATAL_FAILURE(openDesks());
    onModal[QStringLiteral("Form78")] = [](QDialog* d) {
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 10000));
        return d->result();
    };
    for (const Desk& d : desks) {
        SCOPED_TRACE(d.name);
        ex.exchange().setBalance(d.accountKey, QStringLiteral("ADA"), dec("3000"), dec("3000"));
        ASSERT_NO_FATAL_FAILURE(start(d));
        OrderTicket* t = d.ticket;
        if (t->Pages) {
            ASSERT_TRUE(clickTab(t->Pages, 1));
            ASSERT_TRUE(click(t->market.caption));
            ASSERT_TRUE(clickTab(t->Pages, 0));
        }
        ASSERT_TRUE(click(t->sell.caption));
        ASSERT_TRUE(retype(t->NumberBox2, QStringLiteral("21")));
        ASSERT_TRUE(t->trade.isEnabled()) << t->tradeRefusal().value_or(QString()).toStdString();
        bool held = false;
        testing_support::HeldRead balance(ex, ex.path(QStringLiteral("balances")), [&] {
            if (held || !platform::forms().get<TForm78>()->isVisible()) return;  // a read of the desk's own
            held = true;
            recommendNo(QStringLiteral("ADA"));
            timerStarts(d.listTimer);
            EXPECT_TRUE(waitUntil([&] { return listsMarket(d) != QLatin1String("ADA-BTC"); }, 10000))
                << "the refresh pass did not list the markets without ADA-BTC";
        });
        balance.arm();
        const qsizetype said = fakes().dialogs.texts().size();
        const qsizetype from = ex.requests().size();
        fakes().clock.advance(6);
        ASSERT_TRUE(click(t->trade.caption));
        settle();
        balance.stop();
        EXPECT_TRUE(held) << "the SELL window's read of the balance was not held";
        EXPECT_TRUE(ordersSince(from).isEmpty()) << "an order of a market no longer listed";
        EXPECT_TRUE(saysSince(said, trading::ticket::marketNoLongerChosenText(QStringLiteral("ADA-BTC"))))
            << this->said();
        EXPECT_NE(t->shownMarket().symbol, QStringLiteral("ADA-BTC"));
        ASSERT_TRUE(testing_support::waitForWindowReads());
    }
}

} // namespace
} // namespace apptest
