#pragma once
// The service settings: one global key/value table (c1 key, c2 value, c3 a
// second value of the key "V"), loaded into ROptions at start and reloaded by
// worker 48. Most values stay in their stored (enciphered) form; each key's
// form is given by the table settingFields(), not by code per key. The
// time-zone difference is read here once, into hours (TimeZoneHours).
#include "core/database.h"
#include "core/numeric.h"
#include "core/time_zone_hours.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <variant>

struct RInvestor;
class ProgramState;
class QThread;
namespace platform { class Registry; }

struct ROptions {
    QString initialCatalog;          //  1 E1      as stored
    QString ServerDataSource;        //  2 E3      as stored
    QString BaseURL;                 //  3 E5
    QString ml;                      //  4 E6      mail account user
    QString hs;                      //  5 E7      mail account password
    QString NB2;                     //  6 NB2
    QString NB3;                     //  7 NB3
    QString ForceNewVersion;         //  8 M_TS3   switch, as stored
    QString ForceMinPeriod;          //  9 M_TS4   switch, as stored
    QString HideFiatCurrencies;      // 10 M_TS6   switch, as stored
    QString HideFiatSalesCost;       // 11 M_TS8   switch, as stored
    QString SQL_U;                   // 12 M_E12
    QString SQL_P;                   // 13 M_E16
    QString DeUnUs;                  // 14 M_TS7   switch, as stored
    QString C_Name;                  // 15 provider row
    QString C_Add1;                  // 16 provider row
    QString C_Add2;                  // 17 provider row
    QString C_Add3;                  // 18 provider row
    QString C_Add4;                  // 19 provider row
    QString Share;                   // 20 NB6
    QString Fees;                    // 21 NB5
    QString NotLowerThan;            // 22 NB10
    QString GeneralWith;             // 23 M_TS9   switch, as stored
    QString ReferalDiscount;         // 24 M_NB1
    QString InvitingDiscount;        // 25 M_NB11
    QString EUR_IBAN;                // 26 provider row
    QString USD_IBAN;                // 27 provider row
    QString EUR_SWIFTCODE;           // 28 provider row
    QString USD_SWIFTCODE;           // 29 provider row
    QString EUR_IBAN_to_crypto;      // 30 provider row
    QString USD_IBAN_to_crypto;      // 31 provider row
    QString InstallCode;             // 32 registry "p3", enciphered
    QString RegularSaving;           // 33 M_TS12  "true"/"false"
    QString AutomatedTrading;        // 34 M_TS13  "true"/"false"
    QString FreeTrading;             // 35 M_TS11  "true"/"false"
    QString ConsumerAccount;         // 36 M_TS15  "true"/"false"
    QString SwapBalance;             // 37 M_TS16  "true"/"false"
    QString MinTradeSize;            // 38 M_E29
    QString RS_Deposit_Fee;          // 39 M_NB13
    QString RS_Withdrawal_Fee;       // 40 M_NB14
    QString RS_ForceMinPeriod;       // 41 M_TS14  cipher of "true"/"false"
    QString RS_MinWithdrawalPeriod;  // 42 M_NB15
    QString BTFee;                   // 43 M_E30
    QString FeeCurrency;             // 44 M_E9
    QString CA_FeeQuantity;          // 45 M_NB16
    QString CA_FeeDay;               // 46 M_NB17
    QString Default_Address;         // 47 M_E33
    QString Default_Tag;             // 48 M_E34
    QString Quillmont_ReferalCode;   // 49 M_E35
    QString FT_Withdrawal_Fee;       // 50 M_NB18
    QString FT_Withdrawal_Fee_minBTCeq;     // 51 M_NB19
    QString ProductActivation_FeeQuantity;  // 52 M_NB20
    QString SwapBalance_FeeQuantity;        // 53 M_NB7
    int InstallationNum = 0;         // 54 InsNum  deciphered counter (empty = 0)
    QString Version_c2;              // 55 V (c2)  deciphered
    QString Version_c3;              // 56 V (c3)  deciphered, "dd.mm.yyyy"
    QString SB_Withdrawal_Fee;       // 57 M_NB8
    QString SB_Withdrawal_Fee_minBTCeq;     // 58 M_NB9
    QString DD;                      // 59 M_TS17  "true"/"false"
    QString DD_FeeQuantity;          // 60 M_NB12
    QString DD_Withdrawal_Fee;       // 61 M_NB21
    QString DD_Withdrawal_Fee_minBTCeq;     // 62 M_NB22
    QString SF;                      // 63 M_TS18  "true"/"false"
    QString SMTP;                    // 64 M_E10   enciphered port
    QString IMAP;                    // 65 M_E8    enciphered port
    QString IMAPhost;                // 66 M_E11
    bool IMAPdeleteMails = false;    // 67 M_TS19  on/off
    TimeZoneHours TimeZoneDiff;      // 68 M_E13   whole hours, start-up only
    int DBTimeout = 0;               // 69 M_NB23  seconds, start-up only
    QString ThreadErrors;            // 70 M_TS20  deciphered, start-up only
    QString CanRegisterEURAccount;   // 71 M_TS21  deciphered
    QString CanRegisterUSDAccount;   // 72 M_TS22  deciphered
    QString CanEURDeposit;           // 73 M_TS23  switch, as stored
    QString CanUSDDeposit;           // 74 M_TS24  switch, as stored
    QString CanEURWithdraw;          // 75 M_TS25  switch, as stored
    QString CanUSDWithdraw;          // 76 M_TS26  switch, as stored
    int TradeTimeLock = 0;           // 77 M_NB24  seconds between two trades
    int MaxAmountOfLimitOrders = 0;  // 78 M_NB25
    Decimal MaxFileSize;             // 79 M_NB30  number written with "."
};

namespace settings {

// The form a row's value takes in its field.
enum class Form {
    AsStored,       // c2 exactly as stored
    Deciphered,     // c2 deciphered
    DecipheredC3,   // c3 deciphered (the release date of key "V")
    ProductSwitch,  // "true" when c2 deciphers to exactly "tssOn", else "false"
    CipheredFlag,   // the cipher of "true" or "false", by the same test
    OnOff,          // bool, by the same test
    Integer,        // deciphered decimal integer
    Counter,        // deciphered decimal integer, empty text = 0
    Number,         // deciphered decimal number written with "."
    Hours,          // deciphered whole hours (ReadTimeZoneHours); any other value is kept unreadable
};

using FieldRef = std::variant<QString ROptions::*, int ROptions::*, bool ROptions::*, Decimal ROptions::*,
                              TimeZoneHours ROptions::*>;

struct Field {
    const char* key;       // c1, compared exactly (case-sensitive)
    Form form;
    FieldRef field;
    bool startupOnly;      // not read by the reload worker
};

// Every key the load maps, in the record's order ("V" appears twice).
std::span<const Field> fields();

// The keys whose fields depend on the investor's provider, per provider.
struct ProviderField {
    QString ROptions::* field;
    const char* quillmontKey;
    const char* talvekKey;
};
std::span<const ProviderField> providerFields();

struct Row {
    QString c1, c2, c3;
};

enum class Pass { Startup, Reload };

struct ApplyResult {
    bool counterSeen = false;     // an "InsNum" row was read
    QStringList malformed;        // keys whose number could not be read (field kept)
};

// Applies rows in order to `options`: a later row of the same key wins; a key
// that is missing leaves its field unchanged; a malformed number leaves its
// field unchanged (malformed hours make it unreadable) and is reported.
// Reload skips the start-up-only keys.
ApplyResult applyRows(ROptions& options, const QList<Row>& rows, Pass pass);

// What the investor is told once, when the program has read the settings at
// its start, about a stored time-zone difference that names no whole hours
// (the exchange times are then shown as the exchange writes them, in UTC);
// empty when the difference was read.
inline const QString kTimeZoneNotWholeHours = QStringLiteral(
    "The service's time-zone difference is not a whole number of hours. Times of the exchange are shown as the "
    "exchange gives them, in UTC.");
QString timeZoneNotice(const ROptions& options);

// True when a stored switch value deciphers to exactly "tssOn".
bool isOn(const QString& stored);

// Copies the provider's company and bank rows (as stored) into `options`;
// `providerStored` is the investor's enciphered Provider. Another provider
// changes nothing.
void applyProviderRows(ROptions& options, const QList<Row>& rows, const QString& providerStored);

// The four fiat-permission rules: CanFIATDeposit / CanFIATWithdraw become the
// cipher of "true" or "false" from the EUR or USD switches, chosen by the
// investor's enciphered bank currency; any other currency changes nothing.
void applyFiatPermissions(const ROptions& options, RInvestor& investor);

// "InstallationCode_" + n, enciphered: the registry value "p3".
QString installationCodeFor(int n);

// ---- Loading ------------------------------------------------------------------

enum class LoadStatus {
    Loaded,        // every row was read (malformed numbers are listed)
    NoConnection,  // no connection was given or could be built
    Failed,        // the statement failed twice; `options` is unchanged
};

struct LoadResult {
    LoadStatus status = LoadStatus::Failed;
    QStringList malformed;
    QString error;
};

// Every row of the settings table ("Select c1,c2,c3"), in the server's order;
// the login reads the provider rows from it. A second failure throws db::DbError.
QList<Row> readRows(const db::ConnectionPtr& connection);

// Reads every row of the settings table over `connection` and applies them
// to `options` (only when the statement succeeded). When no "InsNum" row
// exists it is inserted with the cipher of "0" and InstallationNum becomes 0.
LoadResult loadInto(const db::ConnectionPtr& connection, ROptions& options, Pass pass);

// Start-up load (Load_Options2) over the bootstrap connection (a new private
// connection when none is given): applies into state.Options and hands
// DBTimeout and the working connection's values to the database manager.
LoadResult Load_Options2(ProgramState& state, const db::ConnectionPtr& connection, db::Database& database);

// The reload worker (process 48). Runs only while the run flag is set and the
// worker guard passes; loads on a private connection, skipping the start-up-
// only keys, applies the result and the investor's fiat permissions in one
// step each, so a reader never sees a half-written record.
// Starts the reload worker when the run flag is set (it deletes itself when
// done); nullptr otherwise. Returns at once.
QThread* Load_Options(ProgramState& state, db::Database& database);
// The reload pass itself, synchronous (what the worker runs).
LoadResult reloadPass(ProgramState& state, db::Database& database);

// True when the row "TS1" deciphers to exactly "tssOn" (missing row: false).
// Runs on `connection` (CON_4 at start-up); a second failure throws db::DbError.
bool CheckMaintanence(const db::ConnectionPtr& connection);

// The installation counter, read directly (missing row: inserted with the
// cipher of "0", giving 0). nullopt when the stored value is not a number.
std::optional<int> InstallationNum(const db::ConnectionPtr& connection);

// Takes the next installation number atomically: compare-and-swap on the
// counter row, so two installations starting at once never get the same
// number. nullopt when the counter cannot be read or written.
std::optional<int> claimInstallationNumber(const db::ConnectionPtr& connection);

enum class InstallCodeStatus { Existing, Assigned, NoConnection };

// The installation code of this user: when the registry value "p3" is missing
// ("0"), claims a new number and writes "p3" := cipher("InstallationCode_" + n).
// Then Options.InstallCode := "p3" as stored (unchanged when no number could
// be claimed, so the next start tries again).
InstallCodeStatus assignInstallationCode(ProgramState& state, const db::ConnectionPtr& connection,
                                         const platform::Registry& registry);

} // namespace settings
