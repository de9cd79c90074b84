#pragma once
// The service fee of a consumer-account payment or encashment and the
// reserved balance of a coin, as plain functions:
//  - CalculateFee: the fee in the order's coin, raised in tenths of the
//    coin's minimum trade size until its value in the service's fee coin
//    reaches that coin's minimum trade size and four of its blockchain fees;
//  - Reserved_Fast: what the investor's payments that are not closed will
//    still take of a coin (amount with blockchain fee, plus service fee).
#include "core/database.h"
#include "core/numeric.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_records.h"

#include <QString>

#include <functional>

namespace consumer_account {

struct RCalFee {
    Decimal SellQuantity;  // the fee in the order's coin
    Decimal FeeQuantity;   // the same fee in the service's fee coin
};

using ::kMinTradeSizeUnreadable;
inline const QString kFeeNotComputable = QStringLiteral("Can not calculate fee");

struct FeeInputs {
    QString sellCoin;           // upper-cased by the caller
    Decimal sellQuantity;
    QString feeCoin;            // the service's fee coin, upper-cased
    Decimal feePercent;         // the withdrawal fee in percent of the amount
    Decimal minSell;            // MinTradeSize of sellCoin against its quote (0: no market, or not read)
    Decimal minFeeCoin;         // MinTradeSize of the fee coin against the same quote
    Decimal txFeeOfFeeCoin;     // the fee coin's blockchain fee
    // false: a figure the fee needs (a listed market's minimum trade size,
    // the fee coin's blockchain fee) was not read: the fee is not computed,
    // never one stepped up to a minimum of 0.
    bool figuresRead = true;
    // The value of an amount of sellCoin in the fee coin after the trading
    // fee on each leg, over one ticker snapshot; nullopt when a price it
    // needs was not read.
    std::function<std::optional<Decimal>(const Decimal&)> convert;
    int stepLimit = 100000;     // per step-up round
};

struct FeeOutcome {
    RCalFee fee;
    // False when a step-up round stopped without reaching its target (the
    // value stopped growing or the step bound was hit): no order may be signed.
    bool computed = true;
    bool minTradeSizeMissing = false;  // "Can not read MinTradeSize value"
    int steps = 0;
};

// The quote both markets are looked up against: "USD" for BTC, else "BTC".
QString QuoteOf(const QString& sellCoin);

FeeOutcome CalculateFee(const FeeInputs& in);

// The inputs from the exchange caches and one ticker snapshot (the prices
// are picked once, whatever the number of steps).
FeeInputs FeeInputsFrom(const QString& sellCoin, const Decimal& sellQuantity, const QString& feeCoin,
                        const Decimal& feePercent, const Decimal& btFee, const TMarkets& markets,
                        const TCurrencies& currencies, const TTickers& tickers);

// The reserved balance of `coin`: over the payments (c31 the cipher of
// "false") of `loginKey` in that coin that are not "closed", the sum of the
// deciphered c3 and c39 where set. `table` is the orders table as the
// statement names it (inside a storing transaction, its guarded form).
// Database errors go to the caller.
Decimal Reserved_Fast(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                    const QString& coin);

} // namespace consumer_account
