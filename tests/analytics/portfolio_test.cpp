// The floating portfolio pie (TForm146): which accounts count, the pie and
// its title, and the window against the sandbox exchange and the seeded demo
// investor with shortened loop periods.
#include "analytics/portfolio_window.h"
#include "platform/read_state.h"
#include "analytics/recommended_currencies_window.h"
#include "analytics/screen_layout_toolbar_window.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "platform/config.h"
#include "shell/product_states.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QSqlQuery>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace portfolio_test {

using overview::ValueStatus;

Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

TEST(PortfolioPie, TitleIsTheSumOfTheSlicesAndAnUnreadAccountKeepsTheChart) {
    overview::OverviewValues v;
    const struct { ValueStatus status; const char* value; } accounts[] = {
        {ValueStatus::UnsupportedCurrency, "0"},   // automated trading, bank currency not USD/EUR
        {ValueStatus::Valued, "10529.7"},
        {ValueStatus::Valued, "0"},                 // holds only the credit token
        {ValueStatus::Inactive, "0"},
        {ValueStatus::NoKeysYet, "0"},
        {ValueStatus::Valued, "1875.5"},
        {ValueStatus::Valued, "8981.96"},
    };
    for (int i = 0; i < 7; ++i) v.accounts[size_t(i)] = {i + 1, accounts[i].status, D(accounts[i].value)};
    const auto pie = portfolio::PieOf(v, "EUR");
    ASSERT_TRUE(pie);
    ASSERT_EQ(pie->values.size(), 7);
    EXPECT_EQ(pie->labels.first(), "Automated trading");
    EXPECT_EQ(pie->labels.last(), "Consumer account");
    EXPECT_EQ(pie->total, D("21387.16"));
    EXPECT_EQ(pie->title, "Total 21387.16 EUR");
    EXPECT_EQ(portfolio::HoverLine("Free trading", D("81260.5"), "EUR"), "Free trading : " + FloatToStr(D("81260.5")) + " EUR");

    // An active account whose balances could not be read: no pie (not a total that is too small).
    v.accounts[2].status = ValueStatus::Unavailable;
    EXPECT_FALSE(portfolio::PieOf(v, "EUR"));
}

class Portfolio : public testing_support::SandboxSuite {
protected:
    void SetUp() override {
        sandbox->reset();
        fixture = std::make_unique<testing_support::TestDatabase>();
        testing_support::addDemoSandboxAccounts(*sandbox);
        sandbox->addAccount("credit-only", "credit-secret", {{"BTXCRD", "1000"}});
        testing_support::configureSandboxClient(*sandbox, *fixture);
        ASSERT_TRUE(fixture->connectClient(database, state));

        auto demo = investor::loadInvestor(database.CON_4, investor::loginKey("demo"));
        ASSERT_TRUE(demo);
        testing_support::wrapDemoSandboxPairs(*demo);
        // Every product requested, the safe box opened with its password and its fee paid.
        const QString tr = state.sc.snapshot()->TR;
        for (products::Product p : products::kAllProducts)
            if (Decipher((*demo).*products::stateField(p)).isEmpty()) (*demo).*products::stateField(p) = Encipher("requested");
        demo->IsVerified = tr;
        demo->Is_SF_Open = tr;
        demo->SafeBoxActivated = Encipher("true");
        state.Investor.replace(*demo);
        ASSERT_EQ(Decipher(demo->BankCurrency), "EUR");
        ASSERT_TRUE(investor::monthlyFeePaid(*demo));

        ex().setTicker("BTC-EUR", D("80000"), D("80000"), D("80100"));
        ex().setTicker("ETH-BTC", D("0.05"), D("0.05"), D("0.051"));
        ex().setTicker("LTC-BTC", D("0.001"), D("0.001"), D("0.0011"));
        ex().setTicker("ADA-BTC", D("0.00001"), D("0.00001"), D("0.000011"));
        ex().setTicker("USD-EUR", D("0.9"), D("0.9"), D("0.91"));

        // The service's wallet rows of the automated-trading account.
        const QString owner = investor::investorKey(*demo);
        {
            QSqlQuery clear(fixture->open());
            ASSERT_TRUE(clear.exec(QStringLiteral("delete from %1").arg(state.DB.Wallets)));
        }
        for (const auto& [coin, amount] : {std::pair{"BTC", "0.5"}, std::pair{"ETH", "2"}})
            db::InsertRow(database.CON_4, state.DB.Wallets, {{"c3", Encipher(coin)}, {"c5", Encipher(amount)}, {"c9", owner}});
    }
    void TearDown() override {
        FloatingWindow::SetPeriods(5000, 60000, 3600000);
        // One-off passes end their bookkeeping on the program state after the
        // window has let them go: the state outlives them.
        testing_support::waitUntil([&] { return state.PocetVlaken.load() == 0; });
        workers::SetTiming({});
        testing_support::fakes().internet.setOnline(true);
        database.releaseConnections();
        fixture.reset();
    }
    static sandbox::Exchange& ex() { return sandbox->exchange(); }
    static QList<Decimal> slices(const TForm146& w) {
        QList<Decimal> out;
        for (QPieSlice* s : w.Series1->slices()) out << *Decimal::parse(QString::number(s->value(), 'f', 2));
        return out;
    }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
};

TEST_F(Portfolio, AccountsCountFromTheProductStatesTheHubKeeps) {
    const QString tr = state.sc.snapshot()->TR;
    RInvestor investor = *state.Investor.snapshot();
    auto active = [&] { return portfolio::ActiveAccounts(investor, tr, QString()); };
    for (bool a : active()) EXPECT_TRUE(a);
    // Never requested: the overview's "not active" marker, the account counts 0.
    investor.*products::stateField(products::Product::FT) = QString();
    EXPECT_FALSE(active()[overview::FreeTrading - 1]);
    EXPECT_TRUE(active()[overview::ConsumerAccount - 1]);
    // The safe box only while offered: logged in without its password, it does not count.
    investor.Is_SF_Open = Encipher("false");
    EXPECT_FALSE(active()[overview::SafeBox - 1]);
}

TEST_F(Portfolio, PieOfTheSevenAccountsInTheBankCurrencyRefreshesAndStopsWhenClosed) {
    workers::SetTiming({5, 20, 5});
    FloatingWindow::SetPeriods(20, 40, 20);
    // The free-trading account holds only the exchange's credit token.
    RInvestor investor = *state.Investor.snapshot();
    investor.AK_FT_ReadTrade = WrapKey(investor.prefix, "credit-only");
    investor.SC_FT_ReadTrade = WrapKey(investor.prefix, "credit-secret");
    state.Investor.replace(investor);

    TForm145 toolbar(state, database);
    QPointer<TForm146> w = qobject_cast<TForm146*>(toolbar.NewWindow(layout::Kind::Portfolio));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->title(), "Portfolio chart");
    ASSERT_TRUE(testing_support::waitUntil([&] { return w->Series1->count() == 7; }));

    // The overview's values of the same accounts (see the shell's overview cases).
    const QList<Decimal> expected = {D("47860.05"), D("10529.7"), D("0"), D("24350.34"), D("12769.8"), D("1875.5"), D("8981.96")};
    EXPECT_EQ(slices(*w), expected);
    Decimal sum;
    for (const Decimal& d : slices(*w)) sum += d;
    EXPECT_EQ(w->title(), "Total " + MyFloatToStr(sum) + " EUR");
    EXPECT_EQ(w->Series1->slices()[2]->label(), "Free trading");

    // The line under the chart names the slice under the mouse.
    emit w->Series1->hovered(w->Series1->slices()[0], true);
    EXPECT_EQ(w->Label1->text(), "Automated trading : " + FloatToStr(D("47860.05")) + " EUR");
    emit w->Series1->hovered(w->Series1->slices()[0], false);
    EXPECT_TRUE(w->Label1->text().isEmpty());

    // The minute loop follows the prices.
    ex().setTicker("BTC-EUR", D("90000"), D("90000"), D("90100"));
    const QString before = w->title();
    ASSERT_TRUE(testing_support::waitUntil([&] { return w->title() != before; }));
    EXPECT_GT(slices(*w)[0], D("47860.05"));

    // An account that cannot be read leaves the chart as it was, and the
    // note under it says since when; once read again the note goes.
    EXPECT_TRUE(w->valuesNote->isHidden());
    sandbox->setTrap(sandbox->path("balances"), testing_support::SandboxTrap::answer(500));
    ex().setTicker("BTC-EUR", D("95000"), D("95000"), D("95100"));
    const QString kept = w->title();
    const QList<Decimal> keptSlices = slices(*w);
    sandbox->clearRequests();
    ASSERT_TRUE(testing_support::waitUntil([&] {
        for (const auto& r : sandbox->requests())
            if (r.path == sandbox->path("balances")) return true;
        return false;
    }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !w->valuesNote->isHidden(); }));
    EXPECT_EQ(w->title(), kept);
    EXPECT_EQ(slices(*w), keptSlices);
    EXPECT_TRUE(w->valuesNote->text().startsWith("The accounts' values could not be read; shown as read at "))
        << w->valuesNote->text().toStdString();
    sandbox->clearTraps();
    ASSERT_TRUE(testing_support::waitUntil([&] { return w->valuesNote->isHidden(); }));
    EXPECT_NE(w->title(), kept);

    // Closing stops its passes at once; the toolbar frees it.
    w->Close.caption->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return w.isNull(); }));
    EXPECT_EQ(toolbar.floatingWindowCount(), 0);
}

TEST_F(Portfolio, ALayoutBringsThePortfolioBackAndLogOutClosesIt) {
    FloatingWindow::SetPeriods(20, 40, 20);
    TForm145 toolbar(state, database);
    {
        db::Query q(database.CON_4, QStringLiteral("delete from %1").arg(state.DB.Layouts));
        q.exec();
    }
    FloatingWindow* first = toolbar.NewWindow(layout::Kind::Portfolio);
    ASSERT_TRUE(first);
    first->move(150, 90);
    toolbar.Save.caption->click();
    const auto rows = layout::Load(database.CON_4, state.DB.Layouts, state.Investor.snapshot()->login, layout::Kind::Portfolio).rows;
    ASSERT_EQ(rows.size(), 1);
    testing_support::fakes().dialogs.clear();

    toolbar.show();   // closes the open windows and loads the layout
    const auto pies = toolbar.windows(layout::Kind::Portfolio);
    ASSERT_EQ(pies.size(), 1);
    EXPECT_EQ(pies[0]->pos(), QPoint(150, 90));
    auto* pie = qobject_cast<TForm146*>(pies[0]);
    ASSERT_TRUE(pie);
    ASSERT_TRUE(testing_support::waitUntil([&] { return pie->Series1->count() == 7; }));
    EXPECT_GE(pie->runningWorkers(), 1);

    QPointer<TForm146> gone = pie;
    toolbar.Close_Layout();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(toolbar.floatingWindowCount(), 0);
}

// A window freed while the first pass of its showing waits for the exchange
// does not wait for that pass: nothing queued meanwhile (a click included)
// runs inside the close, and the pass's late answer finds no window.
TEST_F(Portfolio, FreeingAWindowWhosePassAwaitsTheExchangeRunsNoPendingEvent) {
    sandbox->setTrap(sandbox->path("*"), testing_support::SandboxTrap::delay(200));
    exchange::ExchangeCaches caches;
    struct Kind {
        const char* name;
        std::function<FloatingWindow*()> make;
        std::function<int(FloatingWindow*)> passes;
    } kinds[] = {
        {"recommended currencies", [&] { return new TForm149(state, database, caches); },
         [](FloatingWindow* w) { return static_cast<TForm149*>(w)->runningPasses(); }},
        {"portfolio", [&] { return new TForm146(state, database); },
         [](FloatingWindow* w) { return static_cast<TForm146*>(w)->runningPasses(); }},
    };
    for (const Kind& k : kinds) {
        FloatingWindow* w = k.make();
        w->show();
        ASSERT_EQ(k.passes(w), 1) << k.name;
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        delete w;
        EXPECT_FALSE(ran) << k.name;
        EXPECT_TRUE(testing_support::waitUntil([&] { return ran; })) << k.name;
    }
    sandbox->clearTraps();
}

// Closing the layout while the windows' workers await the exchange: each
// window waits for its workers, letting their calls run, and nothing else
// runs inside the closing (no pending event, no freeing of another window
// begun inside one being freed).
TEST_F(Portfolio, ClosingTheLayoutWhileWorkersAwaitTheExchangeRunsNoOtherEvent) {
    workers::SetTiming({5, 20, 5});
    FloatingWindow::SetPeriods(15, 15, 15);
    sandbox->setTrap(sandbox->path("*"), testing_support::SandboxTrap::delay(150));
    TForm145 toolbar(state, database);
    QList<QPointer<FloatingWindow>> open;
    for (layout::Kind kind : layout::kLoadOrder) open << toolbar.NewWindow(kind);
    sandbox->clearRequests();
    ASSERT_TRUE(testing_support::waitUntil([&] { return sandbox->requests().size() >= 3; }));
    // A window closed by its own command is freed by a later event.
    for (platform::ClickLabel* caption : open.first()->findChildren<platform::ClickLabel*>())
        if (caption->text() == "Close") caption->click();
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    toolbar.Close_Layout();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(open.first().isNull()) << "freed inside the closing of another window";
    for (qsizetype i = 1; i < open.size(); ++i) EXPECT_TRUE(open[i].isNull()) << i;
    EXPECT_EQ(toolbar.floatingWindowCount(), 0);
    EXPECT_TRUE(testing_support::waitUntil([&] { return ran && open.first().isNull(); }));
    sandbox->clearTraps();
}

// Windows of every kind opened and closed while their passes run, by their
// own "Close" and by the log-out (a ThreadSanitizer build runs this too).
TEST_F(Portfolio, OpeningAndClosingEveryKindDuringPassesLeavesNoWorkerBehind) {
    workers::SetTiming({5, 20, 5});
    FloatingWindow::SetPeriods(15, 15, 15);
    sandbox->setTrap(sandbox->path("*"), testing_support::SandboxTrap::delay(20));
    TForm145 toolbar(state, database);
    for (int round = 0; round < 3; ++round) {
        QList<QPointer<FloatingWindow>> open;
        for (layout::Kind kind : layout::kLoadOrder)
            for (int i = 0; i < 2; ++i) open << toolbar.NewWindow(kind);
        ASSERT_EQ(toolbar.floatingWindowCount(), 10);
        sandbox->clearRequests();
        ASSERT_TRUE(testing_support::waitUntil([&] { return sandbox->requests().size() >= 10; }));
        // Every second window closes itself while passes are under way.
        for (int i = 0; i < open.size(); i += 2)
            for (platform::ClickLabel* caption : open[i]->findChildren<platform::ClickLabel*>())
                if (caption->text() == "Close") {
                    caption->click();
                    break;
                }
        ASSERT_TRUE(testing_support::waitUntil([&] { return toolbar.floatingWindowCount() == 5; }));
        testing_support::waitUntil([] { return false; }, 30 * (round + 1));
        toolbar.Close_Layout();
        for (const auto& w : open) EXPECT_TRUE(w.isNull());
    }
    sandbox->clearTraps();
}

} // namespace portfolio_test
