// Every periodic read of a window runs while the window shows and reads
// again at once at every showing, a restore included. For each window with
// a periodic read, opened as the investor opens it: the window minimised and
// restored, then the whole program hidden to the tray ("Hide to tray icon",
// or the window system minimising every window while a modal window runs)
// and restored from the tray icon, and a card shown again; each time the
// exchange's figures change
// (prices, balances, an order another client cancelled) or the service's
// rows do, the restore reads at once (the sandbox's request record) and the
// window shows the new figures as current, and so does the next pass of each
// of its timers. A window of the program with a periodic read that the table
// does not walk fails the table's own check (the follow timers of the
// program's windows that FollowTable gives it: all but the followers of a
// failed read, which compare with the shared reads or read again only what
// failed: platform's FollowWhileShown walks their mechanism, ReadsAnswerAgain
// their answers).
#include "journeys_fixture.h"

#include "analytics/automated_trading_window.h"
#include "consumer_account/history_card.h"
#include "core/cipher.h"
#include "core/keys.h"
#include "core/schema.h"
#include "platform/read_state.h"
#include "products/account_rules.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/partner_balances_window.h"
#include "products/partners_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "shell/accounts_overview_window.h"
#include "shell/login_window.h"
#include "shell/messages_window.h"
#include "shell/product_menu_windows.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>

namespace apptest {
namespace {

using testing_support::minimiseAndRestore;

// A window's periodic read as the walk takes it, once the window shows.
struct Walked {
    QWidget* shown = nullptr;         // what the reads follow (its window is minimised)
    QList<QTimer*> passes;            // the timers whose next pass reads
    bool modal = false;               // runs modally: the hub takes no click meanwhile
    // The world changes for round n (1, 2, ...): the exchange's figures or the service's rows.
    std::function<void(int round)> change;
    // The window shows round n's figures, current.
    std::function<bool(int round)> current;
    // What it shows now, for a failure's output.
    std::function<QString()> shows;
    // It read from the exchange since the request number `from` (none: its
    // reads are the service's, which `current` shows).
    std::function<bool(qsizetype from)> read;
    // What makes the timers' next tick a pass that reads (a countdown at its end).
    std::function<void()> beforePass;
    // Shows it again as the investor does (its card left and chosen again),
    // whose handlers read at once (none: not walked so).
    std::function<void()> showAgain;
    // The exchange's path (as ex.path takes it) whose answer brings the
    // figures `current` checks: held at a restore, failing at a pass (none:
    // the window reads the service's rows).
    QString readPath;
};

// One window's periodic reads in the table.
struct PeriodicRead {
    const char* name;
    // The follow timers it walks, as `followerKey` names them.
    QStringList covers;
    // Opens the window as the investor does, runs `walk` while it shows
    // (inside its modal run when it is modal) and closes it.
    std::function<void(const std::function<void(const Walked&)>& walk)> open;
};

using testing_support::followerKey;

class PeriodicReads : public Journeys {
protected:
    // The walk of one window: minimised and restored, then the program to
    // the tray and back; each time the restore reads at once and the next
    // pass of each timer reads, the figures current after both. Then, for a
    // window that reads the exchange: its read held at a restore (the
    // figures come when it answers), and failing at a pass (no figure of it
    // shown as current) and answering at the next.
    void walk(const Walked& w) {
        for (QTimer* timer : w.passes)
            EXPECT_TRUE(timer->isActive()) << timer->objectName().toStdString() << " does not run while the window shows";
        int round = 0;
        for (const bool tray : {false, true}) {
            SCOPED_TRACE(tray ? "the program hidden to the tray and restored from its icon" : "minimised and restored");
            w.change(++round);
            const qsizetype from = ex.requests().size();
            if (!tray) {
                ASSERT_TRUE(minimiseAndRestore(w.shown));
            } else {
                ASSERT_NO_FATAL_FAILURE(toTrayAndBack(w.modal));
            }
            settle();
            for (QTimer* timer : w.passes)
                EXPECT_TRUE(timer->isActive()) << timer->objectName().toStdString() << " stopped at the restore";
            if (w.read) EXPECT_TRUE(w.read(from)) << "nothing read at the restore";
            EXPECT_TRUE(waitUntil([&] { return w.current(round); }, 10000))
                << "at the restore: " << w.shows().toStdString();

            w.change(++round);
            const qsizetype next = ex.requests().size();
            if (w.beforePass) w.beforePass();
            for (QTimer* timer : w.passes) runningTimerFires(timer);
            settle();
            if (w.read) EXPECT_TRUE(w.read(next)) << "nothing read at the next pass";
            EXPECT_TRUE(waitUntil([&] { return w.current(round); }, 10000))
                << "at the next pass: " << w.shows().toStdString();
        }
        if (w.showAgain) {
            SCOPED_TRACE("shown again");
            w.change(++round);
            const qsizetype from = ex.requests().size();
            w.showAgain();
            settle();
            for (QTimer* timer : w.passes)
                EXPECT_TRUE(timer->isActive()) << timer->objectName().toStdString() << " does not run again";
            if (w.read) EXPECT_TRUE(w.read(from)) << "nothing read at the showing";
            EXPECT_TRUE(waitUntil([&] { return w.current(round); }, 10000)) << "at the showing: " << w.shows().toStdString();
        }
        if (w.readPath.isEmpty()) return;
        {
            SCOPED_TRACE("its read held at a restore");
            w.change(++round);
            bool held = false;
            testing_support::HeldRead read(ex, ex.path(w.readPath), [&] {
                if (held) return;
                held = true;
                for (QTimer* timer : w.passes) EXPECT_TRUE(timer->isActive()) << timer->objectName().toStdString();
                EXPECT_FALSE(w.current(round)) << "figures before their read answered: " << w.shows().toStdString();
            });
            read.arm();
            ASSERT_TRUE(minimiseAndRestore(w.shown));
            EXPECT_TRUE(waitUntil([&] { return held; }, 10000)) << "no read of " << w.readPath.toStdString() << " at the restore";
            read.stop();
            settle();
            EXPECT_TRUE(waitUntil([&] { return w.current(round); }, 10000)) << "once it answered: " << w.shows().toStdString();
        }
        {
            SCOPED_TRACE("its read failing at a pass, then answering");
            w.change(++round);
            testing_support::SandboxTrap failing = testing_support::SandboxTrap::answer(500);
            failing.method = "GET";
            ex.setTrap(ex.path(w.readPath), failing);
            if (w.beforePass) w.beforePass();
            for (QTimer* timer : w.passes) runningTimerFires(timer);
            settle();
            EXPECT_FALSE(w.current(round)) << "figures of a read that failed: " << w.shows().toStdString();
            ex.clearTraps();
            if (w.beforePass) w.beforePass();
            for (QTimer* timer : w.passes) runningTimerFires(timer);
            settle();
            EXPECT_TRUE(waitUntil([&] { return w.current(round); }, 10000)) << "once it answered: " << w.shows().toStdString();
        }
    }

    // A request signed with `key` since the request number `from`.
    bool signedSince(qsizetype from, const QString& key) const {
        const auto all = ex.requests();
        for (qsizetype i = from; i < all.size(); ++i)
            if (QString::fromLatin1(all[i].header("Api-Key")) == key) return true;
        return false;
    }

    // The sandbox's ticker of `market` moved for round n: its ask and bid
    // n percent above what the data file gives.
    struct Prices {
        Decimal ask, bid;
    };
    Prices pricesOf(const QString& market, int round) {
        if (!startPrices.contains(market))
            for (const QJsonValue& t : ex.exchange().tickers()) {
                const QJsonObject o = t.toObject();
                if (o.value(QStringLiteral("symbol")).toString() != market) continue;
                startPrices.insert(market, {Decimal::parse(o.value(QStringLiteral("askRate")).toString()).value_or(Decimal()),
                                            Decimal::parse(o.value(QStringLiteral("bidRate")).toString()).value_or(Decimal())});
            }
        const Prices start = startPrices.value(market);
        const Decimal factor = Decimal(100 + round) / Decimal(100);
        return {(start.ask * factor).roundTo(8), (start.bid * factor).roundTo(8)};
    }
    void movePrices(const QString& market, int round) {
        const Prices p = pricesOf(market, round);
        ex.exchange().setTicker(market, p.bid, p.bid, p.ask);
    }
    bool showsPrices(QLabel* ask, QLabel* bid, const QString& market, int round) {
        const Prices p = pricesOf(market, round);
        return ask->text() == FormatFixed(p.ask, 8) && bid->text() == FormatFixed(p.bid, 8) &&
               platform::figureState(ask) == platform::FigureState::Current &&
               platform::figureState(bid) == platform::FigureState::Current;
    }

    // A Trader card walked: its market's prices move and another client
    // cancels one of its open orders each round.
    Walked traderCard(TFrame162* frame, bool modal, QWidget* otherEntry, QWidget* traderEntry) {
        const QString key = GetKey(running->Investor.snapshot()->prefix, frame->AK_Glob);
        const QString secret = GetKey(running->Investor.snapshot()->prefix, frame->SC_Glob);
        auto cancelled = std::make_shared<QStringList>();
        Walked w;
        w.shown = frame;
        w.modal = modal;
        w.passes = {frame->Timer1, frame->Timer2};
        const QString market = frame->MarketName.toUpper();
        w.change = [this, market, key, secret, cancelled](int round) {
            movePrices(market, round);
            // Another client of the account cancels an order the card lists.
            const QJsonArray open = ex.exchange().openOrders(key);
            if (open.isEmpty()) return;
            const QString id = open.first().toObject().value(QStringLiteral("id")).toString();
            TQuillmontApi api;
            api.CancelUIDOpenOrder(id, key, secret);
            *cancelled << id;
        };
        w.current = [this, frame, market, cancelled](int round) {
            if (!showsPrices(frame->Label20, frame->Label22, market, round)) return false;
            const QStringList listed = gridKeys(frame->StringGrid1);
            for (const QString& id : *cancelled)
                if (listed.contains(id)) return false;
            return true;
        };
        w.shows = [frame, cancelled] {
            return QStringLiteral("ask %1, bid %2 (%3), orders %4, cancelled %5")
                .arg(frame->Label20->text(), frame->Label22->text(),
                     platform::figureState(frame->Label20) == platform::FigureState::Current ? QStringLiteral("current")
                                                                                            : QStringLiteral("not current"),
                     gridKeys(frame->StringGrid1).join(QLatin1Char(',')), cancelled->join(QLatin1Char(',')));
        };
        w.read = [this, key](qsizetype from) { return signedSince(from, key); };
        w.readPath = QStringLiteral("markets/tickers");
        // Another card, then the Trader card again: it opens on its first
        // market; the investor picks his market again.
        w.showAgain = [this, frame, otherEntry, traderEntry, market] {
            ASSERT_TRUE(click(otherEntry)) << said();
            ASSERT_NO_FATAL_FAILURE(openTraderCard(traderEntry, frame, market.section(QLatin1Char('-'), 0, 0)));
        };
        return w;
    }

    // The value of `coin`'s row in `grid`'s column `column`, as a number (none: not listed).
    static std::optional<Decimal> listed(QTableWidget* grid, const QString& coin, int column) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QTableWidgetItem* c = grid->item(r, 0);
            const QTableWidgetItem* v = grid->item(r, column);
            if (!c || !v || c->text().compare(coin, Qt::CaseInsensitive) != 0) continue;
            if (platform::cellState(v) == platform::FigureState::NotCurrent) return std::nullopt;
            try {
                return MyStrToFloat(v->text());
            } catch (const ConversionError&) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    static QString rowOf(QTableWidget* grid, const QString& coin) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text().compare(coin, Qt::CaseInsensitive) == 0) {
                QStringList cells;
                for (int c = 0; c < grid->columnCount(); ++c) cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
                return cells.join(QLatin1Char('|'));
            }
        return QStringLiteral("no row of ") + coin;
    }
    // A balance list walked: `coin`'s balance on the account of `key` is
    // 10 + n in round n, and `grid`'s `column` shows it.
    Walked balances(QWidget* shown, QList<QTimer*> passes, bool modal, const QString& key, QTableWidget* grid,
                    int column, const QString& coin = QStringLiteral("LTC")) {
        Walked w;
        w.shown = shown;
        w.passes = std::move(passes);
        w.modal = modal;
        w.change = [this, key, coin](int round) { ex.exchange().setBalance(key, coin, Decimal(10 + round), Decimal(10 + round)); };
        w.current = [grid, column, coin](int round) { return listed(grid, coin, column) == Decimal(10 + round); };
        w.shows = [grid, coin] { return rowOf(grid, coin); };
        w.read = [this, key](qsizetype from) { return signedSince(from, key); };
        w.readPath = QStringLiteral("balances");
        return w;
    }
    QString keyOf(const QString& stored) const { return GetKey(running->Investor.snapshot()->prefix, stored); }

    // A partner account window's locks walked (its "Auto refresh" left off):
    // another client of the demo sets the lock in odd rounds and takes it
    // away in even ones, and the refusal of the Trader card as the window
    // holds it follows (`refusal` while the lock holds, none otherwise).
    static Walked locks(PartnerAccountWindow* w, const std::function<void(bool)>& lock, const QString& refusal) {
        Walked walked;
        walked.shown = w;
        walked.modal = true;
        walked.passes = {w->locksTimer};
        walked.change = [lock](int round) { lock(round % 2 == 1); };
        walked.current = [w, refusal](int round) { return w->heldTraderRefusal() == (round % 2 == 1 ? refusal : QString()); };
        walked.shows = [w] { return QStringLiteral("Trader refused with \"%1\"").arg(w->heldTraderRefusal()); };
        return walked;
    }
    // The window's "Auto refresh" of its balances off (on the filter row).
    static void autoRefreshOff(PartnerAccountWindow* w) {
        if (!w->cards->balancesAuto->isChecked()) return;
        if (!w->cards->filterRow->isVisible()) ASSERT_TRUE(click(w->cards->filterToggle));
        ASSERT_TRUE(tick(w->cards->balancesAuto));
        ASSERT_FALSE(w->cards->balancesAuto->isChecked());
    }
    // Then the investor's Trader: refused while the lock holds (the pass
    // after it came), opened once the lock has gone (the pass after that).
    void traderFollowsTheLock(PartnerAccountWindow* w, TFrame162* frame, const std::function<void(bool)>& lock,
                              const QString& refusal) {
        QWidget* trader = w->entry(account::Entry::Trader).caption;
        lock(true);
        runningTimerFires(w->locksTimer);
        const qsizetype told = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(trader)) << said();
        EXPECT_TRUE(saysSince(told, refusal)) << said();
        EXPECT_NE(w->CardPanel1->currentWidget(), frame->parentWidget());
        lock(false);
        runningTimerFires(w->locksTimer);
        ASSERT_NO_FATAL_FAILURE(openTraderCard(trader, frame));
        EXPECT_EQ(w->CardPanel1->currentWidget(), frame->parentWidget());
    }

    QMap<QString, Prices> startPrices;
};

TEST_F(PeriodicReads, EveryWindowReadsAgainAtItsRestoreAndGoesOnReading) {
    // The password with the safe-box extension opens the safe box too.
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("demo"), devdb::Demo().password + QStringLiteral("Box7")));
    auto* daily = platform::forms().get<TForm133>();

    const QList<PeriodicRead> table{
        {"the consumer account's Trader card",
         {QStringLiteral("Form94/Frame1621.Timer1"), QStringLiteral("Form94/Frame1621.Timer2")},
         [&](const auto& walk) {
             auto* ca = platform::forms().get<TForm94>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
             auto* frame = ca->findChild<TFrame162*>();
             ASSERT_NO_FATAL_FAILURE(openTraderCard(ca->entry(consumer_account::Entry::Trader).caption, frame));
             walk(traderCard(frame, false, ca->entry(consumer_account::Entry::Balance).caption,
                             ca->entry(consumer_account::Entry::Trader).caption));
             EXPECT_TRUE(click(ca->Label140));
         }},
        {"the safe box's Trader card",
         {QStringLiteral("Form136/Frame1571.Timer1"), QStringLiteral("Form136/Frame1571.Timer2")},
         [&](const auto& walk) {
             auto* box = platform::forms().get<TForm136>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->safeBox, box,
                                               [box] { return box->cards->loadsRunning() == 0; }));
             ASSERT_NO_FATAL_FAILURE(openTraderCard(box->menu.find(QStringLiteral("Trader")).caption, box->Frame1571));
             walk(traderCard(box->Frame1571, false, box->menu.find(QStringLiteral("Balance")).caption,
                             box->menu.find(QStringLiteral("Trader")).caption));
             EXPECT_TRUE(click(box->Label53));
         }},
        {"the swap-balance account's Trader card",
         {QStringLiteral("Form112/Frame1591.Timer1"), QStringLiteral("Form112/Frame1591.Timer2")},
         [&](const auto& walk) {
             if (daily->isVisible()) click(daily->closeCommand.caption);
             inSwapBalanceAccount([&](TForm112* sb) {
                 ASSERT_NO_FATAL_FAILURE(openTraderCard(sb->entry(account::Entry::Trader).caption, sb->Frame1591));
                 walk(traderCard(sb->Frame1591, true, sb->entry(account::Entry::Balance).caption,
                                 sb->entry(account::Entry::Trader).caption));
             });
         }},
        {"the deposit-distribution account's Trader card",
         {QStringLiteral("Form126/Frame1601.Timer1"), QStringLiteral("Form126/Frame1601.Timer2")},
         [&](const auto& walk) {
             inDistributionAccount([&](TForm126* dd) {
                 ASSERT_NO_FATAL_FAILURE(openTraderCard(dd->entry(account::Entry::Trader).caption, dd->Frame1601));
                 walk(traderCard(dd->Frame1601, true, dd->entry(account::Entry::Balance).caption,
                                 dd->entry(account::Entry::Trader).caption));
             });
         }},
        {"the free-trading desk",
         {QStringLiteral("Form77/Form77.Timer1"), QStringLiteral("Form77/Form77.Timer2")},
         [&](const auto& walk) {
             auto* ft = platform::forms().get<TForm77>();
             ASSERT_NO_FATAL_FAILURE(openFreeTrading(QStringLiteral("ETH")));
             const QString market = ft->MarketName.toUpper();
             const QString key = keyOf(running->Investor.snapshot()->AK_FT_ReadTrade);
             Walked w;
             w.shown = ft;
             w.passes = {ft->Timer1, ft->Timer2};
             w.change = [this, market](int round) { movePrices(market, round); };
             w.current = [this, ft, market](int round) { return showsPrices(ft->Label20, ft->Label22, market, round); };
             w.shows = [ft] { return ft->Label20->text() + QLatin1Char('/') + ft->Label22->text(); };
             w.read = [this, key](qsizetype from) { return signedSince(from, key); };
             w.readPath = QStringLiteral("markets/tickers");
             walk(w);
             EXPECT_TRUE(click(ft->closeEntry.caption));
         }},
        {"the holdings",
         {QStringLiteral("Form80/Form80.Timer1")},
         [&](const auto& walk) {
             auto* ft = platform::forms().get<TForm77>();
             ASSERT_NO_FATAL_FAILURE(openFreeTrading());
             const QString key = keyOf(running->Investor.snapshot()->AK_FT_ReadTrade);
             bool ran = false;
             onModal[QStringLiteral("Form80")] = [&](QDialog* d) {
                 ran = true;
                 auto* holdings = static_cast<TForm80*>(d);
                 EXPECT_TRUE(waitUntil([&] { return holdings->BalanceGrid->rowCount() > 0; }, 20000)) << said();
                 settle();
                 walk(balances(holdings, {holdings->Timer1}, true, key, holdings->BalanceGrid, 2));
                 return int(QDialog::Rejected);
             };
             EXPECT_TRUE(click(ft->balance.caption)) << said();
             onModal.erase(QStringLiteral("Form80"));
             EXPECT_TRUE(ran) << said();
             EXPECT_TRUE(click(ft->closeEntry.caption));
         }},
        {"the consumer account's balances",
         {QStringLiteral("Form94/Card9.Timer3")},
         [&](const auto& walk) {
             auto* ca = platform::forms().get<TForm94>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
             ASSERT_TRUE(click(ca->entry(consumer_account::Entry::Balance).caption)) << said();
             EXPECT_TRUE(waitUntil([&] { return ca->StringGrid6->rowCount() > 0; }, 20000)) << said();
             settle();
             Walked w = balances(ca->Card9, {ca->Timer3}, false, keyOf(running->Investor.snapshot()->AK_CA_ReadTrade),
                                 ca->StringGrid6, 2);
             w.showAgain = [&] {
                 ASSERT_TRUE(click(ca->entry(consumer_account::Entry::History).caption)) << said();
                 ASSERT_TRUE(click(ca->entry(consumer_account::Entry::Balance).caption)) << said();
             };
             walk(w);
             EXPECT_TRUE(click(ca->Label140));
         }},
        {"the safe box's balances",
         {QStringLiteral("Form136/Form136.Timer1")},
         [&](const auto& walk) {
             auto* box = platform::forms().get<TForm136>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->safeBox, box,
                                               [box] { return box->cards->loadsRunning() == 0; }));
             walk(balances(box, {box->cards->Timer1}, false, keyOf(running->Investor.snapshot()->AK_SF_ReadTrade),
                           box->cards->StringGrid2, 2));
             EXPECT_TRUE(click(box->Label53));
         }},
        {"the swap-balance account's balances",
         {QStringLiteral("Form112/Form112.Timer1")},
         [&](const auto& walk) {
             if (daily->isVisible()) click(daily->closeCommand.caption);
             inSwapBalanceAccount([&](TForm112* sb) {
                 ASSERT_TRUE(waitUntil([&] { return sb->cards->loadsRunning() == 0; }, 20000));
                 // Its "Auto refresh" ticked (on the filter row): the balances are read again every minute.
                 ASSERT_TRUE(click(sb->cards->filterToggle));
                 ASSERT_TRUE(tick(sb->cards->balancesAuto));
                 walk(balances(sb, {sb->Timer1}, true, keyOf(running->Investor.snapshot()->AK_SB_ReadTrade),
                               sb->cards->StringGrid2, 2));
             });
         }},
        {"the swap-balance account's locks: the own statement",
         {QStringLiteral("Form112/Form112.LocksTimer")},
         [&](const auto& walk) {
             if (daily->isVisible()) click(daily->closeCommand.caption);
             const std::function<void(bool)> lock = swapLockByAnotherClient();
             const QString refusal = QStringLiteral("You confirmed request. Can not trade funds");
             inSwapBalanceAccount([&](TForm112* sb) {
                 ASSERT_NO_FATAL_FAILURE(autoRefreshOff(sb));
                 walk(locks(sb, lock, refusal));
                 ASSERT_NO_FATAL_FAILURE(traderFollowsTheLock(sb, sb->Frame1591, lock, refusal));
             });
             lock(false);
         }},
        {"the deposit-distribution account's balances",
         {QStringLiteral("Form126/Form126.Timer1")},
         [&](const auto& walk) {
             inDistributionAccount([&](TForm126* dd) {
                 ASSERT_TRUE(waitUntil([&] { return dd->cards->loadsRunning() == 0; }, 20000));
                 ASSERT_TRUE(click(dd->cards->filterToggle));
                 ASSERT_TRUE(tick(dd->cards->balancesAuto));
                 walk(balances(dd, {dd->Timer1}, true, keyOf(running->Investor.snapshot()->AK_DD_ReadTrade),
                               dd->cards->StringGrid2, 2));
             });
         }},
        {"the swap partner's balances",
         {QStringLiteral("Form113/Form113.Timer1")},
         [&](const auto& walk) {
             const QString paula = swapKeyOf(QStringLiteral("paula"));
             ASSERT_FALSE(paula.isEmpty());
             bool ran = false;
             onModal[QStringLiteral("Form113")] = [&](QDialog* d) {
                 ran = true;
                 auto* partner = static_cast<TForm113*>(d);
                 EXPECT_TRUE(waitUntil([&] { return partner->StringGrid1->rowCount() > 1; }, 20000)) << said();
                 settle();
                 walk(balances(partner, {partner->Timer1}, true, paula, partner->StringGrid1, 2));
                 return int(QDialog::Rejected);
             };
             onSwapBalanceToolbar([&](TForm109* toolbar) {
                 EXPECT_TRUE(click(toolbar->commands.find(QStringLiteral("Partner balance")).caption)) << said();
             });
             onModal.erase(QStringLiteral("Form113"));
             EXPECT_TRUE(ran) << said();
         }},
        {"the accounts overview",
         {QStringLiteral("Form143/Form143.Timer1")},
         [&](const auto& walk) {
             auto* utilities = platform::forms().get<TForm141>();
             auto* overview = platform::forms().get<TForm143>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::utilities, utilities, utilities->AllAccounts, overview,
                                               [overview] { return overview->StringGrid1->rowCount() > 0; }));
             walk(balances(overview, {overview->Timer1}, false, keyOf(running->Investor.snapshot()->AK_FT_ReadTrade),
                           overview->StringGrid1, 1));
             EXPECT_TRUE(click(overview->CloseEntry.caption));
         }},
        {"the consumer account's history and fee check",
         {QStringLiteral("Form94/Card5.Timer1"), QStringLiteral("Form94/Form94.Timer2")},
         [&](const auto& walk) {
             auto* ca = platform::forms().get<TForm94>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca,
                                               [ca] { return ca->history->listedCount() > 0; }));
             const qint64 first = ca->history->listedRow(0)->id;
             const QString orders = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
             const int before = ca->history->listedCount();
             platform::MenuEntry payment = ca->entry(consumer_account::Entry::NewPayment);
             Walked w;
             w.shown = ca->Card5;
             w.passes = {ca->Timer1, ca->Timer2};
             // Another client's payment order comes into the history; the
             // monthly fee is found unpaid, then paid again (the heartbeat's
             // reading of the service's row).
             w.change = [this, orders, first](int round) {
                 copyRow(orders, first, {{QStringLiteral("c17"), Encipher(QStringLiteral("Invoice 9%1").arg(round))}});
                 running->Investor.update([round](RInvestor& i) {
                     i.CA_IsFeePaid = round % 2 ? QStringLiteral("false") : QStringLiteral("true");
                 });
             };
             w.current = [ca, before, payment](int round) {
                 return ca->history->listedCount() == before + round && payment.caption->isEnabled() == (round % 2 == 0);
             };
             w.shows = [ca, payment] {
                 return QStringLiteral("%1 history rows, New payment %2")
                     .arg(ca->history->listedCount())
                     .arg(payment.caption->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
             };
             walk(w);
             EXPECT_TRUE(click(ca->Label140));
         }},
        {"the messages",
         {QStringLiteral("Form34/Form34.Timer1")},
         [&](const auto& walk) {
             auto* messages = platform::forms().get<TForm34>();
             ASSERT_TRUE(click(hub->messages.caption)) << said();
             ASSERT_TRUE(waitUntil([&] { return messages->isVisible(); }, 20000)) << said();
             settle();
             const int before = messages->ListBox1->count();
             const std::shared_ptr<OtherClient> paula = clientOf(QStringLiteral("paula"));
             Walked w;
             w.shown = messages;
             w.passes = {messages->Timer1};
             w.change = [this, paula](int round) {
                 sends(*paula, QStringLiteral("demo"), QStringLiteral("Lunch %1").arg(round), QStringLiteral("At noon?"));
             };
             w.current = [messages, before](int round) { return messages->ListBox1->count() == before + round; };
             w.shows = [messages] { return QString::number(messages->ListBox1->count()) + QStringLiteral(" messages"); };
             walk(w);
             messages->close();
         }},
        {"the partners' requests",
         {QStringLiteral("Form93/Form93.Timer1")},
         [&](const auto& walk) {
             TForm93* partners = openPartners();
             ASSERT_TRUE(click(partners->menu.entries[2].caption)) << said();  // "Requests for me"
             settle();
             const int before = partners->StringGrid2->rowCount();
             const QString requests = db::Schema::physicalName(QStringLiteral("PartnersRequests"));
             Walked w;
             w.shown = partners;
             w.passes = {partners->Timer1};
             // A new partner asks the demo.
             w.change = [this, requests](int round) {
                 run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?)").arg(requests),
                     {Encipher(QStringLiteral("Demo Investor")), QStringLiteral("DEMO0001"),
                      Encipher(QStringLiteral("newcomer%1").arg(round)), Encipher(QStringLiteral("false")),
                      QStringLiteral("NEWC%1").arg(round, 4, 10, QLatin1Char('0')), QString()});
             };
             w.current = [partners, before](int round) { return partners->StringGrid2->rowCount() == before + round; };
             w.shows = [partners] { return QString::number(partners->StringGrid2->rowCount()) + QStringLiteral(" requests"); };
             walk(w);
             partners->close();
         }},
        {"the swap-balance toolbar",
         {QStringLiteral("Form109/Form109.Timer1")},
         [&](const auto& walk) {
             onSwapBalanceToolbar([&](TForm109* toolbar) {
                 ASSERT_TRUE(waitUntil([&] { return toolbar->request.found; }, 20000)) << said();
                 auto shown = std::make_shared<QString>(toolbar->request.id);
                 Walked w;
                 w.shown = toolbar;
                 w.modal = true;
                 w.passes = {toolbar->Timer1};
                 // Paula takes the request shown back and sends the demo a new one.
                 w.change = [this, shown](int) { *shown = QString::number(swapTakenBackAndSent(*shown, QStringLiteral("paula"))); };
                 w.current = [toolbar, shown](int) { return toolbar->request.id == *shown; };
                 w.shows = [toolbar] { return QStringLiteral("request ") + toolbar->request.id; };
                 walk(w);
             });
         }},
        {"the deposit-distribution toolbar",
         {QStringLiteral("Form121/Form121.Timer1")},
         [&](const auto& walk) {
             onDistributionToolbar([&](TForm121* toolbar) {
                 ASSERT_TRUE(toolbar->request.found) << "the demo has no distribution request";
                 const QString id = toolbar->request.requestId();
                 const QString requests = running->DB.DDRequests;
                 Walked w;
                 w.shown = toolbar;
                 w.modal = true;
                 w.passes = {toolbar->Timer1};
                 // Its owner's other client changes the amount.
                 const auto amount = [](int round) { return Encipher(QStringLiteral("0.%1").arg(round)); };
                 w.change = [this, requests, id, amount](int round) {
                     run(QStringLiteral("update %1 set c7=? where id=?").arg(requests), {amount(round), id.toLongLong()});
                 };
                 w.current = [toolbar, amount](int round) { return toolbar->request.amount == amount(round); };
                 w.shows = [toolbar] { return QStringLiteral("amount ") + Decipher(toolbar->request.amount); };
                 walk(w);
             });
         }},
        {"the deposit-distribution account's locks: the investor's own request",
         {QStringLiteral("Form126/Form126.LocksTimer")},
         [&](const auto& walk) {
             const std::function<void(bool)> lock = distributionLockByAnotherClient();
             lock(false);
             inDistributionAccount([&](TForm126* dd) {
                 ASSERT_NO_FATAL_FAILURE(autoRefreshOff(dd));
                 walk(locks(dd, lock, account::kDdActive));
                 ASSERT_NO_FATAL_FAILURE(traderFollowsTheLock(dd, dd->Frame1601, lock, account::kDdActive));
             });
             lock(false);
         }},
        {"automated trading's connection watch",
         {QStringLiteral("Form6/Form6.Timer1")},
         [&](const auto& walk) {
             auto* investment = platform::forms().get<TForm132>();
             auto* at = platform::forms().get<TForm6>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->automatedTrading, at));
             Walked w;
             w.shown = at;
             w.passes = {at->Timer1};
             // The connection lost, then back.
             w.change = [](int round) { fakes().internet.setOnline(round % 2 == 0); };
             w.current = [at](int round) { return at->LabelOptions->isEnabled() == (round % 2 == 0); };
             w.shows = [at] { return QStringLiteral("Options ") + (at->LabelOptions->isEnabled() ? "on" : "off"); };
             walk(w);
             fakes().internet.setOnline(true);
             at->close();
         }},
        {"automated trading's portfolio",
         {QStringLiteral("Form6/Form6.Timer4")},
         [&](const auto& walk) {
             auto* investment = platform::forms().get<TForm132>();
             auto* at = platform::forms().get<TForm6>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->automatedTrading, at,
                                               [at] { return at->ControlList4->rowCount() > 0; }));
             const QString coin = at->ControlList4->item(0, 0)->text();
             const QString owner = investor::investorKey(*running->Investor.snapshot());
             Walked w;
             w.shown = at;
             w.passes = {at->Timer4};
             // The countdown at its end: its next tick reads.
             w.beforePass = [at] { at->ProgressBar1->setValue(2); };
             // The service books the position's new balance.
             w.change = [this, coin, owner](int round) {
                 run(QStringLiteral("update %1 set c5=? where c9=? and c3=?").arg(running->DB.Wallets),
                     {Encipher(QString::number(10 + round)), owner, Encipher(coin)});
             };
             w.current = [at, coin](int round) { return listed(at->ControlList4, coin, 1) == Decimal(10 + round); };
             w.shows = [at, coin] { return rowOf(at->ControlList4, coin); };
             walk(w);
             at->close();
         }},
    };

    QStringList walked;
    for (const PeriodicRead& entry : table) {
        SCOPED_TRACE(entry.name);
        bool ran = false;
        entry.open([&](const Walked& w) {
            ran = true;
            walk(w);
        });
        EXPECT_TRUE(ran) << "the window was not walked / " << said();
        walked << entry.covers;
        onlyHub();
    }

    // Every follow timer of the program's windows that reads is walked (a
    // window built later with a periodic read is found here too).
    QStringList program;
    for (QTimer* timer : followTimersOf(FollowTable::PeriodicReads)) program << followerKey(timer);
    program.sort();
    QStringList notWalked;
    for (const QString& key : program)
        if (!walked.contains(key)) notWalked << key;
    EXPECT_TRUE(notWalked.isEmpty()) << "periodic reads the table does not walk: " << notWalked.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace apptest
