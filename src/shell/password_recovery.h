#pragma once
// The rules of the password recovery chain (login and mail, secondary
// password, security answer, new primary password), kept apart from the four
// windows so tests drive them without clicking. Every statement runs on the
// main connection after the connection guard, with bound values and the
// one-retry rule.
//
// A recovered password replaces the old one for good: the primary digest c2
// and the safe-box digest c162 (new password followed by the investor's
// safe-box extension c163) are rewritten by one statement, so neither the old
// password nor the old password with the extension logs in afterwards. That
// statement writes only while the row still holds the secondary password,
// question and answer the chain compared (`RRecoveryPassword::checked`):
// another client of the investor may have replaced them meanwhile, and who
// knew only the replaced ones gets nothing.
#include "shell/login_window.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace db {
class Connection;
class Database;
using ConnectionPtr = std::shared_ptr<Connection>;
} // namespace db

namespace recovery {

enum class LookupStatus {
    Done,          // the statement ran (rows may be 0)
    NoConnection,  // the connection guard failed: nothing was read
    Failed,        // the statement failed twice
};

// Step 1: the rows found for the typed login and the first row's c1 and c5.
struct LoginLookup {
    LookupStatus status = LookupStatus::NoConnection;
    int pocet = 0;
    QString c1, c5;
    // The first row's investor as the activity log names him: the login key
    // and the registration data (ip c10, IP_Country c14, org c16, timezone c18).
    RInvestor investor;
};
// Sets `record.login` to the login key of the typed login (lower-cased) and
// looks the key up in the investors table.
LoginLookup LookUpLogin(db::Database& database, const QString& investorsTable, RRecoveryPassword& record,
                        const QString& typedLogin);
// Sets `record.Mail` to the cipher of the typed address (as typed) and tells
// whether the looked-up row has both that login key and that address.
bool LoginMailMatches(const LoginLookup& lookup, RRecoveryPassword& record, const QString& typedMail);

enum class CheckStatus {
    Match,
    Mismatch,      // also: no row for the login
    NoConnection,
    Failed,
};

// The credentials of the investor recovering as stored now, read for a
// check. The check of a typed secondary password or answer waits for
// nothing on the window thread: each change of the field starts this read
// off it (on a connection of its own), and its answer decides only while
// it is the newest read and the field still holds the text it compared.
struct CredentialsRead {
    LookupStatus status = LookupStatus::NoConnection;  // NoConnection: no connection to read through
    std::optional<investor::Credentials> stored;        // nullopt: no row has the login key
};
// Reads the credentials of `loginKey` on `connection` (any thread; null:
// NoConnection). A statement that fails twice gives Failed.
CredentialsRead ReadCredentials(const db::ConnectionPtr& connection, const QString& investorsTable,
                                const QString& loginKey);

// Step 2: the digest of the login and the typed secondary password (kept in
// `record.Secondary_Passsword`) against c32 as `read`; on a match
// `record.checked` keeps the row's id and that c32. A read that failed (or
// found no connection) never matches.
CheckStatus CheckSecondaryPassword(const CredentialsRead& read, RRecoveryPassword& record, const QString& typed);
// What the secondary-password window says when the stored one could not be read.
inline const QString kSecondaryPasswordNotChecked = QStringLiteral(
    "Your secondary password could not be checked: the account could not be read. Try again.");

// Step 3: the security question (deciphered c30) as `read`; empty when none was read.
QString SecurityQuestionOf(const CredentialsRead& read);
// What the answer window says when the question could not be read.
inline const QString kQuestionNotRead =
    QStringLiteral("The security question could not be read. Cancel and start again.");
// The cipher of the lower-cased typed answer equals the stored answer; an
// empty answer never matches.
bool AnswerMatches(const QString& typed, const QString& storedAnswer);
// Step 3's check: the typed answer against c31 as `read` (no row: a
// mismatch); on a match `record.checked` (of step 2's row) takes the
// question, the answer, the safe-box extension and the inheritance
// password's digest read there. A read that failed never matches.
CheckStatus CheckAnswer(const CredentialsRead& read, RRecoveryPassword& record, const QString& typed);
// What the answer window says when the stored answer could not be read.
inline const QString kAnswerNotChecked =
    QStringLiteral("Your answer could not be checked: the account could not be read. Try again.");

// Step 4: the messages of the new-password checks, in the order shown
// ("Primary password can not be empty", "Primary password and Retype do not
// match"); empty when both pass.
QStringList NewPasswordErrors(const QString& password, const QString& retype);

enum class StoreStatus {
    Stored,           // c2 and c162 hold the new password's digests
    Invalid,          // empty or not equal to its retype: nothing stored
    SameAsSecondary,  // equals the secondary password as stored: nothing stored
    SameAsInheritance,  // alone or with the extension, equals the inheritance password as stored: nothing stored
    Changed,          // the secondary password, question or answer are no longer those the chain
                      // compared (or it compared none): nothing stored, the chain starts again
    NotFound,         // no row has the login key: nothing stored
    NoConnection,     // the connection guard failed: nothing stored
    Failed,           // a statement failed twice: nothing stored
};

// The digests the new primary password gives: c2 of the login and the
// password, c162 of the login, the password and the deciphered extension.
struct NewDigests {
    QString c2, c162;
};
NewDigests DigestsFor(const QString& loginKey, const QString& password, const QString& storedExtension);

// Checks the new password (without messages) and replaces c2 and c162 of
// the investor's row in one statement, only while c32, c30, c31, c163 and
// c68 still hold what the chain compared (`record.checked`); the new password
// may not be the secondary password compared there, nor, alone or followed
// by the safe-box extension, the inheritance password (which the investor
// gives to his nearest person: it never logs in).
StoreStatus StoreNewPrimaryPassword(db::Database& database, const QString& investorsTable,
                                    const RRecoveryPassword& record, const QString& password, const QString& retype);

// What the new-password window says when the credentials the chain compared
// changed meanwhile; the chain then ends at the login window.
inline const QString kCredentialsChangedMeanwhile = QStringLiteral(
    "Your secondary password, security question or answer were changed meanwhile. Primary password was not "
    "updated; start the password recovery again.");

// The message a window shows for a store status (empty for Invalid, whose
// messages come from NewPasswordErrors).
QString StoreMessage(StoreStatus status);

// ---- Return to the login window ------------------------------------------------

// What a window of the chain does when it ends: shows the main window and
// re-enables its 180-second login timer. The login window registers its own
// step at start-up; without one, the main window is shown and its timer
// named "Timer1" (when it has one) is started.
void SetReturnToLogin(std::function<void()> step);
bool HasReturnToLogin();
void ReturnToLogin();

} // namespace recovery
