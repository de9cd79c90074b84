// A window's fill reads nothing, and a follower's pass or a window read's
// apply calls the exchange nothing (below): a database statement or an exchange call
// made inside a follower's fill (reload(), refill(), quietly()) is written to
// the diagnostic output and kept (platform::readsMadeInFill()), and the test
// main fails the test that ran such a window, naming the window, the view
// and the read. The same reads made by the window's read before the fill,
// by the panel that shows the row, or by another thread while the window
// fills are no fill's reads.
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/current_row.h"
#include "platform/fill_reads.h"
#include "platform/read_state.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <thread>

namespace {

class FillReads : public testing_support::SandboxSuite {
protected:
    void SetUp() override {
        sandbox->reset();
        QMap<QString, QString> values = sandbox->configValues();
        values.insert(testDb.bootstrapValues());
        platform::Config::setCurrent(testing_support::testConfigWith(values));
        ASSERT_TRUE(testDb.connectClient(database, state));
        exchange::ExchangeCaches::setCurrent(&caches);
        window.setObjectName(QStringLiteral("Form900"));
        grid = new QTableWidget(0, 1, &window);
        grid->setObjectName(QStringLiteral("StringGrid1"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        rows = platform::followCurrentRow(grid, [this](int, platform::RowChange) {
            if (readInShow) readInShow();
        });
        window.show();
    }
    void TearDown() override {
        exchange::ExchangeCaches::setCurrent(nullptr);
        platform::takeReadsMadeInFill();
        platform::takeReadsMadeInFollowPass();
    }

    // The rows a fill lists.
    void list(const QStringList& coins) {
        grid->setRowCount(int(coins.size()));
        for (int r = 0; r < coins.size(); ++r) grid->setItem(r, 0, new QTableWidgetItem(coins[r]));
    }
    void statement() {
        db::Query q(database.CON_4, QStringLiteral("select count(*) from %1").arg(db::Schema::physicalName(QStringLiteral("Investors"))));
        q.exec();
    }
    static void exchangeCall() { TQuillmontApi().GetCurrencies(); }

    testing_support::TestDatabase testDb;
    db::Database database;
    ProgramState state;
    exchange::ExchangeCaches caches;
    QWidget window;
    QTableWidget* grid = nullptr;
    platform::CurrentRowFollower* rows = nullptr;
    std::function<void()> readInShow;
};

TEST_F(FillReads, AStatementOrAnExchangeCallInsideAFillIsKeptNamingTheWindow) {
    const QString statementLine =
        QStringLiteral("Form900.StringGrid1: a database statement: select count(*) from ") +
        db::Schema::physicalName(QStringLiteral("Investors"));
    const QString callLine = QStringLiteral("Form900.StringGrid1: an exchange call: GET ") + sandbox->path(QStringLiteral("currencies"));
    const struct Case {
        const char* name;
        std::function<void()> fill;
        QStringList kept;
    } cases[] = {
        {"an exchange call in refill()", [&] { rows->refill([&] { exchangeCall(); list({"BTC", "ETH"}); }); }, {callLine}},
        {"a statement in reload()", [&] { rows->reload([&] { statement(); list({"BTC"}); }); }, {statementLine}},
        {"both in quietly()", [&] { rows->quietly([&] { statement(); exchangeCall(); list({"LTC"}); }); },
         {statementLine, callLine}},
        {"a refill's nested fill", [&] { rows->refill([&] { rows->quietly([&] { exchangeCall(); }); list({"BTC"}); }); },
         {callLine}},
        // The window's read before its fill, and the panel showing the row
        // the fill left current, read as they need.
        {"the read before the fill", [&] { statement(); exchangeCall(); rows->refill([&] { list({"BTC", "ETH"}); }); }, {}},
        {"the panel's show", [&] {
             readInShow = [&] { statement(); exchangeCall(); };
             rows->opening();
             rows->refill([&] { list({"BTC", "ETH"}); });
             readInShow = {};
         },
         {}},
        // Another thread's read while the window thread fills (a worker's pass).
        {"another thread's call", [&] {
             rows->refill([&] {
                 std::thread worker([] { exchangeCall(); });
                 worker.join();
                 list({"BTC"});
             });
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::takeReadsMadeInFill();
        c.fill();
        EXPECT_TRUE(platform::fillRunning().isEmpty()) << "a fill still counts as running after it ended";
        EXPECT_EQ(platform::takeReadsMadeInFill(), c.kept);
    }
    // Outside a fill nothing is kept.
    statement();
    exchangeCall();
    EXPECT_TRUE(platform::readsMadeInFill().isEmpty());
}

// A follower's pass, and a window read's apply, call the exchange and run
// statements nothing on the window thread: a call or a statement made in
// either is kept naming its timer or read; the read itself off the window
// thread, the connection guard with what it runs, a call outside them, and
// another thread's call while a pass runs are not.
TEST_F(FillReads, AnExchangeCallOrAStatementInAFollowersPassOrAReadsApplyIsKeptNamingIt) {
    const QString call = QStringLiteral("an exchange call: GET ") + sandbox->path(QStringLiteral("currencies"));
    const QString select = QStringLiteral("a database statement: select count(*) from ") +
                           db::Schema::physicalName(QStringLiteral("Investors"));
    // A window's connection hook that reads, run by the connection guard.
    db::ConnectionWindowHooks hooks;
    hooks.setProblemIconVisible = [this](bool) { statement(); };
    database.registerWindow(db::ConnectionWindow::Hub, hooks);
    std::function<void()> pass;
    QTimer* follow = platform::followWhileShown(grid, 60000, QStringLiteral("FollowTimer"), [&] {
        if (pass) pass();
    });
    auto* read = new workers::WindowRead(&window, {900, QStringLiteral("Form900.TRead.Execute")}, &database);
    read->setState(&state);
    const auto tick = [&] {
        bool fired = false;
        const QMetaObject::Connection c = QObject::connect(follow, &QTimer::timeout, [&fired, follow] {
            fired = true;
            follow->start(60000);  // one pass
        });
        follow->start(0);
        EXPECT_TRUE(testing_support::waitUntil([&fired] { return fired; }, 5000));
        QObject::disconnect(c);
    };
    const struct Case {
        const char* name;
        std::function<void()> inPass;
        QStringList kept;
    } cases[] = {
        {"a call in the pass", [] { exchangeCall(); }, {QStringLiteral("Form900.FollowTimer: ") + call}},
        {"another thread's call while the pass runs",
         [] {
             std::thread worker([] { exchangeCall(); });
             worker.join();
         },
         {}},
        {"the pass's read off the window thread, and a call in its apply",
         [&] {
             read->start<int>(
                 [] {
                     exchangeCall();
                     return 1;
                 },
                 [](int&) { exchangeCall(); });
         },
         {QStringLiteral("Form900.TRead.Execute (its answer applied): ") + call}},
        {"a statement in the pass", [&] { statement(); }, {QStringLiteral("Form900.FollowTimer: ") + select}},
        {"a statement in a read's apply",
         [&] {
             read->start<int>([] { return 1; }, [&](int&) { statement(); });
         },
         {QStringLiteral("Form900.TRead.Execute (its answer applied): ") + select}},
        {"the connection guard in the pass, and the hooks it runs", [&] { database.CheckConnection(); }, {}},
        {"the read and an apply that reads nothing",
         [&] {
             read->start<int>(
                 [] {
                     exchangeCall();
                     return 1;
                 },
                 [](int&) {});
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::takeReadsMadeInFollowPass();
        pass = c.inPass;
        tick();
        EXPECT_TRUE(testing_support::waitUntil([] { return workers::WindowReadsInFlight() == 0; }, 10000));
        EXPECT_TRUE(platform::followPassRunning().isEmpty()) << "a pass still counts as running after it ended";
        EXPECT_EQ(platform::takeReadsMadeInFollowPass(), c.kept);
    }
    pass = {};
    database.clearWindows();
    // Outside a pass nothing is kept.
    exchangeCall();
    statement();
    EXPECT_TRUE(platform::readsMadeInFollowPass().isEmpty());
}

} // namespace
