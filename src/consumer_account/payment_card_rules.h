#pragma once
// The rules of the consumer account's "New payment" card (Card1) as plain
// functions: which destination kinds the investor may use, which deposit
// addresses and coins the card offers, the fiat conversion of the window,
// the card's figures and bars, the coin notice, the text limit and the ten
// checks of Control_1 in their order.
#include "consumer_account/consumer_account_records.h"
#include "core/numeric.h"
#include "exchange/exchange_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct RInvestor;
namespace db { class Database; }
namespace exchange { struct ExchangeCaches; }

namespace consumer_account {

// ---- Destination kinds (PaymentIndex) ---------------------------------------------
enum PaymentKind { Partner = 0, External = 1, SwapBalance = 2, DepositDistribution = 3, SafeBox = 4, FreeTrading = 5 };
inline constexpr int kPaymentKinds = 6;
// The captions that choose each kind, in kind order.
const QStringList& PaymentKindCaptions();

struct KindCheck {
    bool allowed = true;
    QString message;  // shown after the card went back to the partner kind (empty: silent)
};
// `tr` is the enciphered "true" marker.
KindCheck CheckKind(int kind, const RInvestor& investor, const QString& tr);

// ---- Coins and target addresses ---------------------------------------------------
// Skips entries of an empty symbol, "EUR", "USD", an address holding one of
// the markers, or a coin whose withdrawal rules do not give "true"
// (`rules` over the withdrawable record looked up by the upper-cased symbol).
struct AddressFilter {
    TCurrencies withdrawable;
    QStringList addressMarkers;  // empty markers are ignored
    std::function<QString(const TCurrency&)> rules;
};
QList<RAddress94> TargetAddresses(const TAddresses& addresses, const AddressFilter& filter);
// Kind 1: every withdrawable coin in list order but empty symbols, EUR, USD
// and coins failing the rules.
QStringList ExternalCoins(const AddressFilter& filter);

// ---- Fiat format --------------------------------------------------------------------
// The window's own conversion of a fiat amount into a coin at the ask rates
// of `tickers`, less `feePercent` on each leg: directly over coin-fiat, else
// through BTC-fiat and coin-BTC; rounded to 12 decimals; 0 on a missing price.
Decimal FiatToCoin(const TTickers& tickers, const QString& fiat, const QString& coin, const Decimal& feePercent,
                   const Decimal& fiatAmount);
// Decimals of an order card's amount: 2 for "EUR" and "USD", else 8.
int AmountDecimals(const QString& coin);
// A typed fiat amount is capped at Balance - Reserved (never below 0).
Decimal CappedAmount(const Decimal& amount, const Decimal& balance, const Decimal& reserved);
// The currency arrows: anything but "EUR" becomes "EUR", "EUR" becomes "USD".
QString NextFiatCurrency(const QString& current);

// ---- Figures --------------------------------------------------------------------------
// How often the New payment and New encashment cards, while shown, compare
// their figures with the shared reads (followSharedReads).
inline constexpr int kFiguresFollowMs = 5000;
struct PaymentFigures {
    Decimal balance, reserved;
    Decimal blockchainFee;  // Fee_Glob (TxFee of the coin)
    Decimal serviceFee;     // Quillmont_fee
    Decimal amount;         // To pay
    Decimal feeTotal() const { return blockchainFee + serviceFee; }           // "Fee >="
    Decimal minAmount() const { return blockchainFee * Decimal::fromInt(4); }  // "Min amount : "
    Decimal minimum() const { return feeTotal() + minAmount(); }              // "Min : "
    Decimal maximum() const;                                                  // "Max : "
    Decimal remainder() const;
};
// The five bars, in chart order: Reserved, Quillmont fee, Blockchain fee,
// To pay, Remainder.
const QStringList& BarCaptions();
QList<double> BarValues(const PaymentFigures& f);

// ---- Coin notice ---------------------------------------------------------------------
inline const QString kOfflineNotice = QStringLiteral("Deposits and withdrawals are temporarily offline.");
struct NoticeView {
    QString text;     // the notice with the exchange's brand word replaced
    QString offline;  // the offline line (kOfflineNotice or empty)
    bool visible = false;
};
NoticeView NoticeOf(const QString& notice, const QString& brandWord);

// ---- Texts ---------------------------------------------------------------------------
inline constexpr int kTextLimit = 125;
inline const QString kTextTooLong = QStringLiteral("Max 125 chars");
inline bool TextTooLong(const QString& text) { return text.size() > kTextLimit; }

// ---- The coin's balance -------------------------------------------------------------
// The balance of the coin chosen is read off the window thread: until its
// answer it is being read; a failed read leaves it unavailable.
enum class BalanceState { Known, Reading, Unavailable };
inline const QString kBalanceUnavailable = QStringLiteral("Balance is not available now. Try again later");
// One read's answer: `ok` false when the request failed (or the account has
// no key pair to ask with); a coin the account never held has balance 0.
struct BalanceAnswer {
    QString coin;  // the coin the read asked for
    bool ok = false;
    Decimal balance;  // the coin's Balance
};
// The consumer account's balance of `coin`, read with its stored pair
// (`prefix`, `ak`, `sc` as stored; unwrapped for the call only). On any
// thread; it opens no database connection.
BalanceAnswer ReadCoinBalance(const QString& prefix, const QString& ak, const QString& sc, const QString& coin);
// What the card's follower reads again of the coin shown, off the window
// thread: its reserved balance over the orders table `ordersTable` on a
// connection of its own (nullopt: the orders could not be read), then its
// balance (as ReadCoinBalance).
struct CoinFigures {
    BalanceAnswer balance;
    std::optional<Decimal> reserved;
};
CoinFigures ReadCoinFigures(const QString& prefix, const QString& ak, const QString& sc, const QString& coin,
                            db::Database& database, const QString& ordersTable, const QString& loginKey);
// Whether an answer read for `asked` fills the card while `chosen` is the
// coin chosen (an answer for a coin no longer chosen is dropped).
inline bool BalanceAnswerApplies(const QString& asked, const QString& chosen) {
    return !asked.isEmpty() && asked == chosen;
}
// The card's yellow line: the coin's offline notice, else, when the balance
// could not be read, kBalanceUnavailable.
QString StatusLine(const QString& offline, BalanceState balance);
// A payment acts only on a balance it knows: while it is read, or when it
// could not be read, "Sign now" and "Add for signature" do nothing and no
// order takes the card's values. A scheduled payment is paid later, whatever
// the balance now (it goes through on a balance of 0 too): only the read
// still running holds it back.
inline bool SendAllowed(BalanceState balance, bool scheduled = false) {
    return balance == BalanceState::Known || (scheduled && balance == BalanceState::Unavailable);
}

// ---- Control_1 -------------------------------------------------------------------------
struct ControlInputs {
    PaymentFigures figures;
    // "Min : " and "Max : " as the card computed them when the coin was chosen.
    Decimal minimum, maximum;
    QString offline;
    bool partnersEmpty = false;
    bool currenciesEmpty = false;
    // The destination's deposit addresses could not be read: no coin is
    // listed, and nothing can be paid (kAddressesNotRead, also on a schedule).
    bool addressesNotRead = false;
    // The destination's deposit addresses are being read: the commands wait
    // for them, and no coin is asked for meanwhile.
    bool addressesReading = false;
    bool scheduled = false;
    bool feeUnpaid = false;
    bool feeNotComputed = false;
    // The coin's blockchain fee was not read (the currencies' answer lacked
    // it): no fee of 0 is charged, nothing can be paid (kBlockchainFeeNotRead,
    // also on a schedule).
    bool blockchainFeeNotRead = false;
    // The shared reads the figures come from that fail now
    // (FiguresRefusals): nothing can be paid on them (also on a schedule).
    QStringList figuresNotCurrent;
    // Not Known: the rules over the balance (1, 2 and 5) are not applied;
    // Reading holds the commands back without a message, Unavailable adds
    // kBalanceUnavailable, which the schedule override does not clear.
    BalanceState balance = BalanceState::Known;
};
struct ControlOutcome {
    QStringList messages;
    bool minMaxVisible = true;
    bool waiting = false;  // the balance or the addresses are being read: the commands wait for them
    bool commandsEnabled() const { return messages.isEmpty() && !waiting; }
};
inline const QString kFeeNotComputedMessage = QStringLiteral("Can not calculate fee");
inline const QString kBlockchainFeeNotRead =
    QStringLiteral("The blockchain fee could not be read from the exchange. Try again later");
// The note under a card's figures: what the chosen coin's figures need and
// the shared reads did not give (its blockchain fee, a minimum trade size),
// then why the figures shown are not current (`notCurrent`, FiguresRefusals),
// one line each; empty when nothing is missing or no coin is chosen.
QString FeeNoteText(bool coinChosen, bool blockchainFeeRead, bool minTradeSizeMissing,
                    const QStringList& notCurrent = {});
// The shared reads an order card's figures of `coin` come from whose last
// pass failed, each with why nothing is paid on them now
// (exchange::SharedReadRefusal), in this order: the currencies (the coin's
// blockchain fee and notice, the fee coin's blockchain fee) always; the
// markets (the minimum trade sizes) and the prices where the service fee is
// converted into the service's fee coin `feeCoin`; the prices where the
// amount is converted from a fiat amount (`fiat`). Empty while each answers
// (or when no coin is chosen): the figures shown are current.
QStringList FiguresRefusals(const exchange::ExchangeCaches& caches, const QString& coin, const QString& feeCoin,
                            bool fiat);
// When each shared read an order card's figures come from last answered, and
// whether it fails now: a change since the figures were worked out (a pass
// answered, or failed) works them out again.
struct FigureReadsSeen {
    QDateTime currencies, markets, tickers;
    bool currenciesFailing = false, marketsFailing = false, tickersFailing = false;
    bool operator==(const FigureReadsSeen&) const = default;
};
FigureReadsSeen FigureReadsOf(const exchange::ExchangeCaches& caches);
// What an order card says after "Yes" when the fees shown changed since its
// command was given (a pass brought others; the confirmation is then
// cleared): nothing is stored, the investor checks the new fees and confirms
// again.
inline const QString kFeesChanged = QStringLiteral(
    "The fees changed since they were shown. Nothing was stored; check the new fees and confirm again.");
inline const QString kAddressesNotRead =
    QStringLiteral("The deposit addresses could not be read (the exchange did not answer). Try again later");
ControlOutcome Control_1(const ControlInputs& in);

} // namespace consumer_account
