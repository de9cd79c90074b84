// The holdings window (TForm80) of the demo investor against the sandbox:
// balances with the restriction check, the deposit and withdrawal histories,
// navigation, Withdraw, auto refresh, and a load breaking into a fill.
#include "free_trading_fixture.h"

#include "core/confirmation_code_window.h"
#include "core/deposit_alert_window.h"
#include "core/withdrawal_alert_window.h"
#include "trading/holdings.h"
#include "trading/holdings_window.h"
#include "support/window_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace {

using namespace fttest;
using testing_support::fakes;

// Tests the balances window in two layers. The rule tests call the holdings functions with plain
// values and need no window; the window tests open TForm80 against the sandbox, with its links
// replaced by recorders, so the window a command would open is read from calls. Selecting a coin
// runs the restriction check, whose outcome lands in the two alert forms and in the enabled state
// of the entries. A change to the investor or to the currency cache is therefore followed by a new
// selection before its effect is checked.
Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// Returns the texts of one column with an empty string for a cell without an item, so the position
// in the list is also the row number. selectBalance depends on that when it turns a found coin
// into a row.
QStringList column(const QTableWidget* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

// ---- Rules --------------------------------------------------------------------

TEST(HoldingsRules, NavigationStaysInsideTheGrid) {
    using holdings::Move;
    // Moves are kept within the rows, and a current row outside them is brought inside first. Next
    // from -1 in five rows gives 1, the same as from row 0; Previous from 9 gives 3, the same as
    // from the last row, 4. An empty grid gives -1, meaning no row.
    const struct {
        Move move;
        int current, rows, expected;
    } cases[] = {
        {Move::First, 3, 5, 0}, {Move::Last, 0, 5, 4},     {Move::Previous, 0, 5, 0}, {Move::Previous, 3, 5, 2},
        {Move::Next, 4, 5, 4},  {Move::Next, 1, 5, 2},     {Move::Next, -1, 5, 1},    {Move::First, 0, 0, -1},
        {Move::Last, 0, 0, -1}, {Move::Previous, 9, 5, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(holdings::navigate(c.move, c.current, c.rows), c.expected) << int(c.move) << " " << c.current;
}

// Widths are cut to whole pixels, so their sum never exceeds the grid in these cases: three times
// 333 is 999 of 1000, the closed deposits add up to 996, and five columns of 200 leave 20 of 1020
// free. In the open withdrawals the fourth column is 80 narrower than its neighbours and the fifth
// 80 wider: 86 and 246 against 166.
TEST(HoldingsRules, ColumnWidthsFollowTheFractions) {
    EXPECT_EQ(holdings::columnWidths(holdings::Grid::Balances, 1000), (QList<int>{333, 333, 333}));
    EXPECT_EQ(holdings::columnWidths(holdings::Grid::ClosedDeposits, 1000), (QList<int>{206, 206, 126, 166, 126, 166}));
    EXPECT_EQ(holdings::columnWidths(holdings::Grid::OpenDeposits, 1020), (QList<int>{200, 200, 200, 200, 200}));
    EXPECT_EQ(holdings::columnWidths(holdings::Grid::OpenWithdrawals, 1000), (QList<int>{166, 166, 166, 86, 246, 166}));
    // Column 5 is where the closed withdrawals carry the address tag; the row test and the
    // histories test read the tag by this index.
    EXPECT_EQ(holdings::headers(holdings::Grid::ClosedWithdrawals).at(5), QStringLiteral("address tag"));
}

TEST(HoldingsRules, ClosedHistoriesKeepOnePageOfAHundred) {
    TClosedDeposits deposits;
    TClosedWithdrawals withdrawals;
    // The loop index serves as the quantity, so a row shows which entry it came from. Of the 130
    // entries, rows "0" to "99" must remain: the first hundred in their order, not the last.
    for (int i = 0; i < 130; ++i) {
        TClosedDeposit d;
        d.currencySymbol = QStringLiteral("BTC");
        d.quantity = QString::number(i);
        deposits.Add(d);
        TClosedWithdrawal w;
        w.quantity = QString::number(i);
        w.cryptoAddressTag = QStringLiteral("tag");
        withdrawals.Add(w);
    }
    const auto d = holdings::closedDepositRows(deposits);
    ASSERT_EQ(d.size(), 100);
    EXPECT_EQ(d.first().at(3), QStringLiteral("0"));
    EXPECT_EQ(d.last().at(3), QStringLiteral("99"));
    EXPECT_EQ(holdings::closedWithdrawalRows(withdrawals).size(), 100);
    EXPECT_EQ(holdings::closedWithdrawalRows(withdrawals).first().at(5), QStringLiteral("tag"));
}

TEST(HoldingsRules, WithdrawChecksRunInOrderAndThePendingCheckLast) {
    using holdings::WithdrawStep;
    int pendingAsked = 0;
    // Builds an input that passes the checks except, when asked for, the pending one. Each step
    // below then spoils only the fields it is about.
    auto input = [&](bool pending) {
        holdings::WithdrawInput in;
        in.connected = true;
        in.coin = QStringLiteral("ETH");
        in.verified = true;
        in.generalWith = QStringLiteral("tssOn");
        // The counter is captured by reference so that calls from different inputs add up. The
        // flag is captured by value, because the function lives on in the returned input after the
        // parameter is gone.
        in.hasPending = [&pendingAsked, pending] {
            ++pendingAsked;
            return pending;
        };
        return in;
    };
    auto in = input(true);
    // Two conditions fail at once to show which check comes first: a missing connection wins over
    // a missing coin. Further down, an unverified account wins in the same way over withdrawals
    // that are switched off.
    in.connected = false;
    in.coin.clear();
    EXPECT_EQ(holdings::withdrawStep(in), WithdrawStep::NoConnection);
    in.connected = true;
    EXPECT_EQ(holdings::withdrawStep(in), WithdrawStep::Nothing);
    in.coin = QStringLiteral("ETH");
    in.verified = false;
    in.generalWith.clear();
    EXPECT_EQ(holdings::withdrawStep(in), WithdrawStep::NotVerified);
    in.verified = true;
    EXPECT_EQ(holdings::withdrawStep(in), WithdrawStep::Disabled);
    // None of the four refusals so far asked for pending requests. The question is a callback so
    // that its cost arises only when the cheaper checks have passed.
    EXPECT_EQ(pendingAsked, 0);
    EXPECT_EQ(holdings::withdrawStep(input(true)), WithdrawStep::Pending);
    EXPECT_EQ(holdings::withdrawStep(input(false)), WithdrawStep::SendCode);
    auto unlocked = input(false);
    unlocked.unlocked = true;
    EXPECT_EQ(holdings::withdrawStep(unlocked), WithdrawStep::OpenWindow);
    EXPECT_EQ(holdings::withdrawMessage(WithdrawStep::NotVerified),
              QStringLiteral("Your account is not verificated. Can not continue."));
}

// ---- The window against the sandbox ------------------------------------------------

class HoldingsWindow : public FreeTradingFixture {
protected:
    void SetUp() override {
        // The base setup has to come first, since forms is used right after it. The links are then
        // replaced by recorders that only append to calls, so no deposit or withdrawal window
        // opens in these tests.
        FreeTradingFixture::SetUp();
        w = forms.get<TForm80>();
        w->links.openCryptoDeposit = [this](const QString& coin) { calls << QStringLiteral("deposit ") + coin; };
        w->links.openFiatDeposit = [this](const QString& currency) { calls << QStringLiteral("fiat ") + currency; };
        w->links.setWithdrawalCoin = [this](const QString& coin) { calls << QStringLiteral("coin ") + coin; };
        w->links.openWithdrawal = [this] { calls << QStringLiteral("withdrawal"); };
    }
    void TearDown() override {
        // A failed ASSERT leaves the test body early with the window still showing, so it is
        // closed here before the base fixture is torn down. The null check covers a setup that
        // ended before w was set.
        if (w && w->isVisible()) w->close();
        FreeTradingFixture::TearDown();
    }
    // Shows the window; its first reads have landed when it returns.
    void open() {
        w->show();
        // Lets the events of the showing run first, so that the reads they start are under way
        // when landed() waits for them.
        QCoreApplication::processEvents();
        landed();
    }
    // Selects the row of a coin, which makes the window run its restriction check. It returns
    // false, with the selection unchanged, when the coin is not listed.
    bool selectBalance(const QString& coin) {
        const int row = column(w->BalanceGrid, 0).indexOf(coin);
        if (row < 0) return false;
        w->BalanceGrid->setCurrentCell(row, 0);
        return true;
    }
    // Taken from forms and not deleted here; it stays null until SetUp has fetched it.
    TForm80* w = nullptr;
};

TEST_F(HoldingsWindow, BalancesFiltersAndTheFirstRowOfEachShowing) {
    // Both balances must be at the exchange before open(), because the showing reads them.
    ex.exchange().setBalance(kFtKey, QStringLiteral("BTXCRD"), D("40"), D("40"));
    ex.exchange().setBalance(kFtKey, QStringLiteral("XRP"), D("30"), D("0"));  // total but nothing available
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Free trading holdings"));
    EXPECT_GE(w->width(), 1200);
    EXPECT_GE(w->height(), 600);
    for (QCheckBox* box : w->AutoRefresh) EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 60000);
    const QStringList listed = column(w->BalanceGrid, 0);
    EXPECT_FALSE(listed.contains(QStringLiteral("BTXCRD")));
    EXPECT_FALSE(listed.contains(QStringLiteral("XRP")));
    ASSERT_EQ(listed.size(), 5);
    EXPECT_EQ(w->BalanceGrid->currentRow(), 0);
    EXPECT_EQ(w->SelectedCurrency->text(), listed.first());

    // The filter goes by the available amount, not the total: XRP with a total of 30 and nothing
    // available appears only now. BTXCRD stays out in both settings, although 40 of it are
    // available.
    w->ShowZero->setChecked(true);
    landed();
    EXPECT_TRUE(column(w->BalanceGrid, 0).contains(QStringLiteral("XRP")));
    EXPECT_FALSE(column(w->BalanceGrid, 0).contains(QStringLiteral("BTXCRD")));
    w->FindBox->setText(QStringLiteral("zz"));
    landed();
    EXPECT_EQ(w->BalanceGrid->rowCount(), 0);
    EXPECT_TRUE(w->SelectedCurrency->text().isEmpty());
    clearMessages();
    w->withdrawEntry.caption->click();  // nothing selected: nothing happens
    EXPECT_TRUE(fakes().dialogs.texts().isEmpty());
    EXPECT_TRUE(calls.isEmpty());
    // The search ignores case, so a small "e" leaves ETH and EUR.
    w->FindBox->setText(QStringLiteral("e"));
    landed();
    EXPECT_EQ(column(w->BalanceGrid, 0), (QStringList{"ETH", "EUR"}));
    w->FindBox->clear();
    w->ShowZero->setChecked(false);
    landed();

    // The navigation pictures move the selection and run the check.
    w->findChild<platform::ClickLabel*>(QStringLiteral("BalanceNavLast"))->click();
    EXPECT_EQ(platform::currentRowOf(w->BalanceGrid), 4);
    EXPECT_EQ(w->SelectedCurrency->text(), column(w->BalanceGrid, 0).at(4));
    // Row 4 is the last of five, so Next stays there, as navigate() does for the same numbers. The
    // step back to row 3 leaves the window on another row than the first, which gives the
    // reopening below something to reset.
    w->findChild<platform::ClickLabel*>(QStringLiteral("BalanceNavNext"))->click();
    EXPECT_EQ(platform::currentRowOf(w->BalanceGrid), 4);
    w->findChild<platform::ClickLabel*>(QStringLiteral("BalanceNavPrevious"))->click();
    EXPECT_EQ(platform::currentRowOf(w->BalanceGrid), 3);
    // Opened again, the window starts on the first coin, never on a row of
    // the earlier showing.
    w->close();
    open();
    EXPECT_EQ(platform::currentRowOf(w->BalanceGrid), 0);
    EXPECT_EQ(w->SelectedCurrency->text(), column(w->BalanceGrid, 0).value(0));
}

TEST_F(HoldingsWindow, RestrictionsFillTheAlertsAndEurStaysOpen) {
    open();
    ASSERT_TRUE(selectBalance(QStringLiteral("BTC")));
    EXPECT_TRUE(w->depositEntry.isEnabled());
    EXPECT_TRUE(w->withdrawEntry.isEnabled());
    EXPECT_TRUE(w->WithdrawalWarning->isHidden());

    setInvestor([](RInvestor& r) { r.Banned = true; });
    // The ban takes effect at the next selection, so another coin is chosen after the investor has
    // changed.
    ASSERT_TRUE(selectBalance(QStringLiteral("ETH")));
    EXPECT_FALSE(w->depositEntry.isEnabled());
    EXPECT_FALSE(w->withdrawEntry.isEnabled());
    EXPECT_TRUE(w->eurEntry.isEnabled());
    EXPECT_EQ(forms.get<TForm98>()->Reasons(), QStringList{"You are from banned country"});
    EXPECT_EQ(forms.get<TForm155>()->Reasons(), QStringList{"You are from banned country"});
    clearMessages();
    w->WithdrawalWarning->click();
    w->DepositWarning->click();
    EXPECT_EQ(modals, (QStringList{"Form98", "Form155"}));

    // "EUR" works while "Deposit" is disabled.
    w->eurEntry.caption->click();
    EXPECT_EQ(calls, QStringList{"fiat EUR"});
    setInvestor([](RInvestor& r) { r.Banned = false; });
    // The reasons are formed anew for each selection: with the ban lifted, choosing BTC empties
    // the alert that ETH had filled.
    ASSERT_TRUE(selectBalance(QStringLiteral("BTC")));
    EXPECT_TRUE(forms.get<TForm98>()->Reasons().isEmpty());
}

// The selected coin is checked against its record in the currency cache
// with every withdrawal rule: a coin the cache lacks is not online, one
// listed without its type is not read.
TEST_F(HoldingsWindow, RestrictionsApplyTheStrictRulesToTheCachedCurrency) {
    const QString memo = state.sc.snapshot()->Memo;
    // With an empty marker the memo row would append nothing to the coin type and would test an
    // ordinary ETH.
    ASSERT_FALSE(memo.isEmpty());
    const QString offRules = QStringLiteral("Withdrawal and deposit control disabled deposit function");
    const QString noMinimum = QStringLiteral("Can not load minimal withdrawal amount");
    struct Case {
        const char* name;
        std::function<void(TCurrency&)> change;  // empty: ETH left out of the cache
        QStringList withdrawal, deposit;
    };
    // Only the fee that is not a number leaves the deposit open, since it affects the withdrawal
    // minimum alone. The other three rows block both directions and name a reason in each alert.
    const Case cases[] = {
        {"missing from the cache", {}, {QStringLiteral("Currency is not online"), noMinimum}, {offRules}},
        {"fee not a number", [](TCurrency& c) { c.TxFee = exchange::FigureOf(QStringLiteral("n/a")); }, {noMinimum}, {}},
        {"memo coin", [&](TCurrency& c) { c.CoinType = c.CoinType.value_or(QString()) + memo; },
         {QStringLiteral("Quillmont does not support MEMO currencies withdrawals")}, {offRules}},
        {"coin type not read", [](TCurrency& c) { c.CoinType = exchange::IdentityOf(QStringLiteral(" ")); },
         {exchange::kCoinTypeNotRead}, {offRules}},
    };
    // A copy taken before any change. Each row builds its list from it, so the changes of one row
    // do not reach the next.
    const TCurrencies cached = *caches.CurrencyList.snapshot();
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCurrencies changed;
        // The loop variable is a copy, so change() alters only what goes into the new list. A row
        // without a change function skips ETH, which leaves the coin out altogether.
        for (TCurrency currency : cached) {
            if (currency.Symbol == QLatin1String("ETH")) {
                if (!c.change) continue;
                c.change(currency);
            }
            changed.Add(currency);
        }
        caches.CurrencyList.replace(changed);
        // After the first row ETH is already current, and setting the same cell again would not
        // count as a change. Going through BTC makes the selection of ETH a real one, which runs
        // the check against the replaced cache.
        ASSERT_TRUE(selectBalance(QStringLiteral("BTC")));
        ASSERT_TRUE(selectBalance(QStringLiteral("ETH")));
        // Whole lists are compared, so a missing, additional or reordered reason fails the row.
        EXPECT_EQ(forms.get<TForm98>()->Reasons(), c.withdrawal);
        EXPECT_EQ(forms.get<TForm155>()->Reasons(), c.deposit);
        EXPECT_FALSE(w->withdrawEntry.isEnabled());
        EXPECT_FALSE(w->WithdrawalWarning->isHidden());
        EXPECT_EQ(w->depositEntry.isEnabled(), c.deposit.isEmpty());
    }
}

TEST_F(HoldingsWindow, DepositOpensTheCryptoOrFiatWindowWithTheTimerPaused) {
    open();
    ASSERT_TRUE(selectBalance(QStringLiteral("LTC")));
    w->depositEntry.caption->click();
    ASSERT_TRUE(selectBalance(QStringLiteral("EUR")));
    w->depositEntry.caption->click();
    // The coin decides the link: LTC goes to the crypto deposit, while EUR, selected in the same
    // grid and sent by the same entry, goes to the fiat one.
    EXPECT_EQ(calls, (QStringList{"deposit LTC", "fiat EUR"}));
    EXPECT_TRUE(w->Timer1->isActive());
    // The timer stays as it was: off when auto refresh was off.
    w->AutoRefresh[1]->click();
    EXPECT_FALSE(w->Timer1->isActive());
    // The boxes act as one switch: clicking the second clears them all and stops the timer, and
    // clicking the third later ticks them all and starts it again.
    for (QCheckBox* box : w->AutoRefresh) EXPECT_FALSE(box->isChecked());
    w->depositEntry.caption->click();
    EXPECT_FALSE(w->Timer1->isActive());
    w->AutoRefresh[2]->click();
    for (QCheckBox* box : w->AutoRefresh) EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(w->Timer1->isActive());
}

TEST_F(HoldingsWindow, WithdrawRefusesAPendingRequestElseMailsACodeOrOpensTheWindow) {
    // Without ShowZero only coins with an available amount are listed, so ADA gets one before the
    // window opens and can then be selected.
    ex.exchange().setBalance(kFtKey, QStringLiteral("ADA"), D("2500"), D("2500"));
    open();
    ASSERT_TRUE(selectBalance(QStringLiteral("ADA")));  // the seeded pending ADA request
    clearMessages();
    w->withdrawEntry.caption->click();
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{"There is another Your pending cryptocurrency withdrawal request. You can not insert more "
                          "than one request on one cryptocurrency"});
    EXPECT_TRUE(calls.isEmpty());

    ASSERT_TRUE(selectBalance(QStringLiteral("ETH")));
    {
        // The unlock tick is the one of the trading window, not of this window. It is set with
        // signals blocked, so that only the state read by Withdraw changes.
        const QSignalBlocker quiet(ft->CheckBox16);
        ft->CheckBox16->setChecked(true);
    }
    w->withdrawEntry.caption->click();
    EXPECT_EQ(calls, (QStringList{"coin ETH", "withdrawal"}));
    EXPECT_EQ(outboxCount(), 0);
    EXPECT_TRUE(w->Timer1->isActive());

    calls.clear();
    {
        const QSignalBlocker quiet(ft->CheckBox16);
        ft->CheckBox16->setChecked(false);
    }
    w->withdrawEntry.caption->click();
    EXPECT_EQ(calls, QStringList{"coin ETH"});
    auto* code = forms.get<TForm52>();
    EXPECT_TRUE(code->isVisible());
    EXPECT_EQ(code->toOpen, QStringLiteral("form86"));
    EXPECT_TRUE(waitUntil([&] { return outboxCount() == 1; }));
    testing_support::handled([&] { return code->Cancel(); });
    ASSERT_FALSE(code->isVisible());

    clearMessages();
    fakes().internet.setOnline(false);
    w->withdrawEntry.caption->click();
    fakes().internet.setOnline(true);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Internet connection failed. Can not withdraw"});
}

TEST_F(HoldingsWindow, HistoriesShowOnePageAndTheOpenEntries) {
    // 120 completed deposits, one minute apart, go past the page of 100, so the row count below
    // shows that the history stops at one page.
    for (int i = 0; i < 120; ++i)
        ex.exchange().addDeposit(kFtKey, QStringLiteral("BTC"), D("0.001"), true, 6, QDateTime(QDate(2026, 11, 1), QTime(8, 0), Qt::UTC).addSecs(i * 60));
    // The false flag puts this deposit into the open grid. For the withdrawals the status decides:
    // COMPLETED goes to the closed grid and PENDING to the open one.
    ex.exchange().addDeposit(kFtKey, QStringLiteral("LTC"), D("2"), false, 1);
    ex.exchange().addWithdrawal(kFtKey, QStringLiteral("XRP"), D("20"), QStringLiteral("rSandboxDest"), QStringLiteral("COMPLETED"), QStringLiteral("77"));
    ex.exchange().addWithdrawal(kFtKey, QStringLiteral("ETH"), D("0.5"), QStringLiteral("0xabc"), QStringLiteral("PENDING"));
    open();
    ex.clearRequests();
    w->PageControl1->setCurrentIndex(1);
    landed();
    EXPECT_EQ(w->ClosedDepositsGrid->rowCount(), 100);
    EXPECT_EQ(w->ClosedDepositsGrid->horizontalHeaderItem(4)->text(), QStringLiteral("confirmations"));
    EXPECT_EQ(column(w->OpenDepositsGrid, 1), QStringList{"LTC"});
    // The flag keeps the result of the last matching request and stays false when there was none,
    // so it proves both that the history was asked for and that the paging headers were right.
    bool paged = false;
    for (const auto& r : ex.requests())
        if (r.path == ex.path(QStringLiteral("deposits/closed")))
            paged = r.header("pageSize") == "100" && r.header("nextPageToken") == "0" && r.header("previousPageToken") == "2";
    EXPECT_TRUE(paged);
    EXPECT_EQ(w->ClosedDepositsGrid->currentRow(), 0);
    w->findChild<platform::ClickLabel*>(QStringLiteral("DepositsNavLast"))->click();
    EXPECT_EQ(platform::currentRowOf(w->ClosedDepositsGrid), 99);

    w->PageControl1->setCurrentIndex(2);
    landed();
    EXPECT_EQ(column(w->ClosedWithdrawalsGrid, 1), QStringList{"XRP"});
    EXPECT_EQ(column(w->ClosedWithdrawalsGrid, 5), QStringList{"77"});
    EXPECT_EQ(column(w->OpenWithdrawalsGrid, 4), QStringList{"0xabc"});

    // The timer reloads the active tab and keeps the entries current; a tab
    // shown again opens at its first entry.
    const QString pending = platform::followerOf(w->OpenWithdrawalsGrid)->currentKey();
    // An empty key before and after the reload would compare equal and prove nothing.
    ASSERT_FALSE(pending.isEmpty());
    ex.exchange().addWithdrawal(kFtKey, QStringLiteral("ETH"), D("0.1"), QStringLiteral("0xdef"), QStringLiteral("PENDING"));
    // Calls the timer's work directly instead of waiting for its interval of 60000 milliseconds.
    w->TimerTick();
    landed();
    EXPECT_EQ(w->OpenWithdrawalsGrid->rowCount(), 2);
    // The current entry is followed by its key and not by its row number, because the new request
    // may take over the row that the old one had.
    EXPECT_EQ(platform::followerOf(w->OpenWithdrawalsGrid)->currentKey(), pending);
    w->PageControl1->setCurrentIndex(1);
    landed();
    // The deposits were left on row 99, so row 0 shows that the place was not kept.
    EXPECT_EQ(w->ClosedDepositsGrid->currentRow(), 0);

    // Offline: Refresh does nothing.
    fakes().internet.setOnline(false);
    ex.clearRequests();
    w->depositsRefresh.caption->click();
    fakes().internet.setOnline(true);
    EXPECT_EQ(requestsTo(QStringLiteral("deposits/closed")), 0);

    // The tab carries over to the next opening; closing stops the timer.
    w->close();
    EXPECT_FALSE(w->Timer1->isActive());
    for (QCheckBox* box : w->AutoRefresh) EXPECT_FALSE(box->isChecked());
    open();
    EXPECT_EQ(w->PageControl1->currentIndex(), 1);
    // Opening on the deposits tab also loads its grid, with no click on the tab or on Refresh.
    EXPECT_EQ(w->ClosedDepositsGrid->rowCount(), 100);
}

// A reload started while a read of its grid runs takes the grid over: the
// grid ends with the newer answer only, and the timer's pass meanwhile starts
// no read of its own.
TEST_F(HoldingsWindow, AReloadDuringAReadTakesTheGridOver) {
    for (int i = 0; i < 5; ++i) ex.exchange().addWithdrawal(kFtKey, QStringLiteral("LTC"), D("1"), QStringLiteral("ltc-old"), QStringLiteral("COMPLETED"));
    open();
    w->PageControl1->setCurrentIndex(2);
    landed();
    ASSERT_EQ(w->ClosedWithdrawalsGrid->rowCount(), 5);
    ex.clearRequests();
    // Returns while its read is still running. The next three lines depend on that: the exchange
    // gains an entry, the timer ticks and a second load begins, all before landed() waits.
    w->LoadWithdrawals();
    ex.exchange().addWithdrawal(kFtKey, QStringLiteral("BTC"), D("0.2"), QStringLiteral("btc-new"), QStringLiteral("COMPLETED"));
    w->TimerTick();
    w->LoadWithdrawals();
    landed();
    const QStringList addresses = column(w->ClosedWithdrawalsGrid, 4);
    // Five old entries and the new one make six. If the earlier answer were added to the newer
    // one, there would be at least eleven rows.
    EXPECT_EQ(addresses.size(), 6);
    EXPECT_EQ(addresses.count(QStringLiteral("btc-new")), 1);
    EXPECT_EQ(addresses.count(QStringLiteral("ltc-old")), 5);
    // Two requests for the two explicit loads; a third would mean that the timer pass had started
    // a read of its own.
    EXPECT_EQ(requestsTo(QStringLiteral("withdrawals/closed")), 2);
}

} // namespace
