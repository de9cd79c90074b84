// The sandbox exchange seen from outside: raw HTTPS requests (libcurl) signed
// here independently of the server, against the in-process fixture.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QSslConfiguration>
#include <QSslSocket>
#include <curl/curl.h>

#include <thread>

#include "exchange/exchange_http.h"
#include "support/fake_seams.h"
#include "support/wait.h"
#include "support/sandbox_exchange.h"

namespace {

using testing_support::SandboxExchange;
using Headers = QList<QPair<QByteArray, QByteArray>>;

// What one request brought back. A transport failure shows in code, with status left at 0 if no
// answer came; newConnections counts the connections curl had to open for the request, so 0 means
// an earlier one was reused. json() gives a null document when the body does not parse.
struct Reply {
    long status = 0;
    QByteArray body;
    CURLcode code = CURLE_OK;
    long newConnections = 0;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

// One curl handle per client, so keep-alive can be observed.
class RawClient {
public:
    // The client owns its curl handle from here to the destructor. A handle must not be used by
    // two threads at once, which is why the tests with threads of their own create a client in
    // each thread.
    explicit RawClient(QString caFile) : ca_(std::move(caFile)), curl_(curl_easy_init()) {}
    ~RawClient() { curl_easy_cleanup(curl_); }

    // Blocks until the answer is complete, the transfer fails or timeoutMs has passed. Nothing is
    // thrown for a failed transfer, so callers look at code as well as status.
    Reply send(const QByteArray& method, const QString& url, const Headers& headers = {}, const QByteArray& body = {},
               long timeoutMs = 10000) {
        Reply r;
        // Clears the options of the previous request, so that a POST body or header list does not
        // leak into the next one. Open connections survive a reset, and the keep-alive test
        // depends on that.
        curl_easy_reset(curl_);
        const QByteArray u = url.toUtf8(), ca = ca_.toUtf8();
        curl_easy_setopt(curl_, CURLOPT_URL, u.constData());
        curl_easy_setopt(curl_, CURLOPT_CAINFO, ca.constData());
        // This replaces just the method word in the request line. DELETE gets by with that alone,
        // while a POST also needs the body options below.
        curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.constData());
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, timeoutMs);
        if (method == "POST") {
            // libcurl keeps this pointer and does not copy the bytes, so body has to stay alive
            // until the transfer is over; it does, since the call below blocks.
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.constData());
            // The explicit size spares curl from measuring the body up to a zero byte. The option
            // is read as a long from a variadic call, hence the cast.
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        }
        curl_slist* list = nullptr;
        QList<QByteArray> lines;
        for (const auto& h : headers) lines.append(h.first + ": " + h.second);
        // Without this header curl would announce a form-encoded body. It goes in front, so the
        // signature headers still follow one another in the order given, which a test reads back
        // from the server's record.
        if (method == "POST") lines.prepend("Content-Type: application/json");
        // curl_slist_append copies the text and returns the head of the list, which is null until
        // the first line has been added; the result must therefore be stored each time.
        for (const QByteArray& l : lines) list = curl_slist_append(list, l.constData());
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
        // The plus sign turns the lambda into a plain function pointer, which a variadic call
        // needs. The body may arrive in several pieces, so each is appended; returning any count
        // other than s * n would make curl abort the transfer.
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
            static_cast<QByteArray*>(out)->append(p, static_cast<qsizetype>(s * n));
            return s * n;
        });
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &r.body);
        r.code = curl_easy_perform(curl_);
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &r.status);
        curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &r.newConnections);
        // The list is not copied by the handle, so it can be freed only after the transfer has
        // run.
        curl_slist_free_all(list);
        return r;
    }

private:
    QString ca_;
    CURL* curl_;
};

// The digest as 128 lower-case hex digits. An empty body has a digest too, so a GET request also
// carries a content hash.
QByteArray hex512(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha512).toHex(); }

// The signed request headers, computed here from the rules, not by the server's code.
Headers signedHeaders(const QString& key, const QString& secret, const QByteArray& method, const QString& url,
                      const QByteArray& body = {}) {
    // Milliseconds of the system clock, not of the tests' clock. The same text is signed and sent;
    // reading the clock a second time could give two different values and a signature that fails.
    const QByteArray ts = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    const QByteArray hash = hex512(body);
    // Timestamp, full URL, method and body hash are joined without separators, and the secret is
    // the key. The body enters through its hash alone, so the server can tell a changed body from
    // a wrong signature.
    const QByteArray sig =
        QMessageAuthenticationCode::hash(ts + url.toUtf8() + method + hash, secret.toUtf8(), QCryptographicHash::Sha512)
            .toHex();
    // The timestamp is second in this list, and the test for refused signatures changes it by that
    // index.
    return {{"Api-Key", key.toUtf8()}, {"Api-Timestamp", ts}, {"Api-Content-Hash", hash}, {"Api-Signature", sig}};
}

// One server runs for the whole suite, because starting it for each test would be wasteful; what
// keeps the tests apart is SetUp, which resets it and opens the account k1 anew. Tests act through
// HTTPS with call() or client and then check the result twice: in the answer, and in the
// exchange's own books and request record, which they reach directly through ex. The server being
// shared, a test must not rely on anything another one left behind.
class SandboxServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Done once here, before any test starts threads that use curl.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        ex = new SandboxExchange;
        ex->start();
    }
    static void TearDownTestSuite() {
        delete ex;
        ex = nullptr;
    }
    void SetUp() override {
        // The reset has to come before the account is added, as it would wipe it otherwise. It
        // also empties the request record, and the tests that wait for requests().size() == 1
        // count from there.
        ex->reset();
        ex->addAccount(QStringLiteral("k1"), QStringLiteral("s1"), {{"BTC", "1"}, {"ETH", "10"}, {"EUR", "1000"}});
    }

    // Signs exactly the URL, method and body it then sends, so any refusal comes from the
    // request's content. Tests of bad signatures call client.send with headers of their own
    // instead.
    Reply call(const QByteArray& method, const QString& relative, const QByteArray& body = {},
               const QString& key = QStringLiteral("k1"), const QString& secret = QStringLiteral("s1")) {
        const QString url = ex->url(relative);
        return client.send(method, url, signedHeaders(key, secret, method, url, body), body);
    }
    // available and total are read from the exchange object, not over HTTP, so they check the
    // books independently of how an answer is written. They differ by what open orders hold back.
    Decimal available(const char* currency) const { return ex->exchange().available(QStringLiteral("k1"), QLatin1String(currency)); }
    Decimal total(const char* currency) const { return ex->exchange().total(QStringLiteral("k1"), QLatin1String(currency)); }
    static Decimal dec(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

    static SandboxExchange* ex;
    // Built anew for each test, so each starts with no open connection. Reading ex here works
    // because the suite's set-up runs before the first fixture object is created.
    RawClient client{ex->caFile()};
};

SandboxExchange* SandboxServerTest::ex = nullptr;

TEST_F(SandboxServerTest, AcceptsACorrectSignatureAndAnswersTheAccountsBalances) {
    const Reply r = call("GET", QStringLiteral("balances"));
    ASSERT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.status, 200);
    // Collected by currency, so the test does not depend on the order in which the balances are
    // listed.
    QMap<QString, QString> totals;
    for (const auto& v : r.json().array())
        totals.insert(v[QStringLiteral("currencySymbol")].toString(), v[QStringLiteral("total")].toString());
    // Amounts travel as texts padded to eight decimals, so "1" comes back as "1.00000000".
    EXPECT_EQ(totals.value("BTC"), "1.00000000");
    EXPECT_EQ(totals.value("EUR"), "1000.00000000");

    // The server's own record of the request, which shows that the signature was really checked
    // and not just let through.
    const auto rec = ex->lastRequest();
    EXPECT_EQ(rec.url, ex->url("balances"));
    EXPECT_TRUE(rec.signatureChecked);
    EXPECT_TRUE(rec.signatureValid);
    EXPECT_EQ(rec.status, 200);
    // Headers are recorded in the order they were sent.
    const auto names = rec.headerNames();
    EXPECT_LT(names.indexOf("Api-Key"), names.indexOf("Api-Timestamp"));
    EXPECT_LT(names.indexOf("Api-Content-Hash"), names.indexOf("Api-Signature"));
}

TEST_F(SandboxServerTest, BalancesWithMoreThanEightDecimalsAreWrittenWhole) {
    // Nine decimals, one more than the usual padding. Cutting or rounding to eight would give
    // 0.12345678 or 0.12345679; eight is a minimum for the text, not a limit.
    ex->exchange().setBalance(QStringLiteral("k1"), QStringLiteral("ETH"), dec("0.123456789"), dec("0.123456789"));
    QMap<QString, QString> available;
    for (const auto& v : call("GET", QStringLiteral("balances")).json().array())
        available.insert(v[QStringLiteral("currencySymbol")].toString(), v[QStringLiteral("available")].toString());
    EXPECT_EQ(available.value("ETH"), "0.123456789");
    EXPECT_EQ(available.value("BTC"), "1.00000000");
}

TEST_F(SandboxServerTest, RefusesEverySignatureThatDoesNotMatch) {
    const QString url = ex->url("orders");
    // The order itself is one the exchange could carry out, so a refusal below can come from the
    // signature alone, and a wrongly accepted one would show up in the books.
    const QByteArray body = R"({"marketSymbol":"ETH-BTC","quantity":"1","direction":"BUY","type":"MARKET","timeInForce":"FILL_OR_KILL","useAwards":"False"})";
    struct Case {
        const char* name;
        Headers headers;
        QByteArray sentBody;
        const char* refusal;
    };
    Headers tamperedTime = signedHeaders("k1", "s1", "POST", url, body);
    // One millisecond more, with the signature left as it was: it still covers the old timestamp
    // and no longer fits the one sent.
    tamperedTime[1].second = QByteArray::number(tamperedTime[1].second.toLongLong() + 1);
    const QList<Case> cases = {
        {"unknown key", signedHeaders("nobody", "s1", "POST", url, body), body, "APIKEY_INVALID"},
        {"wrong secret", signedHeaders("k1", "s2", "POST", url, body), body, "INVALID_SIGNATURE"},
        {"body changed after signing", signedHeaders("k1", "s1", "POST", url, body), body + " ", "INVALID_CONTENT_HASH"},
        {"URL not the signed one", signedHeaders("k1", "s1", "POST", ex->url("orders/"), body), body, "INVALID_SIGNATURE"},
        {"method not the signed one", signedHeaders("k1", "s1", "GET", url, body), body, "INVALID_SIGNATURE"},
        {"timestamp changed", tamperedTime, body, "INVALID_SIGNATURE"},
        {"no signature headers", {}, body, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sent as it stands, since call() would sign it correctly. For the changed body the
        // signature still fits the hash in the header, but that hash no longer fits the body,
        // which is why that case has a refusal of its own.
        const Reply r = client.send("POST", url, c.headers, c.sentBody);
        EXPECT_EQ(r.status, 401);
        const auto rec = ex->lastRequest();
        EXPECT_FALSE(rec.signatureValid);
        EXPECT_EQ(rec.refusal, QLatin1String(c.refusal));
    }
    // Nothing was bought.
    EXPECT_EQ(total("ETH"), dec("10"));
    // A refused request must leave no trace: neither the ETH balance nor the list of closed orders
    // has moved.
    EXPECT_TRUE(ex->exchange().closedOrders("k1").isEmpty());
}

TEST_F(SandboxServerTest, SignatureCoversTheUrlAsSentIncludingTheHostName) {
    // Reaches the same server under the name localhost, so the host part of the URL becomes what
    // is tested.
    const QString url = QStringLiteral("https://localhost:%1%2").arg(ex->port()).arg(ex->path("balances"));
    EXPECT_EQ(client.send("GET", url, signedHeaders("k1", "s1", "GET", url)).status, 200);
    // The signature is sound for the fixture's usual URL, but the server checks the address the
    // request was sent to, so the same resource under another host name is refused.
    EXPECT_EQ(client.send("GET", url, signedHeaders("k1", "s1", "GET", ex->url("balances"))).status, 401);
}

TEST_F(SandboxServerTest, LimitOrderIsListedOpenHoldsItsFundsAndCanBeCancelled) {
    // The three prices are last, bid and ask. A buy limit of 0.03 lies below the ask of 0.0351, so
    // the order cannot fill at once and stays open.
    ex->exchange().setTicker("ETH-BTC", dec("0.035"), dec("0.0349"), dec("0.0351"));
    const QByteArray order = R"({"marketSymbol":"ETH-BTC","quantity":"2","limit":"0.03","direction":"BUY","type":"LIMIT","timeInForce":"GOOD_TIL_CANCELLED","useAwards":"False"})";
    const Reply placed = call("POST", "orders", order);
    ASSERT_EQ(placed.status, 201) << placed.body.toStdString();
    const QString id = placed.json()[QStringLiteral("id")].toString();

    const Reply open = call("GET", "orders/open");
    ASSERT_EQ(open.status, 200);
    ASSERT_EQ(open.json().array().size(), 1);
    const QJsonObject o = open.json().array()[0].toObject();
    EXPECT_EQ(o["id"].toString(), id);
    EXPECT_EQ(o["limit"].toString(), "0.03000000");
    EXPECT_EQ(o["status"].toString(), "OPEN");
    // 2 * 0.03 = 0.06 BTC plus 0.25 % commission is held back; the total is untouched.
    EXPECT_EQ(available("BTC"), dec("1") - dec("0.06015"));
    EXPECT_EQ(total("BTC"), dec("1"));

    // Cancelling moves the order from the open list to the closed one with nothing filled, and
    // gives back the whole 0.06015 BTC, commission included.
    EXPECT_EQ(call("DELETE", "orders/" + id).status, 200);
    EXPECT_TRUE(call("GET", "orders/open").json().array().isEmpty());
    const QJsonArray closed = call("GET", "orders/closed").json().array();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0]["id"].toString(), id);
    EXPECT_EQ(closed[0]["fillQuantity"].toString(), "0.00000000");
    EXPECT_FALSE(closed[0]["closedAt"].toString().isEmpty());
    EXPECT_EQ(available("BTC"), dec("1"));
    // Cancelling again: the order is no longer open.
    EXPECT_EQ(call("DELETE", "orders/" + id).status, 409);
    // An order the exchange knows but has already closed answers 409; an id it has never seen
    // answers 404.
    EXPECT_EQ(call("DELETE", "orders/no-such-order").status, 404);
}

TEST_F(SandboxServerTest, MarketOrdersFillAtTheTickerExactly) {
    // A market buy fills at the ask, 0.0351, and a sale at the bid, 0.0349; the last price of
    // 0.035 takes no part in either.
    ex->exchange().setTicker("ETH-BTC", dec("0.035"), dec("0.0349"), dec("0.0351"));
    const QByteArray buy = R"({"marketSymbol":"ETH-BTC","quantity":"0.1","direction":"BUY","type":"MARKET","timeInForce":"IMMEDIATE_OR_CANCEL","useAwards":"False"})";
    const Reply r = call("POST", "orders", buy);
    ASSERT_EQ(r.status, 201) << r.body.toStdString();
    EXPECT_EQ(r.json()["status"].toString(), "CLOSED");
    // Proceeds are quantity times price, 0.1 * 0.0351, without the commission. The commission
    // shows up only in the balance.
    EXPECT_EQ(r.json()["proceeds"].toString(), "0.00351000");
    EXPECT_FALSE(r.json().object().contains("limit"));
    // Cost 0.1 * 0.0351 = 0.00351, commission 0.0000087750 -> 0.00000878.
    EXPECT_EQ(total("BTC"), dec("1") - dec("0.00351") - dec("0.00000878"));
    EXPECT_EQ(total("ETH"), dec("10.1"));

    const QByteArray sell = R"({"marketSymbol":"ETH-BTC","quantity":"1","direction":"SELL","type":"MARKET","timeInForce":"FILL_OR_KILL","useAwards":"False"})";
    ASSERT_EQ(call("POST", "orders", sell).status, 201);
    EXPECT_EQ(total("ETH"), dec("9.1"));
    // The first amount is the cost and commission of the purchase above, 0.00351 + 0.00000878. The
    // sale brings 1 * 0.0349 less 0.25 %, which is 0.00008725.
    EXPECT_EQ(total("BTC"), dec("1") - dec("0.00351878") + dec("0.0349") - dec("0.00008725"));
    EXPECT_EQ(call("GET", "orders/closed").json().array().size(), 2);
}

TEST_F(SandboxServerTest, RefusesOrdersItCannotTake) {
    struct Case {
        const char* name;
        QByteArray body;
        const char* code;
    };
    // Each body is meant to break a single rule, so its code names the check that caught it. The
    // account holds 10 ETH, so selling 11 is too much. Exponent form is refused even where it
    // stands for a sensible number: 5E-2 would be 0.05.
    const QList<Case> cases = {
        {"more than the balance", R"({"marketSymbol":"ETH-BTC","quantity":"11","direction":"SELL","type":"MARKET","timeInForce":"FILL_OR_KILL"})", "INSUFFICIENT_FUNDS"},
        {"unknown market", R"({"marketSymbol":"XYZ-BTC","quantity":"1","direction":"BUY","type":"MARKET","timeInForce":"FILL_OR_KILL"})", "MARKET_DOES_NOT_EXIST"},
        {"offline market", R"({"marketSymbol":"BSV-BTC","quantity":"1","direction":"BUY","type":"MARKET","timeInForce":"FILL_OR_KILL"})", "MARKET_OFFLINE"},
        {"quantity not a number", R"({"marketSymbol":"ETH-BTC","quantity":"1,5","direction":"BUY","type":"MARKET","timeInForce":"FILL_OR_KILL"})", "INVALID_QUANTITY"},
        {"negative quantity", R"({"marketSymbol":"ETH-BTC","quantity":"-1","direction":"BUY","type":"MARKET","timeInForce":"FILL_OR_KILL"})", "INVALID_QUANTITY"},
        {"quantity in exponent form", R"({"marketSymbol":"ETH-BTC","quantity":"5E-2","direction":"BUY","type":"MARKET","timeInForce":"FILL_OR_KILL"})", "INVALID_QUANTITY"},
        {"limit in exponent form", R"({"marketSymbol":"ETH-BTC","quantity":"1","limit":"1.2e-6","direction":"BUY","type":"LIMIT","timeInForce":"GOOD_TIL_CANCELLED"})", "INVALID_LIMIT"},
        {"limit order without limit", R"({"marketSymbol":"ETH-BTC","quantity":"1","direction":"BUY","type":"LIMIT","timeInForce":"GOOD_TIL_CANCELLED"})", "INVALID_LIMIT"},
        {"unknown type", R"({"marketSymbol":"ETH-BTC","quantity":"1","direction":"BUY","type":"CEILING","timeInForce":"FILL_OR_KILL"})", "ORDERTYPE_INVALID"},
        {"below the minimum trade", R"({"marketSymbol":"ETH-BTC","quantity":"0.001","direction":"BUY","type":"MARKET","timeInForce":"FILL_OR_KILL"})", "MIN_TRADE_REQUIREMENT_NOT_MET"},
        {"not JSON", "{marketSymbol", "BAD_REQUEST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // call() signs the broken bodies as well, the one that is no JSON included. They pass the
        // signature check and fail on their content, with 400 and not 401.
        const Reply r = call("POST", "orders", c.body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.json()["code"].toString(), QLatin1String(c.code));
    }
    // After all the refusals both balances are what SetUp gave the account.
    EXPECT_EQ(total("BTC"), dec("1"));
    EXPECT_EQ(total("ETH"), dec("10"));
}

TEST_F(SandboxServerTest, AddressesWithdrawalsAndDeposits) {
    const Reply made = call("POST", "addresses", R"({"currencySymbol":"ETH"})");
    ASSERT_EQ(made.status, 201);
    EXPECT_FALSE(made.json()["cryptoAddress"].toString().isEmpty());
    // A currency gets one address: asking again is a conflict, 409, while an unknown currency is a
    // bad request, 400. The list therefore still has one entry.
    EXPECT_EQ(call("POST", "addresses", R"({"currencySymbol":"ETH"})").status, 409);
    EXPECT_EQ(call("POST", "addresses", R"({"currencySymbol":"NOPE"})").status, 400);
    EXPECT_EQ(call("GET", "addresses").json().array().size(), 1);

    const QByteArray w = R"({"currencySymbol":"ETH","quantity":"2.5","cryptoAddress":"0xabc","cryptoAddressTag":"","clientWithdrawalId":""})";
    const Reply posted = call("POST", "withdrawals", w);
    ASSERT_EQ(posted.status, 201) << posted.body.toStdString();
    // The amount leaves the total as soon as the withdrawal is posted, 10 - 2.5 = 7.5, and not
    // when it is finished.
    EXPECT_EQ(total("ETH"), dec("7.5"));
    const QJsonArray open = call("GET", "withdrawals/open").json().array();
    ASSERT_EQ(open.size(), 1);
    EXPECT_FALSE(open[0].toObject().contains("cryptoAddressTag"));  // empty tag: no member
    // Finishing has no HTTP request of its own here, so the test does it on the exchange object;
    // the withdrawal then moves to the closed list.
    EXPECT_TRUE(ex->exchange().finishWithdrawal("k1", posted.json()["id"].toString()));
    EXPECT_EQ(call("GET", "withdrawals/closed").json().array().size(), 1);
    // 100 is more than the 7.5 ETH left, so the withdrawal is refused.
    EXPECT_EQ(call("POST", "withdrawals", R"({"currencySymbol":"ETH","quantity":"100","cryptoAddress":"0xabc"})").status, 400);

    // The last argument says whether the deposit is completed. This one counts at once, 1 + 0.25 =
    // 1.25 BTC; the next is still pending and appears only in the open list.
    ex->exchange().addDeposit("k1", "BTC", dec("0.25"), true);
    ex->exchange().addDeposit("k1", "BTC", dec("0.5"), false);
    EXPECT_EQ(call("GET", "deposits/closed").json().array().size(), 1);
    EXPECT_EQ(call("GET", "deposits/open").json().array().size(), 1);
    EXPECT_EQ(total("BTC"), dec("1.25"));  // only the completed one is credited
    // A deposit completed in the past carries its own completion time, newest first.
    ex->exchange().addDeposit("k1", "ETH", dec("2"), true, 6, QDateTime(QDate(2026, 11, 28), QTime(9, 15), Qt::UTC));
    const QJsonArray closed = call("GET", "deposits/closed").json().array();
    ASSERT_EQ(closed.size(), 2);
    EXPECT_EQ(closed[0]["currencySymbol"].toString(), "ETH");
    EXPECT_TRUE(closed[0]["completedAt"].toString().startsWith("2026-11-28T09:15:00")) << closed[0]["completedAt"].toString().toStdString();
}

TEST_F(SandboxServerTest, PublicMarketDataNeedsNoKey) {
    // A still clock: candle buckets do not move between the requests.
    testing_support::fakes().clock.set(QDateTime(QDate(2026, 5, 4), QTime(10, 2, 3)));
    // Sent without signature headers. The server does not even try to check a signature on such a
    // path, as its record shows below.
    const Reply tickers = client.send("GET", ex->url("markets/tickers"));
    ASSERT_EQ(tickers.status, 200);
    EXPECT_GT(tickers.json().array().size(), 5);
    EXPECT_FALSE(ex->lastRequest().signatureChecked);

    // The market may be named in lower case in the path; the answer gives the symbol in upper
    // case.
    EXPECT_EQ(client.send("GET", ex->url("markets/eth-btc/summary")).json()["symbol"].toString(), "ETH-BTC");
    EXPECT_EQ(client.send("GET", ex->url("markets/nope-btc/summary")).status, 404);

    const Reply candles = client.send("GET", ex->url("markets/btc-eur/candles/TRADE/MINUTE_5/recent"));
    ASSERT_EQ(candles.status, 200);
    const QJsonArray c = candles.json().array();
    // One day of five-minute candles: 24 * 60 / 5 = 288.
    ASSERT_EQ(c.size(), 288);
    // Starts at 1, since each candle is compared with the one before it: the open must be the same
    // text as the previous close.
    for (int i = 1; i < c.size(); ++i) {
        ASSERT_EQ(c[i]["open"], c[i - 1]["close"]) << i;  // one continuous series
        ASSERT_GE(c[i]["high"].toString().toDouble(), c[i]["low"].toString().toDouble()) << i;
    }
    // MINUTE_7 is no interval the exchange offers, so it is a bad request and not an empty list.
    EXPECT_EQ(client.send("GET", ex->url("markets/btc-eur/candles/TRADE/MINUTE_7/recent")).status, 400);

    // The running candle follows the ticker; the history stays as it was.
    ex->exchange().setTicker("BTC-EUR", dec("90000"), dec("89990"), dec("90010"));
    const QJsonArray moved = client.send("GET", ex->url("markets/btc-eur/candles/TRADE/MINUTE_5/recent")).json().array();
    ASSERT_EQ(moved.size(), 288);
    // The close takes the last price, the first figure of setTicker, written with three decimals
    // for this market.
    EXPECT_EQ(moved.last()["close"].toString(), "90000.000");
    EXPECT_EQ(moved[200], c[200]);
    // The running candle keeps its open; were it to move along with the price, it would no longer
    // join the close before it.
    EXPECT_EQ(moved.last()["open"], c.last()["open"]);
}

TEST_F(SandboxServerTest, TrapsChangeTheAnswersOfOnePath) {
    const QString balances = ex->path("balances");
    // A trap belongs to one path. Setting another on the same path takes the place of the one
    // before, so this test goes through the kinds without clearing in between.
    ex->setTrap(balances, sandbox::Trap::answer(503, "busy"));
    Reply r = call("GET", "balances");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body, "busy");
    EXPECT_TRUE(ex->lastRequest().signatureValid);  // the trap answers after the check is recorded

    ex->setTrap(balances, sandbox::Trap::malformedBody());
    r = call("GET", "balances");
    EXPECT_EQ(r.status, 200);
    // The status says success and only the body is broken, so a client finds this out by parsing.
    EXPECT_TRUE(r.json().isNull());

    // The member is taken out of each element of the list, while the rest of the answer stays as
    // it was.
    ex->setTrap(balances, sandbox::Trap::missingKey("available"));
    r = call("GET", "balances");
    ASSERT_EQ(r.status, 200);
    for (const auto& v : r.json().array()) {
        EXPECT_TRUE(v.toObject().contains("total"));
        EXPECT_FALSE(v.toObject().contains("available"));
    }

    ex->setTrap(balances, sandbox::Trap::delay(3000));
    // Sent directly because call() has no time limit to pass: 300 ms for the client against the
    // 3000 ms the trap waits.
    r = client.send("GET", ex->url("balances"), signedHeaders("k1", "s1", "GET", ex->url("balances")), {}, 300);
    EXPECT_EQ(r.code, CURLE_OPERATION_TIMEDOUT);

    ex->setTrap(balances, sandbox::Trap::drop());
    r = call("GET", "balances");
    // Any curl error will do, as the way a cut connection is reported depends on the moment at
    // which it breaks.
    EXPECT_NE(r.code, CURLE_OK);
    EXPECT_EQ(ex->lastRequest().status, 0);

    // A trap for a number of requests, then normal answers; other paths untouched.
    sandbox::Trap once = sandbox::Trap::answer(500);
    // The trap is used up by the first request it catches. The request to orders/open does not
    // count, being on another path, so the next one for balances still gets the 500 and the one
    // after it a normal answer.
    once.times = 1;
    ex->setTrap(balances, once);
    EXPECT_EQ(call("GET", "orders/open").status, 200);
    EXPECT_EQ(call("GET", "balances").status, 500);
    EXPECT_EQ(call("GET", "balances").status, 200);

    // A prefix trap catches every market path.
    ex->setTrap(ex->path("markets*"), sandbox::Trap::answer(404));
    EXPECT_EQ(client.send("GET", ex->url("markets/tickers")).status, 404);
    // The prefix trap has no number of requests set and would go on answering 404 until it is
    // taken away.
    ex->clearTraps();
    EXPECT_EQ(client.send("GET", ex->url("markets/tickers")).status, 200);
}

TEST_F(SandboxServerTest, KeepsTheConnectionAliveBetweenRequests) {
    EXPECT_EQ(call("GET", "balances").status, 200);
    const Reply second = call("GET", "orders/open");
    EXPECT_EQ(second.status, 200);
    // Both requests go through the same curl handle, so 0 new connections means the server left
    // the first one open.
    EXPECT_EQ(second.newConnections, 0);
    // A trap that answered a status keeps the connection too; a dropped one does not.
    ex->setTrap(ex->path("balances"), sandbox::Trap::answer(400));
    EXPECT_EQ(call("GET", "balances").status, 400);
    EXPECT_EQ(call("GET", "orders/open").newConnections, 0);
}

}  // namespace

namespace {

TEST_F(SandboxServerTest, FillingARestingLimitOrderSettlesAtItsLimit) {
    // A sell limit of 0.04 lies above the bid of 0.0349, so the order stays open until the test
    // fills it by hand.
    ex->exchange().setTicker("ETH-BTC", dec("0.035"), dec("0.0349"), dec("0.0351"));
    const QByteArray order = R"({"marketSymbol":"ETH-BTC","quantity":"4","limit":"0.04","direction":"SELL","type":"LIMIT","timeInForce":"GOOD_TIL_CANCELLED","useAwards":"False"})";
    const Reply placed = call("POST", "orders", order);
    ASSERT_EQ(placed.status, 201);
    EXPECT_EQ(available("ETH"), dec("6"));  // the four sold are held back
    ASSERT_TRUE(ex->exchange().fillOrder("k1", placed.json()["id"].toString()));
    // The total falls only when the order is filled, while the available amount was lowered when
    // it was placed. With nothing held any more, the two are equal again.
    EXPECT_EQ(total("ETH"), dec("6"));
    EXPECT_EQ(available("ETH"), dec("6"));
    // 4 * 0.04 = 0.16 BTC less 0.25 % commission.
    EXPECT_EQ(total("BTC"), dec("1.1596"));
    EXPECT_EQ(available("BTC"), dec("1.1596"));
    const QJsonArray closed = call("GET", "orders/closed").json().array();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0]["fillQuantity"].toString(), "4.00000000");
    EXPECT_FALSE(ex->exchange().fillOrder("k1", placed.json()["id"].toString()));  // no longer open
}

// The program's control paths, handled without the network.
TEST(SandboxControl, ControlPathsDriveTheExchangeOnlyWhenEnabled) {
    sandbox::Exchange::Options options;
    // The control paths are off unless asked for; the end of this test shows what a default
    // exchange answers to them.
    options.control = true;
    sandbox::Exchange ex(options);
    // Loading reports a problem as text, so an empty text means the data was read.
    ASSERT_EQ(ex.loadMarketDataFile(testing_support::sandboxDataFile()), QString());
    // Hands the request straight to the exchange object. No socket, certificate or signature is
    // involved, and the control paths do not ask for one.
    auto post = [&](const char* path, const QByteArray& body) {
        return ex.handle({"POST", path, {{"Host", "127.0.0.1:1"}}, body});
    };
    EXPECT_EQ(post("/_sandbox/accounts", R"({"key":"a","secret":"b","balances":{"BTC":"2"}})").status, 201);
    EXPECT_EQ(ex.total("a", "BTC"), *Decimal::parse(u"2"));
    EXPECT_EQ(post("/_sandbox/accounts", R"({"key":"a"})").status, 400);
    // The trap is good for one request, so the first read of the currencies answers 418 and the
    // second is normal again.
    EXPECT_EQ(post("/_sandbox/traps", R"({"path":"/v3/currencies","kind":"answer","status":418,"times":1})").status, 201);
    EXPECT_EQ(ex.handle({"GET", "/v3/currencies", {}, {}}).status, 418);
    EXPECT_EQ(ex.handle({"GET", "/v3/currencies", {}, {}}).status, 200);
    EXPECT_EQ(post("/_sandbox/traps", R"({"path":"/v3/currencies","kind":"nonsense"})").status, 400);
    // The state never shows a secret.
    const sandbox::HttpResponse state = ex.handle({"GET", "/_sandbox/state", {}, {}});
    EXPECT_EQ(state.status, 200);
    // The quotes are part of what is searched for. A bare letter would be found in other words of
    // the state, while the quoted one matches a whole JSON text.
    EXPECT_TRUE(state.body.contains("\"a\""));
    EXPECT_FALSE(state.body.contains("\"b\""));
    EXPECT_EQ(post("/_sandbox/reset", {}).status, 200);
    // A reset removes the accounts along with the rest, so they have to be added again afterwards.
    EXPECT_FALSE(ex.hasAccount("a"));

    // A fixed candle list replaces the synthetic walk of that market and interval until reset.
    const QByteArray candles =
        R"({"symbol":"btc-eur","interval":"MINUTE_1","candles":[{"startsAt":"2026-12-12T10:00:00.5Z","open":"0",)"
        R"("high":"2","low":"1","close":"1.5","volume":"3","quoteVolume":"4"}]})";
    // The symbol is posted in lower case and read back in upper case, so the list has to be stored
    // under a name that ignores case.
    EXPECT_EQ(post("/_sandbox/candles", candles).status, 200);
    const QByteArray recent = "/v3/markets/BTC-EUR/candles/TRADE/MINUTE_1/recent";
    const sandbox::HttpResponse fixed = ex.handle({"GET", recent, {}, {}});
    EXPECT_EQ(QJsonDocument::fromJson(fixed.body).array().size(), 1);
    // The start time comes back with its half second, as it was posted, and is not cut to whole
    // seconds.
    EXPECT_TRUE(fixed.body.contains("10:00:00.5Z"));
    // The same market at another interval still gives the generated series, so the fixed list
    // applies to the posted pair of market and interval alone.
    EXPECT_GT(QJsonDocument::fromJson(ex.handle({"GET", "/v3/markets/BTC-EUR/candles/TRADE/MINUTE_5/recent", {}, {}}).body)
                  .array().size(), 1);
    EXPECT_EQ(post("/_sandbox/candles", R"({"symbol":"NONE-EUR","interval":"MINUTE_1","candles":[]})").status, 404);
    EXPECT_EQ(post("/_sandbox/candles", R"({"symbol":"BTC-EUR"})").status, 400);
    EXPECT_EQ(post("/_sandbox/reset", {}).status, 200);
    // After the reset the generated series is back: one day of one-minute candles, 24 * 60 = 1440.
    EXPECT_EQ(QJsonDocument::fromJson(ex.handle({"GET", recent, {}, {}}).body).array().size(), 1440);

    sandbox::Exchange closed;  // control off by default
    // With control off the path does not exist for the caller, hence 404, and the account in the
    // body is not created.
    EXPECT_EQ(closed.handle({"POST", "/_sandbox/accounts", {}, R"({"key":"a","secret":"b"})"}).status, 404);
    EXPECT_FALSE(closed.hasAccount("a"));
}

}  // namespace

namespace {

// A raw TLS connection for what a well-behaved HTTP client never sends.
QByteArray rawExchange(const SandboxExchange& ex, const QByteArray& bytes) {
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Accepts the certificate authority of the fixture, which the system does not know. The
    // configuration has to be set before connecting, since it is used in the handshake.
    tls.setCaCertificates(QSslCertificate::fromPath(ex.caFile()));
    socket.setSslConfiguration(tls);
    // By address, with the certificate's name checked: a connection by host
    // name would look the name up on a thread of Qt's.
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), ex.port(), QStringLiteral("localhost"));
    // The error goes back as if it were the answer. It cannot start with "HTTP/1.1", so a
    // comparison on the status line fails instead of the test hanging.
    if (!socket.waitForEncrypted(5000)) return "no TLS: " + socket.errorString().toUtf8();
    socket.write(bytes);
    socket.flush();
    // Gathers the answer until the server closes the connection or sends nothing for 1.5 seconds.
    // A request that leaves the connection open therefore costs that wait at the end.
    QByteArray out;
    while (socket.waitForReadyRead(1500)) out += socket.readAll();
    // Picks up bytes that came together with the close, when the wait above had already ended.
    out += socket.readAll();
    return out;
}

TEST_F(SandboxServerTest, MalformedHttpIsAnsweredAndClosedWithoutHarm) {
    // The shared Host line is well formed, so in the cases that carry it the fault under test is
    // the other line.
    const QByteArray host = "Host: localhost:" + QByteArray::number(ex->port()) + "\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* status;
    };
    // The three last cases show that the server decides early. The huge length is refused from the
    // header, with no body sent; chunked bodies are answered as not supported; and 70 KiB of a
    // header that never ends is refused instead of waiting for the rest.
    const QList<Case> cases = {
        {"no request line", "\r\n\r\n", "HTTP/1.1 400"},
        {"not HTTP", "HELLO\r\n\r\n", "HTTP/1.1 400"},
        {"header without colon", "GET /v3/currencies HTTP/1.1\r\n" + host + "Broken\r\n\r\n", "HTTP/1.1 400"},
        {"negative length", "POST /v3/orders HTTP/1.1\r\n" + host + "Content-Length: -5\r\n\r\n", "HTTP/1.1 400"},
        {"length beyond limit", "POST /v3/orders HTTP/1.1\r\n" + host + "Content-Length: 99999999999\r\n\r\n", "HTTP/1.1 413"},
        {"chunked body", "POST /v3/orders HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 501"},
        {"endless header", "GET /v3/currencies HTTP/1.1\r\nX: " + QByteArray(70 * 1024, 'a'), "HTTP/1.1 431"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(rawExchange(*ex, c.bytes).startsWith(c.status));
    }
    // Still serving.
    EXPECT_EQ(call("GET", "balances").status, 200);
}

// Every answer carries a Date header, as every HTTP server sends one: the
// sandbox's clock (the tests' clock) in whole seconds, errors of its own
// included.
TEST_F(SandboxServerTest, EveryAnswerCarriesTheDateOfItsClock) {
    // The clock stands at 5.7 seconds past the minute, and the expected header says 05: the
    // fraction is cut off, not rounded up to 06.
    testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(19, 30, 5, 700), Qt::UTC));
    const QByteArray host = "Host: localhost:" + QByteArray::number(ex->port()) + "\r\n";
    // Three kinds of answer: a public resource, an account resource without a signature, and bytes
    // that are no HTTP at all. The first two ask the server to close, so reading ends without the
    // waiting time.
    for (const QByteArray& request : {"GET /v3/currencies HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
                                      "GET /v3/balances HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
                                      QByteArray("HELLO\r\n\r\n")}) {
        SCOPED_TRACE(request.left(20).toStdString());
        const QByteArray out = rawExchange(*ex, request);
        const qsizetype at = out.indexOf("\r\nDate: ");
        ASSERT_GE(at, 0) << out.left(200).toStdString();
        // The header must come before the blank line, so a date somewhere in the body would not
        // count.
        EXPECT_LT(at, out.indexOf("\r\n\r\n"));
        // The text searched for is 8 bytes long, so the value starts at at + 8. The search for its
        // end starts at at + 2, past the line break that belongs to the match. With at = 100 the
        // value starts at 108, the next break is at 137, and 137 - 100 - 8 gives the 29 characters
        // of the date.
        const QByteArray date = out.mid(at + 8, out.indexOf("\r\n", at + 2) - at - 8);
        EXPECT_EQ(date, "Sat, 12 Dec 2026 19:30:05 GMT");
        EXPECT_EQ(exchange::HttpDate(date), QDateTime(QDate(2026, 12, 12), QTime(19, 30, 5), Qt::UTC));
    }
    // The clock is shared by all tests of the program, so it is put back for those that follow.
    testing_support::fakes().clock.reset();
}

// A proxy in front of the exchange: every answer's Date moved by the
// exchange's shift, and by a trap's own besides for the answers it catches
// (its own answer included). An answer held on its way carries the time the
// exchange made it; one the exchange itself holds, the time it goes out.
TEST_F(SandboxServerTest, TheDateMovesAsAProxyMovesItAndAnAnswerHeldOnItsWayKeepsTheTimeItWasMade) {
    auto& clock = testing_support::fakes().clock;
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(19, 30, 5, 700), Qt::UTC));
    // The same moment without its 700 ms, because a Date header holds whole seconds.
    const QDateTime made(QDate(2026, 12, 12), QTime(19, 30, 5), Qt::UTC);
    exchange::HttpSettings settings;
    settings.caFile = ex->caFile();
    // Uses the program's own HTTP client and not RawClient, since its response also carries the
    // parsed date and the times of leaving and arriving.
    const auto answer = [&] {
        exchange::HttpRequest r;
        r.url = ex->url(QStringLiteral("currencies")).toUtf8();
        return exchange::Perform(r, settings);
    };
    // The shift is in milliseconds, so every date from here on is 30 seconds behind until it is
    // set back to 0.
    ex->exchange().setDateShift(-30000);
    EXPECT_EQ(answer().date, made.addSecs(-30));
    sandbox::Trap shifted = sandbox::Trap::shiftDate(-3600000);
    shifted.times = 1;
    ex->setTrap(ex->path("currencies"), shifted);
    exchange::HttpResponse r = answer();
    EXPECT_EQ(r.status, 200);
    EXPECT_FALSE(QJsonDocument::fromJson(r.body).array().isEmpty());
    // The two shifts add up: 30 seconds from the exchange and 3600 from the trap make 3630.
    EXPECT_EQ(r.date, made.addSecs(-3630));
    sandbox::Trap refused = sandbox::Trap::answer(503);
    // One day forward in milliseconds. It shows that a trap answering by itself is shifted too:
    // 86400 - 30 seconds.
    refused.dateShiftMs = 86400000;
    refused.times = 1;
    ex->setTrap(ex->path("currencies"), refused);
    r = answer();
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.date, made.addSecs(86400 - 30));
    ex->exchange().setDateShift(0);
    // Both traps were good for one answer and the exchange's shift is gone, so the plain time is
    // back.
    EXPECT_EQ(answer().date, made);

    for (const bool onItsWay : {true, false}) {
        SCOPED_TRACE(onItsWay ? "held on its way" : "held by the exchange");
        sandbox::Trap held = onItsWay ? sandbox::Trap::holdInTransit() : sandbox::Trap::hold();
        held.times = 1;
        ex->setTrap(ex->path("currencies"), held);
        // Requests made earlier in this test are in the record already, so the wait below looks
        // for growth and not for a fixed number.
        const qsizetype from = ex->requests().size();
        // Read before the thread starts. The clock stands still until the test moves it, so the
        // request leaves at this very instant.
        const platform::Instant sent = clock.read();
        exchange::HttpResponse late;
        // The call blocks until the answer is released, so it needs a thread of its own while the
        // test moves the clock and lets the answer go.
        std::thread client([&] { late = answer(); });
        // The request must have arrived before the clock moves; otherwise it would leave at the
        // later time and the expected leftAt would be wrong.
        EXPECT_TRUE(testing_support::waitUntil([&] { return ex->requests().size() > from; }, 10000));
        clock.advance(21);
        ex->exchange().releaseHeld();
        // Joined before late is read, since the thread writes to it.
        client.join();
        EXPECT_EQ(late.status, 200);
        // The client's clocks when the request left and when the answer came.
        EXPECT_EQ(late.leftAt, sent);
        EXPECT_EQ(late.arrivedAt, sent.later(21000));
        // The date loses the 700 ms and is then either the time of sending, for an answer made
        // before it was held, or 21 seconds later, for one that is dated on release. The second
        // round starts from the advanced clock, still at .700, so the same sum holds.
        EXPECT_EQ(late.date, onItsWay ? sent.wall.addMSecs(-700) : sent.wall.addMSecs(-700).addSecs(21));
    }
    clock.reset();
}

// A held answer waits until the test lets it go; the request took effect
// when it came, and the next one of the path is answered at once.
TEST_F(SandboxServerTest, AHeldAnswerWaitsUntilItIsLetGo) {
    sandbox::Trap hold = sandbox::Trap::hold();
    hold.times = 1;
    ex->setTrap(ex->path("balances"), hold);
    // Atomic, because the client's thread sets it while this one reads it.
    std::atomic<bool> answered{false};
    Reply held;
    std::thread client([&] {
        // A client of its own, as the fixture's is in use on the main thread while this request is
        // still waiting.
        RawClient own(ex->caFile());
        held = own.send("GET", ex->url("balances"), signedHeaders("k1", "s1", "GET", ex->url("balances")));
        answered = true;
    });
    EXPECT_TRUE(testing_support::waitUntil([] { return ex->requests().size() == 1; }, 10000));
    // The record already shows 200 although nothing has reached the client: the request was
    // handled when it came, and only its answer is held.
    EXPECT_EQ(ex->lastRequest().status, 200);
    EXPECT_FALSE(answered.load());
    EXPECT_EQ(call("GET", "balances").status, 200);  // another connection: not held
    EXPECT_FALSE(answered.load());
    ex->exchange().releaseHeld();
    // After the join the thread is finished, so held can be read without a lock.
    client.join();
    EXPECT_EQ(held.code, CURLE_OK);
    EXPECT_EQ(held.status, 200);
    EXPECT_FALSE(held.json().array().isEmpty());
}

// A request held unforwarded never reaches the exchange: the order it
// carries is not placed, its answer waits until the test lets it go and is
// then the gateway's 504; the next request of the path is handled at once.
TEST_F(SandboxServerTest, ARequestHeldUnforwardedTakesNoEffectAndIsAnswered504OnceLetGo) {
    sandbox::Trap held = sandbox::Trap::holdUnforwarded();
    // Narrows the trap to POST, so reading the same path would not use it up.
    held.method = "POST";
    held.times = 1;
    ex->setTrap(ex->path("orders"), held);
    const QByteArray body = R"({"marketSymbol":"ETH-BTC","quantity":"0.1","direction":"SELL","type":"MARKET","timeInForce":"FILL_OR_KILL","useAwards":"False"})";
    std::atomic<bool> answered{false};
    Reply reply;
    std::thread client([&] {
        RawClient own(ex->caFile());
        const QString url = ex->url("orders");
        reply = own.send("POST", url, signedHeaders("k1", "s1", "POST", url, body), body);
        answered = true;
    });
    // A held request is recorded as soon as it arrives, even though the exchange has not acted on
    // it. That makes it possible to check the books at this point.
    EXPECT_TRUE(testing_support::waitUntil([] { return ex->requests().size() == 1; }, 10000));
    EXPECT_FALSE(answered.load());
    EXPECT_EQ(total("ETH"), dec("10"));
    EXPECT_TRUE(ex->exchange().closedOrders("k1").isEmpty());
    ex->exchange().releaseHeld();
    client.join();
    EXPECT_EQ(reply.status, 504);
    // Letting go releases the answer, not the order: the balance is still 10 after the 504.
    EXPECT_EQ(total("ETH"), dec("10"));
    // The same order sent again is carried out, since the trap is used up: 10 - 0.1 = 9.9 ETH. It
    // also shows that the order was valid and the trap alone had stopped it.
    EXPECT_EQ(call("POST", "orders", body).status, 201);
    EXPECT_EQ(total("ETH"), dec("9.9"));
}

TEST_F(SandboxServerTest, PipelinedRequestsAreAnsweredInOrder) {
    const QByteArray host = "Host: localhost:" + QByteArray::number(ex->port()) + "\r\n";
    // Both requests are written in one go, before any answer is read. The first leaves the
    // connection open for the second, which then asks the server to close it.
    const QByteArray out = rawExchange(*ex, "GET /v3/markets/eth-btc/summary HTTP/1.1\r\n" + host + "\r\n" +
                                                "GET /v3/markets/nope/summary HTTP/1.1\r\n" + host +
                                                "Connection: close\r\n\r\n");
    // One market exists and the other does not, so the status lines differ and their positions
    // show the order of the answers.
    const qsizetype first = out.indexOf("HTTP/1.1 200"), second = out.indexOf("HTTP/1.1 404");
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
}

TEST_F(SandboxServerTest, AmountsBeyondRangeAreRefusedNotFatal) {
    // Quantity and limit are both 10 to the power of 20, so their product would be 10 to the power
    // of 40. The exchange has to answer 400 here, and the next request shows that it is still
    // running.
    const Reply r = call("POST", "orders", R"({"marketSymbol":"ETH-BTC","quantity":"100000000000000000000","limit":"100000000000000000000","direction":"BUY","type":"LIMIT","timeInForce":"GOOD_TIL_CANCELLED"})");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(call("GET", "balances").status, 200);
    EXPECT_EQ(total("BTC"), dec("1"));
}

TEST_F(SandboxServerTest, ConcurrentClientsKeepTheBooksExact) {
    ex->exchange().setTicker("ETH-BTC", dec("0.035"), dec("0.0349"), dec("0.0351"));
    // 4 threads with 10 orders of 0.1 ETH each sell 4 ETH in all, which leaves 6 of the 10. An
    // update lost between threads would leave more.
    constexpr int Threads = 4, Orders = 10;
    std::vector<std::thread> threads;
    std::atomic<int> accepted{0};
    for (int t = 0; t < Threads; ++t) {
        // The lambda refers to local variables of the test, which is sound because the threads are
        // joined before the function goes on to read the count.
        threads.emplace_back([&] {
            RawClient own(ex->caFile());
            const QString url = ex->url("orders");
            const QByteArray body = R"({"marketSymbol":"ETH-BTC","quantity":"0.1","direction":"SELL","type":"MARKET","timeInForce":"FILL_OR_KILL","useAwards":"False"})";
            for (int i = 0; i < Orders; ++i)
                if (own.send("POST", url, signedHeaders("k1", "s1", "POST", url, body), body).status == 201) ++accepted;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(accepted.load(), Threads * Orders);
    EXPECT_EQ(total("ETH"), dec("6"));
    // Each sale: 0.1 * 0.0349 = 0.00349 less commission 0.0000087250 -> 0.00000873.
    EXPECT_EQ(total("BTC"), dec("1") + (dec("0.00349") - dec("0.00000873")) * Decimal(Threads * Orders));
}

}  // namespace

namespace {

TEST(SandboxControl, TimestampsFarFromTheClockAreRefusedWhenAsked) {
    sandbox::Exchange::Options options;
    // Timestamps may differ from the exchange's clock by up to one second; the requests below stay
    // 100 ms inside that or go well past it.
    options.maxClockSkewMs = 1000;
    sandbox::Exchange ex(options);
    ASSERT_EQ(ex.loadMarketDataFile(testing_support::sandboxDataFile()), QString());
    const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    // A fixed time makes the offsets exact, however long the test takes to run.
    ex.setClock([now] { return now; });
    ex.addAccount("a", "b");
    auto signedGet = [&](qint64 offsetMs) {
        // The host and port are the same as in the Host header below, because the signature covers
        // the full URL and has to fit what the exchange sees.
        const QString url = QStringLiteral("https://127.0.0.1:1/v3/balances");
        // The shifted timestamp is itself signed, so the signature is valid in all four calls and
        // the distance from the clock is the only ground for refusal.
        const QByteArray ts = QByteArray::number(now.toMSecsSinceEpoch() + offsetMs);
        const QByteArray hash = hex512({});
        const QByteArray sig =
            QMessageAuthenticationCode::hash(ts + url.toUtf8() + "GET" + hash, "b", QCryptographicHash::Sha512).toHex();
        return ex.handle({"GET", "/v3/balances",
                          {{"Host", "127.0.0.1:1"}, {"Api-Key", "a"}, {"Api-Timestamp", ts}, {"Api-Content-Hash", hash},
                           {"Api-Signature", sig}},
                          {}});
    };
    EXPECT_EQ(signedGet(-900).status, 200);
    EXPECT_EQ(signedGet(900).status, 200);
    EXPECT_EQ(signedGet(5000).status, 401);
    EXPECT_EQ(ex.requests().last().refusal, "INVALID_TIMESTAMP");
    // A timestamp too far in the past is refused just like one in the future.
    EXPECT_EQ(signedGet(-5000).status, 401);
}

}  // namespace
