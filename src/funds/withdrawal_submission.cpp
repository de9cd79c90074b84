#include "funds/withdrawal_submission.h"

#include "core/cipher.h"
#include "core/keys.h"
#include "core/server_clock.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/exchange_http.h"
#include "exchange/quillmont_api.h"
#include "funds/withdrawal_fee.h"
#include "funds/withdrawal_gates.h"
#include "platform/config.h"
#include "platform/seams.h"
#include "trading/order_lists.h"
#include "trading/order_outcome.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace withdrawal {

namespace {

struct Account {
    ApiKeyPair pair;
    // The coin's available amount; nothing when the balances could not be
    // read (never 0 for an answer that did not come). A list without the
    // coin holds none of it: 0.
    std::optional<Decimal> available(const QString& coin) const {
        if (pair.isEmpty()) return std::nullopt;
        TQuillmontApi api;
        const Decimal v = api.GetBalance_fast(pair.key, pair.secret, coin).Available;
        if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
        return v.isNegative() ? Decimal() : v;
    }
};

// The order `id`, sent at `sentAt`, read by its id until an answer says it is
// closed, while the purchase's time limit lets a read start (one read without
// a limit), with growing `pauses` between the reads. Nothing when no answer
// said so in time, or a read named another order (another id, or one created
// before the send).
std::optional<TPlacedOrder> readUntilClosed(const Account& account, const QString& id, const platform::Instant& sentAt,
                                            exchange::ExchangeCaches* caches, const ReadPauses& pauses) {
    if (id.isEmpty() || account.pair.isEmpty()) return std::nullopt;
    const exchange::CallDeadline* deadline = exchange::CallDeadline::current();
    std::chrono::milliseconds pause = pauses.first;
    for (;;) {
        if (deadline && deadline->passed()) return std::nullopt;
        TQuillmontApi api;
        api.useCaches(caches);
        const TPlacedOrder again = api.GetOrder(account.pair.key, account.pair.secret, id, sentAt);
        if (api.lastStatus() == exchange::CallStatus::OtherOrder) return std::nullopt;
        if (!again.isEmpty()) {
            // The read by id must name the order it was asked for.
            if (again.ID != id) return std::nullopt;
            if (again.closed()) return again;
        }
        if (!deadline) return std::nullopt;
        const std::chrono::milliseconds left = deadline->left();
        if (left.count() <= 0) return std::nullopt;
        std::this_thread::sleep_for(std::min(pause, left));
        pause = std::min(pause * 2, pauses.longest);
    }
}

// One fee order placed and what it converted, as the exchange answered for
// that order once an answer said it is closed (read again by its id until
// then, within the purchase's time limit), checked against the order sent.
// An order whose placing ended unknown is looked up on the account; one not
// found, one not closed in time, or an answer that does not fit the order,
// leaves what it brought unknown.
struct Leg {
    bool placed = false;     // the exchange placed the order (said so, or a look-up found it)
    bool unknown = false;    // it may have been placed; what it brought is not known
    exchange::SentOrder sent;  // the order as it went out
    std::optional<Conversion> moved;
};
// What a leg reads of the exchange once its order was placed (the look-up,
// the reads by id) runs through `elsewhere` (off the window thread) under
// the purchase's time limit.
Leg runLeg(const PlaceFeeOrder& place, const exchange::CallDeadline::Runner& elsewhere,
           exchange::ExchangeCaches* caches, const Account& account, const FeeOrder& order, const Decimal& rate) {
    Leg leg;
    // A placer that does not say when its order left: before it was placed.
    const platform::Instant beforePlacing = platform::ReadClocks();
    const FeeOrderResult r = place ? place(order) : FeeOrderResult{};
    leg.sent = r.sent;
    if (leg.sent.isEmpty())
        leg.sent = {order.coin.toUpper() + QLatin1Char('-') + order.quote.toUpper(),
                    order.sell ? QStringLiteral("SELL") : QStringLiteral("BUY"), order.quantity, beforePlacing,
                    platform::ReadClocks()};
    TPlacedOrder answer;
    switch (r.outcome) {
    case exchange::OrderOutcome::NotSent:
    case exchange::OrderOutcome::Refused: return leg;
    case exchange::OrderOutcome::Placed: answer = r.order; break;
    case exchange::OrderOutcome::Unknown: {
        exchange::FoundOrder found;
        if (!account.pair.isEmpty())
            exchange::CallDeadline::runElsewhere(elsewhere, [&] {
                TQuillmontApi api;
                api.useCaches(caches);
                found = api.FindSentOrder(account.pair.key, account.pair.secret, leg.sent);
            });
        if (!found.found()) {
            leg.unknown = true;
            return leg;
        }
        answer = found.order;
        break;
    }
    }
    leg.placed = true;
    if (!answer.closed()) {
        std::optional<TPlacedOrder> closed;
        const ReadPauses pauses = readPauses();
        exchange::CallDeadline::runElsewhere(elsewhere, [&] {
            closed = readUntilClosed(account, answer.ID, leg.sent.sentAt, caches, pauses);
        });
        if (!closed) {
            leg.unknown = true;
            return leg;
        }
        answer = *closed;
    }
    if (!answerFitsOrder(answer, leg.sent, rate, feeAnswerBounds())) {
        leg.unknown = true;
        return leg;
    }
    leg.moved = conversionOf(answer);
    if (!leg.moved) leg.unknown = true;
    return leg;
}

} // namespace

std::chrono::milliseconds feePurchaseLimit(int statementTimeoutMs) {
    const platform::Config& config = platform::Config::current();
    const qint64 configured = config.integer(QStringLiteral("withdrawal/fee_purchase_ms"), 15000);
    const qint64 reserve = config.integer(QStringLiteral("withdrawal/fee_purchase_reserve_ms"), 5000);
    return std::chrono::milliseconds(std::max<qint64>(0, std::min(configured, qint64(statementTimeoutMs) - reserve)));
}

QStringList feeMarkets(const QString& coinGiven, const QString& feeCurrencyGiven) {
    const QString coin = coinGiven.toUpper(), feeCurrency = feeCurrencyGiven.toUpper();
    const QString btc = QStringLiteral("BTC");
    QStringList markets;
    if (feeCurrency == coin) return markets;
    if (coin != btc) markets << (IsFiatCurrency(coin) ? btc + QLatin1Char('-') + coin : coin + QLatin1Char('-') + btc);
    if (feeCurrency != btc) markets << feeCurrency + QLatin1Char('-') + btc;
    return markets;
}

QString nothingLeftText(const QString& coin) {
    return QStringLiteral("There is no ") + coin.toUpper() +
           QStringLiteral(" left on the account to withdraw. No withdrawal request was sent.");
}

QString sentCappedText(const Decimal& amount, const QString& coin) {
    return QStringLiteral("Withdrawal request sent for ") + MyFloatToStr(amount) + QLatin1Char(' ') + coin.toUpper() +
           QStringLiteral(": what the account held after the fee, less than the amount asked for.");
}

QString feeUnknownText(const QList<exchange::SentOrder>& sent) {
    QStringList orders;
    for (const exchange::SentOrder& o : sent) orders << trading::describeOrder(o);
    const bool one = orders.size() == 1;
    return (one ? QStringLiteral("The order that buys the withdrawal fee, ")
                : QStringLiteral("The orders that buy the withdrawal fee, ")) +
           orders.join(QStringLiteral(", then ")) +
           (one ? QStringLiteral(", may have been placed, but what it brought is not known. ")
                : QStringLiteral(", may have been placed, but what they brought is not known. ")) +
           QStringLiteral("No withdrawal request was sent. Look at the account's orders and balances before you send "
                          "the request again.");
}

namespace {

SubmissionOutcome answered(SendStatus status, const QString& text) {
    SubmissionOutcome out;
    out.status = status;
    out.answer = text;
    return out;
}

// The fee purchase and the store, while the claim holds: what the investor
// is told; *ordersRan when a fee order was given to `place`.
SubmissionOutcome purchaseAndStore(RequestClaim& claim, const RInvestor& investor, const ROptions& options,
                                   const Submission& s, const PlaceFeeOrder& place,
                                   const exchange::CallDeadline::Runner& elsewhere, int statementTimeoutMs,
                                   const QString& serverDate, const QString& serverTime, bool* ordersRan) {
    SubmissionOutcome out;
    auto answer = [&out](SendStatus status, const QString& text) {
        out.status = status;
        out.answer = text;
        return out;
    };
    const QString coin = s.coin.toUpper();
    const QString feeCurrencyPlain = Decipher(options.FeeCurrency);
    const QString feeCurrency = feeCurrencyPlain.toUpper();

    const Account account{UnwrapKeyPair(investor.prefix, s.ak, s.sc)};
    const Decimal serviceFee = lineValue(s.serviceFee);
    const Decimal btFee = lineValue(Decipher(options.BTFee));

    // From the claim on, the request's lock is held (on SQLite the
    // database's write lock): one time limit over every exchange call, so
    // that the claim ends before another client's statement stops waiting.
    exchange::CallDeadline deadline(feePurchaseLimit(statementTimeoutMs));

    // What the fee orders converted: an answer without a stored request
    // names it, since it stays on the account.
    QList<Conversion> converted;
    auto refuseAfterOrders = [&](SendStatus status, const QString& text) {
        return answer(status, withFeeKept(text, converted));
    };
    auto record = [&converted](const Leg& leg) {
        if (leg.moved && (leg.moved->sold > Decimal() || leg.moved->bought > Decimal())) converted << *leg.moved;
    };
    // A call the time limit kept from starting or cut short: nothing more is bought.
    auto outOfTime = [&] { return refuseAfterOrders(SendStatus::OutOfTime, kOutOfTime); };
    // One exchange step (not an order) under the time limit, run through
    // `elsewhere` (off the window thread): false when the limit kept a call
    // of it from starting.
    auto inTime = [&deadline, &elsewhere](const std::function<void()>& step) {
        if (deadline.passed()) return false;
        const int stopped = deadline.callsStopped();
        exchange::CallDeadline::runElsewhere(elsewhere, step);
        return deadline.callsStopped() == stopped;
    };
    // This client's exchange context (its known orders, the exchange's
    // clock), taken here: the reads after an order may run on a thread of
    // their own.
    exchange::ExchangeCaches* caches = &exchange::ExchangeCaches::current();
    // A step that brought nothing when the time limit has passed meanwhile
    // was cut short by it: the exchange did not answer in time.
    auto failed = [&](SendStatus status, const QString& text) {
        return deadline.passed() ? outOfTime() : refuseAfterOrders(status, text);
    };
    // One fee order under the time limit; nullopt when the submission goes
    // on with its leg, else the answer.
    auto runOrder = [&](const FeeOrder& order, const Decimal& rate, Leg& leg) -> std::optional<SubmissionOutcome> {
        if (deadline.passed()) return outOfTime();
        *ordersRan = true;
        const int stopped = deadline.callsStopped();
        leg = runLeg(place, elsewhere, caches, account, order, rate);
        // A placed order whose answer, look-up or read by id the time limit
        // cut off brought what is not known.
        if (leg.placed && (!leg.moved || leg.moved->bought <= Decimal()) && deadline.callsStopped() > stopped)
            leg.unknown = true;
        record(leg);
        if (leg.unknown) {
            out.unknownOrders << leg.sent;
            return refuseAfterOrders(SendStatus::FeeUnknown, feeUnknownText({leg.sent}));
        }
        if (leg.placed) return std::nullopt;
        // Never left: kept back by the time limit, or refused.
        if (deadline.callsStopped() > stopped) return outOfTime();
        return refuseAfterOrders(SendStatus::OrderRefused, kOrderRefused);
    };

    // The fee in the fee coin, from what the orders themselves brought.
    Decimal fee;
    if (feeCurrency == coin) {
        fee = serviceFee;
    } else {
        const QString btc = QStringLiteral("BTC");
        Decimal gained;
        if (coin == btc) {
            // The service fee line is already in BTC: there is no market of
            // BTC with itself to sell on, so the fee coin is bought with the
            // fee itself.
            gained = serviceFee;
        } else {
            // The price the order is worked out from, which its answer is
            // checked against: the BTC-<fiat> ask a fiat coin buys BTC at,
            // the <coin>-BTC bid a coin is sold at. Without one no order goes.
            const bool fiat = IsFiatCurrency(coin);
            exchange::Figure read;
            if (!inTime([&] {
                    TQuillmontApi api;
                    const TTickers tickers = api.GetTickers();
                    if (api.lastStatus() != exchange::CallStatus::Ok) return;
                    read = fiat ? tickers.GetTicker(btc + QLatin1Char('-') + coin).AskRate
                                : tickers.GetTicker(coin + QLatin1Char('-') + btc).BidRate;
                }))
                return outOfTime();
            // A price not read (or 0) works out no order.
            if (!read || *read <= Decimal()) return failed(SendStatus::NoFee, kNoFee);
            const Decimal rate = *read;
            Leg leg;
            if (fiat) {
                const Decimal quantity = fiatFeeQuantity(serviceFee, rate, btFee);
                if (quantity <= Decimal()) return answer(SendStatus::NoFee, kNoFee);
                if (auto stop = runOrder({false, QStringLiteral("BUY BTC"), btc, coin, MyFloatToStr(quantity)}, rate,
                                         leg))
                    return *stop;
            } else {
                if (auto stop = runOrder({true, QStringLiteral("SELL ") + coin, coin, btc, s.serviceFee}, rate, leg))
                    return *stop;
            }
            if (!leg.moved || leg.moved->boughtCoin != btc) return refuseAfterOrders(SendStatus::NoFee, kNoFee);
            gained = leg.moved->bought;
        }
        if (feeCurrency == btc) {
            fee = gained;  // no market of BTC with itself
        } else {
            Decimal quantity, rate;
            if (gained > Decimal() && !inTime([&] {
                    TQuillmontApi api;
                    const TTickers tickers = api.GetTickers();
                    if (api.lastStatus() != exchange::CallStatus::Ok) return;
                    // No quantity without the fee coin's ask (feeCoinQuantity gives 0 then).
                    quantity = feeCoinQuantity(tickers, feeCurrency, gained, btFee);
                    if (const exchange::Figure ask = tickers.GetTicker(feeCurrency + QLatin1Char('-') + btc).AskRate)
                        rate = *ask;
                }))
                return outOfTime();
            if (quantity <= Decimal() || rate <= Decimal()) return failed(SendStatus::NoFee, kNoFee);
            Leg leg;
            if (auto stop = runOrder({false, QStringLiteral("BUY ") + feeCurrencyPlain, feeCurrencyPlain, btc,
                                      MyFloatToStr(quantity)},
                                     rate, leg))
                return *stop;
            if (!leg.moved || leg.moved->boughtCoin != feeCurrency) return refuseAfterOrders(SendStatus::NoFee, kNoFee);
            fee = leg.moved->bought;
        }
    }
    // Rounded and reduced; a fee of nothing writes nothing.
    fee = reducedFee(fee, s.product);
    if (fee <= Decimal()) return refuseAfterOrders(SendStatus::NoFee, kNoFee);
    // The amount, at most what the account holds (less the fee when it is
    // charged in the coin itself). A balance that could not be read is not
    // known: nothing is stored (after the fee orders, what they brought is
    // named).
    std::optional<Decimal> available;
    if (!inTime([&] { available = account.available(coin); })) return outOfTime();
    if (!available) return failed(SendStatus::BalanceUnknown, kBalanceUnknown);
    const Decimal blockchainFee = lineValue(s.blockchainFee);
    const Decimal asked = blockchainFee + s.amount;
    const Decimal amount = cappedAmount(blockchainFee, s.amount, *available, feeCurrency == coin ? fee : Decimal());
    out.capped = amount < asked;
    // Nothing left to withdraw (another client of the investor sold or sent
    // the coin meanwhile), or a capped amount that would not even pay the
    // blockchain fee: no request that sends nothing, which would hold the
    // coin as pending, and no fee row for it.
    if (amount <= Decimal() || (out.capped && amount <= blockchainFee))
        return refuseAfterOrders(SendStatus::NothingLeft, nothingLeftText(coin));
    out.quantity = amount - blockchainFee;

    RequestInput& in = out.stored;
    in.loginKey = investor.login;
    in.login = Decipher(investor.login);
    in.coin = coin;
    in.feeCurrency = feeCurrencyPlain;
    in.amount = amount;
    in.fee = fee;
    in.address = s.address;
    in.tag = s.tag;
    in.bankMessage = s.bankMessage;
    in.defaultAddress = options.Default_Address;
    in.defaultTag = options.Default_Tag;
    in.serverDate = serverDate;
    in.serverTime = serverTime;
    // Both rows, in the claim's transaction.
    switch (claim.store({withdrawalRow(in), feeRow(in)})) {
    case StoreStatus::Stored: out.status = SendStatus::Stored; return out;
    case StoreStatus::Busy: return refuseAfterOrders(SendStatus::StoreBusy, db::BusyText());
    // Only when the claim's transaction was lost and another client stored meanwhile.
    case StoreStatus::AlreadyPending: return refuseAfterOrders(SendStatus::Pending, trading::pendingWithdrawalText());
    // Only when the claim's transaction was lost and a gate refused when it was read again.
    case StoreStatus::Refused: return refuseAfterOrders(SendStatus::Gated, claim.refusal());
    case StoreStatus::NoConnection:
    case StoreStatus::Failed: break;
    }
    return refuseAfterOrders(SendStatus::StoreFailed, kStoreFailed);
}

} // namespace

SubmissionOutcome submitRequest(db::Database& database, const RInvestor& investor, const ROptions& options,
                                const Submission& s, const PlaceFeeOrder& place,
                                const std::function<void()>& afterPurchase,
                                const exchange::CallDeadline::Runner& elsewhere) {
    SubmissionOutcome out;
    QString serverDate, serverTime;
    try {
        serverDate = serverclock::ServerDate(database);
        serverTime = serverclock::ServerTime(database);
    } catch (const db::DbError&) {
    }
    if (serverDate.isEmpty() || serverTime.isEmpty()) return answered(SendStatus::NoServerTime, kNoServerTime);

    bool ordersRan = false;
    {
        // The request is claimed before anything is bought for it: another
        // client of the investor that sends a request of the coin meanwhile
        // waits for this claim and then finds this request, so it buys
        // nothing; a request of theirs stored first, or their lock held past
        // the time-out, stops this one before any order.
        // The opener's gates are read again in the claim (funds/withdrawal_gates.h).
        RequestClaim claim(database, database.NewConnection(), requestTable(s.product), investor.login, s.coin,
                           [product = s.product, coin = s.coin, &investor](const db::ConnectionPtr& connection) {
                               return claimRefusal(connection, product, investor, coin);
                           });
        switch (claim.status()) {
        case StoreCheck::Free:
            out = purchaseAndStore(claim, investor, options, s, place, elsewhere, database.statementTimeoutMs(),
                                   serverDate, serverTime, &ordersRan);
            break;
        case StoreCheck::AlreadyPending: return answered(SendStatus::Pending, trading::pendingWithdrawalText());
        case StoreCheck::Refused: return answered(SendStatus::Gated, claim.refusal());
        case StoreCheck::Busy: return answered(SendStatus::StoreBusy, db::BusyText());
        case StoreCheck::NoConnection:
        case StoreCheck::Failed: return answered(SendStatus::StoreFailed, kStoreFailed);
        }
    }
    // Once the claim has ended: what follows the purchase holds no lock.
    if (ordersRan && afterPurchase) afterPurchase();
    return out;
}

} // namespace withdrawal
