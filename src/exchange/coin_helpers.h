#pragma once
// Per-coin helpers of the windows, over the cached exchange data and the
// market rows of the database:
//  - WithdrawalControl: may a coin be withdrawn now ("true" or the reason);
//  - GetMinTradeSize / GetMarketAlert: the market row's minimum and notice;
//  - CALCULATE_Ammount: the value of an amount of one coin in another coin,
//    through BTC, after the exchange fee on each leg;
//  - PrintAddress: the deposit address of one currency of one account.
//
// Each helper has a form over explicit inputs (snapshots of the caches, a
// ticker or address list) that tests call, and a form over the program's
// caches or a fresh exchange call that windows call.
#include "core/numeric.h"
#include "core/program_state.h"
#include "exchange/exchange_records.h"

#include <QString>

#include <functional>
#include <optional>

namespace exchange { struct ExchangeCaches; }

// ---- Withdrawal control ----------------------------------------------------------

// The strict withdrawal rules, with the main window's wording, applied to the
// currency `Symbol` of `currencies` (an empty record when the list does not
// hold it, which gives "Currency is not online"). The markers are the plain
// coin-type markers of sc.
QString WithdrawalControl(const TCurrencies& currencies, const RShortCuts& markers, const QString& Symbol);
// Whether the coin may be withdrawn now, as a command judges it: the same
// over the cached CurrencyList and the program's markers while that read's
// passes answer; while its last pass failed, what it holds is not current and
// its refusal (exchange::CurrenciesRefusal) is the reason.
QString WithdrawalControl(const QString& Symbol);
// The rules over the currencies as last read, whatever their state: for what
// a window only shows beside a coin's deposit address (its caution), never
// for a command.
QString WithdrawalControlAsRead(const QString& Symbol);

// ---- Market rows -----------------------------------------------------------------

// What a window says, once and beside the figures it concerns (never by a box
// per keystroke or per coin), when a fee needs a market's minimum trade size
// and it was not read.
inline const QString kMinTradeSizeUnreadable = QStringLiteral("Can not read MinTradeSize value");

// The minimum trade size (c4) of the first market row of base `mainC` and
// quote `quoteC`; 0 when the connection guard failed (`connected` false), no
// row matches (an empty coin matches none), or c4 is empty or not a number.
Decimal GetMinTradeSize(const TDBMarketList& rows, bool connected, const QString& mainC, const QString& quoteC);
// The same over the cached market rows after the window guard
// (db::Database::CheckConnection); window thread only.
Decimal GetMinTradeSize(const QString& mainC, const QString& quoteC);

// The currency notice (c9) of that row; "OFFLINE" when the guard failed or no
// row matches.
QString GetMarketAlert(const TDBMarketList& rows, bool connected, const QString& mainC, const QString& quoteC);
QString GetMarketAlert(const QString& mainC, const QString& quoteC);

// ---- Conversion between coins -------------------------------------------------------

// The value of `Sell_ammount` of `Sell_Coin` in `Buy_Coin` at the tickers'
// prices, after the fee `Fee` (percent) on each conversion leg:
//  - sell leg: BTC counts as itself; another coin is sold at the bid of
//    "<COIN>-BTC", less the fee;
//  - buy leg: into BTC the result is the sell leg's value; into another coin
//    it is bought at the ask of "<COIN>-BTC", less the fee.
// So the fee is applied twice between two coins other than BTC, once from
// or into BTC. nullopt when a price it needs was not read (missing, empty,
// unreadable) or is 0, or when the value falls outside the decimal range:
// no value is ever made of a price the answer lacked. Exact decimal
// arithmetic (products and quotients rounded to 18 digits).
std::optional<Decimal> CALCULATE_Ammount(const TTickers& tickers, const QString& Sell_Coin, const Decimal& Sell_ammount,
                                         const QString& Buy_Coin, const Decimal& Fee);
// The same at fresh exchange prices (one ticker request on an exchange-client
// object of its own; an unreachable exchange gives nullopt).
std::optional<Decimal> CALCULATE_Ammount(const QString& Sell_Coin, const Decimal& Sell_ammount, const QString& Buy_Coin,
                                         const Decimal& Fee);

// The bid and ask of `coin` against BTC (the market coin + "-BTC", the coin's
// letter case ignored) as the answer gave them: nullopt when it lacked the
// market or the price; 1 for BTC itself, which has no market against itself.
exchange::Figure BtcBidOf(const TTickers& tickers, const QString& coin);
exchange::Figure BtcAskOf(const TTickers& tickers, const QString& coin);

// The fiat currencies the exchange trades only against BTC, on the markets
// "BTC-EUR" and "BTC-USD" (compared ignoring case).
bool IsFiatCurrency(const QString& coin);
// The BTC bought with `amount` of a fiat currency at `ask` (the ask of
// "BTC-<FIAT>"), less the fee `Fee` (percent): amount / ask x (100 - Fee) / 100;
// nullopt when the ask was not read or is 0, or the value leaves the decimal range.
std::optional<Decimal> BtcForFiat(const Decimal& amount, const exchange::Figure& ask, const Decimal& Fee);
// CALCULATE_Ammount where the sell coin may also be a fiat currency: its BTC
// value is BtcForFiat at the ask of "BTC-<FIAT>", the way the withdrawal
// windows buy BTC with a fiat fee (the market "<FIAT>-BTC" does not exist).
// Any other sell coin, and the buy leg, as CALCULATE_Ammount.
std::optional<Decimal> CALCULATE_AmmountFromFiat(const TTickers& tickers, const QString& Sell_Coin,
                                                 const Decimal& Sell_ammount, const QString& Buy_Coin,
                                                 const Decimal& Fee);

// ---- Deposit address ------------------------------------------------------------------

struct RAddress {
    QString Address;
    QString Tag;
};

// Whether the deposits of a coin of `coinType` need a tag (a memo) beside
// the address: its coin type holds the memo marker (an empty marker never
// matches). Nothing when the coin type was not read: that is not known.
std::optional<bool> TagNeeded(const exchange::Identity& coinType, const exchange::CoinTypeMarkers& markers);
// TagNeeded of the coin `symbol` by its cached currency and the program's
// memo marker. A coin the cache does not list, or lists without its type,
// gives nothing: whether it needs a tag is not known.
std::optional<bool> CoinNeedsTag(const QString& symbol);
// What a deposit window says where it shows no address because the exchange
// gave it without the tag its coin needs (a deposit without the tag is lost).
inline const QString kTagNotRead =
    QStringLiteral("The deposit address tag could not be read from the exchange. Try again later.");
// Why an address entry of a coin whose deposits need a tag as `tagNeeded`
// says is no whole deposit identity: the coin's type was not read
// (`tagNeeded` nothing: exchange::kCoinTypeNotRead, whether or not there is
// an address), or it has an address but not the tag (kTagNotRead). Empty
// when it is one (or the coin, known, has no address yet). Such an entry is
// an identity the answer lacked: no address of it is shown or copied, and
// nothing is generated or stored from it.
QString IdentityNotRead(const TAddress& address, const std::optional<bool>& tagNeeded);
// The same by CoinNeedsTag of `coin` (the entry's own coin when empty: an
// entry looked up by a coin the list does not hold has none).
QString IdentityNotRead(const TAddress& address, const QString& coin = {});
// The entries of `addresses` that are whole identities (IdentityNotRead empty), in order.
TAddresses WholeIdentities(const TAddresses& addresses);
// What a list of addresses says of the entries with an address it leaves out
// as no whole identity (and that `shown`, when given, would have listed):
// "Not listed: XRP (coin type not read), EOS (deposit tag not read)." in
// the order of `addresses`, each coin once; empty when it leaves none out.
QString LeftOutWord(const TAddresses& addresses, const std::function<bool(const TAddress&)>& shown = {});

// The entry of `addresses` whose currencySymbol equals `Currency` ignoring
// case, looking at positions 0, n-1, 1, n-2, ... and taking the first found;
// both fields empty when none matches or it is no whole identity
// (IdentityNotRead: its coin's type not read, or the tag its coin needs lacked).
RAddress PickAddress(const TAddresses& addresses, const QString& Currency);
// The deposit address of `Currency` of the account with the unwrapped key
// pair `ap`/`sc` (one signed request on an exchange-client object of its own).
RAddress PrintAddress(const QString& ap, const QString& sc, const QString& Currency);
// The same read, nullopt when the exchange did not give the account's
// addresses (an address list not read is no account without an address).
std::optional<RAddress> ReadAddress(const QString& ap, const QString& sc, const QString& Currency);

// A read of an account's deposit addresses again (the pair as stored,
// unwrapped for the one call; on any thread): the list when it answered and,
// `coin` given, that coin's address is read whole (its identity read);
// nullopt otherwise. The follower of a view whose address could not be read
// makes it and fills the view with its answer.
std::optional<TAddresses> ReadAddressesWhole(const QString& prefix, const QString& ak, const QString& sc,
                                             const QString& coin = {});

