#pragma once
// The caches of exchange types and their refresh workers, and the set of all
// six refresh workers of the main window. Each cache is a shared read: it
// holds the list of the last pass whose call answered whole
// (TQuillmontApi::lastStatus() Ok), and its state (SharedReadState) says when
// that was and since when the passes have failed. A failed call (no answer,
// an error status, an answer that cannot be read whole) leaves the list as it
// was, never an empty one.
//  - TCurrencyTimerThread (loop 7, pass 10): CurrencyList (CurrenciesState),
//    then CurrencyListWithdrawable (WithdrawableState), each its own call; a
//    whole answer replaces the list even when it lists nothing;
//  - TMarketTimerThread (loop 50, pass 9): MarketList (MarketsState); an
//    answer that lists no market is no listing (ListedMarkets reads an empty
//    list as none read): the list stays, not current;
//  - TTickerTimerThread (loop 49, pass 11): TickerList (TickersState), any
//    whole answer.
// Readers take snapshot() of a cache: a whole list that later refreshes never
// change. A window whose rows depend on a shared read says in its own note
// when that read fails (SharedReadWord).
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/worker.h"
#include "exchange/exchange_clock.h"
#include "exchange/exchange_records.h"
#include "exchange/sent_orders.h"

#include <QDateTime>

#include <memory>

// The cached tickers, with the look-up of the windows.
class TTickerList : public TExchangeList<TTicker> {
public:
    TTickerList() = default;
    explicit TTickerList(const TTickers& tickers) { items_ = tickers.Items(); }
    // Exact and case-sensitive; positions 0, n-1, 1, n-2, ... No match gives
    // an empty ticker, whose prices were not read.
    TTicker GetTicker(const QString& aSymbol) const;
};

namespace exchange {

struct ExchangeCaches;
// The markets the cached markets answer lists (exchange::Listing; none read
// yet: every missing price counts as not read).
Listing ListedMarkets(const ExchangeCaches& caches);
Listing ListedMarkets();

// The state of one shared read: when its pass last answered, and since when
// its passes have failed (invalid while the last pass answered). A failed
// pass keeps the list of the last pass that answered.
struct SharedReadState {
    QDateTime lastAnswer;     // the last pass that answered (invalid: none yet)
    QDateTime failingSince;   // the first failed pass since then (invalid: the last pass answered)
    // Answered at least once.
    bool everRead() const { return lastAnswer.isValid(); }
    // Read at least once, and the last pass answered.
    bool current() const { return everRead() && !failingSince.isValid(); }
    // Its last pass failed (what it holds, if anything, is not current).
    bool failing() const { return failingSince.isValid(); }
};

// What a window whose rows depend on a shared read says of it in its note:
// nothing while its passes answer (and before its first pass), "<what> could
// not be read." while it has failed since the start, "<what> could not be
// read; shown as read at <hh:mm:ss>." (the time of its last answer) while it
// fails after one.
QString SharedReadWord(const QString& what, const SharedReadState& state);
// The words of the shared reads a window's rows depend on, in this order.
inline const QString kCurrenciesWhat = QStringLiteral("The currencies");
inline const QString kWithdrawableWhat = QStringLiteral("The withdrawable currencies");
inline const QString kMarketsWhat = QStringLiteral("The markets");
inline const QString kTickersWhat = QStringLiteral("The prices");

// Why a command refuses to send, store or judge by a figure of a shared read
// whose last pass failed (what it holds is not the exchange's current
// answer): "<what> could not be read from the exchange; shown as read at
// <hh:mm:ss>. Try again later." (without the time while it never answered);
// empty while its passes answer (and before its first pass, when it holds
// nothing to act on).
QString SharedReadRefusal(const QString& what, const SharedReadState& state);
// The refusal's sentence itself: "<what> could not be read from the
// exchange; shown as read at <hh:mm:ss>. Try again later." (without the
// time when `lastAnswer` is invalid).
QString NotReadRefusal(const QString& what, const QDateTime& lastAnswer);

// SharedReadWord of the currencies pass (CurrencyList and
// CurrencyListWithdrawable together, as "The currencies"): failing while
// either read fails, shown as read at the older of their answers.
QString CurrenciesWord(const ExchangeCaches& caches);
// SharedReadRefusal of the currencies read (CurrencyList: the blockchain
// fees, notices and withdrawal rules of the coins) as it stands.
QString CurrenciesRefusal(const ExchangeCaches& caches);

struct ExchangeCaches {
    Shared<TCurrencies> CurrencyList;
    Shared<TCurrencies> CurrencyListWithdrawable;
    Shared<TMarkets> MarketList;
    Shared<TTickerList> TickerList;
    // The state of each list above, set by its pass.
    Shared<SharedReadState> CurrenciesState, WithdrawableState, MarketsState, TickersState;
    // The orders this client knows by their id, per account: a look-up of
    // an order whose placing ended unknown never takes one of them.
    KnownOrders knownOrders;
    // The exchange's clock as this client sees it (the Date header of its
    // latest answer): an order created before the send is never the order sent.
    ExchangeClock exchangeClock;

    // The process's caches (tests install their own).
    static ExchangeCaches& current();
    static void setCurrent(ExchangeCaches* caches);
};

// ---- Passes (one exchange-client object each) -----------------------------------

enum class PassResult { Replaced, Kept };
PassResult RefreshCurrencies(ExchangeCaches& caches);
PassResult RefreshMarkets(ExchangeCaches& caches);
PassResult RefreshTickers(ExchangeCaches& caches);

// ---- Looping workers -----------------------------------------------------------

class TCurrencyTimerThread final : public workers::LoopingWorker {
public:
    explicit TCurrencyTimerThread(ExchangeCaches& caches = ExchangeCaches::current(),
                                  workers::WorkerEnv env = workers::WorkerEnv::current());
protected:
    void Pass() override;
private:
    ExchangeCaches& caches_;
};

class TMarketTimerThread final : public workers::LoopingWorker {
public:
    explicit TMarketTimerThread(ExchangeCaches& caches = ExchangeCaches::current(),
                                workers::WorkerEnv env = workers::WorkerEnv::current());
protected:
    void Pass() override;
private:
    ExchangeCaches& caches_;
};

class TTickerTimerThread final : public workers::LoopingWorker {
public:
    explicit TTickerTimerThread(ExchangeCaches& caches = ExchangeCaches::current(),
                                workers::WorkerEnv env = workers::WorkerEnv::current());
protected:
    void Pass() override;
private:
    ExchangeCaches& caches_;
};

// The six refresh workers of the main window. Start() starts them once, in
// the order market rows, tickers, exchange markets, server clock,
// currencies, banned countries, only while the run flag is on. Stop() (and
// the destructor) tells them to end and waits for them.
class RefreshWorkers {
public:
    RefreshWorkers() = default;
    ~RefreshWorkers();
    RefreshWorkers(const RefreshWorkers&) = delete;
    RefreshWorkers& operator=(const RefreshWorkers&) = delete;

    bool Start(ExchangeCaches& caches = ExchangeCaches::current(),
               workers::WorkerEnv env = workers::WorkerEnv::current());
    void Stop();
    bool started() const { return DBMarketTimer != nullptr; }

    std::unique_ptr<refresh::TDBMarketTimerThread> DBMarketTimer;
    std::unique_ptr<TTickerTimerThread> TickerTimer;
    std::unique_ptr<TMarketTimerThread> MarketTimer;
    std::unique_ptr<refresh::TServerDateTimeTimerThread> ServerDateTimeTimer;
    std::unique_ptr<TCurrencyTimerThread> CurrencyTimer;
    std::unique_ptr<refresh::TBannedTimerThread> BannedTimer;
};

} // namespace exchange
