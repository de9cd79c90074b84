// A window's fill reads nothing: a database statement or an exchange call
// made inside a follower's fill (reload(), refill(), quietly()) is written to
// the diagnostic output and kept (platform::readsMadeInFill()), and the test
// main fails the test that ran such a window, naming the window, the view
// and the read. The same reads made by the window's read before the fill,
// by the panel that shows the row, or by another thread while the window
// fills are no fill's reads.
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/current_row.h"
#include "platform/fill_reads.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"

#include <QTableWidget>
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

} // namespace
