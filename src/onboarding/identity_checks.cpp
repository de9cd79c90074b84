/*
 * Checks the entries of three verification steps and writes a chosen ID picture to the database.
 * Each step function takes a plain struct of field values and returns the messages of its failing
 * checks, so an empty list lets the step pass. No state is kept here: the day and the size limit
 * come in as arguments, while file sizes are read from disk at the moment of the call. An ID
 * picture is therefore measured twice, once when StoreChosenPicture stores it and again when
 * IdStepErrors judges the step.
 */
#include "onboarding/identity_checks.h"

#include "onboarding/verification_decision.h"

#include <QFileInfo>
#include <QLocale>

#include <cstdlib>

namespace identity {

// The -1 sets a missing file, a folder or an empty path apart from an existing file of 0 bytes.
qint64 FileSize(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) return -1;
    return info.size();
}

// The division is done in double to keep the fraction: 1,572,864 bytes give 1.5, where whole
// numbers would give 1.
double Megabytes(qint64 bytes) { return double(bytes) / 1048576.0; }

// With a limit of 2, a file of 2,097,152 bytes is exactly 2.0 and is refused; one byte less
// passes.
bool PickerAccepts(qint64 bytes, const Decimal& maxMegabytes) {
    return bytes >= 0 && maxMegabytes.toDouble() > Megabytes(bytes);
}

QString PickerRefusal(const Decimal& maxMegabytes, bool blankBeforeUnit) {
    return QStringLiteral("Select file with size < ") + maxMegabytes.toString() +
           (blankBeforeUnit ? QStringLiteral(" MB") : QStringLiteral("MB"));
}

// Exactly 250 characters stay as typed; at 251 the whole text is replaced, not cut.
QString LimitedText(const QString& text) { return text.size() > kMaxTextLength ? TooLongText() : text; }

bool HasBlank(const QString& text) { return text.contains(QLatin1Char(' ')); }

// The form follows the system's regional settings, so the same date can give different text on two
// machines.
QString DateText(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

bool OldEnough(const QDate& birth, const QDate& today) {
    if (!birth.isValid()) return false;
    int day = birth.day();
    // A leap year plus 18 is never a leap year, so 29 February would make an invalid date below.
    // Born 29 February 2008 becomes 28 February 2026.
    if (birth.month() == 2 && day == 29) day = 28;
    const QDate eighteenth(birth.year() + 18, birth.month(), day);
    // The eighteenth birthday itself already counts as old enough.
    return !(eighteenth > today);
}

QStringList IdStepErrors(const IdStep& s, const QDate& today, const Decimal& maxMegabytes) {
    QStringList e;
    const double limit = maxMegabytes.toDouble();
    // A path in the field is not enough: if storing the picture failed, the flag is still false
    // and this message appears.
    if (s.frontField == NoFile() || s.frontField.isEmpty() || !s.frontStored)
        e << QStringLiteral("Please, select front of government ID");
    if (s.backField == NoFile() || s.backField.isEmpty() || !s.backStored)
        e << QStringLiteral("Please, select back of government ID");
    if (s.placeOfBirth.isEmpty()) e << QStringLiteral("Please, fill place of birth");
    if (s.idNumber.isEmpty()) e << QStringLiteral("Please, fill government ID number");
    if (s.issuedBy.isEmpty()) e << QStringLiteral("Please, fill Issued by");
    // Today or earlier fails here, while the last check measures only the distance. An ID that
    // expired 10 days ago gets both messages, one that expired 40 days ago only this one.
    if (!s.validUntil.isValid() || !(s.validUntil > today)) e << QStringLiteral("Valid date is not satisfactory");
    // The file is measured again because it may have changed since it was stored. A missing file
    // gives -1, which stays below a limit of zero or more and adds no size message.
    if (Megabytes(FileSize(s.frontField)) > limit)
        e << QStringLiteral("Front ID file is more than ") + maxMegabytes.toString() +
                 QStringLiteral(" MB. Make smaller photo");
    if (Megabytes(FileSize(s.backField)) > limit)
        e << QStringLiteral("Back ID file is more than ") + maxMegabytes.toString() +
                 QStringLiteral(" MB. Make smaller photo");
    if (!OldEnough(s.birth, today)) e << QStringLiteral("You can not be younger than 18 years");
    // Whole days between the two dates, in either direction.
    if (!s.validUntil.isValid() || std::llabs(today.daysTo(s.validUntil)) < 30)
        e << QStringLiteral("Minimal days between today and ID Valid must be 30 days");
    return e;
}

QStringList BankStepErrors(const BankStep& s) {
    QStringList e;
    if (s.bankName.isEmpty()) e << QStringLiteral("Please, enter Bank/Exchange name");
    if (s.address.isEmpty()) e << QStringLiteral("Please, enter Address and Country");
    if (s.iban.isEmpty()) e << QStringLiteral("Please, enter IBAN");
    if (s.beneficiary.isEmpty()) e << QStringLiteral("Please, enter Beneficiary name");
    // The statement is optional: with no file the size is -1 and nothing is reported. Exactly
    // 1,048,576 bytes still pass.
    if (FileSize(s.statementField) > kStatementLimit)
        e << QStringLiteral("Account statement file is more than 1MB. Make smaller photo");
    return e;
}

QStringList FundsStepErrors(const FundsStep& s) {
    QStringList e;
    if (s.activity.isEmpty()) e << QStringLiteral("Please, enter initiall Main business activity");
    if (s.origin.isEmpty()) e << QStringLiteral("Please, enter origin of BTC balance");
    if (!s.fundsFree) e << QStringLiteral("Please, confirm that funds are free and clear");
    if (!s.storageAccepted) e << QStringLiteral("Please, confirm that You accept cryptocurrency storage rules");
    if (!s.feesAccepted) e << QStringLiteral("Please, confirm that You accept fees");
    return e;
}

QStringList IncomeBands() {
    return {QStringLiteral("less then 10 000"), QStringLiteral("from 10 000 to 50 000"),
            QStringLiteral("from 50 000 to 100 000"), QStringLiteral("from 100 000 to 200 000"),
            QStringLiteral("more then 200 000")};
}

AccountCaptions CaptionsFor(bool company) {
    if (company) return {QStringLiteral("Company bank"), QStringLiteral("Anual revenue")};
    return {QStringLiteral("Your bank"), QStringLiteral("Anual salary")};
}

// The comparison is exact, including case; with neither switch on, the list is empty.
QStringList Currencies(const QString& usdSwitch, const QString& eurSwitch) {
    QStringList c;
    if (usdSwitch == QLatin1String("tssOn")) c << QStringLiteral("USD");
    if (eurSwitch == QLatin1String("tssOn")) c << QStringLiteral("EUR");
    return c;
}

PictureStore StoreChosenPicture(db::Database& database, const QString& login, const QString& column,
                                const QString& path, const Decimal& maxMegabytes, QString* stateNow) {
    const qint64 size = FileSize(path);
    // This test comes before the size test because PickerAccepts also refuses negative sizes, and
    // a missing file would then be reported as TooLarge.
    if (size < 0) return PictureStore::NotAPicture;
    if (!PickerAccepts(size, maxMegabytes)) return PictureStore::TooLarge;
    try {
        QString found;
        switch (InsertPictureToDb(database, login, column, path,
                                  RowCondition{QStringLiteral("c33"), verification::requestState()}, &found)) {
        case PictureStatus::Stored: return PictureStore::Stored;
        case PictureStatus::Unmet:
            // Back to "false" between the statement and the read: nothing
            // moved on for this wizard, the investor may simply try again.
            if (found == verification::requestState()) return PictureStore::Failed;
            // The caller's string is written only for StateMoved; with other results it keeps its
            // old content.
            if (stateNow) *stateNow = found;
            return PictureStore::StateMoved;
        case PictureStatus::NoConnection: return PictureStore::NoConnection;
        case PictureStatus::NoRow: return PictureStore::NoRow;
        case PictureStatus::NotAPicture: return PictureStore::NotAPicture;
        default: return PictureStore::Failed;
        }
    } catch (const db::DbError& e) {
        // Database errors end here as a result value, so the caller needs no handler for them; a
        // time-out is kept apart as Busy.
        return e.timedOut() ? PictureStore::Busy : PictureStore::Failed;
    }
}

} // namespace identity
