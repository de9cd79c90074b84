#pragma once
// The investor record: one row of the Investors table (id, c1..c183), held in
// memory in its stored form (mostly the column cipher) and deciphered by each
// reader at the moment it needs a value.
//
// Owner values derived from it:
//  - login key:    column c1, the cipher of the lower-cased login;
//  - investor key: the cipher of "<deciphered id>_<deciphered login>".
#include "core/database.h"
#include "core/schema.h"
#include "platform/seams.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

// Company data of a company account (columns c118..c129).
struct RCompany {
    QString name;
    QString Form;
    QString Website;
    QString BusinessType;
    QString BusinessDescription;
    QString IncorporationCountry;
    QString OperatingCountry;
    QString RegistrationNumber;
    QString DateOfRegistration;
    QString TaxID;
    QString NUmOfEquityHolders;
    QString FirstHolder;
};

struct RInvestor {
    QString login;                   // c1, the login key
    QString id;                      // c54
    QString InvestorID;              // not filled
    QString password;                // c2 (digest)
    QString password_EXT;            // c162 (digest)
    QString Is_SF_Open;              // computed at login: sc.TR / sc.FL
    QString SF_EXT;                  // c163
    QString name;                    // c3
    QString Surname;                 // c4
    QString Mail;                    // c5
    QString Address;                 // c6
    QString Country;                 // c7
    bool Banned = false;             // banned-country check
    QString Mobile;                  // c8
    QString Stav;                    // c9
    // c10..c19: IP-geolocation answer at registration.
    QString ip, hostname, city, region, IP_Country, loc, org, postal, timezone, readme;
    // c20..c29: the same for the latest login (set by the login look-ups).
    QString ip_login, hostname_login, city_login, region_login, IP_Country_login,
        loc_login, org_login, postal_login, timezone_login, readme_login;
    QString question;                // c30
    QString Answer;                  // c31
    QString secondary_password;      // c32 (digest)
    QString timestamp;               // enciphered server date and time of the login
    QString IsVerified;              // c33
    QString Gender;                  // c47
    QString Date_of_Registration;    // c48
    QString Date_of_Identity_Verification;          // c49
    QString Date_of_Request_Identity_Verification;  // c50
    QString Date_of_Login;           // local date-time of the login (stored into c51)
    QImage ID_Front_picture;
    QImage ID_Back_picture;
    QImage Selfie;
    QImage ProfilePhoto;             // c53, decoded from Base64
    QString DateOfBirth, PlaceOfBirth, ID_Type, ID_Valid, ID_Number, ID_Issued;  // c37..c42
    QString AK, SR;                  // c87, c88 (wrapped key pair)
    QString BTC_Balance_Initial, BTC_Balance_Origin;  // c45, c46
    QString blocked;                 // c52
    QString DepositEnabled;          // c56
    QString Last_Deposit_Time;       // c57
    QString Initial_BTC_Balance, Initial_USD_Balance, Initial_EUR_Balance;  // c59..c61
    QString Automated_Trading_Connected;  // c62
    QString Date_of_connection;      // c63
    QString inheritance_password;    // c68, registration only; not loaded at login
    QString prefix;                  // c69
    QString lite, medium, profi;     // c70..c72
    QString Salary;                  // c73
    QString BusActivity;             // c74
    QString BankName;                // c75
    QString BankAddress;             // c76
    QString BankCurrency;            // c77
    QString BankIBAN;                // c78
    QString BankSWIFTCODE;           // c178
    QString BankBeneficiary;         // c79
    QImage BankAccountPhoto;
    QString MyReferalCode;           // c89 (plain)
    QString WhoIsReferal;            // c90 (plain)
    QString RegSave1, RegSave2, RegSave3, RegSave4, RegSave5;  // c105..c109
    QString RS_Default_Deposit_Currency;  // c110
    QString AK_RS_ROnly, SC_RS_ROnly;     // c101, c102
    QString AK_FT_ReadTrade, SC_FT_ReadTrade;  // c103, c104
    QString RS_Amount;               // c111
    QString AT_mail, RS_mail, FT_mail;  // c112..c114
    QString CA_Fee_Month, CA_Fee_Year;  // c115, c116
    QString CA_IsFeePaid;            // plain "true"/"false" (fee workers)
    QString CA_IsFeeRequest;         // plain "true"/"false" (fee workers)
    QString AccountType;             // c117
    RCompany Company;                // c118..c129
    QString AutoTradeDeposit;        // c130
    QString AutomatedTradingActivated;     // c132
    QString ConsumerAccountActivated;      // c133
    QString FreeTradingActivated;          // c171
    QString RegularSavingsActivated;       // c134
    QString SwapBalanceActivated;          // c138
    QString DepositDistributionActivated;  // c146
    QString SafeBoxActivated;              // c154
    QString TaxAdvisorActivated;           // c165
    QString Date_of_AT_Start;        // c135
    QString AccountControl;          // c136
    QString SpecialAttention;        // c137
    QString AK_SB_ReadTrade, SC_SB_ReadTrade;  // c139, c140
    QString SB_Mail;                 // c145, set by the swap-balance window
    QString AK_DD_ReadTrade, SC_DD_ReadTrade;  // c147, c148
    QString DD_Mail;                 // c153, set by the deposit-distribution window
    QString AK_SF_ReadTrade, SC_SF_ReadTrade;  // c155, c156
    QString SF_Mail;                 // c161
    QString AK_CA_ReadTrade, SC_CA_ReadTrade;  // c168, c169
    QString CA_Mail;                 // c170
    QString NickName;                // c164
    QString CA_FeeRequestOnly_Month, CA_FeeRequestOnly_Year;  // c166, c167
    QString SafetyRulesTimeStamp;    // c176
    QString Provider;                // c177
    QString CanFIATDeposit;          // enciphered "true"/"false", computed
    QString CanFIATWithdraw;         // enciphered "true"/"false", computed
    platform::Instant TradeTimeStamp;  // the client's clocks when the hub opened
};

namespace investor {

constexpr int kColumnCount = 183;   // c1..c183 besides the integer id

// Where a column of the table goes in the record (text fields only; pictures,
// scores and the PIN have no field).
struct ColumnField {
    int column;                      // N of cN
    QString RInvestor::* field;
};
struct CompanyColumn {
    int column;
    QString RCompany::* field;
};

// Every column the login loads into a text field, in column order (c53, the
// profile photo, is a picture and loaded separately).
std::span<const ColumnField> columnFields();
// c118..c129 into RInvestor::Company.
std::span<const CompanyColumn> companyColumns();
// The field of a column, or nullptr for a column without a text field.
QString RInvestor::* fieldOfColumn(int column);
QString* textOf(RInvestor& record, int column);

// The five load groups of the login, each a list of column numbers.
std::span<const QList<int>> loadGroups();

// The login key of a typed login: the cipher of its lower-cased text.
QString loginKey(const QString& login);
// The investor key of a loaded record: cipher of id + "_" + login (both deciphered).
QString investorKey(const RInvestor& record);
// A product state counts as active exactly when it holds the enciphered "true".
bool isActive(const QString& productState, const QString& enciphTrue);
// The consumer account's monthly fee counts as paid unless CA_IsFeePaid is the
// plain "false" (so the flag still empty after a login limits nothing until
// the fee check has run). The one definition every reader uses.
bool monthlyFeePaid(const RInvestor& record);

// Stores the columns of one result row (values by column number) into the record.
// Column 53 is decoded from Base64 into ProfilePhoto when present.
void storeColumns(RInvestor& record, const QList<int>& columns, const QStringList& values);

// ---- Loads (every value a bound parameter; a second failure throws db::DbError) --

// The row id of the investor with this login key (the first match).
std::optional<qint64> findInvestorId(const db::ConnectionPtr& connection, const QString& loginKey);
// Writes `value` into column `column` (a name of this code, e.g. "c33") of
// the investor's row only while it still holds `shown`, the state a window
// showed: another client may have answered it, or the service moved it on.
// `now` is what the column holds afterwards (`value` when written).
enum class OverShown { Written, NotShown, NoRow };
OverShown writeOverShown(const db::ConnectionPtr& connection, const QString& loginKey, const QString& column,
                         const QString& value, const QString& shown, QString& now);
// The credentials of an investor's row as stored now: the primary and
// secondary password digests (c2, c32), the security question and answer
// (c30, c31), the safe-box log-in digest and its password extension (c162,
// c163), and the inheritance password's digest (c68), which no log-in or
// signing password may equal. Every check of a typed password or answer reads them at the check,
// never from the record the log-in loaded (another client of the investor
// may have changed them since). nullopt when no row has the login key.
struct Credentials {
    qint64 id = 0;
    QString c2, c30, c31, c32, c162, c163;
    QString c68;  // the inheritance password's digest (empty: none)
};
std::optional<Credentials> readCredentials(const db::ConnectionPtr& connection, const QString& loginKey);
// The same from the investors' table `table`.
std::optional<Credentials> readCredentials(const db::ConnectionPtr& connection, const QString& loginKey,
                                           const QString& table);
// Runs load group `group` (1..5) for the login key into `record`; false when
// no row matched (the record is then unchanged).
bool loadGroup(const db::ConnectionPtr& connection, const QString& loginKey, int group, RInvestor& record);
// The five load groups in order, starting from `base` (fields the login does
// not load keep their values); nullopt when no row matched.
std::optional<RInvestor> loadInvestor(const db::ConnectionPtr& connection, const QString& loginKey,
                                      RInvestor base = {});
// Look-ups of another investor: by referral code (c89, plain) or by mail
// (c5, enciphered). Fills login, name, Surname, Mail, id and MyReferalCode.
std::optional<RInvestor> findByReferralCode(const db::ConnectionPtr& connection, const QString& code);
std::optional<RInvestor> findByMail(const db::ConnectionPtr& connection, const QString& storedMail);

} // namespace investor
