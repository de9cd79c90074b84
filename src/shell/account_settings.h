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

// The check page: the typed primary and secondary passwords give the
// digests c2 and c32 stored now (`stored`, read at the check), and the
// lower-cased answer enciphers to c31. `loginKey`: the investor's login as stored.
bool CurrentPasswordsMatch(const investor::Credentials& stored, const QString& loginKey, const QString& primary,
                           const QString& secondary, const QString& answer);

struct NewPasswords {
    QString primary, primaryRetype, secondary, secondaryRetype, question, answer;
};
// The messages of the checks in order (empty fields, retypes, then a
// secondary password equal to the primary, then a primary password (alone
// or followed by the safe-box extension, as the log-in takes it) or a
// secondary password equal to the inheritance password, refused with the
// registration's words); empty when all pass. `checked`: the credentials as
// the check page read them (the inheritance password's digest c68, empty:
// none, and the extension c163), of the login `loginKey`.
QStringList NewPasswordErrors(const NewPasswords& typed, const QString& loginKey = {},
                              const std::optional<investor::Credentials>& checked = std::nullopt);

// The stored forms of new passwords for the investor's row.
struct StoredPasswords {
    QString c2, c162, c32, c30, c31;
};
// c162 is the digest of the login, the new primary password and the
// deciphered safe-box extension (`storedExtension`, c163 as stored).
StoredPasswords StoredFormsFor(const QString& loginKey, const QString& storedExtension, const NewPasswords& typed);

enum class WriteStatus {
    Stored,        // the row was written (for a read: the row was read)
    Invalid,       // the input failed its checks: nothing written
    NoConnection,  // the connection guard failed: nothing written
    NotFound,      // no row has the login key: nothing written
    Failed,        // a statement failed twice: nothing written
    Changed,       // the credentials are no longer those checked (another client changed them): nothing written
};

// The investor's credentials as stored now, into `out`: Stored when read.
WriteStatus ReadCredentials(db::Database& database, const QString& loginKey, investor::Credentials& out);
// The same over `connection` (a worker's own), without the connection guard.
WriteStatus ReadCredentials(const db::ConnectionPtr& connection, const QString& loginKey, investor::Credentials& out);

// Writes c2, c162, c32, c30 and c31 in one statement, only while the row
// still holds the credentials the check page compared (`checked`, as read
// there, the inheritance password's digest with them; Changed otherwise, and
// without a check); on Stored the record takes the five values. New
// passwords the checks refuse (one equal to the inheritance password
// included) store nothing (Invalid).
WriteStatus UpdatePasswords(db::Database& database, const QString& investorsTable, RInvestor& investor,
                            const std::optional<investor::Credentials>& checked, const NewPasswords& typed);

// What the new-passwords page says when the credentials changed since the
// check page compared them.
inline const QString kPasswordsChangedMeanwhile = QStringLiteral(
    "Your passwords, security question or answer were changed meanwhile. Nothing was stored; "
    "type the current ones again.");

// ---- PIN (c91) ----------------------------------------------------------------------

struct PinState {
    WriteStatus status = WriteStatus::NoConnection;  // Stored here means "read"
    bool hasPin = false;
};
PinState ReadPin(db::Database& database, const QString& investorsTable, const QString& loginKey);
// The same over `connection` (a worker's own), without the connection guard.
PinState ReadPin(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& loginKey);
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
