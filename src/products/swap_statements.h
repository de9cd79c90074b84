#pragma once
// The rules of the two swap-balance statements and the partner's balances:
//  - the swap fee of one coin (TForm115.CalculateFee) and the balance control
//    that walks the own swap-balance account;
//  - the two confirmation writes (own balance c7/c11, partner's balance
//    c10/c8), each guarded by the request's state and the party;
//  - the rows of the partner-account window (TForm113).
// The windows give the exchange and cache reads as functions, so tests run
// the rules on fixed values.
#include "core/numeric.h"
#include "exchange/exchange_records.h"
#include "products/swap_panel.h"

#include <QList>
#include <QString>

#include <functional>

namespace sbreq {

// ---- Swap fee --------------------------------------------------------------------------

struct RCalFee {
    Decimal SellQuantity;  // quantity of the coin sold for the fee
    Decimal FeeQuantity;   // what that sale yields in the fee currency
    enum class Outcome {
        Computed,        // both minimums reached
        NoMinTradeSize,  // the coin's market minimum stayed 0 ("Can not read MinTradeSize value")
        Bounded,         // the step-up hit its bound or could not raise the fee: unsatisfied
        NoConnection     // no database connection to read the minimums: unsatisfied
    } outcome = Outcome::Computed;
};

struct FeeEnvironment {
    QString feeCurrency;   // deciphered Options.FeeCurrency
    Decimal feePercent;    // deciphered Options.SB_Withdrawal_Fee
    // Minimum trade size (c4) of the cached market base/quote; 0 when missing.
    std::function<Decimal(const QString& base, const QString& quote)> marketMinimum;
    // Blockchain fee (TxFee) of a currency; nullopt when the currencies'
    // answer lacked it (the fee is then not computed: Bounded).
    std::function<std::optional<Decimal>(const QString& coin)> txFee;
    // CALCULATE_Ammount of `quantity` of `sell` into `buy` with the exchange
    // fee; nullopt when a price it needs was not read (Bounded).
    std::function<std::optional<Decimal>(const QString& sell, const Decimal& quantity, const QString& buy)> convert;
    // Called between two reads of a market minimum that read 0 (the cache is
    // refilled by the refresh worker); may be empty.
    std::function<void()> waitForMarkets;
    int marketReads = 1;   // reads of a missing market minimum, at least 1
    int stepLimit = 1000;  // step-ups of one coin, both step-ups together
};

// The quote currency of the minimums: "USD" for "BTC", otherwise "BTC".
QString QuoteFor(const QString& coin);
RCalFee CalculateFee(const FeeEnvironment& env, const QString& coin, const Decimal& quantity);

// ---- Balance control --------------------------------------------------------------------

enum class ControlStatus { Empty, Successful, DepositHigher };
struct ControlResult {
    ControlStatus status = ControlStatus::Empty;
    bool minTradeSizeMissing = false;  // some coin's fee met NoMinTradeSize
};
// Walks the balances in order, skipping "BTXCRD"; succeeds at the first coin
// whose Available exceeds its swap fee's sell quantity (a fee that is not
// Computed never satisfies). `advance` is called once per balance.
ControlResult BalanceControl(const TBalances& balances,
                             const std::function<RCalFee(const QString& coin, const Decimal& available)>& fee,
                             const std::function<void()>& advance = {});
// "Account is empty", "Successful", "Please deposit higher amount".
QString StatusText(ControlStatus s);

// ---- Confirmations -------------------------------------------------------------------

// The party's own balance: c7 for the requester, c11 for the recipient, set
// to the enciphered "true" only while the row is "for_confirm" and the
// investor is that party. Changed when no row moved.
Status ConfirmOwnBalance(const db::ConnectionPtr& c, const QString& table, const QString& id, Role role,
                         const QString& loginKey);
// The partner's balance: c10 for the requester, c8 for the recipient, only
// while "for_confirm", the investor is that party and the partner's own flag
// (c11 / c7) is set.
Status ConfirmPartnerBalance(const db::ConnectionPtr& c, const QString& table, const QString& id, Role role,
                             const QString& loginKey);

// The refusal of the partner-balance statement (empty: may store): the
// partner's own flag first, then the check box.
QString PartnerStatementRefusal(const RRequest& r, Role role, bool ticked);
// The own-balance statement: both boxes must be ticked.
QString OwnStatementRefusal(bool first, bool second);

// ---- Partner's balances -------------------------------------------------------------------

struct BalanceRow {
    QString currency, balance, available;
};
// The balances shown: Available rounded to 12 decimals not 0, the currency
// containing `find` (ignoring case; empty matches all), never "BTXCRD".
QList<BalanceRow> PartnerBalanceRows(const TBalances& balances, const QString& find);

// The partner-account window keeps the request it was opened for: each refill
// reads it again by its id (`now`) and shows the partner's balances only while
// it is there, between the same two parties, the investor in the same role,
// and still "for_confirm". Otherwise it shows nothing, and says why.
enum class PartnerView { Partner, Gone, NotInConfirmation };
struct PartnerOfRequest {
    PartnerView view = PartnerView::Gone;
    QString partnerLogin;  // the partner's login key as stored (for Partner)
};
PartnerOfRequest PartnerOfOpenedRequest(const RRequest& opened, const RRequest& now, const QString& loginKey);
// What the window says instead of the balances.
QString PartnerViewText(PartnerView view);
QString PartnerRequestUnreadableText();
QString PartnerBalancesUnreadableText();

} // namespace sbreq
