// The free-trading window against the loopback sandbox exchange and a seeded
// SQLite database holding 500 more recommended BTC markets: one market
// selection as a click on a list row runs it (daily information, balances,
// candles and layers of the chart, prices, the deposit and withdrawal checks
// with the fee minimum; goal < 300 ms) and one reload of the 500-row market
// list (the statement, the rows, the list; goal < 50 ms). The list and
// selection rules without the network are measured apart. The goals are
// printed with their figures at the end.
#include <benchmark/benchmark.h>

#include "core/cipher.h"
#include "core/core_windows.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/schema.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/window_base.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "trading/free_trading_window.h"
#include "trading/market_checks.h"
#include "trading/market_list.h"
#include "trading/trading_windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Drives a free-trading window without a screen, through one World that main builds before the
// benchmarks and destroys after them. The benchmarks reach it through the global pointer world,
// which is valid only during that time. The two window benchmarks take their own time and collect
// it in selectionMs and reloadMs, from which main prints the goals once World is gone. The other
// two call the filter and the fee minimum directly on made-up rows and tickers and need no window.
const QString kFtKey = QStringLiteral("ft-key-0001");
const QString kFtSecret = QStringLiteral("ft-secret-0001");
constexpr int kExtraMarkets = 500;

// Members are destroyed in reverse order, so the forms go before the caches, the state, the
// database and the sandbox declared above them.
struct World {
    testing_support::SandboxExchange sandbox;
    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    exchange::ExchangeCaches caches;
    platform::Forms forms;
    TForm77* ft = nullptr;

    World() {
        sandbox.start();
        sandbox.addAccount(kFtKey, kFtSecret, {{"BTC", "0.75"}, {"ETH", "4.2"}, {"LTC", "12"}, {"ADA", "2500"}});
        fixture = std::make_unique<testing_support::TestDatabase>();
        fixture->connect(database);
        // The sandbox's values enter the configuration before the first TQuillmontApi is used
        // below, so the client's requests go to the sandbox.
        platform::Config::setCurrent(testing_support::testConfigWith(sandbox.configValues()));
        testing_support::makeClientCurrent(state, caches);
        ROptions o = testing_support::tradingOptions();
        state.Options.replace(o);
        RInvestor r;
        r.login = investor::loginKey(QStringLiteral("demo"));
        r.id = Encipher(QStringLiteral("1"));
        r.prefix = Encipher(QStringLiteral("4821"));
        // Wrapping uses r.prefix, so the prefix has to be set first. The key and secret are those
        // of the sandbox account added above; with other values the window's signed requests would
        // not match that account.
        r.AK_FT_ReadTrade = WrapKey(r.prefix, kFtKey);
        r.SC_FT_ReadTrade = WrapKey(r.prefix, kFtSecret);
        r.IsVerified = state.sc.snapshot()->TR;
        r.BankCurrency = Encipher(QStringLiteral("EUR"));
        r.CA_IsFeePaid = QStringLiteral("true");
        state.Investor.replace(r);
        // The extra markets are committed before RefreshDBMarkets runs and before the window is
        // created, so they are present from the first reading on.
        addMarkets();
        TQuillmontApi api;
        caches.CurrencyList.replace(api.GetCurrencies());
        refresh::RefreshDBMarkets(state, database.CON_4);
        registerCoreWindows(forms, state, database);
        registerTradingWindows(forms, database);
        ft = forms.get<TForm77>();
        ft->show();
        // Lets the events caused by showing the window run now, so they do not fall into the first
        // timed pass.
        QCoreApplication::processEvents();
    }
    // The window is closed and the forms are cleared while the database is still connected; the
    // connections are released only after that.
    ~World() {
        ft->CloseWindow();
        database.clearWindows();
        forms.clear();
        database.releaseConnections();
        testing_support::clearClientCurrent();
    }
    // 500 recommended BTC markets of coins the exchange does not list.
    void addMarkets() {
        const QString tr = state.sc.snapshot()->TR;
        QSqlDatabase d = fixture->open();
        // One transaction for all 500 rows; otherwise SQLite would commit each insert on its own,
        // which is far slower.
        d.transaction();
        QSqlQuery q(d);
        // The table name is put in with arg because SQL cannot bind a name. The six placeholders
        // stand for c1, c2, c6, c10, c11 and c12, and the values bound below must keep that order.
        q.prepare(QStringLiteral("insert into %1 (c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12) "
                                 "values (?, ?, 'BTC', '1', 'online', ?, '', '', '', ?, ?, ?)")
                      .arg(db::Schema::physicalName(QStringLiteral("Markets"))));
        for (int i = 0; i < kExtraMarkets; ++i) {
            // Padded to three digits, so i = 7 gives coin Z007, market Z007-BTC and name "Coin
            // Z007"; the last one is Z499.
            const QString coin = QStringLiteral("Z%1").arg(i, 3, 10, QLatin1Char('0'));
            for (const QVariant& v : QVariantList{coin + QStringLiteral("-BTC"), coin, QStringLiteral("Coin ") + coin, tr, tr, tr})
                q.addBindValue(v);
            q.exec();
        }
        d.commit();
    }
    // Returns the position in shownRows, or -1 if the coin is not shown. The caller uses it as a
    // row of ControlList1, so both must have the same order.
    int rowOf(const QString& coin) const {
        const auto& rows = ft->shownRows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].c2 == coin) return i;
        return -1;
    }
};

World* world = nullptr;

// Milliseconds of every timed pass, per goal, for the summary.
std::vector<double> selectionMs, reloadMs;

// Sorts its own copy, so the caller's list keeps the order of the passes. For an even count it
// takes the upper of the two middle values: with 20 passes, index 10, the 11th smallest.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_MarketSelection(benchmark::State& s) {
    // The rows of ETH and ADA are looked up once, before any timing.
    const int eth = world->rowOf(QStringLiteral("ETH")), ltc = world->rowOf(QStringLiteral("ADA"));
    if (eth < 0 || ltc < 0) {
        s.SkipWithError("the seeded markets are missing");
        return;
    }
    bool first = true;
    for (auto _ : s) {
        // Alternate between two markets, as an investor clicking through the list.
        world->ft->ControlList1->setCurrentRow(first ? eth : ltc);
        first = !first;
        // The clock starts after the row has been changed, so only the click handler is measured.
        QElapsedTimer t;
        t.start();
        world->ft->ControlList1ItemClick();
        const double ms = t.nsecsElapsed() / 1e6;
        selectionMs.push_back(ms);
        // The library expects seconds: 250 ms is handed over as 0.25.
        s.SetIterationTime(ms / 1000);
    }
    s.counters["rows"] = double(world->ft->shownRows().size());
}
// The fixed 20 iterations keep the library from choosing a count itself, so the run stays short
// and the summary has a known number of passes.
BENCHMARK(BM_MarketSelection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Reload500MarketRows(benchmark::State& s) {
    for (auto _ : s) {
        QElapsedTimer t;
        t.start();
        world->ft->Print_Markets();
        const double ms = t.nsecsElapsed() / 1e6;
        reloadMs.push_back(ms);
        s.SetIterationTime(ms / 1000);
    }
    s.counters["rows"] = double(world->ft->shownRows().size());
}
BENCHMARK(BM_Reload500MarketRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

QList<RDBMarket> rows(int n) {
    QList<RDBMarket> out;
    for (int i = 0; i < n; ++i) {
        RDBMarket r;
        r.c2 = QStringLiteral("C%1").arg(i);
        r.c1 = r.c2 + QStringLiteral("-BTC");
        r.c3 = QStringLiteral("BTC");
        r.c4 = QStringLiteral("1");
        r.c5 = QStringLiteral("online");
        r.c6 = QStringLiteral("Coin %1").arg(i);
        out.append(r);
    }
    return out;
}

TTickers tickers(int n) {
    TTickers t;
    for (int i = 0; i < n; ++i)
        t.Add(TTicker{QStringLiteral("C%1-BTC").arg(i), exchange::FigureOf(QStringLiteral("0.00000700")), exchange::FigureOf(QStringLiteral("0.00000700")),
                      exchange::FigureOf(QStringLiteral("0.00000700")), {}});
    return t;
}

void BM_FilterMarketRows(benchmark::State& state) {
    const QList<RDBMarket> all = rows(500);
    // The search text is lower case, the symbols upper case. Ignoring case, 111 of the 500 symbols
    // contain it: C4, C40 to C49 and C400 to C499.
    for (auto _ : state) benchmark::DoNotOptimize(trading::filterRows(all, QStringLiteral("c4")));
}
BENCHMARK(BM_FilterMarketRows);

void BM_FeeMinimumOverOneTickerList(benchmark::State& state) {
    const TTickers list = tickers(500);
    for (auto _ : state) {
        trading::FeeMinimumInput in;
        in.txFee = Decimal(1);
        in.feePercent = Decimal(1);
        in.minTradeBtc = Decimal(1);
        in.feeCoinTxFee = *Decimal::parse(u"0.0003");  // about 170 coins: some 1,700 steps
        // Captures the list by reference, which holds because the list outlives every pass. C499
        // is its last ticker, so a search from the front has to pass the 499 others.
        in.convert = [&list](const Decimal& fee) {
            return CALCULATE_Ammount(list, QStringLiteral("C499"), fee, QStringLiteral("BTC"), *Decimal::parse(u"0.25"));
        };
        benchmark::DoNotOptimize(trading::feeMinimum(in));
    }
}
BENCHMARK(BM_FeeMinimumOverOneTickerList)->Unit(benchmark::kMillisecond);

// Only the median decides whether the goal is met; the slowest pass is just shown. A median equal
// to the goal counts as missed. Nothing is printed if the benchmark did not run, for example when
// a filter left it out.
void printGoal(const char* what, const std::vector<double>& ms, double goal) {
    if (ms.empty()) return;
    const double m = median(ms), worst = *std::max_element(ms.begin(), ms.end());
    std::printf("%-32s median %7.1f ms, slowest %7.1f ms (goal < %.0f ms: %s)\n", what, m, worst, goal,
                m < goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, as that is when Qt picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing_support::installFakes();
    // Accepts each modal dialog at once, since nobody is there to answer one and the run would
    // hang.
    testing_support::fakes().dialogs.setModalHandler([](QDialog*) { return int(QDialog::Accepted); });
    {
        // The inner block destroys World, and its window with it, while QApplication still exists.
        World w;
        world = &w;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        world = nullptr;
    }
    std::printf("\n");
    printGoal("market selection", selectionMs, 300);
    printGoal("reload of 500 market rows", reloadMs, 50);
    return 0;
}
