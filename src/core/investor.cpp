/*
 * Maps the numbered columns of the investors table to fields of RInvestor and loads, looks up and
 * updates rows through that map. A load runs from a column list through selectInto, which builds
 * the select and takes the first matching row, to storeColumns, which puts each text into its
 * field by way of textOf. loadInvestor repeats this for each group in kGroups. Values are stored
 * as the database holds them; only the key functions call Encipher or Decipher. Where several rows
 * match, the lowest id wins throughout, so the different lookups agree on one row.
 */
#include "core/investor.h"

#include "core/cipher.h"

#include <QByteArray>

namespace investor {

namespace {

using I = RInvestor;
using C = RCompany;

// Column -> field, in column order (text fields only).
const ColumnField kColumns[] = {
    {1, &I::login}, {2, &I::password}, {3, &I::name}, {4, &I::Surname}, {5, &I::Mail},
    {6, &I::Address}, {7, &I::Country}, {8, &I::Mobile}, {9, &I::Stav},
    {10, &I::ip}, {11, &I::hostname}, {12, &I::city}, {13, &I::region}, {14, &I::IP_Country},
    {15, &I::loc}, {16, &I::org}, {17, &I::postal}, {18, &I::timezone}, {19, &I::readme},
    {20, &I::ip_login}, {21, &I::hostname_login}, {22, &I::city_login}, {23, &I::region_login},
    {24, &I::IP_Country_login}, {25, &I::loc_login}, {26, &I::org_login}, {27, &I::postal_login},
    {28, &I::timezone_login}, {29, &I::readme_login},
    {30, &I::question}, {31, &I::Answer}, {32, &I::secondary_password}, {33, &I::IsVerified},
    {37, &I::DateOfBirth}, {38, &I::PlaceOfBirth}, {39, &I::ID_Type}, {40, &I::ID_Valid},
    {41, &I::ID_Number}, {42, &I::ID_Issued},
    {45, &I::BTC_Balance_Initial}, {46, &I::BTC_Balance_Origin}, {47, &I::Gender},
    {48, &I::Date_of_Registration}, {49, &I::Date_of_Identity_Verification},
    {50, &I::Date_of_Request_Identity_Verification}, {51, &I::Date_of_Login},
    {52, &I::blocked}, {54, &I::id}, {56, &I::DepositEnabled}, {57, &I::Last_Deposit_Time},
    {59, &I::Initial_BTC_Balance}, {60, &I::Initial_USD_Balance}, {61, &I::Initial_EUR_Balance},
    {62, &I::Automated_Trading_Connected}, {63, &I::Date_of_connection},
    {68, &I::inheritance_password}, {69, &I::prefix},
    {70, &I::lite}, {71, &I::medium}, {72, &I::profi},
    {73, &I::Salary}, {74, &I::BusActivity}, {75, &I::BankName}, {76, &I::BankAddress},
    {77, &I::BankCurrency}, {78, &I::BankIBAN}, {79, &I::BankBeneficiary},
    {87, &I::AK}, {88, &I::SR}, {89, &I::MyReferalCode}, {90, &I::WhoIsReferal},
    {101, &I::AK_RS_ROnly}, {102, &I::SC_RS_ROnly}, {103, &I::AK_FT_ReadTrade}, {104, &I::SC_FT_ReadTrade},
    {105, &I::RegSave1}, {106, &I::RegSave2}, {107, &I::RegSave3}, {108, &I::RegSave4}, {109, &I::RegSave5},
    {110, &I::RS_Default_Deposit_Currency}, {111, &I::RS_Amount},
    {112, &I::AT_mail}, {113, &I::RS_mail}, {114, &I::FT_mail},
    {115, &I::CA_Fee_Month}, {116, &I::CA_Fee_Year}, {117, &I::AccountType},
    {130, &I::AutoTradeDeposit}, {132, &I::AutomatedTradingActivated}, {133, &I::ConsumerAccountActivated},
    {134, &I::RegularSavingsActivated}, {135, &I::Date_of_AT_Start}, {136, &I::AccountControl},
    {137, &I::SpecialAttention}, {138, &I::SwapBalanceActivated},
    {139, &I::AK_SB_ReadTrade}, {140, &I::SC_SB_ReadTrade}, {145, &I::SB_Mail},
    {146, &I::DepositDistributionActivated}, {147, &I::AK_DD_ReadTrade}, {148, &I::SC_DD_ReadTrade},
    {153, &I::DD_Mail}, {154, &I::SafeBoxActivated}, {155, &I::AK_SF_ReadTrade}, {156, &I::SC_SF_ReadTrade},
    {161, &I::SF_Mail}, {162, &I::password_EXT}, {163, &I::SF_EXT}, {164, &I::NickName},
    {165, &I::TaxAdvisorActivated}, {166, &I::CA_FeeRequestOnly_Month}, {167, &I::CA_FeeRequestOnly_Year},
    {168, &I::AK_CA_ReadTrade}, {169, &I::SC_CA_ReadTrade}, {170, &I::CA_Mail},
    {171, &I::FreeTradingActivated}, {176, &I::SafetyRulesTimeStamp}, {177, &I::Provider},
    {178, &I::BankSWIFTCODE},
};

// Kept apart from kColumns because these members belong to the nested Company and are reached in
// two steps. The numbers 118 to 129 fall in a gap of kColumns, so no column has two fields.
const CompanyColumn kCompany[] = {
    {118, &C::name}, {119, &C::Form}, {120, &C::Website}, {121, &C::BusinessType},
    {122, &C::BusinessDescription}, {123, &C::IncorporationCountry}, {124, &C::OperatingCountry},
    {125, &C::RegistrationNumber}, {126, &C::DateOfRegistration}, {127, &C::TaxID},
    {128, &C::NUmOfEquityHolders}, {129, &C::FirstHolder},
};

// Each inner list becomes one select in loadGroup. A column with a field but no place here is not
// loaded by loadInvestor: that holds for 20 to 29, 51, 68, 145 and 153. A new column therefore
// needs an entry in the field table and in one of these groups.
const QList<int> kGroups[] = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 30, 31, 32, 33, 162, 163},
    {1, 53, 37, 38, 39, 40, 41, 42, 87, 88, 69, 45, 46, 47, 48, 49, 50, 52, 54, 56, 57,
     139, 140, 147, 148, 168, 169, 170},
    {1, 59, 60, 61, 62, 63, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 178},
    {1, 89, 90, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116,
     155, 156, 161, 164, 166, 167, 176, 177},
    {117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 132, 133, 134, 135,
     136, 137, 138, 146, 154, 165, 171},
};

// Holds a picture as base64 text and fills a QImage, so it cannot stand in kColumns, whose members
// are all QString; storeColumns handles it by number.
constexpr int kPhotoColumn = 53;

// Turns {1, 53} into "c1,c53". The order matters, since results are read back by position.
QString columnList(const QList<int>& columns) {
    QStringList names;
    for (int c : columns) names.append(QStringLiteral("c%1").arg(c));
    return names.join(QLatin1Char(','));
}

// Empty text or data that is no readable picture gives a null QImage.
QImage decodePicture(const QString& base64) {
    QImage image;
    if (!base64.isEmpty()) image.loadFromData(QByteArray::fromBase64(base64.toLatin1()));
    return image;
}

} // namespace

std::span<const ColumnField> columnFields() { return kColumns; }
std::span<const CompanyColumn> companyColumns() { return kCompany; }
// The lists are built during static initialisation, so do not call this from the initialiser of a
// global in another source file.
std::span<const QList<int>> loadGroups() { return kGroups; }

// Returns nullptr for the photo column, the company columns and unused numbers; test the result
// before applying it to a record.
QString RInvestor::* fieldOfColumn(int column) {
    for (const auto& c : kColumns)
        if (c.column == column) return c.field;
    return nullptr;
}

// The pointer leads into `record` and is valid only as long as that record lives. Column 3 gives
// its name, 118 gives Company.name, and 53 gives nullptr.
QString* textOf(RInvestor& record, int column) {
    if (auto f = fieldOfColumn(column)) return &(record.*f);
    for (const auto& c : kCompany)
        if (c.column == column) return &(record.Company.*c.field);
    return nullptr;
}

// Lower-casing comes before Encipher, so "Anna" and "anna" are enciphered from the same text.
QString loginKey(const QString& login) { return Encipher(login.toLower()); }

// Both parts are deciphered, joined and enciphered as one text: id "7" and login "anna" give the
// enciphered "7_anna". The id is the field from column 54, not the row id, so columns 1 and 54
// must be loaded first.
QString investorKey(const RInvestor& record) {
    return Encipher(Decipher(record.id) + QLatin1Char('_') + Decipher(record.login));
}

// Compares the stored forms without deciphering. The empty test matters: without it an empty state
// would equal an empty enciphTrue and count as active.
bool isActive(const QString& productState, const QString& enciphTrue) {
    return !enciphTrue.isEmpty() && productState == enciphTrue;
}

// Only the exact text "false" means unpaid; an empty field counts as paid. No column table here
// fills CA_IsFeePaid, so it has to be set elsewhere.
bool monthlyFeePaid(const RInvestor& record) { return record.CA_IsFeePaid != QLatin1String("false"); }

// Pairs columns and values by position and stops at the shorter list. Columns {1, 53, 37} with
// three values set login, photo and DateOfBirth; a column without a field is skipped but still
// uses up its value.
void storeColumns(RInvestor& record, const QList<int>& columns, const QStringList& values) {
    for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i) {
        if (columns[i] == kPhotoColumn) {
            record.ProfilePhoto = decodePicture(values[i]);
            continue;
        }
        if (QString* field = textOf(record, columns[i])) *field = values[i];
    }
}

// ---- Loads ----------------------------------------------------------------------

namespace {

QString investorsTable() { return db::Schema::physicalName(QStringLiteral("Investors")); }

// Only `value` is bound; the column and table names become part of the statement text, so
// whereColumn must be a fixed name from the code. When no row matches, `record` is left untouched.
bool selectInto(const db::ConnectionPtr& connection, const QList<int>& columns, const QString& whereColumn,
                const QString& value, RInvestor& record) {
    db::Query q(connection, QStringLiteral("Select %1 from %2 where %3=? order by id")
                                .arg(columnList(columns), investorsTable(), whereColumn));
    q.bind(value);
    q.exec();
    if (!q.next()) return false;
    QStringList values;
    for (int i = 0; i < columns.size(); ++i) values.append(q.text(i));
    storeColumns(record, columns, values);
    return true;
}

} // namespace

// Gives nullopt both when no row matches and when the id is not a whole number.
std::optional<qint64> findInvestorId(const db::ConnectionPtr& connection, const QString& key) {
    db::Query q(connection, QStringLiteral("Select id from %1 where c1=? order by id").arg(investorsTable()));
    q.bind(key);
    q.exec();
    if (!q.next()) return std::nullopt;
    bool ok = false;
    const qint64 id = q.value(0).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

std::optional<Credentials> readCredentials(const db::ConnectionPtr& connection, const QString& key) {
    return readCredentials(connection, key, investorsTable());
}

std::optional<Credentials> readCredentials(const db::ConnectionPtr& connection, const QString& key,
                                           const QString& table) {
    // The indexes read below follow this column order, with c68 last at index 7, so a column added
    // in the middle shifts those after it.
    db::Query q(connection, QStringLiteral("select id, c2, c30, c31, c32, c162, c163, c68 from %1 where c1=? order by id")
                                .arg(table));
    q.bind(key);
    q.exec();
    if (!q.next()) return std::nullopt;
    bool ok = false;
    Credentials c;
    c.id = q.value(0).toLongLong(&ok);
    if (!ok) return std::nullopt;
    c.c2 = q.text(1);
    c.c30 = q.text(2);
    c.c31 = q.text(3);
    c.c32 = q.text(4);
    c.c162 = q.text(5);
    c.c163 = q.text(6);
    c.c68 = q.text(7);
    return c;
}

// Replaces a value only if the column still holds what the user was shown. With shown "A" and
// value "B", a stored "A" becomes "B" and gives Written; a stored "C" stays, gives NotShown and is
// returned in `now`. NoRow leaves `now` as it was.
OverShown writeOverShown(const db::ConnectionPtr& connection, const QString& key, const QString& column,
                         const QString& value, const QString& shown, QString& now) {
    const auto id = findInvestorId(connection, key);
    if (!id) return OverShown::NoRow;
    db::Query q(connection, QStringLiteral("update %1 set %2=? where id=? and %2=?").arg(investorsTable(), column));
    // The binds follow the question marks from left to right: new value, row id, shown value.
    q.bind(value).bind(*id).bind(shown);
    q.exec();
    if (q.rowsAffected() == 1) {
        now = value;
        return OverShown::Written;
    }
    // No change can mean a different value or a row that has gone; this read tells the two apart
    // and fetches the current value.
    db::Query read(connection, QStringLiteral("select %2 from %1 where id=?").arg(investorsTable(), column));
    read.bind(*id);
    read.exec();
    if (!read.next()) return OverShown::NoRow;
    now = read.text(0);
    return OverShown::NotShown;
}

// Groups count from 1. A number out of range gives false, just as a missing row does.
bool loadGroup(const db::ConnectionPtr& connection, const QString& key, int group, RInvestor& record) {
    if (group < 1 || group > static_cast<int>(std::size(kGroups))) return false;
    return selectInto(connection, kGroups[group - 1], QStringLiteral("c1"), key, record);
}

// `base` is a copy, so a failure part-way leaves the caller's record alone. Fields outside the
// groups keep the values they had in it.
std::optional<RInvestor> loadInvestor(const db::ConnectionPtr& connection, const QString& key, RInvestor base) {
    for (int g = 1; g <= static_cast<int>(std::size(kGroups)); ++g)
        if (!loadGroup(connection, key, g, base)) return std::nullopt;
    return base;
}

namespace {
// Enough to identify the person found: columns 1 and 54 are the two that investorKey needs. The
// other fields of a lookup result keep their defaults.
const QList<int> kLookupColumns = {1, 3, 4, 5, 54, 89};
}

std::optional<RInvestor> findByReferralCode(const db::ConnectionPtr& connection, const QString& code) {
    RInvestor r;
    if (!selectInto(connection, kLookupColumns, QStringLiteral("c89"), code, r)) return std::nullopt;
    return r;
}

// The text is compared as it stands, so the caller must pass the address in the form that column 5
// holds.
std::optional<RInvestor> findByMail(const db::ConnectionPtr& connection, const QString& storedMail) {
    RInvestor r;
    if (!selectInto(connection, kLookupColumns, QStringLiteral("c5"), storedMail, r)) return std::nullopt;
    return r;
}

} // namespace investor
