/*
 * Turns the stored cash flow into one result per sale and shapes the results for the screen and
 * the mail. The sign of the fiat amount decides a row's role: below 0 is a purchase, above 0 a
 * sale, and 0 is neither. LoadHistory supplies the rows, MatchSales charges purchases to sales,
 * and Years and ShowYear read the outcome. MatchSales uses up the list it is given, so a caller
 * that still needs the history passes a copy.
 */
#include "analytics/tax_advisor.h"

#include "core/cipher.h"

#include <QHash>
#include <QSet>

namespace tax {

LoadResult LoadHistory(const db::ConnectionPtr& connection, const QString& cashFlowTable, const QString& loginKey) {
    LoadResult out;
    db::Query q(connection, QStringLiteral("select c2,c3,c4,c5,c6,c8,c9,c10,c11 from %1 where c1=? order by id")
                                .arg(cashFlowTable));
    q.bind(loginKey);
    q.exec();
    while (q.next()) {
        bool whole = false;
        // The select leaves out c7, so the positions shift from there on: 5 is c8 and 7 is c10.
        // The day is stored as plain text, unlike the other columns, and is tested before anything
        // is deciphered.
        const int day = q.text(7).trimmed().toInt(&whole);
        if (!whole) {
            ++out.skipped;
            continue;
        }
        RHistory h;
        // One unreadable number drops the whole row; the half-filled record is never added.
        try {
            h.operation = Decipher(q.text(0));
            h.ttype = Decipher(q.text(1));
            h.cryptoCurrency = Decipher(q.text(2));
            h.cryptoQuantity = MyStrToFloat(Decipher(q.text(3)));
            h.price = MyStrToFloat(Decipher(q.text(4)));
            h.fiatQuantity = MyStrToFloat(Decipher(q.text(5)));
            h.fiatPerOneCrypto = MyStrToFloat(Decipher(q.text(6)));
        } catch (const ConversionError&) {
            ++out.skipped;
            continue;
        }
        h.timestamp = day;
        h.fiatCurrency = Decipher(q.text(8));
        out.history << h;
    }
    return out;
}

// Example: purchases of 2 at -100 and 3 at -125 each, then a sale of 4 for 500. The first is used
// whole (-200), the second gives 2 (-250) and keeps 1, so the cost is -450 and the profit 50.
TProfitList MatchSales(THistoryList& copy) {
    // Purchases of each coin in list order, with the first one still usable:
    // a used-up purchase never becomes usable again, so each sale starts there.
    struct Purchases {
        QList<int> index;
        int first = 0;
    };
    QHash<QString, Purchases> byCoin;
    for (int i = 0; i < copy.size(); ++i)
        if (copy[i].fiatQuantity < Decimal() && copy[i].cryptoQuantity > Decimal())
            byCoin[copy[i].cryptoCurrency].index << i;
    auto usable = [&](const RHistory& p) { return p.fiatQuantity < Decimal() && p.cryptoQuantity > Decimal(); };

    TProfitList out;
    // Indexing above has already detached this list from any list it shared data with, so the
    // changes below reach the entries being walked here. They touch purchases only, never a sale.
    for (const RHistory& sale : std::as_const(copy)) {
        if (!(sale.fiatQuantity > Decimal())) continue;
        RProfit r;
        r.cryptoCurrency = sale.cryptoCurrency;
        r.cryptoQuantity = sale.cryptoQuantity;
        r.fiatRevenue = sale.fiatQuantity;
        r.timestampRevenue = sale.timestamp;
        r.fiatCurrency = sale.fiatCurrency;
        Decimal remaining = sale.cryptoQuantity;
        auto it = byCoin.find(sale.cryptoCurrency);
        // A coin without purchases keeps a cost of 0, so its whole revenue counts as profit.
        // Likewise, any quantity beyond the recorded purchases carries no cost.
        if (it != byCoin.end() && remaining > Decimal()) {
            Purchases& ps = *it;
            while (ps.first < ps.index.size() && !usable(copy[ps.index[ps.first]])) ++ps.first;
            for (int k = ps.first; k < ps.index.size() && remaining > Decimal(); ++k) {
                RHistory& p = copy[ps.index[k]];
                if (!usable(p)) continue;
                // After this branch the purchase holds 0, so the next one cannot apply to it as
                // well. A sale of exactly the purchase's quantity takes the next branch and leaves
                // 0 there.
                if (remaining > p.cryptoQuantity) {
                    r.fiatCost += p.cryptoQuantity * p.fiatPerOneCrypto;
                    remaining -= p.cryptoQuantity;
                    p.cryptoQuantity = Decimal();
                    p.fiatQuantity = Decimal();
                }
                if (remaining > Decimal() && remaining <= p.cryptoQuantity) {
                    // The division below needs a price. The sale goes on to the next purchase, and
                    // this one can still be used whole by a larger sale.
                    if (p.price.isZero()) continue;  // cannot be used in part
                    p.cryptoQuantity -= remaining;
                    // Kept negative so that the rest still counts as a purchase: 1 left at a price
                    // of 0.008 gives -125. A rest that rounds to 0 is no longer usable.
                    p.fiatQuantity = RoundTo(-(p.cryptoQuantity / p.price), -2);
                    r.fiatCost += remaining * p.fiatPerOneCrypto;
                    remaining = Decimal();
                }
            }
        }
        // A plain addition, because the cost is below 0 when the purchase's fiat per coin is.
        r.fiatProfit = RoundTo(r.fiatRevenue + r.fiatCost, -2);
        out << r;
    }
    return out;
}

QStringList Years(const TProfitList& profits) {
    QStringList years;
    for (auto it = profits.crbegin(); it != profits.crend(); ++it) {
        // Day 743 falls in year 2 (743 / 372 = 1, plus 1), day 744 in year 3.
        const QString y = QString::number(YearOf(it->timestampRevenue));
        if (!years.contains(y)) years << y;
    }
    return years;
}

YearView ShowYear(int year, const TProfitList& profits, const THistoryList& history, const QString& bankCurrency) {
    YearView v;
    for (auto it = profits.crbegin(); it != profits.crend(); ++it) {
        if (YearOf(it->timestampRevenue) != year) continue;
        v.profitRows << qMakePair(FloatToStr(it->cryptoQuantity) + QLatin1Char(' ') + it->cryptoCurrency,
                                  FloatToStr(it->fiatProfit) + QLatin1Char(' ') + it->fiatCurrency);
        v.net += it->fiatProfit;
        if (it->fiatProfit >= Decimal()) v.revenue += it->fiatProfit;
        else v.cost += it->fiatProfit;
    }
    const QString amount = FloatToStr(RoundTo(v.net, -2)) + QLatin1Char(' ') + bankCurrency;
    v.heading = (v.net >= Decimal() ? QStringLiteral("Profit : ") : QStringLiteral("Loss : ")) + amount;
    // Needs the history as loaded: in the list MatchSales worked on, used purchases would show a
    // quantity of 0.
    for (auto it = history.crbegin(); it != history.crend(); ++it) {
        if (YearOf(it->timestamp) != year) continue;
        v.transactions << qMakePair(FloatToStr(it->cryptoQuantity) + QLatin1Char(' ') + it->cryptoCurrency,
                                    FloatToStr(it->fiatQuantity) + QLatin1Char(' ') + it->fiatCurrency);
    }
    return v;
}

ComposedMail ComposeTaxMail(const QString& name, const QString& surname, const QString& year, const YearView& view) {
    QStringList lines{QStringLiteral("Dear ") + name + QLatin1Char(' ') + surname,
                      QString(),
                      QStringLiteral("This email contains transaction details for tax purpose"),
                      QString(),
                      QStringLiteral("Year : ") + year,
                      view.heading,
                      QString()};
    // Gives lines such as "0.5 BTC, 12.3 EUR".
    for (const auto& [a, b] : view.profitRows) lines << a + QStringLiteral(", ") + b;
    lines << QString() << QStringLiteral("We believe that the information sent will help you with taxation") << QString()
          << QStringLiteral("Best regards") << QStringLiteral("Quillmont team");
    return {QStringLiteral("Quillmont taxation support"), JoinMailLines(lines)};
}

} // namespace tax
