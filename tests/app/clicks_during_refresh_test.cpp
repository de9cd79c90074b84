// A click while a list is being read again: the windows' timers and Refresh
// read the exchange off the window thread, so the investor's click lands at
// once on the rows he sees, and the refill that comes afterwards keeps the
// row he chose by its key. With the exchange's answer slowed down, the
// investor clicks a row while the read runs, the refill lands with the rows
// moved, and the command acts on the row he clicked: "Cancel selected open
// order" on free trading, on a Trader card and on an account's Open orders
// card cancels the clicked order (or, when that order left the list
// meanwhile, nothing), and the holdings' Deposit opens for the clicked coin.
#include "journeys_fixture.h"

#include "analytics/rate_table_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "core/cipher.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "exchange/quillmont_api.h"
#include "platform/read_state.h"
#include "funds/crypto_deposit_window.h"
#include "products/account_cards.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "sandbox_exchange/sandbox_server.h"
#include "shell/product_menu_windows.h"
#include "shell/utilities_toolbar_window.h"
#include "support/client_context.h"
#include "trading/free_trading_window.h"
#include "trading/holdings_window.h"
#include "trading/quick_trade_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QTableWidget>

namespace apptest {
namespace {

using testing_support::click;
using testing_support::tick;

// How long the exchange keeps its answer to the list read back.
constexpr int kSlowAnswerMs = 2500;

class ClicksDuringRefresh : public Journeys {
protected:
    // A read the test holds is the window's own, never a refresh pass of the
    // caches that came meanwhile.
    const FirstPassesOnly firstPassesOnly;
    // The ids of the open orders of account `n`, in the exchange's (and the grid's) order.
    QStringList openIds(int n) {
        QStringList ids;
        for (const QJsonValue& o : ex.exchange().openOrders(keys[n])) ids << o.toObject().value(QStringLiteral("id")).toString();
        return ids;
    }
    // Account `n` holds at least `count` open orders.
    void ensureOpenOrders(int n, int count) {
        const char* markets[] = {"ADA-BTC", "DOT-BTC", "ETH-BTC", "LTC-BTC", "XRP-BTC"};
        for (int i = 0; openIds(n).size() < count; ++i) {
            sandbox::OrderSeed seed;
            seed.market = QString::fromLatin1(markets[i % 5]);
            seed.direction = QStringLiteral("SELL");
            seed.quantity = Decimal(10 + i);
            seed.limit = *Decimal::parse(QStringLiteral("0.00002"));
            seed.createdAt = ex.exchange().now();
            ASSERT_FALSE(ex.exchange().addOrder(keys[n], seed).isEmpty());
        }
    }
    // Another client of the investor cancels order `id` of account `n`.
    void cancelledElsewhere(int n, const QString& id) {
        const testing_support::DemoSandboxAccount account = testing_support::demoSandboxAccount(n);
        TQuillmontApi api;
        ASSERT_EQ(api.CancelUIDOpenOrder(id, account.key, account.secret), exchange::CallStatus::Ok);
    }
    // The exchange keeps its answers to GET `relative` back for a while.
    void slowAnswers(const QString& relative) {
        testing_support::SandboxTrap trap = testing_support::SandboxTrap::delay(kSlowAnswerMs);
        trap.method = "GET";
        ex.setTrap(ex.path(relative), trap);
    }
    QStringList deletedSince(qsizetype from) {
        QStringList deleted;
        for (const auto& r : ex.requests().mid(from))
            if (r.method == "DELETE") deleted << r.path;
        return deleted;
    }
};

// One open-orders grid, as the investor reaches it: its grid, the refresh
// (its timer's tick or its Refresh) and its cancel command, handed to `check`
// from inside the window's run.
using OrdersCheck = std::function<void(QTableWidget* grid, const std::function<void()>& refresh, QWidget* cancel)>;

TEST_F(ClicksDuringRefresh, CancelActsOnTheOrderClickedWhileTheListWasReadAgain) {
    ensureOpenOrders(1, 5);
    ensureOpenOrders(4, 8);
    ASSERT_FALSE(HasFatalFailure());
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    platform::Forms& forms = platform::forms();
    auto* daily = forms.get<TForm133>();
    auto* ft = forms.get<TForm77>();

    const auto onDistribution = [&](bool trader, const OrdersCheck& check) {
        inDistributionAccount([&](TForm126* account) {
            if (trader) {
                EXPECT_TRUE(click(account->entry(account::Entry::Trader).caption));
                TFrame162* frame = account->Frame1601;
                EXPECT_TRUE(waitUntil([&] { return frame->StringGrid1->isVisible() && frame->StringGrid1->rowCount() >= 3; }, 20000));
                settle();
                check(frame->StringGrid1, [&] { timerStarts(frame->Timer2); }, frame->cancelEntry.caption);
            } else {
                EXPECT_TRUE(click(account->entry(account::Entry::OpenOrders).caption));
                account::AccountCards* cards = account->cards;
                EXPECT_TRUE(waitUntil([&] { return cards->ordersGrid->isVisible() && cards->ordersGrid->rowCount() >= 3; }, 20000));
                if (!cards->ordersAuto->isChecked()) {
                    EXPECT_TRUE(tick(cards->ordersAuto));
                }
                settle();
                check(cards->ordersGrid, [&] { timerStarts(cards->Timer1); }, cards->cancelOrderCommand);
            }
        });
    };
    struct GridCase {
        const char* name;
        int account;
        std::function<void(const OrdersCheck&)> open;
    };
    const GridCase grids[] = {
        {"free trading", 1,
         [&](const OrdersCheck& check) {
             ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading));
             ASSERT_TRUE(waitUntil([&] { return ft->isVisible() && ft->StringGrid1->rowCount() >= 3; }, 20000)) << said();
             settle();
             check(ft->StringGrid1, [&] { timerStarts(ft->Timer2); }, ft->cancelOrder.caption);
         }},
        {"the deposit distribution's Trader card", 4, [&](const OrdersCheck& check) { onDistribution(true, check); }},
        {"the deposit distribution's Open orders card", 4, [&](const OrdersCheck& check) { onDistribution(false, check); }},
    };
    // Before the read, another client of the investor cancels an order: one
    // above the order clicked (the rows move up under the pointer), or the
    // order clicked itself (it leaves the list).
    for (const bool clickedLeaves : {false, true}) {
        for (const GridCase& g : grids) {
            SCOPED_TRACE(std::string(g.name) +
                         (clickedLeaves ? ", the clicked order cancelled elsewhere" : ", an order above it cancelled elsewhere"));
            onlyHub();
            bool checked = false;
            g.open([&](QTableWidget* grid, const std::function<void()>& refresh, QWidget* cancel) {
                checked = true;
                const QStringList before = openIds(g.account);
                ASSERT_EQ(gridKeys(grid), before);
                ASSERT_GE(before.size(), 3);
                // The last row but one: there is an order above it, and one below.
                const int row = int(before.size()) - 2;
                const QString clicked = before[row];
                ASSERT_NO_FATAL_FAILURE(cancelledElsewhere(g.account, clickedLeaves ? clicked : before[0]));
                slowAnswers(QStringLiteral("orders/open"));
                refresh();
                // The read runs; the grid shows the rows it showed, and the
                // investor clicks the row of his order.
                EXPECT_GT(workers::WindowReadsInFlight(), 0) << "the list was read on the window thread";
                EXPECT_EQ(gridKeys(grid), before);
                int column = 0;
                while (column < grid->columnCount() && grid->isColumnHidden(column)) ++column;
                ASSERT_TRUE(testing_support::clickRow(grid, row, column));
                EXPECT_EQ(platform::followerOf(grid)->currentKey(), clicked);
                // The refill lands.
                ASSERT_TRUE(testing_support::waitForWindowReads());
                ex.clearTraps();
                EXPECT_EQ(gridKeys(grid), openIds(g.account));
                const qsizetype from = ex.requests().size();
                if (clickedLeaves) {
                    // No row is current: Cancel cancels nothing.
                    EXPECT_EQ(platform::followerOf(grid)->currentKey(), QString());
                    EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
                    EXPECT_FALSE(cancel->isEnabled());
                    click(cancel);
                    settle();
                    EXPECT_EQ(deletedSince(from), QStringList());
                    EXPECT_EQ(openIds(g.account).size(), before.size() - 1);
                    return;
                }
                // The clicked order is still the current one, wherever its row is now.
                EXPECT_EQ(platform::followerOf(grid)->currentKey(), clicked);
                EXPECT_EQ(grid->currentRow(), row - 1);
                ASSERT_TRUE(click(cancel));
                settle();
                EXPECT_EQ(deletedSince(from), QStringList{ex.path(QStringLiteral("orders/")) + clicked});
                const QStringList left = openIds(g.account);
                EXPECT_FALSE(left.contains(clicked));
                EXPECT_EQ(left.size(), before.size() - 2);
            });
            ex.clearTraps();
            EXPECT_TRUE(checked) << "the list never came / " << said();
        }
    }
    onlyHub();
}

// The screen layout's ask-bid table (the demo's only floating window, his
// saved layout removed) with three markets of different prices, refreshed
// every 20 ms. While a pass's prices are read (the tickers held), the
// investor deletes the second market; that pass, which read the three,
// brings every market new prices, or lacks every ask. Each remaining row
// takes the pass's figures of its own market, never the deleted one's, and
// none skips the pass: the new prices, current; or its own bid, current, and
// the ask it showed before, marked, with the note naming the asks. Each
// pass's result is looked at while the next pass's read is held: before any
// later pass could repair it.
TEST_F(ClicksDuringRefresh, TheAskBidTableKeepsEachRowsFiguresWhenAMarketIsDeletedDuringAPass) {
    run(QStringLiteral("delete from %1 where c1=?").arg(db::Schema::physicalName(QStringLiteral("Layouts"))),
        {Encipher(QStringLiteral("demo"))});
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const QJsonArray tickers = ex.exchange().tickers();
    const QStringList three{QStringLiteral("BTC-EUR"), QStringLiteral("ETH-BTC"), QStringLiteral("ADA-BTC")};
    const QStringList kept{QStringLiteral("BTC-EUR"), QStringLiteral("ADA-BTC")};
    // What the pass in flight brings: every market's prices moved up by a
    // hundredth, or every ask missing.
    const auto movePrices = [&] {
        for (const QJsonValue& t : tickers) {
            const QJsonObject o = t.toObject();
            if (!three.contains(o.value(QStringLiteral("symbol")).toString())) continue;
            QJsonObject moved = o;
            for (const char* key : {"lastTradeRate", "bidRate", "askRate"})
                moved.insert(QLatin1String(key),
                             (*Decimal::parse(o.value(QLatin1String(key)).toString()) * *Decimal::parse(u"1.01")).toString());
            ex.exchange().putTicker(moved);
        }
    };
    const auto dropAsks = [&] {
        for (const QJsonValue& t : tickers) {
            QJsonObject o = t.toObject();
            if (!three.contains(o.value(QStringLiteral("symbol")).toString())) continue;
            o.remove(QStringLiteral("askRate"));
            ex.exchange().putTicker(o);
        }
    };
    const struct Case {
        const char* name;
        bool lacksAsks;
    } cases[] = {{"the pass brings new prices", false}, {"the pass lacks every ask", true}};
    inScreenLayout([&](TForm145* layout) {
        ASSERT_TRUE(layout->windows(layout::Kind::RateTable).isEmpty());
        // A refresh pass of the table every 20 ms while this lives.
        const QuickPasses quick;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (const QJsonValue& t : tickers) ex.exchange().putTicker(t.toObject());
            TForm147* table = nullptr;
            ASSERT_NO_FATAL_FAILURE(newAskBidTable(layout, table));
            QTableWidget* grid = table->StringGrid1;
            for (const QString& m : three) ASSERT_NO_FATAL_FAILURE(addMarket(table, m));
            ASSERT_TRUE(clickTab(table->PageControl1, 0));
            // Every row shows its own market's figures as the exchange gives
            // them now, current; with `asksBefore`, the ask it showed then,
            // marked. The note says what is not current.
            const auto wrongRows = [&](const QStringList& markets, const QMap<QString, QString>& asksBefore = {}) {
                QStringList wrong;
                if (grid->rowCount() != markets.size()) wrong << QStringLiteral("%1 rows").arg(grid->rowCount());
                for (int r = 0; r < grid->rowCount() && r < markets.size(); ++r) {
                    const QString m = markets[r];
                    const QString shown = grid->item(r, 0)->text() + QLatin1Char(' ') + grid->item(r, 1)->text() +
                                          QLatin1Char(' ') + grid->item(r, 2)->text();
                    const bool marked = !asksBefore.isEmpty();
                    const QString own = m + QLatin1Char(' ') + (marked ? asksBefore.value(m) : sandboxFigure(m, "askRate")) +
                                        QLatin1Char(' ') + sandboxFigure(m, "bidRate");
                    const auto askState = marked ? platform::FigureState::NotCurrent : platform::FigureState::Current;
                    if (shown != own || platform::cellState(grid->item(r, 1)) != askState ||
                        platform::cellState(grid->item(r, 2)) != platform::FigureState::Current)
                        wrong << shown + QStringLiteral(" (its own: ") + own + (marked ? QStringLiteral(", the ask marked)") : QStringLiteral(")"));
                }
                const QString note = table->pricesNote->isHidden() ? QString() : table->pricesNote->text();
                if (asksBefore.isEmpty() ? !note.isEmpty() : !note.startsWith(QStringLiteral("The asks could not be read; shown as read at ")))
                    wrong << QStringLiteral("the note: \"%1\"").arg(note);
                return wrong;
            };
            ASSERT_TRUE(waitUntil([&] { return wrongRows(three).isEmpty(); }, 20000))
                << wrongRows(three).join(QLatin1Char('\n')).toStdString();
            QMap<QString, QString> asksBefore;
            for (int r = 0; r < grid->rowCount(); ++r) asksBefore[grid->item(r, 0)->text()] = grid->item(r, 1)->text();

            // The first read held: the exchange's prices change, so the next
            // pass reads them. That pass held: ETH-BTC deleted. Each later
            // one held: the rows as the pass before left them.
            int turn = 0;
            QStringList seen;
            testing_support::HeldRead prices(ex, ex.path(QStringLiteral("markets/tickers")), [&] {
                if (++turn == 1) {
                    c.lacksAsks ? dropAsks() : movePrices();
                    return;
                }
                if (turn == 2) {
                    EXPECT_TRUE(clickTab(table->PageControl1, 1));
                    EXPECT_TRUE(testing_support::choose(table->ComboBox2, 1));
                    EXPECT_EQ(table->ComboBox2->currentText(), QStringLiteral("ETH-BTC"));
                    EXPECT_TRUE(click(table->DeleteSelected.caption));
                    EXPECT_TRUE(clickTab(table->PageControl1, 0));
                    return;
                }
                for (const QString& w : wrongRows(kept, c.lacksAsks ? asksBefore : QMap<QString, QString>{}))
                    seen << QStringLiteral("after pass %1: ").arg(turn - 1) + w;
            });
            prices.arm();
            EXPECT_TRUE(waitUntil([&] { return turn >= 5; }, 20000)) << turn << " turns";
            prices.stop();
            EXPECT_TRUE(seen.isEmpty()) << seen.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(table->ComboBox2->count(), 2);
            ASSERT_TRUE(clickTab(table->PageControl1, 1));
            ASSERT_TRUE(click(table->Close.caption));
            settle();
        }
    });
    for (const QJsonValue& t : tickers) ex.exchange().putTicker(t.toObject());
}

// The holdings' balances read again: the investor clicks a coin while the
// read runs, a coin listed above it arrives meanwhile, and Deposit opens the
// deposit window for the coin he clicked.
TEST_F(ClicksDuringRefresh, HoldingsDepositOpensForTheCoinClickedWhileTheBalancesWereReadAgain) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const QString coin = QStringLiteral("LTC");
    QString depositFor;
    bool ran = false;
    onModal[QStringLiteral("Form81")] = [&](QDialog* d) {
        depositFor = static_cast<TForm81*>(d)->Label1->text();
        return int(QDialog::Rejected);
    };
    onModal[QStringLiteral("Form80")] = [&](QDialog* d) {
        ran = true;
        auto* holdings = static_cast<TForm80*>(d);
        QTableWidget* grid = holdings->BalanceGrid;
        auto rowOf = [grid](const QString& c) {
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 0) && grid->item(r, 0)->text() == c) return r;
            return -1;
        };
        EXPECT_TRUE(waitUntil([&] { return rowOf(coin) > 0; }, 20000)) << "no " << coin.toStdString() << " row";
        settle();
        const int row = rowOf(coin);
        if (row <= 0) return int(QDialog::Rejected);
        // A coin listed first arrives on the account while the balances are read again.
        ex.exchange().setBalance(keys[1], QStringLiteral("AAVE"), Decimal(3), Decimal(3));
        slowAnswers(QStringLiteral("balances"));
        EXPECT_TRUE(click(holdings->refreshEntry.caption));
        EXPECT_GT(workers::WindowReadsInFlight(), 0) << "the balances were read on the window thread";
        EXPECT_EQ(rowOf(coin), row);
        EXPECT_TRUE(testing_support::clickRow(grid, row));
        EXPECT_EQ(holdings->SelectedCurrency->text(), coin);
        EXPECT_TRUE(testing_support::waitForWindowReads());
        ex.clearTraps();
        // The rows moved down one; the coin clicked is still the one chosen.
        EXPECT_EQ(rowOf(coin), row + 1);
        EXPECT_EQ(grid->currentRow(), row + 1);
        EXPECT_EQ(holdings->SelectedCurrency->text(), coin);
        EXPECT_TRUE(click(holdings->depositEntry.caption)) << said();
        settle();
        return int(QDialog::Rejected);
    };
    ASSERT_NO_FATAL_FAILURE(openHoldingsFromFreeTrading());
    onModal.erase(QStringLiteral("Form80"));
    onModal.erase(QStringLiteral("Form81"));
    ex.clearTraps();
    EXPECT_TRUE(ran) << said();
    EXPECT_EQ(depositFor, coin) << said();
}

} // namespace
} // namespace apptest
