#pragma once
// The rules of the withdrawal windows (TForm86, TForm114, TForm127, TForm137)
// as plain functions over the window's inputs:
//  - the amount rules of the amount box and the share computation;
//  - the service fee, raised until it can be converted into the service's fee
//    coin and withdrawn (two step-ups), the total, the fee-steps lines;
//  - the minimum check that allows "Send withdrawal request".
// The window reads its lines into these inputs and writes the results back.
#include "core/numeric.h"
#include "exchange/exchange_records.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace exchange { struct ExchangeCaches; }

namespace withdrawal {

// ---- Amount --------------------------------------------------------------------------

// The amount box after a change: above `maxQuantity` it becomes
// `maxQuantity`; a value whose text is longer than 255 characters becomes 0.
Decimal clampAmount(const Decimal& value, const Decimal& maxQuantity);

// The amount of a share (0.25, 0.5, 0.75 or 1) of the balance:
// RoundTo(maxQuantity x share, -12), ties to even.
Decimal shareAmount(const Decimal& maxQuantity, const Decimal& share);

// ---- Service fee ------------------------------------------------------------------------

// After an amount change the fee and every conversion are rounded to 12
// decimals and the fee-steps lines are written; after a share choice neither.
enum class FeeVariant { AmountChange, ShareChoice };

// Lines 2 and 12 of the fee-steps window differ per member.
struct FeeWording {
    QString firstRequest = QStringLiteral("Request for fee : ");  // line 2
    QString finalRequest = QStringLiteral("Request for fee : ");  // line 12
};

struct FeeInput {
    QString coin;                    // the coin withdrawn (compared upper-cased)
    QString feeCurrency;             // the service's fee coin (compared upper-cased)
    QString feePercentText;          // the service fee in percent, as configured (line 1)
    Decimal amount;                  // the amount box
    Decimal blockchainFee;           // the blockchain fee line (WithdrawalFee; 0 when empty)
    QString maxQuantity;             // the balance as text (the total's cap, shown as stored)
    Decimal minTradeSize;            // MinTradeSize: coin against BTC (0: no market)
    Decimal feeCurrencyMinTradeSize; // the fee coin against BTC (0: no market)
    Decimal feeCurrencyMinWithdrawal;  // 4 x the fee coin's blockchain fee
    FeeWording wording;
    // The value of an amount of the coin in the fee coin, computed on one
    // ticker list for the whole computation (CALCULATE_Ammount with BTFee);
    // nullopt when a price it needs was not read (the fee is then not computed).
    std::function<std::optional<Decimal>(const Decimal& fee)> convert;
    // At most this many step-up passes (each step-up on its own).
    int passLimit = 100000;
};

// The fee-steps window's twelve lines before the first amount change.
inline const QString kNotComputedLine = QStringLiteral("Can not withdraw selected cryptocurrency");
// Its last line, always.
inline const QString kFeeStepsFootnote = QStringLiteral("In regard to minimal trade size and minimal withdrawal amount");
using FeeStepLines = std::array<QString, 12>;

struct FeeResult {
    Decimal serviceFee;   // the service fee line, in the coin
    Decimal mnozstvo;     // the service fee in the fee coin
    QString totalText;    // the total line (amount + both fees, at most the balance text)
    // False when a step-up could not raise the fee coin's value (no coin-BTC
    // market, a conversion of 0, no ticker answer) or hit the pass limit:
    // the fee cannot be computed now and nothing may be sent.
    bool computed = true;
    int passes = 0;       // step-up passes made, both step-ups together
    FeeStepLines lines;   // written only by the amount-change variant
};

FeeResult computeFee(const FeeInput& in, FeeVariant variant);

// The conversion of the computation: CALCULATE_Ammount of `coin` into
// `feeCoin` with the fee `btFee` (percent per leg) on the two markets of
// `tickers` it needs, picked once.
// A fiat coin ("EUR", "USD") is priced through "BTC-<FIAT>", the market on
// which the request buys BTC with it.
std::function<std::optional<Decimal>(const Decimal&)> feeConversion(const TTickers& tickers, const QString& coin,
                                                                    const QString& feeCoin, const Decimal& btFee);

// The minimum trade of a fiat coin, in the fiat: the smallest fee whose BTC
// purchase (fee / ask x (100 - btFee) / 100) reaches `btcMinTradeSize`, the
// minimum trade size of "BTC-<FIAT>", rounded up to whole cents; 0 when either
// input is not positive. It stands in for the coin-BTC minimum that a fiat
// coin does not have.
Decimal fiatMinTradeSize(const Decimal& btcMinTradeSize, const Decimal& ask, const Decimal& btFee);

// ---- Blockchain fees --------------------------------------------------------------------

// The blockchain fees of a withdrawal as the shared currencies read holds
// them: the coin's (its line, and 4 x it the minimal withdrawal) and the
// service's fee coin's (4 x it the fee coin's minimal withdrawal, which the
// service fee is stepped up to), with the read's state. A window shows them
// with that state and sends, stores, mails and judges by them only while they
// are usable.
struct SharedFees {
    exchange::Figure coinFee;     // nullopt: the answer lacked it (or the coin is not listed)
    exchange::Figure feeCoinFee;  // likewise
    bool current = false;         // the read's last pass answered
    QDateTime lastAnswer;         // the read's last pass that answered (invalid: none yet)
    bool operator==(const SharedFees&) const = default;
    // The same fees in the same state (the time of the last answer aside).
    bool sameFigures(const SharedFees& o) const {
        return coinFee == o.coinFee && feeCoinFee == o.feeCoinFee && current == o.current;
    }
    // Both fees read, by a read that is current.
    bool usable() const { return current && coinFee.has_value() && feeCoinFee.has_value(); }
};
// The fees of `coin` and `feeCoin` in `caches` as their currencies read holds them now.
SharedFees sharedFeesOf(const exchange::ExchangeCaches& caches, const QString& coin, const QString& feeCoin);
// Why fees that are not usable refuse a command: the read not current (with
// the time of its last answer), or a fee its answer lacked. Empty when usable.
QString feesRefusal(const SharedFees& fees);
// What a route says of a blockchain fee the currencies' answer lacked.
inline const QString kBlockchainFeeUnread =
    QStringLiteral("The blockchain fee could not be read from the exchange. Try again later.");
// The minimal withdrawal of a coin, 4 x its blockchain fee; nothing for a fee
// not read (or a product past the figures' range).
std::optional<Decimal> minimalWithdrawalOf(const exchange::Figure& blockchainFee);
// Once the figures shown have changed under a command (the shared read
// brought other fees since they were shown), the command sends nothing: the
// window shows the new figures and the investor reads this.
inline const QString kFeeChanged = QStringLiteral(
    "The withdrawal fees changed since they were shown. Nothing was sent; check the new fees and send again.");

// ---- Minimum check ------------------------------------------------------------------------

inline const QString kBelowMinimum =
    QStringLiteral("Withdrawal profit is smaller than fees + minimal withdrawal amount. Choose a larger quantity.");
inline const QString kBelowMinimumAtAll = QStringLiteral(
    "Withdrawal profit is smaller than fees + minimal withdrawal amount. Can not choose a larger quantity. Try again "
    "later.");
inline const QString kFeeNotComputed =
    QStringLiteral("The withdrawal fee can not be computed now. Try again later.");
// The window's word while the balance it withdraws from could not be read:
// nothing can be sent from a balance nobody read.
inline const QString kBalanceNotRead =
    QStringLiteral("The balance could not be read (the exchange did not answer). Try again later.");
// The window's word while the balance it withdraws from is read again after
// a command of this program moved it (platform/balance_moves.h): nothing is
// sent, and the share chosen is worked out, until that read answers.
// (platform::kBalanceBeingRead, and when to try again).
QString balanceBeingReadText();
// An amount typed while the balance covered it, which a balance read since
// no longer covers: it stays as typed and nothing is sent until the balance
// covers it again (or the investor changes it).
inline const QString kAboveBalance =
    QStringLiteral("Withdrawal amount is larger than the balance on account. Choose a smaller quantity.");
// An own account's addresses chosen as the destination could not be read.
inline const QString kOwnAddressNotRead = QStringLiteral("The deposit address could not be read. Try again later.");

struct MinimumCheck {
    bool sendAllowed = false;
    QString alert;  // empty when allowed
};
// MinimalAmount: the amount must cover the blockchain fee, the service fee
// and the minimal withdrawal (4 x the blockchain fee); `hundredPercent`
// chooses the wording of the refusal.
MinimumCheck MinimalAmount(const Decimal& blockchainFee, const Decimal& serviceFee, const Decimal& minimalWithdrawal,
                           const Decimal& amount, bool hundredPercent);

// Reads a number line; a text that is no number counts as 0.
Decimal lineValue(const QString& text);
// What the amount box takes while it is typed: digits with at most one
// decimal separator ("." or the user's), nothing else.
QRegularExpression amountPattern();

} // namespace withdrawal
