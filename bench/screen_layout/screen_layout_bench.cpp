// Ten floating windows of the screen layout (two of each kind) opened and
// refreshing together while the sandbox exchange answers every request after
// 300 ms: the longest time the window thread is kept from its events
// (goal: 50 ms), and the time until every window shows its first data. The
// two candle charts come back from a saved layout on their "Chart" card (the
// others are opened by the toolbar's commands) and count as showing data
// once their candles are drawn. And one window of each kind closed while its
// pass waits at the exchange: the longest stall of the window thread
// meanwhile (goal: 16 ms).
#include <benchmark/benchmark.h>

#include "analytics/candle_chart_window.h"
#include "analytics/meta_data_window.h"
#include "analytics/portfolio_window.h"
#include "analytics/rate_table_window.h"
#include "analytics/recommended_currencies_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/codepage.h"
#include "platform/config.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPieSeries>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

#include <memory>

namespace {

struct World {
    testing_support::SandboxExchange sandbox;
    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    exchange::ExchangeCaches caches;

    World() {
        sandbox.start();
        fixture = std::make_unique<testing_support::TestDatabase>();
        const platform::Config& c = platform::Config::current();
        auto account = [&](int n, const char* what) { return c.text(QStringLiteral("sandbox/account%1_%2").arg(n).arg(what), {}); };
        for (int n = 1; n <= 7; ++n) {
            QMap<QString, QString> balances;
            for (const QString& pair : account(n, "balances").split(' ', Qt::SkipEmptyParts))
                balances.insert(pair.section('=', 0, 0), pair.section('=', 1));
            sandbox.addAccount(account(n, "key"), account(n, "secret"), balances);
        }
        QMap<QString, QString> values = sandbox.configValues();
        values.insert(fixture->bootstrapValues());
        const QString keys[8] = {{}, account(1, "key"), account(2, "key"), account(3, "key"), account(4, "key"),
                                 account(5, "key"), account(6, "key"), account(7, "key")};
        const QString secrets[8] = {{}, account(1, "secret"), account(2, "secret"), account(3, "secret"), account(4, "secret"),
                                    account(5, "secret"), account(6, "secret"), account(7, "secret")};
        platform::Config::setCurrent(testing_support::testConfigWith(values));
        fixture->connectClient(database, state);
        RInvestor demo = *investor::loadInvestor(database.CON_4, investor::loginKey(QStringLiteral("demo")));
        const struct { int account; QString RInvestor::*ak; QString RInvestor::*sc; } pairs[] = {
            {7, &RInvestor::AK, &RInvestor::SR},
            {6, &RInvestor::AK_RS_ROnly, &RInvestor::SC_RS_ROnly},
            {1, &RInvestor::AK_FT_ReadTrade, &RInvestor::SC_FT_ReadTrade},
            {5, &RInvestor::AK_SF_ReadTrade, &RInvestor::SC_SF_ReadTrade},
            {3, &RInvestor::AK_SB_ReadTrade, &RInvestor::SC_SB_ReadTrade},
            {4, &RInvestor::AK_DD_ReadTrade, &RInvestor::SC_DD_ReadTrade},
            {2, &RInvestor::AK_CA_ReadTrade, &RInvestor::SC_CA_ReadTrade}};
        for (const auto& p : pairs) {
            demo.*p.ak = WrapKey(demo.prefix, keys[p.account]);
            demo.*p.sc = WrapKey(demo.prefix, secrets[p.account]);
        }
        state.Investor.replace(demo);
        state.DBMarketList.replace({RDBMarket{"ETH-BTC", "ETH", "BTC"}, RDBMarket{"LTC-BTC", "LTC", "BTC"},
                                    RDBMarket{"BTC-EUR", "BTC", "EUR"}});
        caches.CurrencyListWithdrawable.replace(TQuillmontApi().GetCurrenciesOnlyWithdrawable());
        exchange::ExchangeCaches::setCurrent(&caches);
        // The saved layout: two candle charts, nothing else.
        db::Query clear(database.CON_4, QStringLiteral("delete from %1").arg(state.DB.Layouts));
        clear.exec();
        const QStringList chart = {QStringLiteral("BTC"), QStringLiteral("ETH"), QStringLiteral("HOUR_1"),
                                   QStringLiteral("CandleStick"), QStringLiteral("Medium"), QStringLiteral("-1"),
                                   QStringLiteral("-1"), QStringLiteral("0")};
        layout::Save(database.CON_4, state.DB.Layouts, demo.login,
                     {layout::Row{layout::Kind::Chart, 0, QStringLiteral("1"), 40, 40, chart},
                      layout::Row{layout::Kind::Chart, 0, QStringLiteral("2"), 40, 500, chart}});
    }
};

World* world = nullptr;

// Opens two windows of each kind (as the toolbar's commands do), lets them
// refresh together for `ms` with every exchange answer 300 ms late, then
// closes them (as the log-out does). The counters: the longest gap between
// two 1 ms ticks of the window thread over the whole run, and the time from
// the first opening until every window shows data.
void BM_TenFloatingWindowsRefreshing(benchmark::State& s) {
    const int runMs = 3000;
    FloatingWindow::SetPeriods(400, 400, 400);   // every loop passes several times meanwhile
    workers::SetTiming({50, 400, 400});
    world->sandbox.setTrap(world->sandbox.path(QStringLiteral("*")), testing_support::SandboxTrap::delay(300));
    // The longest gap per phase: opening, refreshing, closing.
    qint64 longest[3] = {0, 0, 0}, allShown = 0;
    int opened = 0;
    int phase = 0;
    for (auto _ : s) {
        TForm145 toolbar(world->state, world->database);
        toolbar.setMaker(layout::Kind::Recommended,
                         [](TForm145* owner) { return new TForm149(world->state, world->database, world->caches, owner); });
        QElapsedTimer gap, run;
        auto note = [&] { longest[phase] = std::max(longest[phase], gap.restart()); };
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, note);
        phase = 0;
        gap.start();
        run.start();
        tick.start();
        QList<FloatingWindow*> windows;
        for (layout::Kind kind : layout::kLoadOrder) {
            if (kind == layout::Kind::Chart) {
                // Restored on their "Chart" card, as showing the toolbar does.
                toolbar.Load_Layout();
                windows << toolbar.windows(layout::Kind::Chart);
                note();
                QCoreApplication::processEvents();
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                FloatingWindow* w = toolbar.NewWindow(kind);
                if (auto* table = qobject_cast<TForm147*>(w)) {
                    const TTickers none;
                    for (const char* m : {"ETH-BTC", "LTC-BTC", "BTC-EUR"}) table->Add_fast(QString::fromLatin1(m), none);
                    table->RefreshTable();
                }
                note();
                windows << w;
                QCoreApplication::processEvents();
            }
        }
        note();
        phase = 1;
        auto shown = [&] {
            for (FloatingWindow* w : windows) {
                if (auto* pie = qobject_cast<TForm146*>(w); pie && pie->Series1->count() == 0) return false;
                if (auto* list = qobject_cast<TForm149*>(w); list && list->runningPasses() > 0) return false;
                if (auto* table = qobject_cast<TForm147*>(w); table && !table->StringGrid1->item(0, 1)) return false;
                if (auto* chart = qobject_cast<TForm144*>(w); chart && chart->candles().isEmpty()) return false;
            }
            return true;
        };
        opened = int(windows.size());
        testing_support::waitUntil(shown, 20000);
        allShown = std::max(allShown, run.elapsed());
        testing_support::waitUntil([] { return false; }, runMs);
        note();
        phase = 2;
        toolbar.Close_Layout();
        note();
        tick.stop();
    }
    world->sandbox.clearTraps();
    s.counters["longest_stall_ms"] = double(std::max({longest[0], longest[1], longest[2]}));
    s.counters["opening_ms"] = double(longest[0]);
    s.counters["refreshing_ms"] = double(longest[1]);
    s.counters["closing_ms"] = double(longest[2]);
    s.counters["all_shown_ms"] = double(allShown);
    s.counters["windows"] = double(opened);
}
BENCHMARK(BM_TenFloatingWindowsRefreshing)->Unit(benchmark::kMillisecond)->Iterations(3);

// One window of each kind, each closed by its own "Close" while its loop's
// pass waits at the exchange (every answer held): the longest time the window
// thread is kept from its events from the first close until every window is
// freed and 100 ms more (goal: 16 ms, a frame). The held answers then go and
// the passes end on their own.
void BM_ClosingFloatingWindowsWithTheirPassesInFlight(benchmark::State& s) {
    FloatingWindow::SetPeriods(50, 50, 50);
    workers::SetTiming({50, 400, 400});
    // The number each kind's loop pass takes while it runs.
    const std::pair<layout::Kind, int> loops[] = {{layout::Kind::Chart, 14},
                                                  {layout::Kind::RateTable, 18},
                                                  {layout::Kind::MetaData, 17},
                                                  {layout::Kind::Portfolio, 19},
                                                  {layout::Kind::Recommended, 15}};
    qint64 longest = 0, closing = 0;
    for (auto _ : s) {
        TForm145 toolbar(world->state, world->database);
        toolbar.setMaker(layout::Kind::Recommended,
                         [](TForm145* owner) { return new TForm149(world->state, world->database, world->caches, owner); });
        QList<QPointer<FloatingWindow>> windows;
        for (const auto& [kind, loop] : loops) {
            FloatingWindow* w = toolbar.NewWindow(kind);
            if (auto* table = qobject_cast<TForm147*>(w)) {
                const TTickers none;
                table->Add_fast(QStringLiteral("ETH-BTC"), none);
                table->RefreshTable();
            }
            windows << w;
        }
        testing_support::SandboxTrap hold = testing_support::SandboxTrap::hold();
        hold.method = "GET";
        world->sandbox.setTrap(world->sandbox.path(QStringLiteral("*")), hold);
        // Every loop's pass in flight, its answer held.
        testing_support::waitUntil(
            [&] {
                for (const auto& [kind, loop] : loops)
                    if (world->state.VlaknoList.at(loop).isEmpty()) return false;
                return true;
            },
            20000);
        QElapsedTimer gap, run;
        qint64 worst = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] { worst = std::max(worst, gap.restart()); });
        gap.start();
        run.start();
        tick.start();
        for (const QPointer<FloatingWindow>& w : windows) {
            if (auto* chart = qobject_cast<TForm144*>(w.data())) chart->Close.caption->click();
            else if (auto* table = qobject_cast<TForm147*>(w.data())) table->Close.caption->click();
            else if (auto* curve = qobject_cast<TForm148*>(w.data())) curve->Close.caption->click();
            else if (auto* pie = qobject_cast<TForm146*>(w.data())) pie->Close.caption->click();
            else if (auto* list = qobject_cast<TForm149*>(w.data())) list->Close.caption->click();
            worst = std::max(worst, gap.restart());
            QCoreApplication::processEvents();
        }
        testing_support::waitUntil([&] { return toolbar.floatingWindowCount() == 0; }, 20000);
        closing = std::max(closing, run.elapsed());
        testing_support::waitUntil([] { return false; }, 100);
        worst = std::max(worst, gap.restart());
        tick.stop();
        longest = std::max(longest, worst);
        world->sandbox.clearTraps();
        world->sandbox.exchange().releaseHeld();
        testing_support::waitUntil([] { return world->state.PocetVlaken.load() == 0; }, 20000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FloatingWindow::SetPeriods(5000, 60000, 3600000);
    workers::SetTiming({});
    s.counters["longest_stall_ms"] = double(longest);
    s.counters["all_freed_ms"] = double(closing);
}
BENCHMARK(BM_ClosingFloatingWindowsWithTheirPassesInFlight)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing_support::installFakes();
    World w;
    world = &w;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world = nullptr;
    return 0;
}
