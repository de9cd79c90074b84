// The exchange client's own cost, without the network: signing and body
// building of a signed order, a whole signed balance request with its answer
// read, and reading a ticker answer of 1,000 markets.
#include <benchmark/benchmark.h>

#include "exchange/quillmont_api.h"
#include "platform/config.h"
#include "platform/seams.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Feeds the exchange client ready-made answers inside the process, so a timing covers the client's
// own work and no network wait. Each benchmark that expects an answer installs it with answerWith
// before its loop and takes it away afterwards with an empty transport. Those loops also build a
// new client per pass, while the signing benchmark reuses one and installs no transport. The
// configuration and the always-online answer must be in place first, which main sees to before it
// runs the benchmarks.
class AlwaysOnline final : public platform::Internet {
public:
    bool isOnline() override { return true; }
};

// The running number keeps the symbols distinct: 1000 markets give C0-BTC to C999-BTC. Figures are
// JSON strings, so reading them includes turning text into numbers.
QByteArray tickerAnswer(int markets) {
    QJsonArray a;
    for (int i = 0; i < markets; ++i) {
        a.append(QJsonObject{{QStringLiteral("symbol"), QStringLiteral("C%1-BTC").arg(i)},
                             {QStringLiteral("lastTradeRate"), QStringLiteral("0.00012345")},
                             {QStringLiteral("bidRate"), QStringLiteral("0.00012340")},
                             {QStringLiteral("askRate"), QStringLiteral("0.00012350")},
                             {QStringLiteral("updatedAt"), QStringLiteral("2026-12-12T18:00:00.123Z")}});
    }
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

QByteArray balanceAnswer(int currencies) {
    QJsonArray a;
    for (int i = 0; i < currencies; ++i)
        a.append(QJsonObject{{QStringLiteral("currencySymbol"), QStringLiteral("C%1").arg(i)},
                             {QStringLiteral("total"), QStringLiteral("12.50000000")},
                             {QStringLiteral("available"), QStringLiteral("10.25000000")},
                             {QStringLiteral("updatedAt"), QStringLiteral("2026-12-12T18:00:00.123Z")}});
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// Answers every request with a fixed body and status.
void answerWith(QByteArray body, long status = 200) {
    // The lambda holds its own copies of body and status, because the transport is called long
    // after answerWith has returned. It ignores the request, so one fixed answer serves whatever
    // address the client asks for.
    exchange::SetThreadTransport([body, status](const exchange::HttpRequest&, const exchange::HttpSettings&) {
        exchange::HttpResponse r;
        r.delivered = true;
        r.status = status;
        r.body = body;
        return r;
    });
}

void BM_SignOrderRequest(benchmark::State& state) {
    // Built outside the loop, so only the signing and the body are timed.
    TQuillmontApi api;
    const exchange::BodyMembers body{{QStringLiteral("marketSymbol"), QStringLiteral("ETH-BTC")},
                                     {QStringLiteral("quantity"), QStringLiteral("0.10000000")},
                                     {QStringLiteral("limit"), QStringLiteral("0.03550000")},
                                     {QStringLiteral("direction"), QStringLiteral("BUY")},
                                     {QStringLiteral("type"), QStringLiteral("LIMIT")},
                                     {QStringLiteral("timeInForce"), QStringLiteral("GOOD_TIL_CANCELLED")},
                                     {QStringLiteral("useAwards"), QStringLiteral("False")}};
    const QString url = QStringLiteral("https://localhost:8443/v3/orders");
    for (auto _ : state)
        benchmark::DoNotOptimize(api.SignedRequest("POST", url, &body, {}, QStringLiteral("key"), QStringLiteral("secret")));
}
BENCHMARK(BM_SignOrderRequest);

void BM_BuyWithoutNetwork(benchmark::State& state) {
    answerWith(R"({"id":"x"})", 201);
    for (auto _ : state) {
        TQuillmontApi api;
        benchmark::DoNotOptimize(api.Buy(QStringLiteral("key"), QStringLiteral("secret"), QStringLiteral("ETH-BTC"),
                                         QStringLiteral("LIMIT"), QStringLiteral("0.1"),
                                         QStringLiteral("GOOD_TIL_CANCELLED"), QStringLiteral("0.0355")));
    }
    // An empty transport ends the fixed order answer here, so a later benchmark on this thread
    // cannot receive it by mistake.
    exchange::SetThreadTransport({});
}
BENCHMARK(BM_BuyWithoutNetwork);

void BM_GetBalancesWithoutNetwork(benchmark::State& state) {
    // range(0) is the number of currencies given by Arg, 20 or 200. The answer is built before the
    // loop and stays out of the timing.
    answerWith(balanceAnswer(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        TQuillmontApi api;
        benchmark::DoNotOptimize(api.GetBalances(QStringLiteral("key"), QStringLiteral("secret")));
    }
    exchange::SetThreadTransport({});
}
BENCHMARK(BM_GetBalancesWithoutNetwork)->Arg(20)->Arg(200);

void BM_ReadTickers1000(benchmark::State& state) {
    answerWith(tickerAnswer(1000));
    for (auto _ : state) {
        TQuillmontApi api;
        const TTickers t = api.GetTickers();
        // An answer read only in part would give a fast but meaningless figure, so any count other
        // than the 1000 markets sent marks the run as failed.
        if (t.Count() != 1000) state.SkipWithError("ticker answer not read completely");
        benchmark::DoNotOptimize(t);
    }
    exchange::SetThreadTransport({});
}
BENCHMARK(BM_ReadTickers1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::installRealSeams();
    // Static, because the seam keeps only a pointer to it. It is assigned after installRealSeams
    // so that this answer is the one that stays.
    static AlwaysOnline online;
    platform::seams().internet = &online;
    platform::Config::setCurrent(platform::Config::load(QStringLiteral(QM_DEFAULT_CONFIG)));
    // Takes the benchmark library's own flags out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
