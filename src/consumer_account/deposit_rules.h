#pragma once
// The rules behind the consumer account's deposit cards, its autotrade
// deposits card and its monthly-fee card, as plain functions over explicit
// inputs: the coin lists, the notice wording, the payment reference, the
// service's bank account, the autotrade target lists and their store, and
// the monthly fee in units of the fee coin.
#include "core/database.h"
#include "core/investor.h"
#include "core/numeric.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/exchange_records.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace consumer_account {

// ---- Crypto deposit card --------------------------------------------------------------

// "BTC", then the base currency (c2) of every market row quoted in "BTC"
// whose c10 equals the enciphered true marker `tr`, in cache order.
QStringList cryptoDepositCoins(const TDBMarketList& markets, const QString& tr);
inline const QString kNoCurrencyDetails = QStringLiteral("Can not read currency details. Try again later");

// The coin notice with every occurrence of the exchange's name, in any
// letter case, replaced by "Quillmont" (an empty name replaces nothing).
QString noticeWithOurName(const QString& notice, const QString& exchangeName);

// "Depositing tokens ... other than XXX ..." with XXX (any case) replaced by the coin.
inline const QString kOtherTokensWarning = QStringLiteral(
    "Depositing tokens and cryptocurrencies other than XXX to this address may result in Your funds being lost.");
QString otherTokensWarning(const QString& coin);

inline const QString kTagQuestion =
    QStringLiteral("I understand that deposits without both the TAG and ADDRESS will be lost. Continue");
inline const QString kMinimumExplained = QStringLiteral(
    "If the minimum amount is not met, the deposit will remain in your blockchain address until another deposit is "
    "made to meet the minimum amount required.");

// The address of the coin chosen, read off the window thread: one read's
// answer (`ok` false when the request failed; an empty address with `ok` is
// a coin the account has no address of yet).
struct AddressAnswer {
    QString coin;  // the coin the read asked for
    bool ok = false;
    TAddress address;
};
// What the card shows of the address. No answer yet (the read runs): no
// address, no tag, no copy command, the tag rows hidden. A failed read shows
// nothing and says so (`notice`, kNoDepositAddress); an address with a tag
// asks the tag question before the tag rows show.
struct AddressView {
    QString address, tag;
    bool copyAddress = false, copyTag = false;
    bool tagRows = false;
    bool askTag = false;
    QString notice;
};
// `tagNeeded`: the coin's deposits need a tag (TagNeeded of its coin type);
// an address answered without it shows nothing, copies nothing and asks
// nothing (`notice`, kTagNotRead); so does any answer while whether the coin
// needs one is not known (its type not read: `notice`, kCoinTypeNotRead).
AddressView addressView(const std::optional<AddressAnswer>& answer, const std::optional<bool>& tagNeeded = false);
// Whether an answer read for `asked` is shown on the card while `chosen` is
// the coin chosen (an answer for a coin no longer chosen is dropped).
bool addressAnswerShown(const QString& asked, const QString& chosen);

// The minimal deposits of every coin: c2 of the first MinDeposits row of
// each coin (c1). Throws db::DbError when they cannot be read.
using MinimalDeposits = QHash<QString, QString>;
MinimalDeposits readMinimalDeposits(const db::ConnectionPtr& connection);
// The minimal deposit of a coin as the card shows it: "0" when it has none,
// an empty text when the minimal deposits could not be read.
QString minimalDeposit(const std::optional<MinimalDeposits>& minimums, const QString& coinUpper);

// ---- Fiat deposit ---------------------------------------------------------------------

// The payment reference of a consumer-account bank transfer:
// XorEncode("CA_" + login + "_" + bank currency + "_" + address). Empty when
// the address is empty: such a transfer could not be credited.
QString paymentReference(const QString& login, const QString& bankCurrency, const QString& address);
inline const QString kNoDepositAddress = QStringLiteral("Deposit address is not available. Try again later");

// The service's bank account for the bank currency, deciphered from the
// settings; IBAN and BIC empty for a currency other than EUR and USD.
struct FiatAccount {
    QString name, add1, add2, add3, add4, iban, bic;
};
FiatAccount fiatAccountFor(const ROptions& options, const QString& bankCurrency);

// ---- Autotrade deposits -----------------------------------------------------------------

enum class TargetSelection { Recommended, Withdrawable, All };
// The list of the card: "EUR", "USD", then the base currencies of the
// selected markets quoted in BTC, each market entry with its record
// (symbol, currency notice c9, market notice c8). "Recommended" takes c11
// for an EUR investor and c12 for a USD investor; for any other bank
// currency it adds no market.
struct TargetList {
    QStringList entries;
    TCurrencies currencies;  // one per market entry, in order
};
TargetList autotradeTargets(const TDBMarketList& markets, TargetSelection selection, const QString& bankCurrency,
                            const QString& tr);
// The index to select for the stored (plain) target: the last entry equal
// to it, else 0 (also when nothing is stored).
int storedTargetIndex(const QStringList& entries, const QString& storedTarget);
// The notices of the entry at `index` (market, currency); empty for the two fiat entries.
QPair<QString, QString> targetNotices(const TargetList& list, int index);

// Busy: another client held the database past the statement time-out.
enum class AutotradeStatus { Stored, NoConnection, Busy, Failed };
// Writes c130 (enciphered target, empty to switch off) and c131 (enciphered
// id of the newest closed deposit, empty when none) of the investor's row in
// one statement.
AutotradeStatus storeAutotradeDeposit(db::Database& database, const QString& investorsTable, const QString& loginKey,
                                      const QString& target, const QString& lastDepositId);
inline const QString kDepositsUnreadable = QStringLiteral("Can not read deposits at the exchange. Try again later");
inline const QString kAutotradeNotStored = QStringLiteral("Autotrade deposits could not be stored. Try again later");

// ---- Monthly fee --------------------------------------------------------------------------

// The fee `amount` (bank currency) in units of `currency`, over the cached
// tickers: k = (100 - BTFee) / 100, b = amount / ask("BTC-" + bank) * k,
// result k * b / ask(currency + "-BTC") rounded to 12 decimals. The coin is
// upper-cased; for "BTC" the result is b. nullopt when a price it needs is
// missing or zero: the amount cannot be computed.
std::optional<Decimal> MF_CALCULATE_Ammount(const ROptions& options, const QString& bankCurrency,
                                             const TTickerList& tickers, const QString& currency,
                                             const Decimal& amount);
// Whether the balance is short of the required amount (an unknown required
// amount always is: it never reads as enough).
bool feeShortfall(const std::optional<Decimal>& required, const Decimal& available);
inline const QString kCannotCompute = QStringLiteral("cannot compute");
inline const QString kAddressNotYet = QStringLiteral("The deposit address is not available yet. Try again later");
inline const QString kAddressNotRead = QStringLiteral("The deposit address could not be read. Try again later.");
using ::kTagNotRead;

} // namespace consumer_account
