#pragma once
// The rules of the three product account windows that hold funds at the
// exchange: the swap-balance account (TForm112), the deposit-distribution
// account (TForm126) and the safe box (TForm136). The windows differ by the
// member table below; the currency check, the locks and the command states
// are plain functions the windows call and tests call without clicking.
#include "core/database.h"
#include "core/numeric.h"
#include "core/program_state.h"
#include "exchange/exchange_records.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace account {

enum class Kind { SwapBalance, DepositDistribution, SafeBox };

// What tells the account windows apart.
struct Members {
    Kind kind;
    QString component;         // "Form112"
    QString logPrefix;         // "Swap balance - "
    QString withdrawalTable;   // "SBWithdrawal"
    QString withdrawalWindow;  // "TForm114"
    QString toOpen;            // code window's target, "form114"
    QString frameHost;         // quick-trade frame's host marker, "form112"
    int worker = 0;            // currency-list worker's process number
    QString workerSlot;        // "Form112.TPrint_CurrenciesThread.Execute"
    QString priznak;           // the deposit windows' marker, "SB"
    QString referencePrefix;   // fiat transfer reference, "SB_"
    bool depositAlert = true;  // writes reasons into the deposit alert window
};
const Members& members(Kind kind);

// ---- Locks -------------------------------------------------------------------
// Swap balance: the investor (login key `login`) confirmed his own side of
// the current request: the requester with the requester's control set, or
// the partner with the partner's control set. Stored values as read.
bool ownStatementConfirmed(const QString& login, const QString& requester, const QString& partner,
                           const QString& requesterControl, const QString& partnerControl);

// Deposit distribution: the investor owns a found request whose state is
// neither enciphered "pending" nor enciphered "null".
bool ddRequestActive(const QString& login, bool found, const QString& owner, const QString& storedState);

inline const QString kOwnStatementWithdraw = QStringLiteral("You confirmed request. Can not withdraw funds");
// The own statement's refusals of Deposit, and of the Crypto and EUR cards.
inline const QString kOwnStatementDeposit =
    QStringLiteral("You confirmed request. We do not recommend deposit new funds");
inline const QString kOwnStatementCards = QStringLiteral("You confirmed request. Can not deposit funds");
// The two locks as the tables hold them, read on `connection` inside a
// writing transaction (the request tables through the guarded table): the
// lock's refusal of a withdrawal, empty while the account is free. A
// withdrawal's claim reads them before any fee order (funds/withdrawal_gates.h).
QString swapLockNow(const db::ConnectionPtr& connection, const QString& login);
QString distributionLockNow(const db::ConnectionPtr& connection, const QString& login);

// A banned country (gates::bannedNow) of the session's investor as the tables
// hold it now, read on `database`'s shared connection (the Trader card's):
// kBannedReason while it holds, gates::kNotRead when it could not be read (no
// database included), empty otherwise. The Trader cards of the three
// accounts ask it.
QString bannedRefusalNow(db::Database* database);

// ---- Currency check --------------------------------------------------------
inline const QString kOffline = QStringLiteral("Deposits and withdrawals are temporarily offline");
inline const QString kBannedReason = QStringLiteral("You are from banned country");
inline const QString kDdActive = QStringLiteral("Deposit distribution request is active");

struct CurrencyInput {
    Kind kind = Kind::SwapBalance;
    QString currency;        // column 0 of the selected row
    // The selected coin's available balance as the balances read gave it
    // (nullopt: not read); never the text its cell shows.
    std::optional<Decimal> available;
    // A command of this program moved it and its read is on its way: no
    // withdrawal is judged on it (platform::kBalanceBeingRead).
    bool availableMoved = false;
    TCurrency record;        // empty when the currency is not cached
    // Why the currencies read `record` was taken from is not current
    // (exchange::CurrenciesRefusal; empty: it answers): nothing is withdrawn
    // on it, the first reason says why.
    QString currenciesRefusal;
    exchange::CoinTypeMarkers markers;
    bool banned = false;
    bool feeUnpaid = false;  // safe box: the consumer account's monthly fee
    bool ddLock = false;     // deposit distribution: ddRequestActive
};

struct CurrencyCheck {
    bool deposit = true, withdraw = true, trader = true, eur = true;
    bool withdrawAlert = false, depositAlert = false;  // Image12, Image24
    QStringList withdrawReasons;                       // TForm98
    QStringList depositReasons;                        // TForm155
};
CurrencyCheck runCurrencyCheck(const CurrencyInput& in);

// ---- Command states ----------------------------------------------------------
struct StateInput {
    bool connected = true;
    bool banned = false;
    bool feeUnpaid = false;      // safe box only
    bool ownStatement = false;   // swap balance only
    bool ddLock = false;         // deposit distribution only
    // The request behind the lock of the kind (the own statement, the
    // distribution request) could not be read: what that lock guards refuses
    // with gates::kNotRead.
    bool lockNotRead = false;
    std::optional<CurrencyCheck> check;  // of the selected row; nullopt without a row
};

// Which commands a window allows, with the first reason for each refusal
// (empty when allowed or when the refusal is silent). Without a row nothing
// can be withdrawn, and only the safe box takes a deposit (of the coin the
// deposit window offers first).
struct CommandStates {
    bool menu = true;  // the menu entries but "Close"
    bool deposit = false, withdraw = false, trader = true, eur = true, crypto = true;
    QString depositReason, withdrawReason, traderReason, eurReason, cryptoReason;
};
CommandStates commandStates(Kind kind, const StateInput& in);

// ---- Lists -------------------------------------------------------------------
// Whether a balance is listed: the filter (any case) is empty or contained,
// "Show zero balances" or a non-zero available amount at 12 decimals, and
// never a "BTXCRD" currency.
bool balanceListed(const TBalance& balance, const QString& filter, bool showZero);
// The "% filled" cell: fill x 100 / quantity to 2 decimals and " %"; empty
// for a zero, missing or unreadable quantity.
QString percentFilled(const QString& quantity, const QString& fill);

// The coins of the Crypto card: "BTC", then the base currency of every
// cached BTC market whose c10 is `tr`, in cache order. `ok` is false when
// no market qualified.
QStringList cryptoCoins(const TDBMarketList& rows, const QString& tr, bool* ok);
// The notice with every occurrence of the brand word (any case) replaced by "Quillmont".
QString brandedNotice(const QString& notice, const QString& brandWord);

// ---- Grid layout ------------------------------------------------------------------
enum class AccountGrid { Balances, ClosedDeposits, OpenDeposits, ClosedWithdrawals, OpenWithdrawals, Orders };
using SafeBoxGrid = AccountGrid;
// The column widths of a safe-box grid `width` pixels wide, from column 0;
// a width 0 hides the column. Proportions round to the nearest pixel, halves to even.
// The safe box has no orders grid (empty list).
QList<int> safeBoxColumnWidths(SafeBoxGrid grid, int width);
// The same for the swap-balance and deposit-distribution windows, whose
// grids share `width` less 15 pixels; empty for a grid the window lacks.
QList<int> partnerColumnWidths(Kind kind, AccountGrid grid, int width);

// ---- Deposits ----------------------------------------------------------------
inline const QString kNoAddress = QStringLiteral("Deposit address is not available. Try again later");
// The crypto card's address field while the account's addresses could not be read.
inline const QString kAddressNotRead = QStringLiteral("The deposit address could not be read. Try again later.");
// The fiat transfer reference, enciphered: prefix + login + "_" + bank
// currency + "_" + address. nullopt without an address: such a reference
// could not be credited.
std::optional<QString> fiatReference(Kind kind, const QString& login, const QString& bankCurrency,
                                     const QString& address);
// Fiat rows ("EUR", "USD", any case) go to the fiat deposit window.
bool isFiat(const QString& currency);

}  // namespace account
