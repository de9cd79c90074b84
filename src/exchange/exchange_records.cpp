/*
 * Looks up exchange records, decides whether a coin may be withdrawn, values holdings in a fiat
 * currency and fills the windows' grids and trees. Look-ups answer a miss with an empty record, so
 * callers test a key field such as Symbol. Values that could not be read travel as nullopt from
 * the parsing helpers through PriceForValue to AccountValueInFiat, which then gives no total at
 * all. The balance prints check the fee first, collect the holdings they show, and value that same
 * collection, so grid and total agree.
 */
#include "exchange/exchange_records.h"

#include "core/cipher.h"

#include <QHeaderView>

#include <algorithm>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

// ---- Look-ups ------------------------------------------------------------------

TTicker TTickers::GetTicker(const QString& aSymbol) const {
    // Scans the whole list, so of several tickers with this symbol the last one wins.
    // PriceForValue relies on the empty Symbol of a miss to tell "no ticker" from "ticker without
    // a price".
    return lastWhere([](const TTicker& t) { return t.Symbol; }, aSymbol);
}

TMarket TMarkets::GetMarket(const QString& aSymbol) const {
    return lastWhere([](const TMarket& m) { return m.Symbol; }, aSymbol);
}

TMarketSummary TMarketSummaries::GetMarketSummary(const QString& aMarket) const {
    return lastWhere([](const TMarketSummary& m) { return m.Symbol; }, aMarket);
}

TBalance TBalances::Balance(const QString& aCurrency) const {
    return lastWhere([](const TBalance& b) { return b.Currency; }, aCurrency);
}

TCurrency TCurrencies::GetCurrency(const QString& aSymbol) const {
    // Duplicates are settled by the visiting order: with four entries it is 0, 3, 1, 2, so a
    // symbol held at both 1 and 3 yields the one at 3.
    const int i = FindFromBothEnds([&](const TCurrency& c) { return c.Symbol == aSymbol; });
    return i < 0 ? TCurrency{} : items_.at(i);
}

TAddress TAddresses::GetAddress(const QString& aSymbol) const {
    // Both sides are uppercased, the wanted one just once, before the scan.
    const QString wanted = aSymbol.toUpper();
    return lastWhere([](const TAddress& a) { return a.currencySymbol.toUpper(); }, wanted);
}

TOpenOrder TOpenOrders::GetOpenOrder(const QString& aMarketSymbol) const {
    // The key is the market, not the order's id: with several open orders in one market, the last
    // in the list is returned.
    return lastWhere([](const TOpenOrder& o) { return o.MarketSymbol; }, aMarketSymbol);
}

TClosedOrder TClosedOrders::GetClosedOrder(const QString& ID) const {
    return firstWhere([](const TClosedOrder& o) { return o.ID; }, ID);
}

TOpenDeposit TOpenDeposits::GetOpenDeposit(const QString& ID) const {
    return firstWhere([](const TOpenDeposit& d) { return d.ID; }, ID);
}

TClosedDeposit TClosedDeposits::GetClosedDeposit(const QString& ID) const {
    return firstWhere([](const TClosedDeposit& d) { return d.ID; }, ID);
}

TClosedDeposit TClosedDeposits::GetLast() const { return items_.isEmpty() ? TClosedDeposit{} : items_.first(); }

TOpenWithdrawal TOpenWithdrawals::GetOpenWithdrawal(const QString& ID) const {
    return firstWhere([](const TOpenWithdrawal& w) { return w.ID; }, ID);
}

TClosedWithdrawal TClosedWithdrawals::GetClosedWithdrawal(const QString& ID) const {
    return firstWhere([](const TClosedWithdrawal& w) { return w.ID; }, ID);
}

// ---- Withdrawal rules and account value ---------------------------------------------

namespace exchange {

// Each field is uppercased before testing, so the exchange's letter case does not matter. The
// rules then run in a fixed order and the text of the last one to fail is returned.
QString WithdrawalRules(const QString& Status, const Identity& CoinType, const QString& Notice,
                        const CoinTypeMarkers& markers, WithdrawalRuleMode mode, PooledWording wording) {
    const bool strict = mode == WithdrawalRuleMode::Strict;
    const QString status = Status.toUpper();
    const QString coinType = CoinType.value_or(QString()).toUpper();
    const QString notice = Notice.toUpper();
    // Strict mode tests even an empty status, which then fails as not online; lenient mode skips
    // it. An empty notice passes either way, since it cannot contain "OFFLINE".
    const bool checkStatus = strict || !Status.isEmpty();
    // The type rules need a type to look at; a missing one is refused separately below.
    const bool checkCoinType = CoinType.has_value();
    const bool checkNotice = strict || !Notice.isEmpty();
    // An empty marker never matches.
    auto holds = [](const QString& field, const QString& marker) {
        // QString::contains is true for an empty argument, so without the first test an unset
        // marker would refuse every coin. The field is already uppercased but the marker is not,
        // so a marker has to be given in upper case to match.
        return !marker.isEmpty() && field.contains(marker, Qt::CaseSensitive);
    };

    QString text = QStringLiteral("false");
    bool failed = false;
    // A failing rule does not stop the later ones; it only replaces the text. The order of the
    // calls is thus their priority, lowest first: status "OFFLINE" with type "ETH_CONTRACT"
    // reports the ETH_CONTRACT message, not the status one.
    auto rule = [&](bool applies, bool fails, const char* message) {
        if (applies && fails) {
            text = QString::fromLatin1(message);
            failed = true;
        }
    };
    // A coin type not read decides nothing: the coin fails first, in both
    // modes (a later failing rule gives its own text).
    if (!CoinType) {
        text = kCoinTypeNotRead;
        failed = true;
    }
    rule(checkStatus, status != QLatin1StringView("ONLINE"), "Currency is not online");
    rule(checkCoinType, coinType.contains(QLatin1StringView("ETH_CONTRACT")),
         "Quillmont does not support ETH_CONTRACT withdrawals");
    rule(checkCoinType, coinType.contains(QLatin1StringView("STELLAR")), "Quillmont does not support STELLAR withdrawals");
    rule(checkNotice, notice.contains(QLatin1StringView("OFFLINE")), "Deposits and withdrawals are temporarily offline");
    rule(checkCoinType, holds(coinType, markers.Memo), "Quillmont does not support MEMO currencies withdrawals");
    rule(checkCoinType, holds(coinType, markers.PingPong), "Quillmont does not support PINGPONG currencies withdrawals");
    rule(checkCoinType, holds(coinType, markers.Pooled),
         wording == PooledWording::Client ? "Quillmont does not support POOLED crrencies withdrawals"
                                          : "Quillmont does not support POOLED currencies withdrawals");
    return failed ? text : QStringLiteral("true");
}

QString WithdrawalRules(const TCurrency& currency, const CoinTypeMarkers& markers, WithdrawalRuleMode mode,
                        PooledWording wording) {
    return WithdrawalRules(currency.Status, currency.CoinType, currency.Notice, markers, mode, wording);
}

Identity IdentityOf(const QString& text) {
    // Blanks are trimmed only for the test; a text that has content is returned as it came, blanks
    // included.
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

Figure FigureOf(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const auto d = Decimal::parse(t);
    // Zero is a valid figure and passes: "0" gives 0, while "-1", "abc" and "" all give nullopt.
    if (!d || d->isNegative()) return std::nullopt;
    return d;
}

QString FigureText(const Figure& figure) { return figure ? figure->toString() : QString(); }

bool HasPrices(const TCandle& candle, bool withVolume) {
    // Tests whether each figure was read, not its size, so a price or volume of 0 counts as
    // present.
    return candle.open && candle.high && candle.low && candle.close && (!withVolume || candle.Volume);
}

Listing::Listing(const TMarkets& markets) {
    QList<QString> symbols;
    symbols.reserve(markets.Count());
    for (const TMarket& m : markets) symbols.append(m.Symbol);
    // lists() uses a binary search, which needs this ascending order.
    std::sort(symbols.begin(), symbols.end());
    // Even an empty markets list sets symbols_, so known() turns true and lists() then denies
    // every market, unlike a default Listing.
    symbols_ = std::move(symbols);
}

bool Listing::lists(const QString& market) const {
    // Without a markets answer each market is taken as listed, which makes PriceForValue report a
    // missing price as unread instead of 0.
    if (!symbols_) return true;
    return std::binary_search(symbols_->begin(), symbols_->end(), market);
}

// A price in the tickers is used without asking the listing. The listing matters only when no
// ticker was found at all; a ticker that lacks the wanted rate gives nullopt even for an unlisted
// market.
std::optional<Decimal> PriceForValue(const TTickers& tickers, const QString& market, const Listing& listed, bool ask) {
    const TTicker t = tickers.GetTicker(market);
    const Figure price = ask ? t.AskRate : t.BidRate;
    if (price) return price;
    if (t.Symbol.isEmpty() && !listed.lists(market)) return Decimal();  // no such market: no price there
    return std::nullopt;
}

std::optional<Decimal> AccountValueInFiat(const QList<Holding>& holdings, const Decimal& feePercent,
                                          const QString& fiat, const TTickers& tickers, const Listing& listed) {
    try {
        // The share kept after one conversion: a fee of 1 percent gives 0.99. Ten coins at a bid
        // of 0.01 BTC add 0.99 * 10 * 0.01 = 0.099 to the sum; at 20000 per BTC the final step
        // gives 0.99 * 0.099 * 20000 = 1960.20.
        const Decimal f = (Decimal(100) - feePercent) / Decimal(100);
        const QString fiatSymbol = fiat.toUpper();
        Decimal sum;
        Decimal fiatHeld;  // the fiat itself: no conversion, its amount
        bool converted = false;
        for (const Holding& h : holdings) {
            const QString c = h.currency.toUpper();
            // Tested before the BTC case, so if the fiat symbol is itself BTC, the BTC held counts
            // at its amount without a fee. An empty fiat matches no holding.
            if (!fiatSymbol.isEmpty() && c == fiatSymbol) {
                fiatHeld += h.amount;
                continue;
            }
            // Set for BTC too, since it still has to be converted to the fiat.
            converted = true;
            if (c == QLatin1StringView("BTC")) {
                sum += h.amount;
                continue;
            }
            const std::optional<Decimal> bid = PriceForValue(tickers, c + QStringLiteral("-BTC"), listed);
            if (!bid) return std::nullopt;  // a price not read: no value, never a part of it
            sum += f * h.amount * *bid;
        }
        Decimal value = fiatHeld;
        // Holding only the fiat, or nothing, needs no BTC price, so a missing one does not void
        // the value; an empty list gives 0.
        if (converted) {
            const std::optional<Decimal> fiatBid = PriceForValue(tickers, QStringLiteral("BTC-") + fiatSymbol, listed);
            if (!fiatBid) return std::nullopt;
            value += f * sum * *fiatBid;
        }
        // Rounding happens once, on the total, so the rounding errors of single holdings do not
        // add up.
        return value.roundHalfEven(2);
    } catch (const std::exception&) {
        return std::nullopt;  // amounts beyond the decimal range: no value rather than a wrong one
    }
}

// Rounding serves only the zero test, which drops dust such as 0.0000000000001; the amount handed
// on is unrounded.
QList<Holding> AvailableHoldings(const TBalances& balances) {
    QList<Holding> shown;
    for (const TBalance& b : balances)
        if (b.Currency != QLatin1StringView("BTXCRD") && !b.Available.roundTo(12).isZero())
            shown.append({b.Currency, b.Available});
    return shown;
}

QString DisplayAmount(const Decimal& amount) {
    QString text = amount.toString();
    const QChar sep = DecimalSeparator();
    // The decimal text has at most one ".", so replacing it is enough; no thousands separators are
    // added.
    if (sep != QLatin1Char('.')) text.replace(QLatin1Char('.'), sep);
    return text;
}

} // namespace exchange

// ---- Print methods ---------------------------------------------------------------

namespace {

// Adds columns as needed but not rows, so callers must set the row count first. An existing item
// is reused; a new one becomes the table's property.
void setCell(QTableWidget* grid, int row, int column, const QString& text) {
    if (column >= grid->columnCount()) grid->setColumnCount(column + 1);
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

void clearRow(QTableWidget* grid, int row) {
    for (int c = 0; c < grid->columnCount(); ++c)
        if (QTableWidgetItem* item = grid->item(row, c)) item->setText(QString());
}

void setWidths(QTableWidget* grid, std::initializer_list<int> widths) {
    int c = 0;
    // Only ever widens the table: columns beyond the given widths stay as they are.
    if (grid->columnCount() < static_cast<int>(widths.size())) grid->setColumnCount(static_cast<int>(widths.size()));
    for (int w : widths) grid->setColumnWidth(c++, w);
}

// Turns the exception for an unreadable number into nullopt, so the prints can leave before they
// touch a widget.
std::optional<Decimal> feeNumber(const QString& text) {
    try {
        return MyStrToFloat(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

bool TBalances::Print(const QString& Options_Fees, QTableWidget* StringGrid,
                      const QString& Investor_RS_Default_Deposit_Currency, QLabel* LabelX,
                      Decimal& AccountBalance, const TTickers& tickers) const {
    // Has to stay ahead of the grid reset: on a bad fee the caller gets false and the old rows
    // remain.
    const auto fee = feeNumber(Decipher(Options_Fees));
    if (!fee) return false;
    StringGrid->setRowCount(0);
    setWidths(StringGrid, {70, 140});
    const QList<exchange::Holding> shown = exchange::AvailableHoldings(*this);
    for (int row = 0; row < shown.size(); ++row) {
        StringGrid->setRowCount(row + 1);
        clearRow(StringGrid, row);
        setCell(StringGrid, row, 0, shown[row].currency);
        setCell(StringGrid, row, 1, exchange::DisplayAmount(shown[row].amount));
    }
    const QString fiat = Decipher(Investor_RS_Default_Deposit_Currency).toUpper();
    // A value whose prices were not read is not shown: the label empties, the balance stays.
    const std::optional<Decimal> value = exchange::AccountValueInFiat(shown, *fee, fiat, tickers);
    if (LabelX)
        LabelX->setText(value ? QStringLiteral("Account balance ") + exchange::DisplayAmount(*value) + QLatin1Char(' ') + fiat
                              : QString());
    if (value) AccountBalance = *value;
    return true;
}

std::optional<Decimal> TBalances::FiatSummar_for_RS(const QString& BttxFee, const QString& DefCurr,
                                                     const TTickers& tickers) const {
    const auto fee = feeNumber(Decipher(BttxFee));
    if (!fee) return std::nullopt;
    // Values the total Balance, not the Available part that Print uses, and does not leave out
    // "BTXCRD".
    QList<exchange::Holding> shown;
    for (const TBalance& b : items_)
        if (!b.Balance.roundTo(12).isZero()) shown.append({b.Currency, b.Balance});
    return exchange::AccountValueInFiat(shown, *fee, Decipher(DefCurr).toUpper(), tickers);
}

bool TBalances::Print_for_RS(QTableWidget* StringGrid, const QString& BttxFee, QLabel* L18, QLabel* L19,
                             const TTickers& tickers) const {
    // The fee is taken as plain text here, without Decipher.
    const auto fee = feeNumber(BttxFee);
    if (!fee) return false;
    StringGrid->setRowCount(0);
    setWidths(StringGrid, {70, 140});
    QList<exchange::Holding> shown;
    int row = 0;
    for (const TBalance& b : items_) {
        // Skipped balances do not advance the row, so the grid has no gaps, and they are not
        // valued either.
        if (b.Balance.roundTo(12).isZero()) continue;
        StringGrid->setRowCount(row + 1);
        clearRow(StringGrid, row);
        setCell(StringGrid, row, 0, b.Currency);
        setCell(StringGrid, row, 1, exchange::DisplayAmount(b.Balance));
        shown.append({b.Currency, b.Balance});
        ++row;
    }
    // The fiat is whatever L18 currently displays, so its text must be set before this call.
    const QString fiat = L18 ? L18->text().toUpper() : QString();
    const std::optional<Decimal> value = exchange::AccountValueInFiat(shown, *fee, fiat, tickers);
    if (L19)
        L19->setText(value ? QStringLiteral("Account balance ") + exchange::DisplayAmount(*value) + QLatin1Char(' ') + fiat
                           : QString());
    return true;
}

void TAddresses::Print(QTableWidget* StringGrid, const QString& SearchText, const TCurrencies& withdrawable,
                       const QStringList& brandMarkers) const {
    StringGrid->setRowCount(0);
    // With no addresses the grid is hidden; it is shown again once a row passes the filters below.
    // If every address is filtered out, the grid is empty and its visibility is unchanged.
    if (items_.isEmpty()) {
        StringGrid->setVisible(false);
        return;
    }
    auto holdsBrand = [&](const QString& address) {
        // The empty test matters because every address contains the empty text, which would hide
        // them all. Markers match with their exact letter case.
        return std::any_of(brandMarkers.begin(), brandMarkers.end(),
                           [&](const QString& m) { return !m.isEmpty() && address.contains(m); });
    };
    int row = 0;
    for (const TAddress& a : items_) {
        // The withdrawable list acts as a filter: a currency not found there comes back with an
        // empty Symbol and is skipped. The match is exact after uppercasing the address's symbol,
        // so the list's symbols must be in upper case.
        const TCurrency c = withdrawable.GetCurrency(a.currencySymbol.toUpper());
        if (c.Symbol.isEmpty()) continue;
        if (c.Symbol == QLatin1StringView("EUR") || c.Symbol == QLatin1StringView("USD")) continue;
        if (holdsBrand(a.cryptoAddress)) continue;
        if (!SearchText.isEmpty() && !a.currencySymbol.contains(SearchText, Qt::CaseInsensitive)) continue;
        StringGrid->setVisible(true);
        StringGrid->setRowCount(row + 1);
        clearRow(StringGrid, row);
        setCell(StringGrid, row, 0, a.currencySymbol);
        setCell(StringGrid, row, 1, a.cryptoAddress);
        setCell(StringGrid, row, 2, a.cryptoAddressTag);
        setCell(StringGrid, row, 3, a.Status);
        ++row;
    }
}

void TClosedDeposits::ToTree(const QString& aSymbol, QTreeWidget* TreeView) const {
    // Deletes the nodes of the previous call; the items created below belong to the tree through
    // their parents and need no deletion here.
    TreeView->clear();
    for (const TClosedDeposit& d : items_) {
        if (d.currencySymbol != aSymbol) continue;
        QString amountText = d.quantity;
        // The amount is shown with 2 decimals, ties to even, so 1.005 becomes 1.00; a quantity
        // that is not a number is shown as sent.
        if (const auto q = Decimal::parse(d.quantity.trimmed())) amountText = exchange::DisplayAmount(q->roundHalfEven(2));
        auto* node = new QTreeWidgetItem(TreeView, QStringList{amountText + QLatin1Char(' ') + d.currencySymbol});
        new QTreeWidgetItem(node, QStringList{QStringLiteral("Updated at : ") + d.updatedAt});
        new QTreeWidgetItem(node, QStringList{QStringLiteral("Completed at : ") + d.completedAt});
    }
}

namespace {
// Works for any list whose elements have currencySymbol, quantity and completedAt, which lets
// deposits and withdrawals share it although their record types differ. Quantities appear as sent,
// without the user's decimal separator.
template <class List>
void printQuantities(const List& list, QTableWidget* grid) {
    grid->setRowCount(0);
    setWidths(grid, {70, 140, 140});
    int row = 0;
    for (const auto& e : list) {
        grid->setRowCount(row + 1);
        clearRow(grid, row);
        setCell(grid, row, 0, e.currencySymbol);
        setCell(grid, row, 1, e.quantity);
        setCell(grid, row, 2, e.completedAt);
        ++row;
    }
}
}

void TClosedDeposits::Print_for_RS(QTableWidget* StringGrid) const { printQuantities(*this, StringGrid); }

void TClosedWithdrawals::Print_for_RS(QTableWidget* StringGrid) const { printQuantities(*this, StringGrid); }
