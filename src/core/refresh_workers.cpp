/*
 * Reloads the cached market rows, banned countries and server clock fields from the database, and
 * filters the market rows for callers. Looping workers supply a new connection to each pass. The
 * market and banned-country passes build a local list and hand it to the shared state with one
 * replace, while the look-ups walk a snapshot. A look-up that runs during a refresh therefore
 * keeps working on the rows it started with.
 */
#include "core/refresh_workers.h"

#include "core/database.h"
#include "core/schema.h"
#include "core/server_clock.h"

namespace refresh {

using workers::Process;

PassResult RefreshDBMarkets(ProgramState& state, const db::ConnectionPtr& connection) {
    // An empty name in the state falls back to the schema registry, so this query doesn't depend
    // on the state's table names being filled first.
    const QString table = state.DB.Markets.isEmpty() ? db::Schema::physicalName(QStringLiteral("Markets"))
                                                     : state.DB.Markets;
    db::Query q(connection,
                QStringLiteral("select c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13 from %1 order by c2").arg(table));
    q.exec();
    TDBMarketList rows;
    while (q.next()) {
        RDBMarket m;
        // The pointers must stay in the order of the select list: text(0) goes to c1 and text(12)
        // to c13. A new column means changing the select, this array and the loop bound together.
        QString* fields[] = {&m.c1, &m.c2, &m.c3, &m.c4,  &m.c5,  &m.c6, &m.c7,
                             &m.c8, &m.c9, &m.c10, &m.c11, &m.c12, &m.c13};
        for (int i = 0; i < 13; ++i) *fields[i] = q.text(i);
        rows.append(m);
    }
    // Return before the replace, or an empty answer would wipe the rows that the look-ups depend
    // on.
    if (rows.isEmpty()) return PassResult::Kept;
    state.DBMarketList.replace(std::move(rows));
    return PassResult::Replaced;
}

PassResult RefreshBannedCountries(ProgramState& state, const db::ConnectionPtr& connection) {
    const QString table = state.DB.BannedCountries.isEmpty()
                              ? db::Schema::physicalName(QStringLiteral("BannedCountries"))
                              : state.DB.BannedCountries;
    db::Query q(connection, QStringLiteral("select c1 from %1").arg(table));
    q.exec();
    TBannedList names;
    while (q.next()) names.append(q.text(0));
    // Unlike the markets, an empty answer is installed too, so deleting the last banned country
    // takes effect on the next pass.
    state.BannedList.replace(std::move(names));
    return PassResult::Replaced;
}

TDBMarketTimerThread::TDBMarketTimerThread(workers::WorkerEnv env)
    : LoopingWorker(Process::DBMarketTimer, Process::DBMarketTimerPass, env) {}

void TDBMarketTimerThread::Pass() { RefreshDBMarkets(env_.S(), NewConnection()); }

TBannedTimerThread::TBannedTimerThread(workers::WorkerEnv env)
    : LoopingWorker(Process::BannedTimer, Process::LoadBannedCountries, env) {}

void TBannedTimerThread::Pass() { RefreshBannedCountries(env_.S(), NewConnection()); }

TServerDateTimeTimerThread::TServerDateTimeTimerThread(workers::WorkerEnv env)
    : LoopingWorker(Process::ServerDateTimeTimer, Process::ServerDateTimeTimerPass, env) {}

void TServerDateTimeTimerThread::Pass() { serverclock::RefreshServerClock(env_.S(), NewConnection()); }

namespace {
bool Matches(const RDBMarket& m, const QString& c2, const QString& c3, const QString& c10, const QString& c11,
             const QString& c12) {
    // An empty argument switches its test off. With c2 "A", c10 "B" and the rest empty, only those
    // two columns are compared; with all five empty, every row matches.
    return (c2.isEmpty() || m.c2 == c2) && (c3.isEmpty() || m.c3 == c3) && (c10.isEmpty() || m.c10 == c10) &&
           (c11.isEmpty() || m.c11 == c11) && (c12.isEmpty() || m.c12 == c12);
}
} // namespace

TDBMarketSubList GetDBMarkets(const TDBMarketList& rows, const QString& c2, const QString& c3, const QString& c10,
                              const QString& c11, const QString& c12) {
    TDBMarketSubList out;
    for (const RDBMarket& m : rows)
        if (Matches(m, c2, c3, c10, c11, c12)) out.append(m);
    return out;
}

RDBMarket GetDBMarket(const TDBMarketList& rows, const QString& c2, const QString& c3, const QString& c10,
                      const QString& c11, const QString& c12) {
    for (const RDBMarket& m : rows)
        if (Matches(m, c2, c3, c10, c11, c12)) return m;
    return RDBMarket{};
}

TDBMarketSubList GetDBMarkets(ProgramState& state, const QString& c2, const QString& c3, const QString& c10,
                              const QString& c11, const QString& c12) {
    const auto rows = state.DBMarketList.snapshot();
    TDBMarketSubList out = GetDBMarkets(*rows, c2, c3, c10, c11, c12);
    // Each call overwrites this shared list, so it reflects the latest search only; use the
    // returned list for the result of this call.
    state.DBMarketSubList.replace(out);
    return out;
}

RDBMarket GetDBMarket(const ProgramState& state, const QString& c2, const QString& c3, const QString& c10,
                      const QString& c11, const QString& c12) {
    return GetDBMarket(*state.DBMarketList.snapshot(), c2, c3, c10, c11, c12);
}

} // namespace refresh
