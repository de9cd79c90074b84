/*
 * Turns a History filter into a bound SQL query, reads and deciphers the matching rows, and
 * derives the total, the item texts and the statement from them. The query of Create_SQL_String
 * goes to LoadHistoryRows, whose rows feed the other functions. Filter choices are compared as
 * plain texts, so the entries offered to the investor must equal the constants exactly. Days
 * travel as yyyymmdd numbers, which makes a period a simple numeric range.
 */
#include "consumer_account/history.h"

#include "core/cipher.h"
#include "platform/codepage.h"

#include <QLocale>

namespace consumer_account {

QColor ColourOf(int tcolor) {
    // The low byte is red, the reverse of the usual RRGGBB order: 9174884 gives red 100, green 255
    // and blue 139.
    return QColor(tcolor & 0xff, (tcolor >> 8) & 0xff, (tcolor >> 16) & 0xff);
}

QString PickerFormatOf(const QString& periodKind) {
    if (periodKind == kPeriodYear) return QStringLiteral("yyyy");
    if (periodKind == kPeriodMonth) return QStringLiteral("MMMM yyyy");
    return QStringLiteral("d/ M/ yyyy");
}

// An invalid date leaves both ends at 0, and a kind that is neither day nor year is treated as a
// month. For 5 March 2026 the day gives 20260305 twice, the month 20260301 to 20260331.
DayRange DayRangeOf(const QString& periodKind, const QDate& date) {
    DayRange r;
    if (!date.isValid()) return r;
    const qint64 year = date.year();
    if (periodKind == kPeriodDay) {
        r.from = r.to = year * 10000 + date.month() * 100 + date.day();
    } else if (periodKind == kPeriodYear) {
        r.from = year * 10000 + 101;
        r.to = year * 10000 + 1231;
    } else {
        // Day 31 closes every month.
        r.from = year * 10000 + date.month() * 100 + 1;
        r.to = year * 10000 + date.month() * 100 + 31;
    }
    return r;
}

// Values must be appended in the order of the question marks: party, first day, last day, coin.
// Only the table name and fixed fragments enter the SQL text itself.
HistoryQuery Create_SQL_String(const QString& table, const HistoryFilter& filter, const QString& loginKey,
                               const QString& referralCode) {
    const DayRange range = DayRangeOf(filter.periodKind, filter.date);
    // "all currencies" is no coin: the test "<>" lets every coin pass.
    const bool oneCoin = filter.coin != kAllCurrencies;
    const QString coinTest = oneCoin ? QStringLiteral("c2=?") : QStringLiteral("c2<>?");
    // An investor without a code of his own receives nothing.
    const QString code = referralCode.isEmpty() ? QStringLiteral("\x01") : referralCode;
    QString party;
    QVariantList values;
    if (filter.direction == kDeposits) {
        party = QStringLiteral("c19=?");
        values << code;
    } else if (filter.direction == kWithdrawals) {
        party = QStringLiteral("c1=?");
        values << loginKey;
    } else {
        party = QStringLiteral("(c1=? or c19=?)");
        values << loginKey << code;
    }
    // The coin is compared in its enciphered form. "all currencies" is bound as well, because both
    // forms of the test contain a placeholder.
    values << range.from << range.to << Encipher(filter.coin);
    HistoryQuery q;
    // LoadHistoryRows reads these columns by position, so a column added or moved here must be
    // changed there too. The id gives rows of the same day a fixed order.
    q.sql = QStringLiteral("select id,c1,c2,c3,c10,c18,c29,c30,c41,c42,c43,c44,c45,c46 from %1 where %2 and c29>=? and "
                           "c29<=? and %3 order by c29 desc, id desc")
                .arg(table, party, coinTest);
    q.values = values;
    return q;
}

QString PrintDate(qint64 dayIndex) {
    static const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = int((dayIndex / 100) % 100);
    const int day = int(dayIndex % 100);
    // The test must come before the array access, where month 0 or 13 would read outside the
    // table. 20260305 passes with month 3 and day 5.
    if (dayIndex <= 0 || month < 1 || month > 12 || day < 1 || day > 31) return {};
    return QString::number(day) + QLatin1Char('.') + QLatin1String(months[month - 1]);
}

// A null connection gives an empty list, just like a period without transactions; a database error
// leaves as an exception.
QList<HistoryRow> LoadHistoryRows(const db::ConnectionPtr& connection, const HistoryQuery& query,
                                  const QString& loginKey, const QString& tr) {
    QList<HistoryRow> rows;
    if (!connection) return rows;
    db::Query q(connection, query.sql);
    q.bindAll(query.values);
    q.exec();
    // The cipher of every column with the key converted once (stored values
    // are ASCII hex).
    const platform::CodePage& cp = platform::CodePage::current();
    const QByteArray key = cp.fromUnicode(XorKey());
    const auto d = [&q, &key, &cp](int i) { return cp.toUnicode(XorDecode(q.text(i).toLatin1(), key)); };
    const QChar sep(0x1f);
    while (q.next()) {
        HistoryRow r;
        r.id = q.value(0).toLongLong();
        // A row with the investor's own key in c1 counts as outgoing even if c19 holds his code as
        // well.
        r.incoming = q.text(1) != loginKey;
        r.coin = d(2);
        r.debited = d(3);
        r.status = d(4);
        r.destination = d(5);
        r.day = q.value(6).toLongLong();
        r.name = d(7);
        r.amount = d(8);
        r.payerName = d(9);
        r.fiat = q.text(10) == tr;
        r.fiatAmount = d(11);
        r.fiatMode = d(12);
        r.fiatCurrency = d(13);
        // The separator keeps a search text from matching across the end of one field and the
        // start of the next.
        r.search = (r.debited + sep + r.coin + sep + r.destination + sep + r.status + sep + PrintDate(r.day)).toLower();
        rows.append(std::move(r));
    }
    return rows;
}

namespace {
// Bad text makes the parser throw; returning zero lets the rest of the sum go on.
Decimal readAmount(const QString& text) {
    try {
        return MyStrToFloat(text);
    } catch (const std::exception&) {
        return Decimal();
    }
}
} // namespace

// An incoming 5 and an outgoing 2 give 3. Coins are not told apart, so the sum has a meaning only
// for rows of one coin.
Decimal RunningTotal(const QList<HistoryRow>& rows) {
    Decimal total;
    for (const HistoryRow& r : rows) {
        if (r.incoming) total += readAmount(r.amount);
        else total -= readAmount(r.debited);
    }
    return total;
}

QString TotalText(const Decimal& total) { return FloatToStr(total); }

int TotalColour(const Decimal& total) { return total > Decimal() ? kLightGreen : kLightRed; }

// 12.346 EUR is rounded to 12.35, while other coins keep their digits as stored. Text that cannot
// be parsed is returned unchanged.
QString ShownAmount(const QString& amount, const QString& coin) {
    if (coin != QLatin1String("EUR") && coin != QLatin1String("USD")) return amount;
    try {
        return FloatToStr(RoundTo(MyStrToFloat(amount), -2));
    } catch (const std::exception&) {
        return amount;
    }
}

HistoryItemView ItemViewOf(const HistoryRow& row) {
    HistoryItemView v;
    v.coin = row.coin;
    if (row.incoming) {
        v.amount = ShownAmount(row.amount, row.coin);
        v.colour = kLightGreen;
        v.nameLine = row.payerName;
    } else {
        const QString shown = ShownAmount(row.debited, row.coin);
        v.amount = QLatin1Char('-') + shown;
        v.colour = kLightRed;
        v.nameLine = row.destination;
        v.secondLine = row.name;
    }
    v.fiatShown = row.fiat;
    if (row.fiat) v.fiatText = row.fiatAmount + QLatin1Char(' ') + row.fiatCurrency + QStringLiteral(" to ");
    v.date = PrintDate(row.day);
    v.status = row.status;
    v.id = row.id;
    return v;
}

bool RowMatches(const HistoryRow& row, const QString& lowerFindText) {
    return lowerFindText.isEmpty() || row.search.contains(lowerFindText);
}

QStringList StatementLines(const StatementInput& in) {
    QStringList l;
    l << QStringLiteral("Dear ") + in.firstName + QLatin1Char(' ') + in.surname << QString()
      << QStringLiteral("This is Your consumer account statement.") << QString() << QStringLiteral("Filter settings")
      << QStringLiteral("Time interval : ") + in.filter.periodKind + QLatin1Char('(') + in.dateText + QLatin1Char(')')
      << QStringLiteral("Cryptocurrency : ") + in.filter.coin
      << QStringLiteral("Transactions : ") + in.filter.direction;
    if (!in.findText.isEmpty()) l << QStringLiteral("Find substring : ") + in.findText;
    l << QString() << QStringLiteral("Transactions");
    const QLocale locale;
    for (const HistoryRow& r : in.rows) {
        QString day;
        try {
            // If the conversion throws, the bare day number is printed, so the transaction still
            // appears in the statement.
            day = locale.toString(IndexToDate(QString::number(r.day)), QLocale::ShortFormat);
        } catch (const std::exception&) {
            day = QString::number(r.day);
        }
        const QString amount = r.incoming ? r.amount : QLatin1Char('-') + r.debited;
        l << day + QStringLiteral("   ") + r.destination + QStringLiteral("   ") + r.name + QStringLiteral("   ") +
                 amount + QLatin1Char(' ') + r.coin + QStringLiteral(", ") + r.status;
    }
    // A sum over several coins would have no unit, so the summary needs a single chosen coin.
    if (in.filter.coin != kAllCurrencies)
        l << QString() << QStringLiteral("Summary : ")
          << QStringLiteral("    ") + TotalText(RunningTotal(in.rows)) + QLatin1Char(' ') + in.filter.coin;
    l << QString() << QStringLiteral("Best regards") << QStringLiteral("Quillmont team");
    return l;
}

} // namespace consumer_account
