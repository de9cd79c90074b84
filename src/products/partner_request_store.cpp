/*
 * Stores new partner link requests, and reads swap-balance requests and moves them to
 * confirmation. Both loaders share one column list and one row reader, so they return the same
 * record and differ only in which row they pick. States are compared and written enciphered, which
 * relies on Encipher giving the same text for the same word each time.
 */
#include "products/partner_request_store.h"

#include "core/cipher.h"

namespace partnerreq {

bool CodeExists(const db::ConnectionPtr& c, const QString& investorsTable, const QString& code) {
    db::Query q(c, QStringLiteral("select c89 from %1 where c89=?").arg(investorsTable));
    q.bind(code);
    q.exec();
    return q.next();
}

void Insert(const db::ConnectionPtr& c, const QString& table, const NewRequest& r) {
    db::Query q(c, QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?)").arg(table));
    // Only the name is enciphered here. The two markers must arrive in stored form, since
    // accepting the request copies c4 unchanged into the link.
    q.bind(Encipher(r.name)).bind(r.code).bind(r.loginKey).bind(r.canEncash).bind(r.ownCode).bind(r.reverse);
    q.exec();
}

} // namespace partnerreq

namespace sbreq {

namespace {

// The request of the first row of `q` (select id,c1,c2,c6,c7,c11,c8,c10,c3,c4).
RRequest FirstRequest(db::Query& q) {
    // Positions follow kRequestColumns, not the column numbers: index 5 is c11 and index 6 is c8.
    // A change to that list must be matched here.
    RRequest r;
    if (!q.next()) return r;
    r.found = true;
    r.id = q.text(0);
    r.from = q.text(1);
    r.too = q.text(2);
    r.stav = q.text(3);
    r.Account1_L1control = Decipher(q.text(4));
    r.Account2_L2control = Decipher(q.text(5));
    r.Account1_L2control = Decipher(q.text(6));
    r.Account2_L1control = Decipher(q.text(7));
    r.datum = Decipher(q.text(8));
    r.cas = Decipher(q.text(9));
    return r;
}

const char* const kRequestColumns = "id,c1,c2,c6,c7,c11,c8,c10,c3,c4";

} // namespace

RRequest Load_SBRequest(const db::ConnectionPtr& c, const QString& table, const QString& loginKey) {
    // Descending ids put the newest request first. With 4 pending, 7 for_confirm and 9 done,
    // request 7 is returned.
    db::Query q(c, QStringLiteral("select %1 from %2 where (c1=? or c2=?) and c6<>? order by id desc")
                       .arg(QLatin1String(kRequestColumns), table));
    q.bind(loginKey).bind(loginKey).bind(Encipher(QStringLiteral("done")));
    q.exec();
    return FirstRequest(q);
}

RRequest Load_SBRequestById(const db::ConnectionPtr& c, const QString& table, const QString& id, const QString& loginKey) {
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    if (!ok) return {};
    // The state is not filtered, so a request that has since become done is still found and its
    // state can be examined.
    db::Query q(c, QStringLiteral("select %1 from %2 where id=? and (c1=? or c2=?)").arg(QLatin1String(kRequestColumns), table));
    q.bind(n).bind(loginKey).bind(loginKey);
    q.exec();
    return FirstRequest(q);
}

QString RRequest::state() const { return Decipher(stav); }

QString FullNameOf(const db::ConnectionPtr& c, const QString& investorsTable, const QString& loginKey) {
    db::Query q(c, QStringLiteral("select c3,c4 from %1 where c1=?").arg(investorsTable));
    q.bind(loginKey);
    q.exec();
    if (!q.next()) return {};
    return Decipher(q.text(0)) + QLatin1Char(' ') + Decipher(q.text(1));
}

Status RequestConfirm(const db::ConnectionPtr& c, const QString& table, const QString& id, const QString& loginKey) {
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    if (!ok) return Status::Changed;
    // Requiring the pending state makes this a single step: a repeated call matches no row and
    // returns Changed.
    db::Query q(c, QStringLiteral("update %1 set c6=? where id=? and c2=? and c6=?").arg(table));
    q.bind(Encipher(QStringLiteral("for_confirm"))).bind(n).bind(loginKey).bind(Encipher(QStringLiteral("pending")));
    q.exec();
    return q.rowsAffected() > 0 ? Status::Stored : Status::Changed;
}

} // namespace sbreq
