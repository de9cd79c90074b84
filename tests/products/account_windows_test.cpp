// The swap-balance, deposit-distribution and safe-box account windows read
// their own account from the sandbox exchange: the balance filters, the open
// orders with "% filled", the currency line's refusals after the connection
// monitor re-enabled the controls, and the window's Timer1 found by name.
#include "trading/free_trading_fixture.h"

#include "core/busy_window.h"
#include "exchange/coin_helpers.h"
#include "products/account_cards.h"
#include "products/account_commands.h"
#include "products/account_eur_card.h"
#include "products/account_crypto_card.h"
#include "products/deposit_distribution_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_window.h"
#include "shell/product_hub_window.h"
#include "support/window_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

using namespace fttest;

namespace {

// The keys are reused as data. SetUp derives each secret by appending "-secret", and the
// deposit-reference test builds addresses from them, so a changed key must not be spelled out
// anywhere else.
const QString kSfAccount = QStringLiteral("sf-acc-5"), kSbAccount = QStringLiteral("sb-acc-3"), kDdAccount = QStringLiteral("dd-acc-4");

// The cards read their lists off the window thread: waits until every reload ended.
bool settled(account::AccountCards* cards) {
    // A reload that never ends turns into false when the wait runs out. Callers wrap this in
    // ASSERT_TRUE, so a test stops there instead of comparing a grid that is still being filled.
    return waitUntil([cards] { return cards->loadsRunning() == 0; }, 20000);
}

// What the Crypto card's currency-list read gives: `coins`, and the
// account's deposit addresses as the exchange gives them now.
account::CoinsRead coinsRead(account::Kind kind, const QStringList& coins, bool ok) {
    // `ok` set to false makes the card behave as if no market qualified, whatever `coins` holds.
    // The addresses are read here, on the calling thread, so an address a test wants the card to
    // show must be added to the exchange before this call.
    account::CoinsRead read;
    read.coins = coins;
    read.ok = ok;
    // Only the kind is passed in, so the key pair is the one held for that account at the time of
    // the call, still wrapped together with the prefix needed to open it.
    const account::WrappedPair pair = account::wrappedPair(kind);
    read.addresses = ReadAddressesWhole(pair.prefix, pair.key, pair.secret);
    return read;
}

// Returns one entry per row, top to bottom. A cell without an item gives an empty string rather
// than being skipped, so the list length still equals the row count and a missing cell shows up in
// a comparison.
QStringList gridColumn(const QTableWidget* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

}  // namespace

// Gives each test three separate sandbox accounts with the same content, an investor record
// holding their wrapped key pairs, and the three windows that read them. Since only the key
// differs, one sequence of checks can be run over all three, and a window that read another
// window's account would have to use that account's pair.
class AccountWindows : public FreeTradingFixture {
protected:
    // The order matters: the base fixture comes first because it supplies the exchange, the
    // investor and the forms, then the accounts and keys are put in place, and the windows are
    // created last. A test may replace an account later by calling addAccount with the same key.
    void SetUp() override {
        FreeTradingFixture::SetUp();
        for (const QString& key : {kSfAccount, kSbAccount, kDdAccount}) {
            // The amounts sit on both sides of the dust limit: LTC at 4 x 10^-13 falls below it,
            // ETH at 10^-12 does not. BTXCRD has a balance well above dust, so its absence from a
            // list can only come from the rule about that token.
            ex.addAccount(key, key + QStringLiteral("-secret"),
                          {{"BTC", "0.3"}, {"LTC", "0.0000000000004"}, {"ETH", "0.000000000001"}, {"BTXCRD", "5"}});
            // The fills are picked for the percent column: 2.5 of 10 gives 25 % exactly, and 1 of
            // 3 gives 33.33 %, which exercises the rounding to two decimals.
            QJsonArray open{QJsonObject{{"market", "ETH-BTC"}, {"direction", "BUY"}, {"type", "LIMIT"}, {"quantity", "10"},
                                        {"fill", "2.5"}, {"limit", "0.0001"}, {"daysAgo", 1}},
                            QJsonObject{{"market", "LTC-BTC"}, {"direction", "SELL"}, {"type", "LIMIT"}, {"quantity", "3"},
                                        {"fill", "1"}, {"limit", "0.002"}, {"daysAgo", 2}}};
            // An empty string means the state was accepted; otherwise the failure prints the
            // returned text. A fatal failure in SetUp also keeps the test body from running, so no
            // test goes on with null window pointers.
            ASSERT_EQ(ex.exchange().loadAccountState(key, QJsonObject{{"openOrders", open}}), QString());
        }
        setInvestor([](RInvestor& r) {
            // Keys are wrapped with the prefix of the same investor record they are stored in.
            // Changing the prefix after this would leave the stored pairs wrapped for the old one.
            auto wrap = [&](const QString& k) { return WrapKey(r.prefix, k); };
            r.AK_SF_ReadTrade = wrap(kSfAccount);
            r.SC_SF_ReadTrade = wrap(kSfAccount + QStringLiteral("-secret"));
            r.AK_SB_ReadTrade = wrap(kSbAccount);
            r.SC_SB_ReadTrade = wrap(kSbAccount + QStringLiteral("-secret"));
            r.AK_DD_ReadTrade = wrap(kDdAccount);
            r.SC_DD_ReadTrade = wrap(kDdAccount + QStringLiteral("-secret"));
        });
        // The windows are created but not shown. Tests that need what happens on opening, such as
        // a started timer or an opening log line, call show() themselves.
        sf = forms.create<TForm136>();
        sb = forms.create<TForm112>();
        dd = forms.create<TForm126>();
        // The list reads' guard, as the program's registration sets it.
        for (account::AccountCards* cards : {sf->cards, sb->cards, dd->cards}) cards->hooks.database = &database;
    }
    void TearDown() override {
        // The access provider is set through a free function and not through the fixture object,
        // so one left behind would go on answering in the next test. It is emptied before the base
        // class takes the rest down.
        setProductAccessProvider({});
        FreeTradingFixture::TearDown();
    }
    // The names are there for SCOPED_TRACE, so that a failure inside a shared loop says which of
    // the three accounts it belongs to.
    QList<std::pair<const char*, account::AccountCards*>> all() const {
        return {{"safe box", sf->cards}, {"swap balance", sb->cards}, {"deposit distribution", dd->cards}};
    }
    // Null until SetUp has created them through `forms`. The fixture itself does not delete them.
    TForm136* sf = nullptr;
    TForm112* sb = nullptr;
    TForm126* dd = nullptr;
};

// Each step starts from the filter state the step before left behind: default filters, a name
// filter, dust included, and finally a filter nothing matches. Moving one of them changes the
// lists expected after it.
TEST_F(AccountWindows, BalancesFollowTheFiltersAndOrdersShowTheFilledShare) {
    for (auto [name, cards] : all()) {
        SCOPED_TRACE(name);
        // Starts a reload and returns before it has ended, which is why a wait follows each such
        // call before the grid or the currency line is looked at.
        cards->ShowBalances();
        ASSERT_TRUE(settled(cards));
        // 0.0000000000004 is dust, 0.000000000001 is not; the credit token never shows.
        EXPECT_EQ(gridColumn(cards->StringGrid2, 0), (QStringList{"BTC", "ETH"}));
        // The window is never shown in this test, so isVisible() would be false for every widget.
        // isVisibleTo() asks whether the widget would appear if the given card did, which is the
        // part the code under test decides.
        EXPECT_TRUE(cards->Panel24->isVisibleTo(cards->balanceCard));
        EXPECT_EQ(cards->Label11->text(), "BTC");
        // The filter ignores case and matches part of the name. "bt" would fit BTXCRD as well as
        // BTC, so the single row expected also shows that the name filter does not bring the
        // credit token back.
        cards->Edit1->setText(QStringLiteral("bt"));
        ASSERT_TRUE(settled(cards));
        EXPECT_EQ(gridColumn(cards->StringGrid2, 0), QStringList{"BTC"});
        // Ticking the box lets dust through, so LTC with its 0.0000000000004 joins the list. The
        // name filter is cleared right after, and the one wait below covers the reloads of both
        // changes.
        cards->CheckBox1->setChecked(true);
        cards->Edit1->clear();
        ASSERT_TRUE(settled(cards));
        EXPECT_EQ(gridColumn(cards->StringGrid2, 0), (QStringList{"BTC", "ETH", "LTC"}));
        // A reload keeps the investor's row.
        const bool safeBox = cards->kind == account::Kind::SafeBox;
        // Row 2 is LTC in the list BTC, ETH, LTC just checked. The last row is chosen because a
        // reload that fell back to the first row would then show BTC in the currency line.
        cards->StringGrid2->selectRow(2);
        ASSERT_EQ(cards->Label11->text(), "LTC");
        cards->ShowBalances();
        ASSERT_TRUE(settled(cards));
        EXPECT_EQ(cards->Label11->text(), "LTC");
        // Every balance filtered out: the grid and Withdraw go, the currency
        // line is empty; only the safe box keeps Deposit.
        cards->Edit1->setText(QStringLiteral("zzz"));
        ASSERT_TRUE(settled(cards));
        EXPECT_FALSE(cards->StringGrid2->isVisibleTo(cards->balanceCard));
        EXPECT_FALSE(cards->withdrawCommand->isVisibleTo(cards->balanceCard));
        EXPECT_TRUE(cards->Label11->text().isEmpty());
        EXPECT_EQ(cards->depositCommand->isVisibleTo(cards->balanceCard), safeBox);

        cards->ShowOpenOrders();
        ASSERT_TRUE(settled(cards));
        EXPECT_EQ(cards->ordersGrid->rowCount(), 2);
        // Column 5 holds the filled share: 2.5 / 10 = 25 % and 1 / 3 = 33.33 %. The texts are
        // sorted before the comparison because the order of the rows is not what is tested here.
        QStringList filled = gridColumn(cards->ordersGrid, 5);
        filled.sort();
        EXPECT_EQ(filled, (QStringList{"25 %", "33.33 %"}));
        EXPECT_TRUE(cards->ordersGrid->isColumnHidden(6));
        // Column 6 is hidden but must be filled in each row. An empty text equals QString(), so
        // this catches both an empty cell and a missing item.
        EXPECT_FALSE(gridColumn(cards->ordersGrid, 6).contains(QString()));
        // Cancel without a question: one order fewer.
        cards->ordersGrid->selectRow(0);
        // Works on the selected row, so the selection has to come first. The cancel starts its own
        // reload of the orders, and only after that has ended does the count drop from 2 to 1.
        cards->cancelSelectedOrder();
        ASSERT_TRUE(settled(cards));
        EXPECT_EQ(cards->ordersGrid->rowCount(), 1);
    }
}

// EnableControls() stands in for the connection monitor. A plain re-enabling would open Deposit
// and Withdraw again, so each block loads the balances, calls it, and then checks that the
// refusals still hold.
TEST_F(AccountWindows, RefusalsOfTheCurrencyLineSurviveTheConnectionMonitor) {
    setProductAccessProvider([] { return ProductAccess{false, false}; });
    sf->cards->ShowBalances();
    ASSERT_TRUE(settled(sf->cards));
    sf->EnableControls();
    EXPECT_FALSE(sf->cards->withdrawCommand->isEnabled());
    // An unpaid fee closes only Withdraw in the safe box; Deposit stays open, so the check shows
    // that the two commands are judged separately.
    EXPECT_TRUE(sf->cards->depositCommand->isEnabled());
    EXPECT_TRUE(sf->cards->lastCheck.withdrawReasons.contains("Monthly fee is not paid"));

    setProductAccessProvider([] { return ProductAccess{true, true}; });
    // The list type is spelled out because `sb` and `dd` point to different classes, and a plain
    // braced list of them could not be deduced to one type.
    for (PartnerAccountWindow* w : std::initializer_list<PartnerAccountWindow*>{sb, dd}) {
        w->cards->ShowBalances();
        ASSERT_TRUE(settled(w->cards));
        w->EnableControls();
        EXPECT_FALSE(w->cards->withdrawCommand->isEnabled());
        EXPECT_FALSE(w->cards->depositCommand->isEnabled());
        // With this access the side menu is held closed too, so EnableControls() must leave all of
        // its entries disabled as well.
        EXPECT_TRUE(w->menu.noneEnabled());
    }

    // The swap-balance lock from the toolbar's request keeps Withdraw closed.
    setProductAccessProvider([] { return ProductAccess{false, true}; });
    sbreq::RRequest request;
    // The request carries the investor's own login, so it counts as this investor's request and
    // its control field can lock the window.
    request.from = state.Investor.snapshot()->login;
    request.Account1_L1control = QStringLiteral("x");
    // Captures by reference on purpose: clearing the field further down is seen by the very next
    // call, the way a command sees the present state of the request.
    sb->currentRequest = [&request] { return request; };
    // The same request read with the balances, off the window thread.
    sb->requestRead = [&request] {
        // The inner function owns a copy taken when the hook is called. The part that runs off the
        // window thread therefore never touches the local variable, and what it returns is the
        // request as it was when the read was prepared.
        return std::function<std::optional<sbreq::RRequest>()>([shown = request] { return shown; });
    };
    sb->cards->ShowBalances();
    ASSERT_TRUE(settled(sb->cards));
    sb->EnableControls();
    EXPECT_FALSE(sb->cards->states().withdraw);
    EXPECT_EQ(sb->cards->states().withdrawReason, "You confirmed request. Can not withdraw funds");
    // The window judges by the lock read with the balances; a command asks it
    // again as it acts, and the next balances read brings it.
    request.Account1_L1control.clear();
    // The field is empty by now, yet states() still answers from the lock stored with the last
    // balances. statesNow() with fresh locks already allows the deposit, and states() follows only
    // after the next ShowBalances().
    EXPECT_FALSE(sb->cards->states().deposit);
    EXPECT_TRUE(sb->cards->statesNow(sb->cards->locksNow()).deposit);
    sb->cards->ShowBalances();
    ASSERT_TRUE(settled(sb->cards));
    EXPECT_TRUE(sb->cards->states().deposit);
}

// The timer must be a child named Timer1, because it is looked up by that name and not through the
// member. It runs only while the window is open: show() starts it and close() stops it.
TEST_F(AccountWindows, WithdrawalWindowsFindTheWindowsOwnTimer) {
    for (PartnerAccountWindow* w : std::initializer_list<PartnerAccountWindow*>{sb, dd}) {
        QTimer* t = w->findChild<QTimer*>(QStringLiteral("Timer1"));
        EXPECT_EQ(t, w->Timer1);
        // The interval is in milliseconds, so this is one tick a minute. The tests below call the
        // timer's handler directly instead of waiting for it.
        EXPECT_EQ(t->interval(), 60000);
        w->show();
        EXPECT_TRUE(t->isActive());
        w->close();
        EXPECT_FALSE(t->isActive());
    }
    // The safe box ticks its three boxes at opening and reloads only the
    // active card; the opening starts the balance list on its first row.
    sf->cards->sg2 = 1;
    // The remembered balance row was set to 1 just before, so a current row of 0 after opening
    // proves that the opening resets it and does not merely start from a default.
    sf->show();
    ASSERT_TRUE(settled(sf->cards));
    EXPECT_EQ(sf->cards->StringGrid2->currentRow(), 0);
    EXPECT_TRUE(sf->cards->balancesAuto->isChecked() && sf->cards->depositsAuto->isChecked() &&
                sf->cards->withdrawalsAuto->isChecked());
    EXPECT_TRUE(sf->cards->Timer1->isActive());
    // The frame's outer 1000 x 600 is the least: the inside is never made
    // smaller than the 980 x 557 it opens with.
    sf->resize(500, 300);
    EXPECT_GE(sf->width(), 980);
    EXPECT_GE(sf->height(), 557);
    // Adding the account again under the same key gives it new balances. XRP was not there at
    // opening, so its presence in the grid tells whether a tick has reloaded the balance list.
    ex.addAccount(kSfAccount, kSfAccount + QStringLiteral("-secret"), {{"BTC", "0.3"}, {"XRP", "7"}});
    // With the deposits card in front, the tick must leave the balance list alone, so XRP stays
    // absent although the exchange already has it. Once Card1 is in front again, the same call
    // brings it in.
    sf->CardPanel1->setCurrentWidget(sf->cards->depositsCard);
    testing_support::handled([&] { return sf->cards->Timer1Timer(); });
    ASSERT_TRUE(settled(sf->cards));
    EXPECT_FALSE(gridColumn(sf->cards->StringGrid2, 0).contains("XRP"));
    sf->CardPanel1->setCurrentWidget(sf->Card1);
    testing_support::handled([&] { return sf->cards->Timer1Timer(); });
    ASSERT_TRUE(settled(sf->cards));
    EXPECT_TRUE(gridColumn(sf->cards->StringGrid2, 0).contains("XRP"));
    // The three boxes are one switch of Timer1.
    sf->cards->withdrawalsAuto->setChecked(false);
    EXPECT_FALSE(sf->cards->balancesAuto->isChecked() || sf->cards->depositsAuto->isChecked());
    EXPECT_FALSE(sf->cards->Timer1->isActive());
    // Ticking any one box turns on all three and starts the timer, just as clearing one did the
    // opposite. A different box is used here than above, to show that no single one is the master.
    sf->cards->depositsAuto->setChecked(true);
    EXPECT_TRUE(sf->cards->balancesAuto->isChecked() && sf->cards->Timer1->isActive());
    sf->close();
    // Closing stops the timer and clears the boxes together, so they never claim an automatic
    // reload that is no longer running.
    EXPECT_FALSE(sf->cards->Timer1->isActive());
    EXPECT_FALSE(sf->cards->balancesAuto->isChecked());
}

// The closed and the open list each remember their own row, in `sg1` and `sg3`. The test gives
// them different rows, 2 and 1, so that one list using the other's memory would be noticed.
TEST_F(AccountWindows, SafeBoxTimerKeepsTheRowSelectedInEachList) {
    for (int i = 1; i <= 3; ++i) {
        // The BTC deposits land in the closed list and the XRP ones in the open list, three in
        // each. The amounts 1, 2 and 3 make each row's text different, which the comparison by row
        // text further down relies on.
        ex.exchange().addDeposit(kSfAccount, QStringLiteral("BTC"), Decimal(i), true, 6, QDateTime());
        ex.exchange().addDeposit(kSfAccount, QStringLiteral("XRP"), Decimal(i), false, 1, QDateTime());
    }
    auto* cards = sf->cards;
    testing_support::handled([&] { return sf->Label12Click(); });
    ASSERT_TRUE(settled(cards));
    ASSERT_EQ(cards->closedDepositsGrid->rowCount(), 3);
    ASSERT_EQ(cards->openDepositsGrid->rowCount(), 3);
    // The investor's picks: a row picture in the closed list, a click in the open one.
    cards->closedDepositsGrid->selectRow(1);
    auto* next = sf->findChild<platform::ClickLabel*>(QStringLiteral("ClosedDepositsNext"));
    ASSERT_NE(next, nullptr);
    // Next moves on from the selected row 1 to row 2, and `sg1` has to follow. Selection through
    // the row pictures must be remembered just like a click in the grid.
    next->clicked();
    cards->openDepositsGrid->setCurrentCell(1, 0);
    EXPECT_EQ(cards->sg1, 2);
    EXPECT_EQ(cards->sg3, 1);
    cards->depositsAuto->setChecked(true);
    // Each tick reloads the lists and selects every list's own remembered row again.
    for (int tick = 0; tick < 2; ++tick) {
        // Two ticks are run because the first could restore the rows and still spoil what is
        // remembered; the second would then select the wrong ones.
        testing_support::handled([&] { return cards->Timer1Timer(); });
        ASSERT_TRUE(settled(cards));
        EXPECT_EQ(cards->closedDepositsGrid->currentRow(), 2);
        EXPECT_EQ(cards->openDepositsGrid->currentRow(), 1);
        EXPECT_EQ(cards->sg1, 2);
        EXPECT_EQ(cards->sg3, 1);
    }
    // A new deposit in each list: each keeps the deposit selected, wherever its row is now.
    const auto rowText = [](const QTableWidget* grid, int row) {
        // Joins all cells of a row, so a deposit is recognised by its whole content and not by its
        // position, which may change when a new one is added.
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c) cells << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
        return cells.join(QLatin1Char('|'));
    };
    const QString closedSelected = rowText(cards->closedDepositsGrid, 2);
    const QString openSelected = rowText(cards->openDepositsGrid, 1);
    // The amount 7 occurs nowhere else, so the new rows cannot be mistaken for the selected ones.
    // The row count of 4 checked after the tick makes sure the reload really brought them in
    // before the selections are compared.
    ex.exchange().addDeposit(kSfAccount, QStringLiteral("BTC"), Decimal(7), true, 6, QDateTime());
    ex.exchange().addDeposit(kSfAccount, QStringLiteral("XRP"), Decimal(7), false, 1, QDateTime());
    testing_support::handled([&] { return cards->Timer1Timer(); });
    ASSERT_TRUE(settled(cards));
    ASSERT_EQ(cards->closedDepositsGrid->rowCount(), 4);
    EXPECT_EQ(rowText(cards->closedDepositsGrid, cards->closedDepositsGrid->currentRow()), closedSelected);
    EXPECT_EQ(rowText(cards->openDepositsGrid, cards->openDepositsGrid->currentRow()), openSelected);
}

// The busy window is handed to the card through a hook, so the test can count how often it is
// asked for and look at the same window afterwards.
TEST_F(AccountWindows, GenerateNewShowsTheBusyWindowWhileTheExchangeMakesTheAddress) {
    auto* crypto = sb->findChild<account::CryptoCard*>(QStringLiteral("CryptoCard"));
    ASSERT_NE(crypto, nullptr);
    auto* busy = forms.get<TForm58>();
    ASSERT_NE(busy, nullptr);
    int asked = 0;
    sb->cards->hooks.busyWindow = [&asked, busy] {
        ++asked;
        return busy;
    };
    crypto->setCoins(coinsRead(account::Kind::SwapBalance, {QStringLiteral("BTC")}, true));
    const QString before = crypto->Memo2->toPlainText();
    testing_support::handled([&] { return crypto->Label39Click(); });
    // Exactly one request for the busy window per command. A second one would mean the window is
    // fetched again while the first is still in use.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(busy->isVisible());  // closed again when the address is shown
    EXPECT_FALSE(crypto->Memo2->toPlainText().isEmpty());
    // The field could already have held an address before the command, so being filled is not
    // enough; it must differ from what was there.
    EXPECT_NE(crypto->Memo2->toPlainText(), before);
}

TEST_F(AccountWindows, CryptoCardListsTheQualifyingCoinsAndShowsTheTag) {
    // The address is added before any read of the card, since the card shows what its last read
    // holds and does not ask the exchange again when another coin is chosen.
    ex.exchange().addAddress(kDdAccount, QStringLiteral("XRP"), QStringLiteral("rDdTestAddress0001"), QStringLiteral("4113"));
    auto* crypto = dd->findChild<account::CryptoCard*>(QStringLiteral("CryptoCard"));
    ASSERT_NE(crypto, nullptr);
    const int before = testing_support::fakes().dialogs.messages().size();
    // The currency-list worker: "BTC", then the base of every cached market
    // quoted in BTC and open for deposits and withdrawals, in cache order.
    QStringList expected{"BTC"};
    int leftOut = 0;
    for (const RDBMarket& m : *state.DBMarketList.snapshot()) {
        if (m.c3 == QLatin1String("BTC") && m.c10 == state.sc.snapshot()->TR) expected << m.c2;
        else ++leftOut;
    }
    // These two guards keep the comparison meaningful: "BTC" plus at least two markets must
    // qualify, so that their order counts, and at least one market must be left out, so that the
    // filter has something to do.
    ASSERT_GT(expected.size(), 2);
    ASSERT_GT(leftOut, 0);
    dd->cards->hooks.database = &database;  // the worker's guard
    crypto->Print_Currencies();
    ASSERT_TRUE(waitUntil([&] { return crypto->ComboBox1->count() > 0 && state.PocetVlaken.load() == 0; }));
    QStringList offered;
    for (int i = 0; i < crypto->ComboBox1->count(); ++i) offered << crypto->ComboBox1->itemText(i);
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(crypto->Label37->text(), "BTC");
    // Without a qualifying market: the message and "BTC" alone.
    crypto->setCoins(coinsRead(account::Kind::DepositDistribution, {QStringLiteral("BTC")}, false));
    EXPECT_EQ(crypto->ComboBox1->count(), 1);
    const auto shown = testing_support::fakes().dialogs.messages();
    // Proves that a new message has come since the start of the test, and also keeps last() from
    // being called on an empty list.
    ASSERT_GT(shown.size(), before);
    EXPECT_EQ(shown.last().text, account::kNoCurrencyDetails);
    // A tagged coin shows its tag row and the notice, from the addresses the
    // card's read holds.
    crypto->setCoins(coinsRead(account::Kind::DepositDistribution, {QStringLiteral("BTC"), QStringLiteral("XRP")}, true));
    // Index 1 is XRP in the two coins just set. The change handler is then called directly, so its
    // result is there before the checks.
    crypto->ComboBox1->setCurrentIndex(1);
    testing_support::handled([&] { return crypto->ComboBox1Change(); });
    EXPECT_EQ(crypto->Memo2->toPlainText(), "rDdTestAddress0001");
    EXPECT_EQ(crypto->Memo3->toPlainText(), "4113");
    EXPECT_TRUE(crypto->tagRow->isVisibleTo(crypto->card));
    EXPECT_EQ(testing_support::fakes().dialogs.messages().last().text, account::kTagNotice);
    EXPECT_TRUE(crypto->Label46->text().contains("other than XRP"));
    // Each copy shows its own copied mark and hides the other; another coin hides both.
    crypto->copyAddress->click();
    // Compares the clipboard itself and not only the copied mark, since the mark could appear
    // while the other field's text was copied.
    EXPECT_EQ(QApplication::clipboard()->text(), "rDdTestAddress0001");
    EXPECT_FALSE(crypto->copiedAddress->isHidden());
    EXPECT_TRUE(crypto->copiedTag->isHidden());
    crypto->copyTag->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "4113");
    EXPECT_TRUE(crypto->copiedAddress->isHidden());
    EXPECT_FALSE(crypto->copiedTag->isHidden());
    // Addresses the exchange does not give: no address, and the field says
    // it could not be read rather than that there is none.
    EXPECT_TRUE(crypto->Memo2->placeholderText().isEmpty());
    {
        testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
        // Only GET requests for the addresses fail, so the currency list still loads and the card
        // has to deal with coins it can offer but whose addresses it could not read.
        fails.method = "GET";
        ex.setTrap(ex.path(QStringLiteral("addresses")), fails);
        // The list is emptied first because the wait below looks for a filled one; with the old
        // entries left in, that half of the condition would hold before the new read had ended.
        crypto->ComboBox1->clear();
        crypto->Print_Currencies();
        ASSERT_TRUE(waitUntil([&] { return crypto->ComboBox1->count() > 0 && state.PocetVlaken.load() == 0; }));
        EXPECT_TRUE(crypto->Memo2->toPlainText().isEmpty());
        EXPECT_EQ(crypto->Memo2->placeholderText(), account::kAddressNotRead);
        EXPECT_FALSE(crypto->copyAddress->isVisibleTo(crypto->card));
        ex.clearTraps();
        crypto->setCoins(coinsRead(account::Kind::DepositDistribution, {QStringLiteral("BTC"), QStringLiteral("XRP")}, true));
        crypto->ComboBox1->setCurrentIndex(1);
        testing_support::handled([&] { return crypto->ComboBox1Change(); });
        EXPECT_EQ(crypto->Memo2->toPlainText(), "rDdTestAddress0001");
        // The hint about the failed read must go away with the next good one, or a coin that
        // merely has no address would look like one that could not be read.
        EXPECT_TRUE(crypto->Memo2->placeholderText().isEmpty());
    }
    // ZZZ has no address on the account although the read itself succeeded. The address field
    // stays empty, and the copy button goes with it.
    crypto->setCoins(coinsRead(account::Kind::DepositDistribution, {QStringLiteral("ZZZ")}, true));
    EXPECT_TRUE(crypto->copiedTag->isHidden());
    EXPECT_TRUE(crypto->Memo2->toPlainText().isEmpty());
    EXPECT_FALSE(crypto->copyAddress->isVisibleTo(crypto->card));  // nothing to copy
}

// Each case runs one command and compares the whole log, so a missing sentence fails and so does
// an extra one. The safe-box cases expect an empty log, which fixes that these commands write
// nothing there.
TEST_F(AccountWindows, CommandsLogTheirSentencesWhereTheyRun) {
    setProductAccessProvider([] { return ProductAccess{false, true}; });
    auto crypto = [](QWidget* w) { return w->findChild<account::CryptoCard*>(QStringLiteral("CryptoCard")); };
    // An ASSERT inside this lambda leaves only the lambda. A control that is not found is reported
    // with its name, and the case then fails at the log comparison too, if it expected a sentence.
    auto click = [](QWidget* w, const char* name) {
        auto* l = w->findChild<platform::ClickLabel*>(QString::fromLatin1(name));
        ASSERT_NE(l, nullptr) << name;
        l->click();
    };
    // The orders must be loaded before a row can be selected, hence the wait between the two. The
    // click goes through the window's control, not through cancelSelectedOrder() directly, because
    // the sentence belongs to the command.
    auto cancelFirstOrder = [&click](QWidget* w, account::AccountCards* cards) {
        cards->ShowOpenOrders();
        ASSERT_TRUE(settled(cards));
        cards->ordersGrid->selectRow(0);
        click(w, "CancelOrder");
    };
    struct Case {
        const char* name;
        std::function<void()> run;
        QStringList logs;
    };
    const QList<Case> cases{
        {"sb opening", [&] { sb->show(); }, {"Swap balance my account window opened"}},
        {"dd opening", [&] { dd->show(); }, {"Deposit distribution window opened"}},
        {"sb orders refresh", [&] { click(sb, "OrdersRefresh"); }, {"Swap balance - Open orders - Refresh command"}},
        {"sb deposits refresh", [&] { click(sb, "DepositsRefresh"); }, {"Swap balance - Open deposits - Refresh command"}},
        {"sb withdrawals refresh", [&] { click(sb, "WithdrawalsRefresh"); },
         {"Swap balance - Open withdrawals - Refresh command"}},
        {"dd orders refresh", [&] { click(dd, "OrdersRefresh"); }, {"Deposit distribution - Open orders - Refresh command"}},
        {"dd deposits refresh", [&] { click(dd, "DepositsRefresh"); }, {"Deposit distribution - Deposit - Refresh command"}},
        {"dd withdrawals refresh", [&] { click(dd, "WithdrawalsRefresh"); },
         {"Deposit distribution - Withdrawals - Refresh command"}},
        {"sf refreshes log nothing", [&] {
             click(sf, "DepositsRefresh");
             click(sf, "WithdrawalsRefresh");
         }, {}},
        {"sb cancel order", [&] { cancelFirstOrder(sb, sb->cards); },
         {"Swap balance - Open orders - Cancel selected open order command"}},
        {"dd cancel order", [&] { cancelFirstOrder(dd, dd->cards); },
         {"Deposit distribution - Open orders - Cancel selected open order command"}},
        {"sb show all addresses", [&] { crypto(sb)->showAll->click(); },
         {"Swap balance - Crypto deposit - Show all addresses command"}},
        {"dd show all addresses", [&] { crypto(dd)->showAll->click(); },
         {"Deposit distribution - Crypto deposit - Show all addresses command"}},
        {"sf show all addresses", [&] { crypto(sf)->showAll->click(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case. The two opening cases leave their windows shown until the end
        // of the test, so the later clicks act on open windows.
        logged.clear();
        c.run();
        ASSERT_TRUE(settled(sf->cards));
        EXPECT_EQ(logged, c.logs);
    }
    sb->close();
    dd->close();
}

// The accounts differ in when they log. The swap balance writes its sentence before it checks
// anything, so even a refused command leaves a line; the deposit distribution writes only after
// verification has passed. The expected logs and messages together fix that order.
TEST_F(AccountWindows, DepositAndWithdrawLogAndRefuseInTheirOrder) {
    setProductAccessProvider([] { return ProductAccess{false, true}; });
    // The deposit refusal ends without a full stop and the withdrawal refusal has one, so the
    // withdraw cases append it. The texts are compared whole, and the dot counts.
    const QString notVerified = QStringLiteral("Your account is not verificated. Can not continue");
    const QString sbDeposit = QStringLiteral("Swap balance - Balance - Deposit command");
    const QString sbWithdraw = QStringLiteral("Swap balance - Balance - Withdraw command");
    struct Case {
        const char* name;
        account::AccountCards* cards;
        bool deposit;  // else Withdraw
        std::function<void(RInvestor&)> change;
        QStringList logs;
        QString message;
        QStringList opened;
    };
    // Investor flags are stored enciphered, so the record needs the enciphered word and not a
    // plain "false".
    const QString unverified = Encipher(QStringLiteral("false"));
    const QList<Case> cases{
        {"sb deposit, unverified: logged first", sb->cards, true, [&](RInvestor& r) { r.IsVerified = unverified; },
         {sbDeposit}, notVerified, {}},
        {"dd deposit, unverified: not logged", dd->cards, true, [&](RInvestor& r) { r.IsVerified = unverified; }, {},
         notVerified, {}},
        {"sb deposit of a coin without the account's pair", sb->cards, true,
         [](RInvestor& r) { r.AK_SB_ReadTrade.clear(); }, {sbDeposit},
         QStringLiteral("Try again later. Product configuration is not complete"), {}},
        {"dd deposit of a coin", dd->cards, true, [](RInvestor&) {},
         {"Deposit distribution - Balance - Deposit command"}, {}, {"DD BTC"}},
        {"sf deposit logs nothing", sf->cards, true, [](RInvestor&) {}, {}, {}, {"SF BTC"}},
        {"sb withdraw, unverified: logged first", sb->cards, false, [&](RInvestor& r) { r.IsVerified = unverified; },
         {sbWithdraw}, notVerified + QLatin1Char('.'), {}},
        {"dd withdraw, unverified: not logged", dd->cards, false, [&](RInvestor& r) { r.IsVerified = unverified; }, {},
         notVerified + QLatin1Char('.'), {}},
    };
    // A full copy, put back before every case and once at the end, so that a cleared key or an
    // unverified flag does not reach the next case.
    const RInvestor before = *state.Investor.snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.Investor.replace(before);
        QStringList opened;
        c.cards->hooks.openCryptoDeposit = [&opened](const QString& priznak, const QString& coin) {
            opened << priznak + QLatin1Char(' ') + coin;
        };
        // The balances are loaded while the record is still intact, and the case's change is
        // applied only afterwards. One case clears the swap balance's read key, and with that done
        // first there would be no BTC row to act on.
        c.cards->ShowBalances();
        ASSERT_TRUE(settled(c.cards));
        ASSERT_EQ(c.cards->Label11->text(), "BTC");
        state.Investor.update(c.change);
        logged.clear();
        // Emptied together with the log just before the command, so what loading the balances may
        // have written or shown does not count.
        testing_support::fakes().dialogs.clear();
        if (c.deposit) account::depositCommand(*c.cards);
        else account::withdrawCommand(*c.cards);
        EXPECT_EQ(logged, c.logs);
        // An empty `message` in the table means that no dialog at all may appear, not a dialog
        // with empty text.
        EXPECT_EQ(testing_support::fakes().dialogs.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(opened, c.opened);
    }
    state.Investor.replace(before);
}

TEST_F(AccountWindows, OverlappingSafeBoxReloadsNeverMixRows) {
    // The coins are chosen so that each passing filter would leave a visible trace: "b" finds BTC,
    // "e" finds ETH and "l" finds LTC. Only the last text, "xr", gives XRP alone, so a late older
    // reload would show up as a wrong or extra row.
    ex.addAccount(kSfAccount, kSfAccount + QStringLiteral("-secret"),
                  {{"BTC", "0.3"}, {"ETH", "1"}, {"XRP", "80"}, {"LTC", "2"}, {"ADA", "9"}});
    auto* cards = sf->cards;
    // Every keystroke starts a reload; only the newest started one writes its rows.
    for (const char* text : {"b", "e", "x", "l", "xr"}) cards->Edit1->setText(QString::fromLatin1(text));
    ASSERT_TRUE(settled(cards));
    EXPECT_EQ(gridColumn(cards->StringGrid2, 0), QStringList{"XRP"});
    // The deposit and withdrawal lists: the closed list and its navigation, the open ones.
    ex.exchange().addDeposit(kSfAccount, QStringLiteral("BTC"), Decimal(1), true, 6, QDateTime());
    ex.exchange().addDeposit(kSfAccount, QStringLiteral("XRP"), Decimal(5), false, 1, QDateTime());
    // The last argument, "12", is what column 5 of the open withdrawals is expected to show
    // further down.
    ex.exchange().addWithdrawal(kSfAccount, QStringLiteral("XRP"), Decimal(3), QStringLiteral("rOut"),
                                QStringLiteral("PENDING"), QStringLiteral("12"));
    testing_support::handled([&] { return sf->Label12Click(); });
    // Started without waiting for the deposits to finish, so the reloads of the two cards overlap
    // and a row written to the wrong list would show in the columns checked below.
    testing_support::handled([&] { return sf->Label13Click(); });
    ASSERT_TRUE(settled(cards));
    EXPECT_EQ(gridColumn(cards->closedDepositsGrid, 2), QStringList{"BTC"});
    EXPECT_EQ(cards->closedDepositsGrid->columnCount(), 6);
    EXPECT_TRUE(cards->closedDepositsNavigation->isVisibleTo(cards->depositsCard));
    EXPECT_EQ(gridColumn(cards->openDepositsGrid, 1), QStringList{"XRP"});
    EXPECT_EQ(gridColumn(cards->openWithdrawalsGrid, 5), QStringList{"12"});
    EXPECT_TRUE(cards->openWithdrawalsGrid->isColumnHidden(0));  // "completed at" is not shown
    EXPECT_FALSE(cards->closedWithdrawalsGrid->isVisibleTo(cards->withdrawalsCard));  // none closed
    EXPECT_FALSE(cards->closedWithdrawalsTitle->isVisibleTo(cards->withdrawalsCard));
}

// Goes through the refusals before the success for each account: no address, then an address, then
// an address read that fails. The first and the last both open nothing and differ only in the
// message, so the message is what has to be checked.
TEST_F(AccountWindows, DepositReferencesNameTheAccountAndTheBankCurrency) {
    struct Case {
        const char* name;
        account::AccountCards* cards;
        QString key, prefix;
    };
    const QList<Case> cases{{"safe box", sf->cards, kSfAccount, "SF_"},
                            {"swap balance", sb->cards, kSbAccount, "SB_"},
                            {"deposit distribution", dd->cards, kDdAccount, "DD_"}};
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ex.addAccount(c.key, c.key + QStringLiteral("-secret"), {{"BTC", "0.3"}, {"USD", "40"}});
        QStringList opened;
        c.cards->hooks.openFiatDeposit = [&opened](const QString& priznak, const QString& currency,
                                                   const QString& reference) {
            // The reference is handed over enciphered, so it is deciphered here to compare it as
            // readable text.
            opened << priznak + QLatin1Char(' ') + currency + QLatin1Char(' ') + Decipher(reference);
        };
        c.cards->ShowBalances();
        ASSERT_TRUE(settled(c.cards));
        // Row 1 is USD because the account holds BTC and USD. It is a bank currency, so the
        // command goes to the fiat hook and not to the crypto one.
        c.cards->StringGrid2->selectRow(1);
        ASSERT_EQ(c.cards->Label11->text(), "USD");
        c.cards->lastCheck = {};  // the row's own rules are the currency check's table
        c.cards->refreshCommands();
        // Without a deposit address of the bank currency: no reference, the message.
        account::depositCommand(*c.cards);
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(testing_support::fakes().dialogs.messages().last().text, account::kNoAddress);
        // A USD row of an EUR investor: the reference names EUR and its address.
        const QString address = QStringLiteral("QMEUR") + c.key;
        ex.exchange().addAddress(c.key, QStringLiteral("EUR"), address);
        account::depositCommand(*c.cards);
        QString priznak = c.prefix;
        // Drops the underscore, "SF_" to "SF", because the hook gets the bare mark while the
        // reference starts with the full prefix. For the safe box the whole line is "SF USD
        // SF_demo_EUR_QMEURsf-acc-5".
        priznak.chop(1);
        EXPECT_EQ(opened, QStringList{priznak + " USD " + c.prefix + "demo_EUR_" + address});
        // Addresses the exchange does not give are no account without one: no
        // reference, and the investor reads why.
        opened.clear();
        ex.setTrap(ex.path(QStringLiteral("addresses")), fails);
        account::depositCommand(*c.cards);
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(testing_support::fakes().dialogs.messages().last().text, account::kAddressNotRead);
        // The trap has to go before the next account's turn, or its first step would report a
        // failed read instead of a missing address.
        ex.clearTraps();
    }
    // The EUR cards show the same reference with the bank data; none when the
    // addresses cannot be read.
    state.Options.update([](ROptions& o) {
        o.EUR_IBAN = Encipher(QStringLiteral("AT00 1234"));
        o.C_Name = Encipher(QStringLiteral("Quillmont Ltd"));
    });
    // The card shows at once (a card change reads nothing); its reference
    // comes with the addresses' read.
    ex.setTrap(ex.path(QStringLiteral("addresses")), fails);
    testing_support::handled([&] { return sf->Label69Click(); });
    EXPECT_EQ(sf->CardPanel1->currentWidget(), sf->eur->card);
    // The card's reference is loaded by a window read of its own, so this wait is used here and
    // not settled().
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_TRUE(sf->eur->Memo1->toPlainText().isEmpty());
    EXPECT_EQ(sf->eur->Memo1->placeholderText(), account::kAddressNotRead);
    EXPECT_FALSE(sf->eur->Image28->isVisibleTo(sf->eur->card));  // no message to copy
    ex.clearTraps();
    testing_support::handled([&] { return sf->Label69Click(); });
    EXPECT_EQ(sf->CardPanel1->currentWidget(), sf->eur->card);
    EXPECT_EQ(sf->eur->Label25->text(), "AT00 1234");
    EXPECT_EQ(sf->eur->Edit2->text(), "Quillmont Ltd");
    ASSERT_TRUE(testing_support::waitForWindowReads());
    // The message field holds the reference in its enciphered form, and that is the text the
    // investor copies. The deciphered value must match the one the deposit command hands over for
    // the same account.
    EXPECT_EQ(Decipher(sf->eur->Memo1->toPlainText()), "SF_demo_EUR_QMEUR" + kSfAccount);
    EXPECT_TRUE(sf->eur->Image28->isVisibleTo(sf->eur->card));
    dd->cards->ShowBalances();  // the locks the card is judged by come with the balances
    ASSERT_TRUE(settled(dd->cards));
    testing_support::handled([&] { return dd->Label69Click(); });
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(Decipher(dd->eur->Memo1->toPlainText()), "DD_demo_EUR_QMEUR" + kDdAccount);
    // Refusals come first, in order.
    setInvestor([](RInvestor& r) { r.CanFIATDeposit = Encipher(QStringLiteral("false")); });
    // The swap balance is used because its EUR card has not been opened yet in this test, so a
    // current card other than the EUR card means that the refusal stopped the change.
    testing_support::handled([&] { return sb->Label69Click(); });
    EXPECT_EQ(testing_support::fakes().dialogs.messages().last().text, account::kFiatNotAllowed);
    EXPECT_NE(sb->CardPanel1->currentWidget(), sb->eur->card);
}

// The pending request blocks by coin and not by account: BTC is refused while ETH, in the same
// account, goes through.
TEST_F(AccountWindows, WithdrawRefusesASecondPendingRequestInTheSameCoin) {
    // The seeded demo has a pending safe-box request of BTC.
    ex.addAccount(kSfAccount, kSfAccount + QStringLiteral("-secret"), {{"BTC", "0.3"}, {"ETH", "2"}});
    QStringList started;
    sf->cards->hooks.database = &database;
    // Records the coin instead of starting a withdrawal. `started` is not cleared in between, so
    // "ETH" alone at the end shows that neither the first nor the last command got this far.
    sf->cards->hooks.startWithdrawal = [&started](const QString& coin) { started << coin; };
    sf->cards->ShowBalances();
    ASSERT_TRUE(settled(sf->cards));
    ASSERT_EQ(sf->cards->Label11->text(), "BTC");
    account::withdrawCommand(*sf->cards);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(testing_support::fakes().dialogs.messages().last().text.startsWith(
        "There is another Your pending cryptocurrency withdrawal request"));
    sf->cards->StringGrid2->selectRow(1);
    ASSERT_EQ(sf->cards->Label11->text(), "ETH");
    account::withdrawCommand(*sf->cards);
    EXPECT_EQ(started, QStringList{"ETH"});
    // An unpaid fee still refuses after the connection monitor re-enabled the controls.
    setProductAccessProvider([] { return ProductAccess{false, false}; });
    // Judges the selected row again under the new access, since the earlier check was made while
    // the fee counted as paid.
    testing_support::handled([&] { return sf->cards->StringGrid2Click(); });
    sf->EnableControls();
    account::withdrawCommand(*sf->cards);
    EXPECT_EQ(started, QStringList{"ETH"});
    EXPECT_EQ(testing_support::fakes().dialogs.messages().last().text, "Monthly fee is not paid");
    EXPECT_FALSE(sf->Image39->isHidden());
}

// Needs no fixture: the widths are computed from the kind of grid and its pixel width alone, with
// no window or account behind them.
TEST(AccountLayout, ColumnProportionsOfTheGrids) {
    using account::SafeBoxGrid;
    EXPECT_EQ(account::safeBoxColumnWidths(SafeBoxGrid::Balances, 900), (QList<int>{300, 300, 300}));
    EXPECT_EQ(account::safeBoxColumnWidths(SafeBoxGrid::OpenDeposits, 720), (QList<int>{140, 140, 140, 140, 140}));
    // Each width is rounded by itself, so the sum need not match the grid: these six add up to
    // 1002 in a grid of 1000.
    EXPECT_EQ(account::safeBoxColumnWidths(SafeBoxGrid::ClosedDeposits, 1000),
              (QList<int>{207, 207, 127, 167, 127, 167}));
    // The hidden columns: status of the closed, "completed at" of the open withdrawals.
    EXPECT_EQ(account::safeBoxColumnWidths(SafeBoxGrid::ClosedWithdrawals, 1000).value(3), 0);
    // The fourth column is the rounding case: 0.0865 x 1000 = 86.5 goes to the even 86, where
    // rounding halves up would give 87.
    EXPECT_EQ(account::safeBoxColumnWidths(SafeBoxGrid::OpenWithdrawals, 1000),
              (QList<int>{0, 167, 167, 86, 413, 167}));
    // Halves round to even: 0.0865 x 200 = 17.3, 0.1666 x 3 = 0.4998.
    EXPECT_EQ(account::safeBoxColumnWidths(SafeBoxGrid::OpenWithdrawals, 200).value(3), 17);
    // The swap-balance and deposit-distribution grids share their width less 15 pixels.
    using account::AccountGrid;
    using account::Kind;
    struct Case {
        Kind kind;
        AccountGrid grid;
        int width;
        QList<int> widths;
    };
    // Worked from the widths: 915 - 15 = 900 is split into three times 300, and 1015 - 15 = 1000
    // makes each width read as thousandths. A width of 10 leaves -5, and every column is then held
    // at 1 pixel. A grid that the account does not have gives an empty list, and the last order
    // column gets 0.
    const QList<Case> cases{
        {Kind::SwapBalance, AccountGrid::Balances, 915, {300, 300, 300}},
        {Kind::SwapBalance, AccountGrid::OpenDeposits, 1015, {250, 250, 250, 250}},
        {Kind::SwapBalance, AccountGrid::OpenWithdrawals, 1015, {200, 150, 150, 400, 100}},
        {Kind::SwapBalance, AccountGrid::Orders, 1015, {166, 166, 166, 166, 166, 166, 0}},
        {Kind::SwapBalance, AccountGrid::ClosedDeposits, 1015, {}},  // the swap balance lists no closed ones
        {Kind::DepositDistribution, AccountGrid::Balances, 10, {1, 1, 1}},  // never hidden by a narrow grid
        {Kind::DepositDistribution, AccountGrid::ClosedDeposits, 1015, {250, 250, 250, 250}},
        {Kind::DepositDistribution, AccountGrid::OpenDeposits, 1015, {200, 200, 200, 200, 200}},
        {Kind::DepositDistribution, AccountGrid::ClosedWithdrawals, 1015, {166, 166, 166, 106, 226, 166}},
        {Kind::DepositDistribution, AccountGrid::OpenWithdrawals, 1015, {0, 200, 200, 100, 300, 200}},
        // 0.166 x 515 = 85.49 and 0.106 x 515 = 54.59: to the nearest pixel.
        {Kind::DepositDistribution, AccountGrid::ClosedWithdrawals, 530, {85, 85, 85, 55, 116, 85}},
        {Kind::DepositDistribution, AccountGrid::Orders, 530, {85, 85, 85, 85, 85, 85, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(account::partnerColumnWidths(c.kind, c.grid, c.width), c.widths);
    }
}
