// The tax advisor's matching over 20,000 CashFlow rows (goal: the whole load
// within 300 ms): purchases and sales of a few coins, sales after purchases,
// then the years and the view of the newest year.
#include <benchmark/benchmark.h>

#include "analytics/tax_advisor.h"

namespace {

tax::THistoryList makeRows(int count) {
    const char* coins[] = {"BTC", "ETH", "LTC", "XRP", "ADA"};
    tax::THistoryList rows;
    for (int i = 0; i < count; ++i) {
        tax::RHistory h;
        h.cryptoCurrency = QString::fromLatin1(coins[i % 5]);
        h.timestamp = 752928 + i / 20;
        h.fiatCurrency = QStringLiteral("EUR");
        const bool sale = (i / 5) % 3 == 2;
        h.cryptoQuantity = *Decimal::parse(sale ? QStringLiteral("1.5") : QStringLiteral("1.0"));
        h.price = *Decimal::parse(QStringLiteral("0.0001"));
        h.fiatPerOneCrypto = *Decimal::parse(sale ? QStringLiteral("10500") : QStringLiteral("-10000"));
        h.fiatQuantity = h.cryptoQuantity * h.fiatPerOneCrypto;
        rows << h;
    }
    return rows;
}

void BM_MatchTwentyThousandRows(benchmark::State& state) {
    const tax::THistoryList rows = makeRows(20000);
    for (auto _ : state) {
        tax::THistoryList copy = rows;
        const tax::TProfitList profits = tax::MatchSales(copy);
        const QStringList years = tax::Years(profits);
        benchmark::DoNotOptimize(tax::ShowYear(years.first().toInt(), profits, rows, QStringLiteral("EUR")));
    }
}
BENCHMARK(BM_MatchTwentyThousandRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
