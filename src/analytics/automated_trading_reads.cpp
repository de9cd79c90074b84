#include "analytics/automated_trading_reads.h"

#include "exchange/coin_helpers.h"
#include "exchange/quillmont_api.h"

#include <QSet>

#include <algorithm>

namespace at {

MarkerPass EffectiveWithdrawAndAlerts(const db::ConnectionPtr& c, const PortfolioRequest& r,
                                      const QList<Position>& positions) {
    MarkerPass out;
    out.effective = QList<bool>(kCoinIndexes + 1, false);
    TQuillmontApi api;
    const TTickers tickers = api.GetTickers();
    const bool answered = api.lastStatus() == exchange::CallStatus::Ok;
    const auto wallets = overview::ReadWallets(c, r.walletsTable, r.investorKey);
    // Without the prices (the read failed, or its answer lacked a price the
    // value needs) the account has no value, and nothing is judged by one.
    if (answered) out.balance = overview::Calculate_AccountBalance(wallets.rows, tickers, r.listed);
    out.pricesRead = out.balance.inUSD && out.balance.inEUR;
    out.markersRead = out.pricesRead;
    if (out.pricesRead && r.periodOk && !r.initialUsd.isEmpty() && !r.initialEur.isEmpty() &&
        AmountOf(r.initialUsd) < *out.balance.inUSD && AmountOf(r.initialEur) < *out.balance.inEUR) {
        const TCurrencies currencies = api.GetCurrencies();
        const bool currenciesRead = api.lastStatus() == exchange::CallStatus::Ok;
        MarkerInput in;
        in.share = r.share;
        in.feeCoin = r.feeCoin;
        const exchange::Figure feeAsk = BtcAskOf(tickers, r.feeCoin);
        const exchange::Figure txFeeFee = currencies.GetCurrency(r.feeCoin).TxFee;
        // A figure a marker needs that was not read judges no marker: they stay as they were.
        out.markersRead = currenciesRead && feeAsk && txFeeFee;
        if (out.markersRead) {
            in.feeAsk = *feeAsk;
            in.txFeeFee = *txFeeFee;
        }
        // In row order, so that of two rows of one index the later decides.
        QList<Position> rows = positions;
        std::stable_sort(rows.begin(), rows.end(), [](const Position& a, const Position& b) { return a.id < b.id; });
        for (const Position& p : rows) {
            if (!out.markersRead) break;
            if (p.index < 1 || p.index > kCoinIndexes) continue;
            in.coin = p.coin.toUpper();
            // A coin whose market the exchange does not list is worth 0 there, as in the value.
            const std::optional<Decimal> coinBid =
                in.coin == QLatin1String("BTC") ? Decimal(1) : exchange::PriceForValue(tickers, in.coin + QStringLiteral("-BTC"), r.listed);
            const exchange::Figure txFeeCoin = currencies.GetCurrency(in.coin).TxFee;
            if (!coinBid || !txFeeCoin) {
                out.markersRead = false;
                break;
            }
            in.coinBid = *coinBid;
            in.profitCoin = ProfitOf(p.storedProfit);
            in.txFeeCoin = *txFeeCoin;
            out.effective[p.index] = EffectiveMarker(in);
        }
    }
    out.alerts = ReadAlerts(c, r.alertsTable);
    return out;
}

PortfolioRead ReadPortfolio(const db::ConnectionPtr& c, const PortfolioRequest& r) {
    const QList<Position> positions = ReadPositions(c, r.walletsTable, r.investorKey, r.order);
    MarkerPass pass = EffectiveWithdrawAndAlerts(c, r, positions);
    PortfolioRead out;
    out.pricesRead = pass.pricesRead;
    out.markersRead = pass.markersRead;
    out.balance = pass.balance;
    out.effective = std::move(pass.effective);
    out.alerts = std::move(pass.alerts);
    for (const Position& p : positions)
        if (Matches(r.search, {p.coin, p.balance})) out.shown << p;
    return out;
}

ChartRead Print_Chart(const db::ConnectionPtr& c, const SelectionRequest& r) {
    ChartRead out;
    QList<HistoryRow> rows;
    try {
        rows = ReadHistory(c, r.historyTable, r.wallet, r.coin);
        out.historyRead = true;
    } catch (const db::DbError&) {
        return out;
    }
    out.pass = PlotPass(rows, r.share);
    if (out.pass.empty) return out;
    bool deleted = true;
    try {
        DeleteRows(c, r.historyTable, out.pass.deletions);
    } catch (const db::DbError&) {
        deleted = false;
    }
    try {
        // The rows left are known once the deletes went through; read again otherwise.
        QList<HistoryRow> remaining;
        if (deleted) {
            const QSet<qint64> gone(out.pass.deletions.begin(), out.pass.deletions.end());
            for (const HistoryRow& row : rows)
                if (!gone.contains(row.id)) remaining << row;
        } else {
            remaining = ReadHistory(c, r.historyTable, r.wallet, r.coin);
        }
        std::reverse(remaining.begin(), remaining.end());
        out.items = DetailItems(remaining);
        if (!remaining.isEmpty()) out.balance0 = remaining.size() > 1 ? remaining[1].balance : remaining[0].balance;
    } catch (const db::DbError&) {
        out.tooManyRequests = true;
    }
    return out;
}

AlertState Check_Alerts(const SelectionRequest& r, const Decimal& profit) {
    AlertState out;
    TQuillmontApi api;
    const QString coin = r.coin.toUpper();
    const TMarket market = api.GetMarket_Fast(coin + QStringLiteral("-BTC"));
    const TCurrencies currencies = api.GetCurrencies();
    const TCurrency coinCurrency = currencies.GetCurrency(coin);
    const TCurrency feeCurrency = currencies.GetCurrency(r.feeCoin);
    out.withdrawalFee = coinCurrency.TxFee;
    out.defaultWithdrawalFee = feeCurrency.TxFee;
    out.line = BuildAlertLine(coinCurrency.Notice, market, r.exchangeName);

    const TTickers tickers = api.GetTickers();
    WithdrawInput in;
    in.share = r.share;
    in.coin = coin;
    in.feeCoin = r.feeCoin;
    in.profit = profit;
    // The coin's own fee not read judges nothing: no withdrawal on a fee of 0.
    if (!out.withdrawalFee) {
        out.withdrawEnabled = false;
        return out;
    }
    in.coinFee = *out.withdrawalFee;
    // A price the answer lacked is 0 in the rule (no price): only the coin's
    // own fees decide; so they do when the fee coin's fee was not read.
    in.feeCoinFee = out.defaultWithdrawalFee.value_or(Decimal());
    in.feeBid = BtcBidOf(tickers, r.feeCoin).value_or(Decimal());
    in.coinAsk = BtcAskOf(tickers, coin).value_or(Decimal());
    const bool rule = out.defaultWithdrawalFee ? Check_Withdraw(in) : in.share * in.profit > Decimal(5) * in.coinFee;
    out.withdrawEnabled = rule && out.line.canWithdraw != QLatin1String("no");
    return out;
}

SelectionRead ReadSelection(const db::ConnectionPtr& c, const SelectionRequest& r) {
    ChartRead chart = Print_Chart(c, r);
    const Decimal profit = chart.historyRead && !chart.pass.empty ? chart.pass.profit() : Decimal();
    AlertState alerts = Check_Alerts(r, profit);
    SelectionRead out;
    out.historyRead = chart.historyRead;
    out.pass = std::move(chart.pass);
    out.tooManyRequests = chart.tooManyRequests;
    out.items = std::move(chart.items);
    out.balance0 = std::move(chart.balance0);
    out.line = std::move(alerts.line);
    out.withdrawalFee = std::move(alerts.withdrawalFee);
    out.defaultWithdrawalFee = std::move(alerts.defaultWithdrawalFee);
    // Without its history the position has no profit to withdraw.
    out.withdrawEnabled = chart.historyRead && alerts.withdrawEnabled;
    return out;
}

} // namespace at
