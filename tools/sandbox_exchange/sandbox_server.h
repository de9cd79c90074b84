#pragma once
// The sandbox exchange: a small exchange that speaks the REST interface of
// the client's exchange on loopback, for tests and for demonstrations without
// internet. It is a development peer, not part of the client.
//
// Two parts:
// - sandbox::Exchange: the exchange itself, independent of the network. It
//   verifies signed requests ("Api-Key", "Api-Timestamp", "Api-Content-Hash",
//   "Api-Signature"), serves the public market data loaded from a JSON data
//   file, keeps per-key balances, deposit addresses, orders, deposits and
//   withdrawals, applies traps (error status, literal answer, malformed body,
//   missing member, delay, dropped connection; an error status or rewritten
//   members after the request was handled) and records every request.
//   Thread-safe: every method takes the one internal lock.
// - sandbox::Server: HTTPS/1.1 on 127.0.0.1 (keep-alive, Content-Length),
//   handing each request to an Exchange. It lives on the thread that starts
//   it; the in-process test fixture runs it on a thread of its own.
//
// Paths (relative to the base path, default "/v3"; see docs/EXCHANGE_PROTOCOL.md):
//   GET    /currencies                 GET    /markets
//   GET    /markets/tickers            GET    /markets/summaries
//   GET    /markets/{symbol}/summary   GET    /markets/{symbol}/candles/{type}/{interval}/recent
//   GET    /balances                   GET|POST /addresses
//   GET    /deposits/open              GET    /deposits/closed
//   GET    /withdrawals/open           GET    /withdrawals/closed
//   POST   /withdrawals                POST   /orders
//   GET|DELETE /orders/open            DELETE /orders/{id}
//   GET    /orders/closed              GET    /account     GET /account/volume
// Control paths (only when enabled, never signed): under "/_sandbox/"
// (POST "candles" {"symbol", "interval", "candles": [...]} fixes a candle list).
#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <mutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/numeric.h"

class QSslSocket;

namespace sandbox {

namespace detail { struct Account; }

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// A request as it arrived.
struct HttpRequest {
    QByteArray method;   // "GET", "POST", "DELETE"...
    QByteArray target;   // request target as sent: path (and query, if any)
    HeaderList headers;  // in the order received, names as sent
    QByteArray body;
    // First value of a header, names compared ignoring case; empty if absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;              // wait this long before answering
    bool dropConnection = false;  // close without answering
    // Answer only once this is true (a held answer, Trap::hold).
    std::shared_ptr<const std::atomic<bool>> heldUntil;
    // The Date header: the exchange's clock when the answer goes out, or,
    // when valid, when it was made (an answer held on its way); moved by
    // `dateShiftMs` (an intermediary that rewrites it).
    QDateTime madeAt{};
    qint64 dateShiftMs = 0;
    bool dateDropped = false;  // no Date header at all (an intermediary that drops it)
};

// One recorded request with what the sandbox made of it.
struct RecordedRequest {
    QByteArray method;
    QString url;          // the full URL the client used: "https://" + Host + target
    QString path;         // the target's path
    HeaderList headers;   // in the order received
    QByteArray body;
    bool signatureChecked = false;  // it was a signed request (carried "Api-Key")
    bool signatureValid = false;    // key known, content hash and signature matched
    QString refusal;                // why a signed request was refused (empty if accepted)
    int status = 0;                 // the status answered (0: connection dropped)
    QByteArray answer;              // the body answered
    qint64 receivedMs = 0;          // when it arrived, in milliseconds of a steady clock (only differences count)

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QList<QByteArray> headerNames() const;
};

// A trap changes the answer to requests of one path.
struct Trap {
    enum class Kind {
        Answer,         // answer `status` with `body` (literal), nothing else happens
        MalformedBody,  // handle the request, then send its answer cut in half (not JSON)
        MissingKey,     // handle the request, then remove member `key` from the answer
                        // object or from every object element of the answer array
        Delay,          // handle the request and answer after `delayMs`
        Drop,           // close the connection without answering
        StatusAfter,    // handle the request, then answer `status` with `body` instead
        Rewrite,        // handle the request, then set the members of `members` in the
                        // answer object or in every object element of the answer array
        Hold,           // handle the request and keep its answer until the test lets it go
                        // (Exchange::releaseHeld): "while this request waits, ..."; its Date
                        // is the time it goes out (the exchange was slow to answer)
        HoldInTransit,  // the same, but its Date is the time the exchange made it: the answer
                        // was held on its way (a slow network or a proxy)
        ShiftDate,      // handle the request and answer as usual: only the Date header moves
                        // (by `dateShiftMs`, which every kind applies besides its own change)
        HoldUnforwarded,  // the request never reaches the exchange (nothing happens); it waits
                          // until the test lets it go (Exchange::releaseHeld), then `status` with
                          // `body` is answered, as a gateway answers that gave up on it
    };
    Kind kind = Kind::Answer;
    int status = 500;
    QByteArray body = R"({"code":"SANDBOX_TRAP"})";
    QString key;
    QJsonObject members;
    int delayMs = 0;
    QByteArray method;  // only requests of this method; empty: every method
    int times = -1;     // how many requests it catches; -1: until cleared
    qint64 dateShiftMs = 0;  // the answers it catches carry a Date header moved this far

    static Trap answer(int status, const QByteArray& body = R"({"code":"SANDBOX_TRAP"})");
    static Trap malformedBody();
    static Trap missingKey(const QString& key);
    static Trap delay(int ms);
    static Trap drop();
    static Trap statusAfter(int status, const QByteArray& body = R"({"code":"SANDBOX_TRAP"})");
    static Trap rewrite(const QJsonObject& members);
    static Trap hold();
    static Trap holdInTransit();
    static Trap holdUnforwarded(int status = 504, const QByteArray& body = "Gateway Timeout");
    static Trap shiftDate(qint64 ms);
};

// Amount text as the exchange writes it ("0.50000000": eight decimals).
QString amountText(const Decimal& d);
// Timestamp text as the exchange writes it ("2026-12-12T18:09:07.123Z", UTC).
QString timeText(const QDateTime& t);
// SHA-512 and HMAC-SHA-512 as 128 lowercase hex digits.
QByteArray sha512Hex(const QByteArray& data);
QByteArray hmacSha512Hex(const QByteArray& key, const QByteArray& data);
// Recent candles of a market that look like a market: a reproducible walk
// (the same bucket gives the same candle on every call) ending at `anchor`,
// whose running (newest) candle then closes at `last`, the current price.
// `interval` is "MINUTE_1", "MINUTE_5", "HOUR_1" or "DAY_1"; empty for any other.
QJsonArray syntheticCandles(const QString& market, const QString& interval, double anchor, double last,
                            int precision, const QDateTime& now);

// An order placed into an account's starting state (no reservation, no
// settlement): open while `closedAt` is invalid, else closed at that time.
struct OrderSeed {
    QString market;
    QString direction = QStringLiteral("BUY");
    QString type = QStringLiteral("LIMIT");
    QString timeInForce = QStringLiteral("GOOD_TIL_CANCELLED");
    Decimal quantity, fill, commission, proceeds;
    std::optional<Decimal> limit;
    QDateTime createdAt, closedAt;
};

class Exchange {
public:
    struct Options {
        QString basePath = QStringLiteral("/v3");
        // Allowed difference between "Api-Timestamp" and the sandbox clock;
        // 0 disables the check (the fake clock of tests may stand anywhere).
        qint64 maxClockSkewMs = 0;
        // Serve the unsigned control paths under "/_sandbox/".
        bool control = false;
        // Keep at most this many recorded requests (oldest dropped).
        int maxRecorded = 10000;
    };

    Exchange();
    explicit Exchange(const Options& options);
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Market data: a JSON document with "currencies", "markets", "tickers",
    // "summaries", optional "candles" and "commissionRate" (see the checked-in
    // data file). Replaces the market data; accounts stay. Returns an error
    // text, empty on success.
    QString loadMarketData(const QByteArray& json);
    QString loadMarketDataFile(const QString& path);
    // The clock of the timestamps the sandbox writes (default: the system clock).
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const;
    // The Date header of every answer moved this far from the exchange's
    // clock (an intermediary in front of the exchange that rewrites it; a
    // trap's own shift adds to it). 0 (the default, and after reset): none.
    void setDateShift(qint64 ms);
    // Every answer without a Date header (an intermediary in front of the
    // exchange that drops it). false (the default, and after reset): sent.
    void setDatesDropped(bool dropped);

    // ---- Accounts (one per API key) ----
    // Adds or replaces an account; balances are "."-decimal texts (total = available).
    void addAccount(const QString& key, const QString& secret, const QMap<QString, QString>& balances = {});
    bool hasAccount(const QString& key) const;
    void removeAccount(const QString& key);
    void setBalance(const QString& key, const QString& currency, const Decimal& total, const Decimal& available);
    // Total and available of a currency; zero when the account or currency is unknown.
    Decimal total(const QString& key, const QString& currency) const;
    Decimal available(const QString& key, const QString& currency) const;
    // Adds a deposit address (an empty address is a requested, not yet provisioned one).
    void addAddress(const QString& key, const QString& currency, const QString& address,
                    const QString& tag = {}, const QString& status = QStringLiteral("PROVISIONED"));
    // Adds a deposit; a completed one ("COMPLETED") is credited to the balance
    // and completed at `completedAt` (invalid: now). Returns its id.
    QString addDeposit(const QString& key, const QString& currency, const Decimal& quantity,
                       bool completed, int confirmations = 6, const QDateTime& completedAt = {});
    // Adds a withdrawal as the exchange shows it (status "PENDING", "COMPLETED"...). Returns its id.
    QString addWithdrawal(const QString& key, const QString& currency, const Decimal& quantity,
                          const QString& address, const QString& status, const QString& tag = {});
    // Adds an order as it stands (see OrderSeed). Returns its id (empty for an unknown key).
    QString addOrder(const QString& key, const OrderSeed& seed);
    // An account's starting state from JSON: {"addresses": {"BTC": "addr" or
    // {"address":, "tag":}}, "openOrders": [order], "closedOrders": [order]};
    // an order is {"market", "direction", "type", "timeInForce", "quantity",
    // "fill", "limit", "commission", "proceeds", "createdAt", "closedAt"},
    // times either absolute UTC text or "thisYear-MM-DDThh:mm:ssZ" /
    // "lastYear-..." (a time of this year still to come counts as now), or
    // "daysAgo": N. Returns an error text, empty on success.
    QString loadAccountState(const QString& key, const QJsonObject& state);
    // Completes (or cancels) an open withdrawal; false if there is none with that id.
    bool finishWithdrawal(const QString& key, const QString& id, bool completed = true);
    // Fills an open limit order completely at its limit; false if none open with that id.
    bool fillOrder(const QString& key, const QString& id);
    // The account's lists as the exchange answers them.
    QJsonArray openOrders(const QString& key) const;
    QJsonArray closedOrders(const QString& key) const;
    QJsonArray withdrawals(const QString& key) const;   // open and closed
    QJsonArray deposits(const QString& key) const;      // open and closed
    QJsonArray addresses(const QString& key) const;

    // ---- Market data ----
    void setTicker(const QString& market, const Decimal& last, const Decimal& bid, const Decimal& ask);
    // Replaces (or adds) one ticker as JSON given by the test (one lacking a
    // member the exchange ever gives, say).
    void putTicker(const QJsonObject& ticker);
    // Replaces (or adds, when no element has the same "symbol") one element of
    // the currency or market list, as JSON given by the test.
    void putCurrency(const QJsonObject& currency);
    void putMarket(const QJsonObject& market);
    // Fixed recent candles of a market and interval ("MINUTE_1"...), each
    // {"startsAt", "open", "high", "low", "close", "volume", "quoteVolume"},
    // served as given instead of the synthetic walk until reset; false when
    // the market is unknown.
    bool setCandles(const QString& market, const QString& interval, const QJsonArray& candles);
    QJsonArray currencies() const;
    QJsonArray markets() const;
    QJsonArray tickers() const;

    // ---- Traps ----
    // `path` is the request path ("/v3/balances"); a path ending in "*" is a prefix.
    void setTrap(const QString& path, const Trap& trap);
    void clearTrap(const QString& path);
    void clearTraps();
    // Lets every answer held so far go (Trap::hold); later ones are held anew.
    void releaseHeld();
    // The answers held so far as one batch, closed: later ones are held anew
    // and wait for a later batch. `recorded` is how many requests were
    // recorded when it closed (each one before that is in it or was not
    // held); release() lets the batch go.
    struct HeldBatch {
        qsizetype recorded = 0;
        std::shared_ptr<std::atomic<bool>> gate;
        void release() const {
            if (gate) gate->store(true);
        }
    };
    HeldBatch closeHeldBatch();

    // ---- Record ----
    QList<RecordedRequest> requests() const;
    void clearRequests();

    // Back to the loaded market data, no accounts, traps or records.
    void reset();

    // Handles one request. `scheme` and the Host header make the full URL
    // that the signature covers.
    HttpResponse handle(const HttpRequest& request, const QByteArray& scheme = "https");

    // The whole state (accounts, orders...) as JSON, for the control path.
    QJsonObject snapshot() const;

private:
    struct State;
    HttpResponse handleLocked(const HttpRequest& request, const QString& url, RecordedRequest& record);
    HttpResponse route(const HttpRequest& request, const QStringList& segments, detail::Account* account);
    HttpResponse placeOrder(detail::Account& account, const QJsonObject& body);
    HttpResponse handleControl(const HttpRequest& request, const QString& path);
    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
    Options options_;
};

// HTTPS on 127.0.0.1. Create, start and stop it on one thread.
class Server : public QObject {
    Q_OBJECT
public:
    // `exchange` must outlive the server.
    explicit Server(Exchange& exchange, QObject* parent = nullptr);
    ~Server() override;

    // Listens on 127.0.0.1:`port` (0: a free port) with the PEM certificate
    // (its chain may follow) and private key. An empty certificate serves
    // plain HTTP (manual debugging only). Returns an error text, empty on success.
    QString start(const QByteArray& certPem, const QByteArray& keyPem, quint16 port = 0);
    void stop();
    quint16 port() const;

private:
    class Listener;
    struct Connection;
    void onConnection(QSslSocket* socket);
    void process(Connection* c);
    Exchange& exchange_;
    Listener* listener_ = nullptr;
};

}  // namespace sandbox
