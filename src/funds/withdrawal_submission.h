#pragma once
// What "Send withdrawal request" does once the investor said Yes, apart from
// its window: the server's date and time, the claim of the request (before
// anything is bought for it), the fee-coin purchase on the product account,
// the fee and the capped amount taken from the orders' own answers, and the
// two rows stored in the claim's transaction. The window side
// (funds/withdrawal_request_sender.h) asks, shows the busy window, runs the
// orders through the order windows, mails and answers; a client without
// windows places the orders itself. Runs on the thread that calls it, with
// the connections of `database` made there.
#include "core/database.h"
#include "core/investor.h"
#include "core/numeric.h"
#include "core/settings.h"
#include "exchange/exchange_http.h"
#include "exchange/exchange_records.h"
#include "exchange/quillmont_api.h"
#include "funds/withdrawal_request.h"

#include <QString>

#include <chrono>
#include <functional>

namespace withdrawal {

enum class SendStatus {
    Stored,          // both rows stored, mail handed off, the investor told
    NothingDone,     // no connection or the investor said No: nothing said
    NotAllowed,      // the coin may not be withdrawn now (the reason shown)
    NoDestination,   // no destination address: refused before any order
    NoServerTime,    // the server's date and time could not be read
    // From here on nothing is written; when fee orders ran before, the
    // answer also names what they converted, which stays on the account.
    OrderRefused,    // a fee order never left or the exchange refused it for certain
    NoFee,           // the purchase brought no fee coin (fee <= 0), or no fee order could be priced
    FeeUnknown,      // a fee order may have been placed, what it brought is unknown: no request stored (the answer names the order sent)
    OutOfTime,       // the purchase's time ran out before a call began or while it ran: nothing more bought, nothing stored
    BalanceUnknown,  // the coin's balance could not be read: the amount is not known, nothing stored
    NothingLeft,     // the balance read holds none of the coin to withdraw (the amount capped at it is 0, or no more than the blockchain fee): nothing stored
    StoreFailed,     // the rows could not be stored
    StoreBusy,       // another client held the database's lock too long (before any order, or at the store)
    Pending,         // a request for the coin is pending already (another client's: found at the claim, before any order, or when a lost claim is checked again)
    Busy,            // a submission of this window is running
    DestinationChanged,  // the address-book entry sent to was changed or removed since it was shown: nothing sent
    FeesRefused,     // the fees are not usable now (their read not current, a fee not read or not computed, below the minimum): nothing sent, the reason shown
    FeeChanged,      // a fee shown changed under the command (the shared read brought another): nothing sent, the window shows the new figures
    Gated,           // a gate the opener checked (a lock, the verification, the switch, ...) refused it at the claim, before any order: its text
};

// Texts of the investor-facing refusals.
inline const QString kNoDestination =
    QStringLiteral("Withdrawal address is empty. Choose a destination of the withdrawal.");
inline const QString kOrderRefused = QStringLiteral(
    "The exchange did not place the order that buys the withdrawal fee. No withdrawal request was sent. Try again "
    "later.");
inline const QString kNoFee = QStringLiteral(
    "The withdrawal fee could not be bought. No withdrawal request was sent; coins bought stay on your account. Try "
    "again later.");
// Fee orders that may have been placed but whose result is not known (no
// answer in time, or one that does not fit the order sent): each order as
// sent, and to look at the account's orders before sending again.
QString feeUnknownText(const QList<exchange::SentOrder>& sent);
inline const QString kStoreFailed =
    QStringLiteral("The withdrawal request could not be stored. No withdrawal request was sent. Try again later.");
inline const QString kOutOfTime =
    QStringLiteral("The exchange did not answer in time. No withdrawal request was sent. Try again later.");
inline const QString kBalanceUnknown = QStringLiteral(
    "The balance of the account could not be read. No withdrawal request was sent. Try again later.");
// The account holds nothing of `coin` to withdraw once the fee is bought:
// no request was sent.
QString nothingLeftText(const QString& coin);
// The final message of a request stored for `amount` of `coin`, capped at
// what the account holds, below the amount asked for (the amount box and the
// blockchain fee): it names the amount stored.
QString sentCappedText(const Decimal& amount, const QString& coin);
inline const QString kNoServerTime =
    QStringLiteral("The server time can not be read now. No withdrawal request was sent. Try again later.");

// What a submission sends, taken once when Send runs: the figures from the
// shared read at that moment (never a line of the window), the window's amount,
// destination and bank message.
struct Submission {
    QString product;        // "FT", "SB", "DD", "SF"
    QString coin;           // as the opener set it
    Decimal amount;         // the amount box (without fees)
    QString serviceFee;     // the service fee, in the coin
    QString blockchainFee;  // the coin's blockchain fee
    QString total;          // the total (amount + both fees, at most the balance)
    QString address, tag;   // the destination
    QString bankMessage;    // empty unless a bank withdrawal
    QString ak, sc;         // the product account's key pair as stored
};

// One fee order on the product account: a market order, immediate or cancel.
struct FeeOrder {
    bool sell = false;
    QString caption;   // "SELL ETH", "BUY BTC"
    QString coin;      // the market's base coin
    QString quote;     // the market's quote coin
    QString quantity;  // "." as separator
};
// What placing it gave: how it ended, the exchange's answer (the order
// itself; Placed only) and the order as it went out (its quantity after the
// SELL window's cap, when).
struct FeeOrderResult {
    exchange::OrderOutcome outcome = exchange::OrderOutcome::NotSent;
    TPlacedOrder order;
    exchange::SentOrder sent;
};

// How long the fee purchase of one submission may make exchange calls once
// its request is claimed: [withdrawal] fee_purchase_ms, and at most the
// statement time-out less [withdrawal] fee_purchase_reserve_ms (what the
// claim still does after its last call: an order window's close and the
// store), so that the claim ends before another client's statement stops
// waiting for it. Never below 0.
std::chrono::milliseconds feePurchaseLimit(int statementTimeoutMs);

using PlaceFeeOrder = std::function<FeeOrderResult(const FeeOrder&)>;

struct SubmissionOutcome {
    SendStatus status = SendStatus::StoreFailed;
    QString answer;        // what the investor reads unless Stored
    RequestInput stored;   // the request as stored (Stored only)
    // The amount stored is capped at what the account holds, below the
    // amount asked for: the investor is told the amount stored.
    bool capped = false;
    // What the request sends without its fees (Stored only): the amount
    // stored less the blockchain fee, which is the amount box unless capped.
    Decimal quantity;
    // The fee orders that may have been placed but whose result is not
    // known (FeeUnknown), as sent: the next order of their market asks first.
    QList<exchange::SentOrder> unknownOrders;
};

// The markets of the fee orders a request of `coin` places when its fee is
// charged in `feeCurrency`, in the order they are placed: none when the fee
// is charged in the coin itself; the coin sold for BTC (a fiat coin: BTC
// bought with it) unless the coin is BTC; then the fee coin bought with BTC
// unless it is BTC.
QStringList feeMarkets(const QString& coin, const QString& feeCurrency);

// One submission. `place` places each fee order (it is not called once the
// claim failed); every exchange call from the claim to the store, the
// orders' own included, runs under one CallDeadline of feePurchaseLimit (a
// call it keeps from starting after an order left makes the fee unknown).
// `afterPurchase`, when set, runs after the fee orders, once the claim ended.
// Every exchange call other than an order's own (the tickers, an order's
// look-up and reads by id, the balance) runs through `elsewhere` when set
// (the window side: runWhileBusy, off the window thread while the busy
// window blocks input), under the same time limit; else on this thread.
SubmissionOutcome submitRequest(db::Database& database, const RInvestor& investor, const ROptions& options,
                                const Submission& submission, const PlaceFeeOrder& place,
                                const std::function<void()>& afterPurchase = {},
                                const exchange::CallDeadline::Runner& elsewhere = {});

} // namespace withdrawal
