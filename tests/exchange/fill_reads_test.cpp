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
#include "core/worker.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/current_row.h"
#include "platform/fill_reads.h"
#include "platform/read_state.h"
#include "platform/window_thread.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/threads.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <source_location>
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
        platform::takeReadsOutsideNamedWaits();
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

    // A looping worker whose passes do nothing, every hour.
    class IdleLoop final : public workers::LoopingWorker {
    public:
        IdleLoop(ProgramState& state, db::Database& database)
            : LoopingWorker({498, QStringLiteral("Form900.TIdleLoop")}, {499, QStringLiteral("Form900.TIdleLoop")},
                            {&state, &database}) {
            interval = 3600000;
        }

    protected:
        void Pass() override {}
    };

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


// The window thread waits for the exchange or the database only in a named
// wait: inside an event it delivers (a key, a click's release, a timer, a
// worker's hand-off), an exchange call, a statement or a new connection to
// either catalog outside one is kept, naming the event, its receiver and the
// wait; the same inside a named wait, in an event the waiting code sends
// itself (a window it shows), in the test's own code or on another thread is
// not. A loop run inside a wait (a modal window's run, events let run)
// delivers outside it, and a follower's pass inside a wait is still no place
// to read. Input the test drives by a control's own call (click(), setText)
// or a handler it runs itself (handled) is watched as delivered input. A
// join of a worker, or a wait for workers, is kept as a read is; a looping
// worker let end on its own is no wait.
TEST_F(FillReads, AWaitOnTheWindowThreadOutsideANamedWaitIsKeptNamingTheEvent) {
    const QString call = QStringLiteral("an exchange call: GET ") + sandbox->path(QStringLiteral("currencies"));
    const QString select = QStringLiteral("a database statement: select count(*) from ") +
                           db::Schema::physicalName(QStringLiteral("Investors"));
    auto* box = new QLineEdit(&window);
    box->setObjectName(QStringLiteral("Edit1"));
    window.layout()->addWidget(box);
    box->show();
    auto* card = new QWidget(&window);
    card->setObjectName(QStringLiteral("Card1"));
    card->hide();
    std::function<void()> onType;
    std::function<void()> onShow;
    QObject::connect(box, &QLineEdit::textChanged, [&] { if (onType) onType(); });
    struct ShowWatch : QObject {
        std::function<void()>* run;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show && *run) (*run)();
            return false;
        }
    } showWatch;
    showWatch.run = &onShow;
    card->installEventFilter(&showWatch);
    auto* button = new QPushButton(QStringLiteral("Send"), &window);
    button->setObjectName(QStringLiteral("Button1"));
    window.layout()->addWidget(button);
    button->show();
    std::function<void()> onClick;
    QObject::connect(button, &QPushButton::clicked, [&] { if (onClick) onClick(); });
    auto* timer = new QTimer(&window);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setSingleShot(true);
    timer->setInterval(1);
    std::function<void()> onTick;
    QObject::connect(timer, &QTimer::timeout, [&] { if (onTick) onTick(); });
    const QString typedTo = QStringLiteral("a KeyPress to Form900.Edit1 (QLineEdit): ");
    const auto typeA = [&] {
        testing_support::click(box);
        testing_support::type(box, QStringLiteral("a"));
    };
    // Runs `inTimer` in a timer event the window thread delivers.
    const auto inTimer = [&](std::function<void()> inTimer) {
        bool ran = false;
        QTimer::singleShot(0, &window, [&] { inTimer(); ran = true; });
        EXPECT_TRUE(testing_support::waitUntil([&ran] { return ran; }, 5000));
    };
    const QString timerTo = QStringLiteral("a MetaCall to Form900 (QWidget): ");
    // A timer with an interval ticks as a Timer event (one of no interval
    // runs as a MetaCall, above).
    const auto tick = [&](std::function<void()> inTick) {
        bool ran = false;
        onTick = [&] { inTick(); ran = true; };
        timer->start();
        EXPECT_TRUE(testing_support::waitUntil([&ran] { return ran; }, 5000));
        onTick = {};
    };
    // A worker hands `handed` over to the window thread.
    const auto handOff = [&](std::function<void()> handed) {
        bool ran = false;
        QThread* worker = testing_support::startThread(
            [&] { platform::PostToWindowThread([&] { handed(); ran = true; }); });
        worker->setObjectName(QStringLiteral("TReadWorker"));
        EXPECT_TRUE(testing_support::waitUntil([&ran] { return ran; }, 5000));
        EXPECT_TRUE(testing_support::joinThread(worker));
    };
    const QString clickedOn = QStringLiteral("a MouseButtonRelease to Form900.Button1 (QPushButton): ");
    // The place of the test's own call below, for its name.
    const std::source_location calledAt = std::source_location::current();
    const struct Case {
        const char* name;
        std::function<void()> act;
        QStringList kept;
    } cases[] = {
        {"typing that calls the exchange", [&] { onType = [] { exchangeCall(); }; typeA(); }, {typedTo + call}},
        {"typing that runs a statement", [&] { onType = [&] { statement(); }; typeA(); }, {typedTo + select}},
        {"typing that opens a connection", [&] { onType = [&] { database.NewConnection(); }; typeA(); },
         {typedTo + QStringLiteral("a new database connection")}},
        {"a timer's read", [&] { inTimer([] { exchangeCall(); }); }, {timerTo + call}},
        {"a click's release that calls the exchange",
         [&] {
             onClick = [] { exchangeCall(); };
             testing_support::click(button);
         },
         {clickedOn + call}},
        {"a tick of a timer with an interval", [&] { tick([] { exchangeCall(); }); },
         {QStringLiteral("a Timer to Form900.Timer1 (QTimer): ") + call}},
        {"a worker's hand-off", [&] { handOff([&] { statement(); }); },
         {QStringLiteral("a hand-off from TReadWorker: ") + select}},
        {"typing that opens a connection to the second catalog",
         [&] { onType = [&] { database.NewConnection6(); }; typeA(); },
         {typedTo + QStringLiteral("a new database connection (second catalog)")}},
        {"a button clicked by the test's own call",
         [&] {
             onClick = [] { exchangeCall(); };
             button->click();
         },
         {QStringLiteral("a clicked(bool) of Form900.Button1 (QPushButton): ") + call}},
        // (the box's text is its line control's, whose signal the box passes on)
        {"text set by the test's own call", [&] { onType = [&] { statement(); }; box->setText(QStringLiteral("b")); },
         {QStringLiteral("a textChanged(QString) of Form900.Edit1 (QWidgetLineControl): ") + select}},
        {"a handler the test runs itself",
         [&] { testing_support::handled([] { exchangeCall(); }, calledAt); },
         {QStringLiteral("the test's call at fill_reads_test.cpp:%1: ").arg(calledAt.line()) + call}},
        {"a handler the test runs itself inside a named wait of its own",
         [&] {
             testing_support::handled([] {
                 const platform::NamedWait wait(platform::WaitFor::Command);
                 exchangeCall();
             });
         },
         {}},
        {"text set by the program's code inside its named wait, called from the test",
         [&] {
             onType = [&] { statement(); };
             const platform::NamedWait wait(platform::WaitFor::Opening);
             box->setText(QStringLiteral("c"));
         },
         {}},
        {"a test's step inside a delivery that clicks a button itself",
         [&] {
             onClick = [] { exchangeCall(); };
             inTimer([&] {
                 const platform::NotTheWindows tests;
                 statement();  // the test's own check: not kept
                 button->click();
             });
         },
         {QStringLiteral("a clicked(bool) of Form900.Button1 (QPushButton): ") + call}},
        {"inside a named wait",
         [&] {
             onType = [&] {
                 const platform::NamedWait wait(platform::WaitFor::Command);
                 EXPECT_EQ(platform::namedWaitOpen(), QStringLiteral("a command that writes"));
                 exchangeCall();
                 statement();
             };
             typeA();
         },
         {}},
        {"after the named wait ended in the same event",
         [&] {
             onType = [&] {
                 { const platform::NamedWait wait(platform::WaitFor::Command); }
                 exchangeCall();
             };
             typeA();
         },
         {typedTo + call}},
        {"a card shown by the waiting code reads inside its wait",
         [&] {
             onShow = [] { exchangeCall(); };
             onType = [&] {
                 const platform::NamedWait wait(platform::WaitFor::Opening);
                 card->show();
             };
             typeA();
             card->hide();
         },
         {}},
        {"a card shown by a choice reads outside any wait",
         [&] {
             onShow = [] { exchangeCall(); };
             onType = [&] { card->show(); };
             typeA();
             card->hide();
         },
         {QStringLiteral("a Show to Form900.Card1 (QWidget): ") + call}},
        {"a timer run by a loop inside a wait",
         [&] {
             onType = [&] {
                 const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
                 bool ran = false;
                 QTimer::singleShot(0, &window, [&ran] { exchangeCall(); ran = true; });
                 while (!ran) platform::RunEvents(QEventLoop::AllEvents, 5);
             };
             typeA();
         },
         {timerTo + call}},
        {"a follower's pass inside a wait",
         [&] {
             onType = [&] {
                 const platform::NamedWait wait(platform::WaitFor::Opening);
                 const platform::FollowPassRunning pass(QStringLiteral("Form900.FollowTimer"));
                 exchangeCall();
             };
             typeA();
             EXPECT_EQ(platform::takeReadsMadeInFollowPass(), QStringList{QStringLiteral("Form900.FollowTimer: ") + call});
         },
         {}},
        {"the test's own step inside an event",
         [&] {
             onType = [&] {
                 const platform::NotTheWindows tests;
                 statement();
             };
             typeA();
         },
         {}},
        {"another thread's read while the event runs",
         [&] {
             onType = [] {
                 std::thread worker([] { exchangeCall(); });
                 worker.join();
             };
             typeA();
         },
         {}},
        {"the connection guard", [&] { onType = [&] { database.CheckConnection(); }; typeA(); }, {}},
        {"typing that joins a worker",
         [&] {
             onType = [] {
                 // Still running when joined: it waits for a call of its own on the window thread.
                 QThread* worker = testing_support::startThread([] { platform::RunOnWindowThread([] {}); });
                 worker->setObjectName(QStringLiteral("Form900.TTimerThread"));
                 platform::WaitForThreadRunningHandOffs(worker);
                 delete worker;
             };
             typeA();
         },
         {typedTo + QStringLiteral("a wait for a worker: Form900.TTimerThread")}},
        {"a timer's wait for workers",
         [&] {
             inTimer([] {
                 int looks = 0;
                 platform::WaitRunningHandOffs([&looks] { return ++looks > 1; });
             });
         },
         {timerTo + QStringLiteral("a wait for a worker: the workers still running")}},
        {"typing that joins a worker already ended",
         [&] {
             onType = [] {
                 QThread* worker = testing_support::startThread([] {});
                 worker->wait();
                 QM_HANDOFF_ACQUIRE(worker);
                 platform::WaitForThreadRunningHandOffs(worker);
                 delete worker;
             };
             typeA();
         },
         {}},
        {"a looping worker freed while it loops",
         [&] {
             onType = [&] {
                 auto loop = std::make_unique<IdleLoop>(state, database);
                 loop->start();
                 loop.reset();
             };
             typeA();
         },
         {typedTo + QStringLiteral("a wait for a worker: Form900.TIdleLoop")}},
        {"a looping worker let end",
         [&] {
             QPointer<IdleLoop> let;
             onType = [&] {
                 auto loop = std::make_unique<IdleLoop>(state, database);
                 loop->start();
                 let = loop.get();
                 workers::LoopingWorker::LetEnd(std::move(loop));
             };
             typeA();
             // Freed by the window thread once its thread has finished.
             EXPECT_TRUE(testing_support::waitUntil([&] {
                 QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                 return let.isNull() && state.PocetVlaken.load() == 0;
             }));
         },
         {}},
        {"a join at the program's end",
         [&] {
             onType = [] {
                 const platform::NamedWait wait(platform::WaitFor::Session);
                 int looks = 0;
                 platform::WaitRunningHandOffs([&looks] { return ++looks > 1; });
             };
             typeA();
         },
         {}},
        {"outside any event", [&] { onType = {}; exchangeCall(); statement(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::takeReadsOutsideNamedWaits();
        c.act();
        onType = {};
        onShow = {};
        onClick = {};
        EXPECT_FALSE(platform::waitWouldBeKept()) << "a delivery still counts as running after it ended";
        EXPECT_EQ(platform::takeReadsOutsideNamedWaits(), c.kept);
    }
}

} // namespace
