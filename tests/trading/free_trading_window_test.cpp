// The free-trading window against the sandbox exchange and the seeded
// database: showing, the market lists, the selection checks with their
// icons and alert lines, the withdraw, deposit and balance commands, and the
// open and closed orders.
#include "exchange/deposit_reference.h"
#include "free_trading_fixture.h"

#include "core/confirmation_code_window.h"
#include "core/connection_alert_window.h"
#include "core/deposit_alert_window.h"
#include "core/withdrawal_alert_window.h"
#include "trading/holdings_window.h"
#include "support/window_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using namespace fttest;
using testing_support::fakes;

namespace {

// Drives one trading window from the outside: a test shows it through the fixture, selects a coin
// or clicks a control, then compares labels, enabled states, message texts and requests with the
// expected ones. Commands that lead to other windows leave their trace in calls or modals, and
// mailed codes in the outbox count. Reads and mails can finish after the triggering call has
// returned, so landed() or waitUntil comes before the checks that depend on them. Dialog texts,
// calls and requests pile up during a test, so steps clear them before the action they measure.
QStringList gridColumn(QTableWidget* grid, int column) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, column) ? grid->item(r, column)->text() : QString());
    return out;
}

} // namespace

// An empty subclass gives these tests a suite name of their own while the setup stays in
// FreeTradingFixture, which the holdings tests derive from as well. GoogleTest builds a new
// fixture object for each test, so fixture members changed by one test are not carried into the
// next.
class FreeTradingWindow : public FreeTradingFixture {};

TEST_F(FreeTradingWindow, ShowingSelectsTheFirstRecommendedMarket) {
    showWindow();
    // A picture is written only when QM_SHOT is set, and its value is the file name; a normal run
    // leaves no file behind.
    if (qEnvironmentVariableIsSet("QM_SHOT")) ft->grab().save(qEnvironmentVariable("QM_SHOT"));
    EXPECT_GE(ft->width(), 1200);
    EXPECT_GE(ft->height(), 750);
    EXPECT_EQ(ft->Label93->text(), QStringLiteral("BTC"));
    EXPECT_EQ(ft->Label21->text(), QStringLiteral("Recommended"));
    EXPECT_EQ(ft->ControlList1->currentRow(), 0);
    EXPECT_EQ(ft->MarketName, QStringLiteral("ADA-BTC"));
    EXPECT_EQ(ft->Label1->text(), QStringLiteral("ADA-BTC"));
    EXPECT_EQ(ft->ControlListCount, ft->ControlList1->count());
    EXPECT_EQ(ft->Label59->text(), QStringLiteral("online"));
    EXPECT_EQ(ft->Label61->text(), QStringLiteral("20"));
    EXPECT_FALSE(ft->InfoHigh->text().isEmpty());
    EXPECT_FALSE(ft->InfoUpdatedAt->text().isEmpty());
    EXPECT_EQ(ft->Label45->text(), QStringLiteral("2500"));
    EXPECT_EQ(ft->Label23->text(), QStringLiteral("0.75000000"));
    EXPECT_EQ(ft->Label43->text(), QStringLiteral("Available ADA for selling"));
    EXPECT_FALSE(ft->Label20->text().isEmpty());
    EXPECT_TRUE(ft->Image5->isHidden());
    EXPECT_TRUE(ft->Image14->isHidden());
    EXPECT_TRUE(ft->Label68->isEnabled());
    EXPECT_EQ(ft->DBChart1.maxPointsPerPage, 90);
    // Both timers run once the window is shown. The withdraw, unlock and deposit tests rely on
    // this when they expect Timer1 to be stopped by a command, so a showing that left it off would
    // make those checks pass for the wrong reason.
    EXPECT_TRUE(ft->Timer1->isActive());
    EXPECT_TRUE(ft->Timer2->isActive());
    EXPECT_EQ(ft->fiatBar.caption->text(), QStringLiteral("EUR"));
    EXPECT_TRUE(logged.contains(QStringLiteral("Free trading window opened")));
}

// Every showing starts at 1200 x 750, whatever size the last one ended with.
TEST_F(FreeTradingWindow, EveryShowingIs1200By750) {
    // Each size is what a pass leaves behind, not what it expects. The second pass ends at 1500 x
    // 900, so the third showing is the one that would reveal a size carried over from the showing
    // before it.
    for (const QSize left : {QSize(1200, 750), QSize(1500, 900), QSize(1200, 750)}) {
        showWindow();
        EXPECT_EQ(ft->size(), QSize(1200, 750));
        ft->resize(left);
        testing_support::handled([&] { return ft->CloseWindow(); });
    }
    showWindow();
    EXPECT_EQ(ft->size(), QSize(1200, 750));
    ft->resize(1000, 600);  // never below the least size
    // Delivers the pending resize and layout events before the size is read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(ft->size(), QSize(1200, 750));
}

// Every tab of the window shows its whole caption, in the test look and in
// the program's own ("Glow", whose fonts and paddings differ).
TEST_F(FreeTradingWindow, EveryTabShowsItsWholeCaption) {
    // Style and palette belong to the whole application, so they are remembered here and put back
    // at the end; otherwise later tests in the same process would run in the glow look. The style
    // is kept by name because QApplication owns its style object and may delete it when another
    // one is set.
    const QString style = qApp->style()->name();
    const QPalette palette = qApp->palette();
    for (const bool glow : {false, true}) {
        SCOPED_TRACE(glow ? "glow" : "plain");
        if (glow) ASSERT_TRUE(platform::applyGlowStyle(*qApp));
        showWindow();
        int bars = 0;
        for (QTabBar* bar : ft->findChildren<QTabBar*>()) {
            // A bar on a page that is not showing may not have been laid out yet, so its widths
            // would mean nothing. The count of visible bars checked after the loop keeps this skip
            // from passing the test with nothing measured.
            if (!bar->isVisible()) continue;
            ++bars;
            const QFontMetrics m(bar->font());
            for (int i = 0; i < bar->count(); ++i) {
                // A caption needs its own text width plus 8 pixels: one that measures 60 pixels
                // must have a tab of at least 68, or part of the text could be cut off.
                EXPECT_GE(bar->tabRect(i).width(), m.horizontalAdvance(bar->tabText(i)) + 8)
                    << bar->tabText(i).toStdString() << " " << bar->tabRect(i).width();
                // No tab may run past the end of its bar. QRect::right() is left + width - 1, so a
                // last tab that exactly fills a 300-pixel bar ends at 299 and passes.
                EXPECT_LE(bar->tabRect(i).right(), bar->width()) << bar->tabText(i).toStdString();
            }
        }
        EXPECT_EQ(bars, 4);  // the list's, the order panel's, the ticket's and the order lists'
        testing_support::handled([&] { return ft->CloseWindow(); });
    }
    // The glow is removed first, so that the remembered palette and style are applied last and win
    // over whatever its removal sets.
    platform::removeGlowStyle();
    qApp->setPalette(palette);
    QApplication::setStyle(style);
}

TEST_F(FreeTradingWindow, WithNoRowsThereIsNoMarket) {
    QSqlQuery q(fixture->open());
    // The rows must be gone before showWindow(), because the showing fills the list and selects
    // the first market. The same holds for the ban set next, which has to be in place when the
    // commands get their first state.
    ASSERT_TRUE(q.exec(QStringLiteral("delete from %1").arg(db::Schema::physicalName(QStringLiteral("Markets")))));
    setInvestor([](RInvestor& r) { r.Banned = true; });
    showWindow();
    EXPECT_EQ(ft->ControlList1->count(), 0);
    EXPECT_TRUE(ft->MarketName.isEmpty());
    // An empty list leaves -1 here, although the widget itself counts 0 rows. With rows present
    // the field equals the row count, so code that reads it must not take -1 for a number of rows.
    EXPECT_EQ(ft->ControlListCount, -1);
    EXPECT_FALSE(ft->Ticket->shownMarket().chosen());
    EXPECT_EQ(ft->Ticket->ReadNote->text(), trading::ticket::noMarketText(QStringLiteral("BTC")));
    // Banned: the commands are off from the start and the deposit alert says
    // why until a selection replaces the line.
    EXPECT_FALSE(ft->deposit.caption->isEnabled());
    EXPECT_FALSE(ft->Label68->isEnabled());
    EXPECT_FALSE(ft->fiatBar.caption->isEnabled());
    EXPECT_FALSE(ft->Image24->isHidden());
    EXPECT_EQ(forms.get<TForm155>()->Reasons(), QStringList{"You are from banned contry"});
}

// With a comma as the user's separator, the high label must contain a comma and the low label a
// point. The two figures are therefore formatted differently, and passing both through one
// formatter would break one of the two checks.
TEST_F(FreeTradingWindow, DailyHighInTheUsersNotationLowWithAPoint) {
    const QChar before = DecimalSeparator();
    SetDecimalSeparator(QLatin1Char(','));
    showWindow();
    // The labels were written during showWindow(), so they keep their separators after the global
    // setting is put back. Restoring it before the expectations keeps the comma out of everything
    // that follows.
    SetDecimalSeparator(before);
    // ADA-BTC: high 0.00000727, low 0.00000689 in the sandbox's summary.
    EXPECT_TRUE(ft->InfoHigh->text().contains(QLatin1Char(','))) << ft->InfoHigh->text().toStdString();
    EXPECT_TRUE(ft->InfoLow->text().contains(QLatin1Char('.'))) << ft->InfoLow->text().toStdString();
}

TEST_F(FreeTradingWindow, ListsFollowModeQuoteAndBankCurrency) {
    showWindow();
    struct Case {
        const char* bank;
        int mode, quote;
        QStringList coins;
    };
    // Mode and quote are indexes into ComboBox1 and ComboBox4. For EUR and quote 0, mode 0 lists
    // eight coins and mode 2 ten, the additional ones being LINK and LTC; changing only the bank
    // to USD cuts the eight to four and brings in LTC. CHF expects an empty list, so there is no
    // fallback to another currency.
    const Case cases[] = {
        {"EUR", 0, 0, {"ADA", "BSV", "DOGE", "DOT", "ETH", "SOL", "XLM", "XRP"}},
        {"USD", 0, 0, {"DOT", "ETH", "LTC", "SOL"}},
        {"EUR", 1, 0, {"ADA", "BSV", "DOGE", "DOT", "ETH", "LINK", "LTC", "SOL", "XRP"}},
        {"EUR", 2, 0, {"ADA", "BSV", "DOGE", "DOT", "ETH", "LINK", "LTC", "SOL", "XLM", "XRP"}},
        {"EUR", 0, 1, {"ADA", "LTC"}},
        {"USD", 0, 1, {"ADA"}},
        {"EUR", 2, 2, {"BTC", "ETH"}},
        {"USD", 0, 3, {"BTC", "ETH", "LTC"}},
        {"CHF", 0, 0, {}},
    };
    for (const Case& c : cases) {
        // BankCurrency holds enciphered text, so the plain code from the table has to go through
        // Encipher before it is stored.
        setInvestor([&](RInvestor& r) { r.BankCurrency = Encipher(QString::fromLatin1(c.bank)); });
        ft->ComboBox1->setCurrentIndex(c.mode);
        ft->ComboBox4->setCurrentIndex(c.quote);
        // The list is rebuilt explicitly once all three inputs are set. Between the first two rows
        // only the bank currency changes, and setCurrentIndex emits no change signal for an index
        // that is already current, so the combo boxes alone would not refresh the list.
        ft->Print_Markets();
        EXPECT_EQ(coins(), c.coins) << c.bank << " " << c.mode << " " << c.quote;
    }
}

TEST_F(FreeTradingWindow, RingsSearchAndRefreshKeepTheirPlace) {
    showWindow();
    ft->Image47->click();  // previous of BTC
    EXPECT_EQ(ft->Label93->text(), QStringLiteral("USD"));
    EXPECT_EQ(ft->Label42->text(), QStringLiteral("Available USD for buying"));
    EXPECT_EQ(ft->Label24->text(), QStringLiteral("USD free balance"));
    ft->Image27->click();  // next of USD
    EXPECT_EQ(ft->Label93->text(), QStringLiteral("BTC"));
    ft->Image49->click();
    EXPECT_EQ(ft->Label21->text(), QStringLiteral("All"));
    ft->Image48->click();
    EXPECT_EQ(ft->Label21->text(), QStringLiteral("Recommended"));

    ft->Edit1->setText(QStringLiteral("dO"));
    // The search ignores case: "dO" finds both DOGE and DOT.
    ft->Image20->click();
    EXPECT_EQ(coins(), (QStringList{"DOGE", "DOT"}));
    ft->Edit1->setText(QStringLiteral("zz"));
    ft->Image20->click();
    EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Cryptocurrency not found")));
    // A search without a hit does not leave an empty list: after the message the box is cleared
    // and all eight coins are listed again.
    EXPECT_EQ(ft->Edit1->text(), QString());
    EXPECT_EQ(ft->ControlList1->count(), 8);

    // DOT is not row 0, which ADA holds after the showing, so a refresh that fell back to the
    // first row would be caught below.
    ASSERT_TRUE(select(QStringLiteral("DOT")));
    const int index = ft->ControlList1->currentRow();
    testing_support::handled([&] { return ft->Timer2Timer(); });  // same number of rows: the selection stays
    landed();
    EXPECT_EQ(ft->ControlList1->currentRow(), index);
    EXPECT_EQ(ft->MarketName, QStringLiteral("DOT-BTC"));
}

TEST_F(FreeTradingWindow, SelectionChecksShowTheirIconsAndLines) {
    showWindow();
    ft->ComboBox1->setCurrentIndex(2);  // All
    testing_support::asOpening([&] { return ft->ComboBox1Change(); });  // the list read for it, as the opening reads it
    auto* withdrawAlert = forms.get<TForm98>();
    auto* depositAlert = forms.get<TForm155>();
    struct Case {
        const char* coin;
        // Runs before the coin is selected, because the checks take place on selection and must
        // already see the change. The last member, more, runs after the common expectations and
        // also undoes some of the changes.
        std::function<void()> before;
        QStringList withdrawLines;  // each must be listed
        QStringList depositLines;
        bool withdraw, deposit;
        std::function<void()> more;
    };
    const QString offline = QStringLiteral("Deposits and withdrawals are temporarily offline");
    // The order of the rows matters. ETH taken out of the currency cache and the removed SOL-BTC
    // row are not put back, so the rows after them use only LTC and ADA.
    const QList<Case> cases = {
        {"ADA", {}, {}, {}, true, true, [&] { EXPECT_TRUE(ft->Image12->isHidden()); }},
        {"XLM", {}, {"Quillmont does not support STELLAR withdrawals"},
         {"Withdrawal and deposit control disabled deposit function"}, false, false,
         [&] { EXPECT_FALSE(ft->Image14->isHidden()); }},
        {"LINK", {}, {"Quillmont does not support ETH_CONTRACT withdrawals"}, {}, false, false, {}},
        {"XRP", {}, {"Quillmont does not support MEMO currencies withdrawals"}, {}, false, false, {}},
        {"DOGE", {}, {offline, "Balance is lower than minimal withdrawal amount"}, {offline}, false, false,
         [&] { EXPECT_FALSE(ft->Image8->isHidden()); }},
        {"DOT", {}, {offline}, {offline}, false, false, [&] { EXPECT_FALSE(ft->Image12->isHidden()); }},
        {"BSV", {}, {}, {}, false, false,
         [&] {
             // The BSV row names no alert line, yet both commands are off. What marks this coin is
             // its own icon, the hidden Panel2 and the market notice behind Image7.
             EXPECT_FALSE(ft->Image5->isHidden());
             EXPECT_TRUE(ft->Panel2->isHidden());
             clearMessages();
             ft->Image7->click();
             EXPECT_EQ(fakes().dialogs.texts(),
                       QStringList{"Market notice : Quillmont has delisted BSV; Quillmont support ends soon"});
         }},
        {"LTC", [&] { setInvestor([](RInvestor& r) { r.CA_IsFeePaid = QStringLiteral("false"); }); },
         {"Monthly fee is not paid"}, {}, false, true,
         [&] {
             EXPECT_FALSE(ft->Image9->isHidden());
             // The rows share one investor, so the fee flag is put back here; otherwise the unpaid
             // fee would still be in force when the later rows test other reasons.
             setInvestor([](RInvestor& r) { r.CA_IsFeePaid = QStringLiteral("true"); });
         }},
        {"ETH",
         [&] {
             caches.CurrencyList.update([](TCurrencies& list) {
                 list.Items().removeIf([](const TCurrency& c) { return c.Symbol == QLatin1String("ETH"); });
             });
         },
         {"Currency is not online", "Can not load minimal withdrawal amount"}, {}, false, false, {}},
        {"SOL",
         [&] {
             // Only the cached market row goes, not the currency itself, so the deposit stays
             // enabled while the withdrawal minimum cannot be loaded. The next LTC row reaches the
             // same line by another way, with the tickers request answered by 500.
             state.DBMarketList.update([](TDBMarketList& rows) {
                 rows.removeIf([](const RDBMarket& r) { return r.c1 == QLatin1String("SOL-BTC"); });
             });
         },
         {"Can not load minimal withdrawal amount"}, {}, false, true, {}},
        {"LTC", [&] { ex.setTrap(ex.path("markets/tickers"), testing_support::SandboxTrap::answer(500)); },
         {"Can not load minimal withdrawal amount"}, {}, false, true, [&] { ex.clearTraps(); }},
        {"ADA", [&] { setInvestor([](RInvestor& r) { r.Banned = true; }); }, {}, {"You are from banned country"},
         false, false,
         [&] {
             EXPECT_FALSE(ft->fiatBar.caption->isEnabled());
             setInvestor([](RInvestor& r) { r.Banned = false; });
         }},
    };
    for (const Case& c : cases) {
        const QString coin = QString::fromLatin1(c.coin);
        if (c.before) c.before();
        // Stops the test when the coin is not in the list, since the expectations below would
        // otherwise judge the state left by the coin before it.
        ASSERT_TRUE(select(coin)) << c.coin;
        // A row names the lines that must be there. Further lines do not fail it, so an empty list
        // makes no demand on the alert.
        for (const QString& line : c.withdrawLines) EXPECT_TRUE(withdrawAlert->Reasons().contains(line)) << c.coin << ": " << line.toStdString();
        for (const QString& line : c.depositLines) EXPECT_TRUE(depositAlert->Reasons().contains(line)) << c.coin << ": " << line.toStdString();
        EXPECT_EQ(ft->Label68->isEnabled(), c.withdraw) << c.coin;
        EXPECT_EQ(ft->deposit.caption->isEnabled(), c.deposit) << c.coin;
        // The list stays usable whatever the selection found.
        EXPECT_TRUE(ft->ControlList1->isEnabled()) << c.coin;
        EXPECT_TRUE(ft->Edit1->isEnabled()) << c.coin;
        EXPECT_TRUE(ft->Timer1->isActive() && ft->Timer2->isActive()) << c.coin;
        if (c.more) c.more();
    }
}

TEST_F(FreeTradingWindow, WithdrawRefusalsMailNothing) {
    showWindow();
    struct Case {
        const char* name;
        std::function<void()> set, reset;
        const char* message;
    };
    const Case cases[] = {
        {"offline", [] { fakes().internet.setOnline(false); }, [] { fakes().internet.setOnline(true); },
         "Internet connection failed. Can not withdraw"},
        {"not verified", [&] { setInvestor([](RInvestor& r) { r.IsVerified.clear(); }); },
         [&] { setInvestor([&](RInvestor& r) { r.IsVerified = state.sc.snapshot()->TR; }); },
         "Your account is not verificated. Can not continue."},
        {"switched off", [&] { state.Options.update([](ROptions& o) { o.GeneralWith.clear(); }); },
         [&] { state.Options.update([](ROptions& o) { o.GeneralWith = Encipher(QStringLiteral("tssOn")); }); },
         "Withdrawal is temporary disabled by administrator. Try again later."},
        {"pending ADA", [] {}, [] {},
         "There is another Your pending cryptocurrency withdrawal request. You can not insert more than one request on "
         "one cryptocurrency"},
    };
    // The last row of the table changes nothing by itself: its refusal comes from the pending ADA
    // request in the seeded data, so it needs ADA to be the selected market.
    ASSERT_EQ(ft->MarketName, QStringLiteral("ADA-BTC"));
    for (const Case& c : cases) {
        clearMessages();
        c.set();
        ft->Label68->click();
        // The message is already recorded when click() returns, so the condition can be restored
        // before the checks and the next row starts from the normal state.
        c.reset();
        // The whole list is compared, so a second message would fail the row: a refused command
        // stops at its first reason.
        EXPECT_EQ(fakes().dialogs.texts(), QStringList{QString::fromLatin1(c.message)}) << c.name;
        EXPECT_TRUE(ft->Timer1->isActive()) << c.name;
        EXPECT_FALSE(forms.get<TForm52>()->isVisible()) << c.name;
    }
    EXPECT_EQ(outboxCount(), 0);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(FreeTradingWindow, WithdrawMailsACodeOrOpensTheWindowWhenUnlocked) {
    showWindow();
    // ETH is used because the ADA market selected by the showing has a pending request, which
    // would refuse the command before the lock is looked at.
    ASSERT_TRUE(select(QStringLiteral("ETH")));
    {
        // The blocker keeps setChecked from emitting, so nothing connected to the box runs and
        // only the state that the withdraw command reads is changed.
        const QSignalBlocker quiet(ft->CheckBox16);
        ft->CheckBox16->setChecked(true);
    }
    ft->Label68->click();
    EXPECT_EQ(calls, (QStringList{"coin ETH", "withdrawal"}));
    EXPECT_EQ(outboxCount(), 0);
    EXPECT_TRUE(logged.contains(QStringLiteral("Free trading - Withdraw command")));

    calls.clear();
    {
        const QSignalBlocker quiet(ft->CheckBox16);
        ft->CheckBox16->setChecked(false);
    }
    ft->Label68->click();
    // When locked, the coin is still handed over, but the withdrawal window is not opened. The
    // code window opens instead and keeps in toOpen which form is to follow.
    EXPECT_EQ(calls, QStringList{"coin ETH"});
    auto* code = forms.get<TForm52>();
    EXPECT_TRUE(code->isVisible());
    EXPECT_EQ(code->toOpen, QStringLiteral("form86"));
    EXPECT_EQ(code->Label2->text(), QStringLiteral("d**o@localhost"));
    EXPECT_FALSE(ft->Timer1->isActive());
    // The mail may arrive after the click has returned, so the count is waited for instead of
    // being read at once.
    EXPECT_TRUE(waitUntil([&] { return outboxCount() == 1; }));
    code->close();
}

// The same click is tried offline and online. Offline it opens no dialog; online it opens one,
// stops Timer1 and mails a code. The box stays unticked both times, because a ticked box lets
// Withdraw go on without a code.
TEST_F(FreeTradingWindow, UnlockNeedsTheConnectionAndAsksForACode) {
    showWindow();
    fakes().internet.setOnline(false);
    ft->Label48->click();
    EXPECT_FALSE(ft->CheckBox16->isChecked());
    EXPECT_FALSE(forms.get<TForm45>()->isVisible());
    fakes().internet.setOnline(true);
    ft->Label48->click();
    auto* dialog = forms.get<TForm45>();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Priznak, QStringLiteral("77"));
    EXPECT_FALSE(ft->CheckBox16->isChecked());  // ticked again only after a match
    EXPECT_FALSE(ft->Timer1->isActive());
    EXPECT_TRUE(waitUntil([&] { return outboxCount() == 1; }));
    dialog->close();
}

TEST_F(FreeTradingWindow, DepositFiatDepositAndBalance) {
    showWindow();
    ft->deposit.caption->click();
    EXPECT_EQ(calls, QStringList{"deposit ADA"});
    EXPECT_FALSE(ft->Timer1->isActive());
    calls.clear();
    ft->fiatBar.caption->click();
    EXPECT_EQ(calls, QStringList{"fiat EUR FT_demo_EUR_QMEURDEMO00000000000000000000001"});
    calls.clear();
    // An address list the exchange does not give forms no message.
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    // Only GET is trapped, so other methods on the same path keep their normal answer and the
    // failure is limited to reading the address list.
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("addresses")), fails);
    clearMessages();
    ft->fiatBar.caption->click();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{deposits::kAddressNotRead});
    // The trap is lifted first, so that the refusal checked next can come only from the investor's
    // flag and not from an address list that could not be read.
    ex.clearTraps();
    setInvestor([](RInvestor& r) { r.CanFIATDeposit = Encipher(QStringLiteral("false")); });
    clearMessages();
    ft->fiatCard.caption->click();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Fiat deposit is not allowed at this time"});
    EXPECT_TRUE(calls.isEmpty());

    // The deposit command above stopped Timer1. It is started by hand so that finding it stopped
    // again is the work of the balance command; closing Form80 then has to bring it back.
    ft->Timer1->start();
    ft->balance.caption->click();
    EXPECT_EQ(modals, QStringList{"Form80"});
    EXPECT_FALSE(ft->Timer1->isActive());
    forms.get<TForm80>()->close();
    EXPECT_TRUE(ft->Timer1->isActive() && ft->Timer2->isActive());
}

TEST_F(FreeTradingWindow, OrderListsCancelAndTheActiveTab) {
    showWindow();
    ASSERT_EQ(ft->OrdersPages->currentIndex(), 0);
    EXPECT_TRUE(ft->OpenOrders);
    EXPECT_EQ(ft->StringGrid1->rowCount(), 2);
    EXPECT_EQ(ft->OpenOrder_UUID.Count(), 2);
    EXPECT_TRUE(gridColumn(ft->StringGrid1, 5).contains(QStringLiteral("25 %")));
    EXPECT_EQ(ft->StringGrid1->horizontalHeaderItem(0)->text(), QStringLiteral("CeatedAt"));

    // Cancel the ETH order: one DELETE with its id, both lists refreshed.
    const int row = gridColumn(ft->StringGrid1, 1).indexOf(QStringLiteral("ETH-BTC"));
    ASSERT_GE(row, 0);
    // OpenOrder_UUID runs parallel to the grid's rows, so the row number is also the index of the
    // id. The id is copied before the cancel, because the refresh that follows leaves one row
    // less.
    const QString id = ft->OpenOrder_UUID[row];
    ft->StringGrid1->setCurrentCell(row, 0);
    ex.clearRequests();
    ft->cancelOrder.caption->click();
    EXPECT_EQ(requestsTo(QStringLiteral("orders/") + id, "DELETE"), 1);
    landed();
    EXPECT_EQ(ft->StringGrid1->rowCount(), 1);
    EXPECT_TRUE(logged.contains(QStringLiteral("Free trading - Cancel selected open order command")));

    ft->OrdersPages->setCurrentIndex(1);
    landed();
    EXPECT_TRUE(ft->ClosedOrders);
    EXPECT_FALSE(ft->OpenOrders);
    const QStringList markets = gridColumn(ft->StringGrid2, 1);
    EXPECT_FALSE(markets.contains(QStringLiteral("BTC-EUR")));  // closed last 31 December
    const int market = markets.indexOf(QStringLiteral("ADA-BTC"));
    // indexOf gives -1 when the market is missing, and item() would then return null for the two
    // cells read below.
    ASSERT_GE(market, 0);
    EXPECT_TRUE(ft->StringGrid2->item(market, 3)->text().isEmpty());
    EXPECT_TRUE(ft->StringGrid2->item(market, 5)->text().isEmpty());
    EXPECT_TRUE(markets.contains(QStringLiteral("ETH-BTC")));  // the cancelled order

    ex.clearRequests();
    testing_support::handled([&] { return ft->Timer2Timer(); });
    landed();
    // A timer pass reads only the list of the active tab: one request for the closed orders and
    // none for the open ones.
    EXPECT_EQ(requestsTo(QStringLiteral("orders/closed")), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("orders/open")), 0);
}

TEST_F(FreeTradingWindow, InfoIconsTellWhyOrOpenTheirWindows) {
    showWindow();
    ft->ComboBox1->setCurrentIndex(2);  // All
    testing_support::asOpening([&] { return ft->ComboBox1Change(); });  // the list read for it, as the opening reads it
    ASSERT_TRUE(select(QStringLiteral("DOGE")));
    clearMessages();
    ft->Image8->click();
    ft->Image12->click();
    ft->Image24->click();
    ft->Image1->click();
    ft->Image6->click();
    // Five clicks give only one message box. Image8 explains itself in a box, while the other four
    // icons open their windows, recorded in modals in the order of the clicks.
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{"Wallet notice : Deposits and withdrawals are temporarily OFFLINE for wallet maintenance"});
    EXPECT_EQ(modals, (QStringList{"Form98", "Form155", "Form142", "Form54"}));
    // The connection alert in its red look, its status lines white.
    auto* alert = forms.get<TForm54>();
    // Reads one rendered pixel, halfway across and four pixels above the bottom edge, so the check
    // covers what is painted and not only what is set.
    EXPECT_EQ(alert->body()->grab().toImage().pixelColor(alert->body()->width() / 2, alert->body()->height() - 4),
              QColor(255, 91, 91));
    for (QLabel* line : {alert->Label2, alert->Label4}) {
        // Colours from a style sheet reach the palette only when the widget is polished, which may
        // not have happened yet for a label that was never painted.
        line->ensurePolished();
        EXPECT_EQ(line->palette().color(line->foregroundRole()), QColor(Qt::white)) << line->objectName().toStdString();
    }

    // Lit by the exchange's notice of the coin (the row has none): the box says it.
    ASSERT_TRUE(select(QStringLiteral("XRP")));
    ASSERT_FALSE(ft->Image8->isHidden());
    clearMessages();
    ft->Image8->click();
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{"Wallet notice : XRP deposits to Quillmont need the destination tag shown with the address"});

    ASSERT_TRUE(select(QStringLiteral("XLM")));
    clearMessages();
    ft->Image14->click();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Deposit and withdrawal for this cryptocurrency is disabled."});
    ASSERT_TRUE(select(QStringLiteral("BSV")));
    clearMessages();
    ft->Image5->click();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Market is offline"});
}
