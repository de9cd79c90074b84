/*
 * Turns the stored, enciphered investor row into display lines and checks, and writes new
 * passwords, a PIN or a photo back to it. A password change runs in a fixed order: ReadCredentials
 * fetches the row, CurrentPasswordsMatch compares the typed values with it, and UpdatePasswords
 * writes only while the row still holds what was compared. NewPasswordErrors and UpdatePasswords
 * both take the primary password's digests from StoredFormsFor, so check and write agree. Outcomes
 * travel as status values, with db::DbError turned into Failed, and FailureMessage and
 * PhotoMessage give them their words.
 */
#include "shell/account_settings.h"

#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/investor_pictures.h"

#include <QFileInfo>

namespace account_settings {

// The Verified marker is compared in enciphered form, before anything is deciphered. The empty
// test keeps an empty column from counting as Verified should the marker be empty too.
Verification VerificationOf(const QString& storedIsVerified, const QString& enciphTrue) {
    if (!storedIsVerified.isEmpty() && storedIsVerified == enciphTrue) return Verification::Verified;
    const QString plain = Decipher(storedIsVerified);
    if (plain == QLatin1String("false")) return Verification::Request;
    if (plain == QLatin1String("waiting")) return Verification::Waiting;
    return Verification::Other;
}

// The stored account type selects the first two lines; anything but "company" is shown as a
// person. The referral code is the one value taken as stored, without deciphering.
ProfileLines ProfileFor(const RInvestor& i) {
    ProfileLines p;
    if (Decipher(i.AccountType) == QLatin1String("company")) {
        p.line1 = QStringLiteral("Company : ") + Decipher(i.Company.name) + QStringLiteral(", ") + Decipher(i.Company.Form);
        p.line2 = QStringLiteral("Registration number : ") + Decipher(i.Company.RegistrationNumber);
    } else {
        p.line1 = QStringLiteral("Name : ") + Decipher(i.name);
        p.line2 = QStringLiteral("Surname : ") + Decipher(i.Surname);
    }
    p.login = QStringLiteral("Login : ") + Decipher(i.login);
    p.mail = QStringLiteral("Mail : ") + CodeMail(Decipher(i.Mail));
    p.mobile = QStringLiteral("Mobile : ") + Decipher(i.Mobile);
    p.address = QStringLiteral("Address : ") + Decipher(i.Address);
    p.country = QStringLiteral("Country : ") + Decipher(i.Country);
    p.referralCode = i.MyReferalCode.isEmpty() ? QStringLiteral("N/A") : i.MyReferalCode;
    return p;
}

// An incomplete row never matches, whatever was typed. The lower-cased login is part of both
// digests, exactly as in StoredFormsFor; changing it in one place only would lock out matching
// passwords. The answer is compared enciphered, which relies on Encipher giving the same text for
// the same input.
bool CurrentPasswordsMatch(const investor::Credentials& stored, const QString& loginKey, const QString& primary,
                           const QString& secondary, const QString& answer) {
    if (stored.c2.isEmpty() || stored.c32.isEmpty() || stored.c31.isEmpty()) return false;
    const QString login = Decipher(loginKey).toLower();
    return PasswordDigest(login, primary) == stored.c2 && PasswordDigest(login, secondary) == stored.c32 &&
           Encipher(answer.toLower()) == stored.c31;
}

QStringList NewPasswordErrors(const NewPasswords& t, const QString& loginKey,
                              const std::optional<investor::Credentials>& checked) {
    QStringList out;
    if (t.primary.isEmpty()) out << QStringLiteral("Primary password can not be empty");
    if (t.secondary.isEmpty()) out << QStringLiteral("Secondary password can not be empty");
    if (t.question.isEmpty()) out << QStringLiteral("Security question can not be empty");
    if (t.answer.isEmpty()) out << QStringLiteral("Security answer can not be empty");
    if (t.primary != t.primaryRetype) out << QStringLiteral("Primary password and Retype do not match");
    if (t.secondary != t.secondaryRetype) out << QStringLiteral("Secondary password and Retype do not match");
    // The secondary password signs payments, unlocks withdrawals and opens
    // the recovery: one equal to the log-in password would protect nothing.
    // Refused as the registration refuses it, with its words.
    if (!t.primary.isEmpty() && t.secondary == t.primary)
        out << QStringLiteral("Secondary password can not be the same as primary passsword");
    // The inheritance password goes to the investor's nearest person and
    // can not be used for log-in or withdrawal: neither new password may be
    // it, nor the primary password followed by the safe-box extension (the
    // log-in takes that as the primary). Refused as the registration refuses
    // it, with its words.
    if (checked && !checked->c68.isEmpty()) {
        // Reached only with checked credentials that hold an inheritance digest; a call with the
        // default arguments ends after the field checks above.
        const QString inheritance = checked->c68;
        const QString login = Decipher(loginKey).toLower();
        if (!t.primary.isEmpty()) {
            // Both stored forms of the primary are compared: with primary "abc" and extension
            // "xy", the digests for "abc" and for "abcxy". Either one equal to c68 refuses the
            // password.
            const StoredPasswords forms = StoredFormsFor(loginKey, checked->c163, t);
            if (forms.c2 == inheritance || forms.c162 == inheritance)
                out << QStringLiteral("Inheritance password can not be the same as primary password");
        }
        if (!t.secondary.isEmpty() && PasswordDigest(login, t.secondary) == inheritance)
            out << QStringLiteral("Secondary password can not be the same as inheritance passsword");
    }
    return out;
}

// The braces fill StoredPasswords by position (c2, c162, c32, c30, c31). All five are QString, so
// a swapped pair would compile and store values in the wrong columns. Without an extension c162
// equals c2. The question keeps its case while the answer is lower-cased, so "Paris" and "paris"
// are stored alike.
StoredPasswords StoredFormsFor(const QString& loginKey, const QString& storedExtension, const NewPasswords& t) {
    const QString login = Decipher(loginKey).toLower();
    const QString extension = storedExtension.isEmpty() ? QString() : Decipher(storedExtension);
    return {PasswordDigest(login, t.primary), PasswordDigest(login, t.primary + extension),
            PasswordDigest(login, t.secondary), Encipher(t.question), Encipher(t.answer.toLower())};
}

WriteStatus ReadCredentials(db::Database& database, const QString& loginKey, investor::Credentials& out) {
    if (database.CheckConnection() != 1) return WriteStatus::NoConnection;
    return ReadCredentials(database.CON_4, loginKey, out);
}

// `out` is assigned only when the row was read; with any other status the caller's value stays as
// it was.
WriteStatus ReadCredentials(const db::ConnectionPtr& connection, const QString& loginKey, investor::Credentials& out) {
    if (!connection) return WriteStatus::NoConnection;
    try {
        const std::optional<investor::Credentials> stored = investor::readCredentials(connection, loginKey);
        if (!stored) return WriteStatus::NotFound;
        out = *stored;
        return WriteStatus::Stored;
    } catch (const db::DbError&) {
        return WriteStatus::Failed;
    }
}

// The typed values are checked again here, so a caller that skipped NewPasswordErrors still stores
// nothing refused. They come before the missing check: bad input without a check gives Invalid,
// good input without one gives Changed.
WriteStatus UpdatePasswords(db::Database& database, const QString& table, RInvestor& investor,
                            const std::optional<investor::Credentials>& checked, const NewPasswords& typed) {
    if (database.CheckConnection() != 1) return WriteStatus::NoConnection;
    if (!NewPasswordErrors(typed, investor.login, checked).isEmpty()) return WriteStatus::Invalid;
    if (!checked) return WriteStatus::Changed;
    // c162 takes the safe-box extension stored when the check read the row;
    // the statement writes only while the row still holds what was checked.
    const StoredPasswords s = StoredFormsFor(investor.login, checked->c163, typed);
    try {
        // In SQL a comparison with NULL is never true, so without coalesce a row with a NULL in
        // one of these columns could not be updated at all.
        db::Query q(database.CON_4,
                    QStringLiteral("update %1 set c2=?, c162=?, c32=?, c30=?, c31=? where id=? and c1=? "
                                   "and coalesce(c2,'')=? and coalesce(c30,'')=? and coalesce(c31,'')=? "
                                   "and coalesce(c32,'')=? and coalesce(c162,'')=? and coalesce(c163,'')=? "
                                   "and coalesce(c68,'')=?")
                        .arg(table));
        // Binding is by position. The new values follow the set list (c2, c162, c32, c30, c31),
        // but the old ones below follow the where clause, which has another order (c2, c30, c31,
        // c32, c162, c163, c68).
        q.bind(s.c2).bind(s.c162).bind(s.c32).bind(s.c30).bind(s.c31).bind(checked->id).bind(investor.login);
        q.bind(checked->c2).bind(checked->c30).bind(checked->c31).bind(checked->c32).bind(checked->c162).bind(checked->c163);
        q.bind(checked->c68);
        q.exec();
        if (q.rowsAffected() <= 0) {
            q.close();
            // No row written has two causes, told apart by the id. If row 7 was checked and the
            // login still leads to row 7, its credentials differ now: Changed. If the login leads
            // to no row, or to row 9, the checked row is gone for this login: NotFound.
            const std::optional<qint64> id = investor::findInvestorId(database.CON_4, investor.login);
            return id && *id == checked->id ? WriteStatus::Changed : WriteStatus::NotFound;
        }
    } catch (const db::DbError&) {
        return WriteStatus::Failed;
    }
    // Reached only after a row was written; the earlier returns leave the caller's record with its
    // old values.
    investor.password = s.c2;
    investor.password_EXT = s.c162;
    investor.secondary_password = s.c32;
    investor.question = s.c30;
    investor.Answer = s.c31;
    return WriteStatus::Stored;
}

PinState ReadPin(db::Database& database, const QString& table, const QString& loginKey) {
    if (database.CheckConnection() != 1) return {WriteStatus::NoConnection, false};
    return ReadPin(database.CON_4, table, loginKey);
}

PinState ReadPin(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey) {
    if (!connection) return {WriteStatus::NoConnection, false};
    try {
        // If several rows hold the login key, the one with the lowest id decides. Only whether c91
        // is empty leaves this method, not the PIN itself.
        db::Query q(connection, QStringLiteral("select c91,c1 from %1 where c1=? order by id").arg(table));
        q.bind(loginKey);
        q.exec();
        if (!q.next()) return {WriteStatus::NotFound, false};
        return {WriteStatus::Stored, !q.text(0).isEmpty()};
    } catch (const db::DbError&) {
        return {WriteStatus::Failed, false};
    }
}

// The length limit applies to the typed PIN, before enciphering: 255 characters pass, 256 give
// Invalid.
WriteStatus UpdatePin(db::Database& database, const QString& table, const QString& loginKey, const QString& pin) {
    if (database.CheckConnection() != 1) return WriteStatus::NoConnection;
    if (pin.isEmpty() || pin.size() > kMaxFieldLength) return WriteStatus::Invalid;
    try {
        db::Query q(database.CON_4, QStringLiteral("update %1 set c91=? where c1=?").arg(table));
        q.bind(Encipher(pin)).bind(loginKey);
        q.exec();
        return q.rowsAffected() > 0 ? WriteStatus::Stored : WriteStatus::NotFound;
    } catch (const db::DbError&) {
        return WriteStatus::Failed;
    }
}

// With a limit of 2 the bound is 2 * 1048576 = 2097152 bytes: a file of exactly that size passes,
// one byte more does not.
bool WithinSizeLimit(qint64 bytes, const Decimal& maxMegabytes) {
    if (maxMegabytes <= Decimal(0)) return true;
    // bytes / 2^20 <= limit, compared exactly in bytes.
    const Decimal limitBytes = maxMegabytes * Decimal(1048576);
    return Decimal(bytes) <= limitBytes;
}

// The cheap checks run first: path, connection, file, suffix, size, and only then the store. The
// suffix is what follows the last dot, in any case, so "me.old.JPG" passes as "jpg".
PhotoStatus UploadPhoto(db::Database& database, const QString& loginKey, const QString& path,
                        const Decimal& maxMegabytes) {
    if (path.isEmpty()) return PhotoStatus::NoFile;
    if (database.CheckConnection() != 1) return PhotoStatus::NoConnection;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return PhotoStatus::NotAPicture;
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg") && suffix != QLatin1String("png"))
        return PhotoStatus::NotAPicture;
    try {
        if (!WithinSizeLimit(info.size(), maxMegabytes)) return PhotoStatus::TooLarge;
    } catch (const std::exception&) {
        return PhotoStatus::TooLarge;  // a size beyond any amount the limit can hold
    }
    try {
        // Each picture status without its own case is reported as NotAPicture, so a status added
        // to PictureStatus lands there until it gets a case.
        switch (InsertPictureToDb(database, loginKey, QStringLiteral("c53"), path)) {
        case PictureStatus::Stored: return PhotoStatus::Stored;
        case PictureStatus::NoRow: return PhotoStatus::NotFound;
        case PictureStatus::NoConnection: return PhotoStatus::NoConnection;
        default: return PhotoStatus::NotAPicture;
        }
    } catch (const db::DbError&) {
        return PhotoStatus::Failed;
    }
}

// `what` completes the sentence: NoConnection with "update passwords" gives "Internet connection
// failed. Can not update passwords". Callers must handle Invalid themselves, since its text is
// empty.
QString FailureMessage(WriteStatus status, const QString& what) {
    switch (status) {
    case WriteStatus::Stored:
    case WriteStatus::Invalid: return {};
    case WriteStatus::NoConnection: return QStringLiteral("Internet connection failed. Can not ") + what;
    case WriteStatus::NotFound: return QStringLiteral("Account not found. Can not ") + what;
    case WriteStatus::Failed: return QStringLiteral("Database error. Can not ") + what;
    case WriteStatus::Changed: return QStringLiteral("Your account was changed meanwhile. Can not ") + what;
    }
    return {};
}

// The limit appears only in the TooLarge text. The last three statuses borrow the wording of
// FailureMessage, so both kinds of failure read alike.
QString PhotoMessage(PhotoStatus status, const Decimal& maxMegabytes) {
    switch (status) {
    case PhotoStatus::Stored: return QStringLiteral("New photo uploaded");
    case PhotoStatus::NoFile: return QStringLiteral("Please, select photo You want to upload");
    case PhotoStatus::TooLarge:
        return QStringLiteral("Photo file is more than ") + maxMegabytes.toString() +
               QStringLiteral(" MB. Take smaller file");
    case PhotoStatus::NotAPicture: return QStringLiteral("Selected file is not a JPEG or PNG picture");
    case PhotoStatus::NoConnection: return FailureMessage(WriteStatus::NoConnection, QStringLiteral("upload photo"));
    case PhotoStatus::NotFound: return FailureMessage(WriteStatus::NotFound, QStringLiteral("upload photo"));
    case PhotoStatus::Failed: return FailureMessage(WriteStatus::Failed, QStringLiteral("upload photo"));
    }
    return {};
}

} // namespace account_settings
