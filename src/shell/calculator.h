#pragma once
// The conversion calculator's rules, apart from its window (TForm108):
//  - the currencies offered for one quote currency ("BTC", "ETH", "EUR",
//    "USD"): the base currencies of the cached market rows quoted in it;
//  - the value of an amount of one currency in another at the tickers'
//    prices, after the exchange fee on each conversion leg.
//
// A conversion always goes through BTC. A coin is sold at the bid of
// "<COIN>-BTC" and bought at the ask of "<COIN>-BTC"; a fiat currency (or any
// currency without a "-BTC" market) is reached through the opposite market
// "BTC-<FIAT>": selling it buys BTC at that market's ask, buying it sells BTC
// at its bid. BTC itself needs no leg. Each leg that trades pays the fee.
#include "core/numeric.h"
#include "core/program_state.h"
#include "exchange/exchange_records.h"

#include <QString>
#include <QStringList>

namespace calculator {

// The fixed entries of the "Market" list; the first is the initial one.
QStringList MarketChoices();

// The base currency (c2) of every cached market row whose quote currency
// (c3) is `quote` exactly, in cache order. Empty when none matches.
QStringList CurrenciesQuotedIn(const TDBMarketList& rows, const QString& quote);

enum class ConversionStatus {
    Converted,   // amount holds the value in the buy currency
    NoPrice,     // the exchange lists no market with a usable price for a leg
    PriceNotRead,  // a leg's market is listed and the answer lacked its price
    BadInput,    // negative quantity, fee outside 0..100, empty currency
    OutOfRange,  // the value falls outside the decimal range
};

struct Conversion {
    ConversionStatus status = ConversionStatus::NoPrice;
    Decimal amount;  // zero unless Converted
};

// The value of `quantity` of `sellCoin` in `buyCoin` (letter case ignored)
// after `feePercent` on each leg that trades. `listed`: the markets the
// exchange lists (a missing ticker of a listed market is a price not read).
Conversion Convert(const TTickers& tickers, const QString& sellCoin, const Decimal& quantity, const QString& buyCoin,
                   const Decimal& feePercent, const exchange::Listing& listed = exchange::Listing());

// The result label's text: the amount for a conversion; nullopt when a price
// it needs was not read (no result, never "0": the window says the prices
// could not be read); "0" otherwise (no market for a leg, input that
// converts nothing).
std::optional<QString> ResultText(const Conversion& conversion);

// The fee setting (Options.BTFee, enciphered) as a percentage; nullopt when
// it does not decipher to a number.
std::optional<Decimal> FeeFromSetting(const QString& storedFee);

// The sell quantity typed by the investor ("." or "," as decimal point):
// empty text is 0; text that is not a number, or a negative number, gives
// nullopt.
std::optional<Decimal> QuantityFromText(const QString& text);

} // namespace calculator
