#pragma once
// Records and lists of the exchange client. Records are plain values; lists
// are ordered arrays of them that belong to whoever received them. Text
// fields hold the exchange's text exactly as sent; balance and summary
// amounts are exact decimals; the figures a window computes from (prices,
// fees, minimums) are exchange::Figure, not read apart from 0.
#include "core/numeric.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QTableWidget;
class QTreeWidget;

namespace exchange {
// A figure of an exchange answer (a price, a fee, a minimum): its value, or
// nullopt when the answer did not give it. The parser decides it once
// (FigureOf): a member that is missing, null or empty, or whose text is no
// number or a negative one, is a figure not read, never 0. Every reader faces
// the nullopt: nothing shown, and no quantity, fee or stored amount computed
// from it.
using Figure = std::optional<Decimal>;
// The figure an answer's text gives (plain "." decimal text, an exponent
// allowed, surrounding blanks ignored).
Figure FigureOf(const QString& text);
// A figure as the exchange's own text would show it ("." decimal, no
// exponent); empty when it was not read.
QString FigureText(const Figure& figure);
// An identity of an exchange answer that rules are decided by (a coin's
// type: whether its deposits need a tag, whether it may be withdrawn): its
// text, or nullopt when the answer did not give it. The parser decides it
// once (IdentityOf): a member that is missing, null or empty (blanks only)
// is an identity not read, never "". Every reader faces the nullopt: the
// coin is not read (not offered, no address of it shown, copied or
// generated, nothing stored for it).
using Identity = std::optional<QString>;
Identity IdentityOf(const QString& text);
// What a coin whose type was not read is refused with (its withdrawal
// rules) and what a window shows instead of its address.
inline const QString kCoinTypeNotRead =
    QStringLiteral("The coin type could not be read from the exchange. Try again later.");
} // namespace exchange

struct TCandle {
    QString startsAt;  // as sent (UTC)
    exchange::Figure open, high, low, close, Volume;
    QString quoteVolume;
};

namespace exchange {
// Whether a candle has every price it is drawn by: its open, high, low and
// close, and its volume where `withVolume` (a chart that draws volume bars or
// computes from them). A candle lacking one is no candle: nothing is drawn or
// computed from it, and an answer holding one is no whole answer.
bool HasPrices(const TCandle& candle, bool withVolume);
} // namespace exchange

struct TTicker {
    QString Symbol;  // market symbol base-quote
    exchange::Figure LastTradeRate, BidRate, AskRate;
    QString updatedAt;  // as sent (UTC)
};

struct TMarket {
    QString BaseCurrencySymbol, QuoteCurrencySymbol;
    exchange::Figure MinTradeSize;
    QString Symbol, Status, Notice;
    QString LogoUrl, precision, createdAt;
    QString prohibitedIn, associatedTermsOfService, tags;
};

struct TMarketSummary {
    QString Symbol;
    Decimal high, low, Volume, quoteVolume, percentChange;
    QString updatedAt;  // local
};

struct TDailyInfo {
    QString Symbol, high, low, Volume, quoteVolume, percentChange;
    QString updatedAt;  // local
};

struct TBalance {
    QString Currency;
    Decimal Balance;    // total holding
    Decimal Available;  // free for trading and withdrawal
    Decimal Pending;    // not filled
    bool Requested = false;
};

struct TCurrency {
    QString Symbol, Name;
    exchange::Identity CoinType;  // the coin's type (decides its tag and withdrawal rules)
    QString MinConfirmations, Notice;
    exchange::Figure TxFee;  // the blockchain fee of a withdrawal
    QString Status, LogoUrl;
    int Index = 0;
    QString currencySymbol, currencyNotice, marketNotice;
    QString prohibitedIn, baseAddress, associatedTermsOfService, tags;
};

struct TAddress {
    QString currencySymbol, Status, cryptoAddress, cryptoAddressTag;
};

struct TOpenOrder {
    QString OrderUuid, MarketSymbol, Type2, Direction, quantity, FillQuantity, limit, Commission, Proceeds;
    QString createdAt;  // local
    QString TimeInForce;
};

struct TClosedOrder {
    QString ID, MarketSymbol, Direction, Type2, quantity, limit, Ceiling, TimeInForce, ClientOrderID;
    QString FillQuantity, Commission, Proceeds, Status;
    QString createdAt, updatedAt, ClosedAt;  // createdAt, ClosedAt local
};

// An order as the exchange answers for it when it is placed (the exchange
// answers a placed order with the order itself) or asked for by its id.
// Amounts are texts as sent; an empty ID means no order was read.
struct TPlacedOrder {
    QString ID, MarketSymbol, Direction, Type2, quantity, FillQuantity, Commission, Proceeds, Status;
    QDateTime createdAt;  // when the exchange created it, on its clock (UTC); invalid when the answer gave no time
    bool isEmpty() const { return ID.isEmpty(); }
    bool closed() const { return Status.compare(QLatin1String("CLOSED"), Qt::CaseInsensitive) == 0; }
};

struct TError {
    QString code, detail, Data;
};

struct TOpenDeposit {
    QString ID, currencySymbol, quantity, cryptoAddress, fundsTransferMethodId, cryptoAddressTag, taxId;
    QString confirmations, updatedAt, completedAt, Status, source, accountId;
    TError error;
};

struct TClosedDeposit {
    QString ID, currencySymbol, quantity, cryptoAddress, fundsTransferMethodId, cryptoAddressTag, txId;
    QString confirmations, updatedAt, completedAt, Status, source, accountId;
    TError error;
};

struct TOpenWithdrawal {
    QString ID, currencySymbol, quantity, cryptoAddress, cryptoAddressTag, fundsTransferMethodId, txCost, txId;
    QString Status, createdAt, completedAt, clientWithdrawalId, target, accountId;
    TError error;
};
using TClosedWithdrawal = TOpenWithdrawal;

struct TPostWithdrawal {
    bool vysledok = false;  // the exchange accepted the withdrawal (status 201)
    QString ID, currencySymbol, quantity, cryptoAddress, cryptoAddressTag, fundsTransferMethodId, txCost, txId;
    QString Status, createdAt, completedAt, clientWithdrawalId, target, accountId;
    TError error;
};

struct TAccount {
    QString subaccountId, accountId, actionsNeeded;
};

struct TAccountVolume {
    QString updated, volume30days;
};

// The common list: ordered, indexed, append and clear.
template <class T>
class TExchangeList {
public:
    using value_type = T;
    int Count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.isEmpty(); }
    const T& operator[](int i) const { return items_.at(i); }
    T& operator[](int i) { return items_[i]; }
    void Add(const T& item) { items_.append(item); }
    void Clear() { items_.clear(); }
    const QList<T>& Items() const { return items_; }
    QList<T>& Items() { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    // The index of the first element that `matches`, visiting the positions
    // 0, n-1, 1, n-2, ... (the front one first in each step); -1 when none.
    template <class Pred>
    int FindFromBothEnds(Pred matches) const {
        for (int front = 0, back = Count() - 1; front <= back; ++front, --back) {
            if (matches(items_.at(front))) return front;
            if (back != front && matches(items_.at(back))) return back;
        }
        return -1;
    }

protected:
    // The last element whose key equals `key`, or an empty record.
    template <class Key>
    T lastWhere(Key key, const QString& value) const {
        T found{};
        for (const T& item : items_)
            if (key(item) == value) found = item;
        return found;
    }
    template <class Key>
    T firstWhere(Key key, const QString& value) const {
        for (const T& item : items_)
            if (key(item) == value) return item;
        return T{};
    }
    QList<T> items_;
};

class TCandles : public TExchangeList<TCandle> {};

class TTickers : public TExchangeList<TTicker> {
public:
    TTicker GetTicker(const QString& aSymbol) const;  // exact, last match
};

class TMarkets : public TExchangeList<TMarket> {
public:
    TMarket GetMarket(const QString& aSymbol) const;  // exact, last match
};

class TMarketSummaries : public TExchangeList<TMarketSummary> {
public:
    TMarketSummary GetMarketSummary(const QString& aMarket) const;  // exact, last match
};

class TBalances : public TExchangeList<TBalance> {
public:
    TBalance Balance(const QString& aCurrency) const;  // exact, last match

    // The holdings grid and value label of the regular-savings account window:
    // `Options_Fees` and `Investor_RS_Default_Deposit_Currency` are enciphered.
    // Shown balances are written in consecutive rows, valued at `tickers`
    // (read by the caller with the balances: a print reads nothing); the
    // value label empties (the balance stays) when a price it needs was not
    // read. Returns false (touching nothing) when the fee setting is not a
    // number.
    bool Print(const QString& Options_Fees, QTableWidget* StringGrid, const QString& Investor_RS_Default_Deposit_Currency,
               QLabel* LabelX, Decimal& AccountBalance, const TTickers& tickers) const;
    // The account value in the fiat `DefCurr` (both arguments enciphered) at
    // `tickers`; nullopt when the fee setting is not a number or a price was
    // not read.
    std::optional<Decimal> FiatSummar_for_RS(const QString& BttxFee, const QString& DefCurr, const TTickers& tickers) const;
    // As Print with the totals, a plain fee text, the fiat from L18 and the
    // result in L19. Returns false when the fee is not a number.
    bool Print_for_RS(QTableWidget* StringGrid, const QString& BttxFee, QLabel* L18, QLabel* L19,
                      const TTickers& tickers) const;
};

class TCurrencies : public TExchangeList<TCurrency> {
public:
    // Exact; the first match in the order 0, n-1, 1, n-2, ...
    TCurrency GetCurrency(const QString& aSymbol) const;
};

class TAddresses : public TExchangeList<TAddress> {
public:
    TAddress GetAddress(const QString& aSymbol) const;  // ignoring case, last match
    // The deposit-addresses grid: the addresses of the currencies in
    // `withdrawable` (the exchange's withdrawable currencies, read by the
    // caller with the addresses: a print reads nothing), never EUR/USD nor
    // addresses holding one of `brandMarkers` (an empty marker holds
    // nothing), filtered by `SearchText` (currency symbol contains it,
    // ignoring case).
    void Print(QTableWidget* StringGrid, const QString& SearchText, const TCurrencies& withdrawable,
               const QStringList& brandMarkers) const;
};

class TOpenOrders : public TExchangeList<TOpenOrder> {
public:
    TOpenOrder GetOpenOrder(const QString& aMarketSymbol) const;  // exact, last match
};

class TClosedOrders : public TExchangeList<TClosedOrder> {
public:
    TClosedOrder GetClosedOrder(const QString& ID) const;  // exact, first match
};

class TOpenDeposits : public TExchangeList<TOpenDeposit> {
public:
    TOpenDeposit GetOpenDeposit(const QString& ID) const;
};

class TClosedDeposits : public TExchangeList<TClosedDeposit> {
public:
    TClosedDeposit GetClosedDeposit(const QString& ID) const;
    // The list's first element (index 0), or an empty record.
    TClosedDeposit GetLast() const;
    // The tree of completed deposits of one currency.
    void ToTree(const QString& aSymbol, QTreeWidget* TreeView) const;
    void Print_for_RS(QTableWidget* StringGrid) const;
};

class TOpenWithdrawals : public TExchangeList<TOpenWithdrawal> {
public:
    TOpenWithdrawal GetOpenWithdrawal(const QString& ID) const;
};

class TClosedWithdrawals : public TExchangeList<TClosedWithdrawal> {
public:
    TClosedWithdrawal GetClosedWithdrawal(const QString& ID) const;
    void Print_for_RS(QTableWidget* StringGrid) const;
};

// The ids of the open orders shown in a trading window's grid, in row order.
class TOpenOrdersList : public TExchangeList<QString> {};

namespace exchange {

// ---- Withdrawal rules ------------------------------------------------------
struct CoinTypeMarkers {
    QString Memo, PingPong, Pooled;
};

enum class WithdrawalRuleMode {
    Strict,   // every rule applies; an empty status is "not online"
    Lenient,  // a rule applies only when its field is not empty
};

// Rule 7's wording: the exchange client's own text or the main window's.
enum class PooledWording { Client, MainWindow };

// "true" or the message of the last failing rule. A coin type not read
// fails in both modes, before the others (kCoinTypeNotRead unless a later
// rule fails too): the rules on the type cannot be decided, and a coin is
// never withdrawn by rules nobody read.
QString WithdrawalRules(const QString& Status, const Identity& CoinType, const QString& Notice,
                        const CoinTypeMarkers& markers, WithdrawalRuleMode mode,
                        PooledWording wording = PooledWording::Client);
QString WithdrawalRules(const TCurrency& currency, const CoinTypeMarkers& markers, WithdrawalRuleMode mode,
                        PooledWording wording = PooledWording::Client);

// ---- Prices of a value ----------------------------------------------------------
// The markets the exchange lists (its markets answer). A market it does not
// list has no price by the exchange's own rule (a holding priced only there
// counts 0, as a value has always counted it); a listed market whose ticker
// or price an answer lacked is a price not read, and no value is made of it.
// Made without a markets answer (none read yet) it knows of no market not
// listed: every missing price is one not read.
class Listing {
public:
    Listing() = default;
    explicit Listing(const TMarkets& markets);
    bool lists(const QString& market) const;
    bool known() const { return symbols_.has_value(); }

private:
    std::optional<QList<QString>> symbols_;  // sorted
};
// The price of `market` (its bid, or its ask with `ask`) for a value: the
// figure the tickers give; 0 when the exchange does not list the market;
// nullopt when it lists it and the tickers lacked the price.
std::optional<Decimal> PriceForValue(const TTickers& tickers, const QString& market, const Listing& listed,
                                     bool ask = false);

// ---- Account value -----------------------------------------------------------
struct Holding {
    QString currency;
    Decimal amount;
};
// The value of the holdings in `fiat` after the fee (percent) on each
// conversion step: BTC counts once, other coins through their "-BTC" bid
// twice; the BTC-fiat bid converts the sum; the fiat itself held counts at
// its amount (no market prices a currency in itself); rounded to 2 decimals,
// ties to even.
// A market the exchange does not list prices its holding at 0
// (PriceForValue); nullopt when a price it needs was not read (no part of
// the holdings is ever the value) or the value leaves the decimal range.
std::optional<Decimal> AccountValueInFiat(const QList<Holding>& holdings, const Decimal& feePercent, const QString& fiat,
                                          const TTickers& tickers, const Listing& listed = Listing());
// The holdings a regular-savings balance grid lists (TBalances::Print): every
// currency but the credit token "BTXCRD" whose available amount, rounded to
// 12 decimals, is not 0, with that available amount, in the list's order.
QList<Holding> AvailableHoldings(const TBalances& balances);

// An amount as display text in the user's number format (decimal separator
// of the user's locale, no exponent).
QString DisplayAmount(const Decimal& amount);

} // namespace exchange
