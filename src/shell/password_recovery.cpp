/*
 * Carries one account through password recovery, with the caller's RRecoveryPassword record as the
 * only state passed between the steps. LookUpLogin and LoginMailMatches put the login key and mail
 * into it, CheckSecondaryPassword starts its `checked` credentials, CheckAnswer completes them,
 * and StoreNewPrimaryPassword uses them as the condition of its update. The steps must run in that
 * order, since each relies on what the one before left in the record. Typed secrets are compared
 * as digests or cipher texts, not by deciphering the stored ones. ReturnToLogin stands apart from
 * the record and brings the user back to the main window.
 */
#include "shell/password_recovery.h"
#include "platform/link.h"

#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/investor.h"

#include <QTimer>

namespace recovery {

namespace {

bool guard(db::Database& database) { return database.CheckConnection() == 1; }

// Registered by the composition root, checked with the program (window thread only).
platform::Link<void()> recoveryReturnToLogin{"recovery", "returnToLogin"};
platform::Link<void()>& returnStep() { return recoveryReturnToLogin; }

} // namespace

LoginLookup LookUpLogin(db::Database& database, const QString& investorsTable, RRecoveryPassword& record,
                        const QString& typedLogin) {
    // Set before the guard, so the record holds the key of the latest typed login even when
    // nothing could be read.
    record.login = investor::loginKey(typedLogin);
    LoginLookup out;
    if (!guard(database)) return out;
    try {
        db::Query q(database.CON_4,
                    QStringLiteral("select c1,c5,c10,c14,c16,c18 from %1 where c1=? order by id").arg(investorsTable));
        q.bind(record.login);
        q.exec();
        while (q.next()) {
            // Only the row with the lowest id supplies the fields; further rows just raise the
            // count. With ids 4 and 9, pocet ends at 2 and c1 and c5 come from row 4.
            if (out.pocet == 0) {
                out.c1 = q.text(0);
                out.c5 = q.text(1);
                out.investor.login = out.c1;
                out.investor.ip = q.text(2);
                out.investor.IP_Country = q.text(3);
                out.investor.org = q.text(4);
                out.investor.timezone = q.text(5);
            }
            ++out.pocet;
        }
        out.status = LookupStatus::Done;
    } catch (const db::DbError&) {
        // Replaces the whole result, so rows read before the error do not remain beside a Failed
        // status.
        out = LoginLookup{LookupStatus::Failed, 0, {}, {}, {}};
    }
    return out;
}

bool LoginMailMatches(const LoginLookup& lookup, RRecoveryPassword& record, const QString& typedMail) {
    record.Mail = Encipher(typedMail);
    // The key is compared with the record again because the lookup is handed in separately and
    // could belong to an earlier typed login. The mail test compares cipher texts, so it depends
    // on Encipher giving equal output for equal input, and upper and lower case count as
    // different.
    return lookup.status == LookupStatus::Done && lookup.pocet > 0 && !record.login.isEmpty() &&
           lookup.c1 == record.login && !typedMail.isEmpty() && lookup.c5 == record.Mail;
}

CredentialsRead ReadCredentials(const db::ConnectionPtr& connection, const QString& investorsTable,
                                const QString& loginKey) {
    CredentialsRead out;
    // The default status is already NoConnection, so a null connection needs no assignment here.
    if (!connection) return out;
    try {
        out.stored = investor::readCredentials(connection, loginKey, investorsTable);
        out.status = LookupStatus::Done;
    } catch (const db::DbError&) {
        out = CredentialsRead{LookupStatus::Failed, std::nullopt};
    }
    return out;
}

CheckStatus CheckSecondaryPassword(const CredentialsRead& read, RRecoveryPassword& record, const QString& typed) {
    if (read.status == LookupStatus::NoConnection) return CheckStatus::NoConnection;
    record.Secondary_Passsword = PasswordDigest(Decipher(record.login).toLower(), typed);
    // Drops an earlier match before this read is judged, so a mismatch or a failed read cannot
    // leave the previous row's credentials for the later steps.
    record.checked.reset();
    if (read.status == LookupStatus::Failed) return CheckStatus::Failed;
    const std::optional<investor::Credentials>& stored = read.stored;
    // An empty stored c32 is refused explicitly: an account without a secondary password cannot
    // pass this step.
    if (!stored || stored->c32.isEmpty() || stored->c32 != record.Secondary_Passsword) return CheckStatus::Mismatch;
    // Only the id and c32 are filled in, because nothing else has been confirmed yet; CheckAnswer
    // adds the rest once the answer matches.
    investor::Credentials checked;
    checked.id = stored->id;
    checked.c32 = stored->c32;
    record.checked = checked;
    return CheckStatus::Match;
}

QString SecurityQuestionOf(const CredentialsRead& read) {
    if (read.status != LookupStatus::Done || !read.stored) return {};
    return Decipher(read.stored->c30);
}

bool AnswerMatches(const QString& typed, const QString& storedAnswer) {
    if (typed.isEmpty() || storedAnswer.isEmpty()) return false;
    // Lower-casing makes "Blue" and "blue" equal, which works only while the stored answer was
    // also lower-cased before enciphering.
    const QString typedForm = Encipher(typed.toLower());
    return !typedForm.isEmpty() && typedForm == storedAnswer;
}

CheckStatus CheckAnswer(const CredentialsRead& read, RRecoveryPassword& record, const QString& typed) {
    if (read.status == LookupStatus::NoConnection) return CheckStatus::NoConnection;
    if (read.status == LookupStatus::Failed) return CheckStatus::Failed;
    const std::optional<investor::Credentials>& stored = read.stored;
    // The id test ties the answer to the row whose secondary password matched. Without it, two
    // reads that returned different rows could be merged into one set of credentials.
    if (!stored || !AnswerMatches(typed, stored->c31) || !record.checked || record.checked->id != stored->id)
        return CheckStatus::Mismatch;
    // Kept exactly as stored, still enciphered, because the final update compares these values
    // with the columns.
    record.checked->c30 = stored->c30;
    record.checked->c31 = stored->c31;
    record.checked->c163 = stored->c163;
    record.checked->c68 = stored->c68;
    return CheckStatus::Match;
}

// Both checks always run, so an empty password with a filled retype gives two messages.
QStringList NewPasswordErrors(const QString& password, const QString& retype) {
    QStringList out;
    if (password.isEmpty()) out << QStringLiteral("Primary password can not be empty");
    if (password != retype) out << QStringLiteral("Primary password and Retype do not match");
    return out;
}

// For login "anna", password "pw" and extension "77", c2 is the digest of "pw" and c162 that of
// "pw77". With no extension the two digests are equal.
NewDigests DigestsFor(const QString& loginKey, const QString& password, const QString& storedExtension) {
    const QString login = Decipher(loginKey).toLower();
    const QString extension = storedExtension.isEmpty() ? QString() : Decipher(storedExtension);
    return {PasswordDigest(login, password), PasswordDigest(login, password + extension)};
}

StoreStatus StoreNewPrimaryPassword(db::Database& database, const QString& investorsTable,
                                    const RRecoveryPassword& record, const QString& password, const QString& retype) {
    if (!guard(database)) return StoreStatus::NoConnection;
    if (!NewPasswordErrors(password, retype).isEmpty()) return StoreStatus::Invalid;
    if (!record.checked) return StoreStatus::Changed;
    const investor::Credentials& checked = *record.checked;
    // The secondary password as stored (the statement below writes only
    // while it still is), not as typed.
    // c162 takes the safe-box extension read with the answer; the statement
    // writes only while the row still holds what the chain compared.
    const NewDigests digests = DigestsFor(record.login, password, checked.c163);
    // Both digests are made from the same lower-cased login, so equal passwords show up as equal
    // digests and no plain text of the secondary password is needed.
    if (digests.c2 == checked.c32) return StoreStatus::SameAsSecondary;
    // The log-in takes either digest: neither may be the inheritance password's.
    if (!checked.c68.isEmpty() && (digests.c2 == checked.c68 || digests.c162 == checked.c68))
        return StoreStatus::SameAsInheritance;
    try {
        // The coalesce calls let a NULL column equal an empty value; a plain comparison with NULL
        // is never true in SQL, and such a row could not be updated.
        db::Query update(database.CON_4,
                         QStringLiteral("update %1 set c2=?, c162=? where id=? and c1=? and coalesce(c32,'')=? "
                                        "and coalesce(c30,'')=? and coalesce(c31,'')=? and coalesce(c163,'')=? "
                                        "and coalesce(c68,'')=?")
                             .arg(investorsTable));
        // Values bind by position: the two new digests, then id and login key, then the five
        // compared columns in the order the statement names them.
        update.bind(digests.c2).bind(digests.c162).bind(checked.id).bind(record.login);
        update.bind(checked.c32).bind(checked.c30).bind(checked.c31).bind(checked.c163).bind(checked.c68);
        update.exec();
        if (update.rowsAffected() > 0) return StoreStatus::Stored;
        update.close();
        // No row was updated, so this query finds out why. If the first row for the login still
        // has the checked id, its contents must have differed; no row, or another id first, is
        // reported as NotFound.
        db::Query find(database.CON_4, QStringLiteral("select id from %1 where c1=? order by id").arg(investorsTable));
        find.bind(record.login);
        find.exec();
        return find.next() && find.value(0).toLongLong() == checked.id ? StoreStatus::Changed : StoreStatus::NotFound;
    } catch (const db::DbError&) {
        return StoreStatus::Failed;
    }
}

QString StoreMessage(StoreStatus status) {
    switch (status) {
    case StoreStatus::Stored: return QStringLiteral("Primary password updated");
    case StoreStatus::Invalid: return {};
    case StoreStatus::SameAsSecondary: return QStringLiteral("Primary and secondary password can not be the same");
    // The registration's words for the same refusal.
    case StoreStatus::SameAsInheritance: return QStringLiteral("Inheritance password can not be the same as primary password");
    // The only status whose text is a shared constant, so a window can show the same wording
    // without calling this function.
    case StoreStatus::Changed: return kCredentialsChangedMeanwhile;
    case StoreStatus::NotFound: return QStringLiteral("Account not found. Primary password was not updated");
    case StoreStatus::NoConnection: return QStringLiteral("Internet connection failed. Can not update primary password");
    case StoreStatus::Failed: return QStringLiteral("Database error. Primary password was not updated");
    }
    return {};
}

void SetReturnToLogin(std::function<void()> step) { returnStep() = std::move(step); }
bool HasReturnToLogin() { return static_cast<bool>(returnStep()); }

// A registered step replaces the fallback entirely: the main window and its timer are then left to
// that step.
void ReturnToLogin() {
    if (returnStep()) {
        returnStep()();
        return;
    }
    TForm1* main = TForm1::instance();
    if (!main) return;
    main->show();
    // The timer is looked up by object name, so renaming it would make this start silently do
    // nothing.
    if (auto* timer = main->findChild<QTimer*>(QStringLiteral("Timer1"))) timer->start();
}

} // namespace recovery
