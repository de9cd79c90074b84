#pragma once
// The rules of the accounts overview (window TForm143), apart from the window:
// the seven product accounts, their value in the investor's bank currency,
// the coin balances of one account for the detail grid, and the pie points.
//
//  - The automated-trading account is valued from the service's wallet table
//    (Wallets: coin c3 and balance c5 enciphered, owner c9 = investor key):
//    every coin through its "-BTC" bid less the exchange fee of one leg
//    (0.25 %), BTC at its own amount, then the BTC sum through the "BTC-USD"
//    and "BTC-EUR" bids less the fee again, each rounded to 2 decimals.
//  - The six other accounts are valued from their exchange balances (no
//    fee): BTC through "BTC-<bank>", the bank currency as it is, the other
//    of USD/EUR through "USD-EUR", other coins through "<COIN>-BTC" and the
//    BTC result through "BTC-<bank>"; rounded to 2 decimals. The exchange's
//    own credit token "BTXCRD" never counts and is never listed.
//  - A market without a price adds nothing; an account whose data could not
//    be read is "unavailable", never shown as worth 0. A requested exchange
//    account whose key pair the service has not made yet holds nothing: 0.00.
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/numeric.h"
#include "exchange/exchange_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace overview {

inline constexpr int kAccounts = 7;
// AppIdx of the seven accounts.
enum AppIdx : int {
    AutomatedTrading = 1,
    RegularSaving = 2,
    FreeTrading = 3,
    SafeBox = 4,
    SwapBalance = 5,
    DepositDistribution = 6,
    ConsumerAccount = 7,
};

// "Automated trading", "Regular saving", ... (the product captions).
QString ProductCaption(int appIdx);
// The name in the card log sentence ("Regular savings", ...); empty for the
// safe box, which logs nothing.
QString ProductLogName(int appIdx);

// A wrapped key pair (as stored in the investor record).
struct RKey {
    QString ak;
    QString sc;
};
// The key pair of account `appIdx` (1..7) of `investor`; empty for any other index.
RKey KeyOf(const RInvestor& investor, int appIdx);

// ---- Automated trading -----------------------------------------------------------

struct WalletRow {
    QString coin;     // deciphered, as stored
    Decimal balance;  // deciphered
};
// The automated-trading account's value in each currency; nullopt when a
// price it needs (a held coin's bid, the currency's BTC bid) was not read.
struct RAccountBalance {
    std::optional<Decimal> inUSD;
    std::optional<Decimal> inEUR;
};
// The exchange fee of one conversion leg, in percent.
Decimal AutomatedTradingFeePercent();
// A coin whose market the exchange does not list counts 0 (`listed`,
// exchange::PriceForValue); a listed one whose price the tickers lacked gives
// no value.
RAccountBalance Calculate_AccountBalance(const QList<WalletRow>& wallets, const TTickers& tickers,
                                         const exchange::Listing& listed = exchange::Listing());

enum class WalletStatus { Read, BadRow };
struct WalletRead {
    WalletStatus status = WalletStatus::Read;
    QList<WalletRow> rows;
};
// The wallet rows of `investorKey` from `table` (bound parameter). A balance
// that does not decipher to a number gives BadRow (rows read so far kept).
// A statement that fails after the retry throws db::DbError.
WalletRead ReadWallets(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey);

// ---- Exchange accounts ---------------------------------------------------------------

// The value of the balances in `bankCurrency` (upper-cased here); nullopt
// when a price a held amount needs was not read (no part is ever the value).
std::optional<Decimal> Calc(const TBalances& balances, const TTickers& tickers, const QString& bankCurrency,
                            const exchange::Listing& listed = exchange::Listing());

// The detail grid's rows (currency, available amount) in the exchange's
// order: no "BTXCRD"; zero or negative amounts only with `showZero`; when
// `search` is not empty only currencies that contain it (case ignored).
QList<QStringList> DetailRows(const TBalances& balances, bool showZero, const QString& search);

// ---- The whole overview ------------------------------------------------------------

enum class ValueStatus {
    Inactive,             // the product is not active: "0.00"
    Valued,               // value holds the account's worth
    NoKeysYet,            // requested, but the service has not made its key pair yet: "0.00"
    Unavailable,          // the exchange or the database gave no (complete) answer
    UnsupportedCurrency,  // automated trading with a bank currency other than USD/EUR
};

struct AccountValue {
    int appIdx = 0;
    ValueStatus status = ValueStatus::Inactive;
    Decimal value;  // rounded to 2 decimals; zero unless Valued
};

// The text of an account's value label; nullopt when the label keeps its
// current text (an unsupported bank currency).
std::optional<QString> ValueText(const AccountValue& value);

struct OverviewValues {
    std::array<AccountValue, kAccounts> accounts;  // index appIdx - 1
    // The sum of the seven values; nullopt when an active account is unavailable.
    std::optional<Decimal> total() const;
};

// What a refresh needs to know.
struct OverviewInput {
    RInvestor investor;                       // keys, prefix, id, login, BankCurrency (enciphered)
    std::array<bool, kAccounts> active{};     // index appIdx - 1
    QString walletTable;                      // physical name of Wallets
    db::ConnectionPtr connection;             // for the wallet rows; null: connection guard failed
    exchange::Listing listed;                 // the markets the exchange lists (exchange::ListedMarkets)
};

// One refresh: one ticker request, the wallet query and one balance request
// per active exchange account.
OverviewValues LoadValues(const OverviewInput& input);

// The balances of account `appIdx`; nullopt when the exchange gave no answer.
std::optional<TBalances> FetchBalances(const RInvestor& investor, int appIdx);

// A pie point.
struct PiePoint {
    int x = 0;
    double value = 0;
    QString label;
    QString legend;          // caption and value: "Free trading: 81260.00"
    double share = 0;        // of the sum of the points, 0..1
    bool labelOnSlice = false;  // share large enough for a label on the slice itself
};
// The seven points (x 1..7, the product captions) from the values shown. A
// slice of at least kSliceLabelShare of the pie carries its share as a
// label; every point with a value is named in the legend beside the pie.
// None while an account is not valued (no total): a share of a partial
// total is no share.
QList<PiePoint> PiePoints(const OverviewValues& values);
// Why no share is drawn: "No shares while the value of Swap balance could
// not be read." (every such account named); empty while the total holds.
QString SharesNote(const OverviewValues& values);
constexpr double kSliceLabelShare = 0.08;
// The value labels' and the total's one format: two decimals, "." as separator.
QString MoneyText(const Decimal& value);

} // namespace overview
