/*
 * Keeps the shared currencies, markets and tickers fresh and words their read failures for windows
 * and commands. A worker's Pass calls its Refresh function, which makes the requests on a
 * TQuillmontApi of its own and hands each result to settle; settle either replaces the list or
 * marks its state as failing. SharedReadWord and SharedReadRefusal turn that state into text.
 * RefreshWorkers owns the threads, which hold references to the caches, so the caches must outlive
 * them.
 */
#include "exchange/exchange_caches.h"
#include "platform/thread_sanitizer.h"

#include "exchange/quillmont_api.h"
#include "platform/read_state.h"
#include "platform/seams.h"

#include <algorithm>

TTicker TTickerList::GetTicker(const QString& aSymbol) const {
    // A negative index means that no ticker matched.
    const int i = FindFromBothEnds([&](const TTicker& t) { return t.Symbol == aSymbol; });
    return i < 0 ? TTicker{} : items_.at(i);
}

namespace exchange {

namespace {
ExchangeCaches* g_current = nullptr;
}

// While nothing is installed, callers share one fallback object, built on first use. A reference
// obtained earlier stays with its object when setCurrent installs another.
ExchangeCaches& ExchangeCaches::current() {
    if (!g_current) {
        static ExchangeCaches fallback;
        return fallback;
    }
    return *g_current;
}

// Takes no ownership: the caller keeps `caches` alive while it is installed, and nullptr brings
// the fallback back. The pointer is a plain one, so set it before other threads call current().
void ExchangeCaches::setCurrent(ExchangeCaches* caches) { g_current = caches; }

QString SharedReadWord(const QString& what, const SharedReadState& state) {
    if (!state.failing()) return {};
    return platform::ReadNote::sentence(what, state.lastAnswer);
}

QString NotReadRefusal(const QString& what, const QDateTime& lastAnswer) {
    QString text = what + QStringLiteral(" could not be read from the exchange");
    // With an answer at 14:05:09, "The prices" gives "The prices could not be read from the
    // exchange; shown as read at 14:05:09. Try again later."
    if (lastAnswer.isValid())
        text += QStringLiteral("; shown as read at ") + lastAnswer.toString(QStringLiteral("HH:mm:ss"));
    return text + QStringLiteral(". Try again later.");
}

QString SharedReadRefusal(const QString& what, const SharedReadState& state) {
    if (!state.failing()) return {};
    return NotReadRefusal(what, state.lastAnswer);
}

QString CurrenciesRefusal(const ExchangeCaches& caches) {
    return SharedReadRefusal(kCurrenciesWhat, caches.CurrenciesState.get());
}

QString CurrenciesWord(const ExchangeCaches& caches) {
    const SharedReadState all = caches.CurrenciesState.get(), withdrawable = caches.WithdrawableState.get();
    SharedReadState both;
    // Either failure makes the pair failing. Which of two start times is taken does not matter,
    // because SharedReadWord tests only whether one is set.
    both.failingSince = all.failingSince.isValid() ? all.failingSince : withdrawable.failingSince;
    // If the currencies answered at 10:00:00 and the withdrawable ones last at 09:40:00, the note
    // shows 09:40:00, a time that holds for both lists. If either never answered there is no
    // common time, and the note shows none.
    both.lastAnswer = all.everRead() && withdrawable.everRead() ? std::min(all.lastAnswer, withdrawable.lastAnswer)
                                                               : QDateTime();
    return SharedReadWord(kCurrenciesWhat, both);
}

Listing ListedMarkets(const ExchangeCaches& caches) {
    const auto markets = caches.MarketList.snapshot();
    return markets->isEmpty() ? Listing() : Listing(*markets);
}

Listing ListedMarkets() { return ListedMarkets(ExchangeCaches::current()); }

namespace {

// One pass of a shared read: the list it read replaces the cache when the
// call answered whole (`whole`), and the state says so; otherwise the cache
// keeps the list of the last pass that answered and is not current since the
// first pass that failed.
template <typename T>
PassResult settle(Shared<T>& list, Shared<SharedReadState>& state, T read, bool whole) {
    const QDateTime now = platform::Now();
    if (!whole) {
        state.update([&](SharedReadState& s) {
            // Later failures keep the first time: passes failing at 10:00:07 and 10:00:14 leave
            // 10:00:07, until a whole answer clears it.
            if (!s.failingSince.isValid()) s.failingSince = now;
        });
        return PassResult::Kept;
    }
    // The list goes in before the state, so once the state reports this answer, its list is
    // already in place.
    list.replace(std::move(read));
    state.update([&](SharedReadState& s) {
        s.lastAnswer = now;
        s.failingSince = QDateTime();
    });
    return PassResult::Replaced;
}

// Speaks of the latest call on `api`, so each result has to be settled before the next request is
// made on the same object.
bool answered(const TQuillmontApi& api) { return api.lastStatus() == CallStatus::Ok; }

} // namespace

PassResult RefreshCurrencies(ExchangeCaches& caches) {
    TQuillmontApi api;
    api.useCaches(&caches);
    // A whole answer replaces the list even when it lists nothing: every coin
    // may fail the withdrawal rules.
    TCurrencies all = api.GetCurrencies();
    // Settled on its own, so a failure of the second request does not undo this list or its state.
    const PassResult first = settle(caches.CurrencyList, caches.CurrenciesState, std::move(all), answered(api));
    TCurrencies withdrawable = api.GetCurrenciesOnlyWithdrawable();
    const PassResult second =
        settle(caches.CurrencyListWithdrawable, caches.WithdrawableState, std::move(withdrawable), answered(api));
    // Kept may still mean that one of the two lists was replaced; the two states tell which.
    return first == PassResult::Replaced && second == PassResult::Replaced ? PassResult::Replaced : PassResult::Kept;
}

PassResult RefreshMarkets(ExchangeCaches& caches) {
    TQuillmontApi api;
    api.useCaches(&caches);
    TMarkets markets = api.GetMarkets();
    // An answer that lists no market is no listing (ListedMarkets reads an
    // empty list as none read): the last list stays, not current.
    const bool whole = answered(api) && !markets.isEmpty();
    // `whole` is worked out beforehand because the list is moved from here.
    return settle(caches.MarketList, caches.MarketsState, std::move(markets), whole);
}

PassResult RefreshTickers(ExchangeCaches& caches) {
    TQuillmontApi api;
    api.useCaches(&caches);
    TTickerList tickers(api.GetTickers2());
    return settle(caches.TickerList, caches.TickersState, std::move(tickers), answered(api));
}

using workers::Process;

TCurrencyTimerThread::TCurrencyTimerThread(ExchangeCaches& caches, workers::WorkerEnv env)
    : LoopingWorker(Process::CurrencyTimer, Process::CurrencyTimerPass, env), caches_(caches) {}
// The result is dropped: a failed pass is remembered in the caches' state, and the same holds for
// the other two workers.
void TCurrencyTimerThread::Pass() { RefreshCurrencies(caches_); }

TMarketTimerThread::TMarketTimerThread(ExchangeCaches& caches, workers::WorkerEnv env)
    : LoopingWorker(Process::MarketTimer, Process::MarketTimerPass, env), caches_(caches) {}
void TMarketTimerThread::Pass() { RefreshMarkets(caches_); }

TTickerTimerThread::TTickerTimerThread(ExchangeCaches& caches, workers::WorkerEnv env)
    : LoopingWorker(Process::TickerTimer, Process::TickerTimerPass, env), caches_(caches) {}
void TTickerTimerThread::Pass() { RefreshTickers(caches_); }

// Stops the threads before the members that own them are destroyed.
RefreshWorkers::~RefreshWorkers() { Stop(); }

bool RefreshWorkers::Start(ExchangeCaches& caches, workers::WorkerEnv env) {
    // Stop() leaves the pointers set, so started() remains true and a second Start() on the same
    // object returns false, even after a stop.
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
    // Waiting inside this loop would let later workers go on while earlier ones finish; asking all
    // first makes the total wait about the longest remaining pass, not the sum of six. The
    // pointers are null if Start() never created the workers.
    for (auto* w : all)
        if (w) w->requestStop();
    for (auto* w : all)
        if (w) {
            w->wait();
            QM_HANDOFF_ACQUIRE(w);
        }
}

} // namespace exchange
