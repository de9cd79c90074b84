#pragma once
// Product activation: the activation fee (a fiat amount converted into the
// fee coin), the floor of four withdrawal fees of that coin, the fee row of
// the consumer-account orders table that the service executes, and the
// "pending" state of the product in the investor's row.
//
// The fee row and the state are written in one transaction on one
// connection: either both are stored or neither is.
#include "core/database.h"
#include "core/investor.h"
#include "core/numeric.h"
#include "core/settings.h"
#include "exchange/exchange_caches.h"
#include "shell/product_states.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

class ProgramState;

namespace activation {

// What an activation command uses: the product, its fee setting and the
// message shown after the request.
struct Command {
    products::Product product;
    QString ROptions::* feeSetting;
    QString finalMessage;
};
const Command& commandOf(products::Product p);

// A number of the settings: 0 when empty or unreadable (never a figure of an
// exchange answer: those are exchange::Figure).
Decimal numberOr0(const QString& text);

// The fiat amount `amount` converted into `coin` over the cached tickers:
// k = (100 - BTFee) / 100; b = amount / ask("BTC-" + bank currency) * k;
// r = k * b / ask(coin + "-BTC"); with the coin BTC (any case) r = b, the
// first leg's amount; rounded to 12 decimals. nullopt when a price it needs
// is not in the cached tickers or is not above 0 (the ticker list's last read
// failed, lacked it or does not list the market), or the value leaves the
// decimal range: a fee that cannot be worked out, never one of 0.
std::optional<Decimal> CALCULATE_Ammount(const ROptions& options, const RInvestor& investor, const TTickerList& tickers,
                                         const QString& coin, const Decimal& amount);
// The withdrawal fee of the coin (its cached currency's TxFee; nullopt when
// the currencies' answer lacked it or does not list the coin).
exchange::Figure TxFeeOf(const TCurrencies& currencies, const QString& coinUpper);
// The fee, raised to four withdrawal fees when it is less.
Decimal RequiredAmount(const Decimal& fee, const Decimal& txFee);

// The server clock as the fee row carries it (plain texts).
struct ServerStamp {
    QString date, time, month, year, dayIndex;
    bool complete() const { return !date.isEmpty() && !time.isEmpty() && !month.isEmpty() && !year.isEmpty(); }
};

// Columns and values of the activation-fee row (c1..c31 and c50); c28 and
// c29 are integers, every amount is written with "." whatever the user's locale.
QList<QPair<QString, QVariant>> activationFeeRow(const ROptions& options, const RInvestor& investor,
                                                 const QString& coin, const Decimal& amount,
                                                 const ServerStamp& stamp, const QString& stateColumn);

enum class WriteStatus {
    Written,     // everything asked for was stored
    NoInvestor,  // the investor's row was not found: nothing stored
    Failed,      // the database refused twice: nothing stored
    Busy,        // another client held the lock past the statement time-out: nothing stored
    AlreadyRequested,  // the product's state was no longer empty (another client's request): nothing stored
};

// Writes the fee row (when given) and the product's "pending" state in one
// transaction on `connection`, when the stored state is still empty (never
// requested): the transaction reads it with a guarded read, so two clients of
// the investor never both charge the fee. On a failure the transaction is
// rolled back, the connection rebuilt and the whole transaction run once more.
WriteStatus writeActivation(db::Database& database, const db::ConnectionPtr& connection, const QString& loginKey,
                            products::Product product,
                            const std::optional<QList<QPair<QString, QVariant>>>& feeRow, QString* error = nullptr);

enum class RequestStatus {
    Requested,            // fee row (unless exempt) and state stored
    NoConnection,         // the connection guard failed: nothing stored
    InsufficientBalance,  // the fresh balance does not cover the amount: nothing stored
    BalanceNotRead,       // the fresh balance could not be read: nothing stored
    NoPrice,              // the fee converts to nothing (no prices, no withdrawal fee): nothing stored
    NoServerClock,        // the server clock could not be read: nothing stored
    NoInvestor,           // the investor's row is missing: nothing stored
    Failed,               // the database refused: nothing stored
    Busy,                 // another client held the lock past the statement time-out: nothing stored
    AlreadyRequested,     // the product was requested meanwhile (another client): nothing stored
};
// What the investor reads when another client requested the product first.
QString alreadyRequestedText();

struct RequestResult {
    RequestStatus status = RequestStatus::Failed;
    Decimal amount;  // the amount queued (after the floor)
    QString error;
};

// The paid request (WithdrawProductActivationFeeRequest + ActivateProduct):
// guard, fresh balance of the fee coin on the consumer account, the floor
// applied again, then fee row and state in one transaction on the main
// connection.
RequestResult requestWithFee(ProgramState& state, db::Database& database, exchange::ExchangeCaches& caches,
                             products::Product product, const Decimal& required);
// The fee-exempt request: only the state.
RequestResult requestWithoutFee(ProgramState& state, db::Database& database, products::Product product);

// The quote shown before the question: fee, required amount and balance.
struct Quote {
    QString coin;        // deciphered fee currency as held
    QString coinUpper;
    Decimal fee;         // converted fee
    bool priced = true;  // false: the prices the fee is worked out of are not known (fee and required say nothing)
    Decimal required;    // after the floor
    std::optional<Decimal> available;  // consumer account's available balance (nullopt: it could not be read)
};
// What the investor reads when the consumer account's balance could not be read.
QString balanceNotReadText(const QString& coinUpper);
// What the investor reads when the fee cannot be worked out (its prices are not known).
QString feeNotPricedText(const QString& coinUpper);
Quote quoteActivation(ProgramState& state, exchange::ExchangeCaches& caches, products::Product product);

} // namespace activation
