// The automated-trading window's reads against the loopback sandbox exchange
// and a seeded SQLite database (goal: 150 ms each), and the longest time the
// window thread is kept from its events while the window reloads (goal: 50 ms)
// and while the investor switches the choices the program stores ("Show
// labels", the portfolio order, "charts in SATOSHI") with another client
// holding the database's write lock (goal: at most 16 ms, a frame).
#include <benchmark/benchmark.h>

#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_reads.h"
#include "analytics/automated_trading_window.h"
#include "analytics/trading_chart_options_frame.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "platform/codepage.h"
#include "platform/config.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include <memory>

namespace {

struct World {
    testing_support::SandboxExchange sandbox;
    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    QString key, historyTable;

    World() {
        sandbox.start();
        fixture = std::make_unique<testing_support::TestDatabase>();
        QMap<QString, QString> values = sandbox.configValues();
        values.insert(fixture->bootstrapValues());
        platform::Config::setCurrent(testing_support::testConfigWith(values));
        fixture->connectClient(database, state);
        state.Investor.replace(*investor::loadInvestor(database.CON_4, investor::loginKey(QStringLiteral("demo"))));
        state.Options.update([](ROptions& o) {
            o.Share = Encipher(QStringLiteral("20"));
            o.FeeCurrency = Encipher(QStringLiteral("BTC"));
            o.ForceMinPeriod = Encipher(QStringLiteral("tssOff"));
        });
        const auto investor = state.Investor.snapshot();
        key = investor::investorKey(*investor);
        historyTable = db::BalanceHistoryTableName(Decipher(investor->id), Decipher(investor->login));
        // 60 positions in all, the last one with 10,000 history rows of distinct balances.
        QSqlDatabase d = fixture->open();
        d.transaction();
        QSqlQuery q(d);
        const QString wallets = db::Schema::physicalName(QStringLiteral("Wallets"));
        for (int i = 9; i <= 60; ++i) {
            q.prepare(QStringLiteral("insert into %1 (c1, c3, c4, c5, c8, c9, c10) values (?, ?, ?, ?, ?, ?, ?)").arg(wallets));
            for (const QVariant& v : QVariantList{Encipher(QStringLiteral("B%1").arg(i)), Encipher(QStringLiteral("ETH")),
                                                   Encipher(QString::number(i)), Encipher(QStringLiteral("1.5")), double(i),
                                                   key, Encipher(QStringLiteral("0.1"))})
                q.addBindValue(v);
            q.exec();
        }
        for (int i = 0; i < 10000; ++i) {
            q.prepare(QStringLiteral("insert into %1 (c1, c2, c3, c4, c14) values (?, ?, ?, ?, ?)").arg(historyTable));
            for (const QVariant& v : QVariantList{Encipher(QStringLiteral("1.1.2026")), Encipher(QStringLiteral("12:00:00")),
                                                   Encipher(QStringLiteral("ETH")), Encipher(QStringLiteral("1.%1").arg(i + 10000)),
                                                   Encipher(QStringLiteral("B60"))})
                q.addBindValue(v);
            q.exec();
        }
        d.commit();
    }
};

World* world = nullptr;

void BM_PortfolioReload60Positions(benchmark::State& s) {
    at::PortfolioRequest r;
    r.investorKey = world->key;
    r.walletsTable = world->state.DB.Wallets;
    r.alertsTable = world->state.DB.Alerts;
    r.share = *Decimal::parse(u"0.2");
    r.initialUsd = QStringLiteral("1");
    r.initialEur = QStringLiteral("1");
    r.feeCoin = QStringLiteral("BTC");
    const db::ConnectionPtr c = world->database.NewConnection();
    for (auto _ : s) benchmark::DoNotOptimize(at::ReadPortfolio(c, r));
}
BENCHMARK(BM_PortfolioReload60Positions)->Unit(benchmark::kMillisecond);

void BM_SelectPositionWith10000Rows(benchmark::State& s) {
    at::SelectionRequest r;
    r.historyTable = world->historyTable;
    r.wallet = QStringLiteral("B60");
    r.coin = QStringLiteral("ETH");
    r.feeCoin = QStringLiteral("BTC");
    r.share = *Decimal::parse(u"0.2");
    const db::ConnectionPtr c = world->database.NewConnection();
    for (auto _ : s) benchmark::DoNotOptimize(at::ReadSelection(c, r));
}
BENCHMARK(BM_SelectPositionWith10000Rows)->Unit(benchmark::kMillisecond);

// One whole reload of the shown window (reads, list, selection of the first
// position); the counter is the longest gap between two 1 ms ticks of the
// window thread meanwhile.
void BM_WindowReloadLongestStall(benchmark::State& s) {
    TForm6 window(world->state, world->database);
    window.show();
    testing_support::waitUntil([&] { return window.runningReads() == 0; });
    qint64 longest = 0;
    for (auto _ : s) {
        QElapsedTimer gap;
        gap.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.restart());
        });
        tick.start();
        window.Print_Wallets();
        testing_support::waitUntil([&] { return window.runningReads() == 0; });
        longest = std::max(longest, gap.elapsed());
    }
    s.counters["longest_stall_ms"] = double(longest);
}
BENCHMARK(BM_WindowReloadLongestStall)->Unit(benchmark::kMillisecond)->Iterations(10);

constexpr double kChoiceGoalMs = 16;
double worstChoiceStall = -1;

// Another client holds the database's write lock while the investor clicks
// each stored choice twice ("Show labels", "date of trade" and "profit",
// "charts in SATOSHI") and keeps working for 300 ms; then it lets go and the
// stores land. The counter is the longest gap between two 1 ms ticks of the
// window thread from the first click until the last store landed. The
// portfolio reload an order asks for is counted, not run here: it reads as
// the window's own reload does (reads go on under another client's write
// lock), and BM_WindowReloadLongestStall measures its stall.
void BM_StoredChoiceWithTheDatabaseHeld(benchmark::State& s) {
    World& w = *world;
    TForm6 window(w.state, w.database);
    window.show();
    testing_support::waitUntil([&] { return window.runningReads() == 0; });
    window.PageControl1->setCurrentIndex(1);  // "My portfolio", where "Show labels" is
    TForm102 options(w.state, w.database);
    TFrame47* frame = options.Frame471;
    int reprints = 0;
    frame->reprintPortfolio = [&reprints] { ++reprints; };
    frame->applySatoshi = [](bool) {};
    options.show();
    options.IndividualOptions();
    QApplication::processEvents();
    const auto stored = [&] {
        QSqlQuery q(w.fixture->open());
        q.prepare(QStringLiteral("select count(*) from %1 where c4=? and c1 in ('TS3','OB','TS2')")
                      .arg(db::Schema::physicalName(QStringLiteral("IndividualOptions"))));
        q.addBindValue(w.key);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    };
    qint64 longest = 0;
    for (auto _ : s) {
        QSqlDatabase holder = w.fixture->open();
        QSqlQuery lock(holder);
        lock.exec(QStringLiteral("BEGIN IMMEDIATE"));
        QElapsedTimer gap;
        gap.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
        tick.start();
        for (QWidget* control : std::initializer_list<QWidget*>{window.ToggleSwitch3, frame->RadioButton2, frame->ToggleSwitch2,
                                                               window.ToggleSwitch3, frame->RadioButton1, frame->ToggleSwitch2}) {
            QTest::mouseClick(control, Qt::LeftButton, {}, qobject_cast<QRadioButton*>(control) ? QPoint(6, control->height() / 2) : QPoint());
            longest = std::max(longest, gap.restart());
            QApplication::processEvents();
        }
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 5);
        lock.exec(QStringLiteral("ROLLBACK"));
        testing_support::waitForWindowReads(60000);
        testing_support::waitUntil([&] { return window.runningReads() == 0; });
        longest = std::max(longest, gap.elapsed());
    }
    s.counters["longest_stall_ms"] = double(longest);
    s.counters["choices_stored"] = double(stored());
    s.counters["portfolio_reloads_asked"] = double(reprints);
    worstChoiceStall = std::max(worstChoiceStall, double(longest));
    options.hide();
    window.hide();
}
BENCHMARK(BM_StoredChoiceWithTheDatabaseHeld)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    if (worstChoiceStall >= 0)
        std::printf("\nlongest window-thread stall switching a stored choice with the database held %7.1f ms (goal <= %.0f ms: %s)\n",
                    worstChoiceStall, kChoiceGoalMs, worstChoiceStall <= kChoiceGoalMs ? "met" : "MISSED");
    return 0;
}
