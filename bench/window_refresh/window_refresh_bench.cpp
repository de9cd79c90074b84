// The free-trading window, a Trader card (the quick-trade frame of the
// deposit-distribution account), an account window's cards (the
// deposit-distribution account's balance, open orders, deposits and
// withdrawals) and the accounts overview refreshing together while the
// loopback sandbox exchange answers every request after 2 s: each iteration
// fires every timer's pass and every Refresh command of the four, as the
// investor's windows do over a minute, and waits until every refill has
// landed. A second benchmark runs the windows with a follower the same way:
// the free-trading withdrawal (a fee changed by the currencies' pass, money
// arriving), the profit withdrawal (its prices failed at the opening), the
// crypto deposit window, an account window's Crypto card and the
// regular-savings deposit instructions (their address failed at the
// opening) and the monthly fee window (a shortfall whose address failed at
// the opening: read again, generated and polled for), every follower
// ticking at once. The counters: the
// longest gap between two 1 ms ticks of the window thread meanwhile (goal:
// below 50 ms; when the window thread waited for the exchange it was the
// whole answer time) and the time until the last refill landed. The
// investor's own choices and searches against the same exchange never wait
// (goal: at most 16 ms, a frame): a coin chosen on the crypto deposit window
// (every coin by arrow key), and the address book's search, its clearing,
// an account's card and the New address card's coin choice, and typing in
// the calculator (a quantity key by key, the sell currency changed), and every
// share of the coin's balance (the percentage buttons and the custom box
// typed) on the free-trading desk and the Trader card, each share taken of
// the balance the desk holds.
#include <benchmark/benchmark.h>

#include "core/cipher.h"
#include "core/core_windows.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/window_read.h"
#include "funds/address_book_window.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/crypto_deposit_window.h"
#include "funds/free_trading_withdrawal_window.h"
#include "funds/funds_windows.h"
#include "products/account_crypto_card.h"
#include "products/regular_saving_panels.h"
#include "shell/fees_window.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/config.h"
#include "platform/window_base.h"
#include "products/account_cards.h"
#include "shell/accounts_overview_window.h"
#include "shell/calculator_window.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "trading/free_trading_window.h"
#include "trading/order_ticket.h"
#include "trading/quick_trade_frame.h"
#include "trading/trading_windows.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kFtKey = QStringLiteral("ft-key-0001"), kFtSecret = QStringLiteral("ft-secret-0001");
const QString kDdKey = QStringLiteral("dd-key-0004"), kDdSecret = QStringLiteral("dd-secret-0004");
const QString kCaKey = QStringLiteral("ca-key-0002"), kCaSecret = QStringLiteral("ca-secret-0002");
const QString kRsKey = QStringLiteral("rs-key-0006"), kRsSecret = QStringLiteral("rs-secret-0006");
constexpr int kAnswerMs = 2000;
constexpr double kGoalMs = 50;
// An investor's typing, choice or search is answered within a frame.
constexpr double kInputGoalMs = 16;

struct World {
    testing_support::SandboxExchange sandbox;
    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    exchange::ExchangeCaches caches;
    platform::Forms forms;
    TForm77* ft = nullptr;
    QWidget traderHost;
    TFrame162* frame = nullptr;
    QWidget accountWindow;
    account::AccountCards* cards = nullptr;
    std::unique_ptr<TForm143> overview;
    // The windows with a follower.
    TForm86* withdrawal = nullptr;
    TForm49* profit = nullptr;
    TForm81* deposit = nullptr;
    account::CryptoCard* crypto = nullptr;
    QWidget rsWindow;
    RegularSavingDepositPanel* rsPanel = nullptr;
    std::unique_ptr<TForm88> monthlyFee;
    TForm158* book = nullptr;
    std::unique_ptr<TForm108> calculator;

    World() {
        sandbox.start();
        sandbox.addAccount(kFtKey, kFtSecret, {{"BTC", "0.75"}, {"ETH", "4.2"}, {"LTC", "12"}, {"ADA", "2500"}});
        sandbox.addAccount(kDdKey, kDdSecret, {{"BTC", "0.02"}, {"XRP", "120"}, {"EUR", "50"}});
        sandbox.addAccount(kCaKey, kCaSecret, {});  // nothing to pay the monthly fee with: a shortfall
        sandbox.addAccount(kRsKey, kRsSecret, {{"EUR", "10"}});
        sandbox.exchange().addAddress(kDdKey, QStringLiteral("ETH"), QStringLiteral("0xdd00dd00dd00dd00dd00dd00dd00dd00dd00dd00"));
        sandbox.exchange().addAddress(kFtKey, QStringLiteral("ETH"), QStringLiteral("0xf7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7"));
        sandbox.exchange().addAddress(kRsKey, QStringLiteral("EUR"), QStringLiteral("rs-eur-reference-0006"));
        for (const char* coin : {"BTC", "LTC", "ADA"})
            sandbox.exchange().addAddress(kFtKey, QString::fromLatin1(coin),
                                          QStringLiteral("ft-") + QString::fromLatin1(coin).toLower() + QStringLiteral("-address-0001"));
        for (const QString& key : {kFtKey, kDdKey})
            for (int i = 0; i < 20; ++i) {
                sandbox::OrderSeed seed;
                seed.market = i % 2 ? QStringLiteral("ETH-BTC") : QStringLiteral("ADA-BTC");
                seed.direction = QStringLiteral("SELL");
                seed.quantity = Decimal(1 + i);
                seed.limit = *Decimal::parse(QStringLiteral("0.5"));
                sandbox.exchange().addOrder(key, seed);
            }
        fixture = std::make_unique<testing_support::TestDatabase>();
        fixture->connect(database);
        // The follower reads of a view (workers::readAgainWhileShown) are
        // guarded by the program's database, as in the program.
        fixture->connect(db::Database::instance());
        QMap<QString, QString> config = sandbox.configValues();
        config.insert(QStringLiteral("fees_window/poll_attempts"), QStringLiteral("3"));
        config.insert(QStringLiteral("fees_window/poll_pause_ms"), QStringLiteral("0"));
        platform::Config::setCurrent(testing_support::testConfigWith(config));
        testing_support::makeClientCurrent(state, caches);
        ROptions o = testing_support::tradingOptions();
        // The consumer account's monthly fee: 10 EUR paid in XRP.
        o.FeeCurrency = Encipher(QStringLiteral("XRP"));
        o.CA_FeeQuantity = Encipher(QStringLiteral("10"));
        state.Options.replace(o);
        RInvestor r;
        r.login = investor::loginKey(QStringLiteral("demo"));
        r.id = Encipher(QStringLiteral("1"));
        r.prefix = Encipher(QStringLiteral("4821"));
        r.AK_FT_ReadTrade = WrapKey(r.prefix, kFtKey);
        r.SC_FT_ReadTrade = WrapKey(r.prefix, kFtSecret);
        r.AK_DD_ReadTrade = WrapKey(r.prefix, kDdKey);
        r.SC_DD_ReadTrade = WrapKey(r.prefix, kDdSecret);
        r.AK_CA_ReadTrade = WrapKey(r.prefix, kCaKey);
        r.SC_CA_ReadTrade = WrapKey(r.prefix, kCaSecret);
        r.AK_RS_ROnly = WrapKey(r.prefix, kRsKey);
        r.SC_RS_ROnly = WrapKey(r.prefix, kRsSecret);
        r.CanFIATDeposit = Encipher(QStringLiteral("true"));
        r.IsVerified = state.sc.snapshot()->TR;
        r.BankCurrency = Encipher(QStringLiteral("EUR"));
        r.CA_IsFeePaid = QStringLiteral("true");
        state.Investor.replace(r);
        TQuillmontApi api;
        caches.CurrencyList.replace(api.GetCurrencies());
        exchange::RefreshTickers(caches);
        refresh::RefreshDBMarkets(state, database.CON_4);
        registerCoreWindows(forms, state, database);
        registerTradingWindows(forms, database);
        registerFundsWindows(forms, database);
        // Free trading, shown as its menu command shows it.
        ft = forms.get<TForm77>();
        ft->show();
        // The Trader card, opened as its host's command opens it.
        auto* hostLayout = new QVBoxLayout(&traderHost);
        frame = new TFrame162(&traderHost);
        hostLayout->addWidget(frame);
        frame->setEnvironment(&forms, &database);
        frame->configure(QStringLiteral("Frame1601"));
        traderHost.resize(1100, 600);
        traderHost.show();
        TraderCardOpening opening;
        opening.ak = r.AK_DD_ReadTrade;
        opening.sc = r.SC_DD_ReadTrade;
        openTraderCard(*frame, opening);
        // The account window's cards, every auto refresh ticked.
        auto* panel = new QStackedWidget(&accountWindow);
        (new QVBoxLayout(&accountWindow))->addWidget(panel);
        cards = new account::AccountCards(account::Kind::DepositDistribution, panel, &accountWindow);
        cards->hooks.database = &database;
        for (QCheckBox* box : {cards->balancesAuto, cards->depositsAuto, cards->withdrawalsAuto, cards->ordersAuto})
            box->setChecked(true);
        accountWindow.resize(900, 600);
        accountWindow.show();
        panel->setCurrentWidget(cards->ordersCard);
        cards->ShowBalances();
        cards->ShowOpenOrders();
        // The accounts overview, the free-trading account's coins in its grid.
        overview = std::make_unique<TForm143>(state, database);
        overview->show();
        // The windows with a follower, each shown as its command shows it.
        withdrawal = forms.get<TForm86>();
        withdrawal->setDatabase(&database);
        withdrawal->Coin = QStringLiteral("ETH");
        profit = forms.get<TForm49>();
        profit->setDatabase(&database);
        profit->Coin = QStringLiteral("ETH");
        profit->inputs = [] { return atwithdrawal::ProfitInputs{QStringLiteral("yes"), QStringLiteral("0.5")}; };
        profit->restoreRefresh = [](bool) {};
        deposit = forms.get<TForm81>();
        deposit->priznak = QStringLiteral("DD");
        crypto = new account::CryptoCard(account::Kind::DepositDistribution, panel);
        panel->setCurrentWidget(crypto->card);
        account::CoinsRead coins;  // its addresses read by its follower
        coins.coins = {QStringLiteral("ETH"), QStringLiteral("BTC")};
        coins.ok = true;
        crypto->setCoins(coins);
        rsPanel = new RegularSavingDepositPanel({QStringLiteral("SWIFT "), QStringLiteral("Try again later."), false, {}},
                                                &rsWindow);
        (new QVBoxLayout(&rsWindow))->addWidget(rsPanel);
        rsWindow.show();
        monthlyFee = std::make_unique<TForm88>();
        monthlyFee->setDatabase(&database);
        book = forms.get<TForm158>();
        book->setDatabase(&database);
        calculator = std::make_unique<TForm108>(state, database);
        testing_support::waitForWindowReads(60000);
    }
    // Every window with a follower shown again in the state its follower
    // reads in: a fee changed and money arrived (the withdrawal), and the
    // reads of the others failing at their opening.
    void followersAtTheirStates(int iteration) {
        sandbox.clearTraps();
        for (QWidget* window : std::initializer_list<QWidget*>{withdrawal, profit, deposit, monthlyFee.get()})
            if (window->isVisible()) window->hide();
        withdrawal->show();
        // A fee changed by the currencies' pass, and money arriving.
        for (const QJsonValue& c : sandbox.exchange().currencies()) {
            QJsonObject currency = c.toObject();
            if (currency.value(QStringLiteral("symbol")).toString() != QLatin1String("ETH")) continue;
            currency.insert(QStringLiteral("txFee"), iteration % 2 ? QStringLiteral("0.003") : QStringLiteral("0.0025"));
            sandbox.exchange().putCurrency(currency);
        }
        exchange::RefreshCurrencies(caches);
        const Decimal available = iteration % 2 ? *Decimal::parse(QStringLiteral("5.2")) : *Decimal::parse(QStringLiteral("4.2"));
        sandbox.exchange().setBalance(kFtKey, QStringLiteral("ETH"), available, available);
        // The reads the others follow, failing at their opening.
        for (const char* path : {"addresses", "markets/tickers"}) {
            testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
            fails.method = "GET";
            sandbox.setTrap(sandbox.path(QString::fromLatin1(path)), fails);
        }
        profit->show();
        deposit->Label1->setText(QStringLiteral("ETH"));
        deposit->show();
        crypto->LoadAddress();
        rsPanel->Fill(state, QStringLiteral("EUR"));
        monthlyFee->show();
        testing_support::waitForWindowReads(60000);
        sandbox.clearTraps();
    }
    // The refreshing windows hidden (their periodic reads stop) while the
    // investor's own choices are measured alone, and shown again.
    QList<QWidget*> refreshing() { return {ft, &traderHost, &accountWindow, overview.get()}; }
    QList<QTimer*> followers() const {
        return {withdrawal->followTimer, profit->followTimer, deposit->followTimer, crypto->followTimer,
                rsPanel->followTimer, monthlyFee->followTimer};
    }

    ~World() {
        testing_support::waitForWindowReads(60000);
        for (QWidget* window : std::initializer_list<QWidget*>{withdrawal, profit, deposit, monthlyFee.get(), &rsWindow, book})
            window->hide();
        monthlyFee.reset();
        calculator.reset();
        ft->CloseWindow();
        overview->close();
        overview.reset();
        frame->stopTimers();
        accountWindow.hide();
        traderHost.hide();
        database.clearWindows();
        forms.clear();
        database.releaseConnections();
        db::Database::instance().releaseConnections();
        testing_support::clearClientCurrent();
    }
};

World* world = nullptr;
std::vector<double> stalls;       // of the refreshes and the followers
std::vector<double> inputStalls;  // of the investor's choices and searches

// The window thread's longest stall: the longest gap between two 1 ms ticks
// of it (or a step's end) from its making until `end`, and the time until then.
class StallWatch {
public:
    explicit StallWatch(qint64& longest, std::vector<double>& into = stalls) : longest_(longest), into_(into) {
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] { mark(); });
        gap_.start();
        run_.start();
        tick_.start();
    }
    void mark() { longest_ = std::max(longest_, gap_.restart()); }
    qint64 elapsed() const { return run_.elapsed(); }
    void end() {
        mark();
        tick_.stop();
        into_.push_back(double(longest_));
    }

private:
    qint64& longest_;
    std::vector<double>& into_;
    QElapsedTimer gap_, run_;
    QTimer tick_;
};

// Every timer's pass and every Refresh command of the three windows at once,
// the exchange answering each request after 2 s, until every refill landed.
void BM_RefreshAgainstASlowExchange(benchmark::State& s) {
    World& w = *world;
    w.sandbox.setTrap(w.sandbox.path(QStringLiteral("*")), testing_support::SandboxTrap::delay(kAnswerMs));
    qint64 longest = 0, landed = 0;
    int rows = 0, coins = 0;
    for (auto _ : s) {
        StallWatch watch(longest);
        const auto step = [&](const std::function<void()>& f) {
            f();
            watch.mark();
            QCoreApplication::processEvents();
        };
        // The timers' passes.
        step([&] { w.ft->Timer2Timer(); });
        step([&] { w.ft->Timer1Timer(); });
        step([&] { w.frame->Timer2Timer(); });
        step([&] { w.frame->Timer1Timer(); });
        step([&] { w.cards->Timer1Timer(); });
        step([&] { w.overview->Timer1Timer(); });
        // The Refresh commands.
        step([&] { w.ft->Label54Click(); });
        step([&] { w.ft->Label55Click(); });
        step([&] { w.frame->RefreshOrders(); });
        step([&] { w.cards->ShowOpenOrders(); });
        step([&] { w.overview->Image13->click(); });
        testing_support::waitForWindowReads(60000);
        landed = std::max(landed, watch.elapsed());
        watch.end();
        rows = w.ft->StringGrid1->rowCount() + w.frame->StringGrid1->rowCount() + w.cards->ordersGrid->rowCount();
        coins = w.overview->StringGrid1->rowCount();
    }
    w.sandbox.clearTraps();
    s.counters["longest_stall_ms"] = double(longest);
    s.counters["all_landed_ms"] = double(landed);
    s.counters["order_rows"] = double(rows);
    s.counters["overview_coins"] = double(coins);
}
BENCHMARK(BM_RefreshAgainstASlowExchange)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every window with a follower brought to the state its follower reads in
// (a fee change, money arriving, a recovery, a shortfall), then every
// follower ticking at once while the exchange answers each request after
// 2 s, until every read landed: the window thread never waits on them.
void BM_FollowersAgainstASlowExchange(benchmark::State& s) {
    World& w = *world;
    qint64 longest = 0, landed = 0;
    int iteration = 0;
    bool recovered = true;
    for (auto _ : s) {
        s.PauseTiming();
        w.followersAtTheirStates(iteration++);
        w.sandbox.setTrap(w.sandbox.path(QStringLiteral("*")), testing_support::SandboxTrap::delay(kAnswerMs));
        s.ResumeTiming();
        StallWatch watch(longest);
        // Every follower's next tick now.
        const QList<QTimer*> followers = w.followers();
        int fired = 0;
        std::vector<QMetaObject::Connection> connections;
        for (QTimer* t : followers) {
            connections.push_back(QObject::connect(t, &QTimer::timeout, [&fired] { ++fired; }));
            t->start(0);
        }
        testing_support::waitUntil([&] { return fired >= int(followers.size()); }, 10000);
        for (const auto& c : connections) QObject::disconnect(c);
        // No further tick while the reads land.
        for (QTimer* t : followers) t->start(600000);
        testing_support::waitForWindowReads(60000);
        for (QTimer* t : followers) t->start(5000);
        landed = std::max(landed, watch.elapsed());
        watch.end();
        w.sandbox.clearTraps();
        // What the followers read is shown.
        const bool shown[] = {
            w.withdrawal->MaxQuantity == ((iteration - 1) % 2 ? QStringLiteral("5.2") : QStringLiteral("4.2")),
            !w.deposit->Edit1->text().isEmpty(), !w.crypto->Memo2->toPlainText().isEmpty(),
            !w.rsPanel->messageEdit->text().isEmpty(), !w.monthlyFee->Label18->text().isEmpty()};
        for (size_t i = 0; i < std::size(shown); ++i)
            if (!shown[i]) {
                recovered = false;
                std::fprintf(stderr, "follower %zu did not show what it read\n", i);
            }
    }
    w.sandbox.clearTraps();
    s.counters["longest_stall_ms"] = double(longest);
    s.counters["all_landed_ms"] = double(landed);
    s.counters["followers_read"] = recovered ? 1 : 0;
}
BENCHMARK(BM_FollowersAgainstASlowExchange)->Unit(benchmark::kMillisecond)->Iterations(3);

// A coin chosen on the crypto deposit window, every coin in turn as the
// arrow keys choose them, while the exchange answers every request after
// 2 s: the window shows each coin's address and minimum as its opening read
// them, reading nothing.
void BM_DepositCoinChoiceAgainstASlowExchange(benchmark::State& s) {
    World& w = *world;
    qint64 longest = 0;
    int shown = 0;
    for (auto _ : s) {
        s.PauseTiming();
        w.sandbox.clearTraps();
        for (QWidget* window : std::initializer_list<QWidget*>{w.withdrawal, w.profit, w.deposit, w.monthlyFee.get()})
            if (window->isVisible()) window->hide();
        for (QWidget* window : w.refreshing()) window->hide();
        w.deposit->priznak = QStringLiteral("FT");
        w.deposit->Label1->setText(QStringLiteral("BTC"));
        w.deposit->show();  // its opening reads the addresses and the minimal deposits
        testing_support::waitForWindowReads(60000);
        w.sandbox.setTrap(w.sandbox.path(QStringLiteral("*")), testing_support::SandboxTrap::delay(kAnswerMs));
        s.ResumeTiming();
        StallWatch watch(longest, inputStalls);
        shown = 0;
        for (int i = 0; i < w.deposit->ComboBox1->count(); ++i) {
            w.deposit->ComboBox1->setCurrentIndex(i);
            emit w.deposit->ComboBox1->activated(i);
            watch.mark();
            QCoreApplication::processEvents();
            if (!w.deposit->Edit1->text().isEmpty()) ++shown;
        }
        watch.end();
        s.PauseTiming();
        w.deposit->hide();
        w.deposit->priznak = QStringLiteral("DD");
        w.sandbox.clearTraps();
        testing_support::waitForWindowReads(60000);
        for (QWidget* window : w.refreshing()) window->show();
        s.ResumeTiming();
    }
    s.counters["longest_stall_ms"] = double(longest);
    s.counters["addresses_shown"] = double(shown);
}
BENCHMARK(BM_DepositCoinChoiceAgainstASlowExchange)->Unit(benchmark::kMillisecond)->Iterations(3);

// The address book's search over an account's addresses (typed and Find, Enter,
// Clear), an account's card chosen and the New address card's coins chosen,
// while the exchange answers every request after 2 s: the search lists the
// rows already read, and a card's read runs off the window thread.
void BM_AddressBookSearchAgainstASlowExchange(benchmark::State& s) {
    World& w = *world;
    qint64 longest = 0, landed = 0;
    int rows = 0;
    for (auto _ : s) {
        s.PauseTiming();
        w.sandbox.clearTraps();
        for (QWidget* window : w.refreshing()) window->hide();
        if (w.book->isVisible()) w.book->hide();
        w.book->show();  // its opening reads the consumer account's addresses
        w.book->freeTrading.caption->click();
        testing_support::waitForWindowReads(60000);
        w.sandbox.setTrap(w.sandbox.path(QStringLiteral("*")), testing_support::SandboxTrap::delay(kAnswerMs));
        s.ResumeTiming();
        StallWatch watch(longest, inputStalls);
        const auto step = [&](const std::function<void()>& f) {
            f();
            watch.mark();
            QCoreApplication::processEvents();
        };
        for (const QString& text : {QStringLiteral("L"), QStringLiteral("LT"), QStringLiteral("A"), QString()}) {
            step([&] { w.book->SearchBox1->setText(text); });
            step([&] { w.book->search1->click(); });
            step([&] { emit w.book->SearchBox1->returnPressed(); });
        }
        step([&] { w.book->clear1->click(); });
        rows = w.book->StringGrid1->rowCount();
        step([&] { w.book->depositDistribution.caption->click(); });
        step([&] { w.book->freeTrading.caption->click(); });
        step([&] { w.book->newAddress.caption->click(); });
        for (int i = 0; i < w.book->ComboBox10->count(); ++i)
            step([&] {
                w.book->ComboBox10->setCurrentIndex(i);
                emit w.book->ComboBox10->activated(i);
            });
        testing_support::waitForWindowReads(60000);
        landed = std::max(landed, watch.elapsed());
        watch.end();
        s.PauseTiming();
        w.sandbox.clearTraps();
        w.book->hide();
        for (QWidget* window : w.refreshing()) window->show();
        s.ResumeTiming();
    }
    s.counters["longest_stall_ms"] = double(longest);
    s.counters["all_landed_ms"] = double(landed);
    s.counters["rows_listed"] = double(rows);
}
BENCHMARK(BM_AddressBookSearchAgainstASlowExchange)->Unit(benchmark::kMillisecond)->Iterations(3);

// Typing in the calculator, a quantity digit by digit and the currency boxes
// changed, while the exchange answers every request after 2 s: each key
// converts at the prices the window holds (read at its opening and by its
// follower), reading nothing.
void BM_CalculatorTypingAgainstASlowExchange(benchmark::State& s) {
    World& w = *world;
    qint64 longest = 0;
    QString shown;
    const auto market = [](const char* base, const char* quote) {
        RDBMarket r;
        r.c1 = QString::fromLatin1(base) + QLatin1Char('-') + QString::fromLatin1(quote);
        r.c2 = QString::fromLatin1(base);
        r.c3 = QString::fromLatin1(quote);
        return r;
    };
    w.state.DBMarketList.replace({market("ETH", "BTC"), market("LTC", "BTC"), market("ADA", "BTC")});
    for (auto _ : s) {
        s.PauseTiming();
        w.sandbox.clearTraps();
        for (QWidget* window : w.refreshing()) window->hide();
        if (w.calculator->isVisible()) w.calculator->hide();
        w.calculator->show();  // its opening reads the prices
        testing_support::waitForWindowReads(60000);
        w.sandbox.setTrap(w.sandbox.path(QStringLiteral("*")), testing_support::SandboxTrap::delay(kAnswerMs));
        s.ResumeTiming();
        StallWatch watch(longest, inputStalls);
        const auto step = [&](const std::function<void()>& f) {
            f();
            watch.mark();
            QCoreApplication::processEvents();
        };
        QString typed;
        for (const QChar c : QStringLiteral("1234.5")) {
            typed += c;
            step([&] { w.calculator->NumberBox1->setText(typed); });
        }
        for (int i = 0; i < w.calculator->ComboBox1->count(); ++i)
            step([&] {
                w.calculator->ComboBox1->setCurrentIndex(i);
                emit w.calculator->ComboBox1->activated(i);
            });
        shown = w.calculator->Label9->text();
        watch.end();
        s.PauseTiming();
        w.sandbox.clearTraps();
        w.calculator->hide();
        testing_support::waitForWindowReads(60000);
        for (QWidget* window : w.refreshing()) window->show();
        s.ResumeTiming();
    }
    s.counters["longest_stall_ms"] = double(longest);
    s.counters["result_shown"] = shown.isEmpty() ? 0.0 : 1.0;
}
BENCHMARK(BM_CalculatorTypingAgainstASlowExchange)->Unit(benchmark::kMillisecond)->Iterations(3);

// A share of the coin's balance on the free-trading desk and on the Trader
// card while the exchange answers every request after 2 s: each percentage
// button clicked and the custom box typed, as the investor does. Each share
// is taken of the balance the desk's reads hold: the window thread reads
// nothing for it, and no stall comes near the delay.
void BM_ShareClickAgainstASlowExchange(benchmark::State& s) {
    World& w = *world;
    const std::pair<OrderTicket*, QString> tickets[] = {{w.ft->Ticket, kFtKey}, {w.frame->Ticket, kDdKey}};
    // SELL in the Quantity mode, every balance and price read (no delay yet;
    // before the timed loop).
    for (const auto& [ticket, key] : tickets) {
        QTest::mouseClick(ticket->sell.caption, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    w.ft->Timer2Timer();
    w.frame->Timer2Timer();
    testing_support::waitForWindowReads(60000);
    qint64 longest = 0;
    int shares = 0, ofHeld = 0;
    for (auto _ : s) {
        w.sandbox.setTrap(w.sandbox.path(QStringLiteral("*")), testing_support::SandboxTrap::delay(kAnswerMs));
        {
            StallWatch watch(longest, inputStalls);
            for (const auto& [ticket, key] : tickets) {
                const std::optional<Decimal> held = ticket->figures().coinBalance.value;
                for (int i = 0; i < 4; ++i) {
                    QTest::mouseClick(ticket->percentButtons[i], Qt::LeftButton);
                    watch.mark();
                    QCoreApplication::processEvents();
                    ++shares;
                    if (held && ticket->amount() == trading::ticket::percentAmount((i + 1) * 25, *held)) ++ofHeld;
                }
                QTest::mouseClick(ticket->NumberBox3, Qt::LeftButton);
                ticket->NumberBox3->findChild<QLineEdit*>()->selectAll();
                QTest::keyClicks(ticket->NumberBox3, QStringLiteral("40"));
                watch.mark();
                QCoreApplication::processEvents();
                ++shares;
                if (held && ticket->amount() == trading::ticket::percentAmount(40, *held)) ++ofHeld;
            }
            testing_support::waitForWindowReads(60000);
            watch.end();
        }
        w.sandbox.clearTraps();
    }
    s.counters["longest_stall_ms"] = double(longest);
    s.counters["shares_of_held_balance"] = shares ? double(ofHeld) / shares : 0;
}
BENCHMARK(BM_ShareClickAgainstASlowExchange)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing_support::installFakes();
    testing_support::fakes().dialogs.setModalHandler([](QDialog*) { return int(QDialog::Accepted); });
    {
        World w;
        world = &w;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        world = nullptr;
    }
    if (!stalls.empty()) {
        const double worst = *std::max_element(stalls.begin(), stalls.end());
        std::printf("\nlongest window-thread stall %7.1f ms with every answer %d ms late (goal < %.0f ms: %s)\n", worst,
                    kAnswerMs, kGoalMs, worst < kGoalMs ? "met" : "MISSED");
    }
    if (!inputStalls.empty()) {
        const double worst = *std::max_element(inputStalls.begin(), inputStalls.end());
        std::printf("longest window-thread stall at a click, key, choice or search %7.1f ms with every answer %d ms "
                    "late (goal <= %.0f ms: %s)\n",
                    worst, kAnswerMs, kInputGoalMs, worst <= kInputGoalMs ? "met" : "MISSED");
    }
    return 0;
}
