// The client against the sandbox exchange on loopback: what goes on the wire,
// what the sandbox accepts, and what the client makes of traps.
#include "core/cipher.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/config.h"
#include "support/threads.h"
#include "support/wait.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>

#include <functional>

using exchange::CallStatus;
using testing_support::SandboxExchange;
using testing_support::SandboxTrap;

namespace {

const QString kKey = QStringLiteral("key-1");
const QString kSecret = QStringLiteral("secret-1");
constexpr TimeZoneHours kTz(1);

SandboxExchange* sandboxInstance = nullptr;

QList<QByteArray> apiHeaderNames(const testing_support::SandboxRequest& r) {
    static const QList<QByteArray> relevant{"Api-Key", "Api-Timestamp", "Api-Content-Hash", "Api-Signature",
                                            "nextPageToken", "previousPageToken", "pageSize", "startDate", "endDate"};
    QList<QByteArray> out;
    for (const auto& h : r.headers)
        if (relevant.contains(h.first)) out << h.first;
    return out;
}

QString cell(QTableWidget& grid, int row, int column) {
    QTableWidgetItem* item = grid.item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

class ExchangeApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sandboxInstance = new SandboxExchange;
        sandboxInstance->start();
    }
    static void TearDownTestSuite() {
        delete sandboxInstance;
        sandboxInstance = nullptr;
        platform::Config::setCurrent(testing_support::testConfig());
    }
    void SetUp() override {
        // The client's own exchange state: the orders it knows start empty.
        exchange::ExchangeCaches::setCurrent(&caches);
        ex().reset();
        ex().addAccount(kKey, kSecret, {{QStringLiteral("BTC"), QStringLiteral("1.5")},
                                        {QStringLiteral("ETH"), QStringLiteral("10")}});
        useConfig({});
    }
    void TearDown() override {
        platform::Config::setCurrent(testing_support::testConfig());
        exchange::ExchangeCaches::setCurrent(nullptr);
        ex().exchange().setClock([] { return platform::Now().toUTC(); });
        testing_support::fakes().clock.reset();
    }
    // The exchange's clock `seconds` ahead of the client's (behind when negative).
    static void exchangeAhead(qint64 seconds) {
        ex().exchange().setClock([seconds] { return platform::Now().toUTC().addSecs(seconds); });
    }

    static SandboxExchange& ex() { return *sandboxInstance; }
    static void useConfig(const QMap<QString, QString>& extra) {
        QMap<QString, QString> values = ex().configValues();
        for (auto it = extra.begin(); it != extra.end(); ++it) values.insert(it.key(), it.value());
        platform::Config::setCurrent(testing_support::testConfigWith(values));
    }
    static void answerWith(const char* relative, const QByteArray& body, int status = 200) {
        ex().setTrap(ex().path(QString::fromLatin1(relative)), SandboxTrap::answer(status, body));
    }

    exchange::ExchangeCaches caches;
};

TEST_F(ExchangeApi, EverySignedOperationIsAcceptedBySandbox) {
    struct Op {
        const char* name;
        std::function<void(TQuillmontApi&)> call;
        QByteArray method;
        QString relative;
        QList<QByteArray> paging;
    };
    ex().exchange().addAddress(kKey, QStringLiteral("ETH"), QStringLiteral("0xabc"));
    const QString k = XorKey();
    const QString prefix = QStringLiteral("p9");
    const QString px2 = Encipher(prefix, k);
    const QString ak2 = Encipher(Encipher(kKey, k), prefix + k);
    const QString sc2 = Encipher(Encipher(kSecret, k), prefix + k);
    const QList<QByteArray> three{"nextPageToken", "previousPageToken", "pageSize"};
    const QList<Op> ops{
        {"GetBalances", [](auto& a) { a.GetBalances(kKey, kSecret); }, "GET", "balances", {}},
        {"GetBalance_fast", [](auto& a) { a.GetBalance_fast(kKey, kSecret, "BTC"); }, "GET", "balances", {}},
        {"GetBalances_2", [&](auto& a) { a.GetBalances_2(px2, ak2, sc2); }, "GET", "balances", {}},
        {"GetAddresses", [](auto& a) { a.GetAddresses(kKey, kSecret); }, "GET", "addresses", {}},
        {"GenerateAddress", [](auto& a) { a.GenerateAddress(kKey, kSecret, "BTC", true); }, "POST", "addresses", {}},
        {"GetOpenDeposits", [](auto& a) { a.GetOpenDeposits(kKey, kSecret, kTz); }, "GET", "deposits/open", {}},
        {"GetClosedDeposits", [](auto& a) { a.GetClosedDeposits(kKey, kSecret, "0", "2", "100", kTz); }, "GET",
         "deposits/closed", three},
        {"GetOpenWithdrawals", [](auto& a) { a.GetOpenWithdrawals(kKey, kSecret, kTz); }, "GET", "withdrawals/open", {}},
        {"GetClosedWithdrawals", [](auto& a) { a.GetClosedWithdrawals(kKey, kSecret, "0", "2", "100", kTz); }, "GET",
         "withdrawals/closed", three},
        {"WithDrawal", [](auto& a) { a.WithDrawal("BTC", "0.1", "addr-9", "", "", "c-1", kKey, kSecret, kTz); },
         "POST", "withdrawals", {}},
        {"Buy", [](auto& a) { a.Buy(kKey, kSecret, "ETH-BTC", "MARKET", "0.1", "IMMEDIATE_OR_CANCEL", ""); }, "POST",
         "orders", {}},
        {"Sell", [](auto& a) { a.Sell(kKey, kSecret, "ETH-BTC", "LIMIT", "1", "GOOD_TIL_CANCELLED", "0.5"); }, "POST",
         "orders", {}},
        {"CancelUIDOpenOrder", [](auto& a) { a.CancelUIDOpenOrder("ord-1", kKey, kSecret); }, "DELETE", "orders/ord-1", {}},
        {"CancelAllOpenOrders", [](auto& a) { a.CancelAllOpenOrders(kKey, kSecret); }, "DELETE", "orders/open", {}},
        {"GetOpenOrders", [](auto& a) { a.GetOpenOrders(kKey, kSecret, kTz); }, "GET", "orders/open", {}},
        {"GetClosedOrders",
         [](auto& a) { a.GetClosedOrders(kKey, kSecret, "", "", "200", "2026-12-12T00:00:01Z", "2026-12-12T23:59:59Z", kTz); },
         "GET", "orders/closed", {"nextPageToken", "previousPageToken", "pageSize", "startDate", "endDate"}},
        {"Account", [](auto& a) { a.Account(kKey, kSecret, "BTC"); }, "GET", "account", {}},
        {"GetAccountVolume", [](auto& a) { a.GetAccountVolume(kKey, kSecret); }, "GET", "account/volume", {}},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        ex().clearRequests();
        TQuillmontApi api;
        op.call(api);
        ASSERT_EQ(ex().requests().size(), 1);
        const auto r = ex().lastRequest();
        EXPECT_EQ(r.method, op.method);
        EXPECT_EQ(r.url, ex().url(op.relative));
        EXPECT_TRUE(r.signatureValid) << r.refusal.toStdString();
        QList<QByteArray> expected{"Api-Key", "Api-Timestamp", "Api-Content-Hash"};
        expected << op.paging << "Api-Signature";
        EXPECT_EQ(apiHeaderNames(r), expected);
        EXPECT_EQ(r.header("Api-Key"), kKey.toLatin1());
        EXPECT_EQ(r.header("Accept"), op.method == "POST" ? QByteArray("application/json")
                                                          : QByteArray("application/json, text/plain; q=0.9, text/html;q=0"));
        EXPECT_EQ(r.header("Accept-Charset"), QByteArray("UTF-8, *;q=0.8"));
        EXPECT_EQ(r.body.isEmpty(), op.method != "POST");
        if (op.method != "DELETE") {
            EXPECT_EQ(api.lastStatus(), CallStatus::Ok) << api.lastError().toStdString();
        }
    }
}

TEST_F(ExchangeApi, PublicOperationsSendNoKeys) {
    struct Op { const char* name; std::function<int(TQuillmontApi&)> call; QString relative; };
    const QList<Op> ops{
        {"GetCurrencies", [](auto& a) { return a.GetCurrencies().Count(); }, "currencies"},
        {"GetCurrenciesOnlyWithdrawable", [](auto& a) { return a.GetCurrenciesOnlyWithdrawable().Count(); }, "currencies"},
        {"GetCurrency_fast", [](auto& a) { return int(!a.GetCurrency_fast("ETH").Name.isEmpty()); }, "currencies"},
        {"GetMarkets", [](auto& a) { return a.GetMarkets().Count(); }, "markets"},
        {"GetMarketsAll", [](auto& a) { return a.GetMarketsAll().Count(); }, "markets"},
        {"GetMarket_Fast", [](auto& a) { return int(a.GetMarket_Fast("ETH-BTC").MinTradeSize.has_value()); }, "markets"},
        {"GetTickers", [](auto& a) { return a.GetTickers().Count(); }, "markets/tickers"},
        {"GetTickers2", [](auto& a) { return a.GetTickers2().Count(); }, "markets/tickers"},
        {"GetTicker_fast", [](auto& a) { return int(a.GetTicker_fast("ETH-BTC").BidRate.has_value()); }, "markets/tickers"},
        {"DailyInfo", [](auto& a) { return int(!a.DailyInfo("ETH-BTC", kTz).high.isEmpty()); }, "markets/eth-btc/summary"},
        {"GetMarketSummaries", [](auto& a) { return a.GetMarketSummaries(kTz).Count(); }, "markets/summaries"},
        {"GetRecentCandles", [](auto& a) { return a.GetRecentCandles("BTC-EUR", "MINUTE_5", "TRADE").Count(); },
         "markets/btc-eur/candles/TRADE/MINUTE_5/recent"},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        ex().clearRequests();
        TQuillmontApi api;
        EXPECT_GT(op.call(api), 0);
        EXPECT_EQ(api.lastStatus(), CallStatus::Ok) << api.lastError().toStdString();
        ASSERT_EQ(ex().requests().size(), 1);
        const auto r = ex().lastRequest();
        EXPECT_EQ(r.method, QByteArray("GET"));
        EXPECT_EQ(r.url, ex().url(op.relative));
        EXPECT_TRUE(apiHeaderNames(r).isEmpty());
    }
}

TEST_F(ExchangeApi, MarketDataIsReadIntoRecords) {
    TQuillmontApi api;
    const TCurrencies all = api.GetCurrencies();
    const TCurrency bsv = all.GetCurrency(QStringLiteral("BSV"));
    EXPECT_EQ(bsv.Status, QStringLiteral("OFFLINE"));
    EXPECT_EQ(bsv.prohibitedIn, QStringLiteral("N/A"));
    const TCurrencies withdrawable = api.GetCurrenciesOnlyWithdrawable();
    for (const char* refused : {"BSV", "XRP", "XLM", "LINK", "USDT"})
        EXPECT_TRUE(withdrawable.GetCurrency(QString::fromLatin1(refused)).Symbol.isEmpty()) << refused;
    EXPECT_EQ(withdrawable.GetCurrency(QStringLiteral("BTC")).Symbol, QStringLiteral("BTC"));
    EXPECT_EQ(api.WithdrawalControlLite(bsv), QStringLiteral("Deposits and withdrawals are temporarily offline"));

    const TMarketSummaries summaries = api.GetMarketSummaries(kTz);
    EXPECT_EQ(summaries.GetMarketSummary(QStringLiteral("ETH-BTC")).percentChange, *Decimal::parse(u"-1.21"));
    EXPECT_TRUE(api.GetTicker_fast(QStringLiteral("NOPE-BTC")).Symbol.isEmpty());
    const TMarket m = api.GetMarkets().GetMarket(QStringLiteral("ETH-BTC"));
    EXPECT_EQ(m.BaseCurrencySymbol, QStringLiteral("ETH"));
    EXPECT_EQ(m.precision, QStringLiteral("8"));
    EXPECT_EQ(m.tags, QStringLiteral("N/A"));
}

TEST_F(ExchangeApi, WrongSecretIsRefusedAndGivesEmptyResults) {
    TQuillmontApi api;
    EXPECT_EQ(api.GetBalances(kKey, QStringLiteral("wrong")).Count(), 0);
    EXPECT_EQ(api.lastStatus(), CallStatus::Refused);
    EXPECT_FALSE(ex().lastRequest().signatureValid);
    EXPECT_FALSE(api.Buy(kKey, QStringLiteral("wrong"), QStringLiteral("ETH-BTC"), QStringLiteral("MARKET"),
                         QStringLiteral("0.1"), QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
    EXPECT_TRUE(api.GetBalance_fast(kKey, QStringLiteral("wrong"), QStringLiteral("BTC")).Currency.isEmpty());
    EXPECT_EQ(ex().exchange().available(kKey, QStringLiteral("ETH")), Decimal(10));  // nothing was bought
}

TEST_F(ExchangeApi, OfflineSendsNothing) {
    testing_support::fakes().internet.setOnline(false);
    TQuillmontApi api;
    EXPECT_EQ(api.GetOpenDeposits(kKey, kSecret, kTz).Count(), 0);
    EXPECT_TRUE(api.GetBalance_fast(kKey, kSecret, QStringLiteral("BTC")).Currency.isEmpty());
    EXPECT_FALSE(api.Buy(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("MARKET"), QStringLiteral("0.1"),
                         QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
    api.CancelAllOpenOrders(kKey, kSecret);
    EXPECT_TRUE(api.GenerateAddress(kKey, kSecret, QStringLiteral("BTC"), true).cryptoAddress.isEmpty());
    EXPECT_EQ(api.GetTickers().Count(), 0);
    EXPECT_EQ(api.lastStatus(), CallStatus::Offline);
    EXPECT_TRUE(ex().requests().isEmpty());
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());
}

TEST_F(ExchangeApi, LimitOrderRoundTrip) {
    TQuillmontApi api;
    // Far below the ask: the order rests on the book.
    ASSERT_TRUE(api.Buy(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("LIMIT"), QStringLiteral("2"),
                        QStringLiteral("GOOD_TIL_CANCELLED"), QStringLiteral("0.01")));
    EXPECT_EQ(ex().lastRequest().body,
              QByteArray(R"({"marketSymbol":"ETH-BTC","quantity":"2","limit":"0.01","direction":"BUY","type":"LIMIT",)"
                         R"("timeInForce":"GOOD_TIL_CANCELLED","useAwards":"False"})"));
    const TOpenOrders open = api.GetOpenOrders(kKey, kSecret, kTz);
    ASSERT_EQ(open.Count(), 1);
    const TOpenOrder order = open.GetOpenOrder(QStringLiteral("ETH-BTC"));
    EXPECT_EQ(order.Direction, QStringLiteral("BUY"));
    EXPECT_EQ(Decimal::parse(order.limit), Decimal::parse(u"0.01"));
    EXPECT_FALSE(order.createdAt.isEmpty());

    EXPECT_EQ(api.CancelUIDOpenOrder(order.OrderUuid, kKey, kSecret), CallStatus::Ok);
    EXPECT_EQ(ex().lastRequest().url, ex().url(QStringLiteral("orders/") + order.OrderUuid));
    EXPECT_EQ(api.GetOpenOrders(kKey, kSecret, kTz).Count(), 0);
    const TClosedOrders closed = api.GetClosedOrders(kKey, kSecret, QStringLiteral("0"), QStringLiteral("2"),
                                                     QStringLiteral("100"), QStringLiteral("2026-01-01T00:00:01Z"),
                                                     QStringLiteral("2026-12-31T23:59:59Z"), kTz);
    const TClosedOrder c = closed.GetClosedOrder(order.OrderUuid);
    EXPECT_EQ(c.ID, order.OrderUuid);
    EXPECT_EQ(Decimal::parse(c.limit), Decimal::parse(u"0.01"));
    EXPECT_FALSE(c.ClosedAt.isEmpty());
}

TEST_F(ExchangeApi, MarketOrdersAndClosedMarketOrderFields) {
    TQuillmontApi api;
    ASSERT_TRUE(api.Buy(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("MARKET"), QStringLiteral("0.1"),
                        QStringLiteral("IMMEDIATE_OR_CANCEL"), QStringLiteral("9")));
    EXPECT_EQ(ex().lastRequest().body,
              QByteArray(R"({"marketSymbol":"ETH-BTC","quantity":"0.1","direction":"BUY","type":"MARKET",)"
                         R"("timeInForce":"IMMEDIATE_OR_CANCEL","useAwards":"False"})"));
    const TClosedOrders closed = api.GetClosedOrders(kKey, kSecret, QStringLiteral("0"), QStringLiteral("2"),
                                                     QStringLiteral("100"), QString(), QString(), kTz);
    ASSERT_EQ(closed.Count(), 1);
    EXPECT_EQ(closed[0].Type2, QStringLiteral("MARKET"));
    EXPECT_TRUE(closed[0].quantity.isEmpty());
    EXPECT_EQ(closed[0].limit, QStringLiteral("Market Price"));

    // Refused by the exchange (too little BTC) and unknown order types.
    EXPECT_FALSE(api.Buy(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("MARKET"), QStringLiteral("100000"),
                         QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
    EXPECT_EQ(api.lastStatus(), CallStatus::Refused);
    ex().clearRequests();
    EXPECT_FALSE(api.Sell(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("limit"), QStringLiteral("1"),
                          QStringLiteral("GOOD_TIL_CANCELLED"), QStringLiteral("1")));
    EXPECT_EQ(api.lastStatus(), CallStatus::NotSent);
    EXPECT_TRUE(ex().requests().isEmpty());
    // A POST answered 200 instead of 201 is a failure.
    answerWith("orders", R"({"id":"x"})", 200);
    EXPECT_FALSE(api.Buy(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("MARKET"), QStringLiteral("0.1"),
                         QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
}

// The exchange answers a placed order with the order itself: what it did is
// read from that answer (and from the order asked for by its id), not from
// the account; a refused order, or an answer that does not read as an order,
// leaves nothing to read while the order still counts as placed.
TEST_F(ExchangeApi, APlacedOrderIsReadFromItsOwnAnswerAndByItsId) {
    TQuillmontApi api;
    ASSERT_TRUE(api.Sell(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("MARKET"), QStringLiteral("0.5"),
                         QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
    const QJsonObject answered = QJsonDocument::fromJson(ex().lastRequest().answer).object();
    const TPlacedOrder placed = api.lastOrder();
    ASSERT_FALSE(placed.isEmpty());
    EXPECT_EQ(placed.ID, answered.value(QStringLiteral("id")).toString());
    EXPECT_EQ(placed.MarketSymbol, QStringLiteral("ETH-BTC"));
    EXPECT_EQ(placed.Direction, QStringLiteral("SELL"));
    EXPECT_TRUE(placed.closed());
    for (const auto& [field, member] : {std::pair{&TPlacedOrder::FillQuantity, "fillQuantity"},
                                        std::pair{&TPlacedOrder::Proceeds, "proceeds"},
                                        std::pair{&TPlacedOrder::Commission, "commission"}})
        EXPECT_EQ(placed.*field, answered.value(QLatin1String(member)).toString()) << member;
    EXPECT_GT(*Decimal::parse(placed.Proceeds), Decimal());

    const TPlacedOrder again = api.GetOrder(kKey, kSecret, placed.ID);
    EXPECT_EQ(ex().lastRequest().method, QByteArray("GET"));
    EXPECT_EQ(ex().lastRequest().url, ex().url(QStringLiteral("orders/") + placed.ID));
    EXPECT_TRUE(ex().lastRequest().signatureValid);
    EXPECT_EQ(again.ID, placed.ID);
    EXPECT_EQ(again.Proceeds, placed.Proceeds);
    EXPECT_TRUE(api.GetOrder(kKey, kSecret, QStringLiteral("no-such-order")).isEmpty());

    EXPECT_FALSE(api.Buy(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("MARKET"), QStringLiteral("100000"),
                         QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
    EXPECT_TRUE(api.lastOrder().isEmpty());
    answerWith("orders", R"({"id":"x"})", 201);
    EXPECT_TRUE(api.Buy(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("MARKET"), QStringLiteral("0.1"),
                        QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
    EXPECT_EQ(api.lastStatus(), CallStatus::Ok);
    EXPECT_TRUE(api.lastOrder().isEmpty());
}

// How placing an order ended, as the exchange answered it. Only an order
// that never left, or that the exchange refused for certain (a 4xx carrying
// its own code, not 408), counts as not placed; anything after the order left
// may have placed it, whether the exchange did (filled it, then answered late
// or with an error) or not. A look-up of the account finds exactly the order
// sent when it stands, and nothing when it does not.
TEST_F(ExchangeApi, AnOrderIsUnknownUnlessItNeverLeftOrWasRefusedForCertain) {
    using exchange::OrderOutcome;
    // A time-out far enough from the delay that a loaded or sanitizer-built
    // run still answers an undelayed request within it.
    useConfig({{QStringLiteral("exchange/timeout_ms"), QStringLiteral("1500")}});
    const QString orders = ex().path(QStringLiteral("orders"));
    const auto trap = [orders](SandboxTrap t) { return [orders, t] { ex().setTrap(orders, t); }; };
    const struct Case {
        const char* name;
        std::function<void()> arrange;
        OrderOutcome outcome;
        bool stands;  // the exchange holds the order afterwards
    } cases[] = {
        {"answered with the order", [] {}, OrderOutcome::Placed, true},
        {"refused with the exchange's code", trap(SandboxTrap::answer(400, R"({"code":"INSUFFICIENT_FUNDS"})")),
         OrderOutcome::Refused, false},
        {"refused as unauthorised with the exchange's code", trap(SandboxTrap::answer(401, R"({"code":"APIKEY_INVALID"})")),
         OrderOutcome::Refused, false},
        {"a 4xx without the exchange's code", trap(SandboxTrap::answer(403, "<html>Forbidden</html>")),
         OrderOutcome::Unknown, false},
        {"408 even with a code", trap(SandboxTrap::answer(408, R"({"code":"REQUEST_TIMEOUT"})")), OrderOutcome::Unknown,
         false},
        {"a server error after the order was filled", trap(SandboxTrap::statusAfter(500)), OrderOutcome::Unknown, true},
        {"a bad gateway without a body after the fill", trap(SandboxTrap::statusAfter(502, "")), OrderOutcome::Unknown,
         true},
        {"filled, answered after the time limit", trap(SandboxTrap::delay(4000)), OrderOutcome::Unknown, true},
        {"taken, its answer cannot be read", trap(SandboxTrap::malformedBody()), OrderOutcome::Unknown, true},
        {"the connection closed unanswered", trap(SandboxTrap::drop()), OrderOutcome::Unknown, false},
        {"offline", [] { testing_support::fakes().internet.setOnline(false); }, OrderOutcome::NotSent, false},
        {"no connection to the exchange",
         [] { useConfig({{QStringLiteral("exchange/orders"), QStringLiteral("https://127.0.0.1:1/v3/orders")}}); },
         OrderOutcome::NotSent, false},
    };
    // Every case the same order: the look-up tells the case's order from
    // those of the cases before, which the client knows (from their answers
    // or an earlier look-up).
    const QString quantity = QStringLiteral("0.11");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto held = [] {
            return ex().exchange().openOrders(kKey).size() + ex().exchange().closedOrders(kKey).size();
        };
        const qsizetype before = held();
        c.arrange();
        TQuillmontApi api;
        const platform::Instant sentAt = testing_support::fakes().clock.read();
        api.Buy(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("MARKET"), quantity,
                QStringLiteral("IMMEDIATE_OR_CANCEL"), QString());
        EXPECT_EQ(api.lastOrderOutcome(), c.outcome);
        EXPECT_EQ(held(), before + (c.stands ? 1 : 0));
        EXPECT_EQ(api.lastOrder().isEmpty(), c.outcome != OrderOutcome::Placed);
        ex().clearTraps();
        testing_support::fakes().internet.setOnline(true);
        useConfig({{QStringLiteral("exchange/timeout_ms"), QStringLiteral("1500")}});
        if (c.outcome != OrderOutcome::Unknown) continue;
        const exchange::FoundOrder found =
            api.FindSentOrder(kKey, kSecret, {QStringLiteral("ETH-BTC"), QStringLiteral("BUY"), quantity, sentAt});
        EXPECT_EQ(found.result, c.stands ? exchange::FoundOrder::Result::Found : exchange::FoundOrder::Result::NotFound);
        if (c.stands) {
            const QJsonObject newest = ex().exchange().closedOrders(kKey).first().toObject();
            EXPECT_EQ(found.order.ID, newest.value(QStringLiteral("id")).toString());
            EXPECT_EQ(found.order.Proceeds, newest.value(QStringLiteral("proceeds")).toString());
        }
    }
}

// The look-up takes the one order of the market and direction with the
// quantity sent (the exchange's eight decimals; a closed market order whose
// record leaves its quantity out, by its fill) created since it was sent and
// not known to the client already: an order from before, another quantity or
// side, an order the client read the answer of or read by its id, and one an
// earlier look-up found do not count; two that fit are as none; a list that
// cannot be read says nothing. The orders below other than the client's own
// were placed with their answers lost.
TEST_F(ExchangeApi, TheLookUpOfAnUnknownOrderTakesOnlyTheOneOrderSent) {
    using Result = exchange::FoundOrder::Result;
    auto& clock = testing_support::fakes().clock;
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(19, 30), Qt::UTC));
    TQuillmontApi api;
    const auto lost = [&](const char* direction, const char* type, const char* quantity, const char* fill,
                          bool closed = true) {
        sandbox::OrderSeed o;
        o.market = QStringLiteral("ETH-BTC");
        o.direction = QString::fromLatin1(direction);
        o.type = QString::fromLatin1(type);
        o.quantity = *Decimal::parse(QString::fromLatin1(quantity));
        o.fill = *Decimal::parse(QString::fromLatin1(fill));
        if (o.type == QLatin1String("LIMIT")) o.limit = Decimal(9);
        o.createdAt = clock.now();
        if (closed) o.closedAt = clock.now();
        return ex().exchange().addOrder(kKey, o);
    };
    const auto sent = [&](const char* direction, const char* quantity) {
        return exchange::SentOrder{QStringLiteral("eth-btc"), QString::fromLatin1(direction),
                                   QString::fromLatin1(quantity), clock.read()};
    };
    // An hour before: the margin does not reach them, closed or open.
    lost("BUY", "MARKET", "0.2", "0.2");
    lost("SELL", "LIMIT", "0.5", "0", false);
    clock.advance(3600);
    const QString filled = lost("BUY", "MARKET", "0.12345678", "0.12345678");
    lost("BUY", "MARKET", "0.3", "0.3");
    lost("BUY", "MARKET", "0.3", "0.3");
    const QString resting = lost("SELL", "LIMIT", "0.4", "0", false);
    lost("BUY", "MARKET", "0.9", "0.45");
    // BUY 0.7: the client's own order answered, then one whose answer was lost.
    ASSERT_TRUE(api.Buy(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("MARKET"), QStringLiteral("0.7"),
                        QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
    const QString lostAfterOwn = lost("BUY", "MARKET", "0.7", "0.7");
    // BUY 0.8: the client read it by its id.
    EXPECT_FALSE(api.GetOrder(kKey, kSecret, lost("BUY", "MARKET", "0.8", "0.8")).isEmpty());
    const QString byFill = lost("BUY", "MARKET", "0.6", "0.6");
    const exchange::SentOrder first = sent("BUY", "0.7");
    const exchange::SentOrder second = sent("BUY", "0.7");  // sent after it: nothing placed

    const struct Case {
        const char* name;
        exchange::SentOrder sent;
        Result result;
        QString id;
        std::optional<SandboxTrap> closedList = {};
    } cases[] = {
        {"the one fit, to the eighth decimal", sent("BUY", "0.123456789"), Result::Found, filled},
        {"a resting order among the open orders", sent("SELL", "0.4"), Result::Found, resting},
        {"one from before the margin", sent("BUY", "0.2"), Result::NotFound, {}},
        {"an open one from before the margin", sent("SELL", "0.5"), Result::NotFound, {}},
        {"the other side", sent("SELL", "0.123456789"), Result::NotFound, {}},
        {"a quantity one step off", sent("BUY", "0.12345677"), Result::NotFound, {}},
        {"two that fit", sent("BUY", "0.3"), Result::NotFound, {}},
        {"beside the client's own order", first, Result::Found, lostAfterOwn},
        {"the next order sent: only orders the client knows fit", second, Result::NotFound, {}},
        {"an order the client read by its id", sent("BUY", "0.8"), Result::NotFound, {}},
        {"a market order without its quantity, by its fill", sent("BUY", "0.6"), Result::Found, byFill,
         SandboxTrap::missingKey(QStringLiteral("quantity"))},
        {"a market order partly filled, without its quantity", sent("BUY", "0.9"), Result::NotFound, {},
         SandboxTrap::missingKey(QStringLiteral("quantity"))},
        {"a closed list that cannot be read", sent("BUY", "0.4"), Result::Unreadable, {}, SandboxTrap::answer(500)},
        {"a closed order without its time", sent("BUY", "0.4"), Result::Unreadable, {},
         SandboxTrap::missingKey(QStringLiteral("createdAt"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.closedList) ex().setTrap(ex().path(QStringLiteral("orders/closed")), *c.closedList);
        const exchange::FoundOrder found = api.FindSentOrder(kKey, kSecret, c.sent);
        EXPECT_EQ(found.result, c.result);
        EXPECT_EQ(found.order.ID, c.id);
        ex().clearTraps();
    }
    clock.reset();
}

// Every answer of the exchange, whatever its status, gives its time (the
// Date header, on the exchange's clock): the client's exchange clock then
// holds the difference between the two within that whole second, whichever
// way the two are apart.
TEST_F(ExchangeApi, EveryAnswerSetsTheClientsExchangeClockFromItsDate) {
    auto& clock = testing_support::fakes().clock;
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(19, 30), Qt::UTC));
    const struct Answer {
        const char* name;
        std::function<void(TQuillmontApi&)> call;
    } answers[] = {
        {"a public list", [](TQuillmontApi& api) { EXPECT_GT(api.GetTickers().Count(), 0); }},
        {"a signed list", [](TQuillmontApi& api) { EXPECT_GT(api.GetBalances(kKey, kSecret).Count(), 0); }},
        {"a refusal", [](TQuillmontApi& api) {
             api.GetBalances(kKey, QStringLiteral("wrong"));
             EXPECT_EQ(api.lastHttpStatus(), 401);
         }},
        {"a server error", [](TQuillmontApi& api) {
             answerWith("balances", R"({"code":"SANDBOX_TRAP"})", 503);
             api.GetBalances(kKey, kSecret);
             EXPECT_EQ(api.lastHttpStatus(), 503);
         }},
    };
    for (const qint64 ahead : {qint64(0), qint64(3600), qint64(-3600), qint64(-86401)}) {
        exchangeAhead(ahead);
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(a.name) + ", the exchange " + std::to_string(ahead) + " s ahead");
            exchange::ExchangeCaches fresh;
            exchange::ExchangeCaches::setCurrent(&fresh);
            TQuillmontApi api;
            EXPECT_FALSE(api.clockBounds().upperMs.has_value());
            a.call(api);
            // The answer went and came at 19:30:00.000 on the client's clock.
            // The bounds are on the exchange's time less the client's
            // monotonic time: less its wall time, plus the wall time less
            // the monotonic one.
            const exchange::ClockBounds b = api.clockBounds();
            const qint64 wall = b.at.wallLessMonoMs();
            EXPECT_EQ(b.lowerMs, std::optional<qint64>(ahead * 1000 + wall));
            EXPECT_EQ(b.upperMs, std::optional<qint64>(ahead * 1000 + 1000 + wall));
            EXPECT_FALSE(b.disagree);
            ex().clearTraps();
        }
    }
    exchange::ExchangeCaches::setCurrent(&caches);
    // An instance given a client's caches notes there, not in the current ones.
    exchangeAhead(-20);
    exchange::ExchangeCaches other;
    TQuillmontApi api;
    api.useCaches(&other);
    api.GetTickers();
    const qint64 wall = clock.read().wallLessMonoMs();
    EXPECT_EQ(api.clockBounds().upperMs, std::optional<qint64>(-19000 + wall));
    EXPECT_NE(TQuillmontApi().clockBounds().upperMs, std::optional<qint64>(-19000 + wall));
}

// A fresh client (it knows no order) whose order's answer is lost looks it up
// among the orders created since the send on the exchange's clock, whichever
// way that clock is apart from its own: another client's identical order
// created 20 s before the send is never taken for it, and the order sent,
// when the exchange placed it, is found.
TEST_F(ExchangeApi, ALookUpTakesOnlyOrdersCreatedSinceTheSendOnTheExchangesClock) {
    using Result = exchange::FoundOrder::Result;
    auto& clock = testing_support::fakes().clock;
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(9, 13, 23), Qt::UTC));
    const QString quantity = QStringLiteral("0.25");
    const QString orders = ex().path(QStringLiteral("orders"));
    // The exchange's clock moves on from one round to the next: the orders of
    // a round before all lie before the send.
    for (const qint64 ahead : {qint64(-3600), qint64(0), qint64(3600)}) {
        SCOPED_TRACE("the exchange " + std::to_string(ahead) + " s ahead");
        exchangeAhead(ahead);
        clock.advance(600);
        exchange::ExchangeCaches fresh;
        exchange::ExchangeCaches::setCurrent(&fresh);
        // Another client's identical order, filled 20 s before the send.
        sandbox::OrderSeed before;
        before.market = QStringLiteral("ETH-BTC");
        before.type = QStringLiteral("MARKET");
        before.quantity = before.fill = *Decimal::parse(quantity);
        before.createdAt = before.closedAt = ex().exchange().now().addSecs(-20);
        const QString earlier = ex().exchange().addOrder(kKey, before);

        const auto send = [&](const SandboxTrap& trap) {
            SandboxTrap once = trap;
            once.method = "POST";
            once.times = 1;
            ex().setTrap(orders, once);
            const exchange::SentOrder sent{QStringLiteral("ETH-BTC"), QStringLiteral("BUY"), quantity, clock.read()};
            TQuillmontApi api;
            api.Buy(kKey, kSecret, sent.market, QStringLiteral("MARKET"), quantity, QStringLiteral("IMMEDIATE_OR_CANCEL"),
                    QString());
            EXPECT_EQ(api.lastOrderOutcome(), exchange::OrderOutcome::Unknown);
            return api.FindSentOrder(kKey, kSecret, sent);
        };
        // Answered 503, nothing placed: nothing found.
        const exchange::FoundOrder none = send(SandboxTrap::answer(503));
        EXPECT_EQ(none.result, Result::NotFound) << "took " << none.order.ID.toStdString() << ", the earlier is "
                                                 << earlier.toStdString();
        // Placed, then answered 503: the order sent is found.
        clock.advance(30);
        const exchange::FoundOrder placed = send(SandboxTrap::statusAfter(503));
        EXPECT_EQ(placed.result, Result::Found);
        EXPECT_EQ(placed.order.ID, ex().exchange().closedOrders(kKey).first().toObject().value(QStringLiteral("id")).toString());
        EXPECT_NE(placed.order.ID, earlier);
    }
    exchange::ExchangeCaches::setCurrent(&caches);
}

// The look-up's list of open orders is answered late: the exchange made the
// answer at once, and the network held it 10 s or 21 s (well inside the time
// limit). That answer's Date, less its arrival, lies below the clocks'
// difference by as much as it was late; it never moves the send earlier.
// Another client's identical order 8 s (16 s) before the send is not taken
// for this client's order, answered 503 and never placed; its own order,
// placed and then answered 503, is found.
TEST_F(ExchangeApi, AnAnswerHeldOnItsWayNeverMovesTheSendEarlier) {
    using Result = exchange::FoundOrder::Result;
    auto& clock = testing_support::fakes().clock;
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(10, 4, 7, 300), Qt::UTC));
    const QString orders = ex().path(QStringLiteral("orders"));
    const QString openOrders = ex().path(QStringLiteral("orders/open"));
    const struct Case {
        const char* name;
        int heldS, otherBeforeS;
        qint64 exchangeAheadS;
    } cases[] = {
        // The exchange's clock moves on from one case to the next: the
        // orders of a case before all lie before the send.
        {"held 10 s, the other order 8 s before, the exchange an hour behind", 10, 8, -3600},
        {"held 21 s, the other order 16 s before, the same clocks", 21, 16, 0},
        {"held 21 s, the other order 16 s before, the exchange an hour ahead", 21, 16, 3600},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exchangeAhead(c.exchangeAheadS);
        clock.advance(600);
        exchange::ExchangeCaches fresh;
        exchange::ExchangeCaches::setCurrent(&fresh);
        const QString quantity = QStringLiteral("0.5") + QString::number(++round);
        TQuillmontApi api;
        api.GetTickers();
        for (const bool placed : {false, true}) {
            SCOPED_TRACE(placed ? "placed, then answered 503" : "answered 503, nothing placed");
            clock.advance(60);
            // Another client's identical order, filled before the send.
            sandbox::OrderSeed other;
            other.market = QStringLiteral("ETH-BTC");
            other.type = QStringLiteral("MARKET");
            other.quantity = other.fill = *Decimal::parse(quantity);
            other.createdAt = other.closedAt = ex().exchange().now().addSecs(-c.otherBeforeS);
            const QString others = ex().exchange().addOrder(kKey, other);
            SandboxTrap lost = placed ? SandboxTrap::statusAfter(503) : SandboxTrap::answer(503);
            lost.method = "POST";
            lost.times = 1;
            ex().setTrap(orders, lost);
            exchange::SentOrder sent{QStringLiteral("ETH-BTC"), QStringLiteral("BUY"), quantity, clock.read()};
            api.Buy(kKey, kSecret, sent.market, QStringLiteral("MARKET"), quantity, QStringLiteral("IMMEDIATE_OR_CANCEL"),
                    QString());
            sent.endedAt = clock.read();
            ASSERT_EQ(api.lastOrderOutcome(), exchange::OrderOutcome::Unknown);
            // The look-up's open orders: made at once, held on the way.
            SandboxTrap held = SandboxTrap::holdInTransit();
            held.method = "GET";
            held.times = 1;
            ex().setTrap(openOrders, held);
            const qsizetype from = ex().requests().size();
            exchange::FoundOrder found;
            QThread* lookUp = testing_support::startThread([&] {
                TQuillmontApi there;
                there.useCaches(&fresh);
                found = there.FindSentOrder(kKey, kSecret, sent);
            });
            ASSERT_TRUE(testing_support::waitUntil([&] { return ex().requests().size() > from; }, 20000));
            clock.advance(c.heldS);
            ex().exchange().releaseHeld();
            ASSERT_TRUE(testing_support::joinThread(lookUp));
            ex().clearTraps();
            if (placed) {
                EXPECT_EQ(found.result, Result::Found);
                EXPECT_EQ(found.order.ID,
                          ex().exchange().closedOrders(kKey).first().toObject().value(QStringLiteral("id")).toString());
            } else {
                EXPECT_EQ(found.result, Result::NotFound) << "took " << found.order.ID.toStdString();
            }
            EXPECT_NE(found.order.ID, others);
        }
    }
    exchange::ExchangeCaches::setCurrent(&caches);
}

// A proxy in front of the exchange moves every answer's Date back (30 s, an
// hour) or ahead (a day), from the client's first answer on or from some
// answer on. Another client's identical order 16 s before the send is never
// taken for this client's order, answered 503 and never placed: the order
// times the look-up reads, or the client's own order before, contradict the
// Dates, or the Dates contradict the ones before, and the look-up takes
// nothing. An order this client places meanwhile is its own, whatever its
// answer's Date says.
TEST_F(ExchangeApi, ADateThatContradictsTheExchangesOrderTimesIsNotTaken) {
    using Result = exchange::FoundOrder::Result;
    auto& clock = testing_support::fakes().clock;
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(11, 15, 41, 600), Qt::UTC));
    const QString orders = ex().path(QStringLiteral("orders"));
    const struct Case {
        const char* name;
        qint64 shiftMs;
        bool honestFirst;  // an honest answer before the Dates move, else from the client's first answer on
        bool ownOrder;     // the client places an order of its own before
        Result result;
    } cases[] = {
        {"30 s behind from the start", -30000, false, false, Result::ClockDisagrees},
        {"an hour behind from the start", -3600000, false, false, Result::ClockDisagrees},
        {"30 s behind from the start, an order of its own before", -30000, false, true, Result::ClockDisagrees},
        {"30 s behind after an honest answer", -30000, true, true, Result::ClockDisagrees},
        {"an hour behind after an honest answer", -3600000, true, true, Result::ClockDisagrees},
        {"a day ahead after an honest answer", 86400000, true, true, Result::ClockDisagrees},
        {"honest", 0, true, true, Result::NotFound},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(3600);
        exchange::ExchangeCaches fresh;
        exchange::ExchangeCaches::setCurrent(&fresh);
        const QString quantity = QStringLiteral("0.7") + QString::number(++round);
        TQuillmontApi api;
        if (c.honestFirst) api.GetTickers();
        ex().exchange().setDateShift(c.shiftMs);
        if (c.ownOrder) {
            ASSERT_TRUE(api.Buy(kKey, kSecret, QStringLiteral("ETH-BTC"), QStringLiteral("MARKET"),
                                QStringLiteral("0.05"), QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
            EXPECT_EQ(api.lastOrderOutcome(), exchange::OrderOutcome::Placed);
            clock.advance(60);
        }
        sandbox::OrderSeed other;
        other.market = QStringLiteral("ETH-BTC");
        other.type = QStringLiteral("MARKET");
        other.quantity = other.fill = *Decimal::parse(quantity);
        other.createdAt = other.closedAt = ex().exchange().now().addSecs(-16);
        const QString others = ex().exchange().addOrder(kKey, other);
        SandboxTrap lost = SandboxTrap::answer(503);
        lost.method = "POST";
        lost.times = 1;
        ex().setTrap(orders, lost);
        exchange::SentOrder sent{QStringLiteral("ETH-BTC"), QStringLiteral("BUY"), quantity, clock.read()};
        api.Buy(kKey, kSecret, sent.market, QStringLiteral("MARKET"), quantity, QStringLiteral("IMMEDIATE_OR_CANCEL"),
                QString());
        sent.endedAt = clock.read();
        ASSERT_EQ(api.lastOrderOutcome(), exchange::OrderOutcome::Unknown);
        const exchange::FoundOrder found = api.FindSentOrder(kKey, kSecret, sent);
        EXPECT_EQ(found.result, c.result) << "took " << found.order.ID.toStdString();
        EXPECT_NE(found.order.ID, others);
        ex().exchange().setDateShift(0);
        ex().clearTraps();
    }
    exchange::ExchangeCaches::setCurrent(&caches);
}

// An answer to an order, or to a read by id, that names an order which stood
// before the order was sent is not that order's: an order the client knew
// before the send (its own earlier order, by id, with or without that order's
// times), or one created before the send on the exchange's clock (beyond the
// tolerance). The outcome is unknown (the exchange holds the new order), and
// the look-up finds the order sent, never the one the answer named.
TEST_F(ExchangeApi, AnAnswerNamingAnOrderThatStoodBeforeTheSendIsNotThisOrders) {
    using exchange::OrderOutcome;
    auto& clock = testing_support::fakes().clock;
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(9, 12, 2), Qt::UTC));
    exchangeAhead(-7200);  // the exchange's clock two hours behind
    const QString quantity = QStringLiteral("0.034");
    const QString market = QStringLiteral("ETH-BTC");
    TQuillmontApi api;
    ASSERT_TRUE(api.Sell(kKey, kSecret, market, QStringLiteral("MARKET"), quantity, QStringLiteral("IMMEDIATE_OR_CANCEL"),
                         QString()));
    ASSERT_EQ(api.lastOrderOutcome(), OrderOutcome::Placed);
    const TPlacedOrder own = api.lastOrder();
    const platform::Instant ownSent = clock.read();
    const QJsonObject ownAnswer = QJsonDocument::fromJson(ex().lastRequest().answer).object();
    clock.advance(60);
    // Another client's identical order, unknown to this one, a minute old.
    sandbox::OrderSeed seed;
    seed.market = market;
    seed.direction = QStringLiteral("SELL");
    seed.type = QStringLiteral("MARKET");
    seed.quantity = seed.fill = *Decimal::parse(quantity);
    seed.createdAt = seed.closedAt = ex().exchange().now().addSecs(-60);
    const QString others = ex().exchange().addOrder(kKey, seed);
    QJsonObject ownTimes;
    for (const char* member : {"id", "createdAt", "updatedAt", "closedAt"})
        ownTimes.insert(QLatin1String(member), ownAnswer.value(QLatin1String(member)));
    const struct Case {
        const char* name;
        QJsonObject rewritten;
        int createdBefore;  // seconds before the send on the exchange's clock; 0: as answered
        OrderOutcome outcome;
        qint64 dateShiftMs = 0;  // the answer's own Date moved this far (the answer judged by the clock before it)
    } cases[] = {
        {"the client's own earlier order, its id and times", ownTimes, 0, OrderOutcome::Unknown},
        {"the client's own earlier order's id", {{"id", own.ID}}, 0, OrderOutcome::Unknown},
        {"an order it does not know, a minute old",
         {{"id", others}, {"createdAt", sandbox::timeText(seed.createdAt)}}, 0, OrderOutcome::Unknown},
        {"created four seconds before the send", {}, 4, OrderOutcome::Unknown},
        {"created two seconds before the send (the tolerance)", {}, 2, OrderOutcome::Placed},
        {"this order's own answer", {}, 0, OrderOutcome::Placed},
        // From here on a Date the clock did not take: a look-up takes nothing.
        {"an order it does not know, 18 s old, the answer's Date an hour behind", {{"id", others}}, 18,
         OrderOutcome::Unknown, -3600 * 1000},
        {"this order's own answer, its Date an hour behind", {}, 0, OrderOutcome::Placed, -3600 * 1000},
        {"this order's own answer, its Date a day ahead", {}, 0, OrderOutcome::Placed, 86400 * 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(10);
        QJsonObject rewritten = c.rewritten;
        if (c.createdBefore > 0)
            rewritten.insert(QStringLiteral("createdAt"), sandbox::timeText(ex().exchange().now().addSecs(-c.createdBefore)));
        SandboxTrap rewrite = SandboxTrap::rewrite(rewritten);
        rewrite.dateShiftMs = c.dateShiftMs;
        rewrite.method = "POST";
        rewrite.times = 1;
        ex().setTrap(ex().path(QStringLiteral("orders")), rewrite);
        const qsizetype held = ex().exchange().closedOrders(kKey).size();
        const exchange::SentOrder sent{market, QStringLiteral("SELL"), quantity, clock.read()};
        EXPECT_TRUE(api.Sell(kKey, kSecret, market, QStringLiteral("MARKET"), quantity,
                             QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
        ASSERT_EQ(ex().exchange().closedOrders(kKey).size(), held + 1);
        const QString placed = ex().exchange().closedOrders(kKey).first().toObject().value(QStringLiteral("id")).toString();
        EXPECT_EQ(api.lastOrderOutcome(), c.outcome);
        if (c.outcome == OrderOutcome::Placed) {
            EXPECT_EQ(api.lastOrder().ID, placed);
            continue;
        }
        EXPECT_EQ(api.lastStatus(), CallStatus::OtherOrder);
        EXPECT_TRUE(api.lastOrder().isEmpty());
        const exchange::FoundOrder found = api.FindSentOrder(kKey, kSecret, sent);
        if (c.dateShiftMs != 0) {
            EXPECT_EQ(found.result, exchange::FoundOrder::Result::ClockDisagrees);
            continue;
        }
        EXPECT_EQ(found.result, exchange::FoundOrder::Result::Found);
        EXPECT_EQ(found.order.ID, placed);
    }

    // A read by id given the send: an order created before it is not the order sent.
    EXPECT_TRUE(api.GetOrder(kKey, kSecret, own.ID, clock.read()).isEmpty());
    EXPECT_EQ(api.lastStatus(), CallStatus::OtherOrder);
    EXPECT_TRUE(api.GetOrder(kKey, kSecret, others, clock.read()).isEmpty());
    EXPECT_EQ(api.lastStatus(), CallStatus::OtherOrder);
    EXPECT_EQ(api.GetOrder(kKey, kSecret, own.ID, ownSent).ID, own.ID);
    EXPECT_EQ(api.lastStatus(), CallStatus::Ok);
    EXPECT_EQ(api.GetOrder(kKey, kSecret, own.ID).ID, own.ID);
}

// An exchange whose answers carry no Date header, the client's wall clock
// 620 s behind it: nothing places a send on the exchange's clock. The
// order's own answer (this order, placed) cannot be told from one that stood
// before the send: unknown, OtherOrder. A read by id given the send names
// nothing. The look-up takes nothing (ClockUnknown), neither the order sent
// nor another client's identical one 20 s before it. Once an answer gives
// its time again, the same look-up finds the order sent.
TEST_F(ExchangeApi, WithoutADateNothingPlacesTheSendOnTheExchangesClock) {
    using Result = exchange::FoundOrder::Result;
    auto& clock = testing_support::fakes().clock;
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(11, 40, 5), Qt::UTC));
    exchangeAhead(620);
    ex().exchange().setDatesDropped(true);
    const QString market = QStringLiteral("ETH-BTC"), quantity = QStringLiteral("0.062");
    sandbox::OrderSeed other;
    other.market = market;
    other.type = QStringLiteral("MARKET");
    other.quantity = other.fill = *Decimal::parse(quantity);
    other.createdAt = other.closedAt = ex().exchange().now().addSecs(-20);
    const QString others = ex().exchange().addOrder(kKey, other);
    TQuillmontApi api;
    EXPECT_FALSE(api.clockBounds().upperMs.has_value());
    const exchange::SentOrder sent{market, QStringLiteral("BUY"), quantity, clock.read()};
    EXPECT_TRUE(api.Buy(kKey, kSecret, market, QStringLiteral("MARKET"), quantity, QStringLiteral("IMMEDIATE_OR_CANCEL"),
                        QString()));
    const QString placed = ex().exchange().closedOrders(kKey).first().toObject().value(QStringLiteral("id")).toString();
    ASSERT_NE(placed, others);
    EXPECT_EQ(api.lastOrderOutcome(), exchange::OrderOutcome::Unknown);
    EXPECT_EQ(api.lastStatus(), CallStatus::OtherOrder);
    EXPECT_TRUE(api.lastOrder().isEmpty());
    EXPECT_FALSE(api.clockBounds().upperMs.has_value());
    clock.advance(2);
    EXPECT_TRUE(api.GetOrder(kKey, kSecret, placed, sent.sentAt).isEmpty());
    EXPECT_EQ(api.lastStatus(), CallStatus::OtherOrder);
    EXPECT_EQ(api.FindSentOrder(kKey, kSecret, sent).result, Result::ClockUnknown);
    EXPECT_EQ(api.FindSentOrder(kKey, kSecret, {market, QStringLiteral("BUY"), quantity, sent.sentAt,
                                                sent.sentAt.later(300)}).result,
              Result::ClockUnknown);
    // The Dates come back: the send is placed, the order sent found.
    ex().exchange().setDatesDropped(false);
    const exchange::FoundOrder found = api.FindSentOrder(kKey, kSecret, sent);
    EXPECT_EQ(found.result, Result::Found);
    EXPECT_EQ(found.order.ID, placed);
}

TEST_F(ExchangeApi, GenerateAddressReportsInABox) {
    auto& dialogs = testing_support::fakes().dialogs;
    TQuillmontApi api;
    const TAddress a = api.GenerateAddress(kKey, kSecret, QStringLiteral("btc"), true);
    EXPECT_EQ(ex().lastRequest().body, QByteArray(R"({"currencySymbol":"btc"})"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].kind, platform::MessageKind::Information);
    EXPECT_EQ(dialogs.texts()[0], QStringLiteral("New deposit address for BTC status : ") + a.Status);
    EXPECT_FALSE(a.Status.isEmpty());

    dialogs.clear();
    answerWith("addresses", R"({"code":"CURRENCY_DOES_NOT_EXIST"})", 400);
    EXPECT_TRUE(api.GenerateAddress(kKey, kSecret, QStringLiteral("eth"), false).currencySymbol.isEmpty());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(dialogs.texts()[0], QStringLiteral("Can not generate new deposit address for ETH"));
}

TEST_F(ExchangeApi, UnguardedOperationsFailWholeOnBadAnswers) {
    TQuillmontApi api;
    ex().setTrap(ex().path(QStringLiteral("balances")), SandboxTrap::missingKey(QStringLiteral("available")));
    EXPECT_EQ(api.GetBalances(kKey, kSecret).Count(), 0);
    EXPECT_EQ(api.lastStatus(), CallStatus::BadAnswer);
    EXPECT_TRUE(api.GetBalance_fast(kKey, kSecret, QStringLiteral("BTC")).Currency.isEmpty());

    ex().clearTraps();
    ex().setTrap(ex().path(QStringLiteral("currencies")), SandboxTrap::malformedBody());
    EXPECT_EQ(api.GetCurrencies().Count(), 0);
    EXPECT_EQ(api.lastStatus(), CallStatus::BadAnswer);

    // A withdrawal whose "cryptoAddress" occurs only inside "cryptoAddressTag".
    answerWith("withdrawals/open",
               R"([{"id":"w1","currencySymbol":"BTC","quantity":"1","status":"PENDING","cryptoAddress":"a1"},)"
               R"({"id":"w2","currencySymbol":"BTC","quantity":"2","status":"PENDING","cryptoAddressTag":"t"}])");
    EXPECT_EQ(api.GetOpenWithdrawals(kKey, kSecret, kTz).Count(), 0);
    EXPECT_EQ(api.lastStatus(), CallStatus::BadAnswer);

    // A notice mentioning "status" without the member.
    answerWith("currencies", R"([{"symbol":"AAA","coinType":"X","notice":"status unknown"}])");
    EXPECT_TRUE(api.GetCurrency_fast(QStringLiteral("AAA")).Symbol.isEmpty());
    EXPECT_EQ(api.lastStatus(), CallStatus::BadAnswer);

    answerWith("balances", R"([{"currencySymbol":"BTC","total":"1,5","available":"1"}])");
    EXPECT_EQ(api.GetBalances(kKey, kSecret).Count(), 0);
    EXPECT_EQ(api.lastStatus(), CallStatus::BadAnswer);
}

TEST_F(ExchangeApi, GuardedOperationsKeepWhatWasRead) {
    TQuillmontApi api;
    answerWith("markets/tickers", R"([{"symbol":"A-BTC","bidRate":"1"},{"bidRate":"7"},)"
                                  R"({"symbol":"C-BTC","bidRate":"3"},{"notice":"symbol renamed"},{"symbol":"E-BTC"}])");
    const TTickers tickers = api.GetTickers();
    // The element without "symbol" is skipped; the one naming it only in a value stops the reading.
    ASSERT_EQ(tickers.Count(), 2);
    EXPECT_EQ(tickers[1].Symbol, QStringLiteral("C-BTC"));
    EXPECT_EQ(api.lastStatus(), CallStatus::BadAnswer);

    ex().clearTraps();
    ex().setTrap(ex().path(QStringLiteral("markets")), SandboxTrap::malformedBody());
    EXPECT_EQ(api.GetMarkets().Count(), 0);
    answerWith("markets/eth-btc/summary", R"({"symbol":"ETH-BTC","high":"1","updatedAt":"garbage"})");
    EXPECT_TRUE(api.DailyInfo(QStringLiteral("ETH-BTC"), kTz).Symbol.isEmpty());
    answerWith("markets/tickers", "", 204);
    EXPECT_EQ(api.GetTickers().Count(), 0);
    EXPECT_EQ(api.lastStatus(), CallStatus::Refused);
}

TEST_F(ExchangeApi, ListsReadAsTheExchangeWritesThem) {
    TQuillmontApi api;
    answerWith("addresses", R"([{"currencySymbol":"eth","cryptoAddress":"e1","status":"PROVISIONED"},)"
                            R"({"currencySymbol":"LTC","cryptoAddress":"","status":"REQUESTED"},)"
                            R"({"currencySymbol":"BTC","cryptoAddress":"b1","cryptoAddressTag":"","status":"PROVISIONED"}])");
    const TAddresses addresses = api.GetAddresses(kKey, kSecret);
    ASSERT_EQ(addresses.Count(), 2);
    EXPECT_EQ(addresses[0].currencySymbol, QStringLiteral("BTC"));
    EXPECT_EQ(addresses.GetAddress(QStringLiteral("ETH")).cryptoAddress, QStringLiteral("e1"));

    answerWith("withdrawals/open",
               R"([{"id":"w1","currencySymbol":"BTC","quantity":"1","status":"PENDING","cryptoAddress":"a","cryptoAddressTag":"t"},)"
               R"({"id":"w2","currencySymbol":"BTC","quantity":"2","status":"PENDING","cryptoAddress":"b"}])");
    const TOpenWithdrawals pending = api.GetOpenWithdrawals(kKey, kSecret, kTz);
    ASSERT_EQ(pending.Count(), 2);
    EXPECT_TRUE(pending.GetOpenWithdrawal(QStringLiteral("w2")).cryptoAddressTag.isEmpty());
    EXPECT_TRUE(pending[0].completedAt.isEmpty());

    answerWith("balances", R"([{"currencySymbol":"BTC","total":"1","available":"-0.5"},)"
                           R"({"currencySymbol":"ETH","total":"0.00000000","available":"12.5"}])");
    const QString k = XorKey();
    const QString px2 = Encipher(QStringLiteral("p"), k);
    const TBalances positive = api.GetBalances_2(px2, Encipher(Encipher(kKey, k), QStringLiteral("p") + k),
                                                 Encipher(Encipher(kSecret, k), QStringLiteral("p") + k));
    ASSERT_EQ(positive.Count(), 1);
    EXPECT_EQ(positive[0].Available, *Decimal::parse(u"12.5"));
    EXPECT_TRUE(positive[0].Balance.isZero());
    const QChar separator = DecimalSeparator();
    SetDecimalSeparator(QLatin1Char(','));
    EXPECT_EQ(api.GetBalances(kKey, kSecret).Balance(QStringLiteral("ETH")).Available, *Decimal::parse(u"12.5"));
    SetDecimalSeparator(separator);

    ex().clearTraps();
    ex().exchange().addDeposit(kKey, QStringLiteral("BTC"), Decimal(2), true);
    const TClosedDeposits deposits = api.GetClosedDeposits(kKey, kSecret, QStringLiteral("0"), QStringLiteral("2"),
                                                           QStringLiteral("100"), kTz);
    ASSERT_EQ(deposits.Count(), 1);
    EXPECT_EQ(Decimal::parse(deposits[0].quantity), Decimal(2));
    EXPECT_FALSE(deposits[0].completedAt.isEmpty());
}

TEST_F(ExchangeApi, WithDrawalSendsItsBodyInOrderAndReportsTheExchangesAnswer) {
    TQuillmontApi api;
    // To a crypto address.
    const TPostWithdrawal sent = api.WithDrawal(QStringLiteral("BTC"), QStringLiteral("0.1"), QStringLiteral("addr-9"),
                                                QStringLiteral("tag-3"), QString(), QStringLiteral("c-1"), kKey, kSecret, kTz);
    EXPECT_EQ(ex().lastRequest().body,
              QByteArray(R"({"currencySymbol":"BTC","quantity":"0.1","cryptoAddress":"addr-9",)"
                         R"("cryptoAddressTag":"tag-3","clientWithdrawalId":"c-1"})"));
    EXPECT_TRUE(sent.vysledok);
    const TOpenWithdrawals open = api.GetOpenWithdrawals(kKey, kSecret, kTz);
    ASSERT_EQ(open.Count(), 1);
    EXPECT_EQ(sent.ID, open[0].ID);
    EXPECT_EQ(sent.currencySymbol, QStringLiteral("BTC"));
    EXPECT_EQ(Decimal::parse(sent.quantity), Decimal::parse(u"0.1"));
    EXPECT_EQ(sent.cryptoAddress, QStringLiteral("addr-9"));
    EXPECT_EQ(sent.cryptoAddressTag, QStringLiteral("tag-3"));
    EXPECT_EQ(sent.Status, QStringLiteral("REQUESTED"));
    EXPECT_TRUE(sent.completedAt.isEmpty());   // not in the answer yet

    // By a funds-transfer method: the address is not sent; the empty tag is.
    const TPostWithdrawal byMethod = api.WithDrawal(QStringLiteral("BTC"), QStringLiteral("0.2"), QStringLiteral("addr-x"),
                                                    QString(), QStringLiteral("ftm-7"), QStringLiteral("c-2"), kKey, kSecret, kTz);
    EXPECT_EQ(ex().lastRequest().body,
              QByteArray(R"({"currencySymbol":"BTC","quantity":"0.2","cryptoAddressTag":"",)"
                         R"("fundsTransferMethodId":"ftm-7","clientWithdrawalId":"c-2"})"));
    EXPECT_TRUE(byMethod.vysledok);
    EXPECT_TRUE(byMethod.cryptoAddress.isEmpty());
    EXPECT_TRUE(byMethod.cryptoAddressTag.isEmpty());

    // Refused (more than the balance), or a success code other than 201: nothing.
    const TPostWithdrawal refused = api.WithDrawal(QStringLiteral("BTC"), QStringLiteral("100"), QStringLiteral("addr-9"),
                                                   QString(), QString(), QStringLiteral("c-3"), kKey, kSecret, kTz);
    EXPECT_FALSE(refused.vysledok);
    EXPECT_TRUE(refused.ID.isEmpty());
    EXPECT_TRUE(refused.Status.isEmpty());
    answerWith("withdrawals", R"({"id":"w-200","status":"REQUESTED"})", 200);
    EXPECT_FALSE(api.WithDrawal(QStringLiteral("BTC"), QStringLiteral("0.1"), QStringLiteral("a"), QString(), QString(),
                                QStringLiteral("c-4"), kKey, kSecret, kTz).vysledok);

    // A completed answer: its time is converted; a missing tag stays empty.
    answerWith("withdrawals", R"({"id":"w-9","currencySymbol":"ETH","quantity":"3","cryptoAddress":"e-1",)"
                              R"("status":"COMPLETED","completedAt":"2024-12-31T23:30:00Z"})", 201);
    const TPostWithdrawal done = api.WithDrawal(QStringLiteral("ETH"), QStringLiteral("3"), QStringLiteral("e-1"),
                                                QString(), QString(), QStringLiteral("c-5"), kKey, kSecret, kTz);
    EXPECT_TRUE(done.vysledok);
    EXPECT_EQ(done.ID, QStringLiteral("w-9"));
    EXPECT_EQ(done.Status, QStringLiteral("COMPLETED"));
    EXPECT_TRUE(done.completedAt.contains(QStringLiteral("0:30:00"))) << done.completedAt.toStdString();
    EXPECT_FALSE(done.completedAt.contains(QLatin1Char('T')));
    EXPECT_TRUE(done.cryptoAddressTag.isEmpty());
}

TEST_F(ExchangeApi, TextTestedFieldsAreReadOnlyWhereTheAnswerHasThem) {
    TQuillmontApi api;
    answerWith("markets/tickers", R"([{"symbol":"A-BTC","lastTradeRate":"5","bidRate":"4","askRate":"6"},)"
                                  R"({"symbol":"B-BTC","bidRate":"1","askRate":"2"}])");
    const TTickers tickers = api.GetTickers();
    ASSERT_EQ(tickers.Count(), 2);
    EXPECT_EQ(tickers[0].LastTradeRate, Decimal(5));
    EXPECT_FALSE(tickers[1].LastTradeRate);   // not the element before's
    EXPECT_EQ(tickers[1].BidRate, Decimal(1));
    EXPECT_EQ(api.GetTicker_fast(QStringLiteral("B-BTC")).LastTradeRate, std::nullopt);
    EXPECT_EQ(api.GetTicker_fast(QStringLiteral("A-BTC")).LastTradeRate, Decimal(5));

    answerWith("markets/eth-btc/candles/TRADE/HOUR_1/recent",
               R"([{"startsAt":"2026-01-01T00:00:00Z","open":"1","high":"2","low":"0.5","close":"1.5","volume":"9"},)"
               R"({"startsAt":"2026-01-01T01:00:00Z","open":"1.5","high":"2","low":"1","volume":"3"}])");
    const TCandles candles = api.GetRecentCandles(QStringLiteral("ETH-BTC"), QStringLiteral("HOUR_1"), QStringLiteral("TRADE"));
    ASSERT_EQ(candles.Count(), 2);
    EXPECT_EQ(candles[0].close, *Decimal::parse(u"1.5"));
    EXPECT_EQ(candles[1].close, std::nullopt);
    EXPECT_EQ(candles[1].open, *Decimal::parse(u"1.5"));
}

// A figure an answer lacks, or gives as empty or unreadable text, is a figure
// not read, never 0: a ticker's prices, a currency's blockchain fee and a
// market's minimum trade size stay apart from a figure the answer gave as 0;
// a balance without its "available" figure is a read that failed.
TEST_F(ExchangeApi, FiguresAnAnswerLacksAreNotRead) {
    TQuillmontApi api;
    answerWith("markets/tickers", R"([{"symbol":"A-BTC","bidRate":"4","askRate":"6"},)"
                                  R"({"symbol":"B-BTC","bidRate":"1"},)"
                                  R"({"symbol":"C-BTC","bidRate":"","askRate":"abc"},)"
                                  R"({"symbol":"D-BTC","bidRate":"-1","askRate":"0"},)"
                                  R"({"symbol":"E-BTC","bidRate":null,"askRate":" 0.5 "}])");
    const TTickers tickers = api.GetTickers();
    ASSERT_EQ(api.lastStatus(), exchange::CallStatus::Ok);
    ASSERT_EQ(tickers.Count(), 5);
    EXPECT_EQ(tickers.GetTicker("A-BTC").AskRate, Decimal(6));
    EXPECT_EQ(tickers.GetTicker("B-BTC").AskRate, std::nullopt);  // missing
    EXPECT_EQ(tickers.GetTicker("B-BTC").BidRate, Decimal(1));
    EXPECT_EQ(tickers.GetTicker("C-BTC").BidRate, std::nullopt);  // empty
    EXPECT_EQ(tickers.GetTicker("C-BTC").AskRate, std::nullopt);  // no number
    EXPECT_EQ(tickers.GetTicker("D-BTC").BidRate, std::nullopt);  // negative
    EXPECT_EQ(tickers.GetTicker("D-BTC").AskRate, Decimal());     // 0 as the answer gave it
    EXPECT_EQ(tickers.GetTicker("E-BTC").BidRate, std::nullopt);  // null
    EXPECT_EQ(tickers.GetTicker("E-BTC").AskRate, *Decimal::parse(u"0.5"));
    EXPECT_EQ(api.GetTicker_fast("B-BTC").AskRate, std::nullopt);

    answerWith("currencies", R"([{"symbol":"ETH","status":"ONLINE","txFee":"0.0025"},)"
                             R"({"symbol":"XRP","status":"ONLINE"},{"symbol":"LTC","status":"ONLINE","txFee":""}])");
    const TCurrencies currencies = api.GetCurrencies();
    ASSERT_EQ(currencies.Count(), 3);
    EXPECT_EQ(currencies.GetCurrency("ETH").TxFee, *Decimal::parse(u"0.0025"));
    EXPECT_EQ(currencies.GetCurrency("XRP").TxFee, std::nullopt);
    EXPECT_EQ(currencies.GetCurrency("LTC").TxFee, std::nullopt);
    EXPECT_EQ(api.GetCurrency_fast("XRP").TxFee, std::nullopt);

    answerWith("markets", R"([{"symbol":"ETH-BTC","minTradeSize":"0.01"},{"symbol":"XRP-BTC"}])");
    const TMarkets markets = api.GetMarkets();
    ASSERT_EQ(markets.Count(), 2);
    EXPECT_EQ(markets.GetMarket("ETH-BTC").MinTradeSize, *Decimal::parse(u"0.01"));
    EXPECT_EQ(markets.GetMarket("XRP-BTC").MinTradeSize, std::nullopt);
    EXPECT_EQ(api.GetMarket_Fast("XRP-BTC").MinTradeSize, std::nullopt);

    ex().clearTraps();
    for (const char* available : {R"("")", R"("  ")", R"("n/a")"}) {
        SCOPED_TRACE(available);
        testing_support::SandboxTrap rewrite =
            SandboxTrap::rewrite(QJsonDocument::fromJson(QByteArray(R"({"available":)") + available + "}").object());
        ex().setTrap(ex().path(QStringLiteral("balances")), rewrite);
        const TBalances balances = api.GetBalances(kKey, kSecret);
        EXPECT_NE(api.lastStatus(), exchange::CallStatus::Ok);
        EXPECT_TRUE(balances.isEmpty());
        api.GetBalance_fast(kKey, kSecret, QStringLiteral("BTC"));
        EXPECT_NE(api.lastStatus(), exchange::CallStatus::Ok);
    }
    ex().clearTraps();
    api.GetBalances(kKey, kSecret);
    EXPECT_EQ(api.lastStatus(), exchange::CallStatus::Ok);
}

// A candle price the answer lacks (missing, null, empty, no number or
// negative) is not read, never 0, and a candle lacking one of open, high,
// low and close (or its volume, where a chart draws volume) has no prices:
// no candle. A price given as 0 stays 0.
TEST_F(ExchangeApi, CandlePricesTheAnswerLacksAreNotRead) {
    TQuillmontApi api;
    const auto whole = [](const QString& member, const QString& value) {
        QJsonObject c{{QStringLiteral("startsAt"), QStringLiteral("2026-01-01T00:00:00Z")},
                      {QStringLiteral("open"), QStringLiteral("1")},
                      {QStringLiteral("high"), QStringLiteral("2")},
                      {QStringLiteral("low"), QStringLiteral("0.5")},
                      {QStringLiteral("close"), QStringLiteral("1.5")},
                      {QStringLiteral("volume"), QStringLiteral("9")}};
        if (value == QLatin1String("<missing>")) c.remove(member);
        else if (value == QLatin1String("<null>")) c.insert(member, QJsonValue::Null);
        else c.insert(member, value);
        return c;
    };
    const exchange::Figure TCandle::*figures[] = {&TCandle::open, &TCandle::high, &TCandle::low, &TCandle::close,
                                                  &TCandle::Volume};
    const QStringList names{"open", "high", "low", "close", "volume"};
    const struct {
        const char* member;
        const char* value;
        std::optional<Decimal> figure;  // what the member reads as
        bool hasPrices, hasPricesWithVolume;
    } cases[] = {
        {"close", "1.5", Decimal::parse(u"1.5"), true, true},
        {"close", "<missing>", std::nullopt, false, false},
        {"close", "<null>", std::nullopt, false, false},
        {"close", "", std::nullopt, false, false},
        {"open", "abc", std::nullopt, false, false},
        {"high", "-2", std::nullopt, false, false},
        {"low", " ", std::nullopt, false, false},
        {"close", "0", Decimal(), true, true},  // 0 as the answer gave it
        {"volume", "<missing>", std::nullopt, true, false},
        {"volume", "", std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + "=" + c.value);
        const QString member = QString::fromLatin1(c.member);
        answerWith("markets/eth-btc/candles/TRADE/HOUR_1/recent",
                   QJsonDocument(QJsonArray{whole(member, QString::fromLatin1(c.value))}).toJson(QJsonDocument::Compact));
        const TCandles candles = api.GetRecentCandles(QStringLiteral("ETH-BTC"), QStringLiteral("HOUR_1"), QStringLiteral("TRADE"));
        ASSERT_EQ(api.lastStatus(), exchange::CallStatus::Ok);
        ASSERT_EQ(candles.Count(), 1);
        const TCandle& read = candles[0];
        EXPECT_EQ(read.*figures[names.indexOf(member)], c.figure);
        EXPECT_EQ(exchange::HasPrices(read, false), c.hasPrices);
        EXPECT_EQ(exchange::HasPrices(read, true), c.hasPricesWithVolume);
    }
}

// A coin's type the currencies answer lacks (missing, null, empty or
// blanks) is not read, never "": whether the coin needs a tag is not known,
// the withdrawable list leaves the coin out, and the lenient rules refuse it
// as the strict ones do. A type given is kept as sent.
TEST_F(ExchangeApi, ACoinTypeTheAnswerLacksIsNotRead) {
    TQuillmontApi api;
    answerWith("currencies", R"([{"symbol":"BTC","status":"ONLINE","coinType":"BITCOIN","txFee":"0.0001"},)"
                             R"({"symbol":"XRP","status":"ONLINE","txFee":"0.25"},)"
                             R"({"symbol":"LTC","status":"ONLINE","coinType":null,"txFee":"0.001"},)"
                             R"({"symbol":"DOGE","status":"ONLINE","coinType":"","txFee":"2"},)"
                             R"({"symbol":"ADA","status":"ONLINE","coinType":"  ","txFee":"1"}])");
    const TCurrencies currencies = api.GetCurrencies();
    ASSERT_EQ(api.lastStatus(), exchange::CallStatus::Ok);
    ASSERT_EQ(currencies.Count(), 5);
    EXPECT_EQ(currencies.GetCurrency("BTC").CoinType, QStringLiteral("BITCOIN"));
    EXPECT_EQ(api.WithdrawalControlLite(currencies.GetCurrency("BTC")), QStringLiteral("true"));
    for (const char* coin : {"XRP", "LTC", "DOGE", "ADA"}) {
        SCOPED_TRACE(coin);
        const TCurrency c = currencies.GetCurrency(QString::fromLatin1(coin));
        EXPECT_EQ(c.CoinType, std::nullopt);
        EXPECT_EQ(TagNeeded(c.CoinType, api.markers().coinTypes()), std::nullopt);
        EXPECT_EQ(api.WithdrawalControlLite(c), exchange::kCoinTypeNotRead);
        EXPECT_EQ(api.GetCurrency_fast(QString::fromLatin1(coin)).CoinType, std::nullopt);
    }
    const TCurrencies withdrawable = api.GetCurrenciesOnlyWithdrawable();
    ASSERT_EQ(api.lastStatus(), exchange::CallStatus::Ok);
    ASSERT_EQ(withdrawable.Count(), 1);
    EXPECT_EQ(withdrawable.GetCurrency("BTC").Symbol, QStringLiteral("BTC"));
}

TEST_F(ExchangeApi, PagedOperationsSendTheCallersPagingValues) {
    TQuillmontApi api;
    struct Case {
        const char* name;
        std::function<void()> call;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    const Case cases[] = {
        {"closed withdrawals", [&] { api.GetClosedWithdrawals(kKey, kSecret, "0", "2", "100", kTz); },
         {{"nextPageToken", "0"}, {"previousPageToken", "2"}, {"pageSize", "100"}}},
        {"closed deposits", [&] { api.GetClosedDeposits(kKey, kSecret, "n-7", "p-3", "25", kTz); },
         {{"nextPageToken", "n-7"}, {"previousPageToken", "p-3"}, {"pageSize", "25"}}},
        {"closed orders",
         [&] { api.GetClosedOrders(kKey, kSecret, "", "", "200", "2026-12-12T00:00:01Z", "2026-12-12T23:59:59Z", kTz); },
         {{"nextPageToken", ""}, {"previousPageToken", ""}, {"pageSize", "200"}, {"startDate", "2026-12-12T00:00:01Z"},
          {"endDate", "2026-12-12T23:59:59Z"}}},
    };
    for (const Case& c : cases) {
        ex().clearRequests();
        c.call();
        ASSERT_EQ(ex().requests().size(), 1) << c.name;
        const auto r = ex().lastRequest();
        EXPECT_TRUE(r.signatureValid) << c.name;
        for (const auto& [name, value] : c.headers) EXPECT_EQ(r.header(name), value) << c.name << " " << name.constData();
    }
}

TEST_F(ExchangeApi, TimeoutAndCandleRepeat) {
    // Time-out and delays far enough apart that a loaded or sanitizer-built
    // run still answers an undelayed request within the time-out.
    useConfig({{QStringLiteral("exchange/timeout_ms"), QStringLiteral("1500")}});
    TQuillmontApi api;
    SandboxTrap slow = SandboxTrap::delay(4000);
    ex().setTrap(ex().path(QStringLiteral("balances")), slow);
    EXPECT_EQ(api.GetBalances(kKey, kSecret).Count(), 0);
    EXPECT_EQ(api.lastStatus(), CallStatus::TransportFailed);

    ex().clearRequests();
    EXPECT_EQ(api.GetRecentCandles(QStringLiteral("-"), QStringLiteral("MINUTE_5"), QStringLiteral("TRADE")).Count(), 0);
    EXPECT_EQ(api.lastStatus(), CallStatus::NotSent);
    EXPECT_TRUE(ex().requests().isEmpty());

    const QString candles = ex().path(QStringLiteral("markets/eth-btc/candles/TRADE/HOUR_1/recent"));
    // A time-out (which libcurl never repeats by itself) on the first attempt only.
    SandboxTrap once = SandboxTrap::delay(4000);
    once.times = 1;
    ex().setTrap(candles, once);
    EXPECT_GT(api.GetRecentCandles(QStringLiteral("ETH-BTC"), QStringLiteral("HOUR_1"), QStringLiteral("TRADE")).Count(), 0);
    EXPECT_EQ(ex().requests().size(), 2);

    ex().clearRequests();
    SandboxTrap serverError = SandboxTrap::answer(503);
    serverError.times = 1;
    ex().setTrap(candles, serverError);
    EXPECT_GT(api.GetRecentCandles(QStringLiteral("ETH-BTC"), QStringLiteral("HOUR_1"), QStringLiteral("TRADE")).Count(), 0);
    EXPECT_EQ(ex().requests().size(), 2);

    ex().clearRequests();
    ex().setTrap(candles, SandboxTrap::delay(4000));
    EXPECT_EQ(api.GetRecentCandles(QStringLiteral("ETH-BTC"), QStringLiteral("HOUR_1"), QStringLiteral("TRADE")).Count(), 0);
    EXPECT_EQ(api.lastStatus(), CallStatus::TransportFailed);
    EXPECT_EQ(ex().requests().size(), 2);
}

TEST_F(ExchangeApi, BalancesPrintShownRowsConsecutively) {
    ex().exchange().setTicker(QStringLiteral("ADA-BTC"), *Decimal::parse(u"0.00001"), *Decimal::parse(u"0.00001"),
                              *Decimal::parse(u"0.00002"));
    ex().exchange().setTicker(QStringLiteral("BTC-EUR"), Decimal(40000), Decimal(40000), Decimal(40010));
    TBalances balances;
    for (auto [c, v] : {std::pair{"BTC", "0.5"}, {"BTXCRD", "3"}, {"ETH", "0"}, {"ADA", "100"}}) {
        TBalance b;
        b.Currency = QString::fromLatin1(c);
        b.Available = *Decimal::parse(QString::fromLatin1(v));
        balances.Add(b);
    }
    QTableWidget grid(5, 2);
    grid.setItem(2, 0, new QTableWidgetItem(QStringLiteral("stale")));
    QLabel label;
    Decimal value;
    TQuillmontApi api;
    const TTickers tickers = api.GetTickers();
    ASSERT_TRUE(balances.Print(Encipher(QStringLiteral("1")), &grid, Encipher(QStringLiteral("eur")), &label, value, tickers));
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(cell(grid, 0, 0), QStringLiteral("BTC"));
    EXPECT_EQ(cell(grid, 1, 0), QStringLiteral("ADA"));
    EXPECT_EQ(cell(grid, 1, 1), QStringLiteral("100"));
    EXPECT_EQ(value, *Decimal::parse(u"19839.2"));
    EXPECT_EQ(label.text(), QStringLiteral("Account balance 19839.2 EUR"));
    EXPECT_FALSE(balances.Print(Encipher(QStringLiteral("x%")), &grid, QString(), &label, value, tickers));
}

TEST_F(ExchangeApi, AddressesPrintFiltersAndHides) {
    TAddresses list;
    for (auto [c, a] : {std::pair{"BTC", "bc1-real"}, {"eth", "0xreal"}, {"EUR", "iban"}, {"LTC", "ltc-SANDBOX-1"},
                        {"XRP", "r-memo"}, {"NOPE", "n"}}) {
        TAddress ad;
        ad.currencySymbol = QString::fromLatin1(c);
        ad.cryptoAddress = QString::fromLatin1(a);
        list.Add(ad);
    }
    TQuillmontApi api;
    const TCurrencies withdrawable = api.GetCurrenciesOnlyWithdrawable();
    const QStringList markers{api.markers().BT, api.markers().RX};
    QTableWidget grid(0, 4);
    list.Print(&grid, QString(), withdrawable, markers);
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(cell(grid, 0, 0), QStringLiteral("BTC"));
    EXPECT_EQ(cell(grid, 1, 0), QStringLiteral("eth"));
    list.Print(&grid, QStringLiteral("th"), withdrawable, markers);
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(cell(grid, 0, 1), QStringLiteral("0xreal"));
    TAddresses().Print(&grid, QString(), withdrawable, markers);
    EXPECT_TRUE(grid.isHidden());
}

TEST_F(ExchangeApi, ClosedDepositsTree) {
    TClosedDeposits deposits;
    for (auto [c, q] : {std::pair{"BTC", "1.125"}, {"ETH", "3"}, {"BTC", "0.135"}}) {
        TClosedDeposit d;
        d.currencySymbol = QString::fromLatin1(c);
        d.quantity = QString::fromLatin1(q);
        d.completedAt = QStringLiteral("done");
        deposits.Add(d);
    }
    QTreeWidget tree;
    deposits.ToTree(QStringLiteral("BTC"), &tree);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("1.12 BTC"));  // ties to even
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("0.14 BTC"));
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->child(1)->text(0), QStringLiteral("Completed at : done"));
}

TEST_F(ExchangeApi, GenerateAddressFromAWorkerShowsOnTheWindowThread) {
    QThread* worker = testing_support::startThread([] {
        TQuillmontApi api;
        api.GenerateAddress(kKey, kSecret, QStringLiteral("eth"), true);
    });
    ASSERT_TRUE(testing_support::joinThread(worker, 60000, true));
    ASSERT_EQ(testing_support::fakes().dialogs.texts().size(), 1);
    EXPECT_TRUE(testing_support::fakes().dialogs.texts()[0].startsWith(QStringLiteral("New deposit address for ETH")));
}

TEST_F(ExchangeApi, HostileArgumentsStayInTheirPlace) {
    TQuillmontApi api;
    // An id cannot leave the cancel path: it is percent-encoded and signed as sent.
    api.CancelUIDOpenOrder(QStringLiteral("../balances?x=1"), kKey, kSecret);
    const auto r = ex().lastRequest();
    EXPECT_EQ(r.method, QByteArray("DELETE"));
    EXPECT_EQ(r.url, ex().url(QStringLiteral("orders/..%2Fbalances%3Fx%3D1")));
    EXPECT_TRUE(r.signatureValid);

    // A key with a line break would inject a header: nothing is sent.
    ex().clearRequests();
    EXPECT_EQ(api.GetBalances(QStringLiteral("key-1\r\nX-Injected: 1"), kSecret).Count(), 0);
    EXPECT_EQ(api.lastStatus(), CallStatus::TransportFailed);
    EXPECT_TRUE(ex().requests().isEmpty());

    // Plain HTTP is refused: keys never travel in clear.
    useConfig({{QStringLiteral("exchange/balances"), QStringLiteral("http://127.0.0.1:%1/v3/balances").arg(ex().port())}});
    TQuillmontApi plain;
    EXPECT_EQ(plain.GetBalances(kKey, kSecret).Count(), 0);
    EXPECT_EQ(plain.lastStatus(), CallStatus::TransportFailed);
    EXPECT_TRUE(ex().requests().isEmpty());

    // The sandbox's certificate is trusted only through the configured authority.
    useConfig({{QStringLiteral("exchange/ca_file"), QString()}});
    TQuillmontApi untrusted;
    EXPECT_EQ(untrusted.GetTickers().Count(), 0);
    EXPECT_EQ(untrusted.lastStatus(), CallStatus::TransportFailed);
    EXPECT_TRUE(ex().requests().isEmpty());
}
