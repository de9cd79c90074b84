#pragma once
// The withdrawal request of the four withdrawal windows ("Send withdrawal
// request"): the two rows of the product's request table (the withdrawal and
// the service fee to the service's own address), the fee reduction, the
// amount cap, the fee-coin purchase plan, and the one transaction that stores
// both rows. The window-side run (questions, busy window, order windows,
// mail) is funds/withdrawal_request_sender.h.
#include "core/database.h"
#include "core/numeric.h"
#include "core/transaction.h"
#include "exchange/exchange_records.h"
#include "exchange/quillmont_api.h"

#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace withdrawal {

// The request table of a product ("FT", "SB", "DD", "SF"): the logical name.
QString requestTable(const QString& product);
// The amount the rounded fee is lowered by: 0.000000000001 for the swap
// balance, 0.00000001 for the others.
Decimal feeReduction(const QString& product);
// RoundTo(fee, -12) (ties to even) minus the product's reduction.
Decimal reducedFee(const Decimal& fee, const QString& product);
// The withdrawal amount: blockchain fee + amount, at most `available`
// (less the fee when the fee is charged in the coin itself); never negative.
Decimal cappedAmount(const Decimal& blockchainFee, const Decimal& amount, const Decimal& available,
                     const Decimal& feeInCoin);
// The BTC quantity bought with `serviceFee` of a fiat coin at `ask`:
// fee / ask x (100 - btFee) / 100; 0 when ask is 0.
Decimal fiatFeeQuantity(const Decimal& serviceFee, const Decimal& ask, const Decimal& btFee);
// The fee coin bought for `btcGained` BTC at the ask of feeCoin-BTC:
// (100 - btFee) / 100 x gained / ask; 0 when the ask is 0 or missing.
Decimal feeCoinQuantity(const TTickers& tickers, const QString& feeCoin, const Decimal& btcGained,
                        const Decimal& btFee);

using RequestRow = std::array<QString, 12>;  // c1..c12 as stored

struct RequestInput {
    QString loginKey;        // Investor.login as held (enciphered)
    QString login;           // the same, plain
    QString coin;            // upper case
    QString feeCurrency;     // deciphered, as configured
    Decimal amount;          // the withdrawal amount (capped)
    Decimal fee;             // the fee amount (reduced)
    QString address, tag;    // plain
    QString bankMessage;     // plain, empty when none
    QString defaultAddress, defaultTag;  // the service's own address and tag, as held
    QString serverDate, serverTime;      // plain "dd.mm.yyyy", "hh:nn:ss"
};
// The withdrawal row and the fee row.
RequestRow withdrawalRow(const RequestInput& in);
RequestRow feeRow(const RequestInput& in);

enum class StoreStatus {
    Stored,
    NoConnection,
    Failed,
    Busy,             // another client held the lock past the statement time-out (not rerun)
    AlreadyPending,   // a request of the investor for the coin is pending: nothing written
    Refused,          // a gate of the request refused it (RequestClaim::refusal()): nothing written
};
// What stands in the way of storing a request, found before anything is
// bought for it.
enum class StoreCheck {
    Free,             // nothing: the request is claimed
    NoConnection,
    Failed,
    Busy,             // another client held the lock past the statement time-out
    AlreadyPending,   // a request of the investor for the coin is pending
    Refused,          // a gate of the request refused it: its text in RequestClaim::refusal()
};

// A request claimed before anything is bought for it: the held transaction
// its rows are stored in (db::HeldTransaction), begun on `connection` (one
// the claim has to itself while it lives: a new one, Database::NewConnection)
// as every write begins (on SQLite that takes the write lock; on SQL Server
// the guarded read's update and key-range locks on the investor's rows of
// the table), with the guarded pending read of the investor (`loginKey`) and
// the coin made in it and kept open. While the claim lives, another client's
// check of the coin waits for it and then finds this request's rows, or
// nothing when the claim ends unstored. Ended without store() (or when its
// client ends or loses its connection) it is rolled back: nothing of it
// stays, nothing blocks the coin. `gate`, when given, is read in the same
// transaction before the pending read (and again whenever that is): the
// gates the opener checked (funds/withdrawal_gates.h); a text it returns
// refuses the claim (Refused) with that text.
class RequestClaim {
public:
    using Gate = std::function<QString(const db::ConnectionPtr& connection)>;
    RequestClaim(db::Database& database, db::ConnectionPtr connection, const QString& table, const QString& loginKey,
                 const QString& coin, Gate gate = {});
    RequestClaim(const RequestClaim&) = delete;
    RequestClaim& operator=(const RequestClaim&) = delete;

    // Free while the claim holds.
    StoreCheck status() const { return status_; }
    // Why the gate refused (Refused), as the investor reads it.
    QString refusal() const { return refusal_; }
    QString error() const { return held_.error(); }
    // Stores the rows in the claim's transaction and commits. When that
    // fails (a failed statement or commit, a dropped connection), the rows
    // are stored as storeRequestRows stores them, once, on the rebuilt
    // connection with the pending read made again (AlreadyPending when
    // another client's request is found then). Refused with NoConnection
    // unless the claim holds; the claim ends either way.
    StoreStatus store(const QList<RequestRow>& rows, QString* error = nullptr);
    // Ends the claim without storing (what the destructor does).
    void release() { held_.release(); }

private:
    bool free();

    QString table_;
    QString loginKey_;
    QString coin_;
    bool pending_ = false;   // the last pending read found a request
    Gate gate_;
    QString refusal_;        // what the gate said at its last read (empty: free)
    db::HeldTransaction held_;
    StoreCheck status_ = StoreCheck::NoConnection;
};

// Inserts the rows in one transaction on `connection`, unless the investor
// (c1 of the first row) has a pending request for its coin (c2): that check
// is a guarded read of the same transaction, so a second client of the
// investor finds the first one's rows. On a failure the transaction is
// rolled back, the connection rebuilt and the whole transaction run once
// more (not after a time-out). Nothing is left half-written.
StoreStatus storeRequestRows(db::Database& database, const db::ConnectionPtr& connection, const QString& table,
                             const QList<RequestRow>& rows, QString* error = nullptr);

// One fee order: `sold` of `soldCoin` left the account, `bought` of
// `boughtCoin` came in.
struct Conversion {
    Decimal sold;
    QString soldCoin;
    Decimal bought;
    QString boughtCoin;
};
// What an order did, read from the exchange's answer for that order (market
// "BASE-QUOTE"; the commission is charged in the quote coin): a SELL spent
// its fill of the base coin and brought its proceeds less the commission, a
// BUY brought its fill and spent its proceeds plus the commission. Nothing
// when the answer does not say (no id, no market, unreadable amounts or
// amounts out of range).
std::optional<Conversion> conversionOf(const TPlacedOrder& order);
// How far the exchange's answer for a fee order may stray from the order
// sent: its proceeds within `tolerancePercent` of the fill at the price the
// order was worked out from, its commission at most `commissionSharePercent`
// of its proceeds.
struct AnswerBounds {
    Decimal tolerancePercent;
    Decimal commissionSharePercent;
};
// Whether the exchange's answer for a closed fee order is an answer for the
// order sent that says what it did: an id, the market and direction sent, a
// fill from 0 to the quantity sent, a commission from 0 to the bounds' share
// of the proceeds and below them (so nothing filled fails too), and proceeds
// within the bounds' tolerance of the fill at `rate` (the price, in the quote
// coin, the order was worked out from). A figure that cannot be read or is
// out of range, or no rate, fails it.
bool answerFitsOrder(const TPlacedOrder& answer, const exchange::SentOrder& sent, const Decimal& rate,
                     const AnswerBounds& bounds);
// The bounds as configured: [withdrawal] fee_order_tolerance_percent (10)
// and fee_commission_share_percent (1), each its default when missing,
// unreadable or negative.
AnswerBounds feeAnswerBounds();
// The pauses between two reads by id of a fee order not closed yet: the
// first, then doubled after each read up to the longest ([withdrawal]
// fee_order_read_pause_ms, 250; fee_order_read_pause_max_ms, 2000).
struct ReadPauses {
    std::chrono::milliseconds first;
    std::chrono::milliseconds longest;
};
ReadPauses readPauses();
// The answer of a submission that ends without a stored request (`answer`,
// why) after its fee orders converted coins (`done`, in order): `answer`
// followed by what was converted, that it stays on the account and that
// sending again buys the fee again. `answer` as it is when nothing was
// converted.
QString withFeeKept(const QString& answer, const QList<Conversion>& done);

} // namespace withdrawal
