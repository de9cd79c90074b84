// The six refresh caches: filled by their workers after the first wait and
// refreshed on the next period, the failure table of each, and the look-ups
// windows use on them.
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/schema.h"
#include "core/worker.h"
#include "exchange/exchange_caches.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace exchange_caches_test {

using testing_support::SandboxExchange;
using testing_support::SandboxTrap;

using testing_support::waitUntil;

// Both figures go through FigureOf, so an empty string gives a rate that was not read (nullopt)
// instead of zero; the B-BTC entry below relies on this.
TTicker Ticker(const char* symbol, const char* bid = "1", const char* ask = "2") {
    TTicker t;
    t.Symbol = symbol;
    t.BidRate = exchange::FigureOf(bid);
    t.AskRate = exchange::FigureOf(ask);
    return t;
}

TEST(TickerLookUp, SearchesFromBothEndsAndKeepsRatesNotReadApartFromZero) {
    // A miss is no error: the look-up returns a default ticker whose empty Symbol is the only sign
    // that nothing matched.
    TTickerList empty;
    TTicker none = empty.GetTicker("ETH-BTC");
    EXPECT_TRUE(none.Symbol.isEmpty());
    EXPECT_EQ(none.BidRate, std::nullopt);
    EXPECT_EQ(none.AskRate, std::nullopt);

    // Five entries are the smallest set used here that shows the whole order: DUP-BTC sits at
    // positions 1 and 4, and B-BTC at 2 is the last one visited.
    TTickerList list;
    list.Add(Ticker("A-BTC", "1"));
    list.Add(Ticker("DUP-BTC", "7"));
    list.Add(Ticker("B-BTC", "", ""));
    list.Add(Ticker("C-BTC", "3"));
    list.Add(Ticker("DUP-BTC", "9"));
    // Positions 0, 4, 1, 3, 2: the copy at the back is met first.
    EXPECT_EQ(list.GetTicker("DUP-BTC").BidRate, Decimal(9));
    EXPECT_EQ(list.GetTicker("C-BTC").BidRate, Decimal(3));
    // A found ticker can have both rates unset, so callers must test Symbol to tell "listed, not
    // read" from "not listed".
    const TTicker middle = list.GetTicker("B-BTC");
    EXPECT_EQ(middle.Symbol, "B-BTC");
    EXPECT_EQ(middle.BidRate, std::nullopt);
    EXPECT_EQ(middle.AskRate, std::nullopt);
    EXPECT_TRUE(list.GetTicker("a-btc").Symbol.isEmpty());   // case-sensitive
}

// The arguments after the rows are matched in order against c2, c3, c10, c11 and c12; an empty one
// filters nothing, and all non-empty ones must match.
TEST(MarketRowLookUp, FiltersOnEveryNonEmptyArgument) {
    const QString tr = "T", fl = "F";
    auto row = [](const char* base, const char* quote, QString c10, QString c11, QString c12) {
        RDBMarket m;
        m.c1 = QString(base) + "-" + quote;
        m.c2 = base;
        m.c3 = quote;
        m.c10 = c10;
        m.c11 = c11;
        m.c12 = c12;
        return m;
    };
    // The flags differ by column so that a filter on the wrong one shows: c11 is T in the first
    // three rows, c12 in ETH-BTC alone.
    const TDBMarketList rows = {row("ADA", "BTC", tr, tr, fl), row("ETH", "BTC", tr, tr, tr),
                                row("ETH", "EUR", fl, tr, fl), row("XRP", "BTC", tr, fl, fl)};
    EXPECT_EQ(refresh::GetDBMarkets(rows, "", "", "", "", "").size(), 4);
    // Of the three BTC rows, XRP has F in c11, which leaves ADA and ETH. Were the flag compared
    // with c10 instead, the result would be 3.
    EXPECT_EQ(refresh::GetDBMarkets(rows, "", "BTC", "", tr, "").size(), 2);
    // value(0) gives a default row when the list is empty, so a filter that finds nothing fails
    // the comparison instead of reading out of range.
    EXPECT_EQ(refresh::GetDBMarkets(rows, "", "", "", "", tr).value(0).c1, "ETH-BTC");
    EXPECT_EQ(refresh::GetDBMarket(rows, "ETH", "", "", "", "").c3, "BTC");   // the first in cache order
    EXPECT_EQ(refresh::GetDBMarket(rows, "ETH", "EUR", "", "", "").c1, "ETH-EUR");
    // The match is case-sensitive, and a miss is a row with an empty c1, as it is for an unknown
    // coin or an empty cache.
    EXPECT_TRUE(refresh::GetDBMarket(rows, "eth", "BTC", "", "", "").c1.isEmpty());
    EXPECT_TRUE(refresh::GetDBMarket(rows, "DOGE", "BTC", "", "", "").c1.isEmpty());
    EXPECT_TRUE(refresh::GetDBMarket(TDBMarketList{}, "ETH", "BTC", "", "", "").c1.isEmpty());

    // Over the program's cache each caller gets its own copy.
    ProgramState state;
    state.DBMarketList.replace(rows);
    // This overload filters state.DBMarketList and also leaves the result in
    // state.DBMarketSubList, so a later call replaces what is there; callers should work on the
    // returned list.
    const TDBMarketSubList mine = refresh::GetDBMarkets(state, "", "BTC");
    EXPECT_EQ(mine.size(), 3);
    EXPECT_EQ(state.DBMarketSubList.get().size(), 3);
    EXPECT_EQ(refresh::GetDBMarket(state, "XRP", "BTC").c1, "XRP-BTC");
}

// Runs the refresh passes against the sandbox exchange and a test database. googletest builds a
// new fixture object for every test, so the state and the caches start empty, while the
// configuration and the worker timing live outside it and have to be set or put back.
class RefreshCaches : public testing_support::SandboxSuite {
protected:
    void SetUp() override {
        sandbox->reset();
        // The database fixture's catalogs and the sandbox's endpoints together.
        QMap<QString, QString> values = sandbox->configValues();
        // Where both maps hold the same key, the database fixture's value replaces the sandbox's,
        // because it is inserted last.
        values.insert(testDb.bootstrapValues());
        platform::Config::setCurrent(testing_support::testConfigWith(values));
        ASSERT_TRUE(testDb.connectClient(database, state));
        // Tests shorten the waits through SetTiming, which outlives the fixture, so the values
        // found here are put back in TearDown.
        previous = workers::CurrentTiming();
    }
    void TearDown() override { workers::SetTiming(previous); }

    // The workers get pointers to the fixture's own members, so a test must stop its workers
    // before it ends.
    workers::WorkerEnv env() { return {&state, &database}; }
    // Runs on a connection of its own, not the client's, so the change reaches the caches only
    // through a pass that reads the table. A failed statement ends this helper alone; the test
    // goes on.
    void exec(const QString& sql) {
        QSqlDatabase d = testDb.open();
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // The number of rows the seed wrote into the markets table.
    int seededMarkets() {
        QSqlDatabase d = testDb.open();
        QSqlQuery q(d);
        // A failed count gives -1, which no list size can equal.
        if (!q.exec(QStringLiteral("select count(*) from %1").arg(db::Schema::physicalName(QStringLiteral("Markets")))) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // Members are destroyed in reverse order, so the caches, the state and the client's connection
    // go before the test database.
    testing_support::TestDatabase testDb;
    db::Database database;
    ProgramState state;
    exchange::ExchangeCaches caches;
    workers::WorkerTiming previous;
};

TEST_F(RefreshCaches, AllSixFillAfterTheFirstWaitAndRefreshOnTheNextPeriod) {
    // The first wait is 100 ms and the period after it 400 ms.
    workers::SetTiming({100, 400});
    exchange::RefreshWorkers all;
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(all.Start(caches, env()));
    EXPECT_FALSE(all.Start(caches, env()));   // once per run
    // Nothing before the first wait (read first: a slow machine may be past it).
    QThread::msleep(30);
    const bool tickersEmpty = caches.TickerList.get().isEmpty(), marketsEmpty = state.DBMarketList.get().isEmpty();
    // If the thread wakes only after 130 ms, say, the caches may rightly be filled, so the
    // emptiness checks are skipped.
    if (since.elapsed() < 100) {
        EXPECT_TRUE(tickersEmpty);
        EXPECT_TRUE(marketsEmpty);
    }

    // Six workers but seven conditions: the currencies pass fills both the full list and the
    // withdrawable one.
    ASSERT_TRUE(waitUntil([&] {
        return !state.DBMarketList.get().isEmpty() && !state.BannedList.get().isEmpty() &&
               !state.sc.get().ServerTime.isEmpty() && !caches.CurrencyList.get().isEmpty() &&
               !caches.CurrencyListWithdrawable.get().isEmpty() && !caches.MarketList.get().isEmpty() &&
               !caches.TickerList.get().isEmpty();
    }));
    // The timer started before the workers, so at least the first wait has passed; 10 ms of slack
    // allows for a wait that ends slightly early.
    EXPECT_GE(since.elapsed(), 90);
    const TDBMarketList markets = state.DBMarketList.get();
    EXPECT_EQ(markets.size(), seededMarkets());
    // Only c2 is compared, so markets with the same c2 may stand in any order among themselves.
    EXPECT_TRUE(std::is_sorted(markets.begin(), markets.end(),
                               [](const RDBMarket& a, const RDBMarket& b) { return a.c2 < b.c2; }));
    EXPECT_EQ(markets.first().c10, state.sc.get().TR);
    EXPECT_TRUE(state.BannedList.get().contains("Iran"));
    EXPECT_LE(caches.CurrencyListWithdrawable.get().Count(), caches.CurrencyList.get().Count());

    // The next period brings what changed meanwhile.
    sandbox->exchange().setTicker("ETH-BTC", Decimal::parse(u"0.5").value(), Decimal::parse(u"0.49").value(),
                                  Decimal::parse(u"0.51").value());
    exec(QStringLiteral("insert into %1 (c1) values ('Atlantis')").arg(state.DB.BannedCountries));
    // Both changes are awaited together, since separate workers bring them in no fixed order. The
    // text streamed after the assertion is built only on failure and shows the last values seen.
    ASSERT_TRUE(waitUntil([&] {
        return caches.TickerList.get().GetTicker("ETH-BTC").BidRate == Decimal::parse(u"0.49") &&
               state.BannedList.get().contains("Atlantis");
    })) << exchange::FigureText(caches.TickerList.get().GetTicker("ETH-BTC").BidRate).toStdString() << " "
        << state.BannedList.get().join(",").toStdString();
    // The thread count and the occupied slots are read only after Stop, when the workers must have
    // given both back.
    all.Stop();
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());
}

// Calls the passes directly on the test's thread, without workers or waits, so the result of each
// pass can be checked.
TEST_F(RefreshCaches, FailureTable) {
    using exchange::PassResult;
    // Every cache is filled first, with fatal checks: "kept" would prove nothing about a list that
    // was empty from the start.
    ASSERT_EQ(exchange::RefreshCurrencies(caches), PassResult::Replaced);
    ASSERT_EQ(exchange::RefreshMarkets(caches), PassResult::Replaced);
    ASSERT_EQ(exchange::RefreshTickers(caches), PassResult::Replaced);
    ASSERT_EQ(refresh::RefreshDBMarkets(state, database.CON_4), refresh::PassResult::Replaced);
    ASSERT_EQ(refresh::RefreshBannedCountries(state, database.CON_4), refresh::PassResult::Replaced);
    const int rows = seededMarkets();
    ASSERT_GT(rows, 0);
    const int markets = caches.MarketList.get().Count();
    ASSERT_GT(markets, 0);
    ASSERT_FALSE(caches.TickerList.get().isEmpty());

    // The exchange answers errors: every list keeps the last whole answer.
    for (const char* path : {"currencies", "markets", "markets/tickers"})
        sandbox->setTrap(sandbox->path(path), SandboxTrap::answer(503));
    EXPECT_EQ(exchange::RefreshCurrencies(caches), PassResult::Kept);
    EXPECT_EQ(exchange::RefreshMarkets(caches), PassResult::Kept);
    EXPECT_EQ(exchange::RefreshTickers(caches), PassResult::Kept);
    EXPECT_FALSE(caches.CurrencyList.get().isEmpty());
    EXPECT_FALSE(caches.CurrencyListWithdrawable.get().isEmpty());
    EXPECT_FALSE(caches.TickerList.get().isEmpty());
    EXPECT_EQ(caches.MarketList.get().Count(), markets);
    sandbox->clearTraps();

    // Empty tables: market rows kept, banned countries emptied.
    exec(QStringLiteral("delete from %1").arg(state.DB.Markets));
    exec(QStringLiteral("delete from %1").arg(state.DB.BannedCountries));
    EXPECT_EQ(refresh::RefreshDBMarkets(state, database.CON_4), refresh::PassResult::Kept);
    EXPECT_EQ(state.DBMarketList.get().size(), rows);
    refresh::RefreshBannedCountries(state, database.CON_4);
    EXPECT_TRUE(state.BannedList.get().isEmpty());

    // A statement that fails twice fails the pass and leaves the cache.
    exec(QStringLiteral("drop table %1").arg(state.DB.Markets));
    // The error reaches the caller as an exception, not as a PassResult; a worker running this
    // pass reports it as BodyStatus::Failed, as the last test here shows.
    EXPECT_THROW(refresh::RefreshDBMarkets(state, database.CON_4), db::DbError);
    EXPECT_EQ(state.DBMarketList.get().size(), rows);
}

// Each shared read through a pass that answers, passes that fail (a server
// error, an answer cut short, no answer) and the next pass that answers: the
// last whole list stays with the time it was read, not current since the first
// failed pass, and is current again with the next answer. A whole answer that
// lists nothing is an answer (no coin withdrawable, no ticker); a market list
// of none is no listing.
TEST_F(RefreshCaches, AFailedPassKeepsTheLastWholeAnswerAndSaysSinceWhenItIsNotCurrent) {
    using exchange::PassResult;
    using exchange::SharedReadState;
    // One row of the table below: the endpoint to trap, the pass that reads it, the size of the
    // list it fills and the state kept beside that list.
    struct Read {
        const char* path;
        PassResult (*pass)(exchange::ExchangeCaches&);
        std::function<int()> count;
        Shared<SharedReadState>* state;
        bool emptyIsAnAnswer;
    };
    // The currencies endpoint appears twice because one pass fills two lists, each with its own
    // state.
    const std::vector<Read> reads = {
        {"currencies", exchange::RefreshCurrencies, [&] { return caches.CurrencyList.get().Count(); },
         &caches.CurrenciesState, true},
        {"currencies", exchange::RefreshCurrencies, [&] { return caches.CurrencyListWithdrawable.get().Count(); },
         &caches.WithdrawableState, true},
        {"markets", exchange::RefreshMarkets, [&] { return caches.MarketList.get().Count(); }, &caches.MarketsState,
         false},
        {"markets/tickers", exchange::RefreshTickers, [&] { return caches.TickerList.get().Count(); },
         &caches.TickersState, true},
    };
    auto& clock = testing_support::fakes().clock;
    // Every read follows the same schedule in seconds from start: failure at 0, answer at 60,
    // failures at 120, 180 and 240, answer at 300, empty answer at 360. The fake clock makes exact
    // comparison of the stamps possible.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    for (const Read& r : reads) {
        SCOPED_TRACE(r.path);
        sandbox->clearTraps();
        // The second currencies row needs this reset, since the first row's passes have already
        // written its state. The list itself is not cleared, so its size is not checked until an
        // answer has come.
        r.state->replace(SharedReadState{});
        EXPECT_FALSE(r.state->get().everRead());
        EXPECT_FALSE(r.state->get().current());

        // Failing before any answer: nothing read, failing since the first pass.
        clock.set(start);
        sandbox->setTrap(sandbox->path(r.path), SandboxTrap::answer(500));
        r.pass(caches);
        EXPECT_FALSE(r.state->get().everRead());
        EXPECT_EQ(r.state->get().failingSince, start);

        sandbox->clearTraps();
        clock.set(start.addSecs(60));
        r.pass(caches);
        const int whole = r.count();
        // With a size of zero, a kept list and an emptied one would look the same.
        ASSERT_GT(whole, 0);
        EXPECT_TRUE(r.state->get().current());
        EXPECT_EQ(r.state->get().lastAnswer, start.addSecs(60));
        EXPECT_FALSE(r.state->get().failingSince.isValid());

        const SandboxTrap failures[] = {SandboxTrap::answer(500), SandboxTrap::malformedBody(), SandboxTrap::drop()};
        qint64 at = 120;
        for (const SandboxTrap& failure : failures) {
            sandbox->setTrap(sandbox->path(r.path), failure);
            clock.set(start.addSecs(at));
            EXPECT_EQ(r.pass(caches), PassResult::Kept);
            EXPECT_EQ(r.count(), whole);
            EXPECT_FALSE(r.state->get().current());
            EXPECT_TRUE(r.state->get().everRead());
            EXPECT_EQ(r.state->get().lastAnswer, start.addSecs(60));
            EXPECT_EQ(r.state->get().failingSince, start.addSecs(120));   // the first failed pass
            // The clock moves on between failures, so a pass that wrongly restamped failingSince
            // would show 180 or 240 instead of 120.
            at += 60;
        }

        sandbox->clearTraps();
        clock.set(start.addSecs(at));
        r.pass(caches);
        EXPECT_EQ(r.count(), whole);
        EXPECT_TRUE(r.state->get().current());
        EXPECT_EQ(r.state->get().lastAnswer, start.addSecs(at));

        // An answer that lists nothing.
        sandbox->setTrap(sandbox->path(r.path), SandboxTrap::answer(200, "[]"));
        clock.set(start.addSecs(at + 60));
        r.pass(caches);
        EXPECT_EQ(r.count(), r.emptyIsAnAnswer ? 0 : whole);
        EXPECT_EQ(r.state->get().current(), r.emptyIsAnAnswer);
    }
    sandbox->clearTraps();
    // The clock belongs to the shared fakes, not to the fixture, so a time left set would carry
    // over into later tests.
    clock.reset();
}

TEST_F(RefreshCaches, AFailingPassIsReportedAndTheLoopGoesOn) {
    workers::SetTiming({20, 80});
    // Switches on the reporting of thread errors, which the dialog check below depends on.
    state.Options.update([](ROptions& o) { o.ThreadErrors = "tssOn"; });
    exec(QStringLiteral("drop table %1").arg(state.DB.Markets));
    refresh::TDBMarketTimerThread timer(env());
    timer.start();
    // Failed passes count too, so a second one shows that the loop outlived the first error.
    ASSERT_TRUE(waitUntil([&] { return timer.passes() >= 2; }));
    EXPECT_EQ(timer.lastPass(), workers::BodyStatus::Failed);
    // The worker runs on another thread; whatever it queued for this one is delivered here, before
    // the dialog texts are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains("Process #12 error"));
    // Once the table is back the next period fills the cache.
    exec(QStringLiteral("create table %1 (id integer primary key, c1 text, c2 text, c3 text, c4 text, c5 text, c6 text, "
                        "c7 text, c8 text, c9 text, c10 text, c11 text, c12 text, c13 text)")
             .arg(state.DB.Markets));
    exec(QStringLiteral("insert into %1 (c1,c2,c3) values ('ETH-BTC','ETH','BTC')").arg(state.DB.Markets));
    // This test's cache has been empty since the start, so a single row can only come from the
    // recreated table.
    ASSERT_TRUE(waitUntil([&] { return state.DBMarketList.get().size() == 1; }));
    // requestStop only asks; the wait makes sure the thread has ended before its count is read and
    // before the timer and the state it uses are destroyed.
    timer.requestStop();
    ASSERT_TRUE(timer.wait(5000));
    EXPECT_EQ(state.PocetVlaken.load(), 0);
}

} // namespace exchange_caches_test
