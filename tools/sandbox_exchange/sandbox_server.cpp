// The sandbox exchange: request handling, accounts, orders, traps and the
// HTTPS/1.1 server on loopback.
#include "sandbox_exchange/sandbox_server.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace sandbox {

// ---------------------------------------------------------------------------
// Requests, records, traps

namespace {

// The first header of that name wins, whatever its letter case. A missing header and an empty one
// look the same here; headerPresent tells them apart.
QByteArray headerValue(const HeaderList& headers, const QByteArray& name) {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

bool headerPresent(const HeaderList& headers, const QByteArray& name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QByteArray json(const QJsonArray& a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); }

HttpResponse answer(int status, const QJsonObject& o) {
    HttpResponse r;
    r.status = status;
    r.body = json(o);
    return r;
}
HttpResponse answer(int status, const QJsonArray& a) {
    HttpResponse r;
    r.status = status;
    r.body = json(a);
    return r;
}
// The body has the form {"code":"NOT_FOUND"}; "detail" appears only when there is a text for it.
HttpResponse error(int status, const QString& code, const QString& detail = {}) {
    QJsonObject o{{QStringLiteral("code"), code}};
    if (!detail.isEmpty()) o.insert(QStringLiteral("detail"), detail);
    return answer(status, o);
}

// A member of a request body as text (strings and numbers accepted).
QString member(const QJsonObject& o, const QString& name) {
    // A JSON number is written with 17 significant digits, so that the same double can be read
    // back: 0.1 becomes "0.10000000000000001". Other kinds of value, and a missing member, give an
    // empty text, which the callers treat as not given.
    const QJsonValue v = o.value(name);
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    return {};
}

// A balance with 8 decimals, or with all of its decimals when it has more
// (a balance set that way reaches the client whole).
QString balanceText(const Decimal& d) { return d.roundTo(8) == d ? amountText(d) : d.toString(); }

// Order quantities and limits are plain decimals: the exponent form is refused.
bool plainDecimal(const QString& text) { return !text.contains(QLatin1Char('e'), Qt::CaseInsensitive); }

// Zero and negative amounts are refused together with unreadable ones, so callers need a single
// test before they use the value.
std::optional<Decimal> positiveAmount(const QString& text) {
    auto d = Decimal::parse(text);
    if (!d || d->isNegative() || d->isZero()) return std::nullopt;
    return d;
}

// Meant for market data, where a missing or unreadable number counts as zero. placeOrder relies on
// this: a price of zero means that there is no price.
Decimal amountOf(const QJsonValue& v) {
    if (v.isString()) return Decimal::parse(v.toString()).value_or(Decimal());
    if (v.isDouble()) return Decimal::fromDouble(v.toDouble()).value_or(Decimal());
    return {};
}

// Tries the form with milliseconds first, then the one without. The result is invalid when neither
// fits, and callers have to test isValid().
QDateTime parseTime(const QString& text) {
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

// CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not tell
// how much of a signature was right. The sizes are compared first because it reads the same number
// of bytes from both sides.
bool sameText(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

}  // namespace

QByteArray HttpRequest::header(const QByteArray& name) const { return headerValue(headers, name); }
bool HttpRequest::hasHeader(const QByteArray& name) const { return headerPresent(headers, name); }
QByteArray RecordedRequest::header(const QByteArray& name) const { return headerValue(headers, name); }
bool RecordedRequest::hasHeader(const QByteArray& name) const { return headerPresent(headers, name); }
QList<QByteArray> RecordedRequest::headerNames() const {
    QList<QByteArray> out;
    for (const auto& h : headers) out.append(h.first);
    return out;
}

namespace {
// A trap of `kind` whose answer is `status` with `body`.
Trap answering(Trap::Kind kind, int status, const QByteArray& body) {
    Trap t;
    t.kind = kind;
    t.status = status;
    t.body = body;
    return t;
}
}  // namespace

// The kinds fall into two groups in handleLocked. Answer, HoldUnforwarded and Drop take effect
// before the request is routed, so the accounts stay untouched; the other kinds change the answer
// of a request that has been carried out.
Trap Trap::answer(int status, const QByteArray& body) { return answering(Kind::Answer, status, body); }
Trap Trap::malformedBody() { Trap t; t.kind = Kind::MalformedBody; return t; }
Trap Trap::missingKey(const QString& key) { Trap t; t.kind = Kind::MissingKey; t.key = key; return t; }
Trap Trap::delay(int ms) { Trap t; t.kind = Kind::Delay; t.delayMs = ms; return t; }
Trap Trap::drop() { Trap t; t.kind = Kind::Drop; return t; }
// The order or withdrawal is really made and only the answer is replaced, which imitates a client
// that is told of a failure although the exchange acted.
Trap Trap::statusAfter(int status, const QByteArray& body) { return answering(Kind::StatusAfter, status, body); }
Trap Trap::rewrite(const QJsonObject& members) {
    Trap t;
    t.kind = Kind::Rewrite;
    t.members = members;
    return t;
}
Trap Trap::hold() { Trap t; t.kind = Kind::Hold; return t; }
// Differs from hold() in the Date header: this answer keeps the time at which it was made, while a
// held one is dated when it is let go.
Trap Trap::holdInTransit() { Trap t; t.kind = Kind::HoldInTransit; return t; }
// The request never reaches the routing, so nothing is booked, and the given answer arrives only
// once it is released.
Trap Trap::holdUnforwarded(int status, const QByteArray& body) {
    return answering(Kind::HoldUnforwarded, status, body);
}
Trap Trap::shiftDate(qint64 ms) {
    Trap t;
    t.kind = Kind::ShiftDate;
    t.dateShiftMs = ms;
    return t;
}

// ---------------------------------------------------------------------------
// State

namespace detail {

// `total` includes what open orders hold back and `available` does not. Placing a resting order
// lowers only `available`; a fill or a withdrawal lowers both.
struct Balance {
    Decimal total, available;
};

struct Address {
    QString currency, address, tag, status;
};

// `limit` is empty for an order without a limit price, and `closedAt` stays invalid while the
// order is open; orderJson leaves out the members concerned.
struct Order {
    QString id, market, direction, type, timeInForce, status;
    Decimal quantity, fill, commission, proceeds;
    std::optional<Decimal> limit;
    QDateTime createdAt, updatedAt, closedAt;
    QString reservedCurrency;  // what an open order holds back
    // Counted in `reservedCurrency` and already taken from that balance's available part. It goes
    // back to zero when the order is settled or released, so the amount cannot be returned twice.
    Decimal reserved;
};

struct Deposit {
    QString id, currency, address, txId, status;
    Decimal quantity;
    int confirmations = 0;
    QDateTime updatedAt, completedAt;
};

// A withdrawal requested by a client names an address or a fundsTransferMethodId. `completedAt` is
// also set when it is cancelled, whereas `txId` is given only to a completed one.
struct Withdrawal {
    QString id, currency, address, tag, status, clientWithdrawalId, fundsTransferMethodId, txId;
    Decimal quantity, txCost;
    QDateTime createdAt, completedAt;
};

struct Account {
    QString secret;
    // The keys are currency symbols in upper case. Code that reaches into the map directly must
    // convert them first, or it creates a second balance for the same currency.
    QMap<QString, Balance> balances;
    QList<Address> addresses;
    QList<Order> open;    // oldest first
    QList<Order> closed;  // newest first
    // Deposits and withdrawals are kept newest first by prepending. The closed lists are cut off
    // at the page size, so this order decides which records a client sees.
    QList<Deposit> deposits;
    QList<Withdrawal> withdrawals;
};

}  // namespace detail

namespace {

using detail::Account;
using detail::Address;
using detail::Balance;
using detail::Deposit;
using detail::Order;
using detail::Withdrawal;

// Any other status counts as open, among them "REQUESTED", "PENDING" and whatever a caller hands
// to addWithdrawal.
bool isOpenWithdrawal(const QString& status) {
    return status != QLatin1String("COMPLETED") && status != QLatin1String("CANCELLED");
}

QJsonObject orderJson(const Order& o) {
    QJsonObject j{{QStringLiteral("id"), o.id},
                  {QStringLiteral("marketSymbol"), o.market},
                  {QStringLiteral("direction"), o.direction},
                  {QStringLiteral("type"), o.type},
                  {QStringLiteral("quantity"), amountText(o.quantity)}};
    // Left out for an order without a limit; it is not sent as zero.
    if (o.limit) j.insert(QStringLiteral("limit"), amountText(*o.limit));
    j.insert(QStringLiteral("timeInForce"), o.timeInForce);
    j.insert(QStringLiteral("fillQuantity"), amountText(o.fill));
    j.insert(QStringLiteral("commission"), amountText(o.commission));
    j.insert(QStringLiteral("proceeds"), amountText(o.proceeds));
    j.insert(QStringLiteral("status"), o.status);
    j.insert(QStringLiteral("createdAt"), timeText(o.createdAt));
    j.insert(QStringLiteral("updatedAt"), timeText(o.updatedAt));
    if (o.closedAt.isValid()) j.insert(QStringLiteral("closedAt"), timeText(o.closedAt));
    return j;
}

QJsonObject depositJson(const Deposit& d) {
    QJsonObject j{{QStringLiteral("id"), d.id},
                  {QStringLiteral("currencySymbol"), d.currency},
                  {QStringLiteral("quantity"), amountText(d.quantity)},
                  {QStringLiteral("cryptoAddress"), d.address},
                  {QStringLiteral("confirmations"), d.confirmations},
                  {QStringLiteral("updatedAt"), timeText(d.updatedAt)}};
    if (d.completedAt.isValid()) j.insert(QStringLiteral("completedAt"), timeText(d.completedAt));
    j.insert(QStringLiteral("status"), d.status);
    j.insert(QStringLiteral("txId"), d.txId);
    j.insert(QStringLiteral("source"), QStringLiteral("BLOCKCHAIN"));
    return j;
}

QJsonObject withdrawalJson(const Withdrawal& w) {
    QJsonObject j{{QStringLiteral("id"), w.id},
                  {QStringLiteral("currencySymbol"), w.currency},
                  {QStringLiteral("quantity"), amountText(w.quantity)}};
    // Optional members are omitted when empty, so a withdrawal by funds transfer method shows no
    // address and an unfinished one no txId.
    if (!w.address.isEmpty()) j.insert(QStringLiteral("cryptoAddress"), w.address);
    if (!w.tag.isEmpty()) j.insert(QStringLiteral("cryptoAddressTag"), w.tag);
    if (!w.fundsTransferMethodId.isEmpty()) j.insert(QStringLiteral("fundsTransferMethodId"), w.fundsTransferMethodId);
    j.insert(QStringLiteral("txCost"), amountText(w.txCost));
    if (!w.txId.isEmpty()) j.insert(QStringLiteral("txId"), w.txId);
    j.insert(QStringLiteral("status"), w.status);
    j.insert(QStringLiteral("createdAt"), timeText(w.createdAt));
    if (w.completedAt.isValid()) j.insert(QStringLiteral("completedAt"), timeText(w.completedAt));
    if (!w.clientWithdrawalId.isEmpty()) j.insert(QStringLiteral("clientWithdrawalId"), w.clientWithdrawalId);
    return j;
}

QJsonObject addressJson(const Address& a) {
    QJsonObject j{{QStringLiteral("status"), a.status},
                  {QStringLiteral("currencySymbol"), a.currency},
                  {QStringLiteral("cryptoAddress"), a.address}};
    if (!a.tag.isEmpty()) j.insert(QStringLiteral("cryptoAddressTag"), a.tag);
    return j;
}

// A list of records as the exchange answers it.
template <class T>
QJsonArray toJsonArray(const QList<T>& items, QJsonObject (*toJson)(const T&)) {
    QJsonArray out;
    for (const T& item : items) out.append(toJson(item));
    return out;
}

// Ignores letter case and returns the first match, or -1. Adding or replacing market data relies
// on it to keep one entry per symbol.
int indexBySymbol(const QJsonArray& list, const QString& symbol) {
    for (int i = 0; i < list.size(); ++i)
        if (list[i].toObject().value(QStringLiteral("symbol")).toString().compare(symbol, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The answer's JSON with one member removed from the object or from every
// object element of the array.
QByteArray withoutMember(const QByteArray& body, const QString& key) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        QJsonObject o = doc.object();
        o.remove(key);
        return json(o);
    }
    if (doc.isArray()) {
        QJsonArray a = doc.array();
        // Array elements that are not objects stay as they are. Each object is a copy, so it has
        // to be written back into the array after the member is removed.
        for (int i = 0; i < a.size(); ++i) {
            if (!a[i].isObject()) continue;
            QJsonObject o = a[i].toObject();
            o.remove(key);
            a[i] = o;
        }
        return json(a);
    }
    // A body that is neither a JSON object nor an array passes through unchanged.
    return body;
}

// The answer with `members` set in the object, or in every object element of
// the array; any other body unchanged.
QByteArray withMembers(const QByteArray& body, const QJsonObject& members) {
    // Takes its object by value and returns the changed copy. Members that exist are replaced and
    // the others added.
    const auto set = [&](QJsonObject o) {
        for (auto it = members.begin(); it != members.end(); ++it) o.insert(it.key(), it.value());
        return o;
    };
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) return json(set(doc.object()));
    if (doc.isArray()) {
        QJsonArray a = doc.array();
        for (int i = 0; i < a.size(); ++i)
            if (a[i].isObject()) a[i] = set(a[i].toObject());
        return json(a);
    }
    return body;
}

}  // namespace

// The whole data of one exchange. Exchange::mutex_ protects it, and the helper functions here take
// no lock themselves, so the caller must hold it.
struct Exchange::State {
    QByteArray marketData;  // as loaded, for reset
    QJsonArray currencies, markets, tickers, summaries;
    QJsonObject candles;    // optional fixed candles: market -> interval -> array
    QMap<QString, double> anchors;  // last prices as loaded: where the candle walks end
    // A rate of 0.0025 is 0.25 percent: proceeds of 200 cost a commission of 0.50. loadMarketData
    // replaces it.
    Decimal commissionRate = Decimal::parse(u"0.0025").value_or(Decimal());
    QMap<QString, Account> accounts;
    // Searched in this order, and the first trap that fits and is not used up applies.
    QList<QPair<QString, Trap>> traps;
    QList<RecordedRequest> records;
    std::function<QDateTime()> clock;
    qint64 dateShiftMs = 0;  // every answer's Date header moved this far
    bool datesDropped = false;  // every answer without a Date header
    quint64 sequence = 0;
    // The answers held now wait for this (Trap::hold).
    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(false);

    // With a clock set, the whole exchange follows it: order times, the timestamp check and the
    // Date header. The result is in UTC either way.
    QDateTime now() const { return clock ? clock().toUTC() : QDateTime::currentDateTimeUtc(); }
    QString newId() {
        ++sequence;
        return QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    // Creates a zero balance when the account does not hold the currency yet, so that a credit can
    // be added at once. Code that only reads should use value() instead.
    Balance& balance(Account& a, const QString& currency) { return a.balances[currency.toUpper()]; }
    // An unknown symbol gives an empty object, which callers test with isEmpty(); market() and
    // ticker() work the same way.
    QJsonObject currency(const QString& symbol) const {
        const int i = indexBySymbol(currencies, symbol);
        return i < 0 ? QJsonObject() : currencies[i].toObject();
    }
    QJsonObject market(const QString& symbol) const {
        const int i = indexBySymbol(markets, symbol);
        return i < 0 ? QJsonObject() : markets[i].toObject();
    }
    QJsonObject ticker(const QString& symbol) const {
        const int i = indexBySymbol(tickers, symbol);
        return i < 0 ? QJsonObject() : tickers[i].toObject();
    }
};

Exchange::Exchange() : Exchange(Options{}) {}

Exchange::Exchange(const Options& options) : state_(std::make_unique<State>()), options_(options) {}

Exchange::~Exchange() = default;

// Everything is checked before the lock is taken and the state changed, so refused data leaves the
// earlier market data in force. Returns an empty text on success.
QString Exchange::loadMarketData(const QByteArray& data) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (!doc.isObject()) return QStringLiteral("market data is not a JSON object: ") + err.errorString();
    const QJsonObject o = doc.object();
    // These three arrays are required; "summaries" and "candles" may be missing and are then
    // empty.
    for (const char* name : {"currencies", "markets", "tickers"})
        if (!o.value(QLatin1String(name)).isArray())
            return QStringLiteral("market data lacks the array \"%1\"").arg(QLatin1String(name));
    // Only a JSON string is read here: a missing rate or one written as a number falls back to
    // 0.0025.
    std::optional<Decimal> rate = Decimal::parse(o.value(QStringLiteral("commissionRate")).toString(QStringLiteral("0.0025")));
    if (!rate || rate->isNegative()) return QStringLiteral("commissionRate is not a number");
    std::lock_guard lock(mutex_);
    State& s = *state_;
    s.marketData = data;
    s.currencies = o.value(QStringLiteral("currencies")).toArray();
    s.markets = o.value(QStringLiteral("markets")).toArray();
    s.tickers = o.value(QStringLiteral("tickers")).toArray();
    s.summaries = o.value(QStringLiteral("summaries")).toArray();
    s.candles = o.value(QStringLiteral("candles")).toObject();
    // Set here and not by setTicker. The synthetic history therefore stays in place while the
    // tickers move, and only the running candle follows the current price.
    s.anchors.clear();
    for (const auto& v : s.tickers) {
        const QJsonObject t = v.toObject();
        s.anchors.insert(t.value(QStringLiteral("symbol")).toString().toUpper(),
                         amountOf(t.value(QStringLiteral("lastTradeRate"))).toDouble());
    }
    s.commissionRate = *rate;
    return {};
}

QString Exchange::loadMarketDataFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
    const QString e = loadMarketData(f.readAll());
    return e.isEmpty() ? e : path + QStringLiteral(": ") + e;
}

void Exchange::setClock(std::function<QDateTime()> clock) {
    // The clock is later called while mutex_ is held, on whichever thread asks for the time, so it
    // must not wait for another thread that needs this exchange.
    std::lock_guard lock(mutex_);
    state_->clock = std::move(clock);
}

QDateTime Exchange::now() const {
    std::lock_guard lock(mutex_);
    return state_->now();
}

void Exchange::setDateShift(qint64 ms) {
    std::lock_guard lock(mutex_);
    state_->dateShiftMs = ms;
}

void Exchange::setDatesDropped(bool dropped) {
    std::lock_guard lock(mutex_);
    state_->datesDropped = dropped;
}

// A key that exists is replaced as a whole: its orders, addresses, deposits and withdrawals are
// gone. Each balance starts fully available, and an amount that cannot be parsed counts as zero.
void Exchange::addAccount(const QString& key, const QString& secret, const QMap<QString, QString>& balances) {
    std::lock_guard lock(mutex_);
    Account a;
    a.secret = secret;
    for (auto it = balances.begin(); it != balances.end(); ++it) {
        const Decimal d = Decimal::parse(it.value()).value_or(Decimal());
        a.balances[it.key().toUpper()] = {d, d};
    }
    state_->accounts.insert(key, a);
}

bool Exchange::hasAccount(const QString& key) const {
    std::lock_guard lock(mutex_);
    return state_->accounts.contains(key);
}

void Exchange::removeAccount(const QString& key) {
    std::lock_guard lock(mutex_);
    state_->accounts.remove(key);
}

// Sets both figures as given, without comparing them with each other or with open orders. An
// unknown key is ignored.
void Exchange::setBalance(const QString& key, const QString& currency, const Decimal& total, const Decimal& available) {
    std::lock_guard lock(mutex_);
    auto it = state_->accounts.find(key);
    if (it == state_->accounts.end()) return;
    state_->balance(*it, currency) = {total, available};
}

// value() leaves the map alone, so asking for a currency the account does not hold returns zero
// without creating a balance.
Decimal Exchange::total(const QString& key, const QString& currency) const {
    std::lock_guard lock(mutex_);
    const auto it = state_->accounts.constFind(key);
    return it == state_->accounts.cend() ? Decimal() : it->balances.value(currency.toUpper()).total;
}

Decimal Exchange::available(const QString& key, const QString& currency) const {
    std::lock_guard lock(mutex_);
    const auto it = state_->accounts.constFind(key);
    return it == state_->accounts.cend() ? Decimal() : it->balances.value(currency.toUpper()).available;
}

// Adds without looking for an address of the same currency; only the POST request of a client
// refuses a second one.
void Exchange::addAddress(const QString& key, const QString& currency, const QString& address, const QString& tag,
                          const QString& status) {
    std::lock_guard lock(mutex_);
    auto it = state_->accounts.find(key);
    if (it == state_->accounts.end()) return;
    it->addresses.append({currency, address, tag, status});
}

// Returns the new id, or an empty text when the key is unknown. Only a completed deposit is
// credited; a pending one is listed but leaves the balance alone.
QString Exchange::addDeposit(const QString& key, const QString& currency, const Decimal& quantity, bool completed,
                             int confirmations, const QDateTime& completedAt) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    auto it = s.accounts.find(key);
    if (it == s.accounts.end()) return {};
    Deposit d;
    d.id = s.newId();
    d.currency = currency.toUpper();
    d.quantity = quantity;
    d.confirmations = confirmations;
    d.status = completed ? QStringLiteral("COMPLETED") : QStringLiteral("PENDING");
    // The given time is used just for completed deposits. Without a valid one, and for pending
    // deposits, the exchange's clock decides.
    d.updatedAt = completed && completedAt.isValid() ? completedAt.toUTC() : s.now();
    if (completed) {
        d.completedAt = d.updatedAt;
        Balance& b = s.balance(*it, currency);
        b.total += quantity;
        b.available += quantity;
    }
    // A made-up transaction id in the usual length of 64 hex digits. It is derived from the
    // record's id, so the same record keeps it; withdrawals do the same.
    d.txId = QString::fromLatin1(sha512Hex(d.id.toUtf8()).left(64));
    // The loop runs to the end on purpose of the result: with several addresses for the currency
    // the last one is taken. Without one the address stays empty.
    for (const Address& a : it->addresses)
        if (a.currency.compare(currency, Qt::CaseInsensitive) == 0) d.address = a.address;
    it->deposits.prepend(d);
    return d.id;
}

// Records an order as history and leaves the balances alone. An open order added this way reserves
// nothing, so cancelling it returns nothing, and filling it needs the full amount in the available
// balance.
QString Exchange::addOrder(const QString& key, const OrderSeed& seed) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    auto it = s.accounts.find(key);
    if (it == s.accounts.end()) return {};
    Order o;
    o.id = s.newId();
    o.market = seed.market;
    o.direction = seed.direction;
    o.type = seed.type;
    o.timeInForce = seed.timeInForce;
    o.quantity = seed.quantity;
    o.fill = seed.fill;
    o.commission = seed.commission;
    o.proceeds = seed.proceeds;
    o.limit = seed.limit;
    o.createdAt = seed.createdAt.isValid() ? seed.createdAt : s.now();
    o.closedAt = seed.closedAt;
    o.updatedAt = o.closedAt.isValid() ? o.closedAt : o.createdAt;
    // A valid closing time is what makes the order a closed one; there is no separate switch for
    // it.
    if (o.closedAt.isValid()) {
        o.status = QStringLiteral("CLOSED");
        it->closed.append(o);
        // Keeps the list newest first although seeds may come in any order; the paging of closed
        // orders depends on it. The stable sort leaves orders with equal times in the order they
        // were added.
        std::stable_sort(it->closed.begin(), it->closed.end(),
                         [](const Order& a, const Order& b) { return a.closedAt > b.closedAt; });
    } else {
        o.status = QStringLiteral("OPEN");
        it->open.append(o);
    }
    return o.id;
}

// Adds to what the account already has. After an error the addresses and orders read up to then
// stay, so a caller should treat the account as partly loaded.
QString Exchange::loadAccountState(const QString& key, const QJsonObject& state) {
    if (!hasAccount(key)) return QStringLiteral("no account %1").arg(key);
    // Taken once, so that all relative dates of one file refer to the same moment. No lock is held
    // here; the functions called below take it themselves.
    const QDateTime now = this->now().toUTC();
    auto timeOf = [&](const QJsonObject& o, const QString& name, bool* ok) -> QDateTime {
        *ok = true;
        const QJsonValue v = o.value(name);
        // A missing time is no error: it comes back invalid with *ok true, and the code below
        // picks a substitute.
        if (v.isUndefined()) return {};
        QString text = v.toString();
        // In 2026 "thisYear-03-01T10:00:00Z" reads as 1 March 2026 and "lastYear-..." as the same
        // day of 2025, so a state file does not grow old.
        text.replace(QStringLiteral("thisYear"), QString::number(now.date().year()));
        text.replace(QStringLiteral("lastYear"), QString::number(now.date().year() - 1));
        const QDateTime t = parseTime(text);
        if (!t.isValid()) *ok = false;
        // A date still ahead, such as "thisYear-12-01" read in June, is pulled back to now,
        // because an order cannot lie in the future.
        return t > now ? now : t;
    };
    auto amount = [](const QJsonObject& o, const QString& name) {
        return Decimal::parse(o.value(name).toString()).value_or(Decimal());
    };
    const QJsonObject addresses = state.value(QStringLiteral("addresses")).toObject();
    for (auto it = addresses.begin(); it != addresses.end(); ++it) {
        // An address is either plain text or an object with "address" and "tag", for currencies
        // that need both.
        if (it.value().isObject()) {
            const QJsonObject a = it.value().toObject();
            addAddress(key, it.key().toUpper(), a.value(QStringLiteral("address")).toString(),
                       a.value(QStringLiteral("tag")).toString());
        } else {
            addAddress(key, it.key().toUpper(), it.value().toString());
        }
    }
    for (const char* list : {"openOrders", "closedOrders"}) {
        const bool closed = QLatin1String(list) == QLatin1String("closedOrders");
        for (const QJsonValue& v : state.value(QLatin1String(list)).toArray()) {
            const QJsonObject o = v.toObject();
            OrderSeed seed;
            seed.market = o.value(QStringLiteral("market")).toString();
            if (seed.market.isEmpty()) return QStringLiteral("an order lacks its market");
            seed.direction = o.value(QStringLiteral("direction")).toString(seed.direction);
            seed.type = o.value(QStringLiteral("type")).toString(seed.type);
            // A market order cannot rest in the book, so its default is the immediate form, in
            // line with what placeOrder accepts.
            seed.timeInForce = o.value(QStringLiteral("timeInForce")).toString(
                seed.type == QLatin1String("LIMIT") ? seed.timeInForce : QStringLiteral("IMMEDIATE_OR_CANCEL"));
            seed.quantity = amount(o, QStringLiteral("quantity"));
            seed.fill = amount(o, QStringLiteral("fill"));
            seed.commission = amount(o, QStringLiteral("commission"));
            seed.proceeds = amount(o, QStringLiteral("proceeds"));
            if (o.contains(QStringLiteral("limit"))) seed.limit = amount(o, QStringLiteral("limit"));
            bool ok = true;
            seed.createdAt = timeOf(o, QStringLiteral("createdAt"), &ok);
            if (!ok) return QStringLiteral("bad createdAt of an order of %1").arg(seed.market);
            // "daysAgo": 3 closes the order three days before now and also serves as its creation
            // time when "createdAt" is missing. For a closed order it takes precedence over
            // "closedAt".
            if (o.contains(QStringLiteral("daysAgo"))) {
                const QDateTime t = now.addDays(-o.value(QStringLiteral("daysAgo")).toInt());
                if (!seed.createdAt.isValid()) seed.createdAt = t;
                if (closed) seed.closedAt = t;
            }
            if (closed && !seed.closedAt.isValid()) {
                seed.closedAt = timeOf(o, QStringLiteral("closedAt"), &ok);
                if (!ok || !seed.closedAt.isValid()) return QStringLiteral("a closed order of %1 lacks closedAt").arg(seed.market);
            }
            // A missing creation time becomes the closing time, or now for an open order. The next
            // line keeps a closed order from being created after it was closed.
            if (!seed.createdAt.isValid()) seed.createdAt = closed ? seed.closedAt : now;
            if (seed.createdAt > seed.closedAt && closed) seed.createdAt = seed.closedAt;
            addOrder(key, seed);
        }
    }
    return {};
}

// Adds a record without debiting the account, unlike a withdrawal requested by a client. A status
// that does not count as open gets its completion time at once.
QString Exchange::addWithdrawal(const QString& key, const QString& currency, const Decimal& quantity,
                                const QString& address, const QString& status, const QString& tag) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    auto it = s.accounts.find(key);
    if (it == s.accounts.end()) return {};
    Withdrawal w;
    w.id = s.newId();
    w.currency = currency.toUpper();
    w.quantity = quantity;
    w.address = address;
    w.tag = tag;
    w.status = status;
    w.createdAt = s.now();
    if (!isOpenWithdrawal(status)) {
        w.completedAt = w.createdAt;
        if (status == QLatin1String("COMPLETED")) w.txId = QString::fromLatin1(sha512Hex(w.id.toUtf8()).left(64));
    }
    // Read from the currency's "txFee" in the market data; an unknown currency or an unreadable
    // fee gives zero.
    w.txCost = Decimal::parse(s.currency(currency).value(QStringLiteral("txFee")).toString()).value_or(Decimal());
    it->withdrawals.prepend(w);
    return w.id;
}

// Ends an open withdrawal one way or the other. Returns false for an unknown key or id and for one
// already finished, so a repeated call cannot credit the amount twice.
bool Exchange::finishWithdrawal(const QString& key, const QString& id, bool completed) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    auto it = s.accounts.find(key);
    if (it == s.accounts.end()) return false;
    for (Withdrawal& w : it->withdrawals) {
        if (w.id != id || !isOpenWithdrawal(w.status)) continue;
        w.status = completed ? QStringLiteral("COMPLETED") : QStringLiteral("CANCELLED");
        w.completedAt = s.now();
        if (completed) {
            w.txId = QString::fromLatin1(sha512Hex(w.id.toUtf8()).left(64));
        } else {  // the amount goes back
            // Undoes the debit made when the client requested the withdrawal, which had lowered
            // both figures.
            Balance& b = s.balance(*it, w.currency);
            b.total += w.quantity;
            b.available += w.quantity;
        }
        return true;
    }
    return false;
}

namespace {

// Settles a fill of `o` at `price` into the account (the order's reservation,
// if any, is released first). Returns false when the funds do not suffice.
bool settle(Account& a, Order& o, const Decimal& price, const Decimal& rate, const QJsonObject& market,
            const QDateTime& now) {
    const QString base = market.value(QStringLiteral("baseCurrencySymbol")).toString().toUpper();
    const QString quote = market.value(QStringLiteral("quoteCurrencySymbol")).toString().toUpper();
    // Two coins at 100 with a rate of 0.0025 give proceeds of 200 and a commission of 0.50. The
    // buyer pays 200.50 and the seller receives 199.50. Both values are rounded to eight decimals,
    // as they are shown.
    const Decimal proceeds = (o.quantity * price).roundTo(8);
    const Decimal commission = (proceeds * rate).roundTo(8);
    Balance& b = a.balances[base];
    Balance& q = a.balances[quote];
    Decimal reservedBack = o.reserved;
    if (o.direction == QLatin1String("BUY")) {
        // The order's own reservation counts as funds. The test comes before any amount is
        // changed, so a refused fill leaves both balances as they were.
        if (q.available + reservedBack < proceeds + commission) return false;
        // The reservation had lowered only the available part. It is put back first, then the real
        // cost is taken from both figures, so a fill cheaper than the reservation leaves the
        // difference available.
        q.available += reservedBack;
        q.total -= proceeds + commission;
        q.available -= proceeds + commission;
        b.total += o.quantity;
        b.available += o.quantity;
    } else {
        if (b.available + reservedBack < o.quantity) return false;
        b.available += reservedBack;
        b.total -= o.quantity;
        b.available -= o.quantity;
        q.total += proceeds - commission;
        q.available += proceeds - commission;
    }
    o.reserved = Decimal();
    // Fills are complete or do not happen: there are no partial ones.
    o.fill = o.quantity;
    o.proceeds = proceeds;
    o.commission = commission;
    o.status = QStringLiteral("CLOSED");
    o.updatedAt = now;
    o.closedAt = now;
    return true;
}

void release(Account& a, Order& o, const QDateTime& now) {
    // Only the available part is raised, because reserving never lowered the total. An order that
    // reserved nothing has no currency here and changes no balance.
    if (!o.reservedCurrency.isEmpty()) a.balances[o.reservedCurrency].available += o.reserved;
    o.reserved = Decimal();
    o.status = QStringLiteral("CLOSED");
    o.updatedAt = now;
    o.closedAt = now;
}

}  // namespace

// Fills an open limit order completely at its own limit, whatever the ticker says. Returns false
// when the order is not open, has no limit or the funds do not suffice.
bool Exchange::fillOrder(const QString& key, const QString& id) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    auto it = s.accounts.find(key);
    if (it == s.accounts.end()) return false;
    for (int i = 0; i < it->open.size(); ++i) {
        // Works on a copy. settle changes the order it is given, and the stored one must stay open
        // if the settlement is refused.
        Order o = it->open[i];
        if (o.id != id || !o.limit) continue;
        if (!settle(*it, o, *o.limit, s.commissionRate, s.market(o.market), s.now())) return false;
        it->open.removeAt(i);
        it->closed.prepend(o);
        return true;
    }
    return false;
}

// An unknown key gives an empty array, since value() returns an empty account for it; the four
// lists below behave alike.
QJsonArray Exchange::openOrders(const QString& key) const {
    std::lock_guard lock(mutex_);
    return toJsonArray(state_->accounts.value(key).open, orderJson);
}

QJsonArray Exchange::closedOrders(const QString& key) const {
    std::lock_guard lock(mutex_);
    return toJsonArray(state_->accounts.value(key).closed, orderJson);
}

QJsonArray Exchange::withdrawals(const QString& key) const {
    std::lock_guard lock(mutex_);
    return toJsonArray(state_->accounts.value(key).withdrawals, withdrawalJson);
}

QJsonArray Exchange::deposits(const QString& key) const {
    std::lock_guard lock(mutex_);
    return toJsonArray(state_->accounts.value(key).deposits, depositJson);
}

QJsonArray Exchange::addresses(const QString& key) const {
    std::lock_guard lock(mutex_);
    return toJsonArray(state_->accounts.value(key).addresses, addressJson);
}

void Exchange::setTicker(const QString& market, const Decimal& last, const Decimal& bid, const Decimal& ask) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    const int i = indexBySymbol(s.tickers, market);
    // Changes the three prices and keeps the ticker's other members. A market without a ticker
    // gets a new one; the market itself need not exist.
    QJsonObject t = i < 0 ? QJsonObject{{QStringLiteral("symbol"), market}} : s.tickers[i].toObject();
    t.insert(QStringLiteral("lastTradeRate"), amountText(last));
    t.insert(QStringLiteral("bidRate"), amountText(bid));
    t.insert(QStringLiteral("askRate"), amountText(ask));
    if (i < 0) s.tickers.append(t);
    else s.tickers[i] = t;
}

bool Exchange::setCandles(const QString& market, const QString& interval, const QJsonArray& candles) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    const QJsonObject m = s.market(market);
    if (m.isEmpty()) return false;
    // Stored under the market's own spelling of its symbol, because the route looks candles up by
    // that. The interval is stored as given and must match the request exactly.
    const QString canonical = m.value(QStringLiteral("symbol")).toString();
    QJsonObject byInterval = s.candles.value(canonical).toObject();
    byInterval.insert(interval, candles);
    s.candles.insert(canonical, byInterval);
    return true;
}

void Exchange::putCurrency(const QJsonObject& currency) {
    std::lock_guard lock(mutex_);
    const int i = indexBySymbol(state_->currencies, currency.value(QStringLiteral("symbol")).toString());
    if (i < 0) state_->currencies.append(currency);
    else state_->currencies[i] = currency;
}

// Replaces the entire entry, whereas setTicker changes only the prices. This way a ticker can also
// be given its own "updatedAt".
void Exchange::putTicker(const QJsonObject& ticker) {
    std::lock_guard lock(mutex_);
    const int i = indexBySymbol(state_->tickers, ticker.value(QStringLiteral("symbol")).toString());
    if (i < 0) state_->tickers.append(ticker);
    else state_->tickers[i] = ticker;
}

void Exchange::putMarket(const QJsonObject& market) {
    std::lock_guard lock(mutex_);
    const int i = indexBySymbol(state_->markets, market.value(QStringLiteral("symbol")).toString());
    if (i < 0) state_->markets.append(market);
    else state_->markets[i] = market;
}

QJsonArray Exchange::currencies() const { std::lock_guard lock(mutex_); return state_->currencies; }
QJsonArray Exchange::markets() const { std::lock_guard lock(mutex_); return state_->markets; }
QJsonArray Exchange::tickers() const { std::lock_guard lock(mutex_); return state_->tickers; }

void Exchange::setTrap(const QString& path, const Trap& trap) {
    std::lock_guard lock(mutex_);
    auto& traps = state_->traps;
    // One trap per path and method: a new one replaces the old and goes to the end of the list.
    // Where patterns overlap, the trap set earlier is therefore tried first.
    traps.erase(std::remove_if(traps.begin(), traps.end(),
                               [&](const auto& t) { return t.first == path && t.second.method == trap.method; }),
                traps.end());
    traps.append({path, trap});
}

void Exchange::clearTrap(const QString& path) {
    std::lock_guard lock(mutex_);
    auto& traps = state_->traps;
    traps.erase(std::remove_if(traps.begin(), traps.end(), [&](const auto& t) { return t.first == path; }), traps.end());
}

void Exchange::clearTraps() {
    std::lock_guard lock(mutex_);
    state_->traps.clear();
}

QList<RecordedRequest> Exchange::requests() const {
    std::lock_guard lock(mutex_);
    // A list of its own: a shared copy would share its buffer with the list
    // this server goes on appending to on its own thread.
    return QList<RecordedRequest>(state_->records.cbegin(), state_->records.cend());
}

void Exchange::clearRequests() {
    std::lock_guard lock(mutex_);
    state_->records.clear();
}

void Exchange::releaseHeld() { closeHeldBatch().release(); }

// Parts the answers held so far from later ones. The batch takes the current flag and the number
// of requests recorded until now; answers held afterwards wait for the new flag. Both happen under
// one lock, so no request falls between them.
Exchange::HeldBatch Exchange::closeHeldBatch() {
    std::lock_guard lock(mutex_);
    HeldBatch batch{state_->records.size(), state_->held};
    state_->held = std::make_shared<std::atomic<bool>>(false);
    return batch;
}

void Exchange::reset() {
    // Answers still held are let go first; once their flag has been swapped, nobody else could
    // find it to release them.
    releaseHeld();
    QByteArray data;
    {
        // The lock covers only this block, because loadMarketData takes it again below. The clock
        // is not reset.
        std::lock_guard lock(mutex_);
        state_->accounts.clear();
        state_->traps.clear();
        state_->records.clear();
        state_->dateShiftMs = 0;
        state_->datesDropped = false;
        data = state_->marketData;
    }
    // Loading the kept text again brings back tickers, candles and markets as they were first
    // read, whatever setters have changed since.
    if (!data.isEmpty()) loadMarketData(data);
}

QJsonObject Exchange::snapshot() const {
    // One lock for the whole snapshot, so balances and orders in it belong to the same moment.
    std::lock_guard lock(mutex_);
    QJsonObject accounts;
    for (auto it = state_->accounts.cbegin(); it != state_->accounts.cend(); ++it) {
        QJsonArray balances, open, closed, deps, wds, addrs;
        for (auto b = it->balances.cbegin(); b != it->balances.cend(); ++b)
            balances.append(QJsonObject{{QStringLiteral("currencySymbol"), b.key()},
                                        {QStringLiteral("total"), amountText(b->total)},
                                        {QStringLiteral("available"), amountText(b->available)}});
        for (const Order& o : it->open) open.append(orderJson(o));
        for (const Order& o : it->closed) closed.append(orderJson(o));
        for (const Deposit& d : it->deposits) deps.append(depositJson(d));
        for (const Withdrawal& w : it->withdrawals) wds.append(withdrawalJson(w));
        for (const Address& a : it->addresses) addrs.append(addressJson(a));
        // The secret is never shown.
        accounts.insert(it.key(), QJsonObject{{QStringLiteral("balances"), balances},
                                              {QStringLiteral("openOrders"), open},
                                              {QStringLiteral("closedOrders"), closed},
                                              {QStringLiteral("deposits"), deps},
                                              {QStringLiteral("withdrawals"), wds},
                                              {QStringLiteral("addresses"), addrs}});
    }
    return QJsonObject{{QStringLiteral("accounts"), accounts}, {QStringLiteral("tickers"), state_->tickers}};
}

// ---------------------------------------------------------------------------
// Request handling

HttpResponse Exchange::handle(const HttpRequest& request, const QByteArray& scheme) {
    const QByteArray target = request.target;
    const int q = target.indexOf('?');
    const QString path = QString::fromUtf8(q < 0 ? target : target.left(q));
    QByteArray host = request.header("Host");
    if (host.isEmpty()) host = "127.0.0.1";
    // The signature covers this address, query included, so it must equal what the client signed
    // character by character. That is why it is built from the Host header and the raw target, not
    // from the decoded path.
    const QString url = QString::fromUtf8(scheme + "://" + host + target);

    // Branches off before the lock, since the functions behind the control paths take it
    // themselves. These requests are neither recorded nor subject to traps, and they need no
    // signature.
    if (path.startsWith(QLatin1String("/_sandbox/"))) {
        if (!options_.control) return error(404, QStringLiteral("NOT_FOUND"));
        return handleControl(request, path);
    }

    std::lock_guard lock(mutex_);
    RecordedRequest record;
    // From the steady clock, which suits measuring the gaps between requests; it is no time of day
    // and does not follow setClock.
    record.receivedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    record.method = request.method;
    record.url = url;
    record.path = path;
    record.headers = request.headers;
    record.body = request.body;
    // Fills the signature fields of `record` on the way, which is why the record is built before
    // and stored after.
    HttpResponse response = handleLocked(request, url, record);
    // The shift of a trap and that of the whole exchange add up: 5000 ms and -2000 ms move the
    // Date by 3000 ms.
    response.dateShiftMs += state_->dateShiftMs;
    response.dateDropped = response.dateDropped || state_->datesDropped;
    // A dropped connection sends no status line, so it is recorded with status 0 and no answer.
    record.status = response.dropConnection ? 0 : response.status;
    if (!response.dropConnection) record.answer = response.body;
    // When the limit is exceeded the oldest records go; a limit of 0 keeps them all.
    auto& records = state_->records;
    records.append(record);
    while (options_.maxRecorded > 0 && records.size() > options_.maxRecorded) records.removeFirst();
    return response;
}

HttpResponse Exchange::handleLocked(const HttpRequest& request, const QString& url, RecordedRequest& record) {
    // Runs with mutex_ held by handle, so everything called from here must use the state directly
    // and not the locking functions of Exchange.
    State& s = *state_;
    const QByteArray method = request.method;
    const QString path = record.path;

    // The signature: checked whenever a key is given; required below for account paths.
    Account* account = nullptr;
    // The checks run from key to timestamp, content hash and signature, and the first failure is
    // the refusal. It does not stop the request here: public market data is answered even with a
    // wrong signature.
    if (request.hasHeader("Api-Key")) {
        record.signatureChecked = true;
        const QString key = QString::fromUtf8(request.header("Api-Key"));
        const QByteArray timestamp = request.header("Api-Timestamp");
        const QByteArray contentHash = request.header("Api-Content-Hash");
        const QByteArray signature = request.header("Api-Signature");
        bool okTime = false;
        // The timestamp is in milliseconds since 1970. With an allowed skew of 300000, one that is
        // more than five minutes off in either direction is refused.
        const qint64 ms = timestamp.toLongLong(&okTime);
        auto it = s.accounts.find(key);
        if (it == s.accounts.end()) record.refusal = QStringLiteral("APIKEY_INVALID");
        else if (!okTime || timestamp.isEmpty()) record.refusal = QStringLiteral("INVALID_TIMESTAMP");
        else if (options_.maxClockSkewMs > 0 &&
                 std::llabs(ms - s.now().toMSecsSinceEpoch()) > options_.maxClockSkewMs)
            record.refusal = QStringLiteral("INVALID_TIMESTAMP");
        else if (!sameText(contentHash, sha512Hex(request.body))) record.refusal = QStringLiteral("INVALID_CONTENT_HASH");
        else {
            // The signed text is the timestamp, the full address, the method and the content hash,
            // joined without separators. Using the hash that was just compared with the body ties
            // the body to the signature.
            const QByteArray preSign = timestamp + url.toUtf8() + method + contentHash;
            if (!sameText(signature, hmacSha512Hex(it->secret.toUtf8(), preSign)))
                record.refusal = QStringLiteral("INVALID_SIGNATURE");
        }
        record.signatureValid = record.refusal.isEmpty();
        // Points into the account map, which is not changed while the lock is held. It must not be
        // kept beyond this call.
        if (record.signatureValid) account = &*it;
    }

    // Traps.
    const Trap* trap = nullptr;
    for (auto& t : s.traps) {
        const QString& p = t.first;
        const bool match = p.endsWith(QLatin1Char('*')) ? path.startsWith(p.chopped(1)) : path == p;
        if (!match || (!t.second.method.isEmpty() && t.second.method != method) || t.second.times == 0) continue;
        // A positive count falls with each match and the trap is passed over at 0; a negative one
        // lasts until the trap is cleared. The count falls whatever the signature check said.
        if (t.second.times > 0) --t.second.times;
        trap = &t.second;
        break;
    }
    // Answered without looking at the signature or touching the accounts, as if something between
    // client and exchange had replied.
    if (trap && (trap->kind == Trap::Kind::Answer || trap->kind == Trap::Kind::HoldUnforwarded)) {
        HttpResponse r;
        r.status = trap->status;
        r.body = trap->body;
        r.dateShiftMs = trap->dateShiftMs;
        if (trap->kind == Trap::Kind::HoldUnforwarded) {
            r.contentType = "text/plain";
            // Shares the current flag, so closeHeldBatch lets go exactly the answers held up to
            // that moment.
            r.heldUntil = s.held;
        }
        return r;
    }
    // The connection is cut before routing, so an order sent with this request was not placed.
    if (trap && trap->kind == Trap::Kind::Drop) {
        HttpResponse r;
        r.dropConnection = true;
        return r;
    }

    HttpResponse response;
    const QString base = options_.basePath;
    if (!path.startsWith(base + QLatin1Char('/'))) {
        response = error(404, QStringLiteral("NOT_FOUND"));
    } else {
        QStringList seg = path.mid(base.size() + 1).split(QLatin1Char('/'));
        // Decoded after splitting, so that an encoded slash stays inside its segment.
        // "/v3/orders/open" with the base "/v3" gives "orders" and "open".
        for (QString& part : seg) part = QUrl::fromPercentEncoding(part.toUtf8());
        const QString first = seg.value(0);
        const bool isPublic = first == QLatin1String("currencies") || first == QLatin1String("markets");
        if (!isPublic && !account) {
            // Names the reason found above; a request without any key gets APIKEY_INVALID.
            response = error(401, record.signatureChecked ? record.refusal : QStringLiteral("APIKEY_INVALID"));
        } else {
            try {
                response = route(request, seg, account);
            } catch (const std::exception& e) {  // amounts out of range and the like
                response = error(400, QStringLiteral("BAD_REQUEST"), QString::fromUtf8(e.what()));
            }
        }
    }

    if (trap) {
        // From here on the request has already been carried out, and only what the client sees of
        // it changes.
        switch (trap->kind) {
        case Trap::Kind::MalformedBody:
            // Cuts a body of 100 bytes down to its first 50, which leaves JSON that does not
            // parse. The Content-Length is computed later from the shortened body, so the HTTP
            // message itself remains valid.
            response.body = response.body.left(std::max<qsizetype>(1, response.body.size() / 2));
            break;
        case Trap::Kind::MissingKey:
            response.body = withoutMember(response.body, trap->key);
            break;
        case Trap::Kind::Delay:
            response.delayMs = trap->delayMs;
            break;
        case Trap::Kind::Hold:
            response.heldUntil = s.held;
            break;
        case Trap::Kind::HoldInTransit:
            response.heldUntil = s.held;
            // Fixes the Date header now, so that the client sees an old date when the answer
            // finally arrives.
            response.madeAt = s.now();
            break;
        case Trap::Kind::StatusAfter:
            response.status = trap->status;
            response.body = trap->body;
            break;
        case Trap::Kind::Rewrite:
            response.body = withMembers(response.body, trap->members);
            break;
        default:
            break;
        }
        // Any trap that gets this far can move the date as well; for ShiftDate, which lands in the
        // default case, it is the entire effect.
        response.dateShiftMs += trap->dateShiftMs;
    }
    return response;
}

HttpResponse Exchange::route(const HttpRequest& request, const QStringList& seg, Account* account) {
    State& s = *state_;
    const QByteArray method = request.method;
    // One reading of the clock for the whole request, so the times within an answer agree.
    const QDateTime now = s.now();
    const QString first = seg.value(0);
    const int n = static_cast<int>(seg.size());
    // seg.value(i) gives an empty text beyond the end, so these tests need no check of the length.
    auto is = [&](int i, const char* text) { return seg.value(i) == QLatin1String(text); };
    auto methodIs = [&](const char* m) { return method == m; };
    const HttpResponse notAllowed = error(405, QStringLiteral("METHOD_NOT_ALLOWED"));

    // ---- public market data ----
    if (first == QLatin1String("currencies") && n == 1) return methodIs("GET") ? answer(200, s.currencies) : notAllowed;
    if (first == QLatin1String("markets")) {
        if (!methodIs("GET")) return notAllowed;
        if (n == 1) return answer(200, s.markets);
        if (n == 2 && is(1, "tickers")) {
            QJsonArray out;
            for (const auto& v : s.tickers) {
                QJsonObject t = v.toObject();
                // A time given in the market data is kept, which allows a test to serve an
                // outdated ticker. Otherwise the ticker counts as just updated; summaries are
                // treated alike.
                if (!t.contains(QStringLiteral("updatedAt"))) t.insert(QStringLiteral("updatedAt"), timeText(now));
                out.append(t);
            }
            return answer(200, out);
        }
        if (n == 2 && is(1, "summaries")) {
            QJsonArray out;
            for (const auto& v : s.summaries) {
                QJsonObject t = v.toObject();
                if (!t.contains(QStringLiteral("updatedAt"))) t.insert(QStringLiteral("updatedAt"), timeText(now));
                out.append(t);
            }
            return answer(200, out);
        }
        const QString symbol = seg.value(1);
        // The lookup ignores letter case. The lists below are asked with the market's own
        // spelling, which is also what the answers show.
        const QJsonObject market = s.market(symbol);
        if (market.isEmpty()) return error(404, QStringLiteral("MARKET_DOES_NOT_EXIST"));
        const QString canonical = market.value(QStringLiteral("symbol")).toString();
        if (n == 3 && is(2, "summary")) {
            const int i = indexBySymbol(s.summaries, canonical);
            // A market without summary data still answers, with its symbol and the time alone.
            QJsonObject o = i < 0 ? QJsonObject{{QStringLiteral("symbol"), canonical}} : s.summaries[i].toObject();
            if (!o.contains(QStringLiteral("updatedAt"))) o.insert(QStringLiteral("updatedAt"), timeText(now));
            return answer(200, o);
        }
        // The path has the form markets/<symbol>/candles/<type>/<interval>/recent. Both types
        // accepted below get the same candles.
        if (n == 6 && is(2, "candles") && is(5, "recent")) {
            const QString type = seg.value(3), interval = seg.value(4);
            if (type != QLatin1String("TRADE") && type != QLatin1String("MIDPOINT"))
                return error(400, QStringLiteral("INVALID_CANDLE_TYPE"));
            const QJsonValue fixed = s.candles.value(canonical).toObject().value(interval);
            // Fixed candles go out as stored and take precedence, even for an interval that the
            // synthetic ones do not know.
            if (fixed.isArray()) return answer(200, fixed.toArray());
            const double last = amountOf(s.ticker(canonical).value(QStringLiteral("lastTradeRate"))).toDouble();
            const int precision = market.value(QStringLiteral("precision")).toInt(8);
            // A ticker added after loading has no anchor; its walk then ends at the current price.
            const double anchor = s.anchors.value(canonical.toUpper(), last);
            const QJsonArray candles = syntheticCandles(canonical, interval, anchor, last, precision, now);
            if (candles.isEmpty()) return error(400, QStringLiteral("INVALID_CANDLE_INTERVAL"));
            return answer(200, candles);
        }
        return error(404, QStringLiteral("NOT_FOUND"));
    }

    Account& a = *account;
    QJsonObject body;
    if (methodIs("POST")) {
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        if (!doc.isObject()) return error(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("body is not a JSON object"));
        body = doc.object();
    }
    // The page size comes as a header. Missing, unreadable or negative values give 100, and 500 is
    // cut to 200.
    const int pageSize = std::clamp(request.header("pageSize").toInt() > 0 ? request.header("pageSize").toInt() : 100, 1, 200);

    // ---- balances ----
    if (first == QLatin1String("balances") && n == 1) {
        if (!methodIs("GET")) return notAllowed;
        QJsonArray out;
        // Lists zero balances too. balanceText is used here so that an amount finer than eight
        // decimals reaches the client undiminished.
        for (auto it = a.balances.cbegin(); it != a.balances.cend(); ++it)
            out.append(QJsonObject{{QStringLiteral("currencySymbol"), it.key()},
                                   {QStringLiteral("total"), balanceText(it->total)},
                                   {QStringLiteral("available"), balanceText(it->available)},
                                   {QStringLiteral("updatedAt"), timeText(now)}});
        return answer(200, out);
    }

    // ---- deposit addresses ----
    if (first == QLatin1String("addresses") && n == 1) {
        if (methodIs("GET")) {
            return answer(200, toJsonArray(a.addresses, addressJson));
        }
        if (!methodIs("POST")) return notAllowed;
        const QString symbol = member(body, QStringLiteral("currencySymbol")).toUpper();
        const QJsonObject currency = s.currency(symbol);
        if (currency.isEmpty()) return error(400, QStringLiteral("CURRENCY_DOES_NOT_EXIST"));
        if (currency.value(QStringLiteral("status")).toString().toUpper() != QLatin1String("ONLINE"))
            return error(400, QStringLiteral("CURRENCY_OFFLINE"));
        // A client can have one address per currency; asking again is a conflict and does not
        // return the existing one.
        for (const Address& ad : a.addresses)
            if (ad.currency.compare(symbol, Qt::CaseInsensitive) == 0)
                return error(409, QStringLiteral("CRYPTO_ADDRESS_ALREADY_EXISTS"));
        // Derived from the secret and the symbol, so the same account gets the same address after
        // every start. The address is "sbx1" followed by 38 hex digits, 42 characters in all.
        const QByteArray digest = sha512Hex(a.secret.toUtf8() + '/' + symbol.toUtf8());
        Address ad{symbol, QStringLiteral("sbx1") + QString::fromLatin1(digest.left(38)), QString(),
                   QStringLiteral("PROVISIONED")};
        // Coin types with "MEMO" in their name need a tag beside the address. It comes from eight
        // further digits of the hash, reduced to at most nine decimal digits, and is stable for
        // the same reason.
        if (currency.value(QStringLiteral("coinType")).toString().toUpper().contains(QLatin1String("MEMO")))
            ad.tag = QString::number(digest.mid(40, 8).toULongLong(nullptr, 16) % 1000000000ULL);
        a.addresses.append(ad);
        return answer(201, addressJson(ad));
    }

    // ---- deposits ----
    if (first == QLatin1String("deposits") && n == 2 && (is(1, "open") || is(1, "closed"))) {
        if (!methodIs("GET")) return notAllowed;
        const bool open = is(1, "open");
        QJsonArray out;
        for (const Deposit& d : a.deposits) {
            // Leaves out what belongs to the other list: completed deposits when the open ones are
            // asked for, and pending ones when the closed ones are.
            if ((d.status == QLatin1String("COMPLETED")) == open) continue;
            // Only the closed list is cut to the page size. As the newest come first, it is the
            // oldest that are missing.
            if (!open && out.size() >= pageSize) break;
            out.append(depositJson(d));
        }
        return answer(200, out);
    }

    // ---- withdrawals ----
    if (first == QLatin1String("withdrawals") && n == 2 && (is(1, "open") || is(1, "closed"))) {
        if (!methodIs("GET")) return notAllowed;
        const bool open = is(1, "open");
        QJsonArray out;
        for (const Withdrawal& w : a.withdrawals) {
            // A cancelled withdrawal counts as closed here, the same as a completed one.
            if (isOpenWithdrawal(w.status) != open) continue;
            if (!open && out.size() >= pageSize) break;
            out.append(withdrawalJson(w));
        }
        return answer(200, out);
    }
    if (first == QLatin1String("withdrawals") && n == 1) {
        if (!methodIs("POST")) return notAllowed;
        const QString symbol = member(body, QStringLiteral("currencySymbol")).toUpper();
        const QJsonObject currency = s.currency(symbol);
        if (currency.isEmpty()) return error(400, QStringLiteral("CURRENCY_DOES_NOT_EXIST"));
        if (currency.value(QStringLiteral("status")).toString().toUpper() != QLatin1String("ONLINE"))
            return error(400, QStringLiteral("CURRENCY_OFFLINE"));
        const auto quantity = positiveAmount(member(body, QStringLiteral("quantity")));
        if (!quantity) return error(400, QStringLiteral("INVALID_QUANTITY"));
        Withdrawal w;
        w.address = member(body, QStringLiteral("cryptoAddress"));
        w.fundsTransferMethodId = member(body, QStringLiteral("fundsTransferMethodId"));
        // One of the two destinations is enough: an address, or the id of a funds transfer method.
        if (w.address.isEmpty() && w.fundsTransferMethodId.isEmpty())
            return error(400, QStringLiteral("CRYPTO_ADDRESS_MISSING"));
        Balance& b = s.balance(a, symbol);
        if (b.available < *quantity) return error(400, QStringLiteral("INSUFFICIENT_FUNDS"));
        // The amount leaves both figures at once, before the withdrawal is completed. Withdrawing
        // 0.4 of 1 leaves 0.6; the fee is reported in txCost but not debited on top.
        b.available -= *quantity;
        b.total -= *quantity;
        w.id = s.newId();
        w.currency = symbol;
        w.quantity = *quantity;
        w.tag = member(body, QStringLiteral("cryptoAddressTag"));
        w.clientWithdrawalId = member(body, QStringLiteral("clientWithdrawalId"));
        w.txCost = amountOf(currency.value(QStringLiteral("txFee")));
        // Counts as open until finishWithdrawal completes or cancels it.
        w.status = QStringLiteral("REQUESTED");
        w.createdAt = now;
        a.withdrawals.prepend(w);
        return answer(201, withdrawalJson(w));
    }

    // ---- orders ----
    if (first == QLatin1String("orders")) {
        // "open" and "closed" must be tested before the branches for a single order, which would
        // take the word for an order id.
        if (n == 2 && is(1, "open")) {
            if (methodIs("GET")) return answer(200, toJsonArray(a.open, orderJson));
            if (!methodIs("DELETE")) return notAllowed;
            QJsonArray out;
            // Cancels from the oldest on and puts each at the front of the closed list, so the one
            // created last ends up first there.
            while (!a.open.isEmpty()) {
                Order o = a.open.takeFirst();
                release(a, o, now);
                a.closed.prepend(o);
                out.append(QJsonObject{{QStringLiteral("id"), o.id},
                                       {QStringLiteral("statusCode"), QStringLiteral("SUCCESS")},
                                       {QStringLiteral("result"), orderJson(o)}});
            }
            return answer(200, out);
        }
        if (n == 2 && is(1, "closed")) {
            if (!methodIs("GET")) return notAllowed;
            // Dates and page tokens are read from headers. A date that is missing or cannot be
            // read sets no bound.
            const QDateTime from = parseTime(QString::fromUtf8(request.header("startDate")));
            const QDateTime to = parseTime(QString::fromUtf8(request.header("endDate")));
            const QString after = QString::fromUtf8(request.header("nextPageToken"));
            const QString before = QString::fromUtf8(request.header("previousPageToken"));
            // Page tokens are order ids; any other value (such as "0") is no token.
            auto indexOf = [&](const QString& id) {
                for (int i = 0; i < a.closed.size(); ++i)
                    if (a.closed[i].id == id) return i;
                return -1;
            };
            // The list runs from new to old. With orders E, D, C, B, A the nextPageToken C selects
            // B and A, and the previousPageToken C selects E and D. If both are known, the next
            // token wins.
            int begin = 0, end = static_cast<int>(a.closed.size());
            if (const int i = indexOf(after); i >= 0) begin = i + 1;
            else if (const int j = indexOf(before); j >= 0) end = j;
            // Pointers into the closed list, good only because nothing changes that list before
            // the answer is built.
            QList<const Order*> picked;
            for (int i = begin; i < end; ++i) {
                const Order& o = a.closed[i];
                // Both bounds are inclusive. Filtering comes before paging, so a page can be full
                // although many orders fall outside the dates.
                if (from.isValid() && o.closedAt < from) continue;
                if (to.isValid() && o.closedAt > to) continue;
                picked.append(&o);
            }
            // A page before a token takes the orders nearest to it.
            if (indexOf(after) < 0 && indexOf(before) >= 0 && picked.size() > pageSize)
                picked = picked.mid(picked.size() - pageSize);
            QJsonArray out;
            for (const Order* o : picked) {
                if (out.size() >= pageSize) break;
                out.append(orderJson(*o));
            }
            return answer(200, out);
        }
        if (n == 2 && methodIs("GET")) {  // one order by its id
            const QString id = seg.value(1);
            // Looks through the open orders first, then the closed ones, so a client can follow an
            // order by its id after it has been filled or cancelled.
            for (const QList<Order>* list : {&a.open, &a.closed})
                for (const Order& o : *list)
                    if (o.id == id) return answer(200, orderJson(o));
            return error(404, QStringLiteral("ORDER_DOES_NOT_EXIST"));
        }
        if (n == 2 && methodIs("DELETE")) {
            const QString id = seg.value(1);
            for (int i = 0; i < a.open.size(); ++i) {
                if (a.open[i].id != id) continue;
                // Taken out of the open list before release changes it, then stored as the newest
                // closed order.
                Order o = a.open.takeAt(i);
                release(a, o, now);
                a.closed.prepend(o);
                return answer(200, orderJson(o));
            }
            // Tells an order that is already closed (409) from one that never existed (404), so a
            // client can notice that a fill came before its cancellation.
            for (const Order& o : a.closed)
                if (o.id == id) return error(409, QStringLiteral("ORDER_NOT_OPEN"));
            return error(404, QStringLiteral("ORDER_DOES_NOT_EXIST"));
        }
        if (n == 1) {
            if (!methodIs("POST")) return notAllowed;
            return placeOrder(a, body);
        }
        return error(404, QStringLiteral("NOT_FOUND"));
    }

    // ---- account ----
    if (first == QLatin1String("account")) {
        if (!methodIs("GET")) return notAllowed;
        // Both ids are cut from a hash of the secret, so they stay the same across restarts. One
        // id needs 32 hex digits, the 16 bytes of a UUID: the first from offset 0, the second from
        // offset 32.
        const QByteArray digest = sha512Hex(a.secret.toUtf8());
        auto uuidFrom = [&](int offset) {
            return QUuid::fromRfc4122(QByteArray::fromHex(digest.mid(offset, 32))).toString(QUuid::WithoutBraces);
        };
        if (n == 1)
            return answer(200, QJsonObject{{QStringLiteral("subaccountId"), uuidFrom(0)},
                                           {QStringLiteral("accountId"), uuidFrom(32)},
                                           {QStringLiteral("actionsNeeded"), QJsonArray()}});
        if (n == 2 && is(1, "volume")) {
            // Adds up the proceeds of orders closed in the last 30 days, or 2,592,000 seconds. The
            // amounts are summed as they are, without converting between quote currencies.
            Decimal volume;
            for (const Order& o : a.closed)
                if (o.closedAt.isValid() && o.closedAt.secsTo(now) <= 30 * 86400) volume += o.proceeds;
            return answer(200, QJsonObject{{QStringLiteral("updated"), timeText(now)},
                                           {QStringLiteral("volume30days"), amountText(volume)}});
        }
    }
    return error(404, QStringLiteral("NOT_FOUND"));
}

HttpResponse Exchange::placeOrder(Account& a, const QJsonObject& body) {
    // Checks the request in full before it changes the account. An accepted order then ends in one
    // of three ways: filled at once, closed unfilled, or resting with its cost reserved.
    State& s = *state_;
    const QDateTime now = s.now();
    const QJsonObject market = s.market(member(body, QStringLiteral("marketSymbol")));
    if (market.isEmpty()) return error(400, QStringLiteral("MARKET_DOES_NOT_EXIST"));
    if (market.value(QStringLiteral("status")).toString().toUpper() != QLatin1String("ONLINE"))
        return error(400, QStringLiteral("MARKET_OFFLINE"));
    Order o;
    o.market = market.value(QStringLiteral("symbol")).toString();
    o.direction = member(body, QStringLiteral("direction"));
    o.type = member(body, QStringLiteral("type"));
    o.timeInForce = member(body, QStringLiteral("timeInForce"));
    if (o.direction != QLatin1String("BUY") && o.direction != QLatin1String("SELL"))
        return error(400, QStringLiteral("DIRECTION_INVALID"));
    const bool isLimit = o.type == QLatin1String("LIMIT");
    if (!isLimit && o.type != QLatin1String("MARKET")) return error(400, QStringLiteral("ORDERTYPE_INVALID"));
    const QString quantityText = member(body, QStringLiteral("quantity"));
    // Text such as "1e-3" is refused here although it denotes a valid amount.
    const auto quantity = plainDecimal(quantityText) ? positiveAmount(quantityText) : std::nullopt;
    if (!quantity) return error(400, QStringLiteral("INVALID_QUANTITY"));
    // The exchange trades in eight decimals: a finer quantity is filled as
    // far as they go, and its answer says so.
    o.quantity = quantity->truncateTo(8);
    // A positive quantity can become zero by the cut: 0.000000001 has nothing left in eight
    // decimals.
    if (o.quantity.isZero()) return error(400, QStringLiteral("INVALID_QUANTITY"));
    // A market without "minTradeSize" gives zero and thus has no minimum.
    const Decimal minTrade = amountOf(market.value(QStringLiteral("minTradeSize")));
    if (o.quantity < minTrade) return error(400, QStringLiteral("MIN_TRADE_REQUIREMENT_NOT_MET"));
    // A market order has no price at which it could wait, so GOOD_TIL_CANCELLED is open to limit
    // orders only.
    const QStringList allowed = isLimit ? QStringList{QStringLiteral("GOOD_TIL_CANCELLED"), QStringLiteral("IMMEDIATE_OR_CANCEL"),
                                                      QStringLiteral("FILL_OR_KILL")}
                                        : QStringList{QStringLiteral("IMMEDIATE_OR_CANCEL"), QStringLiteral("FILL_OR_KILL")};
    if (!allowed.contains(o.timeInForce)) return error(400, QStringLiteral("TIMEINFORCE_INVALID"));
    if (isLimit) {
        const QString limitText = member(body, QStringLiteral("limit"));
        const auto limit = plainDecimal(limitText) ? positiveAmount(limitText) : std::nullopt;
        if (!limit) return error(400, QStringLiteral("INVALID_LIMIT"));
        o.limit = *limit;
    }
    const bool buy = o.direction == QLatin1String("BUY");
    const QJsonObject ticker = s.ticker(o.market);
    const Decimal bid = amountOf(ticker.value(QStringLiteral("bidRate")));
    const Decimal ask = amountOf(ticker.value(QStringLiteral("askRate")));
    // A buyer pays the ask and a seller gets the bid. A missing ticker or price is zero, which
    // counts as no price below.
    const Decimal price = buy ? ask : bid;
    o.id = s.newId();
    o.createdAt = o.updatedAt = now;

    const bool priced = !price.isZero();
    // A buy limit of 105 crosses an ask of 100 and one of 95 does not; a sale is the mirror image.
    // A crossing order is filled at the ticker's price, so the first buyer pays 100 and not 105.
    const bool crosses = priced && (!isLimit || (buy ? *o.limit >= price : *o.limit <= price));
    if (crosses) {
        // A refused settlement ends here, and the order is recorded nowhere.
        if (!settle(a, o, price, s.commissionRate, market, now)) return error(400, QStringLiteral("INSUFFICIENT_FUNDS"));
        a.closed.prepend(o);
        return answer(201, orderJson(o));
    }
    // A market order gets this far only when there is no price for its side.
    if (!isLimit) return error(400, QStringLiteral("NO_LIQUIDITY"));
    // A limit order that does not cross the book.
    const QString base = market.value(QStringLiteral("baseCurrencySymbol")).toString().toUpper();
    const QString quote = market.value(QStringLiteral("quoteCurrencySymbol")).toString().toUpper();
    const Decimal cost = (o.quantity * *o.limit).roundTo(8);
    // What the order would cost at its limit. Buying 2 at 95 with a rate of 0.0025 needs 190 plus
    // 0.475, so 190.475 of the quote currency; a sale needs just the quantity of the base
    // currency. settle rounds the same way, so a fill at the limit uses up the reservation
    // exactly.
    const Decimal need = buy ? cost + (cost * s.commissionRate).roundTo(8) : o.quantity;
    Balance& held = a.balances[buy ? quote : base];
    if (held.available < need) return error(400, QStringLiteral("INSUFFICIENT_FUNDS"));
    // An order that may not wait is accepted with status 201 and a fill of zero. The funds are
    // checked before that, so it needs cover all the same.
    if (o.timeInForce != QLatin1String("GOOD_TIL_CANCELLED")) {  // nothing to fill now: closed unfilled
        o.status = QStringLiteral("CLOSED");
        o.closedAt = now;
        a.closed.prepend(o);
        return answer(201, orderJson(o));
    }
    // Only the available part falls; the total still contains the money until the order is filled.
    // release or settle gives the reservation back.
    held.available -= need;
    o.reservedCurrency = buy ? quote : base;
    o.reserved = need;
    o.status = QStringLiteral("OPEN");
    // Appended, not prepended: open orders are kept oldest first.
    a.open.append(o);
    return answer(201, orderJson(o));
}

// ---------------------------------------------------------------------------
// Control paths (stand-alone program; unsigned, loopback only)

HttpResponse Exchange::handleControl(const HttpRequest& request, const QString& path) {
    const QString what = path.mid(QStringLiteral("/_sandbox/").size());
    // A body that is missing or not a JSON object reads as an empty one. Each branch then sees its
    // members as not given and uses defaults or answers 400.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QByteArray method = request.method;
    if (what == QLatin1String("reset") && method == "POST") {
        reset();
        return answer(200, QJsonObject{{QStringLiteral("result"), QStringLiteral("reset")}});
    }
    if (what == QLatin1String("state") && method == "GET") return answer(200, snapshot());
    if (what == QLatin1String("accounts") && method == "POST") {
        const QString key = body.value(QStringLiteral("key")).toString();
        const QString secret = body.value(QStringLiteral("secret")).toString();
        if (key.isEmpty() || secret.isEmpty()) return error(400, QStringLiteral("KEY_AND_SECRET_REQUIRED"));
        QMap<QString, QString> balances;
        const QJsonObject b = body.value(QStringLiteral("balances")).toObject();
        for (auto it = b.begin(); it != b.end(); ++it) balances.insert(it.key(), it.value().toString());
        // Posting a key again starts that account afresh, because addAccount replaces it.
        addAccount(key, secret, balances);
        return answer(201, QJsonObject{{QStringLiteral("key"), key}});
    }
    if (what == QLatin1String("traps") && method == "DELETE") {
        clearTraps();
        return answer(200, QJsonObject{});
    }
    if (what == QLatin1String("traps") && method == "POST") {
        // Kinds that hold an answer are not offered here and end in UNKNOWN_TRAP_KIND; they are
        // set by calling setTrap directly.
        const QString kind = body.value(QStringLiteral("kind")).toString();
        Trap t;
        if (kind == QLatin1String("answer"))
            t = Trap::answer(body.value(QStringLiteral("status")).toInt(500),
                             body.value(QStringLiteral("body")).toString(QStringLiteral(R"({"code":"SANDBOX_TRAP"})")).toUtf8());
        else if (kind == QLatin1String("malformed")) t = Trap::malformedBody();
        else if (kind == QLatin1String("missingKey")) t = Trap::missingKey(body.value(QStringLiteral("key")).toString());
        else if (kind == QLatin1String("delay")) t = Trap::delay(body.value(QStringLiteral("delayMs")).toInt(1000));
        else if (kind == QLatin1String("drop")) t = Trap::drop();
        else if (kind == QLatin1String("statusAfter"))
            t = Trap::statusAfter(body.value(QStringLiteral("status")).toInt(500),
                                  body.value(QStringLiteral("body")).toString(QStringLiteral(R"({"code":"SANDBOX_TRAP"})")).toUtf8());
        else if (kind == QLatin1String("rewrite")) t = Trap::rewrite(body.value(QStringLiteral("members")).toObject());
        else if (kind == QLatin1String("shiftDate")) t = Trap::shiftDate(0);
        else return error(400, QStringLiteral("UNKNOWN_TRAP_KIND"));
        // Applies to each kind, which is why shiftDate is created with 0 above and receives its
        // shift here.
        t.dateShiftMs = qint64(body.value(QStringLiteral("dateShiftMs")).toDouble(0));
        t.method = body.value(QStringLiteral("method")).toString().toUtf8();
        // Without "times" the trap stays in force until it is cleared or replaced; a given number
        // limits how often it applies.
        t.times = body.value(QStringLiteral("times")).toInt(-1);
        const QString trapPath = body.value(QStringLiteral("path")).toString();
        // Request paths start with a slash, so a trap path without one could not match.
        if (!trapPath.startsWith(QLatin1Char('/'))) return error(400, QStringLiteral("PATH_REQUIRED"));
        setTrap(trapPath, t);
        return answer(201, QJsonObject{{QStringLiteral("path"), trapPath}});
    }
    if (what == QLatin1String("requests") && method == "GET") {
        QJsonArray out;
        // requests() returns a copy made under the lock, so new requests may arrive while the list
        // is written out.
        for (const RecordedRequest& r : requests()) {
            QJsonArray headers;
            for (const auto& h : r.headers)
                headers.append(QJsonArray{QString::fromUtf8(h.first), QString::fromUtf8(h.second)});
            out.append(QJsonObject{{QStringLiteral("method"), QString::fromUtf8(r.method)},
                                   {QStringLiteral("url"), r.url},
                                   {QStringLiteral("headers"), headers},
                                   {QStringLiteral("body"), QString::fromUtf8(r.body)},
                                   {QStringLiteral("signatureChecked"), r.signatureChecked},
                                   {QStringLiteral("signatureValid"), r.signatureValid},
                                   {QStringLiteral("refusal"), r.refusal},
                                   {QStringLiteral("status"), r.status}});
        }
        return answer(200, out);
    }
    if (what == QLatin1String("requests") && method == "DELETE") {
        clearRequests();
        return answer(200, QJsonObject{});
    }
    if (what == QLatin1String("tickers") && method == "POST") {
        // All three prices have to be JSON strings; a number reads as an empty text and is not
        // accepted as a price.
        const auto last = Decimal::parse(body.value(QStringLiteral("last")).toString());
        const auto bid = Decimal::parse(body.value(QStringLiteral("bid")).toString());
        const auto ask = Decimal::parse(body.value(QStringLiteral("ask")).toString());
        const QString symbol = body.value(QStringLiteral("symbol")).toString();
        if (symbol.isEmpty() || !last || !bid || !ask) return error(400, QStringLiteral("SYMBOL_LAST_BID_ASK_REQUIRED"));
        setTicker(symbol, *last, *bid, *ask);
        return answer(200, QJsonObject{});
    }
    if (what == QLatin1String("candles") && method == "POST") {
        const QString symbol = body.value(QStringLiteral("symbol")).toString();
        const QString interval = body.value(QStringLiteral("interval")).toString();
        const QJsonValue list = body.value(QStringLiteral("candles"));
        if (symbol.isEmpty() || interval.isEmpty() || !list.isArray())
            return error(400, QStringLiteral("SYMBOL_INTERVAL_CANDLES_REQUIRED"));
        if (!setCandles(symbol, interval, list.toArray())) return error(404, QStringLiteral("MARKET_DOES_NOT_EXIST"));
        return answer(200, QJsonObject{});
    }
    if (what == QLatin1String("deposits") && method == "POST") {
        const auto quantity = Decimal::parse(body.value(QStringLiteral("quantity")).toString());
        if (!quantity) return error(400, QStringLiteral("INVALID_QUANTITY"));
        const QString id = addDeposit(body.value(QStringLiteral("key")).toString(),
                                      body.value(QStringLiteral("currencySymbol")).toString(), *quantity,
                                      body.value(QStringLiteral("completed")).toBool(true));
        // addDeposit returns no id only when the key is unknown.
        if (id.isEmpty()) return error(404, QStringLiteral("ACCOUNT_DOES_NOT_EXIST"));
        return answer(201, QJsonObject{{QStringLiteral("id"), id}});
    }
    return error(404, QStringLiteral("NOT_FOUND"));
}

// ---------------------------------------------------------------------------
// HTTPS/1.1 server

class Server::Listener : public QTcpServer {
public:
    explicit Listener(Server* owner) : QTcpServer(owner), owner_(owner) {}
    QSslConfiguration tls;
    bool useTls = true;

protected:
    // QTcpServer would create a plain QTcpSocket. Overriding this gives each connection a
    // QSslSocket, which also carries plain HTTP as long as encryption is not started.
    void incomingConnection(qintptr descriptor) override {
        // The server and not the listener is the parent, because stop() looks for open connections
        // among the server's direct children.
        auto* socket = new QSslSocket(owner_);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The handlers are connected before the handshake begins, so that none of its signals is
        // missed.
        owner_->onConnection(socket);
        if (useTls) {
            socket->setSslConfiguration(tls);
            socket->startServerEncryption();
        }
    }

private:
    Server* owner_;
};

// The state of one client between arrivals of data. The readyRead handler of the socket owns it,
// so it lives as long as the socket does.
struct Server::Connection {
    QPointer<QSslSocket> socket;
    // Bytes received but not yet consumed: part of a request, or several requests sent in a row.
    QByteArray buffer;
    // While set, process leaves further requests in the buffer, so answers go out in the order of
    // their requests.
    bool waiting = false;    // a delayed answer is pending
    bool continued = false;  // "100 Continue" sent for the current request
};

Server::Server(Exchange& exchange, QObject* parent) : QObject(parent), exchange_(exchange) {}

Server::~Server() { stop(); }

// Returns an empty text on success and the reason otherwise. A running server is stopped first,
// which closes its connections, so start can be called again with another port or certificate.
QString Server::start(const QByteArray& certPem, const QByteArray& keyPem, quint16 port) {
    stop();
    listener_ = new Listener(this);
    if (!certPem.isEmpty()) {
        if (!QSslSocket::supportsSsl()) return QStringLiteral("TLS is not available in this Qt installation");
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certPem, QSsl::Pem);
        if (chain.isEmpty()) return QStringLiteral("the server certificate cannot be read");
        // QSslKey has to be told the algorithm, so the PEM text is tried as an elliptic curve key
        // and then as RSA.
        QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
        if (key.isNull()) key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
        if (key.isNull()) return QStringLiteral("the private key cannot be read");
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        // Clients identify themselves by the signature of each request, so no certificate is asked
        // of them.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        listener_->tls = tls;
        listener_->useTls = true;
    } else {
        listener_->useTls = false;
    }
    // Bound to the loopback address, which other machines cannot reach. Port 0 lets the system
    // choose; port() then tells the number.
    if (!listener_->listen(QHostAddress::LocalHost, port)) {
        // Copied before the listener that holds it is deleted.
        const QString e = listener_->errorString();
        delete listener_;
        listener_ = nullptr;
        return QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(e);
    }
    return {};
}

void Server::stop() {
    if (listener_) {
        // The listener goes first, so that no new connection can appear while the existing ones
        // are being closed.
        listener_->close();
        delete listener_;
        listener_ = nullptr;
    }
    const auto sockets = findChildren<QSslSocket*>(Qt::FindDirectChildrenOnly);
    for (QSslSocket* s : sockets) {
        // abort() drops the connection without sending what is still buffered. Deleting the socket
        // also ends its timers, so a held or delayed answer is not sent after the stop.
        s->abort();
        delete s;
    }
}

quint16 Server::port() const { return listener_ ? listener_->serverPort() : 0; }

void Server::onConnection(QSslSocket* socket) {
    // Captured as a shared pointer by the readyRead handler, which keeps it alive. The timers in
    // process use a plain pointer and rely on the socket, and with it this handler, still
    // existing.
    auto c = std::make_shared<Connection>();
    c->socket = socket;
    connect(socket, &QSslSocket::readyRead, socket, [this, c] {
        if (!c->socket) return;
        // Data can arrive in pieces of any size, so it is collected here and process decides
        // whether a request is complete.
        c->buffer += c->socket->readAll();
        process(c.get());
    });
    // Deleted through the event loop, because the signal may come while code of this very socket
    // is still running.
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::errorOccurred, socket, [socket](QAbstractSocket::SocketError) {
        // After a failure that leaves the socket unconnected it is removed here; while still
        // connected it stays, and `disconnected` cleans up later.
        if (socket->state() != QAbstractSocket::ConnectedState) socket->deleteLater();
    });
    connect(socket, &QSslSocket::sslErrors, socket, [](const QList<QSslError>&) {});
}

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    // A trap may use any number as status; the phrase is only for readers, and a neutral word
    // keeps the status line complete.
    default: return "Status";
    }
}

// The Date header's value: the time in whole seconds, as every HTTP server sends it.
QByteArray httpDate(const QDateTime& t) {
    // The C locale keeps the names of days and months English on any system, as HTTP demands:
    // "Tue, 01 Dec 2026 10:00:00 GMT".
    return QLocale::c().toString(t.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

// `date`: when the answer goes out, on the exchange's clock (see dateOf).
QByteArray responseBytes(const HttpResponse& r, bool keepAlive, const QDateTime& date) {
    // The length is taken from the body as it is now, after traps have changed it, so a client
    // knows where the answer ends even on a connection that stays open.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    if (!r.dateDropped) out += "Date: " + httpDate(date) + "\r\n";
    if (!r.body.isEmpty() || r.status != 204) out += "Content-Type: " + r.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    out += r.body;
    return out;
}

// An answer's Date header: when it was made (held on its way) or goes out
// (`now`), moved as an intermediary moves it.
QDateTime dateOf(const HttpResponse& r, const QDateTime& now) {
    // The order matters for held answers: madeAt, if set, replaces the time of sending, and the
    // shift is then added to whichever was chosen.
    return (r.madeAt.isValid() ? r.madeAt : now).addMSecs(r.dateShiftMs);
}

// 65,536 bytes for the request line and headers, and 8,388,608 for a body. They bound what one
// connection can make the server keep in memory while it waits for the rest.
constexpr qsizetype MaxHead = 64 * 1024;
constexpr qsizetype MaxBody = 8 * 1024 * 1024;

}  // namespace

void Server::process(Connection* c) {
    // Handles every complete request in the buffer, one per round, and returns when data is
    // missing, an answer is pending or the connection is to close. It is called again by new data
    // and by the timers below.
    while (c->socket && !c->waiting) {
        QSslSocket* socket = c->socket;
        const qsizetype headEnd = c->buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            // Only tested while the end of the headers has not arrived; until then a client could
            // go on sending without limit.
            if (c->buffer.size() > MaxHead) {
                socket->write(responseBytes(error(431, QStringLiteral("HEADERS_TOO_LARGE")), false, exchange_.now()));
                socket->disconnectFromHost();
                c->buffer.clear();
            }
            return;
        }
        const QList<QByteArray> lines = c->buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // Answers and then closes the connection. After a malformed request it is unknown where
        // the next one would begin, so the rest of the buffer is thrown away.
        auto fail = [&](int status, const char* code) {
            socket->write(responseBytes(error(status, QString::fromLatin1(code)), false, exchange_.now()));
            socket->disconnectFromHost();
            c->buffer.clear();
        };
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) return fail(400, "BAD_REQUEST_LINE");
        HttpRequest request;
        request.method = requestLine[0];
        request.target = requestLine[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // The head was split at line feeds, so each line may still end in a carriage return.
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            // Refuses lines without a colon and those with nothing in front of it.
            if (colon <= 0) return fail(400, "BAD_HEADER");
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        // With chunks the end of the body could not be found by the length alone, and its bytes
        // would be read as the next request.
        if (request.hasHeader("Transfer-Encoding")) return fail(501, "CHUNKED_NOT_SUPPORTED");
        qsizetype length = 0;
        if (request.hasHeader("Content-Length")) {
            bool ok = false;
            length = request.header("Content-Length").toLongLong(&ok);
            if (!ok || length < 0) return fail(400, "BAD_CONTENT_LENGTH");
            // Decided from the announced length, before the body has been received.
            if (length > MaxBody) return fail(413, "BODY_TOO_LARGE");
        }
        // The 4 stands for the blank line that ends the headers. With headers of 200 bytes and a
        // body of 50 the request takes 254.
        const qsizetype total = headEnd + 4 + length;
        if (c->buffer.size() < total) {
            // The client waits for permission before it sends the body. The flag matters because
            // the headers are parsed anew each time more data arrives, and the permission must be
            // sent once.
            if (!c->continued && request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0) {
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                c->continued = true;
            }
            return;
        }
        request.body = c->buffer.mid(headEnd + 4, length);
        // Removes just this request; bytes behind it already belong to the next one and are
        // handled in the next round.
        c->buffer.remove(0, total);
        c->continued = false;

        const QByteArray connectionHeader = request.header("Connection").toLower();
        // HTTP/1.1 keeps the connection unless the client says "close"; HTTP/1.0 closes it unless
        // the client asks for "keep-alive".
        const bool keepAlive = requestLine[2] == "HTTP/1.1" ? connectionHeader != "close" : connectionHeader == "keep-alive";
        // The scheme becomes part of the signed address, so it has to be the one the client used.
        const HttpResponse response = exchange_.handle(request, listener_ && listener_->useTls ? "https" : "http");
        if (response.dropConnection) {
            // The client sees the connection end without an answer, which is what a Drop trap is
            // for.
            socket->abort();
            return;
        }
        if (response.heldUntil) {
            // Looked at every few milliseconds on the server's thread until
            // the test lets it go (or the connection closes).
            c->waiting = true;
            // A child of the socket: when the connection goes away the timer goes with it and
            // cannot touch the connection state afterwards.
            auto* poll = new QTimer(socket);
            poll->setInterval(5);
            QObject::connect(poll, &QTimer::timeout, socket, [this, c, poll, response, keepAlive] {
                if (!response.heldUntil->load()) return;
                poll->stop();
                // Not deleted directly, because this code runs inside the timer's own signal.
                poll->deleteLater();
                c->waiting = false;
                if (!c->socket) return;
                // The clock is read at this point, so a held answer is dated when it leaves,
                // unless it carries madeAt.
                c->socket->write(responseBytes(response, keepAlive, dateOf(response, exchange_.now())));
                // On a connection that stays open, process is called again for requests that came
                // in during the wait; no new data may arrive to start it.
                if (!keepAlive) c->socket->disconnectFromHost();
                else process(c);
            });
            poll->start();
            return;
        }
        if (response.delayMs > 0) {
            c->waiting = true;
            // A single timer in place of a blocking wait, so other connections are served during
            // the delay. With the socket as its context the call is dropped if the connection
            // closes first.
            QTimer::singleShot(response.delayMs, socket, [this, c, response, keepAlive] {
                c->waiting = false;
                if (!c->socket) return;
                c->socket->write(responseBytes(response, keepAlive, dateOf(response, exchange_.now())));
                if (!keepAlive) c->socket->disconnectFromHost();
                else process(c);
            });
            return;
        }
        socket->write(responseBytes(response, keepAlive, dateOf(response, exchange_.now())));
        // Without keep-alive the loop must end here, even if more bytes are buffered.
        // disconnectFromHost sends what has been written before it closes.
        if (!keepAlive) {
            socket->disconnectFromHost();
            return;
        }
    }
}

}  // namespace sandbox
