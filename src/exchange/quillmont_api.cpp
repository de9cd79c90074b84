/*
 * Performs the calls to the exchange and turns its JSON answers into the client's records. Plain
 * reads run through readList or readRecord, which check the connection, execute the request and
 * hand the elements to a small filling function. The outcome of a call is left in status_,
 * errorCode_, httpStatus_ and error_, which online() resets, so they have to be looked at before
 * the next call. Placing an order and looking one up also share the known orders and the exchange
 * clock in the caches; these decide whether an order named in an answer can be the one just sent,
 * and the clock has to be consulted before the answer's own times are added to it.
 */
#include "exchange/quillmont_api.h"
#include "platform/window_thread.h"

#include "core/keys.h"
#include "exchange/exchange_caches.h"
#include "exchange/exchange_json.h"
#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/seams.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QThread>
#include <QUrl>

#include <algorithm>

using exchange::BodyMembers;
using exchange::CallStatus;
using exchange::Element;
using exchange::HttpRequest;

namespace exchange {

namespace {
QString cfg(const QString& name) {
    return platform::Config::current().text(QStringLiteral("exchange/") + name, QString());
}
// The exchange's own entry goes first and the shared one is the fallback: for "memo" that is
// exchange/marker_memo, then markers/memo. The presence of the own entry decides, not its content,
// so an own entry that is present but empty still hides the shared one.
QString marker(const QString& name) {
    const auto& c = platform::Config::current();
    const QString own = QStringLiteral("exchange/marker_") + name;
    if (c.has(own)) return c.text(own);
    return c.text(QStringLiteral("markers/") + name, QString());
}
}

Endpoints EndpointsFromConfig() {
    Endpoints e;
    e.orders = cfg(QStringLiteral("orders"));
    // Used as a prefix: the order's ID is appended directly, with no separator put in between, so
    // the configured text has to end with its own. The same holds for marketPrefix.
    e.orderCancelPrefix = cfg(QStringLiteral("order_cancel"));
    e.openOrders = cfg(QStringLiteral("open_orders"));
    e.closedOrders = cfg(QStringLiteral("closed_orders"));
    e.markets = cfg(QStringLiteral("markets"));
    e.marketPrefix = cfg(QStringLiteral("market_prefix"));
    e.tickers = cfg(QStringLiteral("tickers"));
    e.marketSummaries = cfg(QStringLiteral("market_summaries"));
    e.currencies = cfg(QStringLiteral("currencies"));
    e.account = cfg(QStringLiteral("account"));
    e.accountVolume = cfg(QStringLiteral("account_volume"));
    e.balances = cfg(QStringLiteral("balances"));
    e.addresses = cfg(QStringLiteral("addresses"));
    e.withdrawals = cfg(QStringLiteral("withdrawals"));
    e.openWithdrawals = cfg(QStringLiteral("open_withdrawals"));
    e.closedWithdrawals = cfg(QStringLiteral("closed_withdrawals"));
    e.openDeposits = cfg(QStringLiteral("open_deposits"));
    e.closedDeposits = cfg(QStringLiteral("closed_deposits"));
    return e;
}

RShortCuts MarkersFromConfig() {
    RShortCuts m;
    m.Memo = marker(QStringLiteral("memo"));
    m.PingPong = marker(QStringLiteral("pingpong"));
    m.Pooled = marker(QStringLiteral("pooled"));
    m.BT = marker(QStringLiteral("bt"));
    m.RX = marker(QStringLiteral("rx"));
    return m;
}

HttpSettings HttpSettingsFromConfig() {
    const auto& c = platform::Config::current();
    HttpSettings s;
    // The path is asked for only when the entry has text; otherwise caFile keeps the default of
    // HttpSettings.
    if (!c.text(QStringLiteral("exchange/ca_file"), QString()).isEmpty())
        s.caFile = c.path(QStringLiteral("exchange/ca_file"));
    s.connectTimeoutMs = c.integer(QStringLiteral("exchange/connect_timeout_ms"), 10000);
    s.timeoutMs = c.integer(QStringLiteral("exchange/timeout_ms"), 30000);
    return s;
}

namespace {
// Reads exactly `count` decimal digits starting at `from`. Text that is too short, or any other
// character in the range, throws, so no caller works with half a number. For "2024-03-05" from 5,
// two digits: 0, then 0 * 10 + 3 = 3.
int digits(const QString& s, qsizetype from, qsizetype count) {
    if (from + count > s.size()) throw ConversionError(QStringLiteral("'%1' is not a valid date and time").arg(s));
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = s.at(i);
        // Compares with the ASCII digits on purpose: QChar::isDigit would also accept digits of
        // other scripts, for which the subtraction below gives nonsense.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw ConversionError(QStringLiteral("'%1' is not a valid date and time").arg(s));
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}
}

// Shifts only the hour and carries what overflows into the date; minutes and seconds are copied as
// text. With 2 hours, "2024-03-01T23:15:07Z" gives 23 + 2 = 25, so one day and hour 1: the 2nd of
// March and "1:15:07". The hour has no leading zero. Text without a T followed by a Z throws
// ConversionError.
QString ConvertTimestamp(const QString& timestamp, int timeZoneHours) {
    const qsizetype t = timestamp.indexOf(QLatin1Char('T'));
    const qsizetype z = timestamp.indexOf(QLatin1Char('Z'));
    if (t < 0 || z < 0 || z < t)
        throw ConversionError(QStringLiteral("'%1' is not a valid date and time").arg(timestamp));
    const QString datum = timestamp.left(t);
    // Year, month and day are taken from the fixed places they have in YYYY-MM-DD.
    QDate date(digits(datum, 0, 4), digits(datum, 5, 2), digits(datum, 8, 2));
    if (!date.isValid()) throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(datum));
    const QString cas = timestamp.mid(t + 1, z - t - 1);
    // Whole days first, so that any offset lands in 0..23.
    const qint64 shifted = qint64(digits(cas, 0, 2)) + timeZoneHours;
    // Rounds down for negative hours too, where plain division would round toward zero. Hour 1
    // shifted by -5 is -4: days = -((4 + 23) / 24) = -1, and the hour becomes -4 + 24 = 20 of the
    // day before. Exactly -24 gives -(47 / 24) = -1 and hour 0.
    const qint64 days = shifted >= 0 ? shifted / 24 : -((-shifted + 23) / 24);
    const int hour = int(shifted - days * 24);
    date = date.addDays(days);
    if (!date.isValid()) throw ConversionError(QStringLiteral("'%1' shifted by %2 hours is no date").arg(timestamp).arg(timeZoneHours));
    const qsizetype colon = cas.indexOf(QLatin1Char(':'));
    // Everything after the first colon, a fraction of a second included. Without a colon nothing
    // follows the hour and its colon.
    const QString zvysok = colon < 0 ? QString() : cas.mid(colon + 1);
    // The date is written in the short format of the default locale, so the result is meant for
    // display; it neither sorts by time nor parses the same way on every computer.
    return QLocale().toString(date, QLocale::ShortFormat) + QLatin1Char(' ') + QString::number(hour) +
           QLatin1Char(':') + zvysok;
}

// True only when the answer proves that the exchange turned the request down: a 4xx status
// together with a reason code of its own. Status 400 with a code qualifies; 400 with an empty
// code, 408 (a timeout) and 500 do not. placeOrder reports an order as refused on the strength of
// this, so loosening it could declare a standing order dead.
bool CertainRefusal(int httpStatus, const QString& exchangeCode) {
    return httpStatus >= 400 && httpStatus < 500 && httpStatus != 408 && !exchangeCode.trimmed().isEmpty();
}

} // namespace exchange

// ============================================================================

namespace {

// A summary figure: empty text is none (0), other text must be a number.
Decimal amount(const QString& text) {
    if (text.isEmpty()) return Decimal();
    const auto d = Decimal::parse(text);
    if (!d) throw ConversionError(QStringLiteral("'%1' is not a valid number").arg(text));
    return *d;
}

// A balance figure the answer must give: empty text is no balance of 0 but
// a balance not read, and the read fails as it does for a missing member.
Decimal requiredAmount(const QString& text) {
    const auto d = Decimal::parse(text.trimmed());
    if (!d) throw ConversionError(QStringLiteral("'%1' is not a valid number").arg(text));
    return *d;
}

// An exchange timestamp as local text, shifted by the settings' hours. A
// difference that names no whole hours shifts nothing: the exchange's own
// time is shown, marked as UTC, so that no list loses its rows for it.
QString shifted(const QString& timestamp, TimeZoneHours hours) {
    // ConvertTimestamp with 0 still brings the text into the display format, so both branches look
    // alike except for the suffix.
    if (!hours.readable) return exchange::ConvertTimestamp(timestamp, 0) + exchange::kUtcSuffix;
    return exchange::ConvertTimestamp(timestamp, hours.hours);
}

// The same; empty text stays empty.
QString local(const QString& timestamp, TimeZoneHours hours) {
    // The test has to come first, because ConvertTimestamp throws on text without T and Z, and
    // that would fail the whole read.
    return timestamp.isEmpty() ? QString() : shifted(timestamp, hours);
}

// Encodes the slash as well, so a value stays a single segment of the path: "a/b" becomes "a%2Fb".
// It is meant for one part at a time, not for a joined path.
QString pathPart(const QString& part) { return QString::fromLatin1(QUrl::toPercentEncoding(part)); }

// Header values and the signing secret are turned into bytes by the current code page, while the
// URL is sent as UTF-8. Key, secret and paging all use this one conversion.
QByteArray ansi(const QString& text) { return platform::CodePage::current().fromUnicode(text); }

const QByteArray kAccept = "application/json, text/plain; q=0.9, text/html;q=0";
const QByteArray kAcceptCharset = "UTF-8, *;q=0.8";

void showOnWindowThread(platform::MessageKind kind, const QString& text) {
    // The lambda holds `text` by reference, so it has to have run before this function returns;
    // handing it to a queue that runs later would need a copy.
    platform::RunOnWindowThread([kind, &text] { platform::ShowMessage(kind, text); });
}

} // namespace

// What execute() hands to the readers. `ok` and `parsed` are independent: an accepted request
// whose body is no JSON has ok true and parsed false, and `document` means something only when
// parsed is true. A refused answer has ok false but sent true.
struct TQuillmontApi::Answer {
    bool ok = false;  // delivered with the success status
    bool sent = false;  // the request may have reached the exchange
    QJsonDocument document;
    bool parsed = false;
    // The answer's Date (invalid: none, or no answer), and this client's
    // clocks when its request left and when the call ended.
    QDateTime date;
    platform::Instant leftAt, arrivedAt;
};

// Addresses, HTTP settings and markers are read from the configuration once, here, so a later
// change of these settings does not reach an existing object. The clock tolerances are different:
// they are read anew at each use.
TQuillmontApi::TQuillmontApi()
    : endpoints_(exchange::EndpointsFromConfig()),
      http_(exchange::HttpSettingsFromConfig()),
      sc(exchange::MarkersFromConfig()) {}

QString TQuillmontApi::CodeDatumCas(const QString& timestamp, TimeZoneHours TimeZoneDiff) {
    return shifted(timestamp, TimeZoneDiff);
}

// The leading :: picks the free function. Without it the name would find this member again and the
// call would never end. GetKey2 below needs it for the same reason.
QString TQuillmontApi::UNIXTimeInMilliseconds() { return ::UNIXTimeInMilliseconds(); }

QString TQuillmontApi::GetKey2(const QString& prefix, const QString& CodedKey) { return ::GetKey2(prefix, CodedKey); }

QString TQuillmontApi::WithdrawalControlLite(const TCurrency& Currency) const {
    // `sc` is the member with the markers here. In the signed calls a parameter of the same name
    // hides it and carries the secret instead.
    return exchange::WithdrawalRules(Currency, sc.coinTypes(), exchange::WithdrawalRuleMode::Lenient);
}

// Clears the exchange's reason code along with setting the error, so a code from one failure
// cannot be read together with another. Whoever has a code to report must therefore set it after
// this call. httpStatus_ is left alone.
void TQuillmontApi::fail(CallStatus status, const QString& error) {
    errorCode_.clear();
    status_ = status;
    error_ = error;
}

// Begins a call: wipes what the previous one left behind, then checks the connection. The later
// steps only record failures and do not set Ok themselves, so a call that skipped this step could
// show the status of an earlier one.
bool TQuillmontApi::online() {
    status_ = CallStatus::Ok;
    errorCode_.clear();
    httpStatus_ = 0;
    error_.clear();
    if (platform::IsOnline()) return true;
    fail(CallStatus::Offline, QStringLiteral("No internet connection"));
    return false;
}

HttpRequest TQuillmontApi::PublicRequest(const QString& url) const {
    HttpRequest r;
    r.method = "GET";
    r.url = url.toUtf8();
    r.headers = {{"Accept", kAccept}, {"Accept-Charset", kAcceptCharset}};
    return r;
}

// The order of the steps matters: the body first, since its hash goes into the signature, then the
// timestamp, and the signature last. For a POST the signed text is the timestamp digits, the URL,
// "POST" and the 128 digits of the body's hash, with nothing in between. The timestamp is fixed
// when the request is built, so each signed request should be built shortly before it is sent.
HttpRequest TQuillmontApi::SignedRequest(const QByteArray& method, const QString& url, const BodyMembers* body,
                                         const QList<QPair<QByteArray, QByteArray>>& paging, const QString& key,
                                         const QString& secret) const {
    HttpRequest r;
    r.method = method;
    r.url = url.toUtf8();
    QByteArray contentHash;
    if (method == "POST") {
        // A null body is sent and hashed as an empty object, {}.
        r.body = exchange::JsonStringObject(body ? *body : BodyMembers{});
        r.headers.append(exchange::Header{"Content-Type", "application/json"});
        r.headers.append(exchange::Header{"Accept", "application/json"});
        // Hashes the finished bytes of r.body; changing the body after this point would make the
        // hash and the signature wrong.
        contentHash = exchange::Sha512Hex(r.body);
    } else {
        r.headers.append(exchange::Header{"Accept", kAccept});
        // Requests other than POST carry no body, so a `body` handed in with them is ignored and
        // the hash is that of the empty text.
        contentHash = exchange::EmptyContentHash();
    }
    r.headers.append(exchange::Header{"Accept-Charset", kAcceptCharset});
    // Read once and used both in the header and in the signed text. Two readings could differ by a
    // millisecond, and the signature would then not match the header.
    const QByteArray timestamp = UNIXTimeInMilliseconds().toLatin1();
    r.headers.append(exchange::Header{"Api-Key", ansi(key)});
    r.headers.append(exchange::Header{"Api-Timestamp", timestamp});
    r.headers.append(exchange::Header{"Api-Content-Hash", contentHash});
    // Paging travels in headers rather than in the URL, so the signed text is the same with or
    // without it.
    for (const auto& p : paging) r.headers.append(p);
    // Signs r.url, the encoded bytes that are sent, and not the QString they came from.
    const QByteArray signature =
        exchange::HmacSha512Hex(ansi(secret), exchange::PreSign(timestamp, r.url, method, contentHash));
    r.headers.append(exchange::Header{"Api-Signature", signature});
    return r;
}

// Performs the request and sorts the result into three cases: not delivered, delivered with
// another status than the expected one, and accepted. Only failures touch status_, so online() has
// to have run before. `successStatus` is exact: a 200 where 201 is expected counts as refused.
// Callers that must judge the answer by the clock as it was before pass noteDateNow as false and
// note the Date themselves.
TQuillmontApi::Answer TQuillmontApi::execute(const HttpRequest& request, long successStatus, bool retryOnce,
                                             bool noteDateNow) {
    Answer answer;
    exchange::HttpResponse response = exchange::Perform(request, http_);
    // The one repeat (candles): after a transport failure or a server error.
    if (retryOnce && (!response.delivered || response.status >= 500)) response = exchange::Perform(request, http_);
    // Without a delivered response the date stays invalid, which tells the clock that this call
    // gave no time.
    if (response.delivered) answer.date = response.date;
    answer.leftAt = response.leftAt;
    answer.arrivedAt = response.arrivedAt;
    // Every answer that gives its time bounds the exchange's clock, whatever its status.
    if (noteDateNow) noteDate(answer);
    if (!response.delivered) {
        fail(CallStatus::TransportFailed, response.error);
        // A request can fail after it has left. placeOrder needs the difference to tell an order
        // that was not sent from one that may stand.
        answer.sent = response.sent;
        return answer;
    }
    answer.sent = true;
    httpStatus_ = static_cast<int>(response.status);
    // 0: any 2xx answer counts (the cancels, whose answer is not read).
    const bool success = successStatus != 0 ? response.status == successStatus
                                            : response.status >= 200 && response.status < 300;
    if (!success) {
        fail(CallStatus::Refused, QStringLiteral("The exchange answered with status %1").arg(response.status));
        // The exchange names its reason in the member "code" of an error answer.
        const QJsonDocument reason = QJsonDocument::fromJson(response.body);
        // Set after fail(), which clears it. A body that is no JSON object, or a code that is no
        // text, leaves it empty, and CertainRefusal then does not take the refusal as certain.
        if (reason.isObject()) errorCode_ = reason.object().value(QStringLiteral("code")).toString();
        return answer;
    }
    // Set before the body is parsed: the status alone says that the exchange accepted the request.
    // A body that is no JSON leaves status_ at Ok here and becomes BadAnswer only when a reader
    // needs it.
    answer.ok = true;
    QJsonParseError error{};
    answer.document = QJsonDocument::fromJson(response.body, &error);
    answer.parsed = error.error == QJsonParseError::NoError;
    return answer;
}

// Hands the elements of a JSON list to `each`, one by one, until it returns false. Stopping early
// counts as success, as does an empty list. An exception thrown by `each` ends the walk, is
// recorded as BadAnswer and gives false; what the earlier elements stored on the caller's side
// stays there, so the caller decides whether to keep it.
template <class Each>
bool TQuillmontApi::forEachElement(const Answer& answer, Each each) {
    try {
        if (!answer.parsed || !answer.document.isArray())
            throw exchange::ReadError(QStringLiteral("The answer is not a list"));
        const QJsonArray array = answer.document.array();
        for (const QJsonValue& v : array) {
            if (!v.isObject()) throw exchange::ReadError(QStringLiteral("A list element is not an object"));
            // The look-ups of a single symbol return false at their match, so elements behind it
            // are not read and cannot fail the call.
            if (!each(Element(v.toObject()))) break;
        }
        return true;
    } catch (const std::exception& e) {
        fail(CallStatus::BadAnswer, QString::fromUtf8(e.what()));
        return false;
    }
}

// The counterpart of forEachElement for an answer that is one object. When `fill` throws halfway,
// the members it has already written stay written, so callers must drop the record or start from a
// fresh one when this returns false.
template <class Fill>
bool TQuillmontApi::readObject(const Answer& answer, Fill fill) {
    try {
        if (!answer.parsed || !answer.document.isObject())
            throw exchange::ReadError(QStringLiteral("The answer is not an object"));
        fill(Element(answer.document.object()));
        return true;
    } catch (const std::exception& e) {
        fail(CallStatus::BadAnswer, QString::fromUtf8(e.what()));
        return false;
    }
}

// The common path of the list reads. `List` may also be a single record, which `add` then fills
// from the matching element. `reading` decides about an answer that fails partway: if the third of
// three elements is bad, Guarded returns the first two and Unguarded returns nothing. In both
// cases status_ is BadAnswer, so only the status tells a short list from a complete one.
template <class List, class Add>
List TQuillmontApi::readList(const HttpRequest& request, Reading reading, Add add, bool retryOnce) {
    List list;
    if (!online()) return list;
    // 200 is the only status accepted here; an offline client or a refused request gives an empty
    // list with the reason in status_.
    const Answer a = execute(request, 200, retryOnce);
    if (!a.ok) return list;
    if (!forEachElement(a, [&](const Element& e) { return add(e, list); }) && reading == Reading::Unguarded)
        return List();
    return list;
}

// Like readList, for an answer that is one object. It has no guarded variant: a record that fails
// partway is replaced by an empty one, so a caller never gets half of its fields.
template <class Record, class Fill>
Record TQuillmontApi::readRecord(const HttpRequest& request, Fill fill) {
    Record result;
    if (!online()) return result;
    const Answer a = execute(request, 200);
    if (!a.ok) return result;
    if (!readObject(a, [&](const Element& e) { fill(e, result); })) return Record();
    return result;
}

// ---- Account ----------------------------------------------------------------

namespace {
// Writes into `b` as it goes, so an unreadable figure throws with the currency already set. Both
// the lists and GetBalance_fast read Unguarded, which throws such a half-filled record away.
void fillBalance(const Element& e, TBalance& b) {
    b.Currency = e.required(QLatin1StringView("currencySymbol"));
    b.Balance = requiredAmount(e.required(QLatin1StringView("total")));
    b.Available = requiredAmount(e.required(QLatin1StringView("available")));
}
}

TBalances TQuillmontApi::GetBalances(const QString& ak, const QString& sc) {
    return readList<TBalances>(SignedRequest("GET", endpoints_.balances, nullptr, {}, ak, sc), Reading::Unguarded,
                               [](const Element& e, TBalances& list) {
                                   TBalance b;
                                   fillBalance(e, b);
                                   list.Add(b);
                                   return true;
                               });
}

// Fetches the whole balance list and stops at the first element whose symbol matches exactly,
// upper and lower case included. When none matches, the result is an empty TBalance while status_
// is Ok, so a missing currency is not reported as an error.
TBalance TQuillmontApi::GetBalance_fast(const QString& ak, const QString& sc, const QString& Symbol) {
    return readList<TBalance>(SignedRequest("GET", endpoints_.balances, nullptr, {}, ak, sc), Reading::Unguarded,
                               [&](const Element& e, TBalance& result) {
                                   if (e.required(QLatin1StringView("currencySymbol")) != Symbol) return true;
                                   fillBalance(e, result);
                                   return false;
                               });
}

TBalances TQuillmontApi::GetBalances_2(const QString& px2, const QString& ak2, const QString& sc2) {
    // The keys arrive wrapped and are unwrapped just for this request; the plain pair lives only
    // in this local variable.
    const ApiKeyPair keys = UnwrapKeyPair(px2, ak2, sc2);
    return readList<TBalances>(SignedRequest("GET", endpoints_.balances, nullptr, {}, keys.key, keys.secret),
                               Reading::Unguarded, [](const Element& e, TBalances& list) {
                                   // Leaves out balances with a negative available amount; 0 stays
                                   // in the list. The figure has to be readable before it can be
                                   // tested, so an unreadable one fails the whole read instead of
                                   // being skipped.
                                   if (requiredAmount(e.required(QLatin1StringView("available"))).isNegative()) return true;
                                   TBalance b;
                                   fillBalance(e, b);
                                   list.Add(b);
                                   return true;
                               });
}

TAddresses TQuillmontApi::GetAddresses(const QString& API, const QString& sec) {
    TAddresses list = readList<TAddresses>(
        SignedRequest("GET", endpoints_.addresses, nullptr, {}, API, sec), Reading::Unguarded,
        [](const Element& e, TAddresses& found) {
            // Currencies without an address yet are skipped, so an entry of the result can be used
            // as it stands.
            if (e.required(QLatin1StringView("cryptoAddress")).isEmpty()) return true;
            TAddress ad;
            ad.Status = e.textTest(QLatin1StringView("status"));
            ad.currencySymbol = e.textTest(QLatin1StringView("currencySymbol"));
            ad.cryptoAddress = e.textTest(QLatin1StringView("cryptoAddress"));
            ad.cryptoAddressTag = e.textTest(QLatin1StringView("cryptoAddressTag"));
            found.Add(ad);
            return true;
        });
    // Sorted by symbol for the caller. The stable sort keeps several addresses of one currency in
    // the order in which the exchange listed them.
    std::stable_sort(list.Items().begin(), list.Items().end(),
                     [](const TAddress& x, const TAddress& y) { return x.currencySymbol < y.currencySymbol; });
    return list;
}

// Asks for a new address and reports on the screen. ShowMessage governs only the message about
// success: a refusal, a lost answer and an unreadable one show the error in any case. Being
// offline returns early without a message. On failure the returned address is empty and status_
// keeps the reason.
TAddress TQuillmontApi::GenerateAddress(const QString& ak, const QString& sc, const QString& currencySymbol,
                                        bool ShowMessage) {
    TAddress result;
    if (!online()) return result;
    const BodyMembers body{{QStringLiteral("currencySymbol"), currencySymbol}};
    const Answer a = execute(SignedRequest("POST", endpoints_.addresses, &body, {}, ak, sc), 201);
    // readObject runs only for an accepted answer. An accepted answer that cannot be read ends in
    // the error branch too, and the fields filled so far are dropped with `result`.
    const bool read = a.ok && readObject(a, [&](const Element& e) {
        result.currencySymbol = e.textTest(QLatin1StringView("currencySymbol"));
        result.Status = e.textTest(QLatin1StringView("status"));
        result.cryptoAddress = e.textTest(QLatin1StringView("cryptoAddress"));
        result.cryptoAddressTag = e.textTest(QLatin1StringView("cryptoAddressTag"));
    });
    if (read) {
        if (ShowMessage)
            showOnWindowThread(platform::MessageKind::Information,
                               QStringLiteral("New deposit address for ") + currencySymbol.toUpper() +
                                   QStringLiteral(" status : ") + result.Status);
        return result;
    }
    showOnWindowThread(platform::MessageKind::Error,
                       QStringLiteral("Can not generate new deposit address for ") + currencySymbol.toUpper());
    return TAddress();
}

namespace {
// The fields of a deposit both deposit lists read (every one required).
template <class Deposit>
Deposit readDeposit(const Element& e, TimeZoneHours tz) {
    Deposit d;
    d.ID = e.member(QLatin1StringView("id"));
    d.currencySymbol = e.required(QLatin1StringView("currencySymbol"));
    d.quantity = e.required(QLatin1StringView("quantity"));
    d.confirmations = e.required(QLatin1StringView("confirmations"));
    // Empty text stays empty, but text that is no timestamp throws and with it fails the list
    // being read.
    d.updatedAt = local(e.required(QLatin1StringView("updatedAt")), tz);
    d.Status = e.required(QLatin1StringView("status"));
    return d;
}
}

TOpenDeposits TQuillmontApi::GetOpenDeposits(const QString& ak, const QString& sc, TimeZoneHours TimeZoneDiff) {
    return readList<TOpenDeposits>(SignedRequest("GET", endpoints_.openDeposits, nullptr, {}, ak, sc),
                                   Reading::Unguarded, [&](const Element& e, TOpenDeposits& list) {
                                       list.Add(readDeposit<TOpenDeposit>(e, TimeZoneDiff));
                                       return true;
                                   });
}

namespace {
// The three headers are always sent, also with empty values: paging("", "", "200") gives two empty
// tokens and the page size. An empty token means that no particular page is asked for.
QList<QPair<QByteArray, QByteArray>> paging(const QString& next, const QString& previous, const QString& size) {
    return {{"nextPageToken", ansi(next)}, {"previousPageToken", ansi(previous)}, {"pageSize", ansi(size)}};
}
}

TClosedDeposits TQuillmontApi::GetClosedDeposits(const QString& ak2, const QString& sc2, const QString& nextPageToken,
                                                 const QString& previousPageToken, const QString& pageSize,
                                                 TimeZoneHours TimeZoneDiff) {
    return readList<TClosedDeposits>(SignedRequest("GET", endpoints_.closedDeposits, nullptr,
                                                   paging(nextPageToken, previousPageToken, pageSize), ak2, sc2),
                                     Reading::Unguarded, [&](const Element& e, TClosedDeposits& list) {
                                         TClosedDeposit d = readDeposit<TClosedDeposit>(e, TimeZoneDiff);
                                         // Has to be a member of the answer but may be empty, in
                                         // which case the local text stays empty too.
                                         d.completedAt = local(e.required(QLatin1StringView("completedAt")), TimeZoneDiff);
                                         list.Add(d);
                                         return true;
                                     });
}

namespace {
// The fields of a withdrawal that the withdrawal lists and the withdrawal
// answer read: by text test, or (closed withdrawals) required.
enum class WithdrawalKeys { TextTest, Required };
// Works for any record type with these field names, so the open list, the closed list and the
// withdrawal answer share one mapping. Fields are written one after the other; when one throws,
// the record is left half filled and the caller has to drop it.
template <class Withdrawal>
void readWithdrawal(const Element& e, TimeZoneHours tz, WithdrawalKeys keys, Withdrawal& w) {
    // Chooses the getter in one place, so that the strict and the lenient mode cannot drift apart
    // in the fields they read.
    auto text = [&](const char* key) {
        const QLatin1StringView k(key);
        return keys == WithdrawalKeys::Required ? e.required(k) : e.textTest(k);
    };
    w.ID = e.member(QLatin1StringView("id"));
    w.currencySymbol = text("currencySymbol");
    w.quantity = text("quantity");
    w.Status = text("status");
    w.completedAt = local(text("completedAt"), tz);
    w.cryptoAddress = text("cryptoAddress");
    // The tag and the ID are read the same way in both modes, outside the choice made by `keys`.
    w.cryptoAddressTag = e.member(QLatin1StringView("cryptoAddressTag"));
}
}

TOpenWithdrawals TQuillmontApi::GetOpenWithdrawals(const QString& ak, const QString& sc,
                                                   TimeZoneHours TimeZoneDiff) {
    return readList<TOpenWithdrawals>(SignedRequest("GET", endpoints_.openWithdrawals, nullptr, {}, ak, sc),
                                      Reading::Unguarded, [&](const Element& e, TOpenWithdrawals& list) {
                                          TOpenWithdrawal w;
                                          readWithdrawal(e, TimeZoneDiff, WithdrawalKeys::TextTest, w);
                                          list.Add(w);
                                          return true;
                                      });
}

TClosedWithdrawals TQuillmontApi::GetClosedWithdrawals(const QString& ak2, const QString& sc2,
                                                       const QString& nextPageToken, const QString& previousPageToken,
                                                       const QString& pageSize, TimeZoneHours TimeZoneDiff) {
    return readList<TClosedWithdrawals>(SignedRequest("GET", endpoints_.closedWithdrawals, nullptr,
                                                      paging(nextPageToken, previousPageToken, pageSize), ak2, sc2),
                                        Reading::Unguarded, [&](const Element& e, TClosedWithdrawals& list) {
                                            TClosedWithdrawal w;
                                            // Strict here: one withdrawal without a required field
                                            // fails the read, and as the list is Unguarded the
                                            // whole page is dropped.
                                            readWithdrawal(e, TimeZoneDiff, WithdrawalKeys::Required, w);
                                            list.Add(w);
                                            return true;
                                        });
}

// Sends a withdrawal and returns one of three things: a default record when the request did not
// succeed, a record with only `vysledok` set when it was accepted but the answer could not be
// read, or the full record. Judge acceptance by `vysledok` and not by status_: in the second case
// status_ is BadAnswer although the withdrawal stands, and repeating it could pay out twice.
TPostWithdrawal TQuillmontApi::WithDrawal(const QString& currencySymbol, const QString& quantity,
                                          const QString& cryptoAddress, const QString& cryptoAddressTag,
                                          const QString& fundsTransferMethodId, const QString& clientWithdrawalId,
                                          const QString& ak1, const QString& sc1, TimeZoneHours TimeZoneDiff) {
    TPostWithdrawal result;
    if (!online()) return result;
    BodyMembers body;
    // A method ID takes the place of the address: this body carries fundsTransferMethodId and
    // leaves cryptoAddress out. The tag and the client's own ID are sent in both forms.
    if (!fundsTransferMethodId.isEmpty()) {
        body = {{QStringLiteral("currencySymbol"), currencySymbol},
                {QStringLiteral("quantity"), quantity},
                {QStringLiteral("cryptoAddressTag"), cryptoAddressTag},
                {QStringLiteral("fundsTransferMethodId"), fundsTransferMethodId},
                {QStringLiteral("clientWithdrawalId"), clientWithdrawalId}};
    } else {
        body = {{QStringLiteral("currencySymbol"), currencySymbol},
                {QStringLiteral("quantity"), quantity},
                {QStringLiteral("cryptoAddress"), cryptoAddress},
                {QStringLiteral("cryptoAddressTag"), cryptoAddressTag},
                {QStringLiteral("clientWithdrawalId"), clientWithdrawalId}};
    }
    const Answer a = execute(SignedRequest("POST", endpoints_.withdrawals, &body, {}, ak1, sc1), 201);
    if (!a.ok) return result;
    // Accepted by the exchange: stays accepted even when the answer cannot be read.
    result.vysledok = true;
    // Filled separately from `result`, so that a failure partway cannot return a mixture of read
    // and missing fields.
    TPostWithdrawal read;
    read.vysledok = true;
    if (readObject(a, [&](const Element& e) { readWithdrawal(e, TimeZoneDiff, WithdrawalKeys::TextTest, read); }))
        return read;
    return result;
}

// ---- Orders -----------------------------------------------------------------

namespace {
// Builds the members of an order. A market order has no limit member, so the `limit` argument is
// not used for it. The type is compared exactly: "limit" in lower case is neither of the two and
// gives nullopt, which Buy and Sell report as NotSent without contacting the exchange. "False" is
// text because the body writer knows only string values.
std::optional<BodyMembers> orderBody(const QString& market, const QString& orderType, const QString& quantity,
                                     const QString& direction, const QString& timeInForce, const QString& limit) {
    if (orderType == QLatin1StringView("MARKET"))
        return BodyMembers{{QStringLiteral("marketSymbol"), market},     {QStringLiteral("quantity"), quantity},
                           {QStringLiteral("direction"), direction},     {QStringLiteral("type"), orderType},
                           {QStringLiteral("timeInForce"), timeInForce}, {QStringLiteral("useAwards"), QStringLiteral("False")}};
    if (orderType == QLatin1StringView("LIMIT"))
        return BodyMembers{{QStringLiteral("marketSymbol"), market},
                           {QStringLiteral("quantity"), quantity},
                           {QStringLiteral("limit"), limit},
                           {QStringLiteral("direction"), direction},
                           {QStringLiteral("type"), orderType},
                           {QStringLiteral("timeInForce"), timeInForce},
                           {QStringLiteral("useAwards"), QStringLiteral("False")}};
    return std::nullopt;
}
}

// Returns true once the exchange has accepted the request, which is not yet proof of a known
// order: orderOutcome_ says whether it is placed or unknown, and lastOrder_ is filled only when it
// is placed. A false result does not prove the opposite either, since the outcome can be Unknown
// after a lost answer.
bool TQuillmontApi::Buy(const QString& ak, const QString& sc, const QString& aMarket, const QString& Order_Type,
                        const QString& BuyPlan, const QString& TimeInForce, const QString& LimitAsk) {
    // Reset before the first possible return, so that being offline or giving an unknown type
    // leaves NotSent and no order from an earlier call.
    lastOrder_ = TPlacedOrder();
    orderOutcome_ = exchange::OrderOutcome::NotSent;
    if (!online()) return false;
    const auto body = orderBody(aMarket, Order_Type, BuyPlan, QStringLiteral("BUY"), TimeInForce, LimitAsk);
    if (!body) {
        fail(CallStatus::NotSent, QStringLiteral("Unknown order type %1").arg(Order_Type));
        return false;
    }
    // The request is built after the checks, so its timestamp is taken right before the order
    // leaves.
    return placeOrder(SignedRequest("POST", endpoints_.orders, &*body, {}, ak, sc), ak);
}

// The same sequence as Buy with the direction SELL. The two have to be changed together, above all
// the resets at the start, because callers read the same outcome fields after either of them.
bool TQuillmontApi::Sell(const QString& ak, const QString& sc, const QString& aMarket, const QString& Order_Type,
                         const QString& SellPlan, const QString& TimeInForce, const QString& LimitBid) {
    lastOrder_ = TPlacedOrder();
    orderOutcome_ = exchange::OrderOutcome::NotSent;
    if (!online()) return false;
    const auto body = orderBody(aMarket, Order_Type, SellPlan, QStringLiteral("SELL"), TimeInForce, LimitBid);
    if (!body) {
        fail(CallStatus::NotSent, QStringLiteral("Unknown order type %1").arg(Order_Type));
        return false;
    }
    return placeOrder(SignedRequest("POST", endpoints_.orders, &*body, {}, ak, sc), ak);
}

namespace {
// An exchange timestamp as UTC; empty text gives an invalid time. Throws
// ReadError for text that is no timestamp.
QDateTime orderTime(const QString& text) {
    if (text.isEmpty()) return {};
    // Accepts ISO text with or without milliseconds. The result is brought to UTC, the scale on
    // which send times and clock bounds are compared.
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) throw exchange::ReadError(QStringLiteral("'%1' is not a valid time").arg(text));
    return t.toUTC();
}

// Shared by placeOrder, GetOrder and FindSentOrder. Type, quantity and creation time are read
// leniently and may stay empty, so users of the record must allow for that: createdBeforeSend does
// not judge an order without a time, and FindSentOrder refuses to go on with one.
void fillPlacedOrder(const Element& e, TPlacedOrder& o) {
    o.ID = e.required(QLatin1StringView("id"));
    o.MarketSymbol = e.required(QLatin1StringView("marketSymbol"));
    o.Direction = e.required(QLatin1StringView("direction"));
    o.Type2 = e.member(QLatin1StringView("type"));
    o.quantity = e.member(QLatin1StringView("quantity"));
    o.FillQuantity = e.required(QLatin1StringView("fillQuantity"));
    o.Commission = e.required(QLatin1StringView("commission"));
    o.Proceeds = e.required(QLatin1StringView("proceeds"));
    o.Status = e.required(QLatin1StringView("status"));
    o.createdAt = orderTime(e.member(QLatin1StringView("createdAt")));
}
} // namespace

// An object with caches of its own uses those; otherwise the current ones are looked up at each
// use and not stored. Known orders and the clock always come from the same set.
exchange::ExchangeCaches& TQuillmontApi::caches() const {
    return caches_ ? *caches_ : exchange::ExchangeCaches::current();
}
exchange::KnownOrders& TQuillmontApi::known() const { return caches().knownOrders; }
exchange::ExchangeClock& TQuillmontApi::exchangeClock() const { return caches().exchangeClock; }

namespace {
int toleranceS() { return platform::Config::current().integer(QStringLiteral("exchange/order_time_tolerance_s"), 3); }
// Turns the settings from seconds into milliseconds: the defaults of 3 and 600 become 3000 and
// 600000. Negative settings count as 0. The widening to 64 bits comes before the multiplication,
// as 3000000 seconds would already exceed an int once multiplied.
exchange::ExchangeClock::Rules clockRules() {
    exchange::ExchangeClock::Rules rules;
    rules.toleranceMs = 1000 * qint64(std::max(0, toleranceS()));
    rules.memoryMs =
        1000 * qint64(std::max(0, platform::Config::current().integer(QStringLiteral("exchange/clock_memory_s"), 600)));
    return rules;
}
} // namespace

// The exchange wrote its Date somewhere between the request leaving and the answer arriving, so
// both client times go in with it.
void TQuillmontApi::noteDate(const Answer& answer) {
    exchangeClock().noteDate(exchange::DateReading(answer.date, answer.leftAt, answer.arrivedAt), clockRules());
}

// An order that appears in an answer was created before the answer arrived, but how long before is
// unknown, so only the arrival is passed on. An order stamped 12:00:05 in an answer that came at
// 12:00:02 by this computer puts the exchange's clock at least 3 seconds ahead.
void TQuillmontApi::noteSeen(const QDateTime& newestCreated, const Answer& answer) {
    exchangeClock().noteOrder(exchange::SeenOrderReading(newestCreated, answer.arrivedAt), clockRules());
}

// For an order this very request created. Its creation lies between leaving and arriving, which
// bounds the clock from both sides; for an order that stood earlier that would be wrong, and
// noteSeen is the one to use.
void TQuillmontApi::notePlaced(const QDateTime& createdAt, const Answer& answer) {
    exchangeClock().noteOrder(exchange::PlacedOrderReading(createdAt, answer.leftAt, answer.arrivedAt), clockRules());
}

exchange::ClockBounds TQuillmontApi::clockBounds() const {
    return exchangeClock().bounds(platform::ReadClocks(), clockRules());
}

// Gives the bounds as they were before `answer` is taken into account. Only when there is no upper
// bound yet is the answer's own Date noted first. `dateNoted` is then set, so that the caller does
// not note the same Date again; it is never cleared here and has to start as false.
exchange::ClockBounds TQuillmontApi::clockBefore(const Answer& answer, bool& dateNoted) {
    exchange::ClockBounds clock = clockBounds();
    if (clock.upperMs) return clock;
    // Nothing before it gave a time: nothing earlier can judge it, and its
    // own Date is all there is.
    noteDate(answer);
    dateNoted = true;
    return clockBounds();
}

// Works with the bounds of this moment. The judging functions instead pass along bounds taken
// before the answer was noted.
QDateTime TQuillmontApi::earliestCreation(const platform::Instant& sentAt) const {
    return exchange::EarliestCreation(sentAt, clockBounds(), toleranceS());
}

// Returns the reason why the order cannot be taken as the one sent, or empty text when nothing
// speaks against it. The caller passes the clock in, because it must be the one from before the
// answer.
QString TQuillmontApi::createdBeforeSend(const TPlacedOrder& order, const platform::Instant& sentAt,
                                         const exchange::ClockBounds& clock) const {
    // Without a creation time or a send time there is nothing to compare, and the order passes.
    if (!order.createdAt.isValid() || !sentAt.isValid()) return {};
    const QDateTime earliest = exchange::EarliestCreation(sentAt, clock, toleranceS());
    // A send the clock cannot place: the order may well have stood before it.
    // The reason is the investor's to read: no answer gave the exchange's
    // time, or this computer's clock jumped since the send.
    if (!earliest.isValid())
        return (clock.upperMs ? QStringLiteral("The exchange answered with the order %1, which may have stood before the "
                                               "order was sent: this computer's clock jumped since, so the send cannot be "
                                               "placed on the exchange's clock")
                              : QStringLiteral("The exchange answered with the order %1, which may have stood before the "
                                               "order was sent: no recent answer of the exchange gave its time (a Date "
                                               "header), so the send cannot be placed on its clock"))
            .arg(order.ID);
    // Strictly earlier: with an earliest time of 12:00:00, an order of 11:59:58 is rejected and
    // one of exactly 12:00:00 passes.
    if (order.createdAt < earliest)
        return QStringLiteral("The exchange answered with the order %1, which stood before the order was sent")
            .arg(order.ID);
    return {};
}

// Sends the order and decides what became of it. The sequence is fixed: mark the known orders,
// read the clocks, send, take the clock bounds, judge the answer, and only then note its times.
// Noting earlier would let an answer vouch for itself. Returns true when the exchange accepted the
// request, even if the order it names is not this one.
bool TQuillmontApi::placeOrder(const HttpRequest& request, const QString& ak) {
    using exchange::OrderOutcome;
    lastOrder_ = TPlacedOrder();
    // What the client knew, and its clocks, just before the order left: an
    // answer naming an order that stood before is not this order's.
    exchange::KnownOrders& knownOrders = known();
    // The mark separates the orders known before the send from those added while the answer was
    // under way.
    const quint64 knownBefore = knownOrders.mark();
    const platform::Instant sentAt = platform::ReadClocks();
    // No repeat is allowed here: when the answer was lost but the order arrived, sending again
    // would place a second one.
    const Answer a = execute(request, 201, false, /*noteDate=*/false);
    // The answer is judged by the exchange's clock as it stood before the
    // answer arrived: its own Date (which an intermediary may have changed
    // with the rest of it) is noted only afterwards.
    bool dateNoted = false;
    const exchange::ClockBounds clock = clockBefore(a, dateNoted);
    // Each way out of this function calls this once, after its judgement; the flag covers the case
    // in which clockBefore has already noted the Date.
    const auto noteDateOnce = [&] {
        if (!dateNoted) noteDate(a);
    };
    // A request that did not leave gives NotSent, status 400 with a reason code gives Refused, and
    // status 502 or a connection lost after sending gives Unknown.
    if (!a.ok) {
        noteDateOnce();
        // Only a request that never left or a certain refusal says that no
        // order stands; anything else after sending may have placed it.
        if (status_ == CallStatus::TransportFailed) orderOutcome_ = a.sent ? OrderOutcome::Unknown : OrderOutcome::NotSent;
        else orderOutcome_ = exchange::CertainRefusal(httpStatus_, errorCode_) ? OrderOutcome::Refused : OrderOutcome::Unknown;
        return false;
    }
    // The exchange answers with the order it placed: kept for an opener that
    // needs what this order did. It took the order whatever its answer reads
    // like; an answer that cannot be read leaves what it did unknown.
    TPlacedOrder placed;
    // Kept because an unreadable answer makes readObject record BadAnswer. The order was accepted
    // all the same, so the earlier status is put back at the end and orderOutcome_ alone carries
    // the doubt.
    const CallStatus before = status_;
    const QString error = error_;
    if (readObject(a, [&](const Element& e) { fillPlacedOrder(e, placed); }) && !placed.isEmpty()) {
        // This `before` is the text of the reason and hides the status of the same name outside
        // the block. The known IDs are asked first, as they give a definite answer without any
        // clock; the creation time is checked only for an ID not known before.
        const QString before =
            knownOrders.knewBefore(ak, placed.ID, knownBefore)
                ? QStringLiteral("The exchange answered with the order %1, which stood before the order was sent")
                      .arg(placed.ID)
                : createdBeforeSend(placed, sentAt, clock);
        if (!before.isEmpty()) {
            // The order it names stood before this one left, or may have:
            // what became of this one is not known (it may stand).
            noteSeen(placed.createdAt, a);
            noteDateOnce();
            orderOutcome_ = OrderOutcome::Unknown;
            // Leaves with OtherOrder in status_, without reaching the lines that restore the
            // earlier status. lastOrder_ stays empty, so nobody takes the foreign order for this
            // one.
            fail(CallStatus::OtherOrder, before);
            return true;
        }
        // This order, created between its request leaving and its answer
        // arriving: the exchange's own time bounds its clock.
        notePlaced(placed.createdAt, a);
        noteDateOnce();
        lastOrder_ = placed;
        orderOutcome_ = OrderOutcome::Placed;
        // Remembered so that a later FindSentOrder, looking for a different order of the same
        // size, passes this one over.
        knownOrders.add(ak, placed.ID);
    } else {
        noteDateOnce();
        orderOutcome_ = OrderOutcome::Unknown;
    }
    // Undoes the BadAnswer of an unreadable answer; after a readable one it changes nothing.
    status_ = before;
    error_ = error;
    return true;
}

// Looks for an order whose fate is unknown by comparing the exchange's lists with what was sent.
// Open orders are read before closed ones on purpose: an order that closes between the two reads
// then shows up twice, while in the reverse order it would be in neither list. An early return
// without a result of its own leaves the default one, and status_ tells whether a call failed.
exchange::FoundOrder TQuillmontApi::FindSentOrder(const QString& ak, const QString& sc,
                                                  const exchange::SentOrder& sent) {
    using Result = exchange::FoundOrder::Result;
    exchange::FoundOrder out;
    const std::optional<Decimal> quantity = Decimal::parse(sent.quantity.trimmed());
    // Without a send time or a positive quantity nothing could be matched, so the exchange is not
    // asked at all.
    if (sent.isEmpty() || !sent.sentAt.isValid() || !quantity || *quantity <= Decimal()) return out;
    const Decimal step = Decimal::fromRaw(Decimal::unit() / 100000000LL);  // the exchange's eighth decimal
    exchange::KnownOrders& knownOrders = known();
    // The orders of the market, direction and quantity that the client does
    // not know, each once (one closed between the two reads is listed twice).
    QList<TPlacedOrder> candidates;
    // The newest creation time a list names: the order stood when its answer came.
    QDateTime newest;
    const auto consider = [&](const Element& e) {
        TPlacedOrder o;
        fillPlacedOrder(e, o);
        // Done before the filters, so orders of other markets help to bound the exchange's clock
        // as well.
        if (o.createdAt.isValid() && (!newest.isValid() || o.createdAt > newest)) newest = o.createdAt;
        if (o.MarketSymbol.compare(sent.market, Qt::CaseInsensitive) != 0 ||
            o.Direction.compare(sent.direction, Qt::CaseInsensitive) != 0)
            return true;
        // An order of this market and direction without a time might be the one sought. Skipping
        // it could report the order as not found, so the whole read fails instead.
        if (!o.createdAt.isValid()) throw exchange::ReadError(QStringLiteral("An order's time cannot be read"));
        // A closed market order's record may leave its quantity out: it is
        // then matched by what it filled.
        QString size = o.quantity.trimmed();
        if (size.isEmpty() && o.closed() && o.Type2.compare(QLatin1String("MARKET"), Qt::CaseInsensitive) == 0)
            size = o.FillQuantity.trimmed();
        const std::optional<Decimal> q = Decimal::parse(size);
        // The listed quantity may fall short of the sent one by less than one step, which allows
        // for decimals cut off behind the eighth, but it may not exceed it. For 0.5 sent, 0.5
        // matches, while 0.49999999 is a full step lower and 0.50000001 is higher, so both are
        // passed over.
        if (!q || *q <= Decimal() || *q > *quantity || *quantity - *q >= step) return true;
        // An order the client knows already (from its own answer or an
        // earlier look-up) is not the order sent.
        if (knownOrders.knows(ak, o.ID)) return true;
        // The open and the closed read share `candidates`; without this check an order listed in
        // both would count as two matches and spoil the result.
        for (const TPlacedOrder& m : candidates)
            if (m.ID == o.ID) return true;
        candidates << o;
        return true;
    };
    if (!online()) return out;
    const Answer open = execute(SignedRequest("GET", endpoints_.openOrders, nullptr, {}, ak, sc), 200);
    if (!open.ok || !forEachElement(open, consider)) return out;
    // Noted before the bounds are taken below, so that the open orders already count in them.
    noteSeen(newest, open);
    // The send on the exchange's clock, as the recent answers (the open
    // orders' own among them) bound it from above: an order created before
    // the send is never the order sent. A late answer only makes its bounds
    // wider, so it never moves the send earlier.
    // A step of the client's wall clock since the send or the end cannot be
    // told from its monotonic clock standing still (the machine asleep):
    // neither can be placed on the exchange's clock by what came after.
    const exchange::ClockBounds clock = clockBounds();
    // True when the recorded bounds contradict each other, or when the send or the end cannot be
    // placed on them. A missing end is no obstacle, as it merely leaves the window open at the
    // top.
    const auto unplaced = [&sent](const exchange::ClockBounds& c) {
        return c.disagree || !c.place(sent.sentAt) || (sent.endedAt.isValid() && !c.place(sent.endedAt));
    };
    if (unplaced(clock)) {
        out.result = Result::ClockDisagrees;
        return out;
    }
    // Without an upper bound nothing places the send on the exchange's
    // clock (the client's wall clock is no bound on it): nothing is taken.
    const QDateTime since = exchange::EarliestCreation(sent.sentAt, clock, toleranceS());
    const QDateTime now = exchange::ExchangeNow(clock);
    if (!since.isValid() || !now.isValid()) {
        out.result = Result::ClockUnknown;
        return out;
    }
    // The Z claims UTC, so the times passed in must be UTC. Milliseconds are dropped: 10:00:05.700
    // is asked for as 10:00:05, which makes the start of the window earlier and loses no order.
    const auto iso = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z'); };
    QList<QPair<QByteArray, QByteArray>> closedHeaders = paging(QString(), QString(), QStringLiteral("200"));
    closedHeaders.append(exchange::Header{"startDate", ansi(iso(since))});
    // One day past the exchange's present time, so that the end of the window cannot cut off an
    // order that has just closed. The exact limits are applied to the candidates later.
    closedHeaders.append(exchange::Header{"endDate", ansi(iso(now.addDays(1)))});
    // Checked again, since the connection may have gone since the first read; it also resets the
    // status for the second call.
    if (!online()) return out;
    const Answer closed =
        execute(SignedRequest("GET", endpoints_.closedOrders, nullptr, closedHeaders, ak, sc), 200);
    // Starts afresh so that the closed list's newest order is paired with the arrival of its own
    // answer. `candidates` is kept, as both lists feed it.
    newest = QDateTime();
    if (!closed.ok || !forEachElement(closed, consider)) return out;
    noteSeen(newest, closed);
    // The closed orders' times may contradict the Dates the send was placed by.
    const exchange::ClockBounds after = clockBounds();
    // Tested a second time with the bounds that now include the closed orders; what could be
    // placed before may contradict them.
    if (unplaced(after)) {
        out.result = Result::ClockDisagrees;
        return out;
    }
    // An order the exchange created after this order's call ended (its
    // answer came, or the client stopped waiting) cannot be told from
    // another client's identical order placed after the send: not taken.
    const QDateTime until = exchange::LatestCreation(sent.endedAt, after);
    if (sent.endedAt.isValid() && !until.isValid()) {
        out.result = Result::ClockUnknown;
        return out;
    }
    QList<TPlacedOrder> matches;
    // Both ends belong to the window: from 12:00:00 to 12:00:09, an order of 12:00:04 is taken and
    // one of 12:00:15 is not. Without a known end there is no upper limit.
    for (const TPlacedOrder& o : candidates)
        if (o.createdAt >= since && (!until.isValid() || o.createdAt <= until)) matches << o;
    // Only a single match is an answer. Two orders that fit equally well cannot be told apart, and
    // naming either could attach the wrong one.
    out.result = matches.size() == 1 ? Result::Found : Result::NotFound;
    if (out.found()) {
        out.order = matches.first();
        // From now on this order is known, so a second look-up for an identical order cannot claim
        // it again.
        knownOrders.add(ak, out.order.ID);
    }
    return out;
}

// Reads one order by its ID and, given a valid `sentAt`, makes sure that it did not stand before
// that send. Pass an invalid instant to read an order without this check. An empty result with
// status_ OtherOrder means that the order exists but was judged to be an older one.
TPlacedOrder TQuillmontApi::GetOrder(const QString& ak, const QString& sc, const QString& id,
                                     const platform::Instant& sentAt) {
    // Returns before online(), so status_ and the other outcome fields still belong to the
    // previous call.
    if (id.isEmpty()) return {};
    if (!online()) return {};
    const Answer a = execute(SignedRequest("GET", endpoints_.orderCancelPrefix + pathPart(id), nullptr, {}, ak, sc),
                             200, false, /*noteDate=*/false);
    // Judged by the exchange's clock as it stood before this answer arrived.
    bool dateNoted = false;
    const exchange::ClockBounds clock = clockBefore(a, dateNoted);
    TPlacedOrder read;
    // A record that failed partway is emptied, so that the checks below do not work with half an
    // order.
    if (a.ok && !readObject(a, [&](const Element& e) { fillPlacedOrder(e, read); })) read = TPlacedOrder();
    // The answer's times are noted only now that `clock` has been taken; the judgement below uses
    // that earlier copy.
    if (!read.isEmpty()) noteSeen(read.createdAt, a);
    if (!dateNoted) noteDate(a);
    const QString before = read.isEmpty() ? QString() : createdBeforeSend(read, sentAt, clock);
    if (!before.isEmpty()) {
        fail(CallStatus::OtherOrder, before);
        return {};
    }
    known().add(ak, read.ID);
    return read;
}

// Returns Ok when the exchange answered with any 2xx status: online() sets it and execute()
// changes it only on failure. The body is not looked at, so Ok says that the request was accepted
// and nothing about the order's final state.
CallStatus TQuillmontApi::CancelUIDOpenOrder(const QString& UUID, const QString& ak2, const QString& sc2) {
    if (!online()) return status_;
    execute(SignedRequest("DELETE", endpoints_.orderCancelPrefix + pathPart(UUID), nullptr, {}, ak2, sc2), 0);
    return status_;
}

CallStatus TQuillmontApi::CancelAllOpenOrders(const QString& ak2, const QString& sc2) {
    if (!online()) return status_;
    // A DELETE to the address that GetOpenOrders reads. It carries no market, so it is not limited
    // to one.
    execute(SignedRequest("DELETE", endpoints_.openOrders, nullptr, {}, ak2, sc2), 0);
    return status_;
}

// Gives the orders for display, with the creation time as local text. FindSentOrder reads the same
// address by itself because it has to compare real times. One order lacking a required field
// empties the whole result.
TOpenOrders TQuillmontApi::GetOpenOrders(const QString& ak2, const QString& sc2, TimeZoneHours TimeZoneDiff) {
    return readList<TOpenOrders>(
        SignedRequest("GET", endpoints_.openOrders, nullptr, {}, ak2, sc2), Reading::Unguarded,
        [&](const Element& e, TOpenOrders& list) {
            TOpenOrder o;
            o.OrderUuid = e.required(QLatin1StringView("id"));
            o.MarketSymbol = e.required(QLatin1StringView("marketSymbol"));
            o.Type2 = e.required(QLatin1StringView("type"));
            o.Direction = e.required(QLatin1StringView("direction"));
            o.quantity = e.required(QLatin1StringView("quantity"));
            o.FillQuantity = e.required(QLatin1StringView("fillQuantity"));
            o.limit = e.required(QLatin1StringView("limit"));
            o.Commission = e.required(QLatin1StringView("commission"));
            o.Proceeds = e.required(QLatin1StringView("proceeds"));
            o.createdAt = local(e.required(QLatin1StringView("createdAt")), TimeZoneDiff);
            o.TimeInForce = e.required(QLatin1StringView("timeInForce"));
            list.Add(o);
            return true;
        });
}

// The dates are passed on as ready text in headers, in the form FindSentOrder builds for itself,
// for example 2024-03-01T10:00:05Z. They are sent even when empty, like the paging values.
TClosedOrders TQuillmontApi::GetClosedOrders(const QString& ak2, const QString& sc2, const QString& nextPageToken,
                                             const QString& previousPageToken, const QString& pageSize,
                                             const QString& startDate, const QString& endDate,
                                             TimeZoneHours TimeZoneDiff) {
    auto headers = paging(nextPageToken, previousPageToken, pageSize);
    headers.append(exchange::Header{"startDate", ansi(startDate)});
    headers.append(exchange::Header{"endDate", ansi(endDate)});
    return readList<TClosedOrders>(
        SignedRequest("GET", endpoints_.closedOrders, nullptr, headers, ak2, sc2), Reading::Unguarded,
        [&](const Element& e, TClosedOrders& list) {
            TClosedOrder o;
            o.ID = e.required(QLatin1StringView("id"));
            o.MarketSymbol = e.required(QLatin1StringView("marketSymbol"));
            o.Type2 = e.required(QLatin1StringView("type"));
            o.Direction = e.required(QLatin1StringView("direction"));
            // Quantity and limit are demanded only of limit orders. For other types the limit
            // column shows a fixed text and the quantity stays empty, so do not parse `limit` as a
            // number without looking at the type first.
            if (o.Type2 == QLatin1StringView("LIMIT")) {
                o.quantity = e.required(QLatin1StringView("quantity"));
                o.limit = e.required(QLatin1StringView("limit"));
            } else {
                o.limit = QStringLiteral("Market Price");
            }
            o.TimeInForce = e.required(QLatin1StringView("timeInForce"));
            o.FillQuantity = e.required(QLatin1StringView("fillQuantity"));
            o.Commission = e.required(QLatin1StringView("commission"));
            o.Proceeds = e.required(QLatin1StringView("proceeds"));
            o.Status = e.required(QLatin1StringView("status"));
            o.createdAt = local(e.required(QLatin1StringView("createdAt")), TimeZoneDiff);
            o.ClosedAt = local(e.required(QLatin1StringView("closedAt")), TimeZoneDiff);
            list.Add(o);
            return true;
        });
}

// ---- Market data ----------------------------------------------------------------

namespace {
const QLatin1StringView kSymbol("symbol");

// Shared by the two currency lists. GetCurrency_fast maps its fields itself and leaves out the
// confirmations, so a field added here does not appear there.
void fillCurrencyCommon(const Element& e, TCurrency& c) {
    c.Symbol = e.textTest(kSymbol);
    c.Name = e.textTest(QLatin1StringView("name"));
    c.CoinType = exchange::IdentityOf(e.textTest(QLatin1StringView("coinType")));
    c.Status = e.textTest(QLatin1StringView("status"));
    c.MinConfirmations = e.textTest(QLatin1StringView("minConfirmations"));
    c.Notice = e.textTest(QLatin1StringView("notice"));
    c.LogoUrl = e.textTest(QLatin1StringView("logoUrl"));
    c.TxFee = exchange::FigureOf(e.textTest(QLatin1StringView("txFee")));
}

// The short form for GetMarketsAll and GetMarket_Fast: precision, creation time and the fixed
// texts that GetMarkets sets keep their defaults.
void fillMarketShort(const Element& e, TMarket& m) {
    m.QuoteCurrencySymbol = e.textTest(QLatin1StringView("quoteCurrencySymbol"));
    m.BaseCurrencySymbol = e.textTest(QLatin1StringView("baseCurrencySymbol"));
    m.MinTradeSize = exchange::FigureOf(e.textTest(QLatin1StringView("minTradeSize")));
    m.Symbol = e.textTest(kSymbol);
    m.Status = e.textTest(QLatin1StringView("status"));
    m.Notice = e.textTest(QLatin1StringView("notice"));
}

void fillTicker(const Element& e, TTicker& t) {
    t.Symbol = e.textTest(kSymbol);
    t.LastTradeRate = exchange::FigureOf(e.textTest(QLatin1StringView("lastTradeRate")));
    t.BidRate = exchange::FigureOf(e.textTest(QLatin1StringView("bidRate")));
    t.AskRate = exchange::FigureOf(e.textTest(QLatin1StringView("askRate")));
    // Kept as the exchange wrote it, without the shift to local time that the daily figures get.
    t.updatedAt = e.textTest(QLatin1StringView("updatedAt"));
}

// Shown for fields that are not read from the answer: prohibitedIn, associatedTermsOfService and
// tags.
const QString kNA = QStringLiteral("N/A");
}

TCurrencies TQuillmontApi::GetCurrencies() {
    return readList<TCurrencies>(PublicRequest(endpoints_.currencies), Reading::Unguarded,
                                 [](const Element& e, TCurrencies& list) {
                                     // An element without a symbol is passed over and does not
                                     // fail the list.
                                     if (!e.textContains(kSymbol)) return true;
                                     TCurrency c;
                                     fillCurrencyCommon(e, c);
                                     c.prohibitedIn = kNA;
                                     c.baseAddress = e.textTest(QLatin1StringView("baseAddress"));
                                     c.associatedTermsOfService = kNA;
                                     c.tags = kNA;
                                     list.Add(c);
                                     return true;
                                 });
}

TCurrencies TQuillmontApi::GetCurrenciesOnlyWithdrawable() {
    // Here `sc` is the member with the markers, as this call has no secret. They are fetched once,
    // before the elements are walked.
    const auto markers = sc.coinTypes();
    return readList<TCurrencies>(PublicRequest(endpoints_.currencies), Reading::Unguarded,
                                 [&](const Element& e, TCurrencies& list) {
                                     if (!e.textContains(kSymbol)) return true;
                                     TCurrency c;
                                     fillCurrencyCommon(e, c);
                                     // The rules answer with text, and only exactly "true" admits
                                     // the currency; any other answer leaves it out. The strict
                                     // mode is used here, while WithdrawalControlLite asks the
                                     // lenient one.
                                     if (exchange::WithdrawalRules(c, markers, exchange::WithdrawalRuleMode::Strict) ==
                                         QLatin1StringView("true"))
                                         list.Add(c);
                                     return true;
                                 });
}

// Downloads the full list to find one currency by its exact symbol. No match gives an empty record
// with status_ Ok, so check the symbol of the result.
TCurrency TQuillmontApi::GetCurrency_fast(const QString& Symbol) {
    return readList<TCurrency>(PublicRequest(endpoints_.currencies), Reading::Unguarded,
                         [&](const Element& e, TCurrency& result) {
        if (!e.textContains(kSymbol)) return true;
        if (e.required(kSymbol) != Symbol) return true;
        result.Symbol = e.textTest(kSymbol);
        result.Name = e.textTest(QLatin1StringView("name"));
        result.CoinType = exchange::IdentityOf(e.textTest(QLatin1StringView("coinType")));
        result.Status = e.textTest(QLatin1StringView("status"));
        result.Notice = e.textTest(QLatin1StringView("notice"));
        result.LogoUrl = e.textTest(QLatin1StringView("logoUrl"));
        result.TxFee = exchange::FigureOf(e.textTest(QLatin1StringView("txFee")));
        return false;
    });
}

TMarkets TQuillmontApi::GetMarkets() {
    // Guarded: a bad element ends the read but keeps the markets before it, with BadAnswer in
    // status_ as the only sign that the list is cut short.
    return readList<TMarkets>(PublicRequest(endpoints_.markets), Reading::Guarded, [](const Element& e, TMarkets& list) {
        TMarket m;
        m.Symbol = e.textTest(kSymbol);
        m.BaseCurrencySymbol = e.textTest(QLatin1StringView("baseCurrencySymbol"));
        m.QuoteCurrencySymbol = e.textTest(QLatin1StringView("quoteCurrencySymbol"));
        m.MinTradeSize = exchange::FigureOf(e.textTest(QLatin1StringView("minTradeSize")));
        m.Status = e.textTest(QLatin1StringView("status"));
        m.Notice = e.textTest(QLatin1StringView("notice"));
        m.precision = e.textTest(QLatin1StringView("precision"));
        m.createdAt = e.textTest(QLatin1StringView("createdAt"));
        m.prohibitedIn = kNA;
        m.associatedTermsOfService = kNA;
        m.tags = kNA;
        list.Add(m);
        return true;
    });
}

TMarkets TQuillmontApi::GetMarketsAll() {
    return readList<TMarkets>(PublicRequest(endpoints_.markets), Reading::Guarded, [](const Element& e, TMarkets& list) {
        TMarket m;
        fillMarketShort(e, m);
        list.Add(m);
        return true;
    });
}

TMarket TQuillmontApi::GetMarket_Fast(const QString& Symbol) {
    return readList<TMarket>(PublicRequest(endpoints_.markets), Reading::Unguarded,
                         [&](const Element& e, TMarket& result) {
        // The symbol is required of each element up to the match, so an earlier element without
        // one fails the look-up, whereas GetCurrency_fast skips it.
        if (e.required(kSymbol) != Symbol) return true;
        fillMarketShort(e, result);
        return false;
    });
}

TTickers TQuillmontApi::GetTickers() {
    // Guarded as well, so the tickers read before a bad element are kept.
    return readList<TTickers>(PublicRequest(endpoints_.tickers), Reading::Guarded, [](const Element& e, TTickers& list) {
        if (!e.textContains(kSymbol)) return true;
        TTicker t;
        fillTicker(e, t);
        list.Add(t);
        return true;
    });
}

TTickers TQuillmontApi::GetTickers2() { return GetTickers(); }

TTicker TQuillmontApi::GetTicker_fast(const QString& Symbol) {
    return readList<TTicker>(PublicRequest(endpoints_.tickers), Reading::Unguarded,
                         [&](const Element& e, TTicker& result) {
        // Returning true means "go on": elements of other symbols are skipped until the exact
        // match ends the walk.
        if (e.required(kSymbol) != Symbol) return true;
        fillTicker(e, result);
        return false;
    });
}

TDailyInfo TQuillmontApi::DailyInfo(const QString& market, TimeZoneHours TimeZoneDiff) {
    return readRecord<TDailyInfo>(
        PublicRequest(endpoints_.marketPrefix + pathPart(market.toLower()) + QStringLiteral("/summary")),
        [&](const Element& e, TDailyInfo& result) {
            result.Symbol = e.textTest(kSymbol);
            result.high = e.textTest(QLatin1StringView("high"));
            result.low = e.textTest(QLatin1StringView("low"));
            result.Volume = e.textTest(QLatin1StringView("volume"));
            result.quoteVolume = e.textTest(QLatin1StringView("quoteVolume"));
            result.percentChange = e.textTest(QLatin1StringView("percentChange"));
            result.updatedAt = local(e.textTest(QLatin1StringView("updatedAt")), TimeZoneDiff);
        });
}

TMarketSummaries TQuillmontApi::GetMarketSummaries(TimeZoneHours TimeZoneDiff) {
    return readList<TMarketSummaries>(
        PublicRequest(endpoints_.marketSummaries), Reading::Guarded, [&](const Element& e, TMarketSummaries& list) {
            if (!e.textContains(kSymbol)) return true;
            TMarketSummary s;
            s.Symbol = e.textTest(kSymbol);
            // The figures become numbers here, unlike in DailyInfo, which keeps them as text. An
            // empty figure counts as 0; one that is no number throws and ends the list, and the
            // summaries read before it are kept.
            s.high = amount(e.textTest(QLatin1StringView("high")));
            s.low = amount(e.textTest(QLatin1StringView("low")));
            s.Volume = amount(e.textTest(QLatin1StringView("volume")));
            s.quoteVolume = amount(e.textTest(QLatin1StringView("quoteVolume")));
            s.percentChange = amount(e.textTest(QLatin1StringView("percentChange")));
            s.updatedAt = local(e.textTest(QLatin1StringView("updatedAt")), TimeZoneDiff);
            list.Add(s);
            return true;
        });
}

TCandles TQuillmontApi::GetRecentCandles(const QString& MarketSymbol, const QString& candleInterval,
                                         const QString& candleType) {
    status_ = CallStatus::Ok;
    // A lone "-" means that no market is chosen; it is turned away before a request is made.
    if (MarketSymbol == QLatin1StringView("-")) {
        fail(CallStatus::NotSent, QStringLiteral("No market"));
        return TCandles();
    }
    // The path has the type before the interval, the reverse of the parameters: "BTC-EUR",
    // "MINUTE_1", "TRADE" gives btc-eur/candles/TRADE/MINUTE_1/recent behind the prefix.
    const QString url = endpoints_.marketPrefix + pathPart(MarketSymbol.toLower()) + QStringLiteral("/candles/") +
                        pathPart(candleType) + QLatin1Char('/') + pathPart(candleInterval) + QStringLiteral("/recent");
    // The only read that asks for the repeat. Fetching candles changes nothing on the exchange, so
    // a second request does no harm.
    return readList<TCandles>(
        PublicRequest(url), Reading::Unguarded,
        [](const Element& e, TCandles& list) {
            TCandle c;
            c.startsAt = e.textTest(QLatin1StringView("startsAt"));
            c.open = exchange::FigureOf(e.textTest(QLatin1StringView("open")));
            c.high = exchange::FigureOf(e.textTest(QLatin1StringView("high")));
            c.low = exchange::FigureOf(e.textTest(QLatin1StringView("low")));
            c.close = exchange::FigureOf(e.textTest(QLatin1StringView("close")));
            c.Volume = exchange::FigureOf(e.textTest(QLatin1StringView("volume")));
            c.quoteVolume = e.textTest(QLatin1StringView("quoteVolume"));
            list.Add(c);
            return true;
        },
        /*retryOnce=*/true);
}

// The third parameter has no name because the account does not depend on a symbol; it has no
// effect on the request.
TAccount TQuillmontApi::Account(const QString& ak, const QString& sc, const QString& /*Symbol*/) {
    return readRecord<TAccount>(SignedRequest("GET", endpoints_.account, nullptr, {}, ak, sc),
                                [](const Element& e, TAccount& result) {
                                    result.subaccountId = e.member(QLatin1StringView("subaccountId"));
                                    result.accountId = e.textTest(QLatin1StringView("accountId"));
                                    result.actionsNeeded = e.textTest(QLatin1StringView("actionsNeeded"));
                                });
}

TAccountVolume TQuillmontApi::GetAccountVolume(const QString& APIKEY, const QString& SECRET) {
    return readRecord<TAccountVolume>(SignedRequest("GET", endpoints_.accountVolume, nullptr, {}, APIKEY, SECRET),
                                      [](const Element& e, TAccountVolume& result) {
                                          const QString updated = e.required(QLatin1StringView("updated"));
                                          const QString volume = e.required(QLatin1StringView("volume30days"));
                                          // Both members have to be there, but an empty one does
                                          // not overwrite the default that TAccountVolume starts
                                          // with.
                                          if (!updated.isEmpty()) result.updated = updated;
                                          if (!volume.isEmpty()) result.volume30days = volume;
                                      });
}
