/*
 * Builds the SQL behind the cards of repeating payments and encashments and turns the stored
 * columns into display text. One filter and its matching bind routine serve the list, the
 * single-row read and the delete, so a row can be deleted only while it would also be listed. A
 * statement that puts a placeholder before the filter must bind it first. Exceptions from the two
 * reads pass to the caller, while the delete turns them into a status that is then mapped to a
 * message.
 */
#include "consumer_account/standing_orders.h"

#include "consumer_account/schedule.h"
#include "core/cipher.h"

#include <QLocale>

namespace consumer_account {

namespace {

// Without a referral code a one-character control string is bound instead, since an empty one
// would let c19=? match rows whose c19 is empty.
QString codeOrNone(const QString& referralCode) {
    return referralCode.isEmpty() ? QStringLiteral("\x01") : referralCode;
}

// The rows a card lists: party, waiting, repeating, of the kind.
QString listed(StandingKind kind) {
    // The brackets matter because "and" binds tighter than "or": without them "id=? and c1=? or
    // c19=? and ..." would reach rows matching c19 whatever their id, also in the delete.
    const QString party = kind == StandingKind::Orders ? QStringLiteral("c1=?") : QStringLiteral("(c1=? or c19=?)");
    // The -1 is excluded twice, as a plain number and, through the cast to text, in its enciphered
    // form. A row with a null c10 or c28 drops out too, as SQL does not count a comparison with
    // null as true.
    return party + QStringLiteral(" and c10<>? and c10<>? and c28<>-1 and cast(c28 as varchar(40))<>? and c31=?");
}
// Binds by position, so the order must follow the placeholders of listed(): five values for
// Orders, six for Encashments, which add the referral code.
void bindListed(db::Query& q, StandingKind kind, const QString& loginKey, const QString& referralCode,
                const QString& tr) {
    q.bind(loginKey);
    if (kind == StandingKind::Encashments) q.bind(codeOrNone(referralCode));
    q.bind(Encipher(QStringLiteral("closed")))
        .bind(Encipher(QStringLiteral("started")))
        .bind(Encipher(QStringLiteral("-1")))
        .bind(kind == StandingKind::Orders ? Encipher(QStringLiteral("false")) : tr);
}

} // namespace

namespace {

// The detail columns of a row, from `first` on in a listing.
const QString kStandingDetailColumns = QStringLiteral("c13,c14,c15,c16,c17,c20,c21,c22,c23,c24,c25,c26,c27,c2,c43,c44,c46,c45");

// `first` is the column where c13 stands: 0 when the details are read alone, 7 in the list, after
// id to c2. Index 10 is therefore c25, column 17 of the list. raw() serves the flags, which are
// compared with `tr` in their stored form.
StandingDetails standingDetailsFromRow(const db::Query& q, int first, const QString& tr) {
    StandingDetails s;
    const QString key = XorKey();
    const auto t = [&q, &key, first](int i) { return Decipher(q.text(first + i), key); };
    const auto raw = [&q, first](int i) { return q.text(first + i); };
    s.found = true;
    s.lines = {QStringLiteral("Variable symbol : ") + t(0), QStringLiteral("Constant symbol : ") + t(1),
               QStringLiteral("Specific symbol : ") + t(2), QStringLiteral("Message to recipient : ") + t(3),
               QStringLiteral("Payers reference : ") + t(4), QStringLiteral("Periodicity : ") + t(5)};
    // With a schedule the list has four entries: a row without a break keeps an empty fourth one.
    if (t(5) != QLatin1String("once"))
        s.scheduleLines = {QStringLiteral("First payment : ") + ShortDateOfIndex(t(6)),
                           QStringLiteral("Interval : ") + IntervalText(t(7)),
                           QStringLiteral("Valid until ") + ValidUntilText(t(8), t(9), t(13)),
                           raw(10) == tr ? QStringLiteral("From ") + ShortDateOfIndex(t(11)) + QStringLiteral(" to ") +
                                               ShortDateOfIndex(t(12))
                                         : QString()};
    // The column list names c46 before c45, so the quantity line joins c44 and c46 and the type
    // line takes c45.
    if (raw(14) == tr)
        s.fiatLines = {QStringLiteral("Fiat format : ") + t(14),
                       QStringLiteral("Fiat quantity : ") + t(15) + QLatin1Char(' ') + t(16),
                       QStringLiteral("Fiat type : ") + t(17)};
    return s;
}

} // namespace

QList<StandingRow> StandingRows(const db::ConnectionPtr& connection, const QString& table, StandingKind kind,
                                const QString& loginKey, const QString& referralCode, const QString& tr) {
    QList<StandingRow> out;
    if (!connection) return out;
    db::Query q(connection,
                QStringLiteral("select id,c28,c18,c40,c30,c41,c2,%1 from %2 where ").arg(kStandingDetailColumns, table) +
                    listed(kind) + QStringLiteral(" order by id"));
    bindListed(q, kind, loginKey, referralCode, tr);
    q.exec();
    const QString key = XorKey();
    const auto d = [&q, &key](int i) { return Decipher(q.text(i), key); };
    while (q.next()) {
        StandingRow r;
        r.id = q.value(0).toLongLong();
        // c28 goes to the date conversion as stored, unlike c21, c26 and c27, which are deciphered
        // first.
        r.nextDay = q.text(1).isEmpty() ? QString() : ShortDateOfIndex(q.text(1));
        r.party = kind == StandingKind::Orders ? QStringLiteral("to : ") + d(2) : QStringLiteral("from : ") + d(3);
        if (!q.text(4).isEmpty()) r.party += QStringLiteral(" - ") + d(4);
        r.amount = d(5) + QLatin1Char(' ') + d(6);
        r.details = standingDetailsFromRow(q, 7, tr);
        out.append(r);
    }
    return out;
}

// Reads under the list's filter, so a row started or closed since the listing comes back with
// found = false, as does a missing connection.
StandingDetails StandingDetailsOf(const db::ConnectionPtr& connection, const QString& table, StandingKind kind,
                                  const QString& loginKey, const QString& referralCode, qint64 id, const QString& tr) {
    if (!connection) return {};
    db::Query q(connection, QStringLiteral("select %1 from %2 where id=? and ").arg(kStandingDetailColumns, table) + listed(kind));
    q.bind(id);
    bindListed(q, kind, loginKey, referralCode, tr);
    q.exec();
    if (!q.next()) return {};
    return standingDetailsFromRow(q, 0, tr);
}

// The filter is part of the delete statement itself, so no separate check can go stale: a row
// started after it was listed affects 0 rows and gives NotDeleted.
StandingDelete DeleteStanding(const db::ConnectionPtr& connection, const QString& table, StandingKind kind,
                              const QString& loginKey, const QString& referralCode, qint64 id, const QString& tr) {
    if (!connection) return StandingDelete::NoConnection;
    try {
        db::Query q(connection, QStringLiteral("delete from %1 where id=? and ").arg(table) + listed(kind));
        q.bind(id);
        bindListed(q, kind, loginKey, referralCode, tr);
        q.exec();
        return q.rowsAffected() == 1 ? StandingDelete::Deleted : StandingDelete::NotDeleted;
    } catch (const std::exception&) {
        return StandingDelete::Refused;
    }
}

// A missing connection and a database error share the "Try again later" text after the switch.
QString MessageOf(StandingKind kind, StandingDelete status) {
    const bool orders = kind == StandingKind::Orders;
    switch (status) {
    case StandingDelete::Deleted: return orders ? kStandingOrderDeleted : kStandingEncashmentDeleted;
    case StandingDelete::NotDeleted: return orders ? kStandingOrderNotDeleted : kStandingEncashmentNotDeleted;
    case StandingDelete::NoConnection:
    case StandingDelete::Refused: break;
    }
    return orders ? QStringLiteral("Standing order could not be deleted. Try again later")
                  : QStringLiteral("Standing encashment could not be deleted. Try again later");
}

} // namespace consumer_account
