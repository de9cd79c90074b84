// The free-trading list and selection rules without the network: filtering a
// list of 500 market rows by a search text, and the fee minimum of a
// selection stepping over one list of 500 tickers.
#include <benchmark/benchmark.h>

#include "exchange/coin_helpers.h"
#include "trading/market_checks.h"
#include "trading/market_list.h"

namespace {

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
        t.Add(TTicker{QStringLiteral("C%1-BTC").arg(i), QStringLiteral("0.00000700"), QStringLiteral("0.00000700"),
                      QStringLiteral("0.00000700"), {}});
    return t;
}

void BM_FilterMarketRows(benchmark::State& state) {
    const QList<RDBMarket> all = rows(500);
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
        in.convert = [&list](const Decimal& fee) {
            return CALCULATE_Ammount(list, QStringLiteral("C499"), fee, QStringLiteral("BTC"), *Decimal::parse(u"0.25"));
        };
        benchmark::DoNotOptimize(trading::feeMinimum(in));
    }
}
BENCHMARK(BM_FeeMinimumOverOneTickerList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
