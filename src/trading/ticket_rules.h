#pragma once
// The rules of the order ticket (the "Buy - Sell" card of the free-trading
// window) and of its trimmed copy in the quick-trade frame: side, order type
// and time in force, the amount mode, the percentage of a balance, the order
// quantity, when TRADE may be used, the limit-price steps, the trade time
// lock, the open-order limit, the market the ticket shows, how the order
// window meets the plan it is handed (the SELL cap, a BUY by total sized in
// its last step) and the price lines the candle chart draws. Plain functions;
// the widgets only show them.
#include "core/numeric.h"
#include "core/program_state.h"
#include "exchange/exchange_records.h"
#include "platform/read_state.h"
#include "platform/seams.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace trading::ticket {

enum class Side { Buy, Sell };
enum class OrderType { Limit, Market };
// Mode 0 "Quantity": the amount is the coin quantity; mode 1: the amount is a
// total in the quote currency ("Total plus fee" for BUY, "Total minus fee" for SELL).
enum class AmountMode { Quantity = 0, Total = 1 };

inline const QString kGoodTilCancelled = QStringLiteral("GOOD_TIL_CANCELLED");
inline const QString kImmediateOrCancel = QStringLiteral("IMMEDIATE_OR_CANCEL");
inline const QString kFillOrKill = QStringLiteral("FILL_OR_KILL");

QString sideName(Side side);            // "BUY", "SELL"

// The market a ticket shows, as one value from the market read: its symbol,
// its coin and quote, the decimals of its prices and its minimum trade size.
// The order's market, the percentages' currency, the unit and the prices are
// all taken from it, never put together from captions.
struct TicketMarket {
    QString symbol;       // "ADA-BTC", upper case; empty: no market chosen
    QString coin, quote;  // upper case (no market chosen: the quote that lists none)
    int precision = 8;    // decimals of its prices
    QString minimumText;  // its minimum trade size, as the market row gives it
    bool online = true;   // its status is "online" (any case): not online, nothing trades it
    bool chosen() const { return !symbol.isEmpty(); }
    // One price step of the market: 10^-precision.
    Decimal priceStep() const;
    bool operator==(const TicketMarket&) const = default;
};
// The market of a markets-table row (c1 its symbol, c2 the coin, c3 the
// quote, c4 the minimum trade size, c5 its status), with the price decimals the exchange's
// market list gives that symbol (8 when it gives none: the exchange trades in
// eight decimals). A row without a symbol names no market.
TicketMarket ticketMarket(const RDBMarket& row, const TMarkets& exchangeMarkets);
// No market chosen: `quote` lists none.
TicketMarket noMarketOf(const QString& quote);
// "Available BTC for buying" / "Available ADA for selling" ("Available for
// selling" while no coin is chosen).
QString availableCaption(const QString& currency, bool buying);
// The ticket's note, and TRADE's refusal, while no market is chosen:
// `quote` lists none (with the list's mode and search), or (empty) none of
// the rows listed is chosen.
QString noMarketText(const QString& quote);
// The refusal of an order whose market stopped being the desk's market
// while the order window ran (the list changed meanwhile).
QString marketNoLongerChosenText(const QString& market);
// What a market that is not online says (its mark on the desk, and the
// refusal of an order on it).
inline const QString kMarketOfflineText = QStringLiteral("Market is offline");
// The refusal of an order of `quantityText` of `coin` on `symbol` by the row
// the desk's list holds for its market now (its symbol c1, status c5 and
// minimum trade size c4), as the last step before the order leaves asks it:
// the market is no longer the one chosen, it is not online, or the quantity
// is below its minimum. Empty: the market lets it go. An empty quantity (a
// BUY by total before the order window sized it) is judged by the market alone.
QString marketRefusal(const RDBMarket& row, const QString& symbol, const QString& quantityText, const QString& coin);
QString orderTypeName(OrderType type);  // "LIMIT", "MARKET"

// What choosing an order type does.
struct TypeChoice {
    QString timeInForce;   // the new TimeInForce
    QStringList options;   // the two option captions, the first one chosen
    bool priceRowShown;    // the limit-price row
};
TypeChoice typeChoice(OrderType type);

// The caption of mode `mode` for `side` ("Quantity", "Total plus fee", "Total minus fee").
QString modeText(AmountMode mode, Side side);
// Whether the percentage controls show: BUY in mode 1, SELL in mode 0.
bool percentShown(Side side, AmountMode mode);

// The percentage of a free balance: RoundTo(p / 100 x available, -12) less
// 0.00000001, never below 0.
Decimal percentAmount(int percent, const Decimal& available);

// The order quantity. Mode 0: RoundTo(amount, -12). Mode 1: RoundTo((100 -
// fee) / 100 x amount / price, -12) at a current price above 0. nullopt when
// the amount gives none (a total without a current price, a price of 0, a
// value beyond the decimal range, an amount of 0): the ticket then has no
// quantity, never the one of an earlier amount.
std::optional<Decimal> orderQuantity(AmountMode mode, const Decimal& amount, const std::optional<Decimal>& price,
                                     const Decimal& feePercent);

// The TRADE state of the free-trading ticket. nullopt: unchanged.
struct TradeGate {
    QString quantityText;  // Label37
    QString minTradeText;  // Label61
    bool feeUnpaid = false;
    Side side = Side::Buy;
    QString baseCoin;      // the selected market's base coin (c2)
    QString feeCoin;       // deciphered fee coin
};
std::optional<bool> ticketTradeEnabled(const TradeGate& gate);
// While the monthly fee is unpaid the ticket trades only SELL orders and BUY
// orders of the fee coin: whether an order of `side` on `baseCoin` is kept back.
bool feeLimitsOrder(bool feeUnpaid, Side side, const QString& baseCoin, const QString& feeCoin);
QString feeLimitMessage(const QString& feeCoin);
// The one rule of the quick-trade frame: quantity strictly above the minimum.
std::optional<bool> quickTradeEnabled(const QString& quantityText, const QString& minTradeText);

// The limit-price steps: +0.00000001; -0.00000001 but never below 0.00000001.
Decimal incPrice(const Decimal& price);
Decimal decPrice(const Decimal& price);

// Whether a trade is still locked: the whole seconds passed between the stamp
// and now (on the monotonic clock, either way round) are at most the lock.
bool tradeTimeLocked(const platform::Instant& stamp, const platform::Instant& now, int lockSeconds);
QString tradeTimeLockMessage(int lockSeconds);

// Open orders listed on `market` (letter case ignored).
int openOrdersOn(const TOpenOrders& orders, const QString& market);
// Refused only above the maximum: a market with exactly the maximum takes one more.
bool openOrderLimitReached(int count, int maximum);
QString openOrderLimitMessage(int maximum);

// How the order window meets the plan its opener hands it, in its last step
// before the order leaves.
enum class PlanBasis {
    // A quantity of the coin that a SELL may cut to the coin's free balance
    // read then: a share of that coin's own balance (its rounding, or a
    // balance that fell since, may pass it), or a fee order of a withdrawal.
    CutToBalance,
    // A quantity as the ticket showed it (typed, or worked out from a total
    // at the click): a SELL above the free balance is refused, never cut.
    AsShown,
    // A BUY by total: the quantity is worked out in the last step at the ask
    // read there, or a LIMIT BUY's limit price (sizeBuyByTotal).
    BuyTotal,
};
struct PlanTerms {
    PlanBasis basis = PlanBasis::CutToBalance;
    Decimal total;        // BuyTotal: the quote currency to spend, the fee included
    Decimal priceStep;    // BuyTotal: the market's price step
    QString minimumText;  // BuyTotal: the market's minimum trade size
};

// The SELL cap of the order window: a planned quantity above the free
// balance becomes the balance cut (never rounded up) to 8 decimals, so the
// exchange is never asked for more than the account holds. nullopt: the
// plan stays. Only for a plan cut to the balance (PlanBasis::CutToBalance).
std::optional<QString> sellCap(const QString& planText, const Decimal& freeBalance);
// The refusal of a SELL shown as `planText` above the coin's free balance
// (PlanBasis::AsShown); nullopt: it may go.
std::optional<QString> sellAboveBalance(const QString& planText, const QString& coin, const Decimal& freeBalance);

// A BUY by total sized in the order window's last step: the largest quantity
// (8 decimals) whose cost at the ask read there plus one price step (the
// market may move that far before the fill) and the exchange's fee on that
// cost (each rounded to 8 decimals, as the exchange charges them) stay within
// the total and the free balance of the quote (nullopt: not read, the total
// alone bounds it). nullopt: the ask is not above 0, the fee is not below
// 100 %, or the total buys nothing.
struct BuySize {
    Decimal quantity;
    Decimal price;  // the ask read and one price step
    Decimal cost, fee;
};
std::optional<BuySize> sizeBuyByTotal(const Decimal& total, const std::optional<Decimal>& freeBalance,
                                      const Decimal& ask, const Decimal& priceStep, const Decimal& feePercent);
// The refusals of a BUY by total in the last step: its ask could not be read;
// it buys nothing or less than the market's minimum at that ask (a LIMIT
// BUY: at its limit price `limit`, the highest it can fill at, which it is
// sized at instead).
QString buyTotalAskUnreadText();
QString buyTotalTooSmallText(const Decimal& total, const QString& quote, const std::optional<BuySize>& size,
                             const QString& minimumText, const QString& coin,
                             const std::optional<Decimal>& limit = std::nullopt);
// What the order window shows of the order it sends: the quantity and the
// coin, and for a BUY by total what it was sized within.
QString sentQuantityLine(const QString& quantityText, const QString& coin, const std::optional<BuySize>& sized,
                         const Decimal& total, const QString& quote);

// A number text of the ticket's own boxes and settings read as the ticket
// reads it: empty or unreadable is 0. Never for a figure of an exchange
// answer (those are exchange::Figure, held as HeldFigure).
Decimal numberOr0(const QString& text);
// Whether a quantity text names an order (non-empty and not 0).
bool placesOrder(const QString& quantityText);

// The chart's price lines: ask, bid and RoundTo((bid + ask) / 2, -12);
// nullopt while either price has no value read.
struct PriceLines {
    Decimal ask, bid, avg;
};
std::optional<PriceLines> priceLines(const std::optional<Decimal>& ask, const std::optional<Decimal>& bid);

// A figure the ticket computes from (a price of its market, a free balance),
// held as its reads left it, as platform::showFigure shows it: the value of
// the last read that gave it for its subject (the market or the currency),
// kept and not current after a read that did not; none for another subject.
struct HeldFigure {
    QString subject;               // what it was last read for (empty: never read)
    std::optional<Decimal> value;  // the value shown (the last one read for the subject)
    platform::FigureState state = platform::FigureState::NotRead;
    bool lacked = false;           // the last read answered without the figure
    // A command of this program changed it since its last read
    // (platform/balance_moves.h): not current until the read it started answers.
    bool moved = false;
    bool current() const { return state == platform::FigureState::Current && value.has_value(); }
};
// `before` after a read of `subject`: `read` its value; nullopt when the read
// failed (`answered` false) or its answer lacked the figure (`answered` true).
HeldFigure heldAfter(const HeldFigure& before, const QString& subject, const std::optional<Decimal>& read,
                     bool answered);
// `before` once a command of this program changed it: the value kept, not
// current, moved; a figure never read stays as it is.
HeldFigure heldAfterMove(const HeldFigure& before);

// The figures the ticket computes from, as their last reads left them: the
// prices of the market and the free balances of the quote currency and the
// coin.
struct TicketFigures {
    HeldFigure ask, bid;
    bool pricesTried = false;  // a read of the prices ended (NotRead: none gave them for this market)
    HeldFigure quoteBalance, coinBalance;
    bool percentNotApplied = false;  // a percentage found its balance not current: it waits for its read
};
// The note of the ticket: what is not current or could not be read ("The
// exchange did not answer: ..." for reads that failed, "Being read again
// after your last command: ..." for balances a command of this program
// changed, "The market's ask price could not be read from the exchange." for
// a price its answer lacked); empty while every figure read answered.
QString figuresNote(const TicketFigures& f);
// TRADE's refusal while the price the order is worked out at (the ask for
// BUY, the bid for SELL) or the balance it spends (the quote's for BUY, the
// coin's for SELL) is not current, or that price is 0; nullopt: it may go.
std::optional<QString> tradeRefusal(const TicketFigures& f, Side side);
// TRADE's refusal when the amount gives no quantity (nothing to send).
inline const QString kNoQuantityText = QStringLiteral(
    "The order was not sent: the amount gives no quantity to trade. Type the amount to trade.");

// TRADE's refusal when the open orders it counts against the limit could not be read.
inline const QString kOpenOrdersUnreadText = QStringLiteral(
    "The order was not sent: the open orders could not be read to count them against the limit (the exchange did "
    "not answer). Try again later.");

// The message when the exchange did not take an order.
QString orderRefusedMessage(const QString& exchangeCode);

} // namespace trading::ticket
