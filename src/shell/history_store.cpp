/*
 * Builds and runs the two queries behind the history lists and turns the enciphered columns into
 * plain text rows. A load goes from a statement builder, which pairs the SQL with its bound
 * values, through db::Query to a callback that gets each row as it is read; the Load functions are
 * the same readers collecting into a list. Filter values are enciphered before binding, because
 * the columns they are compared with hold enciphered text. No state is kept between calls.
 */
#include "shell/history_store.h"

#include "core/cipher.h"
#include "core/sql_dialect.h"

#include <QtMath>

namespace history {

QStringList ActivityRow::columns() const {
    return {when, ip, text, provider, timeZone, country, QString()};
}

QStringList LoginRow::columns() const { return {when, place, kind}; }

QString LoginPlace(const QString& country, const QString& address) {
    QStringList parts;
    for (const QString& p : {country.trimmed(), address.trimmed()})
        if (!p.isEmpty()) parts << p;
    return parts.join(QStringLiteral(", "));
}

QString LoginKindText(const QString& storedKind) {
    // The comparison is exact, case included; other stored texts go to the grid unchanged.
    if (storedKind == QLatin1String("false")) return QStringLiteral("Failed login attempt");
    return storedKind;
}

QStringList HeadingRow() {
    return {QStringLiteral("Date"), QStringLiteral("IP address"), QStringLiteral("Activity")};
}

// Each value is appended together with its piece of SQL, because the placeholders are filled by
// position. The table name goes into the text itself, since SQL takes no placeholder for it.
Statement ActivityStatement(const QString& table, const QString& loginKey, const ActivityFilter& filter) {
    Statement s;
    s.sql = QStringLiteral("select id,c2,c3,c4,c6,c7,c8,c11 from %1 where c1=?").arg(table);
    s.values << loginKey;
    if (filter.byDate) {
        // Year and month are stored as the service's clock writes them; the
        // month is matched written with and without a leading zero.
        s.sql += QStringLiteral(" and c5=? and (c9=? or c9=?)");
        // Three placeholders, three values: for month 3 the year, then "3", then "03". From month
        // 10 on, both month forms are the same text.
        s.values << Encipher(QString::number(filter.year)) << Encipher(QString::number(filter.month))
                 << Encipher(QStringLiteral("%1").arg(filter.month, 2, 10, QLatin1Char('0')));
    }
    if (filter.byAddress) {
        s.sql += QStringLiteral(" and c2=?");
        s.values << Encipher(filter.address);
    }
    // The date and time columns are enciphered, so the order has to come from id.
    s.sql += QStringLiteral(" order by id desc");
    return s;
}

Statement LoginStatement(db::Driver driver, const QString& table, const QString& loginKey) {
    Statement s;
    s.sql = db::dialect::SelectTop(driver, kLoginRows, QStringLiteral("id,c2,c3,c4,c5"),
                                   QStringLiteral("from %1 where c1=? order by id desc").arg(table));
    s.values << loginKey;
    return s;
}

void ReadActivity(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                  const ActivityFilter& filter, const std::function<bool(const ActivityRow&)>& row) {
    const Statement s = ActivityStatement(table, loginKey, filter);
    db::Query q(connection, s.sql);
    q.bindAll(s.values);
    q.exec();
    while (q.next()) {
        ActivityRow r;
        r.when = Decipher(q.text(QStringLiteral("c6"))) + QStringLiteral(" - ") + Decipher(q.text(QStringLiteral("c7")));
        r.ip = Decipher(q.text(QStringLiteral("c2")));
        r.text = Decipher(q.text(QStringLiteral("c8")));
        r.provider = Decipher(q.text(QStringLiteral("c3")));
        r.timeZone = Decipher(q.text(QStringLiteral("c4")));
        r.country = Decipher(q.text(QStringLiteral("c11")));
        // A false return ends the read before the next row is fetched; with an empty callback the
        // rows are read and dropped.
        if (row && !row(r)) break;
    }
}

QList<ActivityRow> LoadActivity(const db::ConnectionPtr& connection, const QString& table,
                                const QString& loginKey, const ActivityFilter& filter) {
    QList<ActivityRow> rows;
    ReadActivity(connection, table, loginKey, filter, [&](const ActivityRow& r) {
        rows << r;
        return true;
    });
    return rows;
}

void ReadLogins(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                const std::function<bool(const LoginRow&)>& row) {
    const Statement s = LoginStatement(connection->driver(), table, loginKey);
    db::Query q(connection, s.sql);
    q.bindAll(s.values);
    q.exec();
    int count = 0;
    // The limit is kept here as well as in the statement.
    while (q.next() && count < kLoginRows) {
        ++count;
        LoginRow r;
        r.when = Decipher(q.text(QStringLiteral("c2")));
        r.place = LoginPlace(Decipher(q.text(QStringLiteral("c3"))), Decipher(q.text(QStringLiteral("c5"))));
        r.kind = LoginKindText(Decipher(q.text(QStringLiteral("c4"))));
        if (row && !row(r)) break;
    }
}

QList<LoginRow> LoadLogins(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey) {
    QList<LoginRow> rows;
    ReadLogins(connection, table, loginKey, [&](const LoginRow& r) {
        rows << r;
        return true;
    });
    return rows;
}

namespace {
int Share(int gridWidth, double fraction) {
    // For a grid of 615 pixels the shares are taken of 600: 0.25 gives 150 and 0.5 gives 300.
    // Below 15 pixels the product is negative and becomes 0.
    return qMax(0, qRound((gridWidth - 15) * fraction));
}
} // namespace

QList<int> ActivityColumnWidths(int gridWidth) {
    return {Share(gridWidth, 0.25), Share(gridWidth, 0.25), Share(gridWidth, 0.5), 0, 0, 0, 0};
}

QList<int> LoginColumnWidths(int gridWidth) {
    // At 615 pixels each column gets 198, which leaves 6 of the 600 unused.
    const int w = Share(gridWidth, 0.33);
    return {w, w, w};
}

} // namespace history
