#pragma once
// The rules of the registration chain, kept out of its windows: the policy
// grid, the country list and forbidden words, the checks of the company and
// personal forms and of the three password steps (each in its order, with
// its message), the mail counter per address, the registration code mail,
// the location of the registering connection, and the new investor row with
// its Activity row written in one transaction.
#include "core/code_mail.h"
#include "core/database.h"
#include "core/investor.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

struct ROptions;

namespace registration {

// ---------------------------------------------------------------- policy

struct PolicyRow {
    QString caption;
    QString eur;   // empty for the product rows (one cell, in the USD column)
    QString usd;
};
// The grid of the policy window from the service settings. `tssOnCipher` is
// the column cipher of "tssOn" (the fiat switches are held enciphered).
QList<PolicyRow> PolicyRows(const ROptions& options, const QString& tssOnCipher);

// ---------------------------------------------------------------- inputs

// The 197 countries of the registration lists, in their order.
const QStringList& Countries();

// The forbidden-word message for `text` ("ADMIN is not allowed word"), or
// empty. Words are tested in their order against the upper-cased text.
QString ForbiddenWordMessage(const QString& text);
// Whether a field's text has reached the 256-character limit ("Max 255 characters").
bool TooLong(const QString& text);
inline QString MaxLengthMessage() { return QStringLiteral("Max 255 characters"); }

// One message of a check sequence (error boxes unless `information`).
struct Message {
    QString text;
    bool information = false;
    bool operator==(const Message&) const = default;
};

// Whether `country` (plain) is in the banned-countries table.
bool IsBannedCountry(const db::ConnectionPtr& connection, const QString& bannedTable, const QString& country);

// ---------------------------------------------------------------- company form

struct CompanyInput {
    QString name, form, website, businessType, description, incorporationCountry, operatingCountry,
        registrationNumber, dateOfRegistration, taxId, equityHolder;
    int equityHolders = 1;
};
// A multi-line text as the service keeps it: lines joined by CR LF, so a
// line break counts as two characters (the description's minimum and limit).
QString MemoText(const QString& text);
// The ten checks in order; empty when the input is accepted. A failing query
// throws db::DbError (before the remaining checks).
QList<Message> CompanyRefusals(const CompanyInput& in, const std::function<bool(const QString&)>& isBanned);
// The record's company fields (ciphers) for an accepted input.
RCompany CompanyRecord(const CompanyInput& in);

// ---------------------------------------------------------------- personal form

struct PersonalInput {
    QString login, password, retype, name, surname, gender, mail, mobile, address, country, referral,
        extension, extensionRetype;
};

// What the personal form's checks need of the database.
struct PersonalLookups {
    std::function<bool(const QString& country)> isBanned;
    // An investor with this plain referral code and connected automated trading.
    std::function<bool(const QString& code)> referralValid;
    std::function<bool(const QString& login, const QString& mail)> loginMailExists;
    std::function<int(const QString& mail)> mailRequests;
};

struct PersonalCheck {
    QList<Message> messages;   // every message in the order shown
    bool refused = false;
    bool referralDropped = false;
};
PersonalCheck CheckPersonal(const PersonalInput& in, const PersonalLookups& lookups);

// LoginMailExists: a row whose c1 is the login key or whose c5 is the cipher
// of the lower-cased address.
bool LoginMailExists(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& login,
                     const QString& mail);
bool ReferralValid(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& code,
                   const QString& trueCipher);
// Code mails counted for the lower-cased address (0 without a row). `table`
// as the statement names it (inside a counting transaction, its guarded form).
int MailRequest(const db::ConnectionPtr& connection, const QString& table, const QString& mail);
// Blocked from the tenth counted mail on.
constexpr int kMailRequestLimit = 10;
enum class CountStatus {
    Counted,   // one more code mail counted for the address
    Blocked,   // the limit was reached already: nothing counted, no mail may go
    Busy,      // another client held the lock past the statement time-out: nothing counted
    Failed,    // the database refused twice: nothing counted (error text given)
};
// Counts one more code mail for the address unless kMailRequestLimit were
// counted already. The count is read (guarded) and written in one
// transaction, so two clients never both count from the same number and
// the limit holds for them together.
CountStatus CountMailRequest(const db::ConnectionPtr& connection, const QString& table, const QString& mail,
                             QString* error = nullptr);

// Fills the record from an accepted input (the fields of the personal form).
void FillPersonal(RInvestor& record, const PersonalInput& in);

// The registration code mail.
ComposedMail ComposeRegistrationMail(const QString& name, const QString& surname, const QString& code);

// The location answer (status 200) into the record's registration fields
// c10..c19: each key's text, "N/A" when missing, enciphered.
void ApplyRegistrationLocation(RInvestor& record, const QByteArray& body);

// ---------------------------------------------------------------- password steps

// Security question step.
QList<Message> QuestionRefusals(const QString& question, const QString& answer, const QString& retype);
// Inheritance password: the entry rule (message when the password must be
// emptied) and the checks of "Continue". It may be neither the primary
// password nor the primary password followed by the safe-box extension.
QString InheritanceEntryRefusal(const RInvestor& record, const QString& password);
// Passwords are compared by digest with the record's: no password text is
// kept between the steps.
QList<Message> InheritanceRefusals(const RInvestor& record, const QString& password, const QString& retype);
// Secondary password: the entry rule and the checks of "Continue".
QString SecondaryEntryRefusal(const RInvestor& record, const QString& password);
QList<Message> SecondaryRefusals(const RInvestor& record, const QString& password, const QString& retype);

// ---------------------------------------------------------------- the new row

// Four decimal digits from the secure generator (leading zeros kept).
QString NewPrefix();

// The columns of the new Investors row, exactly those the registration
// writes, in their order (c1, c2, c162, c163, c3..c19, c30..c33, c47,
// c68..c72, c48, c90, c105..c111, c117, c118..c129).
QList<QPair<QString, QVariant>> NewInvestorColumns(const RInvestor& record);
// The Activity row of the registration.
QList<QPair<QString, QVariant>> RegistrationActivity(const RInvestor& record, const QString& timestamp,
                                                     const QString& installCode);

enum class StoreStatus {
    Stored,        // row and Activity row written together
    NoConnection,  // nothing written
    Taken,         // login or address already registered: nothing written
    Failed,        // the database refused: nothing written (error text given)
    Busy,          // another client held the lock past the statement time-out: nothing written
};
// Writes the new row and, in the same transaction, its registration row of
// Activity (retried once on a rebuilt connection). Sets record.prefix and
// Date_of_Registration first; `timestamp` is the enciphered server date and time.
StoreStatus InsertNewUser(db::Database& database, RInvestor& record, const QString& investorsTable,
                          const QString& activityTable, const QString& timestamp, const QString& installCode,
                          QString* error = nullptr, qint64* newId = nullptr);
// The same on `connection`, without the connection guard. The login and the
// address are found free (a guarded read) in the writing transaction.
StoreStatus InsertNewUser(const db::ConnectionPtr& connection, RInvestor& record, const QString& investorsTable,
                          const QString& activityTable, const QString& timestamp, const QString& installCode,
                          QString* error = nullptr, qint64* newId = nullptr);

} // namespace registration
