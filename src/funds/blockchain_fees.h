#pragma once
// The computations of the blockchain fees window (TForm51): the fee list,
// the recommended coins and the chart, all from one copy of the currency
// cache and one ticker list.
#include "core/numeric.h"
#include "exchange/exchange_records.h"

#include <QStringList>

#include <functional>
#include <utility>

namespace fees {

// The bounds of a recommended coin (all strict): converted fee above 0.01 and
// under 0.5 of the bank currency, converted minimum under 10, bid above
// 0.00001, spread under 10 %, under 500 confirmations, a non-zero ask.
inline constexpr const char* kFeeAbove = "0.01";
inline constexpr const char* kFeeBelow = "0.5";
inline constexpr const char* kMinimumBelow = "10";
inline constexpr const char* kBidAbove = "0.00001";
inline constexpr const char* kSpreadBelow = "10";
inline constexpr const char* kConfirmationsBelow = "500";
// The exchange's share the conversion leaves out.
inline constexpr const char* kConversionFactor = "0.9975";

struct Input {
    TCurrencies currencies;  // one copy of the cache for the whole fill
    TTickers tickers;        // one ticker list
    bool pricesRead = true;  // false: the exchange did not give the ticker list
    // The markets the exchange lists: a coin without a market converts at 0
    // (charted at 0); a listed market the tickers lacked converts nothing.
    exchange::Listing listed;
    bool currencyMode = true;             // "Currency": amounts in each coin's own units
    QString feesIn = QStringLiteral("BTC");  // "BTC", "USD" or "EUR" (chart and "Fees in" mode)
    QString bankCurrency;                 // the investor's, deciphered (empty: none)
    // The lenient withdrawal rules: "true" or the refusal.
    std::function<QString(const TCurrency&)> withdrawalControl;
};

struct Point {
    QString label;   // the coin
    // The converted amount (fees negative, minima positive): amount x bid of
    // "<COIN>-BTC" x 0.9975, times the BTC price of the unit; BTC counts as
    // itself (no market, no conversion leg).
    Decimal value;
    bool operator==(const Point&) const = default;
};

struct Result {
    QString title;             // the chart title
    int digits = -12;          // RoundTo digits of the "Fees in" list
    QStringList selector;      // the coins in cache order
    QList<QStringList> list;   // the fee list: coin, fee, minimum
    QList<QStringList> recommended;  // coin, fee, minimum, ask, bid, spread
    QList<Point> fees;         // sorted ascending (largest fee first)
    QList<Point> minima;       // sorted descending (largest minimum first)
    // false: the prices could not be read; nothing is worked out of them (no
    // chart, no recommended coins, no list in a fiat or BTC unit), only the
    // coins and, in the coins' own units, their fees.
    bool pricesRead = true;
    // false: a figure the recommendation needs was not read (the bank
    // currency's bid, a listed market's bid or ask, the fee of a coin it
    // judges): no recommended coins.
    bool recommendedRead = true;
    // Which of them: the prices it needs were read (recommendedPricesRead),
    // the fees of the coins it judges were (feesRead: false when the
    // currencies answer lacked the fee of BTC or of a coin with a market).
    bool recommendedPricesRead = true;
    bool feesRead = true;
    // The coins whose blockchain fee the currencies' answer lacked, in cache
    // order: their rows show no fee (in a converted unit, no row).
    QStringList feesNotRead;
    bool currencyMode = true;  // the unit of the fill: each coin's own, or `unit`
    QString unit;
    // The coins and the blockchain fees (nullopt: not read) the fill was
    // worked out of, in cache order.
    QList<std::pair<QString, exchange::Figure>> coinFees;
    bool operator==(const Result&) const = default;
};

// The whole fill.
Result Compute(const Input& in);
// What the recommended coins' note names when `result` judged none: "The
// blockchain fees", "The prices" or "The blockchain fees and the prices".
QString RecommendedWhat(const Result& result);
// What the window says of the coins whose fee was not read (empty: none):
// "The blockchain fee of XRP could not be read.", "The blockchain fees of
// XRP, ADA could not be read.", and beyond five coins their count with the
// first five ("The blockchain fees of 24 coins could not be read (BTC, ETH,
// LTC, XRP, ADA, ...).").
QString FeesNotReadWord(const Result& result);

// Whether a coin with these values is recommended (without the withdrawal rules).
bool withinBounds(const Decimal& feeCur, const Decimal& minCur, const Decimal& bid, const Decimal& ask,
                  const Decimal& confirmations);

// What a selection of `symbol` shows: its chart index (-1 when the chart
// lacks it: no highlight, empty values) and the two values in
// "0.00000000" form followed by `unit`.
struct Selection {
    int index = -1;
    Decimal fee, minimum;
    QString feeText, minimumText;
};
Selection Select(const Result& result, const QString& symbol, const QString& unit);

// The index of the first row whose text is `symbol` (-1 when none).
int indexOf(const QStringList& items, const QString& symbol);

// The service fee table: (group, caption, value) from the settings
// (deciphered values) and the bank currency.
struct ServiceFee {
    QString group, caption, value;
};
struct ServiceFeeSettings {
    QString Share, ReferalDiscount, Fees, InvitingDiscount, RS_Deposit_Fee, RS_Withdrawal_Fee,
        SwapBalance_FeeQuantity, SB_Withdrawal_Fee, DD_FeeQuantity, DD_Withdrawal_Fee, CA_FeeQuantity, CA_FeeDay,
        ProductActivation_FeeQuantity, FT_Withdrawal_Fee;
};
QList<ServiceFee> serviceFees(const ServiceFeeSettings& s, const QString& bankCurrency);

} // namespace fees
