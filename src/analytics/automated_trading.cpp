/*
 * Reads the enciphered rows of the automated-trading tables into plain records and works out the
 * chart, marker, withdrawal and report figures from them. Amounts travel as deciphered text and
 * become decimals through AmountOf, which turns unreadable text into 0, so one bad cell does not
 * stop a read. A balance history runs from ReadHistory into PlotPass; its result feeds the label
 * functions, and its list of ids is what DeleteRows takes. Conversions between coins go over BTC
 * through one pair of helpers shared by the marker rule and the withdrawal rule. Nothing is kept
 * between calls.
 */
#include "analytics/automated_trading.h"

#include "core/cipher.h"
#include "core/sql_dialect.h"
#include "platform/config.h"

#include <QRegularExpression>
#include <QSet>

namespace at {

namespace {

const QString kBtc = QStringLiteral("BTC");

// 0.9975: what one conversion leg leaves.
Decimal leg() { return Decimal(1) - Decimal::fromRaw(Decimal::unit() / 400); }

// Returns 0 for text that is not a whole number; since valid indexes start at 1, ReadAlerts drops
// such rows with its range check.
int indexOf(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// A value converted to BTC: BTC itself at 1 without a leg.
Decimal toBtc(const QString& coin, const Decimal& amount, const Decimal& rate) {
    if (coin.trimmed().toUpper() == kBtc) return amount;
    // The fee leg is taken after the price: 2 coins at 0.05 give 0.1 BTC, and 0.09975 BTC remain.
    return amount * rate * leg();
}
// A BTC value converted into `coin` at `rate` (its -BTC price); 0 without a price.
Decimal fromBtc(const QString& coin, const Decimal& btc, const Decimal& rate) {
    if (coin.trimmed().toUpper() == kBtc) return btc;
    // Avoids a division by zero. The 0 is not a real value, so a caller that uses the result as a
    // limit must test the price first, as Check_Withdraw does.
    if (rate.isZero()) return {};
    return btc / rate * leg();
}

} // namespace

// ---- Numbers ---------------------------------------------------------------------------

bool NoProfit(const QString& stored) {
    // The stored text is tested before deciphering because an empty cell or a plain "NULL" is not
    // cipher text.
    if (stored.trimmed().isEmpty() || stored == QLatin1String("NULL")) return true;
    const QString plain = Decipher(stored);
    const QString marker = platform::Config::current().text(QStringLiteral("automated_trading/no_profit_marker"), QStringLiteral("-"));
    // The deciphered text is tested again, as the same "nothing" may also have been enciphered. An
    // empty configured marker switches off the last comparison.
    return plain.trimmed().isEmpty() || plain == QLatin1String("NULL") || (!marker.isEmpty() && plain == marker);
}

// MyStrToFloat reports unreadable text by throwing; catching it here lets the loops over rows go
// on with 0.
Decimal AmountOf(const QString& text) {
    try {
        return MyStrToFloat(text);
    } catch (const std::exception&) {
        return {};
    }
}

Decimal ProfitOf(const QString& stored) {
    // Handled apart from AmountOf so that the result does not depend on how a "no profit" marker
    // would parse as a number.
    if (NoProfit(stored)) return {};
    return AmountOf(Decipher(stored));
}

// ---- Portfolio and history -----------------------------------------------------------------

QList<Position> ReadPositions(const db::ConnectionPtr& c, const QString& table, const QString& investorKey, Order order) {
    // Sorting by c8 works in the database because c8 is read as a plain number, while c10 is
    // stored enciphered. Table and sort order cannot be bound as parameters, so they are put into
    // the text; the investor key is bound.
    db::Query q(c, QStringLiteral("Select id, c1, c3, c4, c5, c8, c10 from %1 where c9=? order by %2")
                       .arg(table, order == Order::Profit ? QStringLiteral("c8 desc") : QStringLiteral("id desc")));
    q.bind(investorKey);
    q.exec();
    QList<Position> out;
    while (q.next()) {
        Position p;
        p.id = q.value(0).toLongLong();
        p.wallet = Decipher(q.text(1));
        p.coin = Decipher(q.text(2));
        p.index = indexOf(Decipher(q.text(3)));
        p.balance = Decipher(q.text(4));
        // A null c8 stays an empty text, which keeps "no figure" distinct from a profit of 0.
        p.profit = q.value(5).isNull() ? QString() : MyFloatToStr(q.value(5).toDouble());
        p.storedProfit = q.text(6);
        out << p;
    }
    return out;
}

bool Matches(const QString& search, const QStringList& values) {
    if (search.isEmpty()) return true;
    const QString s = search.toLower();
    for (const QString& v : values)
        if (v.toLower().contains(s)) return true;
    return false;
}

QList<Trade> ReadTrades(const db::ConnectionPtr& c, const QString& table, const QString& investorKey) {
    // The descending id order decides which rows the limit of 100 keeps: the newest ones.
    // SelectTop writes the limit in the form the driver understands.
    db::Query q(c, db::dialect::SelectTop(c->driver(), 100, QStringLiteral("c1, c3, c4, c5"),
                                          QStringLiteral("from %1 where c6=? order by id desc").arg(table)));
    q.bind(investorKey);
    q.exec();
    QList<Trade> out;
    while (q.next()) out << Trade{Decipher(q.text(0)), Decipher(q.text(1)), Decipher(q.text(2)), Decipher(q.text(3))};
    return out;
}

// ---- The profit chart ----------------------------------------------------------------------

QList<HistoryRow> ReadHistory(const db::ConnectionPtr& c, const QString& table, const QString& wallet,
                              const QString& coin, bool withZeroRows) {
    QString sql = QStringLiteral("Select id, c1, c2, c4 from %1 where c3=? and c14=?").arg(table);
    // The balance is stored enciphered, so the database can only compare it with the enciphered
    // text "0". A balance written as "0.00" is a different text and stays in the result.
    if (!withZeroRows) sql += QStringLiteral(" and c4<>?");
    db::Query q(c, sql + QStringLiteral(" order by id"));
    // The values must be bound in the order of the placeholders: coin for c3, wallet for c14, then
    // the optional "0". Both keys are enciphered first, because the columns are compared in their
    // stored form.
    q.bind(Encipher(coin)).bind(Encipher(wallet));
    if (!withZeroRows) q.bind(Encipher(QStringLiteral("0")));
    q.exec();
    QList<HistoryRow> out;
    while (q.next()) out << HistoryRow{q.value(0).toLongLong(), Decipher(q.text(1)), Decipher(q.text(2)), Decipher(q.text(3))};
    return out;
}

QString ChartPass::efficiency() const {
    // Without a single change there is nothing to divide by. Otherwise 2 rises and 1 fall give 200
    // / 3, shown as 66.67.
    if (rises + falls == 0) return QStringLiteral("0");
    return MyFloatToStr(RoundTo(Decimal(rises) * Decimal(100) / Decimal(rises + falls), -2));
}

QString ChartPass::profitPercent() const {
    // A percentage of an initial balance of 0 is undefined, so a dash stands in. With 200 at the
    // start and 250 now the result is 250 * 100 / 200 - 100 = 25.
    if (initial.isZero()) return QStringLiteral("–");
    return MyFloatToStr(RoundTo(current * Decimal(100) / initial - Decimal(100), -1));
}

ChartPass PlotPass(const QList<HistoryRow>& rows, const Decimal& share) {
    ChartPass p;
    // first() and last() need at least one row; an empty history returns with the empty flag still
    // set.
    if (rows.isEmpty()) return p;
    p.empty = false;
    p.initial = AmountOf(rows.first().balance);
    p.firstDate = rows.first().date;
    p.current = AmountOf(rows.last().balance);
    p.lastDate = rows.last().date;
    // The share of the gain is added to the starting balance: 100 growing to 140 with a share of
    // 0.25 puts the level at 110. After a loss the level lies below the initial balance.
    p.level = p.initial + (p.current - p.initial) * share;
    // Starting from 0 makes a first positive balance count as a rise, while leading zero balances
    // are not plotted.
    Decimal prev;
    qint64 lastKept = 0;
    QSet<qint64> deleted;
    for (const HistoryRow& r : rows) {
        const Decimal bal = AmountOf(r.balance);
        // Balances 10, 10, 12, 12, 11 with ids 1 to 5 plot 10, 12, 11 and count two rises and one
        // fall. The ids collected for deletion are 1 and 3: those of the plotted rows whose
        // balance came again, not those of the repeats.
        if (bal != prev) {
            p.points << ChartPoint{bal.toDouble(), r.date};
            if (bal > prev) ++p.rises;
            else ++p.falls;
            prev = bal;
            lastKept = r.id;
        } else if (lastKept != 0 && !deleted.contains(lastKept)) {
            // lastKept does not move during a run of equal balances, so the set stops a third
            // equal row from listing the same id twice.
            deleted.insert(lastKept);
            p.deletions << lastKept;
        }
    }
    return p;
}

QString InitialLabel(const ChartPass& p) {
    return QStringLiteral("Initial balance\n\n") + FloatToStr(p.initial) + QLatin1Char('\n') + p.firstDate;
}

QString CurrentLabel(const ChartPass& p) {
    return QStringLiteral("Current balance\n\n") + FloatToStr(p.current) + QLatin1Char('\n') + p.lastDate;
}

QString ProfitLabel(const ChartPass& p, const Decimal& share) {
    const Decimal profit = p.profit();
    // At zero or a loss there is no profit to split, and the label stays empty.
    if (!(profit > Decimal())) return {};
    const Decimal percent = share * Decimal(100);
    // A profit of 10 with a share of 0.3 prints 3 (30%) and 7 (70%). Both parts are rounded
    // separately to 12 decimals.
    return QStringLiteral("Profit\n") + FloatToStr(profit) + QStringLiteral(" = \n") +
           FloatToStr(RoundTo(profit * share, -12)) + QStringLiteral(" (") + FloatToStr(percent) + QStringLiteral("%) + \n") +
           FloatToStr(RoundTo(profit * (Decimal(1) - share), -12)) + QStringLiteral(" (") +
           FloatToStr(Decimal(100) - percent) + QStringLiteral("%)");
}

QString StatisticsLabel(const ChartPass& p) {
    if (!(p.profit() > Decimal())) return {};
    return QStringLiteral("Statistics\n\nProfit : ") + p.profitPercent() + QStringLiteral(" %,  \nEfficiency : ") +
           p.efficiency() + QStringLiteral(" %");
}

void DeleteRows(const db::ConnectionPtr& c, const QString& table, const QList<qint64>& ids) {
    for (qint64 id : ids) {
        // One statement per id; if one throws, the ids after it are not tried.
        db::Query q(c, QStringLiteral("delete from %1 where id=?").arg(table));
        q.bind(id);
        q.exec();
    }
}

QList<DetailItem> DetailItems(const QList<HistoryRow>& newestFirst) {
    QList<DetailItem> out;
    for (int i = 0; i < newestFirst.size(); ++i) {
        const HistoryRow& r = newestFirst[i];
        DetailItem item;
        item.date = r.date.toUpper();
        item.time = r.time.toUpper();
        item.balance = FloatToStr(AmountOf(r.balance));
        // The last item is the oldest row and has no earlier balance to compare with, so its
        // percent stays empty and its marker 0.
        if (i == newestFirst.size() - 1) {
            item.profit = QStringLiteral("initial investment");
        } else {
            // With the newest row first, the earlier balance is at the next index. The list must
            // come in that order, or the signs of profit and marker turn round.
            const Decimal previous = AmountOf(newestFirst[i + 1].balance);
            const Decimal diff = AmountOf(r.balance) - previous;
            item.profit = FloatToStr(diff);
            // The change is measured against the earlier balance: from 200 to 210 gives 5 %. An
            // earlier balance of 0 gives "0 %" instead of a division by zero.
            item.percent = previous.isZero() ? QStringLiteral("0 %")
                                             : FloatToStr(RoundTo(diff * Decimal(100) / previous, -2)) + QStringLiteral(" %");
            item.marker = diff > Decimal() ? 1 : (diff < Decimal() ? -1 : 0);
        }
        out << item;
    }
    return out;
}

// ---- Markers, alerts, withdrawal --------------------------------------------------------------

bool EffectiveMarker(const MarkerInput& in) {
    const Decimal five(5);
    // The profit is sold for BTC at the coin's bid, then the fee coin is bought at its ask. A
    // profit of 2 at 0.05 leaves 0.09975 BTC, and at an ask of 0.001 about 99.5 fee coins; a share
    // of 0.3 is then about 29.85, enough for a fee of 5 (limit 25) but not of 6.
    const Decimal btc = toBtc(in.coin, in.profitCoin, in.coinBid);
    const Decimal profitFee = fromBtc(in.feeCoin, btc, in.feeAsk);
    const Decimal part = Decimal(1) - in.share;
    // The service's part must clear its limit in the fee coin, while the investor's part may clear
    // either limit. A zero ask makes profitFee 0, so with fees of 0 or more the marker stays off.
    return in.share * profitFee > five * in.txFeeFee &&
           (part * in.profitCoin > five * in.txFeeCoin || part * profitFee > five * in.txFeeFee);
}

namespace {
std::optional<QDate> startDate(const QString& digits) {
    const QString s = digits.trimmed();
    // The length is checked apart from the parse, so a shorter or longer text never counts as a
    // start date.
    if (s.size() != 8) return std::nullopt;
    const QDate d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
    if (!d.isValid()) return std::nullopt;
    return d;
}
} // namespace

std::optional<int> MonthsOf(const QString& nb2) {
    bool ok = false;
    const int months = nb2.trimmed().toInt(&ok);
    if (!ok || months < 0) return std::nullopt;
    return months;
}

bool MarkerPeriodOver(const QString& startDigits, int nb2, const QDate& today) {
    const std::optional<QDate> start = startDate(startDigits);
    if (!start) return false;
    // The day on which the period ends already counts as over. addMonths stays within the target
    // month: 20240131 plus 1 month ends on 29 February 2024.
    return !(today < start->addMonths(nb2));
}

bool TooEarly(const QString& startDigits, int nb2, int year, int month, int day) {
    const QString s = startDigits.trimmed();
    bool a = false, b = false, c = false;
    const int y = s.mid(0, 4).toInt(&a), m = s.mid(4, 2).toInt(&b), d = s.mid(6, 2).toInt(&c);
    if (s.size() != 8 || !a || !b || !c) return true;   // no readable start: never "allowed"
    // Both days go onto the same scale, so only their difference matters. Start 20240115 with 3
    // months adds 31 + 15 + 93 = 139 to the year's base, which 15 April 2024 reaches exactly (124
    // + 15). Twelve months of 31 days exceed 365 by 7, so a period across New Year ends later:
    // 20241115 plus 3 months is reached on 22 February 2025.
    const qint64 start = qint64(y) * 365 + m * 31 + d + qint64(nb2) * 31;
    const qint64 today = qint64(year) * 365 + month * 31 + day;
    return start > today;
}

bool Check_Withdraw(const WithdrawInput& in) {
    const Decimal five(5);
    const Decimal ours = in.share * in.profit;
    // Clearing five fees of the coin itself is enough, so this path needs no prices.
    if (ours > five * in.coinFee) return true;
    // A missing price on either leg: no limit to compare with.
    if (in.coin.trimmed().toUpper() != kBtc && in.coinAsk.isZero()) return false;
    // toBtc and fromBtc yield 0 for a zero price, and a limit of 0 would let any positive share
    // pass.
    if (in.feeCoin.trimmed().toUpper() != kBtc && in.feeBid.isZero()) return false;
    // Five fees of 0.01 are 0.05 fee coins; at a bid of 0.01 they leave 0.00049875 BTC, which at a
    // coin ask of 0.05 makes a limit of about 0.00995 coins.
    const Decimal btc = toBtc(in.feeCoin, five * in.feeCoinFee, in.feeBid);
    const Decimal limit = fromBtc(in.coin, btc, in.coinAsk);
    return ours > limit;
}

QString ExchangeName() {
    return platform::Config::current().text(QStringLiteral("automated_trading/exchange_name"), {});
}

AlertLine BuildAlertLine(const QString& currencyNotice, const TMarket& market, const QString& exchangeName) {
    AlertLine a;
    if (!currencyNotice.isEmpty()) a.text = currencyNotice + QStringLiteral(". ") + market.Notice;
    else if (!market.Notice.isEmpty()) a.text = market.Notice;
    // Looks at the joined text, so the word in either notice limits the withdrawal.
    if (a.text.contains(QLatin1String("offline"), Qt::CaseInsensitive)) a.canWithdraw = QStringLiteral("onlyDefault");
    // Comes after the text test because an offline market must override "onlyDefault" with "no".
    if (market.Status == QLatin1String("OFFLINE")) {
        a.text = QStringLiteral("Market OFFLINE. ") + a.text;
        a.canWithdraw = QStringLiteral("no");
    }
    // Runs last so that the name is replaced in both notices. An empty name is skipped, since
    // replacing an empty text would insert the word between the characters.
    if (!exchangeName.isEmpty()) a.text.replace(exchangeName, QStringLiteral("Blockchain"), Qt::CaseInsensitive);
    return a;
}

QList<QString> ReadAlerts(const db::ConnectionPtr& c, const QString& table) {
    // One slot more than the highest index lets an index address its slot directly; slot 0 stays
    // empty.
    QList<QString> out(kCoinIndexes + 1);
    db::Query q(c, QStringLiteral("Select c1, c2, c3 from %1 order by id").arg(table));
    q.exec();
    while (q.next()) {
        const int index = indexOf(Decipher(q.text(0)));
        const QString text = Decipher(q.text(2));
        // The range check protects the list access below. An empty text is skipped and so does not
        // clear an alert set by an earlier row.
        if (index < 1 || index > kCoinIndexes || text.isEmpty()) continue;
        out[index] = text;
    }
    return out;
}

QList<CoinAlert> ReadCoinAlerts(const db::ConnectionPtr& c, const QString& table) {
    // Unlike the columns in ReadAlerts, these two hold plain text and are not deciphered.
    db::Query q(c, QStringLiteral("Select Coin, Alert from %1 where Alert<>? order by Coin").arg(table));
    q.bind(QString(QLatin1String("")));
    q.exec();
    QList<CoinAlert> out;
    while (q.next()) out << CoinAlert{q.text(0), q.text(1)};
    return out;
}

// An unreadable ask becomes 0, the value Check_Withdraw takes as a missing price.
QList<QPair<QString, Decimal>> ReadCoinAsks(const db::ConnectionPtr& c, const QString& table) {
    db::Query q(c, QStringLiteral("Select Coin, Ask from %1").arg(table));
    q.exec();
    QList<QPair<QString, Decimal>> out;
    while (q.next() && out.size() < kCoinIndexes) out.append({q.text(0), AmountOf(q.text(1))});
    return out;
}

// ---- Referral discounts ----------------------------------------------------------------------

bool ConnectedReferral(const db::ConnectionPtr& c, const QString& investorsTable, const QString& column,
                       const QString& code, const QString& trueMarker) {
    if (code.isEmpty()) return false;
    // A column name cannot be bound, so one of two fixed names goes into the statement; anything
    // other than "c90" means c89.
    const QString col = column == QLatin1String("c90") ? QStringLiteral("c90") : QStringLiteral("c89");
    db::Query q(c, QStringLiteral("Select %1, c62 from %2 where %1=? and c62=?").arg(col, investorsTable));
    q.bind(code).bind(trueMarker);
    q.exec();
    return q.next();
}

// ---- Reports -----------------------------------------------------------------------------------

QList<BalanceDetail> ReadBalanceDetails(const db::ConnectionPtr& c, const QString& table, const QString& investorKey) {
    db::Query q(c, QStringLiteral("Select c1, c3, c5, c9, c10 from %1 where c9=?").arg(table));
    q.bind(investorKey);
    q.exec();
    QList<BalanceDetail> out;
    while (q.next()) {
        const QString current = Decipher(q.text(2));
        // The initial balance is derived, not read: 120 now with a profit of 20 gives 100. Without
        // a recorded profit it equals the current balance.
        const Decimal initial = AmountOf(current) - ProfitOf(q.text(4));
        out << BalanceDetail{Decipher(q.text(1)), MyFloatToStr(initial), current};
    }
    return out;
}

QPair<int, int> MonthWindow(const QDate& day) {
    // Days are numbers of the form yyyymmdd: any day in February 2024 gives 20240201 to 20240229.
    const int base = day.year() * 10000 + day.month() * 100;
    return {base + 1, base + day.daysInMonth()};
}

SellTotals ReadSellTotals(const db::ConnectionPtr& c, const QString& table, const QString& investorKey, const QDate& day) {
    const auto [from, to] = MonthWindow(day);
    // c6 holds the day as a plain number, so the month is a simple range with both ends included.
    db::Query q(c, QStringLiteral("Select c4, c5, c6, c7 from %1 where c6>=? and c6<=? and c7=?").arg(table));
    q.bind(from).bind(to).bind(investorKey);
    q.exec();
    SellTotals t;
    // An empty cell is left out; a zero changes neither gains nor losses, so the total equals
    // gains plus losses, with losses kept negative.
    auto add = [](const QString& text, Decimal& total, Decimal& gains, Decimal& losses) {
        if (text.isEmpty()) return;
        const Decimal v = AmountOf(text);
        total += v;
        if (v > Decimal()) gains += v;
        if (v < Decimal()) losses += v;
    };
    while (q.next()) {
        add(Decipher(q.text(0)), t.total4, t.gains4, t.losses4);
        add(Decipher(q.text(1)), t.total5, t.gains5, t.losses5);
    }
    return t;
}

QList<Special> ReadSpecial(const db::ConnectionPtr& c, const QString& table, const QString& investorKey) {
    db::Query q(c, QStringLiteral("Select c1, c2, c3 from %1 where c4=? order by id").arg(table));
    q.bind(investorKey);
    q.exec();
    QList<Special> out;
    while (q.next()) out << Special{Decipher(q.text(0)), Decipher(q.text(1)), Decipher(q.text(2))};
    return out;
}

} // namespace at
