#pragma once
// TQuillmontApi: the client of the exchange's REST interface.
//
// Wire contract (kept in step with docs/EXCHANGE_PROTOCOL.md):
// - One full URL per operation, from the [exchange] section of the
//   configuration (orders, order_cancel, open_orders,
//   closed_orders, markets, market_prefix, tickers,
//   market_summaries, currencies, account, account_volume,
//   balances, addresses, withdrawals, open_withdrawals,
//   closed_withdrawals, open_deposits, closed_deposits).
//   market_prefix is followed by the lower-case market and "/summary" or
//   "/candles/<type>/<interval>/recent"; order_cancel by the order id.
//   Appended parts are percent-encoded (unreserved characters stay).
// - Every request: "Accept: application/json, text/plain; q=0.9, text/html;q=0"
//   (a POST sends "Accept: application/json" instead) and
//   "Accept-Charset: UTF-8, *;q=0.8".
// - Signed requests add, in order, "Api-Key", "Api-Timestamp" (Unix ms),
//   "Api-Content-Hash" (hex SHA-512 of the body, of "" for GET/DELETE), the
//   unsigned paging headers (nextPageToken, previousPageToken, pageSize;
//   closed orders also startDate, endDate), "Api-Signature" (hex
//   HMAC-SHA-512 with the secret over timestamp + URL + method + content hash).
//   A POST starts with "Content-Type: application/json".
// - POST bodies: compact JSON objects of string members in a fixed order;
//   '"' and '\' escaped, every code unit below 32 or above 127 as \uXXXX.
// - Success: 200 for GET, 201 for POST; DELETE answers are not examined.
//
// Use: one instance per call, on any thread; nothing is shared between
// instances except the thread's reused connection and the client's own
// context (by default the current exchange caches): its known orders
// (exchange::KnownOrders: the ids of the orders the exchange answered with,
// placed or read by id, and of those its look-ups found) and the exchange's
// clock (exchange::ExchangeClock: every answer's Date header, between the
// time its request left and the time it arrived, and the creation times of
// the orders the look-ups, the reads by id and the order answers name). No
// operation throws: failures give the empty result, and lastStatus() says why.
#include "exchange/exchange_clock.h"
#include "exchange/exchange_http.h"
#include "exchange/exchange_records.h"
#include "exchange/exchange_signing.h"
#include "exchange/sent_orders.h"
#include "core/time_zone_hours.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace exchange {

struct ExchangeCaches;

// The client's own markers (plain, from the configuration).
struct RShortCuts {
    QString BT, RX, Memo, PingPong, Pooled;
    CoinTypeMarkers coinTypes() const { return {Memo, PingPong, Pooled}; }
};

// The outcome of the last operation of an instance.
enum class CallStatus {
    Ok,               // answered with the success status and read completely
    Offline,          // no internet connection: nothing was sent
    NotSent,          // the arguments asked for no request (candles of "-", unknown order type)
    TransportFailed,  // no HTTP answer (no route, TLS failure, time-out)
    Refused,          // an HTTP answer with another status than the success code
    BadAnswer,        // the answer could not be read (missing required key, wrong shape, bad number)
    OtherOrder,       // the answer named an order that is not the one asked for: one the client knew
                      // before the order was sent, or created before the send on the exchange's clock
                      // (or that may have been: nothing places the send on that clock)
};

// How placing an order (Buy, Sell) ended. Only NotSent and Refused say for
// certain that no order stands; Unknown never does.
enum class OrderOutcome {
    NotSent,   // it never left: offline, an order type the client does not send, no connection made
    Refused,   // the exchange refused it: a certain refusal (CertainRefusal) with its own code
    Placed,    // the exchange took it (201) and answered with this order (lastOrder)
    Unknown,   // it left and may stand: no answer in time, the connection lost after sending,
               // a server error or any other status, or taken (201) with an answer that cannot be
               // read or that is not this order's (lastStatus OtherOrder: an order the client knew
               // before the send, or one created before the send on the exchange's clock, or
               // one that may have been: nothing places the send on that clock)
};
// The answers that say for certain that the exchange did not place an order:
// a 4xx status other than 408 (the exchange gave up reading the request) whose
// body carries the exchange's own error code ({"code": "..."}). A 4xx without
// that code may come from something between the client and the exchange and
// says nothing about the order.
bool CertainRefusal(int httpStatus, const QString& exchangeCode);

// What a search for a sent order found.
struct FoundOrder {
    enum class Result {
        Found,       // exactly one order of the account matches it that the client did not know: `order`
        NotFound,    // none, or more than one (which one it is cannot be told)
        Unreadable,  // a list could not be read: nothing can be said
        ClockDisagrees,  // the recent answers disagree on the exchange's clock: the send cannot be placed on it
        ClockUnknown,    // no recent answer bounds the exchange's clock from above (no Date header, no
                         // order this client placed): the send, or the call's end, cannot be placed on it
    };
    Result result = Result::Unreadable;
    TPlacedOrder order;
    bool found() const { return result == Result::Found; }
};

// The endpoint URLs of the configuration.
struct Endpoints {
    QString orders, orderCancelPrefix, openOrders, closedOrders, markets, marketPrefix, tickers, marketSummaries,
        currencies, account, accountVolume, balances, addresses, withdrawals, openWithdrawals, closedWithdrawals,
        openDeposits, closedDeposits;
};

// Reads the [exchange] section of the current configuration.
Endpoints EndpointsFromConfig();
RShortCuts MarkersFromConfig();
HttpSettings HttpSettingsFromConfig();

// Exchange timestamp (UTC "yyyy-mm-ddThh:mm:ss[.f]Z") to local text: the date
// in the user's short date format, a blank, the hour without leading zero
// shifted by `timeZoneHours` (rolling the date over midnight both ways), ":"
// and the rest of the time exactly as sent. Throws ConversionError.
QString ConvertTimestamp(const QString& timestamp, int timeZoneHours);

// What follows an exchange time shown unshifted, because the settings'
// time-zone difference names no whole hours.
inline const QString kUtcSuffix = QStringLiteral(" UTC");

} // namespace exchange

class TQuillmontApi {
public:
    TQuillmontApi();
    TQuillmontApi(const TQuillmontApi&) = delete;
    TQuillmontApi& operator=(const TQuillmontApi&) = delete;

    exchange::CallStatus lastStatus() const { return status_; }
    int lastHttpStatus() const { return httpStatus_; }
    QString lastError() const { return error_; }
    // The exchange's own code of a refusal ("MIN_TRADE_REQUIREMENT_NOT_MET"); empty otherwise.
    QString lastErrorCode() const { return errorCode_; }
    const exchange::RShortCuts& markers() const { return sc; }

    // ---- Conversions -------------------------------------------------------
    // `TimeZoneDiff`: the settings' hours (Options.TimeZoneDiff); unreadable
    // hours give the exchange's own time followed by kUtcSuffix. Throws
    // ConversionError for a malformed timestamp.
    static QString CodeDatumCas(const QString& timestamp, TimeZoneHours TimeZoneDiff);
    static QString UNIXTimeInMilliseconds();
    static Decimal MyStrToFloat(const QString& S) { return ::MyStrToFloat(S); }
    static QString MyFloatToStr(const Decimal& E) { return ::MyFloatToStr(E); }
    // Unwraps a wrapped API key with an enciphered prefix.
    static QString GetKey2(const QString& prefix, const QString& CodedKey);

    // ---- Account (signed) --------------------------------------------------
    TBalances GetBalances(const QString& ak, const QString& sc);
    TBalance GetBalance_fast(const QString& ak, const QString& sc, const QString& Symbol);
    // Takes the stored (wrapped) pair and the enciphered prefix; leaves out
    // negative available amounts.
    TBalances GetBalances_2(const QString& px2, const QString& ak2, const QString& sc2);
    TAddresses GetAddresses(const QString& API, const QString& sec);
    // Shows "New deposit address for ..." (when ShowMessage) or "Can not
    // generate new deposit address for ..." on the window thread.
    TAddress GenerateAddress(const QString& ak, const QString& sc, const QString& currencySymbol, bool ShowMessage);
    TOpenDeposits GetOpenDeposits(const QString& ak, const QString& sc, TimeZoneHours TimeZoneDiff);
    TClosedDeposits GetClosedDeposits(const QString& ak2, const QString& sc2, const QString& nextPageToken,
                                      const QString& previousPageToken, const QString& pageSize,
                                      TimeZoneHours TimeZoneDiff);
    TOpenWithdrawals GetOpenWithdrawals(const QString& ak, const QString& sc, TimeZoneHours TimeZoneDiff);
    TClosedWithdrawals GetClosedWithdrawals(const QString& ak2, const QString& sc2, const QString& nextPageToken,
                                            const QString& previousPageToken, const QString& pageSize,
                                            TimeZoneHours TimeZoneDiff);
    TPostWithdrawal WithDrawal(const QString& currencySymbol, const QString& quantity, const QString& cryptoAddress,
                               const QString& cryptoAddressTag, const QString& fundsTransferMethodId,
                               const QString& clientWithdrawalId, const QString& ak1, const QString& sc1,
                               TimeZoneHours TimeZoneDiff);

    // ---- Orders (signed) ---------------------------------------------------
    // True when the exchange accepted the order (201).
    bool Buy(const QString& ak, const QString& sc, const QString& aMarket, const QString& Order_Type,
             const QString& BuyPlan, const QString& TimeInForce, const QString& LimitAsk);
    bool Sell(const QString& ak, const QString& sc, const QString& aMarket, const QString& Order_Type,
              const QString& SellPlan, const QString& TimeInForce, const QString& LimitBid);
    // The order the exchange answered the last Buy or Sell of this client
    // with; empty when it refused the order, or its answer could not be read
    // or is not this order's: an order the client knew before the send, or
    // one created before the send on the exchange's clock (outcome Unknown).
    const TPlacedOrder& lastOrder() const { return lastOrder_; }
    // How the last Buy or Sell of this client ended (see OrderOutcome).
    exchange::OrderOutcome lastOrderOutcome() const { return orderOutcome_; }
    // Looks for an order whose placing ended Unknown: among the account's
    // open orders and its closed orders created since it was sent (on the
    // exchange's clock, earliestCreation) and, when the order's call ended
    // at a known time (SentOrder::endedAt), not after that end on the
    // exchange's clock (an identical order created after it cannot be told
    // from another client's), the one order of its market and direction
    // whose quantity is the quantity sent (as far as the exchange's eight
    // decimals go; a closed MARKET order whose record gives no quantity by
    // its fill) and that the client does not know already on that account
    // (KnownOrders). While the recent answers disagree on the exchange's
    // clock, or when a step of the client's wall clock lies between the
    // order's send or end and the look-up, it takes nothing
    // (ClockDisagrees); so it does while no recent answer bounds the
    // exchange's clock from above (ClockUnknown: the client's wall clock is
    // no bound on the exchange's). The order found becomes known.
    exchange::FoundOrder FindSentOrder(const QString& ak, const QString& sc, const exchange::SentOrder& sent);
    // One order of the account by its id (the order-cancel prefix + id, GET);
    // empty when the exchange does not answer with it. With `sentAt` (the
    // client's clocks just before that order left), an order created before
    // the send on the exchange's clock, or one read across a step of the
    // wall clock since the send (when it was created cannot be told), is not
    // it, nor is one read while nothing places the send on the exchange's
    // clock: empty, lastStatus OtherOrder. The order read becomes known.
    TPlacedOrder GetOrder(const QString& ak, const QString& sc, const QString& id, const platform::Instant& sentAt = {});
    // The earliest time, on the exchange's clock, at which the exchange can
    // have created an order sent at `sentAt` (the client's clocks just
    // before it left): the send moved by the upper bound of the difference
    // the recent answers give (never earlier than it can have been), less
    // [exchange] order_time_tolerance_s. Invalid when nothing places the
    // send on the exchange's clock: no recent answer gave an upper bound, or
    // a step of the wall clock lies between the send and now.
    QDateTime earliestCreation(const platform::Instant& sentAt) const;
    // What the client's exchange clock holds now.
    exchange::ClockBounds clockBounds() const;
    // Callers need not look at the answer; the status says whether the
    // exchange took the cancellation (any 2xx answer: Ok).
    exchange::CallStatus CancelUIDOpenOrder(const QString& UUID, const QString& ak2, const QString& sc2);
    exchange::CallStatus CancelAllOpenOrders(const QString& ak2, const QString& sc2);
    TOpenOrders GetOpenOrders(const QString& ak2, const QString& sc2, TimeZoneHours TimeZoneDiff);
    TClosedOrders GetClosedOrders(const QString& ak2, const QString& sc2, const QString& nextPageToken,
                                  const QString& previousPageToken, const QString& pageSize,
                                  const QString& startDate, const QString& endDate, TimeZoneHours TimeZoneDiff);

    // ---- Market data (public) ----------------------------------------------
    TCurrencies GetCurrencies();
    TCurrency GetCurrency_fast(const QString& Symbol);
    TCurrencies GetCurrenciesOnlyWithdrawable();
    TMarkets GetMarkets();
    TMarkets GetMarketsAll();
    TMarket GetMarket_Fast(const QString& Symbol);
    TTickers GetTickers();
    TTickers GetTickers2();
    TTicker GetTicker_fast(const QString& Symbol);
    TDailyInfo DailyInfo(const QString& market, TimeZoneHours TimeZoneDiff);
    TMarketSummaries GetMarketSummaries(TimeZoneHours TimeZoneDiff);
    TCandles GetRecentCandles(const QString& MarketSymbol, const QString& candleInterval, const QString& candleType);
    TAccount Account(const QString& ak, const QString& sc, const QString& Symbol);
    TAccountVolume GetAccountVolume(const QString& APIKEY, const QString& SECRET);

    // The lenient withdrawal rules with the client's markers.
    QString WithdrawalControlLite(const TCurrency& Currency) const;

    // The client context (its known orders and exchange clock) this instance
    // notes in and consults instead of the current exchange caches' (a call
    // made on another thread for a client, a refresh worker of its caches).
    void useCaches(exchange::ExchangeCaches* caches) { caches_ = caches; }

    // ---- Building blocks (public for tests and benchmarks) -----------------
    // The request a signed operation sends (no network).
    exchange::HttpRequest SignedRequest(const QByteArray& method, const QString& url, const exchange::BodyMembers* body,
                                        const QList<QPair<QByteArray, QByteArray>>& paging, const QString& key,
                                        const QString& secret) const;
    exchange::HttpRequest PublicRequest(const QString& url) const;

private:
    struct Answer;
    bool online();
    // Sends the request; the answer's Date is noted on the client's exchange
    // clock unless `noteDate` is false (an answer judged by the clock as it
    // stood before it arrived: the caller notes it once it is judged).
    Answer execute(const exchange::HttpRequest& request, long successStatus, bool retryOnce = false,
                   bool noteDate = true);
    // What an answer tells the exchange's clock: its Date; the newest
    // creation time of the orders it names; the order this client placed.
    void noteDate(const Answer& answer);
    void noteSeen(const QDateTime& newestCreated, const Answer& answer);
    void notePlaced(const QDateTime& createdAt, const Answer& answer);
    // The clock an answer is judged by: as it stood before the answer
    // arrived; when nothing before gave a time from above, with the answer's
    // own Date noted (`dateNoted`).
    exchange::ClockBounds clockBefore(const Answer& answer, bool& dateNoted);
    // Buy and Sell: sends the order, keeps its answer in lastOrder_ and
    // notes it as known on the account `ak`.
    bool placeOrder(const exchange::HttpRequest& request, const QString& ak);
    exchange::ExchangeCaches& caches() const;
    exchange::KnownOrders& known() const;
    exchange::ExchangeClock& exchangeClock() const;
    // Why `order` is not taken for the order sent at `sentAt`: it was
    // created before the send on the exchange's clock as `clock` gives it,
    // or may have been, for `clock` cannot place the send (no upper bound,
    // or a step of the wall clock lies between). Empty when it was created
    // after the send, or without an order time or a send to judge by.
    QString createdBeforeSend(const TPlacedOrder& order, const platform::Instant& sentAt,
                              const exchange::ClockBounds& clock) const;
    void fail(exchange::CallStatus status, const QString& error);
    // Walks the elements of an array answer; `each` returns false to stop.
    // A reading error sets BadAnswer and gives false.
    template <class Each>
    bool forEachElement(const Answer& answer, Each each);
    // Reads an object answer; a reading error sets BadAnswer and gives false.
    template <class Fill>
    bool readObject(const Answer& answer, Fill fill);
    // Reading errors of a list: keep what was read (guarded operations) or
    // give an empty list (unguarded ones).
    enum class Reading { Guarded, Unguarded };
    // One list operation: offline or refused gives an empty list; otherwise
    // `add(element, list)` reads each element in order (false stops the walk).
    // `List` may be a single record that `add` fills from the matching element.
    template <class List, class Add>
    List readList(const exchange::HttpRequest& request, Reading reading, Add add, bool retryOnce = false);
    // One record from an object answer; offline, refused or unreadable: an empty record.
    template <class Record, class Fill>
    Record readRecord(const exchange::HttpRequest& request, Fill fill);

    exchange::Endpoints endpoints_;
    exchange::HttpSettings http_;
    exchange::RShortCuts sc;
    exchange::CallStatus status_ = exchange::CallStatus::Ok;
    int httpStatus_ = 0;
    QString error_;
    QString errorCode_;
    TPlacedOrder lastOrder_;
    exchange::OrderOutcome orderOutcome_ = exchange::OrderOutcome::NotSent;
    exchange::ExchangeCaches* caches_ = nullptr;
};
