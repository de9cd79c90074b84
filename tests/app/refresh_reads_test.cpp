// A window's refresh reads the exchange off the window thread: the swap
// balance partner's account, the accounts overview, the consumer account's
// Balance card, its crypto deposit address and its New payment balance, the
// regular-savings Balance card and the selection a desk's list refresh makes
// when the desk's market is gone. With the exchange's answers slowed down, the window thread
// runs every event while the read runs (a timer of the test ticks), the rows
// shown are the rows a click acts on, and the refill that comes afterwards
// keeps the row clicked by its key; a window hidden while its read runs shows
// nothing of that read's answer.
#include "journeys_fixture.h"

#include "consumer_account/deposit_cards.h"
#include "consumer_account/payment_card.h"
#include "core/keys.h"
#include "core/window_read.h"
#include "funds/regular_saving_balance.h"
#include "products/account_cards.h"
#include "products/deposit_distribution_window.h"
#include "products/partner_balances_window.h"
#include "products/regular_saving_window.h"
#include "shell/accounts_overview_window.h"
#include "shell/product_menu_windows.h"
#include "shell/utilities_toolbar_window.h"
#include "trading/quick_trade_frame.h"
#include "support/window_input.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>

#include <qcustomplot.h>

namespace apptest {
namespace {

using testing_support::click;

// How long the exchange keeps its answers back.
constexpr int kSlowAnswerMs = 2500;

class RefreshReads : public Journeys {
protected:
    // The exchange keeps its answers to GET requests below `relative` back
    // (the first `times` of them; -1: all).
    void slowAnswers(const QString& relative, int times = -1) {
        testing_support::SandboxTrap trap = testing_support::SandboxTrap::delay(kSlowAnswerMs);
        trap.method = "GET";
        trap.times = times;
        ex.setTrap(ex.path(relative) + QLatin1Char('*'), trap);
    }
    // A read just started runs off the window thread: the window thread runs
    // the events of a timer of the test meanwhile, and the read is still on
    // its way afterwards.
    static void windowThreadRunsWhileRead(const char* what) {
        EXPECT_GT(workers::WindowReadsInFlight(), 0) << what << " was read on the window thread";
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        EXPECT_TRUE(waitUntil([&] { return ticks >= 3; }, 2000)) << "the window thread waited on " << what;
        EXPECT_GT(workers::WindowReadsInFlight(), 0) << what << " answered before the timer of the test ticked";
    }
    // The plain key of a product account's stored pair.
    static QString plainKey(const QString& prefix, const QString& ak, const QString& sc) {
        return UnwrapKeyPair(prefix, ak, sc).key;
    }
    // A coin the exchange lists first (its balances come in alphabetical order).
    static inline const QString kFirstCoin = QStringLiteral("AAVE");

    // The investor clicks the row of `coin` while `refresh` reads the grid
    // again; a coin listed before it arrives on the account `key` meanwhile.
    // The refill keeps the coin clicked current, one row further down.
    void clickWhileRead(QTableWidget* grid, const QString& key, const QString& coin, const std::function<void()>& refresh,
                        int slowTimes = -1) {
        const QStringList before = gridKeys(grid);
        const int row = int(before.indexOf(coin));
        ASSERT_GE(row, 0) << coin.toStdString() << " is not listed: " << before.join(QLatin1Char(' ')).toStdString();
        ASSERT_FALSE(before.contains(kFirstCoin));
        ex.exchange().setBalance(key, kFirstCoin, Decimal(3), Decimal(3));
        slowAnswers(QStringLiteral("balances"), slowTimes);
        refresh();
        windowThreadRunsWhileRead("the grid");
        EXPECT_EQ(gridKeys(grid), before);
        ASSERT_TRUE(testing_support::clickRow(grid, row));
        EXPECT_EQ(platform::followerOf(grid)->currentKey(), coin);
        ASSERT_TRUE(testing_support::waitForWindowReads());
        ex.clearTraps();
        EXPECT_EQ(rowOf(grid, kFirstCoin), before.value(0).isEmpty() ? 1 : 0) << "the refill did not land";
        EXPECT_EQ(platform::followerOf(grid)->currentKey(), coin);
        EXPECT_EQ(platform::currentRowOf(grid), row + 1);
    }
};

// The partner's account of a swap-balance request: its timer reads the
// request, the partner's pair and his balances off the window thread; the coin
// clicked meanwhile stays current. Closed while Refresh reads, the window
// shows nothing of that answer.
TEST_F(RefreshReads, PartnersAccountReadsOffTheWindowThread) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const QString paula = swapKeyOf(QStringLiteral("paula"));
    ASSERT_FALSE(paula.isEmpty());
    for (const char* coin : {"LTC", "XRP"}) ex.exchange().setBalance(paula, QString::fromLatin1(coin), Decimal(5), Decimal(5));
    TForm113* account = nullptr;
    QString xrpBefore;
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        onModal[QStringLiteral("Form113")] = [&](QDialog* d) {
            account = static_cast<TForm113*>(d);
            QTableWidget* grid = account->StringGrid1;
            EXPECT_TRUE(waitUntil([&] { return rowOf(grid, QStringLiteral("XRP")) > 0; }, 20000)) << "no XRP row / " << said();
            settle();
            clickWhileRead(grid, paula, QStringLiteral("LTC"), [&] { timerStarts(account->Timer1); });
            EXPECT_TRUE(account->note->isHidden()) << account->note->text().toStdString();

            // Closed while Refresh reads: the answer is not shown.
            const int xrp = rowOf(grid, QStringLiteral("XRP"));
            xrpBefore = grid->item(xrp, 2)->text();
            ex.exchange().setBalance(paula, QStringLiteral("XRP"), Decimal(9), Decimal(9));
            slowAnswers(QStringLiteral("balances"));
            EXPECT_TRUE(click(account->RefreshEntry.caption));
            EXPECT_GT(workers::WindowReadsInFlight(), 0);
            EXPECT_TRUE(click(account->CloseEntry.caption));
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(toolbar->commands.find(QStringLiteral("Partner balance")).caption));
        onModal.erase(QStringLiteral("Form113"));
    });
    ASSERT_TRUE(account) << "the partner's account did not open / " << said();
    EXPECT_TRUE(testing_support::waitForWindowReads());
    ex.clearTraps();
    EXPECT_FALSE(account->isVisible());
    const int xrp = rowOf(account->StringGrid1, QStringLiteral("XRP"));
    ASSERT_GT(xrp, 0);
    EXPECT_EQ(account->StringGrid1->item(xrp, 2)->text(), xrpBefore) << "a closed window showed its read's answer";
}

// The accounts overview: its timer reads the values and the coins of the
// account chosen off the window thread. Closed while its timer reads, it
// shows nothing of that answer.
TEST_F(RefreshReads, AccountsOverviewReadsOffTheWindowThread) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* utilities = platform::forms().get<TForm141>();
    auto* overview = platform::forms().get<TForm143>();
    ASSERT_TRUE(click(hub->utilities.caption));
    ASSERT_TRUE(click(utilities->AllAccounts.caption)) << said();
    QTableWidget* grid = overview->StringGrid1;
    ASSERT_TRUE(waitUntil([&] { return overview->isVisible() && rowOf(grid, QStringLiteral("LTC")) >= 0; }, 20000)) << said();
    settle();
    const auto investor = running->Investor.snapshot();
    const QString freeTrading = plainKey(investor->prefix, investor->AK_FT_ReadTrade, investor->SC_FT_ReadTrade);
    ASSERT_FALSE(freeTrading.isEmpty());
    QLabel* value = overview->Products[overview::FreeTrading - 1].value;
    const QString valueBefore = value->text();
    ex.exchange().setBalance(freeTrading, QStringLiteral("BTC"), Decimal(2), Decimal(2));
    // The grid's read and the first of the values' balance reads are slow (the
    // values read one account after the other).
    clickWhileRead(grid, freeTrading, QStringLiteral("LTC"), [&] { timerStarts(overview->Timer1); }, 2);
    EXPECT_NE(value->text(), valueBefore) << "the values were not read again";

    // Closed while its timer reads: neither the values nor the coins change.
    const QString shownValue = value->text();
    const QStringList shownCoins = gridKeys(grid);
    ex.exchange().setBalance(freeTrading, QStringLiteral("BTC"), Decimal(3), Decimal(3));
    ex.exchange().setBalance(freeTrading, QStringLiteral("BCH"), Decimal(2), Decimal(2));
    slowAnswers(QStringLiteral("balances"), 2);
    timerStarts(overview->Timer1);
    EXPECT_GT(workers::WindowReadsInFlight(), 0);
    ASSERT_TRUE(click(overview->CloseEntry.caption));
    EXPECT_FALSE(overview->isVisible());
    EXPECT_TRUE(testing_support::waitForWindowReads());
    ex.clearTraps();
    EXPECT_EQ(value->text(), shownValue);
    EXPECT_EQ(gridKeys(grid), shownCoins);
}

// The consumer account's Balance card: its timer reads the balances off the
// window thread. The window closed while its timer reads shows nothing of
// that answer, and shown again its card lists nothing of the earlier showing
// until its own first read has answered.
TEST_F(RefreshReads, ConsumerAccountBalancesReadOffTheWindowThread) {
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();
    const auto investor = running->Investor.snapshot();
    const QString consumer = plainKey(investor->prefix, investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade);
    ASSERT_FALSE(consumer.isEmpty());
    ASSERT_TRUE(click(ca->entry(consumer_account::Entry::Balance).caption)) << said();
    QTableWidget* grid = ca->StringGrid6;
    ASSERT_TRUE(waitUntil([&] { return ca->Timer3->isActive() && rowOf(grid, QStringLiteral("LTC")) >= 0; }, 20000)) << said();
    settle();
    clickWhileRead(grid, consumer, QStringLiteral("LTC"), [&] { timerStarts(ca->Timer3); });
    EXPECT_EQ(ca->Label146->text(), QStringLiteral("LTC"));

    // Closed while its timer reads: the coins stay as they were.
    const QStringList shown = gridKeys(grid);
    ex.exchange().setBalance(consumer, QStringLiteral("BCH"), Decimal(2), Decimal(2));
    slowAnswers(QStringLiteral("balances"));
    timerStarts(ca->Timer3);
    EXPECT_GT(workers::WindowReadsInFlight(), 0);
    ASSERT_TRUE(click(ca->entry(consumer_account::Entry::Close).caption));
    EXPECT_FALSE(ca->isVisible());
    EXPECT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(gridKeys(grid), shown);

    // Shown again with the answers still slow: the Balance card lists nothing
    // of the earlier showing while its first read runs.
    auto* daily = platform::forms().get<TForm133>();
    ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
    ASSERT_TRUE(click(ca->entry(consumer_account::Entry::Balance).caption)) << said();
    EXPECT_GT(workers::WindowReadsInFlight(), 0);
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_TRUE(grid->isHidden());
    EXPECT_TRUE(testing_support::waitForWindowReads());
    ex.clearTraps();
    EXPECT_TRUE(gridKeys(grid).contains(QStringLiteral("BCH")));
}

// The regular-savings Balance card: its opening and its Balance command
// chosen again read the balances and tickers off the window thread; the
// label and the account's value come with the rows of the same answer. A
// failed read keeps the rows, the label and the value; the window closed
// while the card reads shows nothing of that answer, and shown again its card
// lists nothing of the earlier showing until its own first read has answered.
TEST_F(RefreshReads, RegularSavingsBalancesReadOffTheWindowThread) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* investment = platform::forms().get<TForm132>();
    auto* rs = platform::forms().get<TForm74>();
    ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->regularSaving, rs));
    const auto investor = running->Investor.snapshot();
    const QString account = plainKey(investor->prefix, investor->AK_RS_ROnly, investor->SC_RS_ROnly);
    ASSERT_FALSE(account.isEmpty());
    QTableWidget* grid = rs->balanceGrid;
    // The label and the value are of one answer.
    const auto labelShowsValue = [rs] {
        return rs->balanceLabel->text() ==
               QStringLiteral("Account balance ") + exchange::DisplayAmount(rs->AccountBalance.value.value_or(Decimal())) + QStringLiteral(" EUR");
    };

    // The card's opening reads off the window thread, then shows its first
    // coin, whose history the chart shows.
    slowAnswers(QStringLiteral("balances"));
    ASSERT_TRUE(click(rs->balanceEntry.caption)) << said();
    EXPECT_EQ(rs->CardPanel1->currentWidget(), rs->balanceCard);
    windowThreadRunsWhileRead("the Balance card's opening");
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ex.clearTraps();
    ASSERT_GT(rowOf(grid, QStringLiteral("ETH")), 0) << gridKeys(grid).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(platform::currentRowOf(grid), 0);
    EXPECT_EQ(rs->historyTitle->text(), gridKeys(grid).value(0) + QStringLiteral(" HISTORY"));
    ASSERT_TRUE(rs->AccountBalance.current);
    EXPECT_GT(*rs->AccountBalance.value, Decimal());
    EXPECT_TRUE(labelShowsValue()) << rs->balanceLabel->text().toStdString();

    // "Balance" chosen again: the coin clicked while it reads stays current,
    // its history shown, and the value is the answer's.
    const Decimal valueBefore = *rs->AccountBalance.value;
    ex.exchange().setBalance(account, QStringLiteral("BTC"), Decimal(1), Decimal(1));
    clickWhileRead(grid, account, QStringLiteral("ETH"), [&] { EXPECT_TRUE(click(rs->balanceEntry.caption)); });
    EXPECT_EQ(rs->historyTitle->text(), QStringLiteral("ETH HISTORY"));
    EXPECT_GT(*rs->AccountBalance.value, valueBefore);
    EXPECT_TRUE(labelShowsValue()) << rs->balanceLabel->text().toStdString();

    // A failed read of the balances or of the tickers keeps what the card shows.
    for (const char* failing : {"balances", "markets/tickers"}) {
        SCOPED_TRACE(failing);
        const QStringList rows = gridKeys(grid);
        const QString label = rs->balanceLabel->text();
        const Decimal value = *rs->AccountBalance.value;
        ex.exchange().setBalance(account, QStringLiteral("BCH"), Decimal(2), Decimal(2));
        ex.exchange().setBalance(account, QStringLiteral("BTC"), Decimal(2), Decimal(2));
        testing_support::SandboxTrap trap = testing_support::SandboxTrap::answer(503);
        trap.method = "GET";
        ex.setTrap(ex.path(QString::fromLatin1(failing)) + QLatin1Char('*'), trap);
        ASSERT_TRUE(click(rs->balanceEntry.caption));
        EXPECT_TRUE(testing_support::waitForWindowReads());
        ex.clearTraps();
        EXPECT_EQ(gridKeys(grid), rows);
        EXPECT_EQ(rs->balanceLabel->text(), label);
        // The value read before stays, no longer current.
        EXPECT_EQ(rs->AccountBalance.value, value);
        EXPECT_FALSE(rs->AccountBalance.current);
        EXPECT_EQ(platform::followerOf(grid)->currentKey(), QStringLiteral("ETH"));
    }

    // Closed while "Balance" reads again: nothing of the answer shows.
    const QStringList shown = gridKeys(grid);
    const QString label = rs->balanceLabel->text();
    const Decimal value = *rs->AccountBalance.value;
    ex.exchange().setBalance(account, QStringLiteral("BCH"), Decimal(2), Decimal(2));
    ex.exchange().setBalance(account, QStringLiteral("BTC"), Decimal(3), Decimal(3));
    slowAnswers(QStringLiteral("balances"));
    ASSERT_TRUE(click(rs->balanceEntry.caption));
    EXPECT_GT(workers::WindowReadsInFlight(), 0);
    ASSERT_TRUE(click(rs->closeEntry.caption));
    EXPECT_FALSE(rs->isVisible());
    EXPECT_TRUE(testing_support::waitForWindowReads());
    ex.clearTraps();
    EXPECT_EQ(gridKeys(grid), shown);
    EXPECT_EQ(rs->balanceLabel->text(), label);
    EXPECT_EQ(rs->AccountBalance.value, value);

    // The withdrawal window's opening, a command, takes the value read at
    // once, without touching the card.
    const funds::RegularSavingBalance fresh = funds::regularSavingBalance();
    ASSERT_TRUE(fresh.current);
    EXPECT_GT(*fresh.value, value);
    EXPECT_EQ(rs->AccountBalance.value, fresh.value);
    EXPECT_EQ(gridKeys(grid), shown);
    EXPECT_EQ(rs->balanceLabel->text(), label);

    // Shown again: the card's opening lists nothing of the earlier showing
    // while its first read runs.
    ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->regularSaving, rs));
    slowAnswers(QStringLiteral("balances"));
    ASSERT_TRUE(click(rs->balanceEntry.caption)) << said();
    EXPECT_GT(workers::WindowReadsInFlight(), 0);
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_TRUE(rs->balanceLabel->text().isEmpty());
    EXPECT_TRUE(testing_support::waitForWindowReads());
    ex.clearTraps();
    EXPECT_TRUE(gridKeys(grid).contains(QStringLiteral("BCH")));
    EXPECT_EQ(platform::currentRowOf(grid), 0);
    EXPECT_TRUE(labelShowsValue()) << rs->balanceLabel->text().toStdString();
}

// A desk's list refresh that finds the desk's market gone selects another:
// that selection reads the market's information, prices and balances off the
// window thread, and until they are in the ticket trades nothing. A desk
// closed meanwhile shows nothing of that answer and trades again when shown.
TEST_F(RefreshReads, ASelectionAListRefreshMakesReadsOffTheWindowThread) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    platform::Forms& forms = platform::forms();
    auto* daily = forms.get<TForm133>();
    auto* ft = forms.get<TForm77>();
    const QString markets = db::Schema::physicalName(QStringLiteral("Markets"));

    // One desk as the investor reaches it.
    struct Desk {
        QListWidget* list;
        QComboBox* quote;
        QLabel* market;       // the desk's market name
        QTimer* listTimer;
        QWidget* ticket;
        std::function<bool()> pending;
    };
    using DeskCheck = std::function<void(const Desk&)>;
    const auto onTraderCard = [&](const DeskCheck& check) {
        bool ran = false;
        onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
            ran = true;
            TFrame162* frame = openTraderCard(d, 2);
            check({frame->ControlList1, frame->ComboBox4, frame->Label1, frame->Timer2, frame->Ticket,
                   [frame] { return frame->selectionPending(); }});
            return int(QDialog::Rejected);
        };
        onDistributionToolbar([&](TForm121* toolbar) { EXPECT_TRUE(click(toolbar->BalanceEntry.caption)); });
        onModal.erase(QStringLiteral("Form126"));
        EXPECT_TRUE(ran) << said();
    };
    struct DeskCase {
        const char* name;
        std::function<void(const DeskCheck&)> open;
    };
    // Free trading last: it stays open for what follows.
    const DeskCase desks[] = {
        {"the Trader card", onTraderCard},
        {"free trading",
         [&](const DeskCheck& check) {
             ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading));
             ASSERT_TRUE(waitUntil([&] { return ft->isVisible() && ft->ControlList1->count() > 2; }, 20000)) << said();
             settle();
             check({ft->ControlList1, ft->ComboBox4, ft->Label1, ft->Timer2, ft->Ticket, [ft] { return ft->selectionPending(); }});
         }},
    };
    for (const DeskCase& desk : desks) {
        SCOPED_TRACE(desk.name);
        onlyHub();
        bool checked = false;
        desk.open([&](const Desk& d) {
            checked = true;
            // The desk's market is taken off the list before its timer reads the list again.
            const QString coin = d.list->currentItem()->data(Qt::UserRole).toString();
            ASSERT_FALSE(coin.isEmpty());
            ASSERT_TRUE(d.market->text().startsWith(coin.toUpper() + QLatin1Char('-'))) << d.market->text().toStdString();
            const QString marketBefore = d.market->text();
            QSqlQuery gone(fixture.open());
            gone.prepare(QStringLiteral("delete from %1 where c2=? and c3=?").arg(markets));
            gone.addBindValue(coin);
            gone.addBindValue(d.quote->currentText());
            ASSERT_TRUE(gone.exec());
            slowAnswers(QStringLiteral("markets"));
            slowAnswers(QStringLiteral("balances"));
            timerStarts(d.listTimer);
            ASSERT_TRUE(waitUntil(d.pending, 10000)) << "no selection on the refreshed list";
            // The list shows the market it selected; the ticket waits for its prices.
            const QString next = d.list->currentItem()->data(Qt::UserRole).toString();
            EXPECT_NE(next, coin);
            EXPECT_TRUE(d.list->selectionModel()->isRowSelected(d.list->currentRow(), {}));
            EXPECT_FALSE(d.ticket->isEnabled());
            windowThreadRunsWhileRead("the selection");
            EXPECT_TRUE(d.pending());
            ASSERT_TRUE(testing_support::waitForWindowReads());
            ex.clearTraps();
            EXPECT_FALSE(d.pending());
            EXPECT_TRUE(d.ticket->isEnabled());
            EXPECT_TRUE(d.market->text().startsWith(next.toUpper() + QLatin1Char('-')))
                << "the desk shows " << d.market->text().toStdString() << " for " << next.toStdString();
            EXPECT_NE(d.market->text(), marketBefore);
        });
        ex.clearTraps();
        EXPECT_TRUE(checked) << "the desk did not open / " << said();
    }

    // Free trading closed while the selection reads: its answer is not shown,
    // and shown again the desk trades.
    ASSERT_TRUE(ft->isVisible());
    const QString coin = ft->ControlList1->currentItem()->data(Qt::UserRole).toString();
    QSqlQuery gone(fixture.open());
    gone.prepare(QStringLiteral("delete from %1 where c2=? and c3=?").arg(markets));
    gone.addBindValue(coin);
    gone.addBindValue(ft->ComboBox4->currentText());
    ASSERT_TRUE(gone.exec());
    slowAnswers(QStringLiteral("markets"));
    slowAnswers(QStringLiteral("balances"));
    timerStarts(ft->Timer2);
    ASSERT_TRUE(waitUntil([ft] { return ft->selectionPending(); }, 10000));
    // The desk names the market selected, with no figure of it until the read answers.
    const QStringList shown{ft->Label1->text(), ft->InfoHigh->text(), ft->InfoVolume->text()};
    ASSERT_TRUE(click(ft->closeEntry.caption));
    EXPECT_FALSE(ft->isVisible());
    EXPECT_TRUE(testing_support::waitForWindowReads());
    ex.clearTraps();
    EXPECT_EQ((QStringList{ft->Label1->text(), ft->InfoHigh->text(), ft->InfoVolume->text()}), shown)
        << "a closed desk showed its selection's answer";
    ASSERT_NO_FATAL_FAILURE(openFreeTrading());
    EXPECT_FALSE(ft->selectionPending());
    EXPECT_TRUE(ft->Ticket->isEnabled());
}

// The crypto deposit card reads the account's deposit addresses off the
// window thread when it is shown. While they are read the card shows no
// address and copies nothing; once they answer, a coin chosen shows its
// address at once and reads nothing, and the tag question is asked only for
// a coin still chosen; the window closed while they are read shows nothing
// of the answer.
TEST_F(RefreshReads, CryptoDepositAddressReadsOffTheWindowThread) {
    using consumer_account::Entry;
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();
    consumer_account::CryptoDepositCard* card = ca->cryptoDeposit;
    const QString btc = QStringLiteral("bc1qdemo0consumer0account00000000000000");
    const QString xrp = QStringLiteral("rDemoConsumerSandbox000000000000");
    const auto tagAsked = [] { return int(fakes().dialogs.texts().count(consumer_account::kTagQuestion)); };
    const auto addressReads = [&] {
        int n = 0;
        for (const testing_support::SandboxRequest& r : ex.requests())
            if (r.method == "GET" && r.path == ex.path(QStringLiteral("addresses"))) ++n;
        return n;
    };
    // Nothing of an address can be copied: the pictures hidden, their commands idle.
    const auto copiesNothing = [&](const char* when) {
        EXPECT_TRUE(card->Memo2->toPlainText().isEmpty()) << when;
        EXPECT_TRUE(card->Image82->isHidden()) << when;
        EXPECT_TRUE(card->Image84->isHidden()) << when;
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        testing_support::handled([&] { return card->Image82Click(); });
        testing_support::handled([&] { return card->Image84Click(); });
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept")) << when;
    };

    slowAnswers(QStringLiteral("addresses"));
    ASSERT_TRUE(click(ca->entry(Entry::CryptoDeposit).caption)) << said();
    ASSERT_TRUE(waitUntil([&] { return card->ComboBox10->count() > 1 && card->addressReading(); }, 20000)) << said();
    windowThreadRunsWhileRead("the deposit addresses");
    copiesNothing("while the card's addresses are read");
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(card->Memo2->toPlainText(), btc);

    const struct {
        const char* coin;
        QString address, tag;
    } cases[] = {
        {"XRP", xrp, QStringLiteral("2611")},
        {"BTC", btc, QString()},
    };
    const int reads = addressReads();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coin);
        const int asked = tagAsked();
        ASSERT_TRUE(testing_support::choose(card->ComboBox10, QString::fromLatin1(c.coin)));
        // Shown at once from the addresses read with the card.
        EXPECT_FALSE(card->addressReading());
        EXPECT_EQ(card->Label236->text(), QString::fromLatin1(c.coin));
        EXPECT_EQ(card->Memo2->toPlainText(), c.address);
        EXPECT_EQ(card->Memo3->toPlainText(), c.tag);
        EXPECT_EQ(tagAsked(), asked + (c.tag.isEmpty() ? 0 : 1)) << said();
        ASSERT_TRUE(click(card->Image82));
        EXPECT_EQ(QApplication::clipboard()->text(), c.address);
    }
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(addressReads(), reads) << "a coin chosen read the addresses again";

    // Shown again the card reads the addresses anew; closed while they are
    // read (XRP chosen meanwhile): no address, no tag question.
    ASSERT_TRUE(click(ca->entry(Entry::CryptoDeposit).caption)) << said();
    ASSERT_TRUE(waitUntil([&] { return card->ComboBox10->count() > 1 && card->addressReading(); }, 20000)) << said();
    const int asked = tagAsked();
    ASSERT_TRUE(testing_support::choose(card->ComboBox10, QStringLiteral("XRP")));
    EXPECT_TRUE(card->addressReading());
    copiesNothing("while the addresses are read again");
    ASSERT_TRUE(click(ca->entry(Entry::Close).caption));
    EXPECT_FALSE(ca->isVisible());
    EXPECT_TRUE(testing_support::waitForWindowReads());
    ex.clearTraps();
    EXPECT_TRUE(card->Memo2->toPlainText().isEmpty()) << card->Memo2->toPlainText().toStdString();
    EXPECT_EQ(tagAsked(), asked);
}

// The New payment card reads the balance of the coin chosen off the window
// thread. While it runs the card shows no balance and neither "Sign now" nor
// "Add for signature" acts, whatever was confirmed; of two coins chosen one
// after the other the second's balance shows; the window closed while it
// reads shows nothing of the answer.
TEST_F(RefreshReads, PaymentBalanceReadsOffTheWindowThread) {
    using consumer_account::BalanceState;
    using consumer_account::Entry;
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();
    auto* code = platform::forms().get<TForm52>();
    consumer_account::PaymentCard* pay = ca->payment;
    const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    ASSERT_TRUE(click(ca->entry(Entry::NewPayment).caption)) << said();
    ASSERT_TRUE(waitUntil([&] { return pay->ComboBox3->count() == 3 && pay->ComboBox2->count() > 0; }, 20000)) << said();
    settle();
    ASSERT_TRUE(testing_support::choose(pay->ComboBox2, QStringLiteral("BTC")));
    settle();
    ASSERT_TRUE(retype(pay->NumberBox1, QStringLiteral("0.004")));
    ASSERT_TRUE(tick(pay->CheckBox2));
    ASSERT_TRUE(pay->signNow.caption->isEnabled()) << pay->messages().join(QLatin1Char('|')).toStdString();
    const qint64 rowsBefore = maxId(table);

    const struct {
        const char* first;
        const char* then;  // chosen while the first coin's balance is read
        const char* balance;
    } cases[] = {
        {"ETH", "BTC", "0.05000000"},
        {"BTC", "ETH", "0.50000000"},
    };
    slowAnswers(QStringLiteral("balances"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        ASSERT_TRUE(testing_support::choose(pay->ComboBox2, QString::fromLatin1(c.first)));
        windowThreadRunsWhileRead("the balance");
        EXPECT_EQ(pay->balanceState(), BalanceState::Reading);
        EXPECT_TRUE(pay->Label66->text().isEmpty()) << pay->Label66->text().toStdString();
        EXPECT_FALSE(pay->signNow.caption->isEnabled());
        EXPECT_FALSE(pay->addForSignature.caption->isEnabled());
        // Neither command acts, clicked or run by its signal.
        const qsizetype asked = fakes().dialogs.questions().size();
        EXPECT_TRUE(click(pay->addForSignature.caption));
        emit pay->signNow.caption->clicked();
        emit pay->addForSignature.caption->clicked();
        EXPECT_FALSE(pay->takeValues(consumer_account::OrderMode::SignNow));
        EXPECT_FALSE(code->isVisible());
        EXPECT_EQ(fakes().dialogs.questions().size(), asked) << said();
        ASSERT_TRUE(testing_support::choose(pay->ComboBox2, QString::fromLatin1(c.then)));
        ASSERT_TRUE(testing_support::waitForWindowReads());
        EXPECT_EQ(pay->coin(), QString::fromLatin1(c.then));
        EXPECT_EQ(pay->balanceState(), BalanceState::Known);
        EXPECT_EQ(pay->Label66->text(), QString::fromLatin1(c.balance));
        EXPECT_EQ(FormatFixed(pay->figures().balance, 8), QString::fromLatin1(c.balance));
    }
    EXPECT_EQ(maxId(table), rowsBefore);

    // Closed while BTC's balance is read: nothing of it shows, nothing can be sent.
    ASSERT_TRUE(testing_support::choose(pay->ComboBox2, QStringLiteral("BTC")));
    EXPECT_GT(workers::WindowReadsInFlight(), 0);
    ASSERT_TRUE(click(ca->entry(Entry::Close).caption));
    EXPECT_FALSE(ca->isVisible());
    EXPECT_TRUE(testing_support::waitForWindowReads());
    ex.clearTraps();
    EXPECT_TRUE(pay->Label66->text().isEmpty()) << pay->Label66->text().toStdString();
    EXPECT_NE(pay->balanceState(), BalanceState::Known);
    EXPECT_FALSE(pay->takeValues(consumer_account::OrderMode::SignNow));
}

} // namespace
} // namespace apptest
