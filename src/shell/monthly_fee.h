#pragma once
// The consumer account's monthly fee: whether the fee of the server's month
// is paid or requested (the fee checks of the heartbeat), and the fee request
// itself (worker 60): the request month in the investor's row, one pending
// consumer-account order of the fee per month, and the notice mail.
#include "core/database.h"
#include "core/investor.h"
#include "core/numeric.h"
#include "core/settings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class ProgramState;
class TForm3;
namespace exchange { class ExchangeCaches; }

namespace monthlyfee {

// True when the stored month and year (enciphered, as in the investor's row)
// are the server's month or later. The comparison is on year x 12 + month,
// so a fee paid for January of the next year counts as paid in December.
// An empty or unreadable month or year gives false.
bool isCurrent(const QString& storedMonth, const QString& storedYear, int serverYear, int serverMonth);

// The server clock as the fee row carries it (plain texts).
struct Stamp {
    QString date, time, day, month, year;
    bool complete() const { return !date.isEmpty() && !time.isEmpty() && !month.isEmpty() && !year.isEmpty(); }
};
// Read over `connection` (any thread); incomplete when a part is missing.
Stamp readStamp(db::Database& database, const db::ConnectionPtr& connection);

// The server's year and month read over `connection` (0 when missing).
QPair<int, int> serverYearMonth(const db::ConnectionPtr& connection);

// The columns of the fee order (c1..c33 and c52); the amount is written with
// "." whatever the user's locale; c29 is the server day index as a number.
QList<QPair<QString, QVariant>> feeRequestRow(const ROptions& options, const RInvestor& investor, const QString& coin,
                                              const Decimal& amount, const Stamp& stamp, const QString& address,
                                              const QString& tag);

// Whether the investor (login key) has a pending monthly-fee order of the
// stamp's month in `table` (the orders table as the statement names it).
bool hasPendingFeeOrder(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                        const Stamp& stamp);

// Whether the investor's month marks (c166/c167 of `table`, the fee view as
// the statement names it) name the stamp's month or a later one: this
// month's fee was asked for already.
bool monthRequested(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                    const Stamp& stamp);

enum class WriteOutcome {
    Written,           // the month marks and, when given, the fee order
    AlreadyPending,    // an order of this month was pending already (no second one); the marks name this month
    AlreadyRequested,  // the marks named this month already and no order of it is pending: nothing written
    Failed,            // nothing written
};
// Stores the request month (c166/c167 of the investor's row) and, when given,
// the fee order in one transaction on `connection`: both or nothing. The
// order is written only when no order of the month is pending and the month
// marks do not name this month yet (the service may have executed the order
// another client queued, so that none is pending any more); the same
// transaction reads both with guarded reads, so two clients of the investor
// never both queue one, whenever the second comes. On a failure the
// transaction is rolled back, the connection rebuilt and the whole
// transaction run once more (not after a time-out). `rowId` receives the new
// order's id.
WriteOutcome writeRequest(db::Database& database, const db::ConnectionPtr& connection, const QString& loginKey,
                          const Stamp& stamp, const std::optional<QList<QPair<QString, QVariant>>>& row,
                          qint64* rowId = nullptr);

enum class RequestStatus {
    Requested,            // the request month and the fee order stored together (mail handed off)
    AlreadyPending,       // the request month was recorded; an order of this month was already pending
    AlreadyRequested,     // the month marks named this month already (another client asked): nothing written
    AlreadyAsked,         // CA_IsFeeRequest was not "false": nothing done
    NoPrice,              // the fee converts to 0 (a price is missing) or the prices' last read
                          // failed: no fee worked out, nothing written
    InsufficientBalance,  // the consumer account holds less than the fee: nothing written
    BalanceNotRead,       // the exchange did not give the balance (no balance of 0 to judge by): nothing written
    AddressNotRead,       // the exchange did not give the account's deposit addresses: no order without its
                          // address, nothing written
    NoServerClock,        // the server clock could not be read: nothing written
    Failed,               // a statement failed twice: nothing written, the fee stays unpaid
};

struct RequestResult {
    RequestStatus status = RequestStatus::Failed;
    Decimal amount;
    qint64 rowId = 0;
};

// What the request needs beyond the program state.
struct RequestEnv {
    ProgramState* state = nullptr;
    db::Database* database = nullptr;
    exchange::ExchangeCaches* caches = nullptr;
    TForm3* mailer = nullptr;                    // nullptr: no notice mail
    std::function<void()> hideFeeWarning;        // on the window thread
};

// The fee request on the calling thread over `connection` (a worker's own).
RequestResult requestFee(const RequestEnv& env, const db::ConnectionPtr& connection);

} // namespace monthlyfee
