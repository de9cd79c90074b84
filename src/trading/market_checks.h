#pragma once
// The deposit and withdrawal checks the free-trading window runs when a
// market is selected, the minimal withdrawal with the service fee in the
// fee coin, and the notices shown with the service's own name.
#include "core/numeric.h"
#include "core/program_state.h"
#include "exchange/exchange_records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace trading {

inline const QString kOfflineSentence = QStringLiteral("Deposits and withdrawals are temporarily offline");
// The withdrawal reason while the coin's balance could not be read.
inline const QString kBalanceUnreadSentence = QStringLiteral("The balance could not be read from the exchange");

// The withdrawal rules of one currency record with the client's wording
// ("true" or the message of the last failing rule; an empty record is
// "Currency is not online").
QString WithdrawalControlLite(const TCurrency& currency, const exchange::CoinTypeMarkers& markers);

// The minimum trade size (c4) of the cached row of `symbol` (upper-cased)
// against BTC; 0 when the guard failed, no row matches or c4 is no number.
Decimal FT_FeeCurrency_MinTradeSize(const TDBMarketList& rows, bool connected, const QString& symbol);

// The exchange's notice with the service's name: every occurrence of `word`
// + " US" (any case) becomes "Quillmont", then every remaining `word`.
QString serviceNotice(const QString& notice, const QString& word);
// The wallet-notice box: "Wallet notice : " and each notice that lit the
// icon (SelectionChecks::walletNotices) with the service's name, one a line.
QString walletNoticeText(const QStringList& notices, const QString& word);

// What the fee minimum needs to know of the coin and the fee coin.
struct FeeMinimumInput {
    Decimal txFee;            // t: blockchain fee of the coin
    Decimal feePercent;       // p: the service's withdrawal fee in percent
    Decimal minTradeBtc;      // s: minimum trade size of the coin against BTC (0: no market)
    Decimal feeCoinMinTrade;  // u: minimum trade size of the fee coin against BTC
    Decimal feeCoinTxFee;     // blockchain fee of the fee coin (b = 4 x it)
    // k: `fee` of the coin converted into the fee coin; nullopt when a price
    // it needs was not read.
    std::function<std::optional<Decimal>(const Decimal& fee)> convert;
    // The coin is the fee coin itself: nothing is converted or traded.
    bool coinIsFeeCoin = false;
};
// Steps the fee up by RoundTo(s / 10, -8) until its value in the fee coin
// reaches the fee coin's minimum trade size and then its minimal withdrawal.
// For the fee coin itself the fee is charged in the coin, as the withdrawal
// window charges it: at least the coin's minimal withdrawal (4 x its
// blockchain fee), no step and no conversion.
inline constexpr int kFeeStepLimit = 10000;
struct FeeMinimum {
    Decimal total;  // t + fee + 4 t
    Decimal fee;
    int steps = 0;
};
// nullopt when the steps cannot reach the minimum: the step is 0, the
// converted fee is not read or stays 0, or kFeeStepLimit steps did not reach it.
std::optional<FeeMinimum> feeMinimum(const FeeMinimumInput& in);

// Everything a selection looks at.
struct SelectionInput {
    RDBMarket row;
    TCurrency currency;            // empty when the coin is not cached
    exchange::CoinTypeMarkers markers;
    QString tr;                    // enciphered "true"
    bool banned = false;
    bool feeUnpaid = false;        // the consumer-account monthly fee is unpaid
    // The coin's free balance as the ticket holds it; nullopt: not current
    // (its read failed: nothing is judged by it).
    std::optional<Decimal> balance;
    // The fee minimum of check f; nullopt when it could not be computed.
    std::function<std::optional<FeeMinimum>()> feeMinimum;
};

// What the selection shows.
struct SelectionChecks {
    bool banned = false;
    bool depositEnabled = true;     // Label67, Image33
    bool withdrawEnabled = true;    // Label68, Image35
    bool fiatEnabled = true;        // Label69, Image34, Label62, Image10
    bool feeIcon = false;           // Image9
    bool withdrawAlert = false;     // Image12
    bool depositAlert = false;      // Image24
    bool walletNotice = false;      // Image8
    // What lit it: the row's wallet notice (c9) and the exchange's notice of
    // the coin, those that are not empty.
    QStringList walletNotices;
    QStringList withdrawReasons;    // TForm98
    QStringList depositReasons;     // TForm155
};
SelectionChecks runSelectionChecks(const SelectionInput& in);

} // namespace trading
