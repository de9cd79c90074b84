// Cost of the amount operations that run per grid row or per chart point.
#include <benchmark/benchmark.h>

#include "core/numeric.h"

namespace {

// Times single Decimal operations on fixed values. Operands are prepared before each loop, so only
// the operation itself is measured, and the results pass through DoNotOptimize so the compiler
// cannot drop the work.
void BM_Parse(benchmark::State& state)
{
    const QString text = QStringLiteral("12345.678901234567");
    for (auto _ : state) benchmark::DoNotOptimize(Decimal::parse(text));
}
BENCHMARK(BM_Parse);

void BM_ToString(benchmark::State& state)
{
    const Decimal d = *Decimal::parse(QStringLiteral("12345.678901234567"));
    for (auto _ : state) benchmark::DoNotOptimize(d.toString());
}
BENCHMARK(BM_ToString);

void BM_Multiply(benchmark::State& state)
{
    const Decimal a = *Decimal::parse(QStringLiteral("12345.678901234567"));
    const Decimal b = *Decimal::parse(QStringLiteral("0.9975"));
    for (auto _ : state) benchmark::DoNotOptimize(a * b);
}
BENCHMARK(BM_Multiply);

void BM_Divide(benchmark::State& state)
{
    const Decimal a = *Decimal::parse(QStringLiteral("12345.678901234567"));
    const Decimal b = *Decimal::parse(QStringLiteral("0.00002315"));
    // The quotient, about 533 million, has no finite decimal form, so the division must stop at
    // some precision.
    for (auto _ : state) benchmark::DoNotOptimize(a / b);
}
BENCHMARK(BM_Divide);

void BM_RoundTo12(benchmark::State& state)
{
    const Decimal a = *Decimal::parse(QStringLiteral("12345.678901234567"));
    // The value already has twelve decimals, so rounding to twelve cuts nothing off.
    for (auto _ : state) benchmark::DoNotOptimize(RoundTo(a, -12));
}
BENCHMARK(BM_RoundTo12);

} // namespace

BENCHMARK_MAIN();
