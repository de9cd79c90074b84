#pragma once
// The refresh workers of the caches of core types and the look-ups over the
// market rows:
//  - TDBMarketTimerThread (loop 1, pass 12): DBMarketList from Markets;
//  - TBannedTimerThread (loop 6, pass 8): BannedList from BannedCountries;
//  - TServerDateTimeTimerThread (loop 65, pass 66): the clock fields of sc.
// Each pass reads on its own connection, builds the new content apart and
// installs it in one step, so readers never see a half-filled cache. The
// exchange caches and their workers live in exchange/exchange_caches.h.
#include "core/program_state.h"
#include "core/worker.h"

#include <QString>

namespace refresh {

// ---- Passes (each on the given connection; throw db::DbError on failure) ----

enum class PassResult {
    Replaced,   // the cache now holds the new content
    Kept,       // the answer was empty and the cache keeps its content
};

// Markets ordered by c2; no rows keep the previous market rows.
PassResult RefreshDBMarkets(ProgramState& state, const db::ConnectionPtr& connection);
// BannedCountries c1 in table order; no rows empty the list.
PassResult RefreshBannedCountries(ProgramState& state, const db::ConnectionPtr& connection);

// ---- Looping workers -----------------------------------------------------------

class TDBMarketTimerThread final : public workers::LoopingWorker {
public:
    explicit TDBMarketTimerThread(workers::WorkerEnv env = workers::WorkerEnv::current());
protected:
    void Pass() override;
};

class TBannedTimerThread final : public workers::LoopingWorker {
public:
    explicit TBannedTimerThread(workers::WorkerEnv env = workers::WorkerEnv::current());
protected:
    void Pass() override;
};

class TServerDateTimeTimerThread final : public workers::LoopingWorker {
public:
    explicit TServerDateTimeTimerThread(workers::WorkerEnv env = workers::WorkerEnv::current());
protected:
    void Pass() override;
};

// ---- Look-ups over the market rows (exact, case-sensitive) ----------------------

// Every row, in cache order, whose c2, c3, c10, c11 and c12 equal every
// non-empty argument (an empty argument matches everything).
TDBMarketSubList GetDBMarkets(const TDBMarketList& rows, const QString& c2, const QString& c3, const QString& c10,
                              const QString& c11, const QString& c12);
// The first such row, or the empty record (all thirteen columns empty).
RDBMarket GetDBMarket(const TDBMarketList& rows, const QString& c2, const QString& c3, const QString& c10,
                      const QString& c11, const QString& c12);

// The same over the state's cache (one snapshot for the whole walk).
// GetDBMarkets gives the caller its own copy and also leaves it in
// DBMarketSubList.
TDBMarketSubList GetDBMarkets(ProgramState& state, const QString& c2, const QString& c3 = {},
                              const QString& c10 = {}, const QString& c11 = {}, const QString& c12 = {});
RDBMarket GetDBMarket(const ProgramState& state, const QString& c2, const QString& c3 = {},
                      const QString& c10 = {}, const QString& c11 = {}, const QString& c12 = {});

} // namespace refresh
