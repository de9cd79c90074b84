#pragma once
// The rules of the regular-savings account, shared by the account window
// (TForm74) and the plan window (TForm72): the minimum monthly amount, plan
// validation, the plan row, the withdrawal period, the deposit reference,
// the totals and the chart series. Plain functions; the windows only show
// what these return.
#include "core/database.h"
#include "core/numeric.h"
#include "exchange/exchange_records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct ROptions;
struct RInvestor;

namespace rs {

// The text of a portfolio slot without a coin.
inline constexpr const char* kEmptySlot = "[empty]";
inline constexpr int kSlotCount = 5;
using Slots = std::array<QString, kSlotCount>;

// ---- Minimum monthly amount ----------------------------------------------------

// S: for every slot holding a coin, RoundTo(MinTradeSize of COIN-BTC ×
// AskRate of COIN-BTC, −12); a coin without a market counts 0; nullopt when
// the answers lacked a listed market's minimum or ask (no sum, and so no
// minimum, is made without it).
std::optional<Decimal> SlotSum(const Slots& portfolio, const TMarkets& markets, const TTickers& tickers);
// The bid of BTC-EUR or BTC-USD for the plan currency; nullopt for another
// currency or when the ticker is missing, unreadable or zero.
std::optional<Decimal> BtcRate(const QString& currency, const TTickers& tickers);
// factor × RoundTo(2 × S × rate, −2). nullopt (the minimum is unavailable)
// when the market or ticker list could not be read, there is no rate or no S.
// The account window applies the factor 5, the plan window 1.
std::optional<Decimal> MinimumAmount(const Slots& portfolio, const QString& currency, const TMarkets& markets,
                                     const TTickers& tickers, int factor);
// The same with the lists fetched from the exchange (unsigned); a failed
// fetch makes the minimum unavailable.
std::optional<Decimal> FetchMinimumAmount(const Slots& portfolio, const QString& currency, int factor);

// ---- Balance card ------------------------------------------------------------------

// One read of the account for the Balance card: the coins its grid lists with
// their available amounts (exchange::AvailableHoldings) and the account's
// value in the plan currency after the fee (exchange::AccountValueInFiat).
// `ok` is false when the balances or the tickers could not be read or the
// fee setting is not a number: then nothing of it is shown and the last
// value stays.
struct BalanceRead {
    bool ok = false;
    QList<exchange::Holding> rows;
    Decimal value;
    QString currency;  // the plan currency, deciphered and upper-cased
};
// The read from lists already read; `feesStored` (Options.Fees) and
// `currencyStored` (Investor.RS_Default_Deposit_Currency) as stored.
// `listed`: the markets the exchange lists (exchange::ListedMarkets).
BalanceRead BalanceFrom(const TBalances& balances, const TTickers& tickers, const QString& feesStored,
                        const QString& currencyStored, const exchange::Listing& listed = exchange::Listing());
// Reads the balances with the account's pair (`prefix`, `ak`, `sc` as stored,
// unwrapped for the one call) and the tickers (unsigned). On any thread; it
// touches no window and opens no database connection.
BalanceRead ReadBalance(const QString& prefix, const QString& ak, const QString& sc, const QString& feesStored,
                        const QString& currencyStored, const exchange::Listing& listed = exchange::Listing());
// "Account balance " + the value (the user's number format) + " " + currency.
QString BalanceText(const BalanceRead& read);

// ---- Plan -------------------------------------------------------------------------

enum class PlanVerdict {
    Valid,
    NotFiveCoins,        // "Please, select 5 cryptocurrencies"
    MinimumUnavailable,  // the minimum could not be computed
    AmountTooLow,        // "Monthly amount is low" (an amount equal to the minimum is refused)
};
PlanVerdict ValidatePlan(const Slots& portfolio, const Decimal& amount, const std::optional<Decimal>& minimum);
int FilledSlots(const Slots& portfolio);

// The plan as stored in the investor's row (c105..c111), deciphered;
// `asStored` holds the seven columns exactly as read (what a store of a plan
// shown from this read compares with the row).
struct Plan {
    Slots coins;                    // empty text for an empty column
    QString currency;               // c110
    std::optional<Decimal> amount;  // c111; nullopt when empty or unreadable
    std::array<QString, 7> asStored;
};
// Reads the plan columns of the investor `loginKey` (as stored); nullopt
// when the row does not exist. Throws db::DbError.
std::optional<Plan> LoadPlan(const db::ConnectionPtr& connection, const QString& investorsTable,
                             const QString& loginKey);

enum class StoreStatus {
    Stored,        // all seven columns written by one statement
    Changed,       // the stored plan is no longer the one shown (another client stored one): nothing written
    NoConnection,  // offline or the database unreachable: nothing written
    Failed,        // the statement failed or found no row: nothing written
};
// The plan as StorePlan writes it (each column enciphered in `asStored`).
Plan PlanAsWritten(const Slots& coins, const QString& currency, const Decimal& amount);
// Writes c105..c111 (coins, currency, amount, each enciphered) in one bound
// UPDATE of the investor's row, only while the seven columns are still
// stored as `shown` read them (Changed otherwise: another client of the
// investor stored a plan meanwhile, which a stale form must not undo).
StoreStatus StorePlan(db::Database& database, const QString& investorsTable, const QString& loginKey,
                      const Plan& shown, const Slots& coins, const QString& currency, const Decimal& amount);
// The in-memory copies after a stored plan (RegSave1..5,
// RS_Default_Deposit_Currency, RS_Amount, enciphered like the row).
void ApplyPlan(RInvestor& investor, const Slots& coins, const QString& currency, const Decimal& amount);

// ---- Deposit instructions --------------------------------------------------------

// The transfer reference: cipher of "RS_" + login + "_" + bank currency + "_"
// + address. nullopt without an address (the service could not credit it).
std::optional<QString> DepositReference(const QString& login, const QString& bankCurrency, const QString& address);

struct ReceivingAccount {
    QString iban, swift;
};
// The service's receiving account for "EUR" or "USD" (deciphered from the
// settings); empty for another currency.
ReceivingAccount ReceivingAccountFor(const QString& currency, const ROptions& options);

// ---- Withdrawal period ---------------------------------------------------------------

// A date written day.month.year or day/month/year with one- or two-digit day
// and month; nullopt when it is not a valid date.
std::optional<QDate> ParseDayMonthYear(const QString& text);
// N calendar months after `verified`; a day beyond the end of the target
// month becomes its last day.
QDate PossibleWithdrawalDate(const QDate& verified, int months);

struct Message {
    bool error = false;
    QString text;
};
// Steps 5 and 6 of the withdrawal entry: the minimum period (when forced)
// measured against `today` (the server's date), and the administrator's
// switch. Both refusals are reported, in that order.
struct WithdrawalGate {
    QList<Message> messages;
    bool mayContinue = false;
};
WithdrawalGate CheckPeriodAndSwitch(bool forcePeriod, const QString& months, const QString& verificationDate,
                                    const QDate& today, bool withdrawalsOpen);
// The settings rows "M_NB15" (stored value) and "M_TS14" ("tssOn" deciphered
// gives the forced period) as the entry reads them afresh.
struct PeriodSettings {
    QString minPeriodStored;   // enciphered
    bool forcePeriod = false;
};
PeriodSettings PeriodSettingsFrom(const QList<QPair<QString, QString>>& settingsRows,
                                  const PeriodSettings& fallback);
// The minimum period as the tables hold it when a withdrawal request is
// stored: "M_TS14" and "M_NB15" (`fallback` without their rows) and the
// investor's verification date (c49), read on `connection` through the
// guarded tables (inside the storing transaction), measured against the
// server's date `serverDate` ("dd.mm.yyyy"). The first refusal's text of
// CheckPeriodAndSwitch (the switch not asked); empty when the period has
// passed or is not enforced. Throws db::DbError.
QString PeriodRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey, const QString& serverDate,
                         const PeriodSettings& fallback);
// A pending RSWithdrawal row of the investor. Throws db::DbError.
bool CheckWithdrawal(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey);

// ---- Totals ---------------------------------------------------------------------------

// The sum of enciphered number texts; empty and unreadable values count 0.
Decimal SumEnciphered(const QStringList& values);
// Sum of the investor's RSDeposit c3. Throws db::DbError.
Decimal TotalDeposit(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey);
// Sum of the executed amounts c10 of the investor's RSWithdrawal rows. Throws db::DbError.
Decimal TotalWithdrawal(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey);

// ---- Chart series -------------------------------------------------------------------

struct StoredPoint {
    QString label;   // enciphered
    QString value;   // enciphered number
};
struct ChartPoint {
    QString label;
    double first = 0;   // bar / account balance
    double second = 0;  // running sum / net profit
};
// The coin history: bars of each amount, the line of their running sum.
QList<ChartPoint> CoinHistorySeries(const QList<StoredPoint>& rows);
// The fiat chart: v and v − v × fee / 100.
QList<ChartPoint> FiatSeries(const QList<StoredPoint>& rows, const Decimal& withdrawalFeePercent);
// RegularSaving rows (c5 label, c4 amount) of one coin, in id order. Throws db::DbError.
QList<StoredPoint> ReadCoinHistory(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                                   const QString& symbol);
// RegularSavingSumar rows (c4 label, c3 value), in id order. Throws db::DbError.
QList<StoredPoint> ReadSummary(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey);

} // namespace rs
