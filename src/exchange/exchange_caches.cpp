#include "exchange/exchange_caches.h"
#include "platform/thread_sanitizer.h"

#include "exchange/quillmont_api.h"

TTicker TTickerList::GetTicker(const QString& aSymbol) const {
    const int i = FindFromBothEnds([&](const TTicker& t) { return t.Symbol == aSymbol; });
    return i < 0 ? TTicker{} : items_.at(i);
}

namespace exchange {

namespace {
ExchangeCaches* g_current = nullptr;
}

ExchangeCaches& ExchangeCaches::current() {
    if (!g_current) {
        static ExchangeCaches fallback;
        return fallback;
    }
    return *g_current;
}

void ExchangeCaches::setCurrent(ExchangeCaches* caches) { g_current = caches; }

Listing ListedMarkets(const ExchangeCaches& caches) {
    const auto markets = caches.MarketList.snapshot();
    return markets->isEmpty() ? Listing() : Listing(*markets);
}

Listing ListedMarkets() { return ListedMarkets(ExchangeCaches::current()); }

PassResult RefreshCurrencies(ExchangeCaches& caches) {
    TQuillmontApi api;
    api.useCaches(&caches);
    TCurrencies all = api.GetCurrencies();
    caches.CurrencyList.replace(std::move(all));
    TCurrencies withdrawable = api.GetCurrenciesOnlyWithdrawable();
    caches.CurrencyListWithdrawable.replace(std::move(withdrawable));
    return PassResult::Replaced;
}

PassResult RefreshMarkets(ExchangeCaches& caches) {
    TQuillmontApi api;
    api.useCaches(&caches);
    TMarkets markets = api.GetMarkets();
    if (markets.isEmpty()) return PassResult::Kept;
    caches.MarketList.replace(std::move(markets));
    return PassResult::Replaced;
}

PassResult RefreshTickers(ExchangeCaches& caches) {
    TQuillmontApi api;
    api.useCaches(&caches);
    caches.TickerList.replace(TTickerList(api.GetTickers2()));
    return PassResult::Replaced;
}

using workers::Process;

TCurrencyTimerThread::TCurrencyTimerThread(ExchangeCaches& caches, workers::WorkerEnv env)
    : LoopingWorker(Process::CurrencyTimer, Process::CurrencyTimerPass, env), caches_(caches) {}
void TCurrencyTimerThread::Pass() { RefreshCurrencies(caches_); }

TMarketTimerThread::TMarketTimerThread(ExchangeCaches& caches, workers::WorkerEnv env)
    : LoopingWorker(Process::MarketTimer, Process::MarketTimerPass, env), caches_(caches) {}
void TMarketTimerThread::Pass() { RefreshMarkets(caches_); }

TTickerTimerThread::TTickerTimerThread(ExchangeCaches& caches, workers::WorkerEnv env)
    : LoopingWorker(Process::TickerTimer, Process::TickerTimerPass, env), caches_(caches) {}
void TTickerTimerThread::Pass() { RefreshTickers(caches_); }

RefreshWorkers::~RefreshWorkers() { Stop(); }

bool RefreshWorkers::Start(ExchangeCaches& caches, workers::WorkerEnv env) {
    if (started() || !env.S().CanStart()) return false;
    DBMarketTimer = std::make_unique<refresh::TDBMarketTimerThread>(env);
    TickerTimer = std::make_unique<TTickerTimerThread>(caches, env);
    MarketTimer = std::make_unique<TMarketTimerThread>(caches, env);
    ServerDateTimeTimer = std::make_unique<refresh::TServerDateTimeTimerThread>(env);
    CurrencyTimer = std::make_unique<TCurrencyTimerThread>(caches, env);
    BannedTimer = std::make_unique<refresh::TBannedTimerThread>(env);
    DBMarketTimer->start();
    TickerTimer->start();
    MarketTimer->start();
    ServerDateTimeTimer->start();
    CurrencyTimer->start();
    BannedTimer->start();
    return true;
}

void RefreshWorkers::Stop() {
    // Tell all first, then wait: each ends within its current pass.
    workers::LoopingWorker* all[] = {DBMarketTimer.get(), TickerTimer.get(), MarketTimer.get(),
                                     ServerDateTimeTimer.get(), CurrencyTimer.get(), BannedTimer.get()};
    for (auto* w : all)
        if (w) w->requestStop();
    for (auto* w : all)
        if (w) {
            w->wait();
            QM_HANDOFF_ACQUIRE(w);
        }
}

} // namespace exchange
