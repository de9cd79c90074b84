#pragma once
// Rules and reads of the automated-trading options window (TForm102) and its
// pages, the referral program window (TForm69) and the program choice
// (TForm64): tier minimum, withdrawal gates, deposit reference and service
// bank account, the withdrawal request row, the previews, the coin list, the
// strategy figure, the initial-investment lines and the referral figures.
// Every SQL value is bound; a statement failing twice throws db::DbError.
#include "core/database.h"
#include "core/numeric.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <QStringList>
#include <optional>

struct RInvestor;
struct ROptions;

namespace atopt {

// ---- Options window ------------------------------------------------------------------------

// The minimum-deposit line of the deposit page for the investor's tiers
// (profi over medium over lite); `previous` when no tier is chosen.
QString MinimumDepositLine(const RInvestor& investor, const QString& trueMarker, const QString& previous);
inline const char* kDefaultMinimumDepositLine = "The minimum deposit is equivalent 15 000 USD.";

// The earliest withdrawal date: the verification date ("dd.mm.yyyy",
// deciphered; one-digit day or month accepted) plus `months` calendar
// months. nullopt when the date is empty or does not parse.
std::optional<QDate> EarliestWithdrawalDate(const QString& verificationDate, int months);

// The minimum-period gate: applies only when the stored switch deciphers to
// exactly "tssOn"; fails when `today` is before the earliest date.
enum class PeriodGate { Open, TooEarly, NoDate, NoPeriod };
PeriodGate CheckPeriod(const QString& forceMinPeriodPlain, const std::optional<QDate>& earliest, const QDate& today);
// The same gate from the stored values, deciphered: the switch, the
// verification date and the number of months (Options.NB2). While the switch
// is "tssOn" a number of months that is not a whole number fails it
// (NoPeriod): an unreadable period never counts as none.
struct Period {
    PeriodGate gate = PeriodGate::Open;
    std::optional<QDate> earliest;
};
Period MinimumPeriod(const QString& forceMinPeriodPlain, const QString& verificationDate, const QString& monthsPlain,
                     const QDate& today);

// The minimum periods of the two withdrawals as the tables hold them when a
// request is stored: read on `connection` through the guarded tables (inside
// the storing transaction), "M_TS4" and "NB2" as stored (`forceFallback`,
// `nb2Fallback`, enciphered, without their rows). Each gives the refusal its
// opener says, empty when the period has passed or is not enforced. Throw
// db::DbError.
// The account withdrawal of the options window: since the identity
// verification (c49), against `today` ("The date of Your identity
// verification is not known. Can not withdraw" without a readable date).
QString AccountPeriodRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey, const QDate& today,
                                const QString& forceFallback, const QString& nb2Fallback);
// The profit withdrawal of a position ("Withdraw selected"): since the start
// of automated trading (c135), against the service's date "S_DT1" to "S_DT3".
QString ProfitPeriodRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey,
                               const QString& forceFallback, const QString& nb2Fallback);

// "M_TS4" and "M_TS9" as stored (enciphered), read fresh from the settings
// table (a later row of a key wins; a missing key gives nullopt).
struct WithdrawalSwitches {
    std::optional<QString> forceMinPeriod;   // M_TS4
    std::optional<QString> generalWith;      // M_TS9
};
WithdrawalSwitches ReadWithdrawalSwitches(const db::ConnectionPtr& connection);

// ---- Deposit pages -------------------------------------------------------------------------

// The payment reference: XorEncode("AT_" + login + "_" + currency + "_" + address).
QString DepositReference(const QString& login, const QString& bankCurrency, const QString& address);

// The service's bank account for the bank currency (deciphered); both empty
// for a currency other than EUR or USD.
struct ServiceBankAccount {
    QString iban, swift;
};
ServiceBankAccount ServiceBankAccountFor(const ROptions& options, const QString& bankCurrencyPlain);

// One recorded deposit, deciphered and upper-cased (quantity with ".").
struct DepositItem {
    QString coin, quantity, date, time, address;
};
QList<DepositItem> ReadDeposits(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey);

// ---- Withdrawal pages ----------------------------------------------------------------------

struct WithdrawalRequest {
    QString investorKey;    // enciphered, as stored in c1
    QString share;          // "25", "50", "75" or "100"
    bool allFunds = false;  // "Withdrawal all funds": share 100 and trading ends
    QString address, tag;   // as typed
    QString serverDate, serverTime;   // plain
};
// The share and the trading flag as written: all funds always gives "100".
QString ShareOf(const WithdrawalRequest& request);

enum class RequestStatus {
    Stored,
    AlreadyPending,
    NoConnection,
    Busy,     // another client held the lock past the statement time-out: nothing stored
    Failed,   // the database refused twice: nothing stored
    Gated,    // a gate of the opener refused it when it was read again: nothing stored
};
// True when the investor has an "account" request still "pending" (a guarded
// read: inside the storing transaction it holds off a second client's check).
bool HasPendingAccountRequest(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey);
// Writes the request row (c1, c16..c21, c7, c8, c23) after finding no pending
// "account" request of the investor (AlreadyPending: nothing written). The
// check and the insert are one transaction, so two clients of the investor
// never both store one.
// `gate`, when given, reads the opener's gates in the same transaction first:
// a text it returns refuses the request (Gated, the text in *refusal).
RequestStatus StoreWithdrawalRequest(const db::ConnectionPtr& connection, const QString& table,
                                     const WithdrawalRequest& request, const QString& trueMarker,
                                     const std::function<QString(const db::ConnectionPtr&)>& gate = {},
                                     QString* refusal = nullptr);

// One row of the withdrawal preview, deciphered and upper-cased.
struct WithdrawalItem {
    QString coin, quantity, payoutDate, payoutTime, address, requestDate, requestTime, state, share, trading;
};
QList<WithdrawalItem> ReadWithdrawals(const db::ConnectionPtr& connection, const QString& table,
                                      const QString& investorKey, const QString& trueMarker);

// ---- Strategy, investment, coins -----------------------------------------------------------

// |c58| of the investor's row (0 when empty, unreadable or no row).
double StrategyFigure(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& loginKey);

// The initial-investment values in the page's order: BTC, USD, EUR,
// connected, since (display separator applied through `toReg`).
QStringList InitialInvestmentValues(const RInvestor& investor);

struct CoinItem {
    QString coin, description;   // upper-cased
};
QList<CoinItem> ReadCoins(const db::ConnectionPtr& connection, const QString& table);
// The search: empty text passes everything; otherwise symbol or description
// contains the text, ignoring case.
QList<CoinItem> FilterCoins(const QList<CoinItem>& coins, const QString& search);

// ---- Referral program ----------------------------------------------------------------------

// The discount in percent of the fee, rounded to two decimals; 0 when the
// fee text is empty or its number is 0, or the discount is 0.
Decimal DiscountPercent(const QString& feeText, const Decimal& discount);
// The referrer line: "My referal : Mr. Name, automated trading active is true",
// "I have no referal investor" without a connected referrer; nullopt for an
// investor registered without a code (the line keeps its design text).
std::optional<QString> ReferrerLine(const db::ConnectionPtr& connection, const QString& investorsTable,
                                    const QString& whoIsReferal, const QString& trueMarker);
// One line per investor registered with `myCode`, in result order.
QStringList InvitedLines(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& myCode);
// "Mrs." for the deciphered gender "Female", "Mr." otherwise.
QString TitleOf(const QString& genderPlain);

// ---- Program choice ------------------------------------------------------------------------

enum class Program { Lite, Medium, Professional };
// The three stored values (c70, c71, c72): the true marker for the chosen
// program, the enciphered "false" for the others.
struct ProgramChoice {
    QString lite, medium, profi;
};
ProgramChoice ChoiceOf(Program program, const QString& trueMarker);
QString DepositTextOf(Program program);     // "5 000 USD", ...
QString PortfolioTextOf(Program program, int professionalSize);   // "50 cryptocurrencies", ...
// The configured size of the Professional portfolio ([automated_trading] professional_portfolio).
int ProfessionalPortfolioSize();

} // namespace atopt
