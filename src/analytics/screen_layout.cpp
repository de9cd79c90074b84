/*
 * Keeps the window layouts of a login key as table rows, one per window. A row holds the key in
 * c1, the kind in c2, number, top and left in c3 to c5, and the window's own values from c6 on;
 * all but the key are enciphered. Save replaces the whole set of a key, Load reads back one kind
 * of it, and both take the row's width from LastColumn, so they agree on where a value lies.
 */
#include "analytics/screen_layout.h"

#include "core/cipher.h"
#include "core/transaction.h"

namespace layout {

// Load finds rows by the enciphered word, so changing a word here hides the rows already saved
// under it.
QString KindWord(Kind kind) {
    switch (kind) {
    case Kind::Recommended: return QStringLiteral("recommended");
    case Kind::MetaData: return QStringLiteral("metadata");
    case Kind::Chart: return QStringLiteral("chart");
    case Kind::Portfolio: return QStringLiteral("portfolio");
    case Kind::RateTable: return QStringLiteral("ratetable");
    }
    return {};
}

// Values begin at c6, so a kind holds LastColumn - 5 of them: 15 for RateTable, 1 for Recommended.
// The fallback 5 means none.
int LastColumn(Kind kind) {
    switch (kind) {
    case Kind::Chart: return 17;
    case Kind::Portfolio: return 17;
    case Kind::MetaData: return 17;
    case Kind::RateTable: return 20;
    case Kind::Recommended: return 6;
    }
    return 5;
}

namespace {

QString E(const QString& v) { return v.isEmpty() ? QString() : Encipher(v); }

void insert(const db::ConnectionPtr& c, const QString& table, const QString& loginKey, const Row& r) {
    const int last = LastColumn(r.kind);
    QStringList columns;
    QVariantList values{loginKey, E(KindWord(r.kind)), E(r.number), E(QString::number(r.top)), E(QString::number(r.left))};
    for (int col = 1; col <= last; ++col) columns << QStringLiteral("c%1").arg(col);
    // Missing values are stored empty and surplus ones dropped, which keeps the marks equal to the
    // columns: 5 fixed plus last - 5.
    for (int col = 6; col <= last; ++col) values << E(col - 6 < r.values.size() ? r.values[col - 6] : QString());
    QStringList marks;
    for (int i = 0; i < values.size(); ++i) marks << QStringLiteral("?");
    db::Query q(c, QStringLiteral("Insert into %1 (%2) values(%3)").arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    q.bindAll(values);
    q.exec();
}

void deleteAll(const db::ConnectionPtr& c, const QString& table, const QString& loginKey) {
    db::Query q(c, QStringLiteral("delete from %1 where c1=?").arg(table));
    q.bind(loginKey);
    q.exec();
}

} // namespace

// The delete covers every kind of the key, so `rows` must hold the complete layout; an empty list
// clears it. One transaction spans both steps, so a failed insert does not cost the old layout.
SaveStatus Save(const db::ConnectionPtr& c, const QString& table, const QString& loginKey, const QList<Row>& rows) {
    if (!c || !c->isOpen()) return SaveStatus::NoConnection;
    try {
        const bool done = db::InTransaction(c, [&] {
            deleteAll(c, table, loginKey);
            for (const Row& r : rows) insert(c, table, loginKey, r);
            return true;
        });
        return done ? SaveStatus::Stored : SaveStatus::Failed;
    } catch (const db::DbError&) {
        return SaveStatus::Failed;
    }
}

SaveStatus Delete(const db::ConnectionPtr& c, const QString& table, const QString& loginKey) {
    if (!c || !c->isOpen()) return SaveStatus::NoConnection;
    try {
        deleteAll(c, table, loginKey);
        return SaveStatus::Stored;
    } catch (const db::DbError&) {
        return SaveStatus::Failed;
    }
}

// Expects an open connection, and lets db::DbError through to the caller.
Read Load(const db::ConnectionPtr& c, const QString& table, const QString& loginKey, Kind kind) {
    Read out;
    const int last = LastColumn(kind);
    QStringList columns{QStringLiteral("id")};
    for (int col = 3; col <= last; ++col) columns << QStringLiteral("c%1").arg(col);
    db::Query q(c, QStringLiteral("Select %1 from %2 where c1=? and c2=? order by id").arg(columns.join(QLatin1Char(',')), table));
    q.bind(loginKey).bind(Encipher(KindWord(kind)));
    q.exec();
    while (q.next()) {
        Row r;
        r.kind = kind;
        r.id = q.value(0).toLongLong();
        r.number = QString::number(r.id);
        bool topOk = false, leftOk = false;
        r.top = Decipher(q.text(2)).trimmed().toInt(&topOk);
        r.left = Decipher(q.text(3)).trimmed().toInt(&leftOk);
        // An unreadable position ends the reading; the rows before it are still returned.
        if (!topOk || !leftOk) {
            out.stoppedEarly = true;
            break;
        }
        // The select starts with id and then c3, so column c6 is at index 4.
        for (int col = 6; col <= last; ++col) r.values << Decipher(q.text(col - 2));
        out.rows << r;
    }
    return out;
}

QString BoolText(bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); }

// Text that is neither form, such as "1" or an empty one, gives nullopt rather than false.
std::optional<bool> BoolOf(const QString& text) {
    const QString t = text.trimmed();
    if (t == QLatin1String("-1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return std::nullopt;
}

} // namespace layout
