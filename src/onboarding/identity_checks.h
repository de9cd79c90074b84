#pragma once
// The rules of the first three steps of identity verification (ID document,
// bank account, origin of funds): the checks of each step with their
// messages in order, the picture size limit, the field rules and the store of
// a chosen picture. Windows call these; tests call them without clicking.
#include "core/database.h"
#include "core/investor_pictures.h"
#include "core/numeric.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace identity {

// The text of a file field before a file is chosen.
inline QString NoFile() { return QStringLiteral("... file"); }
// Longest text of a one-line field; a longer one becomes TooLongText().
constexpr int kMaxTextLength = 250;
inline QString TooLongText() { return QStringLiteral("Max 250 chars"); }
// The bank statement's fixed limit (bytes).
constexpr qint64 kStatementLimit = 1048576;

// Size of the file in bytes; -1 when no file of that name exists.
qint64 FileSize(const QString& path);
// The size in megabytes (bytes / 1,048,576).
double Megabytes(qint64 bytes);
// The picker stores a file only when the limit is strictly greater than its size.
bool PickerAccepts(qint64 bytes, const Decimal& maxMegabytes);
// The picker's refusal: "Select file with size < <max> MB" (step 1) or
// "...<max>MB" (step 2, no blank).
QString PickerRefusal(const Decimal& maxMegabytes, bool blankBeforeUnit);

// A one-line field's text after typing: a text longer than 250 characters
// becomes "Max 250 chars" as a whole.
QString LimitedText(const QString& text);
// The IBAN and BIC SWIFT fields take no blank.
bool HasBlank(const QString& text);
inline QString NoSpaceMessage() { return QStringLiteral("No space please"); }

// The date as the identity record keeps it (the system's short date form).
QString DateText(const QDate& date);

// Step 1: the government ID.
struct IdStep {
    QString frontField, backField;   // the file fields
    bool frontStored = false;        // stored in this run (InsertPictureToDb said Stored)
    bool backStored = false;
    QString placeOfBirth, idNumber, issuedBy;
    QDate birth, validUntil;
};
// Whether someone born on `birth` is 18 on `today` (29 February counts as 28 February).
bool OldEnough(const QDate& birth, const QDate& today);
// The failing checks' messages in the checks' order (empty: the step passes).
// A picture not stored in this run counts as not chosen.
QStringList IdStepErrors(const IdStep& step, const QDate& today, const Decimal& maxMegabytes);

// Step 2: the bank account.
struct BankStep {
    QString bankName, address, iban, beneficiary, statementField;
};
QStringList BankStepErrors(const BankStep& step);

// Step 3: activity, income and origin of funds.
struct FundsStep {
    QString activity, origin;
    bool fundsFree = false, storageAccepted = false, feesAccepted = false;
};
QStringList FundsStepErrors(const FundsStep& step);
// The income bands, in their order; the second is the preset one.
QStringList IncomeBands();

// Captions that depend on the account type (company or person).
struct AccountCaptions {
    QString bank;    // "Company bank" / "Your bank"
    QString income;  // "Anual revenue" / "Anual salary"
};
AccountCaptions CaptionsFor(bool company);

// The currencies the investor may register, in order: "USD" when
// `usdSwitch` is "tssOn", then "EUR" when `eurSwitch` is "tssOn".
QStringList Currencies(const QString& usdSwitch, const QString& eurSwitch);

// Stores a chosen picture in the investor's column after the size test:
// TooLarge when the picker refuses it (nothing stored), else the status of
// InsertPictureToDb (the statement failing twice gives Failed). The picture
// belongs to a request not sent yet: it is written only while the stored
// verification state (c33) is still the one the wizard starts from
// ("false"), in one conditional statement. When another window or client of
// the investor sent a request meanwhile (or it was answered), nothing is
// written: StateMoved, with c33 as stored in *stateNow.
// A lock another client held past the statement time-out: Busy.
enum class PictureStore { Stored, TooLarge, NoConnection, NoRow, NotAPicture, Failed, Busy, Cancelled, StateMoved };
PictureStore StoreChosenPicture(db::Database& database, const QString& login, const QString& column,
                                const QString& path, const Decimal& maxMegabytes, QString* stateNow = nullptr);

} // namespace identity
