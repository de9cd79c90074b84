// The figures of a trading desk follow their sources in the order they were
// read, on every desk an investor trades from: free trading and the Trader
// card of each window that has one (the consumer account, the safe box, the
// swap-balance and the deposit-distribution accounts), each driven as the
// demo investor does on ADA-BTC.
//
// - The desk's own price read is held on its way while the price moves and
//   the investor clicks ADA again: the click's prices are shown; when the
//   held answer lands they stay, current, and a total is worked out at them.
// - A pass of the market list keeps the desk's market while the service sets
//   it offline, back online, and raises its minimum: the marks, the prices
//   shown, the ticket and TRADE follow the row each time ("Market is offline"
//   shown, TRADE off, no price line on the chart, nothing sent; the prices
//   read again once it is online; TRADE off below the new minimum). The
//   minimum raised, or the market set offline, while the SELL window reads
//   the balance refuses the order in its last step: nothing is sent, the
//   investor reads why.
//   While the market is offline, the quote's free balance (the account's
//   figure) still follows: another client spends BTC, and the next pass shows
//   what is left, current ("Available BTC for buying", the Info tab's "BTC
//   free balance"), and so does the investor's choice of the market.
// - A figure cleared or marked (the market offline, no connection, the
//   ticket's balance read failed) while the desk's price read is held: the
//   held answer never shows over it.
// - A window opened over the free-trading desk closes (Holdings, the crypto
//   deposit window): the desk reads its prices at once, not a period later.
#include "journeys_fixture.h"

#include "consumer_account/consumer_account_window.h"
#include "core/keys.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "devdb/seed.h"
#include "funds/crypto_deposit_window.h"
#include "platform/read_state.h"
#include "products/account_cards.h"
#include "products/deposit_distribution_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_window.h"
#include "shell/product_menu_windows.h"
#include "trading/free_trading_chart.h"
#include "trading/free_trading_window.h"
#include "trading/holdings_window.h"
#include "trading/order_ticket.h"
#include "trading/quick_trade_frame.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>

namespace apptest {
namespace desk_figures_order {

using testing_support::SandboxTrap;

Decimal dec(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }

using Desk = TradingDesk;

// While it lives, the timers tick only when the test fires them (their
// periods a day long); their own periods come back afterwards.
struct OnlyFiredTicks {
    QList<std::pair<QPointer<QTimer>, int>> periods;
    OnlyFiredTicks(std::initializer_list<QTimer*> timers) {
        for (QTimer* timer : timers) {
            periods.append({timer, timer->interval()});
            timer->setInterval(24 * 3600 * 1000);
        }
    }
    ~OnlyFiredTicks() {
        for (const auto& [timer, period] : periods)
            if (timer) timer->setInterval(period);
    }
    OnlyFiredTicks(const OnlyFiredTicks&) = delete;
    OnlyFiredTicks& operator=(const OnlyFiredTicks&) = delete;
};

class DeskFiguresOrder : public Journeys {
protected:
    void TearDown() override {
        // A step that failed while an answer was held: the exchange lets it go.
        ex.clearTraps();
        ex.exchange().releaseHeld();
        if (!status_.isEmpty()) setRow(status_, minimum_);
        Journeys::TearDown();
    }
    static QString markets() { return db::Schema::physicalName(QStringLiteral("Markets")); }
    // ADA-BTC's row as the service sets it.
    void setRow(const QString& status, const QString& minimum) {
        run(QStringLiteral("update %1 set c5=?, c4=? where c1='ADA-BTC'").arg(markets()), {status, minimum});
    }
    void rememberRow() {
        QSqlQuery q(fixture.open());
        ASSERT_TRUE(q.exec(QStringLiteral("select c5, c4 from %1 where c1='ADA-BTC'").arg(markets())));
        ASSERT_TRUE(q.next());
        status_ = q.value(0).toString();
        minimum_ = q.value(1).toString();
        ASSERT_EQ(status_.toLower(), QStringLiteral("online"));
    }
    void prices(const char* bid, const char* ask) {
        ex.exchange().setTicker(QStringLiteral("ADA-BTC"), dec(bid), dec(bid), dec(ask));
    }
    // The requests since `from` that ask the exchange to act.
    QStringList writesSince(qsizetype from) const { return ex.writesSince(from); }
    // `check` on each desk, opened on ADA-BTC, the market's row remembered.
    void onEveryDesk(const std::function<void(const Desk&)>& check) {
        ASSERT_NO_FATAL_FAILURE(rememberRow());
        Journeys::onEveryDesk(check);
    }
    // SELL by "Total minus fee" of `total` BTC on the desk's ticket.
    static void sellTotal(const Desk& d, const QString& total) {
        if (d.ticket->side() != OrderTicket::Side::Sell) ASSERT_TRUE(click(d.ticket->sell.caption));
        if (d.ticket->mode() != OrderTicket::AmountMode::Total) ASSERT_TRUE(click(d.ticket->Image17));
        ASSERT_EQ(d.ticket->mode(), OrderTicket::AmountMode::Total);
        ASSERT_TRUE(retype(d.ticket->NumberBox2, total));
    }
    // BUY by "Total plus fee", the percentages shown.
    static void buyTotal(const Desk& d) {
        if (d.ticket->side() != OrderTicket::Side::Buy) ASSERT_TRUE(click(d.ticket->buy.caption));
        if (d.ticket->mode() != OrderTicket::AmountMode::Total) ASSERT_TRUE(click(d.ticket->Image17));
        ASSERT_EQ(d.ticket->mode(), OrderTicket::AmountMode::Total);
        ASSERT_TRUE(d.ticket->percentButtons[0]->isVisible());
    }
    // SELL of `quantity` ADA typed on the desk's ticket.
    static void sellQuantity(const Desk& d, const QString& quantity) {
        if (d.ticket->side() != OrderTicket::Side::Sell) ASSERT_TRUE(click(d.ticket->sell.caption));
        if (d.ticket->mode() != OrderTicket::AmountMode::Quantity) ASSERT_TRUE(click(d.ticket->Image17));
        ASSERT_TRUE(retype(d.ticket->NumberBox2, quantity));
    }

    QString status_, minimum_;
};

// The desk's price read held while the price moves from 0.000005 to 0.000008
// and the investor clicks ADA again: the click's prices stay when the held
// answer lands, current, and "Total minus fee" 0.001 BTC is worked out at
// the bid shown.
TEST_F(DeskFiguresOrder, AHeldPriceAnswerNeverReplacesTheNewerOne) {
    onEveryDesk([&](const Desk& d) {
        prices("0.000005", "0.00000501");
        timerFires(d.priceTimer);
        ASSERT_EQ(d.bid->text(), QStringLiteral("0.00000500"));

        const QString tickers = QStringLiteral("markets/tickers");
        SandboxTrap held = SandboxTrap::hold();
        held.method = "GET";
        const qsizetype from = ex.requests().size();
        ex.setTrap(ex.path(tickers), held);
        timerStarts(d.priceTimer);
        ASSERT_TRUE(arrived(tickers, from)) << "the desk's price read asked nothing";
        // Held with the old prices; the market moves, and the investor's click reads now.
        ex.clearTraps();
        prices("0.000008", "0.00000801");
        ASSERT_TRUE(pickMarket(d.list, QStringLiteral("ADA")));
        ASSERT_EQ(d.bid->text(), QStringLiteral("0.00000800"));
        ASSERT_EQ(d.ask->text(), QStringLiteral("0.00000801"));
        ASSERT_NO_FATAL_FAILURE(sellTotal(d, QStringLiteral("0.001")));
        const std::optional<Decimal> sized = d.ticket->quantity();
        ASSERT_TRUE(sized.has_value());

        ex.exchange().releaseHeld();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        settle();
        EXPECT_EQ(d.bid->text(), QStringLiteral("0.00000800")) << "the held answer replaced the click's";
        EXPECT_EQ(d.ask->text(), QStringLiteral("0.00000801"));
        EXPECT_EQ(platform::figureState(d.bid), platform::FigureState::Current);
        ASSERT_TRUE(d.ticket->figures().bid.current());
        EXPECT_EQ(*d.ticket->figures().bid.value, dec("0.000008"));
        EXPECT_EQ(d.ticket->quantity(), sized) << "the total was worked out at the held answer's bid";
    });
}

// A figure cleared or marked on the window thread counts as shown then: the
// answer of the desk's price read, held from before it, never shows over it
// when it lands, and the desk's next read shows the market as it is.
// - The service sets the market offline (its prices cleared) and online
//   again while the read is held: once online the desk reads its prices
//   anew, and the held answer, read before the market went offline, never
//   shows over them.
// - The connection fails (the prices shown kept, marked) while it is held,
//   and it lands before the connection is back.
// - The desk's pass could not read the quote balance (marked); a percentage
//   then reads it again for the next click, and that read fails too (the
//   balance marked anew) while the desk's next read, its balance held, is
//   on its way.
TEST_F(DeskFiguresOrder, AHeldAnswerNeverShowsOverWhatWasClearedOrMarkedSince) {
    const QString tickers = QStringLiteral("markets/tickers"), balances = QStringLiteral("balances");
    const struct Row {
        const char* name;
        QString held;  // the request of the desk's price read held
        std::function<void(const Desk&)> meanwhile;  // clears or marks while it is held
        std::function<void(const Desk&)> landed;     // what shows once it landed
        std::function<void()> after = {};
        std::function<void(const Desk&)> before = {};  // runs before the desk's read is held
    } rows[] = {
        {"the market set offline and online again", tickers,
         [&](const Desk& d) {
             setRow(QStringLiteral("OFFLINE"), minimum_);
             timerStarts(d.listTimer);
             ASSERT_TRUE(waitUntil([&] { return !d.offlineMark->isHidden(); }, 10000)) << said();
             EXPECT_EQ(d.bid->text(), QString());
             // Online again: the desk reads its prices anew once the held
             // read has ended; that read is held too, so that what the held
             // answer did when it landed shows.
             SandboxTrap again = SandboxTrap::hold();
             again.method = "GET";
             ex.setTrap(ex.path(tickers), again);
             setRow(QStringLiteral("online"), minimum_);
             timerStarts(d.listTimer);
             ASSERT_TRUE(waitUntil([&] { return d.offlineMark->isHidden(); }, 10000)) << said();
             const qsizetype from = ex.requests().size();
             ex.exchange().releaseHeld();
             ASSERT_TRUE(arrived(tickers, from)) << "the desk did not read its prices once online again";
             EXPECT_EQ(d.bid->text(), QString()) << "the held answer showed the prices read before the market went offline";
             EXPECT_FALSE(d.ticket->figures().bid.current());
             ex.clearTraps();
         },
         [](const Desk& d) {
             // The read anew once online shows the market as it is.
             EXPECT_EQ(d.bid->text(), QStringLiteral("0.00000800"));
             EXPECT_EQ(platform::figureState(d.bid), platform::FigureState::Current);
             ASSERT_TRUE(d.ticket->figures().bid.current());
             EXPECT_EQ(*d.ticket->figures().bid.value, dec("0.000008"));
         }},
        {"the connection lost", tickers,
         [](const Desk& d) {
             fakes().internet.setOnline(false);
             timerStarts(d.priceTimer);
             EXPECT_EQ(platform::figureState(d.bid), platform::FigureState::NotCurrent);
         },
         [](const Desk& d) {
             EXPECT_EQ(platform::figureState(d.bid), platform::FigureState::NotCurrent)
                 << "the held answer showed its prices as current";
             EXPECT_FALSE(d.ticket->figures().bid.current());
         },
         [] { fakes().internet.setOnline(true); }},
        {"the ticket's balance read failed", balances,
         [&](const Desk& d) {
             SandboxTrap failing = SandboxTrap::answer(500);
             failing.method = "GET";
             ex.setTrap(ex.path(balances), failing);
             const qsizetype from = ex.requests().size();
             EXPECT_TRUE(click(d.ticket->percentButtons[0]));
             EXPECT_TRUE(d.ticket->ReadNote->text().endsWith(QStringLiteral(" The percentage was not applied.")))
                 << d.ticket->ReadNote->text().toStdString();
             ASSERT_TRUE(arrived(balances, from)) << "the ticket did not read the balance again";
             // Its failure shown before the held answer lands: only that is in flight now.
             ASSERT_TRUE(waitUntil([] { return workers::WindowReadsInFlight() <= 1; }, 10000)) << said();
             ex.clearTraps();
             EXPECT_FALSE(d.ticket->figures().quoteBalance.current());
         },
         [](const Desk& d) {
             EXPECT_FALSE(d.ticket->figures().quoteBalance.current()) << "the held answer showed its balance as current";
             EXPECT_NE(platform::figureState(d.ticket->Label44), platform::FigureState::Current);
         },
         {},
         [&](const Desk& d) {
             // The desk's pass finds the balance unreadable: marked, the prices read.
             SandboxTrap failing = SandboxTrap::answer(500);
             failing.method = "GET";
             ex.setTrap(ex.path(balances), failing);
             timerFires(d.priceTimer);
             ex.clearTraps();
             ASSERT_FALSE(d.ticket->figures().quoteBalance.current());
             ASSERT_EQ(d.bid->text(), QStringLiteral("0.00000500"));
         }},
    };
    onEveryDesk([&](const Desk& d) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            {
                // Only the ticks the row fires: a tick of the desk's own
                // would read anew, newer than the held answer, however slow
                // the machine.
                const OnlyFiredTicks ticks{d.priceTimer, d.listTimer};
                ASSERT_NO_FATAL_FAILURE(buyTotal(d));
                prices("0.000005", "0.00000501");
                timerFires(d.priceTimer);
                ASSERT_EQ(d.bid->text(), QStringLiteral("0.00000500"));
                ASSERT_TRUE(d.ticket->figures().quoteBalance.current());
                if (row.before) ASSERT_NO_FATAL_FAILURE(row.before(d));

                SandboxTrap held = SandboxTrap::hold();
                held.method = "GET";
                const qsizetype from = ex.requests().size();
                ex.setTrap(ex.path(row.held), held);
                timerStarts(d.priceTimer);
                ASSERT_TRUE(arrived(row.held, from)) << "the desk's price read asked nothing";
                ex.clearTraps();
                prices("0.000008", "0.00000801");
                ASSERT_NO_FATAL_FAILURE(row.meanwhile(d));

                ex.exchange().releaseHeld();
                ASSERT_TRUE(testing_support::waitForWindowReads());
                settle();
                ASSERT_NO_FATAL_FAILURE(row.landed(d));
            }
            if (row.after) row.after();
            // The desk's next read shows the market as it is.
            timerFires(d.priceTimer);
            EXPECT_EQ(d.bid->text(), QStringLiteral("0.00000800"));
            EXPECT_EQ(platform::figureState(d.bid), platform::FigureState::Current);
            EXPECT_TRUE(d.ticket->figures().quoteBalance.current());
        }
    });
}

// A list pass keeps the desk's market while its row turns: OFFLINE, online
// again, its minimum raised from the seed's to 500. Each time the desk shows
// what the row says and trades by it; offline, its quote's balance follows
// the account.
TEST_F(DeskFiguresOrder, APassThatKeepsTheMarketAppliesItsRow) {
    for (const char* name : {"Form78", "Form79"})
        onModal[QString::fromLatin1(name)] = [](QDialog* d) {
            EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
            return int(QDialog::Accepted);
        };
    // The quote's balance as the desk shows it, current.
    const auto quoteBalanceShows = [](const Desk& d, const char* available) {
        EXPECT_TRUE(d.ticket->figures().quoteBalance.current());
        EXPECT_EQ(d.ticket->figures().quoteBalance.value, std::optional<Decimal>(dec(available)));
        for (QLabel* shown : d.quoteBalanceShownIn) {
            EXPECT_EQ(shown->text(), QLatin1String(available)) << shown->objectName().toStdString();
            EXPECT_EQ(platform::figureState(shown), platform::FigureState::Current) << shown->objectName().toStdString();
        }
    };
    onEveryDesk([&](const Desk& d) {
        ex.exchange().setBalance(d.accountKey, QStringLiteral("ADA"), dec("3000"), dec("3000"));
        ex.exchange().setBalance(d.accountKey, QStringLiteral("BTC"), dec("1.00274389"), dec("1.00274389"));
        prices("0.000005", "0.00000501");
        timerFires(d.listTimer);
        quoteBalanceShows(d, "1.00274389");
        ASSERT_NO_FATAL_FAILURE(sellQuantity(d, QStringLiteral("100")));
        ASSERT_TRUE(d.ticket->trade.isEnabled());
        fakes().clock.advance(6);  // past the trade time lock

        {
            SCOPED_TRACE("offline");
            setRow(QStringLiteral("OFFLINE"), minimum_);
            timerFires(d.listTimer);
            // Marked where the investor sees it (also on a Trader card, whose
            // ticket column hides).
            EXPECT_TRUE(d.offlineMark->isVisible());
            for (QWidget* shown : d.pricesShownIn) EXPECT_FALSE(shown->isVisible()) << shown->objectName().toStdString();
            EXPECT_NE(platform::figureState(d.bid), platform::FigureState::Current) << d.bid->text().toStdString();
            EXPECT_FALSE(d.ticket->figures().bid.current());
            // Nothing trades it: TRADE off, the ticket says why; no price line
            // of it on the chart.
            EXPECT_FALSE(d.ticket->trade.isEnabled());
            EXPECT_EQ(d.ticket->ReadNote->text(), trading::ticket::kMarketOfflineText);
            if (d.chart)
                for (const char* line : {"Ask", "Bid", "AVG Price", "AVG Price point"})
                    EXPECT_TRUE(d.chart->series(QString::fromLatin1(line))->data()->isEmpty()) << line;
            if (d.ticket->isVisible()) {
                const qsizetype from = ex.requests().size();
                click(d.ticket->trade.caption);
                settle();
                EXPECT_EQ(writesSince(from), QStringList());
            }
            // Another client of the account spends BTC: the next pass of
            // either timer shows what is left.
            ex.exchange().setBalance(d.accountKey, QStringLiteral("BTC"), dec("0.64531635"), dec("0.64531635"));
            timerFires(d.priceTimer);
            quoteBalanceShows(d, "0.64531635");
            ex.exchange().setBalance(d.accountKey, QStringLiteral("BTC"), dec("0.5"), dec("0.5"));
            timerFires(d.listTimer);
            quoteBalanceShows(d, "0.50000000");
            // And the investor's choice of the market reads it too.
            ex.exchange().setBalance(d.accountKey, QStringLiteral("BTC"), dec("0.4"), dec("0.4"));
            ASSERT_TRUE(pickMarket(d.list, QStringLiteral("ADA")));
            settle();
            quoteBalanceShows(d, "0.40000000");
            // The choice starts the ticket anew. Where it shows while the
            // market is offline (free trading) the SELL is typed again there:
            // TRADE stays off.
            if (d.ticket->isVisible()) {
                ASSERT_NO_FATAL_FAILURE(sellQuantity(d, QStringLiteral("100")));
                EXPECT_FALSE(d.ticket->trade.isEnabled());
                EXPECT_EQ(d.ticket->ReadNote->text(), trading::ticket::kMarketOfflineText);
            }
        }
        {
            SCOPED_TRACE("online again");
            prices("0.000006", "0.00000601");
            setRow(QStringLiteral("online"), minimum_);
            timerFires(d.listTimer);
            EXPECT_TRUE(d.offlineMark->isHidden());
            for (QWidget* shown : d.pricesShownIn) EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
            EXPECT_EQ(d.bid->text(), QStringLiteral("0.00000600"));
            EXPECT_EQ(platform::figureState(d.bid), platform::FigureState::Current);
            ASSERT_TRUE(d.ticket->figures().bid.current());
            EXPECT_EQ(*d.ticket->figures().bid.value, dec("0.000006"));
            // A Trader card's ticket shows again: the SELL is typed there now.
            if (d.ticket->amount().isZero()) ASSERT_NO_FATAL_FAILURE(sellQuantity(d, QStringLiteral("100")));
            EXPECT_TRUE(d.ticket->trade.isEnabled()) << d.ticket->ReadNote->text().toStdString();
            if (d.chart) EXPECT_FALSE(d.chart->series(QStringLiteral("Ask"))->data()->isEmpty());
        }
        {
            SCOPED_TRACE("the minimum raised");
            setRow(QStringLiteral("online"), QStringLiteral("500"));
            timerFires(d.listTimer);
            EXPECT_EQ(d.minimum->text(), QStringLiteral("500"));
            EXPECT_EQ(d.ticket->shownMarket().minimumText, QStringLiteral("500"));
            EXPECT_FALSE(d.ticket->trade.isEnabled()) << "TRADE on for 100 below the minimum of 500";
        }
        // The row turns while the SELL window reads the balance: its last
        // step refuses the order by the row as listed then.
        const struct LastStep {
            const char* name;
            QString status, minimum;
            std::function<bool()> shown;  // the desk shows the row's change
            QString told;
        } lastSteps[] = {
            {"the minimum raised while the SELL window reads the balance", QStringLiteral("online"),
             QStringLiteral("500"), [&d] { return d.minimum->text() == QLatin1String("500"); },
             QStringLiteral("The order was not sent: 100 ADA is less than the minimum trade size of ADA-BTC, 500 ADA.")},
            {"set offline while the SELL window reads the balance", QStringLiteral("OFFLINE"), minimum_,
             [&d] { return !d.offlineMark->isHidden(); },
             QStringLiteral("Market is offline: the order on ADA-BTC was not sent.")},
        };
        for (const LastStep& step : lastSteps) {
            SCOPED_TRACE(step.name);
            setRow(QStringLiteral("online"), minimum_);
            timerFires(d.listTimer);
            ASSERT_NO_FATAL_FAILURE(sellQuantity(d, QStringLiteral("100")));
            ASSERT_TRUE(d.ticket->trade.isEnabled());
            fakes().clock.advance(6);
            const qsizetype from = ex.requests().size();
            const qsizetype told = fakes().dialogs.texts().size();
            bool turned = false;
            testing_support::HeldRead read(ex, ex.path(QStringLiteral("balances")), [&] {
                if (turned) return;
                turned = true;
                setRow(step.status, step.minimum);
                timerStarts(d.listTimer);
                EXPECT_TRUE(waitUntil(step.shown, 10000));
            });
            read.arm();
            EXPECT_TRUE(click(d.ticket->trade.caption)) << said();
            read.stop();
            ex.clearTraps();
            ex.exchange().releaseHeld();
            settle();
            EXPECT_TRUE(turned) << "no balance read was held";
            EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList{step.told});
            EXPECT_EQ(writesSince(from), QStringList()) << "the exchange was asked to act";
        }
        setRow(QStringLiteral("online"), minimum_);
        timerFires(d.listTimer);
    });
}

// A window the free-trading desk opened over itself closes: the desk reads
// its prices at once, whatever moved while the window showed.
TEST_F(DeskFiguresOrder, TheDeskReadsAtOnceWhenAWindowOverItCloses) {
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("demo"), devdb::Demo().password));
    auto* ft = platform::forms().get<TForm77>();
    struct Over {
        const char* name;
        QString window;
        std::function<void()> open;   // the desk's command that opens it
        std::function<void(QDialog*)> close;
    };
    const QList<Over> table{
        {"the holdings", QStringLiteral("Form80"), [&] { EXPECT_TRUE(click(ft->balance.caption)) << said(); },
         [](QDialog* d) { EXPECT_TRUE(click(static_cast<TForm80*>(d)->closeEntry.caption)); }},
        {"the crypto deposit window", QStringLiteral("Form81"),
         [&] {
             EXPECT_TRUE(clickTab(ft->PageControl1, 1));
             EXPECT_TRUE(click(ft->deposit.caption)) << said();
         },
         [](QDialog* d) { d->close(); }},
    };
    ASSERT_NO_FATAL_FAILURE(openFreeTrading(QStringLiteral("ADA")));
    int round = 0;
    for (const Over& over : table) {
        SCOPED_TRACE(over.name);
        ++round;
        prices("0.000005", "0.00000501");
        timerFires(ft->Timer1);
        ASSERT_EQ(ft->Label22->text(), QStringLiteral("0.00000500"));
        bool ran = false;
        // The price moves 22 % while the window shows over the desk.
        onModal[over.window] = [&](QDialog* d) {
            ran = true;
            prices(round == 1 ? "0.0000061" : "0.0000062", round == 1 ? "0.00000611" : "0.00000621");
            over.close(d);
            return int(QDialog::Rejected);
        };
        over.open();
        onModal.erase(over.window);
        ASSERT_TRUE(ran) << said();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        settle();
        EXPECT_EQ(ft->Label22->text(), round == 1 ? QStringLiteral("0.00000610") : QStringLiteral("0.00000620"))
            << "the desk kept the price read before the window opened";
        EXPECT_EQ(platform::figureState(ft->Label22), platform::FigureState::Current);
        ASSERT_TRUE(clickTab(ft->PageControl1, 0));
    }
}

} // namespace desk_figures_order
} // namespace apptest
