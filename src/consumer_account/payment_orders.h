#pragma once
// The order rows of the consumer account (table CAWithdrawal) as plain
// functions: the row of a payment or an encashment built from the card's
// values taken when the investor answered "Yes", storing it with its id copy
// in one transaction, the two name look-ups, the signing gates, and the
// For-signature list with its Sign all and Delete selected by id and owner.
#include "consumer_account/consumer_account_records.h"
#include "core/database.h"
#include "core/numeric.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

struct RInvestor;

namespace consumer_account {

using RowValues = QList<QPair<QString, QVariant>>;

enum class OrderKind { Payment, Encashment };
// Sign now stores "pending"; Add for signature stores "unsigned".
enum class OrderMode { SignNow, ForSignature };

// The four storing operations: their question, information text and error.
struct OrderWording {
    QString question, information, error;
};
OrderWording WordingOf(OrderKind kind, OrderMode mode);

// The card's values, taken on the window thread when "Yes" was answered.
struct OrderValues {
    OrderKind kind = OrderKind::Payment;
    OrderMode mode = OrderMode::SignNow;
    QString payerKey;         // c1: own login key, or the partner's for an encashment
    QString payerLogin;       // the payer's plain login (row key text c11)
    QString coin;             // c2, c38
    Decimal amount;           // c41
    Decimal blockchainFee;    // c47 (added to the amount in c3)
    Decimal serviceFee;       // c39
    QString toAddress, toTag; // c4, c5
    QString symbols[5];       // c13..c17
    QString recipientName;    // c18 (plain)
    QString recipientCode;    // c19 (plain referral code)
    bool repeat = false;      // c20 "repeat" with c28 = first day, else "once" and -1
    RSchedule schedule;       // c21..c27
    QString templateName;     // c30
    QString fromAddress, fromTag;  // c32, c33: the payer's deposit address of the coin
    QString payerName;        // c40 (plain)
    QString fullName;         // c42 (plain)
    bool fiat = false;        // c43
    Decimal fiatQuantity;     // c44
    QString fiatMode;         // c45: "calc", "change" or empty
    QString fiatCurrency;     // c46
    // A payment: the coin's balance the card showed. A payment that is not
    // scheduled is stored only while amount and fees fit into it beside the
    // reserved balance, read where the payment is stored.
    std::optional<Decimal> balance;
};

// The server clock at storing time (plain texts).
struct ServerStamp {
    QString date;      // dd.mm.yyyy
    QString time;      // hh:nn:ss
    QString dayIndex;  // yyyymmdd
};

// The payment card's recipient name and code by kind (0 partner, 1 external,
// 2 swap balance, 3 deposit distribution, 4 safe box, 5 free trading): only
// a partner payment carries the partner's code.
QString RecipientNameOf(int paymentIndex, const QString& partnerName);
QString RecipientCodeOf(int paymentIndex, const QString& partnerCode);

// The amount texts of the rows: at most 15 significant digits, "." and never
// an exponent (MyFloatToStr).
QString AmountText(const Decimal& value);

// The column runs an order row and a template row share, appended to `row`
// from column number `first` on: the schedule's seven fields enciphered
// (InitilaDate .. Break_stop), and the fiat block (the `tr`/`fl` marker, then
// quantity, mode and currency enciphered).
void AppendScheduleColumns(RowValues& row, int first, const RSchedule& s);
void AppendFiatColumns(RowValues& row, int first, bool fiat, const Decimal& quantity, const QString& mode,
                       const QString& currency, const QString& tr, const QString& fl);

// The columns of the new row (c1..c33, c38..c47) with `tr` the stored "true" marker.
RowValues OrderRow(const OrderValues& v, const ServerStamp& stamp, const QString& tr, const QString& fl);

// The refusal of an amount that with its fees exceeds the balance less the reserved balance.
inline const QString kOverBalance = QStringLiteral("Withdrawal amount > Balance - Reserved - Fee");
// The refusal of an order of no amount: a payment's, and an encashment's.
inline const QString kZeroPayment = QStringLiteral("You selected zero amount for withdrawal from Your account");
inline const QString kZeroEncashment = QStringLiteral("You selected zero amount for withdrawal from external account");

enum class StoreStatus {
    Stored,
    NoConnection,
    Refused,
    PartnerRefused,   // the encashment's partner no longer allows it (nothing stored)
    OverBalance,      // amount and fees exceed the balance less the reserved balance (nothing stored)
    ZeroAmount,       // an amount of 0 (or less): no order to store, whatever its fees (nothing stored)
    Busy,             // another client held the lock past the statement time-out (nothing stored)
    Gated,            // a gate of the card or of the signature, read again, refused it (nothing stored; its text in refusal)
    AddressNotRead,   // the order's deposit address could not be read from the exchange (nothing stored)
    FiguresRefused,   // the card's figures were not current or not those shown (nothing stored; its text in refusal)
};
struct StoreResult {
    StoreStatus status = StoreStatus::Refused;
    qint64 id = 0;
    QString refusal;  // Gated, FiguresRefused: why
};
// The gates an order was checked by when the card or the signature let it go,
// read again on `connection` in the storing transaction: the refusal's text,
// empty when the order may be stored.
using OrderGate = std::function<QString(const db::ConnectionPtr& connection)>;
// Inserts the row and writes its id into c36 in one transaction. When given,
// `gate` and then `check` run first inside that transaction (their reads
// guarded, so that a second client's check waits for this one's row); any
// status but Stored stores nothing and is the result.
StoreResult StoreOrder(const db::ConnectionPtr& connection, const QString& table, const RowValues& row,
                       const std::function<StoreStatus()>& check = {}, const OrderGate& gate = {});
// The consumer account's gates of an order as the tables hold them: the
// monthly fee, the verification, a blocked account, the product's
// availability, a banned country (the menu closes the cards that move money
// for it and the fee) and, for a `signature`,
// the administrator switch. The first refusal's text; empty when the order
// may go. Inside a transaction `guarded` reads through the guarded tables.
QString orderGateRefusal(const db::ConnectionPtr& connection, const RInvestor& investor, bool signature, bool guarded);

// Stores a payment's row (StoreOrder). An amount that is not above 0 is
// refused before anything is read or written (ZeroAmount), whatever the card
// showed. A payment that is not scheduled and
// carries its balance is stored only while amount and fees fit into that
// balance beside the reserved balance of its coin, read (guarded) in the
// storing transaction: another client of the investor may have stored an
// order since the card read it (OverBalance: nothing stored).
StoreResult StorePayment(const db::ConnectionPtr& connection, const QString& table, const RowValues& row,
                         const OrderValues& v, const OrderGate& gate = {});

// ---- Look-ups ------------------------------------------------------------------------
// Company name and form, else name and surname; empty without a row.
QString GetFullName(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& loginKey);
struct REncasher {
    QString name, surname, company;
};
// No row: empty name and surname and a company of one blank.
REncasher GetEncasher(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& loginKey);
// The payer's display name of a payment row (name, surname, company name).
QString PayerName(const RInvestor& investor);

// ---- Signing gates ---------------------------------------------------------------------
enum class SignGate { Open, FeeUnpaid, NotVerified, PaymentsDisabled };
inline const QString kFeeUnpaid = QStringLiteral("Monthly fee not paid. Account is limited");
inline const QString kNotVerified = QStringLiteral("Your account is not verificated. Can not continue.");
inline const QString kPaymentsDisabled =
    QStringLiteral("Payments are temporary disabled by administrator. Try again later.");
// `generalWith` deciphered.
SignGate SigningGate(const RInvestor& investor, const QString& tr, const QString& generalWith);
QString MessageOf(SignGate gate);

// ---- For signature -------------------------------------------------------------------------
enum class ForSignatureFilter { All, Payments, Encashments };
// The details of one listed row (deciphered), empty `found` when the row is
// not the investor's or gone.
struct ForSignatureDetails {
    bool found = false;
    QStringList lines;        // Periodicity, the five symbols
    QStringList fiatLines;    // empty without the fiat format
    QStringList scheduleLines;  // empty for a once-only row
};
// A listed row with its details, read together: the card shows the details
// of the row the investor moves to from the rows it holds.
struct ForSignatureRow {
    qint64 id = 0;
    QString date, recipient, quantity, fee, coin, c1, c31;
    ForSignatureDetails details;
};
QList<ForSignatureRow> ForSignatureRows(const db::ConnectionPtr& connection, const QString& table,
                                        const QString& loginKey, const QString& referralCode,
                                        ForSignatureFilter filter);
ForSignatureDetails DetailsOf(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                              const QString& referralCode, qint64 id, const QString& tr);

// "Sign all" over the rows the list showed when it was clicked (`ids`), in
// one transaction: each is signed only while it is the investor's and still
// "unsigned", and an encashment only while its partner still allows it (a
// Partners link of the payer c1 to the code c19 with c4 the true marker).
// What is not signed is named by why, as the transaction found it; the rows
// waiting for a signature under `filter` that the list did not show are
// counted and left. Busy (another client held the lock past the statement
// time-out) and Failed sign nothing.
enum class SignAllStatus { Done, Busy, Failed };
struct SignAllResult {
    SignAllStatus status = SignAllStatus::Failed;
    QList<qint64> signedIds;         // signed by this command
    QList<qint64> signedElsewhere;   // no longer waiting for a signature: signed meanwhile by another client
    QList<qint64> deletedElsewhere;  // no longer waiting for a signature: deleted meanwhile
    QList<qint64> partnerRefused;    // encashments whose partner no longer allows them (left unsigned)
    QList<qint64> notSigned;         // still waiting, left unsigned for no reason above
    int addedSince = 0;              // waiting for a signature, not listed: came after the list was read
    int listed() const {
        return int(signedIds.size() + signedElsewhere.size() + deletedElsewhere.size() + partnerRefused.size() +
                   notSigned.size());
    }
};
SignAllResult SignListed(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                         const QString& referralCode, const QList<qint64>& ids,
                         ForSignatureFilter filter = ForSignatureFilter::All);
// Deletes the row when it is the investor's and still "unsigned".
bool DeleteUnsigned(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                    const QString& referralCode, qint64 id);
inline const QString kAllSigned = QStringLiteral("All payments signed");
inline const QString kDeleted = QStringLiteral("Payment deleted");
// What "Sign all" says after Done: "All payments signed" when it signed every
// row listed; else how many it signed, then each kind it did not sign and
// why; then how many added for signature since the list was read were not
// signed. `error`: something listed was refused or could not be signed.
struct SignAllText {
    QString text;
    bool error = false;
};
SignAllText SignAllMessage(const SignAllResult& result);

} // namespace consumer_account
