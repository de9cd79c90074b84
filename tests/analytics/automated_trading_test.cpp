// The automated-trading window: the rules (history thinning, profit figures,
// markers, the withdrawal rule and gates, the alert line) and the window
// offscreen against the sandbox exchange and the seeded demo database.
#include "analytics/automated_trading.h"
#include "analytics/automated_trading_reads.h"
#include "analytics/automated_trading_window.h"
#include "analytics/balance_details_window.h"
#include "analytics/monthly_report_window.h"
#include "analytics/watched_positions_window.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/config.h"
#include "shell/accounts_overview.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/held_statement.h"
#include "support/test_database.h"
#include "support/threads.h"
#include "support/wait.h"
#include "support/window_input.h"
#include "platform/icons.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "platform/read_state.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>
#include <QProgressBar>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace at_test {

Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

QList<at::HistoryRow> rows(std::initializer_list<std::pair<qint64, const char*>> list) {
    QList<at::HistoryRow> out;
    for (const auto& [id, balance] : list) out << at::HistoryRow{id, QStringLiteral("d%1").arg(id), {}, QString::fromLatin1(balance)};
    return out;
}

TEST(ProfitChart, ThinningDeletesTheFirstRowOfEachRunOverSuccessivePasses) {
    // 1:A 2:A 3:A 4:B 5:B 6:A
    QList<at::HistoryRow> table = rows({{1, "1"}, {2, "1"}, {3, "1"}, {4, "2"}, {5, "2"}, {6, "1"}});
    const QList<QList<qint64>> expected = {{1, 4}, {2}, {}};
    for (const QList<qint64>& deletions : expected) {
        const at::ChartPass pass = at::PlotPass(table, D("0.2"));
        EXPECT_EQ(pass.deletions, deletions);
        EXPECT_EQ(pass.points.size(), 3);
        table.removeIf([&](const at::HistoryRow& r) { return deletions.contains(r.id); });
    }
    EXPECT_EQ(table.size(), 3);
}

TEST(ProfitChart, FiguresAndLabels) {
    const at::ChartPass p = at::PlotPass(rows({{1, "1"}, {2, "2"}, {3, "1"}}), D("0.4"));
    EXPECT_EQ(p.rises, 2);
    EXPECT_EQ(p.falls, 1);
    EXPECT_EQ(p.efficiency(), QStringLiteral("66.67"));
    EXPECT_EQ(p.profitPercent(), QStringLiteral("0"));
    EXPECT_TRUE(at::ProfitLabel(p, D("0.4")).isEmpty());   // no profit: both labels empty
    EXPECT_TRUE(at::StatisticsLabel(p).isEmpty());

    const at::ChartPass up = at::PlotPass(rows({{1, "2"}, {2, "3"}}), D("0.2"));
    EXPECT_EQ(up.profitPercent(), QStringLiteral("50"));
    EXPECT_EQ(up.level, D("2.2"));
    // The split prints the configured share and its complement.
    EXPECT_TRUE(at::ProfitLabel(up, D("0.2")).contains(QStringLiteral("0.2 (20%) + ")));
    EXPECT_TRUE(at::ProfitLabel(up, D("0.2")).contains(QStringLiteral("0.8 (80%)")));
    EXPECT_TRUE(at::StatisticsLabel(up).contains(QStringLiteral("Efficiency : 100 %")));

    // An initial balance of 0 never divides.
    EXPECT_EQ(at::PlotPass(rows({{1, "0.0"}, {2, "1"}}), D("0.4")).profitPercent(), QStringLiteral("–"));
    // Unchanging balance: one point, efficiency 100.
    const at::ChartPass flat = at::PlotPass(rows({{1, "5"}, {2, "5"}}), D("0.4"));
    EXPECT_EQ(flat.points.size(), 1);
    EXPECT_EQ(flat.efficiency(), QStringLiteral("100"));
}

TEST(ProfitChart, DetailItemsNewestFirst) {
    const auto items = at::DetailItems(rows({{3, "1.5"}, {2, "2"}, {1, "0"}}));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].marker, -1);
    EXPECT_EQ(items[0].percent, QStringLiteral("-25 %"));
    EXPECT_EQ(items[1].percent, QStringLiteral("0 %"));   // previous balance 0
    EXPECT_EQ(items[1].marker, 1);
    EXPECT_EQ(items[2].profit, QStringLiteral("initial investment"));
}

TEST(WithdrawalRules, ProfitRuleMarkersAndNoProfit) {
    at::WithdrawInput w;
    w.share = D("0.4");
    w.coin = "ETH";
    w.feeCoin = "BTC";
    w.coinFee = D("0.01");
    w.feeCoinFee = D("0.0001");
    w.feeBid = D("0");        // BTC: no market of its own, counts 1
    w.coinAsk = D("0.05");
    w.profit = D("0.1");      // share 0.04 < 0.05 coin fees; limit 0.0005 / 0.05 * 0.9975 = 0.009975
    EXPECT_TRUE(at::Check_Withdraw(w));
    w.profit = D("0.02");     // 0.008 below both
    EXPECT_FALSE(at::Check_Withdraw(w));
    w.coinAsk = D("0");       // no price: only the coin's own fees decide
    w.profit = D("0.1");
    EXPECT_FALSE(at::Check_Withdraw(w));
    w.profit = D("0.2");
    EXPECT_TRUE(at::Check_Withdraw(w));
    w.profit = D("-1");
    EXPECT_FALSE(at::Check_Withdraw(w));

    at::MarkerInput m;
    m.share = D("0.4");
    m.coin = "BTC";
    m.feeCoin = "BTC";
    m.txFeeFee = D("0.0001");
    m.txFeeCoin = D("0.0001");
    m.profitCoin = D("0.0012");   // 0.00048 < 0.0005
    EXPECT_FALSE(at::EffectiveMarker(m));
    m.profitCoin = D("0.002");    // BTC fee coin and BTC position set a marker
    EXPECT_TRUE(at::EffectiveMarker(m));
    m.coin = "ETH";
    m.coinBid = D("0.05");
    m.feeAsk = D("0");
    m.profitCoin = D("1");
    EXPECT_TRUE(at::EffectiveMarker(m));
    m.feeCoin = "LTC";            // fee coin without a price: no marker
    EXPECT_FALSE(at::EffectiveMarker(m));

    for (const QString& none : {QString(), QStringLiteral("NULL"), Encipher("NULL"), Encipher("-"), Encipher("")})
        EXPECT_TRUE(at::NoProfit(none)) << none.toStdString();
    EXPECT_FALSE(at::NoProfit(Encipher("0.5")));
    EXPECT_EQ(at::ProfitOf(Encipher("0.5")), D("0.5"));
    EXPECT_EQ(at::ProfitOf(Encipher("abc")), Decimal());
}

TEST(WithdrawalRules, ProfitRuleBoundsAndMissingPrices) {
    // Share 0.5 of the profit against five fees: the coin's (0.01 each), or the
    // fee coin's (LTC 0.001 each at a bid of 0.01 BTC) converted into the coin
    // (ask 0.05 BTC): 0.005 * 0.01 * 0.9975 / 0.05 * 0.9975 = 0.000995006...
    const struct {
        const char* what;
        const char* profit;
        const char* feeBid;
        const char* coinAsk;
        bool holds;
    } cases[] = {
        {"share above five coin fees", "0.1002", "0", "0", true},
        {"share between four and five coin fees", "0.09", "0", "0", false},
        {"share above five fee-coin fees in the coin", "0.0021", "0.01", "0.05", true},
        {"share between four and five fee-coin fees", "0.0018", "0.01", "0.05", false},
        {"no fee-coin price: only the coin's own fees", "0.0021", "0", "0.05", false},
        {"no coin price: only the coin's own fees", "0.0021", "0.01", "0", false},
        {"no profit", "0", "0.01", "0.05", false},
    };
    for (const auto& c : cases) {
        at::WithdrawInput w;
        w.share = D("0.5");
        w.coin = "ETH";
        w.feeCoin = "LTC";
        w.coinFee = D("0.01");
        w.feeCoinFee = D("0.001");
        w.profit = D(c.profit);
        w.feeBid = D(c.feeBid);
        w.coinAsk = D(c.coinAsk);
        EXPECT_EQ(at::Check_Withdraw(w), c.holds) << c.what;
    }
}

TEST(WithdrawalRules, MarkerBoundsAndTheTwoShares) {
    // An ETH profit (bid 0.05 BTC, so 0.049875 BTC per ETH after the leg) and
    // BTC as the fee coin (fee 0.0001, five fees 0.0005). The service's share
    // of the profit in BTC must exceed five BTC fees; the investor's part five
    // ETH fees or five BTC fees.
    const struct {
        const char* what;
        const char* share;
        const char* profit;   // in ETH
        const char* txFeeCoin;
        bool marker;
    } cases[] = {
        // service 0.4 * 0.00129675 = 0.0005187; investor 0.6 * 0.026 = 0.0156 > 0.005
        {"both above five fees", "0.4", "0.026", "0.001", true},
        // service 0.4 * 0.00109725 = 0.0004389: between four and five BTC fees
        {"service's share between four and five fees", "0.4", "0.022", "0.001", false},
        // service 0.4 * 0.0009975 = 0.000399; with the shares swapped 0.6 * ... = 0.0005985 would pass
        {"service's share below, investor's part above", "0.4", "0.02", "0.001", false},
        // investor 0.4 * 0.02 = 0.008 against five ETH fees 0.0075; service 0.6 * 0.0009975 = 0.0005985
        {"investor's part above five coin fees", "0.6", "0.02", "0.0015", true},
        // investor 0.008 between four (0.0072) and five (0.009) ETH fees; in BTC 0.000399 below 0.0005
        {"investor's part between four and five coin fees", "0.6", "0.02", "0.0018", false},
        // investor in BTC 0.4 * 0.00129675 = 0.0005187 above five BTC fees; in ETH 0.0104 below 0.0125
        {"investor's part above five fee-coin fees", "0.6", "0.026", "0.0025", true},
        // investor in BTC 0.4 * 0.00109725 = 0.0004389 between four and five BTC fees; in ETH 0.0088 below 0.01
        {"investor's part between four and five fee-coin fees", "0.6", "0.022", "0.0025", false},
    };
    for (const auto& c : cases) {
        at::MarkerInput m;
        m.share = D(c.share);
        m.coin = "ETH";
        m.feeCoin = "BTC";
        m.coinBid = D("0.05");
        m.txFeeFee = D("0.0001");
        m.txFeeCoin = D(c.txFeeCoin);
        m.profitCoin = D(c.profit);
        EXPECT_EQ(at::EffectiveMarker(m), c.marker) << c.what;
    }
}

TEST(WithdrawalRules, PeriodsAndAlertLine) {
    // 31 January + 1 month: refused on 28 February, allowed on 1 March.
    EXPECT_TRUE(at::TooEarly("20260131", 1, 2026, 2, 28));
    EXPECT_FALSE(at::TooEarly("20260131", 1, 2026, 3, 1));
    EXPECT_TRUE(at::TooEarly("", 1, 2026, 3, 1));
    // Every month 31 days: 1 January + 1 month is still too early on 31 January.
    EXPECT_TRUE(at::TooEarly("20260101", 1, 2026, 1, 31));
    EXPECT_FALSE(at::TooEarly("20260101", 1, 2026, 2, 1));
    // The minimum period is a whole number of months; anything else is unreadable.
    const struct { const char* text; std::optional<int> months; } periods[] = {
        {"3", 3}, {" 12 ", 12}, {"0", 0}, {"3.0", std::nullopt}, {"", std::nullopt}, {"three", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto& p : periods) EXPECT_EQ(at::MonthsOf(QString::fromLatin1(p.text)), p.months) << p.text;
    EXPECT_FALSE(at::MarkerPeriodOver("20260115", 3, QDate(2026, 4, 14)));
    EXPECT_TRUE(at::MarkerPeriodOver("20260115", 3, QDate(2026, 4, 15)));
    EXPECT_FALSE(at::MarkerPeriodOver("garbage", 0, QDate(2026, 4, 15)));

    TMarket market;
    auto line = at::BuildAlertLine(QStringLiteral("Wallet OFFLINE at Sandbox"), market, QStringLiteral("Sandbox"));
    EXPECT_EQ(line.text, QStringLiteral("Wallet OFFLINE at Blockchain. "));
    EXPECT_EQ(line.canWithdraw, QStringLiteral("onlyDefault"));
    market.Status = QStringLiteral("OFFLINE");
    market.Notice = QStringLiteral("sandbox delisting");
    line = at::BuildAlertLine({}, market, QStringLiteral("Sandbox"));
    EXPECT_EQ(line.text, QStringLiteral("Market OFFLINE. Blockchain delisting"));
    EXPECT_EQ(line.canWithdraw, QStringLiteral("no"));
    EXPECT_EQ(at::MonthWindow(QDate(2028, 2, 10)), qMakePair(20280201, 20280229));
}

// ---- The window against the sandbox and the seeded demo -------------------------------------

class AutomatedTradingWindow : public testing_support::SandboxSuite {
protected:
    void SetUp() override {
        sandbox->reset();
        fixture = std::make_unique<testing_support::TestDatabase>();
        QMap<QString, QString> values = sandbox->configValues();
        values.insert(fixture->bootstrapValues());
        values.insert("automated_trading/exchange_name", "Sandbox");
        platform::Config::setCurrent(testing_support::testConfigWith(values));
        ASSERT_TRUE(fixture->connectClient(database, state));
        auto demo = investor::loadInvestor(database.CON_4, investor::loginKey("demo"));
        ASSERT_TRUE(demo);
        state.Investor.replace(*demo);
        state.Options.update([](ROptions& o) {
            o.Share = Encipher("20");
            o.FeeCurrency = Encipher("BTC");
            o.NB2 = Encipher("3");
            o.ForceMinPeriod = Encipher("tssOff");
            o.GeneralWith = Encipher("tssOn");
        });
        // The markets the exchange lists, as the client's cache holds them (a
        // wallet coin without a "-BTC" market counts 0 in the value).
        exchange::ExchangeCaches::current().MarketList.replace(TQuillmontApi().GetMarkets());
        state.setCanStart(true);  // its reads run on workers, as in the program
        window = std::make_unique<TForm6>(state, database);
    }
    void TearDown() override {
        testing_support::waitForWindowReads();
        window.reset();
        // A read's worker unlists its thread after the window has let it go:
        // the program state outlives it.
        testing_support::waitUntil([&] { return state.PocetVlaken.load() == 0 && state.ThreadList.size() == 0; });
        testing_support::fakes().internet.setOnline(true);
        database.releaseConnections();
        fixture.reset();
    }
    // Lets the window's reads (portfolio reload, selection) finish and apply.
    void settle() { ASSERT_TRUE(testing_support::waitUntil([&] { return window->runningReads() == 0; })); }
    QStringList column(QTableWidget* t, int c) {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r) out << t->item(r, c)->text();
        return out;
    }
    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    std::unique_ptr<TForm6> window;
};

TEST_F(AutomatedTradingWindow, PortfolioHistoryValueAndCountdown) {
    window->show();
    settle();
    // Newest position first (the sandbox account's EUR, seeded last); by
    // profit when the option says so.
    EXPECT_EQ(column(window->ControlList4, 0),
              (QStringList{"EUR", "USDT", "BSV", "DOT", "SOL", "ADA", "LTC", "ETH", "BTC"}));
    window->profitOrder = [] { return true; };
    window->Print_Wallets();
    settle();
    EXPECT_EQ(column(window->ControlList4, 0),
              (QStringList{"SOL", "BTC", "ETH", "ADA", "DOT", "USDT", "EUR", "LTC", "BSV"}));
    // The newest 100 trades.
    EXPECT_EQ(window->ControlList3->rowCount(), 100);
    // The account value: every balance at the bid of its "-BTC" market less
    // 0.25 %, BTC at 1, the BTC total at the bids of "BTC-USD" and "BTC-EUR"
    // less 0.25 %, rounded to cents.
    {
        const TTickers tickers = TQuillmontApi().GetTickers();
        auto bid = [&](const QString& market) { return *tickers.GetTicker(market).BidRate; };
        const Decimal keep = D("0.9975");
        Decimal btc;
        int coins = 0;
        for (const QStringList& row : testing_support::rowsOf(fixture->open(), QStringLiteral("select c3, c5, c9 from %1").arg(state.DB.Wallets))) {
            if (row[2] != investor::investorKey(*state.Investor.snapshot())) continue;
            const QString coin = Decipher(row[0]).toUpper();
            const Decimal balance = *Decimal::parse(Decipher(row[1]));
            if (coin == QLatin1String("BTC")) btc += balance;
            else if (tickers.GetTicker(coin + QStringLiteral("-BTC")).BidRate) btc += bid(coin + QStringLiteral("-BTC")) * keep * balance;
            ++coins;
        }
        ASSERT_EQ(coins, 9);
        const Decimal usd = (bid(QStringLiteral("BTC-USD")) * keep * btc).roundTo(2);
        const Decimal eur = (bid(QStringLiteral("BTC-EUR")) * keep * btc).roundTo(2);
        EXPECT_FALSE(usd.isZero());
        EXPECT_EQ(window->lastBalance().inUSD, usd);
        EXPECT_EQ(window->Label34->text(), FloatToStr(usd));
        EXPECT_EQ(window->Label36->text(), FloatToStr(eur));
    }
    // The window's visible size.
    EXPECT_EQ(platform::visibleGeometry(window.get()).size(), QSize(1200, 700));

    // "Show labels" is stored as "TS3" once the window has been shown (off
    // the window thread).
    window->ToggleSwitch3->setChecked(true);
    ASSERT_TRUE(testing_support::waitForWindowReads());
    {
        db::Query q(database.CON_4, QStringLiteral("select c2 from %1 where c1=? and c4=?").arg(db::IndividualOptionsTableName()));
        q.bind(QStringLiteral("TS3")).bind(investor::investorKey(*state.Investor.snapshot()));
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(Decipher(q.text(0)), QStringLiteral("tssON"));
    }

    // Search: "s" finds SOL, BSV, USDT.
    window->Edit1->setText("s");
    window->FilterWallets->click();
    settle();
    EXPECT_EQ(column(window->ControlList4, 0), (QStringList{"SOL", "USDT", "BSV"}));
    window->ClearSearch->click();
    settle();
    EXPECT_EQ(window->ControlList4->rowCount(), 9);

    // Countdown: 58 steps down to 2, the next tick reloads.
    window->ProgressBar1->setValue(60);
    for (int i = 0; i < 58; ++i) testing_support::handled([&] { return window->Timer4Timer(); });
    EXPECT_EQ(window->ProgressBar1->value(), 2);
    testing_support::handled([&] { return window->Timer4Timer(); });
    EXPECT_EQ(window->ProgressBar1->value(), 60);
    settle();
    // Two reloads started one after the other: only the newer one applies.
    window->Edit1->setText("BSV");
    window->Print_Wallets();
    window->Edit1->setText("ETH");
    window->Print_Wallets();
    settle();
    EXPECT_EQ(column(window->ControlList4, 0), (QStringList{"ETH"}));
    // Close ends the reloads, a read under way included.
    window->Edit1->clear();
    window->Print_Wallets();
    window->Image14->click();
    settle();
    EXPECT_EQ(column(window->ControlList4, 0), (QStringList{"ETH"}));
    EXPECT_FALSE(window->Timer4->isActive());
    window->ProgressBar1->setValue(2);
    testing_support::handled([&] { return window->Timer4Timer(); });
    EXPECT_EQ(window->ProgressBar1->value(), 2);
}

// Prices the exchange does not give are no value of 0: the value shown stays,
// marked as not current, and the window says so; shown while they cannot be
// read, it shows no value at all.
TEST_F(AutomatedTradingWindow, AValueWhosePricesCannotBeReadIsNotShownAsAFigure) {
    window->show();
    settle();
    const QString usd = window->Label34->text(), eur = window->Label36->text();
    const overview::RAccountBalance before = window->lastBalance();
    ASSERT_TRUE(before.inUSD && !before.inUSD->isZero());
    EXPECT_TRUE(window->valueNote->isHidden());

    sandbox->setTrap(sandbox->path(QStringLiteral("markets/tickers")), sandbox::Trap::answer(500));
    window->Print_Wallets();
    settle();
    EXPECT_EQ(window->Label34->text(), usd);
    EXPECT_EQ(window->Label36->text(), eur);
    for (QLabel* figure : {window->Label34, window->Label36})
        EXPECT_EQ(platform::figureState(figure), platform::FigureState::NotCurrent) << figure->objectName().toStdString();
    EXPECT_EQ(window->lastBalance().inUSD, before.inUSD);
    EXPECT_FALSE(window->valueNote->isHidden());
    EXPECT_TRUE(window->valueNote->text().startsWith(QStringLiteral("The account's value could not be read; shown as read at ")))
        << window->valueNote->text().toStdString();

    sandbox->clearTraps();
    window->Print_Wallets();
    settle();
    EXPECT_EQ(platform::figureState(window->Label34), platform::FigureState::Current);
    EXPECT_TRUE(window->valueNote->isHidden());

    // A window shown while the prices cannot be read.
    window.reset();
    window = std::make_unique<TForm6>(state, database);
    sandbox->setTrap(sandbox->path(QStringLiteral("markets/tickers")), sandbox::Trap::answer(500));
    window->show();
    settle();
    EXPECT_EQ(window->Label34->text(), QString());
    EXPECT_EQ(window->Label36->text(), QString());
    EXPECT_EQ(window->valueNote->text(), QStringLiteral("The account's value could not be read."));
    sandbox->clearTraps();
}

// The window freed while its portfolio read waits for the database goes at
// once: the read ends on its own afterwards and its answer is dropped.
TEST_F(AutomatedTradingWindow, AWindowFreedWhileItsPortfolioIsReadDoesNotWaitForTheRead) {
    testing_support::HeldStatement held(database, state.DB.Wallets);
    window->show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return held.held(); }));
    const auto reading = [&] { return !state.VlaknoList.at(90).isEmpty(); };   // the portfolio read's process
    ASSERT_TRUE(reading());
    {
        const testing_support::LetGoIfTheWindowWaits watch([&held] { held.release(); });
        QTimer::singleShot(0, [this] { window.reset(); });
        ASSERT_TRUE(testing_support::waitUntil([&] { return !window; }));
        EXPECT_FALSE(watch.waited()) << "freeing the window waited for its read";
    }
    EXPECT_TRUE(reading()) << "the window went only once its read had ended";
    held.release();
    EXPECT_TRUE(testing_support::waitUntil([&] { return !reading() && state.PocetVlaken.load() == 0; }));
}

TEST_F(AutomatedTradingWindow, ListsShowEveryColumnAndWholeDates) {
    window->show();
    settle();
    QApplication::processEvents();
    // Every column of the coin list, the markers' "Alert" included, lies
    // inside the list's view.
    QTableWidget* coins = window->ControlList4;
    const int last = coins->columnCount() - 1;
    EXPECT_LE(coins->columnViewportPosition(last) + coins->columnWidth(last), coins->viewport()->width());
    EXPECT_FALSE(coins->horizontalScrollBar()->isVisible());
    // A trade's date and time, wrapped or not, fit their row.
    QTableWidget* trades = window->ControlList3;
    ASSERT_GT(trades->rowCount(), 0);
    for (int r = 0; r < 5; ++r) {
        const QTableWidgetItem* item = trades->item(r, 1);
        const QRect cell = trades->visualItemRect(item);
        const QRect text = QFontMetrics(trades->font()).boundingRect(QRect(0, 0, cell.width() - 6, 1000), Qt::TextWordWrap,
                                                                   item->text());
        EXPECT_GE(cell.height(), text.height()) << item->text().toStdString();
    }
    // Also in a narrow window, where the date wraps.
    window->resize(700, window->height());
    QApplication::processEvents();
    for (int r = 0; r < 5; ++r) {
        const QTableWidgetItem* item = trades->item(r, 1);
        const QRect cell = trades->visualItemRect(item);
        const QRect text = QFontMetrics(trades->font()).boundingRect(QRect(0, 0, cell.width() - 6, 1000), Qt::TextWordWrap,
                                                                   item->text());
        EXPECT_GE(cell.height(), text.height()) << item->text().toStdString();
    }
    EXPECT_LE(coins->columnViewportPosition(last) + coins->columnWidth(last), coins->viewport()->width());
}

TEST_F(AutomatedTradingWindow, SelectedPositionChartAlertsAndDetails) {
    window->show();
    settle();
    auto select = [&](const QString& coin) {
        const int row = int(column(window->ControlList4, 0).indexOf(coin));
        ASSERT_GE(row, 0);
        window->ControlList4->selectRow(row);
        settle();
    };
    auto marker = [](QTableWidget* t, int row, int c) {
        const QTableWidgetItem* item = t->item(row, c);
        return item ? item->data(Qt::UserRole).toString() : QString();
    };
    // Portfolio markers are pictures of the icon table: BSV (index 7) has an alert.
    const int bsvRow = int(column(window->ControlList4, 0).indexOf("BSV"));
    EXPECT_EQ(marker(window->ControlList4, bsvRow, 4), QString::fromLatin1(platform::symbol::kAlert));
    EXPECT_FALSE(window->ControlList4->item(bsvRow, 4)->icon().isNull());
    EXPECT_TRUE(window->ControlList4->item(bsvRow, 4)->text().isEmpty());
    select("BSV");
    EXPECT_TRUE(window->Label40->text().startsWith(QStringLiteral("  Market OFFLINE. ")));
    EXPECT_EQ(window->CanWithdraw, QStringLiteral("no"));
    EXPECT_FALSE(window->Label39->isEnabled());
    EXPECT_EQ(window->Alerts[7], QStringLiteral("Market is being delisted"));   // the later row
    select("SOL");
    EXPECT_TRUE(window->Label40->text().contains(QStringLiteral("Blockchain")));
    // BTC: 0.40 0.40 0.42 0.42 0.42 (0) 0.44 0.43 0.45: "0" never plotted nor listed.
    select("BTC");
    EXPECT_EQ(window->CoinGen, QStringLiteral("BTC"));
    EXPECT_NEAR(window->ProfitGen, 0.05, 1e-12);
    EXPECT_TRUE(window->chartTitle->text().startsWith(QStringLiteral("BTC 12.5 %")));
    EXPECT_EQ(window->ControlList5->rowCount(), 6);   // 9 rows less the "0" row and two thinned
    // Newest first: 0.45 after 0.43 rose, 0.43 after 0.44 fell; markers are pictures.
    EXPECT_EQ(marker(window->ControlList5, 0, 5), QString::fromLatin1(platform::symbol::kRise));
    EXPECT_EQ(marker(window->ControlList5, 1, 5), QString::fromLatin1(platform::symbol::kFall));
    EXPECT_TRUE(window->ControlList5->item(0, 5)->text().isEmpty());
    // A position without history shows no figures of the previous one.
    select("DOT");
    EXPECT_EQ(window->ProfitGen, 0);
    EXPECT_EQ(window->initialBalance->text(), QStringLiteral("No data to show"));

    TForm68 details(state, database);
    details.Details();
    ASSERT_EQ(details.StringGrid1->rowCount(), 9);
    for (int r = 0; r < 9; ++r) {
        const QString coin = details.StringGrid1->item(r, 0)->text();
        if (coin == "ADA" || coin == "USDT" || coin == "LTC")   // "NULL", plain "NULL", empty
            EXPECT_EQ(*Decimal::parse(details.StringGrid1->item(r, 1)->text()), *Decimal::parse(details.StringGrid1->item(r, 2)->text()));
        if (coin == "SOL") EXPECT_EQ(details.StringGrid1->item(r, 1)->text(), QStringLiteral("33.5"));
    }

    // The "Alerts" tab: every coin's alert texts, narrowed by the search,
    // back to all with "X"; an unknown text lists nothing.
    window->PageControl1->setCurrentIndex(2);
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the tab's alerts read off the window thread
    const int all = window->ControlList6->rowCount();
    ASSERT_GT(all, 1);
    window->Edit3->setText("bsv");
    window->findChild<platform::ClickLabel*>("AlertsOK")->click();
    ASSERT_GE(window->ControlList6->rowCount(), 1);
    EXPECT_LT(window->ControlList6->rowCount(), all);
    for (int r = 0; r < window->ControlList6->rowCount(); ++r) {
        const QString row = window->ControlList6->item(r, 0)->text() + window->ControlList6->item(r, 1)->text();
        EXPECT_TRUE(row.contains("BSV", Qt::CaseInsensitive)) << row.toStdString();
    }
    window->Edit3->setText("no such alert");
    window->findChild<platform::ClickLabel*>("AlertsOK")->click();
    EXPECT_EQ(window->ControlList6->rowCount(), 0);
    window->findChild<platform::ClickLabel*>("AlertsX")->click();
    EXPECT_EQ(window->ControlList6->rowCount(), all);
    EXPECT_TRUE(window->Edit3->text().isEmpty());

    // Referral discount: the demo's own code belongs to an investor with automated trading connected.
    state.Options.update([](ROptions& o) { o.ReferalDiscount = Encipher("10"); });
    EXPECT_EQ(window->Discount("DEMO0001"), D("10"));
    EXPECT_EQ(window->Discount("NOBODY01"), Decimal());
    EXPECT_EQ(window->Discount(""), Decimal());

    // Offline: commands do nothing.
    testing_support::fakes().internet.setOnline(false);
    testing_support::handled([&] { return window->Timer1Timer(); });
    EXPECT_FALSE(window->Label39->isVisible());
}

TEST_F(AutomatedTradingWindow, APositionWhoseHistoryCannotBeReadShowsNothingOfThePreviousOneAndCannotBeWithdrawn) {
    window->show();
    settle();
    auto select = [&](const QString& coin) {
        const int row = int(column(window->ControlList4, 0).indexOf(coin));
        ASSERT_GE(row, 0);
        window->ControlList4->selectRow(row);
        settle();
    };
    select("BTC");
    ASSERT_NEAR(window->ProfitGen, 0.05, 1e-12);
    ASSERT_GT(window->ControlList5->rowCount(), 0);
    const exchange::Figure btcFee = window->WithdrawalFee;
    // The balance history goes away; selecting ETH cannot read it.
    const QString history = db::BalanceHistoryTableName(Decipher(state.Investor.snapshot()->id),
                                                        Decipher(state.Investor.snapshot()->login));
    {
        QSqlQuery q(fixture->open());
        ASSERT_TRUE(q.exec(QStringLiteral("alter table %1 rename to gone_history").arg(history)));
    }
    select("ETH");
    EXPECT_EQ(window->CoinGen, QStringLiteral("ETH"));
    EXPECT_EQ(window->ProfitGen, 0);
    EXPECT_EQ(window->WithdrawalNetProfit, QStringLiteral("0"));
    EXPECT_EQ(window->initialBalance->text(), QStringLiteral("No data to show"));
    EXPECT_EQ(window->ControlList5->rowCount(), 0);
    EXPECT_FALSE(window->Label39->isEnabled());
    EXPECT_FALSE(window->Image23->isEnabled());
    // The fees the withdrawal window reads are the selected coin's.
    TCurrencies currencies = TQuillmontApi().GetCurrencies();
    EXPECT_EQ(window->WithdrawalFee, currencies.GetCurrency("ETH").TxFee);
    EXPECT_NE(window->WithdrawalFee, btcFee);
}

TEST_F(AutomatedTradingWindow, TheWithdrawalRuleWeighsThePositionsProfitNotItsBalance) {
    // A position of 10 BTC that made 0.001 BTC: the service's 20 % of the
    // profit (0.0002) is below five BTC fees, 20 % of the balance far above.
    const QString history = db::BalanceHistoryTableName(Decipher(state.Investor.snapshot()->id),
                                                        Decipher(state.Investor.snapshot()->login));
    for (const char* balance : {"10", "10.001"}) {
        QSqlQuery q(fixture->open());
        q.prepare(QStringLiteral("insert into %1 (c1, c2, c3, c4, c14) values (?, ?, ?, ?, ?)").arg(history));
        for (const QString& v : {Encipher("1.1.2026"), Encipher("10:00:00"), Encipher("BTC"), Encipher(balance), Encipher("WTEN")})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    }
    const Decimal fee = *TQuillmontApi().GetCurrencies().GetCurrency("BTC").TxFee;
    ASSERT_LT(D("0.0002"), fee * Decimal(5));
    ASSERT_GT(D("2"), fee * Decimal(5));
    at::SelectionRequest r;
    r.historyTable = history;
    r.wallet = "WTEN";
    r.coin = "BTC";
    r.feeCoin = "BTC";
    r.share = D("0.2");
    const at::SelectionRead read = at::ReadSelection(database.CON_4, r);
    ASSERT_TRUE(read.historyRead);
    EXPECT_EQ(read.pass.profit(), D("0.001"));
    EXPECT_FALSE(read.withdrawEnabled);
}

TEST_F(AutomatedTradingWindow, OfTwoWalletRowsOfOneCoinIndexTheLaterSetsTheMarker) {
    // Markers are computed: the account lies above initial values of 1 USD and 1 EUR.
    at::PortfolioRequest r;
    r.investorKey = investor::investorKey(*state.Investor.snapshot());
    r.walletsTable = state.DB.Wallets;
    r.alertsTable = state.DB.Alerts;
    r.share = D("0.2");
    r.initialUsd = "1";
    r.initialEur = "1";
    r.feeCoin = "BTC";
    r.listed = exchange::ListedMarkets();
    auto position = [](qint64 id, const char* profit) {
        at::Position p;
        p.id = id;
        p.coin = "BTC";
        p.index = 42;
        p.storedProfit = profit ? Encipher(QString::fromLatin1(profit)) : QString();
        return p;
    };
    const struct {
        const char* what;
        QList<at::Position> rows;   // in the order the reload lists them
        bool marker;
    } cases[] = {
        {"the later row has a large profit", {position(8, "5"), position(3, nullptr)}, true},
        {"the later row has none", {position(3, "5"), position(8, nullptr)}, false},
    };
    for (const auto& c : cases) {
        const at::MarkerPass pass = at::EffectiveWithdrawAndAlerts(database.CON_4, r, c.rows);
        EXPECT_EQ(pass.effective[42], c.marker) << c.what;
        EXPECT_TRUE(pass.pricesRead && pass.markersRead) << c.what;
    }
    // A figure a marker needs that the answer lacked judges no marker: the
    // blockchain fees (the currencies answer without txFee) leave the value
    // read and the markers as they were; the prices of the value (the
    // tickers answer without BTC-USD) leave neither value nor markers.
    const QList<at::Position> rows{position(8, "5")};
    sandbox->setTrap(sandbox->path("currencies"), testing_support::SandboxTrap::missingKey("txFee"));
    at::MarkerPass pass = at::EffectiveWithdrawAndAlerts(database.CON_4, r, rows);
    EXPECT_TRUE(pass.pricesRead);
    EXPECT_FALSE(pass.markersRead);
    sandbox->clearTraps();
    QJsonArray tickers;
    for (const QJsonValue& t : sandbox->exchange().tickers())
        if (t.toObject().value("symbol").toString() != "BTC-USD") tickers.append(t);
    sandbox->setTrap(sandbox->path("markets/tickers"),
                     testing_support::SandboxTrap::answer(200, QJsonDocument(tickers).toJson(QJsonDocument::Compact)));
    pass = at::EffectiveWithdrawAndAlerts(database.CON_4, r, rows);
    EXPECT_FALSE(pass.pricesRead);
    EXPECT_FALSE(pass.markersRead);
    EXPECT_EQ(pass.balance.inUSD, std::nullopt);
    EXPECT_TRUE(pass.balance.inEUR.has_value());
    sandbox->clearTraps();
}

TEST_F(AutomatedTradingWindow, MonthlyReportAndSpecialAttention) {
    // A company account: company lines, the two ID lines empty; fiat lines shown.
    RInvestor i = *state.Investor.snapshot();
    i.AccountType = Encipher("company");
    i.Company.name = Encipher("Demo Holding");
    i.Company.Form = Encipher("GmbH");
    i.Company.RegistrationNumber = Encipher("FN 1234");
    i.Company.TaxID = Encipher("ATU0001");
    state.Investor.replace(i);
    state.Options.update([](ROptions& o) { o.HideFiatCurrencies = Encipher("tssOff"); });
    TForm33 report(state, database);
    report.Investor_Details();
    EXPECT_EQ(report.identity[5]->text(), QStringLiteral("Company : Demo Holding, GmbH"));
    EXPECT_EQ(report.identity[7]->text(), QStringLiteral("Tax ID : ATU0001"));
    EXPECT_TRUE(report.identity[8]->text().isEmpty());
    EXPECT_TRUE(report.Usd->text().startsWith(QStringLiteral("Initial USD : 45000, Currently : ")));
    EXPECT_FALSE(report.Usd->isHidden());
    // This month's two rows: c4 0.0012 - 0.0004, c5 -0.0003 + 0.0021.
    EXPECT_EQ(report.totals.total4, D("0.0008"));
    EXPECT_EQ(report.totals.losses5, D("-0.0003"));
    state.Options.update([](ROptions& o) { o.HideFiatCurrencies = Encipher("tssOn"); });
    report.Investor_Details();
    EXPECT_TRUE(report.Usd->isHidden());

    // Special attention: two rows, the search reloads; the automated
    // trading window's reads wait while it shows and run again at its close.
    window->show();
    ASSERT_TRUE(window->Timer1->isActive());
    ASSERT_TRUE(window->Timer4->isActive());
    TForm36 special(state, database);
    special.owner = window.get();
    special.show();
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_FALSE(window->Timer4->isActive());
    EXPECT_EQ(special.ControlList1->rowCount(), 2);
    EXPECT_EQ(special.ControlList1->item(0, 1)->text(), QStringLiteral("< 42"));
    special.Edit1->setText("lt");
    EXPECT_EQ(special.ControlList1->rowCount(), 1);
    special.ClearSearch->click();
    EXPECT_TRUE(special.Edit1->text().isEmpty());
    ASSERT_EQ(special.ControlList1->rowCount(), 2);
    // The pictures move the selection, without a connection.
    testing_support::fakes().internet.setOnline(false);
    const struct { platform::ClickLabel* picture; int row; } moves[] = {
        {special.Last, 1}, {special.Previous, 0}, {special.Previous, 0}, {special.Next, 1}, {special.Next, 1}, {special.First, 0},
    };
    for (const auto& m : moves) {
        m.picture->click();
        EXPECT_EQ(special.ControlList1->currentRow(), m.row) << m.picture->objectName().toStdString();
    }
    testing_support::fakes().internet.setOnline(true);
    special.Close.caption->click();
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_TRUE(window->Timer4->isActive());
}

// The report's value of the account at prices the exchange does not give is
// no value of 0: read again in the same showing it keeps the value read
// before, marked as not current; shown during the failure it shows none. The
// initial amounts, read from the investor's record, stay; the note says why.
TEST_F(AutomatedTradingWindow, AMonthlyReportWhosePricesCannotBeReadShowsNoValue) {
    state.Options.update([](ROptions& o) { o.HideFiatCurrencies = Encipher("tssOff"); });
    TForm33 report(state, database);
    report.show();
    EXPECT_EQ(platform::figureState(report.UsdNow), platform::FigureState::Current);
    const QString usd = report.UsdNow->text(), eur = report.EurNow->text();
    ASSERT_FALSE(usd.isEmpty());
    EXPECT_NE(usd, QStringLiteral("0"));
    EXPECT_TRUE(report.valueNote->isHidden());

    sandbox->setTrap(sandbox->path(QStringLiteral("markets/tickers")), sandbox::Trap::answer(500));
    report.Investor_Details();
    EXPECT_EQ(report.UsdNow->text(), usd);
    EXPECT_EQ(report.EurNow->text(), eur);
    for (QLabel* figure : {report.UsdNow, report.EurNow})
        EXPECT_EQ(platform::figureState(figure), platform::FigureState::NotCurrent) << figure->objectName().toStdString();
    EXPECT_FALSE(report.valueNote->isHidden());
    EXPECT_TRUE(report.valueNote->text().startsWith(QStringLiteral("The account's value could not be read; shown as read at ")))
        << report.valueNote->text().toStdString();

    report.hide();
    report.show();
    EXPECT_TRUE(report.Usd->text().startsWith(QStringLiteral("Initial USD : 45000, Currently : ")));
    EXPECT_EQ(report.UsdNow->text(), QString());
    EXPECT_EQ(report.EurNow->text(), QString());
    EXPECT_EQ(report.valueNote->text(), QStringLiteral("The account's value could not be read."));
    sandbox->clearTraps();
    report.hide();
}

TEST_F(AutomatedTradingWindow, WithdrawSelectedGatesInOrderThenTheProfitWindow) {
    auto setSetting = [&](const char* key, const QString& value) {
        db::Query q(database.CON_4, QStringLiteral("update %1 set c2=? where c1=?").arg(db::SettingsTableName()));
        q.bind(Encipher(value)).bind(QString::fromLatin1(key));
        q.exec();
    };
    RInvestor i = *state.Investor.snapshot();
    i.Date_of_AT_Start = Encipher("20260131");
    state.Investor.replace(i);
    state.Options.update([](ROptions& o) { o.NB2 = Encipher("1"); });
    setSetting("M_TS4", "tssOn");
    setSetting("M_TS9", "tssOff");
    setSetting("S_DT1", "2026");
    setSetting("S_DT2", "2");
    setSetting("S_DT3", "28");
    QString recorded;
    int opened = 0, codes = 0;
    window->recordAfterClose = [&](const QString& v) { recorded = v; };
    window->withdrawalControl = [](const QString&) { return QStringLiteral("Coin refused"); };
    window->withdrawalsUnlocked = [] { return true; };
    window->openProfitWithdrawal = [&] { ++opened; };
    window->openProfitCode = [&] { ++codes; };
    window->ToggleSwitch1->setChecked(true);
    auto texts = [] {
        QStringList out;
        for (const auto& m : testing_support::fakes().dialogs.messages()) out << m.text;
        testing_support::fakes().dialogs.clear();
        return out;
    };
    testing_support::fakes().dialogs.clear();
    testing_support::handled([&] { return window->WithdrawSelected(); });
    EXPECT_EQ(texts(), (QStringList{"Too early for withdraw. Minimum 1 months from date of automated trading start.",
                                    "Withdrawal is temporary disabled by administrator. Try again later", "Coin refused"}));
    EXPECT_EQ(recorded, QStringLiteral("tssOn"));
    EXPECT_TRUE(window->ToggleSwitch1->isChecked());
    EXPECT_EQ(opened + codes, 0);

    // 1 March, switch on, coin allowed: unlocked opens the profit window at once; locked asks for a code.
    setSetting("S_DT2", "3");
    setSetting("S_DT3", "1");
    setSetting("M_TS9", "tssOn");
    window->withdrawalControl = [](const QString&) { return QStringLiteral("true"); };
    testing_support::handled([&] { return window->WithdrawSelected(); });
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(window->ToggleSwitch1->isChecked());   // back when the withdrawal window closes
    window->withdrawalsUnlocked = [] { return false; };
    testing_support::handled([&] { return window->WithdrawSelected(); });
    EXPECT_EQ(codes, 1);
    EXPECT_EQ(recorded, QStringLiteral("tssOff"));

    // A minimum period that is not a whole number of months refuses while the
    // period counts; it never reads as no period at all.
    for (const char* months : {"3.0", "", "three"}) {
        state.Options.update([&](ROptions& o) { o.NB2 = Encipher(QString::fromLatin1(months)); });
        window->ToggleSwitch1->setChecked(true);
        window->Label39->setEnabled(true);
        window->Label39->click();
        EXPECT_EQ(texts(), QStringList{at::kUnknownPeriod}) << months;
        EXPECT_TRUE(window->ToggleSwitch1->isChecked()) << months;
        EXPECT_EQ(opened + codes, 2) << months;
    }
    setSetting("M_TS4", "tssOff");
    window->Label39->click();
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(codes, 2);
}

} // namespace at_test
