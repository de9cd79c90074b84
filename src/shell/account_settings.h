#pragma once
// The rules of the account settings window (TForm7), kept apart from the
// window so tests drive them without clicking: the verification status, the
// profile lines, the check of the current passwords, the new passwords with
// the security question, the PIN and the profile photo.
//
// Writes report what happened: the window shows a success message only for
// a Stored status, and the investor record follows the database only after
// the row was written.
#include "core/investor.h"
#include "core/numeric.h"

#include <QString>
#include <QStringList>

namespace db { class Database; }

namespace account_settings {

// ---- Verification state (c33) -------------------------------------------------------

enum class Verification {
    Request,   // deciphers to "false": the investor may send a request
    Verified,  // equals the enciphered "true" marker
    Waiting,   // deciphers to "waiting"
    Other,     // anything else ("confirm_true", "confirm_false", empty...)
};
Verification VerificationOf(const QString& storedIsVerified, const QString& enciphTrue);

// ---- Profile ---------------------------------------------------------------------------

struct ProfileLines {
    QString line1, line2;  // "Name : "/"Surname : " or "Company : "/"Registration number : "
    QString login, mail, mobile, address, country;
    QString referralCode;  // c89 as stored, "N/A" when empty
};
ProfileLines ProfileFor(const RInvestor& investor);

// ---- Passwords ------------------------------------------------------------------------

// The check page: the typed primary and secondary passwords give the stored
// digests c2 and c32, and the lower-cased answer enciphers to c31.
bool CurrentPasswordsMatch(const RInvestor& investor, const QString& primary, const QString& secondary,
                           const QString& answer);

struct NewPasswords {
    QString primary, primaryRetype, secondary, secondaryRetype, question, answer;
};
// The messages of the six checks in order; empty when all pass.
QStringList NewPasswordErrors(const NewPasswords& typed);

// The stored forms of new passwords for the investor's row.
struct StoredPasswords {
    QString c2, c162, c32, c30, c31;
};
// c162 is the digest of the login, the new primary password and the
// deciphered safe-box extension (the record's SF_EXT).
StoredPasswords StoredFormsFor(const RInvestor& investor, const NewPasswords& typed);

enum class WriteStatus {
    Stored,        // the row was written
    Invalid,       // the input failed its checks: nothing written
    NoConnection,  // the connection guard failed: nothing written
    NotFound,      // no row has the login key: nothing written
    Failed,        // a statement failed twice: nothing written
};

// Writes c2, c162, c32, c30 and c31 in one statement; on Stored the record
// takes the five values.
WriteStatus UpdatePasswords(db::Database& database, const QString& investorsTable, RInvestor& investor,
                            const NewPasswords& typed);

// ---- PIN (c91) ----------------------------------------------------------------------

struct PinState {
    WriteStatus status = WriteStatus::NoConnection;  // Stored here means "read"
    bool hasPin = false;
};
PinState ReadPin(db::Database& database, const QString& investorsTable, const QString& loginKey);
WriteStatus UpdatePin(db::Database& database, const QString& investorsTable, const QString& loginKey,
                      const QString& pin);

// ---- Profile photo (c53) --------------------------------------------------------------

enum class PhotoStatus {
    Stored,
    NoFile,        // no file chosen
    TooLarge,      // larger than the settings' limit (megabytes)
    NotAPicture,   // unreadable or not a JPEG/PNG picture
    NoConnection,
    NotFound,
    Failed,
};
// The file's size against the limit in megabytes: passes when size / 2^20
// does not exceed `maxMegabytes` (a limit of zero or less means none).
bool WithinSizeLimit(qint64 bytes, const Decimal& maxMegabytes);
PhotoStatus UploadPhoto(db::Database& database, const QString& loginKey, const QString& path,
                        const Decimal& maxMegabytes);

// ---- Messages ---------------------------------------------------------------------------

// The failure message for a write status (`what` names the change, e.g.
// "update passwords"); empty for Stored and Invalid.
QString FailureMessage(WriteStatus status, const QString& what);
QString PhotoMessage(PhotoStatus status, const Decimal& maxMegabytes);

constexpr int kMaxFieldLength = 255;

} // namespace account_settings
