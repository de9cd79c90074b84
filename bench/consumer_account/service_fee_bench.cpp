// Goal: the consumer account's service fee with a 1,000-step step-up over a
// list of 500 tickers under 1 ms (the fee is recomputed on every keystroke of
// the amount: the two prices are taken from the list once per computation).
#include <benchmark/benchmark.h>

#include "consumer_account/service_fee.h"

namespace {

Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

TTickers tickers500() {
    TTickers t;
    for (int i = 0; i < 498; ++i)
        t.Add({QStringLiteral("C%1-BTC").arg(i), exchange::FigureOf(QStringLiteral("0.1")), exchange::FigureOf(QStringLiteral("0.1")), exchange::FigureOf(QStringLiteral("0.1")), {}});
    t.Add({QStringLiteral("ETH-BTC"), exchange::FigureOf(QStringLiteral("0.05")), exchange::FigureOf(QStringLiteral("0.05")), exchange::FigureOf(QStringLiteral("0.0501")), {}});
    t.Add({QStringLiteral("LTC-BTC"), exchange::FigureOf(QStringLiteral("0.001")), exchange::FigureOf(QStringLiteral("0.001")), exchange::FigureOf(QStringLiteral("0.001")), {}});
    return t;
}

void BM_ServiceFee1000StepsOver500Tickers(benchmark::State& state) {
    const TTickers tickers = tickers500();
    TMarkets markets;
    markets.Add(TMarket{QStringLiteral("ETH"), QStringLiteral("BTC"), exchange::FigureOf(QStringLiteral("0.0001")), QStringLiteral("ETH-BTC")});
    markets.Add(TMarket{QStringLiteral("LTC"), QStringLiteral("BTC"), exchange::FigureOf(QStringLiteral("0.01")), QStringLiteral("LTC-BTC")});
    TCurrencies currencies;
    TCurrency ltc;
    ltc.Symbol = QStringLiteral("LTC");
    // Four blockchain fees of LTC (0.5 LTC) are 0.01 ETH worth: 0.00001 ETH steps take
    // about 1,000 steps from the minimum trade size.
    ltc.TxFee = exchange::FigureOf(QStringLiteral("0.125"));
    currencies.Add(ltc);
    int steps = 0;
    for (auto _ : state) {
        const consumer_account::FeeInputs in = consumer_account::FeeInputsFrom(
            QStringLiteral("ETH"), D("0.001"), QStringLiteral("LTC"), D("0.5"), D("0"), markets, currencies, tickers);
        const consumer_account::FeeOutcome out = consumer_account::CalculateFee(in);
        steps = out.steps;
        benchmark::DoNotOptimize(out.fee.SellQuantity);
    }
    state.counters["steps"] = steps;
}
BENCHMARK(BM_ServiceFee1000StepsOver500Tickers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
