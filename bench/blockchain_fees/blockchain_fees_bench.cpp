// Goal: one fill of the blockchain fees window over 500 currencies and a
// ticker list of 600 markets under 100 ms, in "Currency" mode and in "Fees in"
// USD mode: the computation (`fees::Compute`: the fee list, the recommended
// coins with the withdrawal rules, both chart series sorted), and with it the
// window's part (the selector, both grids, the chart drawn and the first
// coin's selection). The run ends with each figure beside its goal.
#include <benchmark/benchmark.h>

#include "funds/blockchain_fees.h"
#include "funds/blockchain_fees_window.h"
#include "platform/seams.h"

#include <QApplication>
#include <QTableWidget>

#include <qcustomplot.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

fees::Input fiveHundredCurrencies(bool currencyMode) {
    fees::Input in;
    in.currencyMode = currencyMode;
    in.feesIn = currencyMode ? QStringLiteral("BTC") : QStringLiteral("USD");
    in.bankCurrency = QStringLiteral("EUR");
    in.tickers.Add({QStringLiteral("BTC-EUR"), exchange::FigureOf(QStringLiteral("86000")), exchange::FigureOf(QStringLiteral("85957")), exchange::FigureOf(QStringLiteral("86043")), {}});
    in.tickers.Add({QStringLiteral("BTC-USD"), exchange::FigureOf(QStringLiteral("92000")), exchange::FigureOf(QStringLiteral("91954")), exchange::FigureOf(QStringLiteral("92046")), {}});
    const exchange::CoinTypeMarkers markers{QStringLiteral("MEMO_NEEDED"), QStringLiteral("PINGPONG_NEEDED"),
                                            QStringLiteral("POOLED_WALLET")};
    in.withdrawalControl = [markers](const TCurrency& c) {
        return exchange::WithdrawalRules(c, markers, exchange::WithdrawalRuleMode::Lenient);
    };
    for (int i = 0; i < 500; ++i) {
        TCurrency c;
        c.Symbol = QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
        c.Name = QStringLiteral("Coin %1").arg(i);
        c.CoinType = i % 7 == 0 ? QStringLiteral("MEMO_NEEDED") : QStringLiteral("BITCOIN");
        c.Status = i % 11 == 0 ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE");
        c.MinConfirmations = QString::number(i % 600);
        c.TxFee = exchange::FigureOf(QStringLiteral("0.000%1").arg(1 + (i * 37) % 997));
        in.currencies.Add(c);
        // Most coins have a market with a spread of a few percent; some none.
        if (i % 13 == 0) continue;
        const double bid = 0.000001 * (1 + (i * 53) % 4001);
        in.tickers.Add({c.Symbol + QStringLiteral("-BTC"), exchange::FigureOf(QString::number(bid, 'f', 8)), exchange::FigureOf(QString::number(bid, 'f', 8)),
                        exchange::FigureOf(QString::number(bid * (1.0 + (i % 15) / 100.0), 'f', 8)), {}});
    }
    for (int i = 0; i < 100; ++i)  // other markets the look-ups pass over
        in.tickers.Add({QStringLiteral("C%1-USDT").arg(i), exchange::FigureOf(QStringLiteral("1")), exchange::FigureOf(QStringLiteral("1")), exchange::FigureOf(QStringLiteral("1.01")), {}});
    return in;
}

void BM_Fees500Currencies(benchmark::State& state) {
    const fees::Input in = fiveHundredCurrencies(state.range(0) == 0);
    qsizetype recommended = 0;
    for (auto _ : state) {
        const fees::Result r = fees::Compute(in);
        recommended = r.recommended.size();
        benchmark::DoNotOptimize(r.fees.data());
    }
    state.counters["recommended"] = double(recommended);
    state.SetLabel(state.range(0) == 0 ? "Currency mode" : "Fees in USD");
}
BENCHMARK(BM_Fees500Currencies)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Offline: the window's own showing fetches nothing; the benchmark fills it.
struct Offline : platform::Internet {
    bool isOnline() override { return false; }
};

// The whole fill as the window makes it: computed, shown, the chart drawn.
void BM_FillWindow500Currencies(benchmark::State& state) {
    const fees::Input in = fiveHundredCurrencies(state.range(0) == 0);
    TForm51 window;
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.showFill(fees::Compute(in));
        window.DBChart1->replot(QCustomPlot::rpImmediateRefresh);
        benchmark::DoNotOptimize(window.StringGrid1->rowCount());
    }
    state.counters["rows"] = double(window.StringGrid1->rowCount());
    state.counters["recommended"] = double(window.StringGrid3->rowCount());
    state.SetLabel(state.range(0) == 0 ? "Currency mode" : "Fees in USD");
}
BENCHMARK(BM_FillWindow500Currencies)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The console report, then each run's time per iteration beside the goal.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            figures_[r.benchmark_name()] = r.GetAdjustedRealTime();  // in the run's unit (ms)
        }
    }
    void printGoals(double goalMs) const {
        std::printf("\n");
        for (const auto& [name, ms] : figures_)
            std::printf("%-40s %8.2f ms (goal < %.0f ms: %s)\n", name.c_str(), ms, goalMs,
                        ms < goalMs ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> figures_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    static Offline offline;
    platform::installRealSeams();
    platform::seams().internet = &offline;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printGoals(100);
    benchmark::Shutdown();
    return 0;
}
