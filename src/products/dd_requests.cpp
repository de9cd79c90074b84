/*
 * Loads one investor's current deposit-distribution request and makes the writes that move it on.
 * A participant row points at its request through c1, the enciphered request id, so Load_DDRequest
 * starts from the investor's own participant row and follows that pointer to the request and the
 * other participants. The loaded RRequest then feeds CommandStatesFor and PanelStatesFor, and goes
 * back into the Store writes as the caller's view of things. Those writes repeat what they expect
 * in their SQL conditions and report Changed when nothing matched. A request runs from "null"
 * through "pending" to "ready".
 */
#include "products/dd_requests.h"

#include "core/cipher.h"
#include "core/keys.h"
#include "core/sql_dialect.h"
#include "core/transaction.h"
#include "exchange/quillmont_api.h"

namespace dd {

namespace {

// Stored texts are compared in enciphered form, in SQL as well as in C++, so the same plain text
// must give the same stored text each time; output that varied would break the state conditions in
// the statements below.
QString E(const QString& s) { return Encipher(s); }
QString D(const QString& s) { return Decipher(s); }

// The row count is the answer callers work with: their expectations stand in the where clause, so
// 0 means that no row met them.
int Exec(const db::ConnectionPtr& c, const QString& sql, const QVariantList& values) {
    db::Query q(c, sql);
    q.bindAll(values);
    q.exec();
    return q.rowsAffected();
}

// The condition that a participant row is one of `shown` (its id, referral
// code and share as stored), its values appended to `values`; empty when a
// shown row has no id.
QString SchemaRowsClause(const QList<SchemaRow>& shown, QVariantList& values) {
    QStringList each;
    for (const SchemaRow& row : shown) {
        bool ok = false;
        const qint64 rowId = row.id.toLongLong(&ok);
        if (!ok) return {};
        // Two shown rows give two such groups joined by "or" and six appended values. Callers put
        // the result in parentheses, because "or" binds weaker than the "and" before it.
        each << QStringLiteral("(id=? and c6=? and c3=?)");
        values << rowId << row.code << row.storedShare;
    }
    // An empty list still needs valid SQL that matches no row; an empty string is kept for the
    // unreadable id, which callers answer with Changed.
    return each.isEmpty() ? QStringLiteral("1=0") : each.join(QStringLiteral(" or "));
}

} // namespace

// Without a pointer the result is empty, which toLongLong refuses, so the Store methods stop at
// their id check before any statement runs.
QString RRequest::requestId() const { return IDPointer.isEmpty() ? QString() : D(IDPointer); }

QString StateText(const char* plain) { return E(QString::fromLatin1(plain)); }

// The owner may edit and cancel in "null", view and cancel in "pending", and only view after that.
// A partner sees no details while the request is "null"; later his confirm and cancel both hang on
// his own row still being "pending".
CommandStates CommandStatesFor(const RRequest& r, const QString& loginKey) {
    CommandStates s;
    // found speaks of the participant row alone; from and stav stay empty when the request row
    // behind it could not be read.
    if (!r.found) {
        s.newRequest = true;
        return s;
    }
    const bool isNull = r.stav == StateText("null");
    const bool ownPending = r.PartnerState == StateText("pending");
    if (r.from == loginKey) {
        if (isNull) {
            s.settings = true;
            s.cancel = true;
        } else if (r.stav == StateText("pending")) {
            s.info = true;
            s.cancel = true;
        } else {
            s.info = true;
        }
        return s;
    }
    if (isNull) {
        s.cancel = ownPending;
    } else {
        s.info = true;
        s.confirm = ownPending;
        s.cancel = ownPending;
    }
    return s;
}

PanelStates PanelStatesFor(const RRequest& r, const QString& loginKey) {
    PanelStates p;
    if (!r.found) {
        p.panel1Caption = QStringLiteral("No request");
        p.title = QStringLiteral("Deposit distribution [no request]");
        return p;
    }
    p.panel1Caption = QStringLiteral("New request");
    p.panel1Teal = true;
    const bool isNull = r.stav == StateText("null");
    p.title = isNull ? QStringLiteral("Deposit distribution [new request in preparation]")
                     : QStringLiteral("Deposit distribution [new request]");
    if (isNull) {
        // Keep tells the window to leave Panel3 and its marker as the last pass drew them, instead
        // of choosing a colour for a request still in preparation.
        p.panel3 = Look::Keep;
        return p;
    }
    const bool ownPending = r.PartnerState == StateText("pending");
    if (r.from == loginKey) {
        // InsertMe writes the owner's row as "ready", so for an owner this normally holds from the
        // start.
        const bool ready = r.PartnerState == StateText("ready");
        p.panel3 = ready ? Look::Teal : Look::Grey;
        p.myConfirmation = ready;
    } else if (ownPending) {
        p.panel3 = Look::Grey;
        p.confirmMarker = true;
    } else {
        p.panel3 = Look::Teal;
        p.myConfirmation = true;
    }
    return p;
}

Baseline BaselineFrom(const TClosedDeposits& closed) {
    Baseline b;
    if (closed.isEmpty()) return b;
    const TClosedDeposit last = closed.GetLast();
    if (last.completedAt.isEmpty()) return b;
    b.completedAt = last.completedAt;
    b.quantity = last.quantity;
    b.id = last.ID;
    return b;
}

QString TotalText(const Decimal& total) { return MyFloatToStr(total) + QStringLiteral(" % total"); }

// Table names are put into the statement text with arg, since SQL cannot bind an identifier; the
// values go in as bound parameters.
Store::Store(QString requestsTable, QString partnersTable, QString investorsTable, QString loginKey)
    : requests_(std::move(requestsTable)),
      partners_(std::move(partnersTable)),
      investors_(std::move(investorsTable)),
      login_(std::move(loginKey)) {}

LoadedRequest Store::Load_DDRequest(const db::ConnectionPtr& c, const QString& fee) const {
    LoadedRequest out;
    RRequest& r = out.request;
    {
        // Newest first, and only the first row is used: should several rows not be "done", the
        // older ones are passed over.
        db::Query q(c, QStringLiteral("select id,c1,c2,c3,c4 from %1 where c2=? and c4<>? order by id desc").arg(partners_));
        q.bind(login_).bind(StateText("done"));
        q.exec();
        if (!q.next()) return out;
        r.found = true;
        r.ID = q.text(0);
        r.IDPointer = q.text(1);
        r.PartnerLogin = q.text(2);
        r.PartnerShare = q.text(3);
        r.PartnerState = q.text(4);
    }
    bool requestId = false;
    const qint64 id = r.requestId().toLongLong(&requestId);
    // With an unreadable pointer the caller gets found with the own row's fields, while
    // detailsFilled stays false and the grid stays empty.
    if (!requestId) return out;
    {
        // c4 is not selected, so the result index runs behind the column number from there on:
        // index 3 is c5, the state.
        db::Query q(c, QStringLiteral("select c1,c2,c3,c5,c6,c7,c8 from %1 where id=?").arg(requests_));
        q.bind(id);
        q.exec();
        if (!q.next()) return out;
        r.from = q.text(0);
        r.datum = q.text(1);
        r.cas = q.text(2);
        r.stav = q.text(3);
        r.from_fullname = q.text(4);
        r.amount = q.text(5);
        r.currency = q.text(6);
    }
    out.detailsFilled = true;
    // This is the owner's name for display. The login key in r.from is a different value, and the
    // one that ownership is tested with.
    out.from = D(r.from_fullname);
    out.date = D(r.datum);
    out.time = D(r.cas);
    out.state = D(r.stav);
    out.expected = D(r.amount) + QLatin1Char(' ') + D(r.currency);
    // The fee row has no id and is put in before the participants, so rows.size() > 1 below means
    // that at least one participant was read.
    out.rows.append({QString(), QStringLiteral("Quillmont fee"), QStringLiteral("ready"), fee});
    db::Query q(c, QStringLiteral("select id,c2,c3,c4,c5 from %1 where c1=? order by id").arg(partners_));
    q.bind(r.IDPointer);
    q.exec();
    int confirmed = 0, total = 0;
    bool anyPending = false;
    while (q.next()) {
        const QString state = D(q.text(3));
        out.rows.append({q.text(0), D(q.text(4)), state, D(q.text(2))});
        // The viewer's own row is listed in the grid but not counted. A partner looking at the
        // "ready" owner and one other "pending" partner gets confirmed 1 and total 2, so the
        // caption ends in ": 1 from 2".
        if (q.text(1) == login_) continue;
        ++total;
        if (state == QLatin1String("pending")) anyPending = true;
        else ++confirmed;
    }
    if (out.rows.size() > 1) {
        out.panel4Caption += QStringLiteral(": %1 from %2").arg(confirmed).arg(total);
        // total > 0 matters for an owner who is still alone: nobody is pending then, yet nobody
        // has confirmed either.
        out.partnersConfirmed = total > 0 && !anyPending;
    }
    return out;
}

// Hands over the newest matching investor row's columns in stored form; without a row the strings
// are all empty.
RKey Store::Load_Keys(const db::ConnectionPtr& c) const {
    RKey k;
    db::Query q(c, QStringLiteral("select id,c69,c147,c148,c153 from %1 where c1=? order by id desc").arg(investors_));
    q.bind(login_);
    q.exec();
    if (!q.next()) return k;
    k.px = q.text(1);
    k.ak = q.text(2);
    k.sc = q.text(3);
    k.DD_mail = q.text(4);
    return k;
}

// Because c5 must still be "pending", a second call after a successful one changes no row and
// returns false. The count above 1 stops a request with the owner alone, whose "ready" row would
// otherwise pass the "not exists" test.
bool Store::ReadyCheck(const db::ConnectionPtr& c, const RRequest& r) const {
    bool ok = false;
    const qint64 id = r.requestId().toLongLong(&ok);
    if (!ok) return false;
    // One statement: the count, the pending rows and the state are read
    // where the row is changed.
    return Exec(c,
                QStringLiteral("update %1 set c5=? where id=? and c5=? and (select count(*) from %2 where c1=?)>1"
                               " and not exists (select 1 from %2 where c1=? and c4=?)")
                    .arg(requests_, partners_),
                {StateText("ready"), id, StateText("pending"), r.IDPointer, r.IDPointer, StateText("pending")}) > 0;
}

Status Store::InsertRequest(const db::ConnectionPtr& c, const NewRequest& v, qint64* newId) const {
    qint64 id = 0;
    bool current = false;
    // The lambda hands its outcome out through current and id, because the transaction's own
    // result could not tell the caller why nothing was written. The count covers any participant
    // row not "done", so taking part in somebody else's request also leads to HasRequest.
    db::InTransaction(c, [&] {
        // The owner's current request, if any, is found where the new one is written.
        db::Query q(c, QStringLiteral("select count(*) from %1 where c2=? and c4<>?")
                           .arg(db::dialect::GuardedTable(c->driver(), partners_)));
        q.bind(login_).bind(StateText("done"));
        q.exec();
        current = q.next() && q.value(0).toInt() > 0;
        if (current) return false;
        // amount and currency arrive enciphered and must not go through E again, while the date,
        // time, name and baseline are plain and do. The returned id is what InsertMe needs for the
        // pointer.
        id = db::InsertRow(c, requests_,
                           {{QStringLiteral("c1"), login_},
                            {QStringLiteral("c2"), E(v.date)},
                            {QStringLiteral("c3"), E(v.time)},
                            {QStringLiteral("c4"), v.dayIndex.toLongLong()},
                            {QStringLiteral("c5"), StateText("null")},
                            {QStringLiteral("c6"), E(v.ownerFullName)},
                            {QStringLiteral("c7"), v.amount},
                            {QStringLiteral("c8"), v.currency},
                            {QStringLiteral("c9"), E(v.baseline.completedAt)},
                            {QStringLiteral("c10"), E(v.baseline.quantity)},
                            {QStringLiteral("c11"), QString()},
                            {QStringLiteral("c12"), QString()},
                            {QStringLiteral("c13"), E(v.baseline.id)}});
        // Must share the transaction with the request row: Load_DDRequest finds a request only
        // through a participant row, so a request without this one would stay invisible to its
        // owner.
        InsertMe(c, id, v);
        return true;
    });
    if (current) return Status::HasRequest;
    if (newId) *newId = id;
    return Status::Stored;
}

// Writes the pointer that requestId later deciphers, and that InsertPartner copies into each
// partner's row. The state "ready" keeps the owner's row from holding up ReadyCheck.
void Store::InsertMe(const db::ConnectionPtr& c, qint64 id, const NewRequest& v) const {
    const QString owner = E(v.ownerFullName);
    db::InsertRow(c, partners_,
                  {{QStringLiteral("c1"), E(QString::number(id))},
                   {QStringLiteral("c2"), login_},
                   {QStringLiteral("c3"), E(QStringLiteral("0"))},
                   {QStringLiteral("c4"), StateText("ready")},
                   {QStringLiteral("c5"), owner},
                   {QStringLiteral("c6"), v.ownerReferralCode},
                   {QStringLiteral("c7"), E(v.date)},
                   {QStringLiteral("c8"), E(v.time)},
                   {QStringLiteral("c9"), owner}});
}

QList<SchemaRow> Store::Schema(const db::ConnectionPtr& c, const RRequest& r) const {
    QList<SchemaRow> rows;
    if (r.IDPointer.isEmpty()) return rows;
    // The share is returned twice: deciphered for the grid, and as stored for SchemaRowsClause,
    // which compares it with c3 directly.
    db::Query q(c, QStringLiteral("select id,c3,c5,c6 from %1 where c1=? order by id").arg(partners_));
    q.bind(r.IDPointer);
    q.exec();
    while (q.next()) rows.append({q.text(0), D(q.text(2)), q.text(3), D(q.text(1)), q.text(1)});
    return rows;
}

// An unreadable id and a missing row both give nullopt. A returned state has to be compared with
// StateText, not with plain text.
std::optional<QString> Store::StateOf(const db::ConnectionPtr& c, const RRequest& r) const {
    bool ok = false;
    const qint64 id = r.requestId().toLongLong(&ok);
    if (!ok) return std::nullopt;
    db::Query q(c, QStringLiteral("select c5 from %1 where id=?").arg(requests_));
    q.bind(id);
    q.exec();
    if (!q.next()) return std::nullopt;
    return q.text(0);
}

// Writes nothing: Stored here only means that the partner may be added.
Status Store::PartnerCheck(const db::ConnectionPtr& c, const RRequest& r, const QString& partnerLogin,
                           const QList<SchemaRow>& shown) const {
    bool idOk = false;
    const qint64 id = r.requestId().toLongLong(&idOk);
    if (!idOk || partnerLogin.isEmpty()) return Status::Changed;
    // Owner, state and participants are read from the tables, not taken from
    // the caller's record; every read is one guarded statement.
    QVariantList values{id, login_, StateText("null"), r.IDPointer, partnerLogin, r.IDPointer, r.IDPointer};
    // The appended row values must come last in the list, as %3 is the last part of the statement;
    // the fixed seven stand in the order of the question marks before it.
    const QString rows = SchemaRowsClause(shown, values);
    if (rows.isEmpty()) return Status::Changed;
    const QString partners = db::dialect::GuardedTable(c->driver(), partners_);
    db::Query q(c, QStringLiteral("select (select count(*) from %1 where id=? and c1=? and c5=?),"
                                  " (select count(*) from %2 where c1=? and c2=?),"
                                  " (select count(*) from %2 where c1=?),"
                                  " (select count(*) from %2 where c1=? and (%3))")
                       .arg(db::dialect::GuardedTable(c->driver(), requests_), partners, rows));
    q.bindAll(values);
    q.exec();
    // The order of the answers matters: a request that moved on is reported before a duplicate
    // partner, and that before a changed schema.
    if (!q.next() || q.value(0).toInt() == 0) return Status::Changed;
    if (q.value(1).toInt() > 0) return Status::Duplicate;
    // Both counts are needed. With two rows shown, a third one added gives standing 3 and asShown
    // 2, while a changed share gives standing 2 and asShown 1; either one alone would miss a case.
    const int standing = q.value(2).toInt(), asShown = q.value(3).toInt();
    return standing == shown.size() && asShown == shown.size() ? Status::Stored : Status::SchemaChanged;
}

Status Store::InsertPartner(const db::ConnectionPtr& c, const RRequest& r, const QList<SchemaRow>& shown,
                            const QString& code, const RInv& partner, const Decimal& share, const QString& date,
                            const QString& time, const QString& ownerFullName) const {
    Status status = Status::Changed;
    db::InTransaction(c, [&] {
        // Checked again where the row is written: the request may have moved
        // on, its schema changed or the partner been added by another client,
        // since the caller asked.
        status = PartnerCheck(c, r, partner.login, shown);
        // Leaves before the insert; status, captured by reference, carries the reason to the
        // caller.
        if (status != Status::Stored) return false;
        // c1 takes the owner's pointer text unchanged, so all rows of the request match on it.
        // From this row on, the partner's own Load_DDRequest can find the request.
        db::InsertRow(c, partners_,
                      {{QStringLiteral("c1"), r.IDPointer},
                       {QStringLiteral("c2"), partner.login},
                       {QStringLiteral("c3"), E(MyFloatToStr(share))},
                       {QStringLiteral("c4"), StateText("pending")},
                       {QStringLiteral("c5"), E(partner.name + QLatin1Char(' ') + partner.surname)},
                       {QStringLiteral("c6"), code},
                       {QStringLiteral("c7"), E(date)},
                       {QStringLiteral("c8"), E(time)},
                       {QStringLiteral("c9"), E(ownerFullName)}});
        return true;
    });
    return status;
}

Status Store::DeleteSelected(const db::ConnectionPtr& c, const RRequest& r, const QString& rowId) const {
    bool ok = false;
    const qint64 row = rowId.toLongLong(&ok);
    bool idOk = false;
    const qint64 id = r.requestId().toLongLong(&idOk);
    if (!ok || !idOk) return Status::Changed;
    // The row must carry this request's pointer, and the subquery tests the id deciphered from
    // that same pointer, so both conditions speak of one request. c2<>? keeps the owner's own row
    // out of reach.
    const int n = Exec(c,
                       QStringLiteral("delete from %1 where id=? and c1=? and c4=? and c2<>?"
                                      " and exists (select 1 from %2 where id=? and c1=? and c5=?)")
                           .arg(partners_, requests_),
                       {row, r.IDPointer, StateText("pending"), login_, id, login_, StateText("null")});
    return n > 0 ? Status::Stored : Status::Changed;
}

Status Store::Finish(const db::ConnectionPtr& c, const RRequest& r, const QList<SchemaRow>& shown) const {
    bool ok = false;
    const qint64 id = r.requestId().toLongLong(&ok);
    if (!ok) return Status::Changed;
    if (shown.size() < 2) return Status::NoPartner;
    // One statement: the participants are compared with the rows shown where
    // the state changes, so a partner added, removed or given another share
    // meanwhile (another client of the owner, a partner's cancel) either
    // comes before (nothing changes) or after (it finds the request pending).
    const QString guarded = db::dialect::GuardedTable(c->driver(), partners_);
    QVariantList values{StateText("pending"), id, login_, StateText("null"), r.IDPointer, qint64(shown.size()), r.IDPointer};
    const QString rows = SchemaRowsClause(shown, values);
    if (rows.isEmpty()) return Status::Changed;
    // Follows the row values because its question mark stands behind %3. With two rows shown the
    // list holds 7 + 6 + 1 = 14 values.
    values << qint64(shown.size());
    const int n = Exec(c,
                       QStringLiteral("update %1 set c5=? where id=? and c1=? and c5=?"
                                      " and (select count(*) from %2 where c1=?)=?"
                                      " and (select count(*) from %2 where c1=? and (%3))=?")
                           .arg(requests_, guarded, rows),
                       values);
    if (n > 0) return Status::Stored;
    // Only for the answer: the request moved on or went (another client), too
    // few participants, or participants other than the ones shown.
    db::Query still(c, QStringLiteral("select count(*) from %1 where id=? and c1=? and c5=?").arg(requests_));
    still.bind(id).bind(login_).bind(StateText("null"));
    still.exec();
    if (!still.next() || still.value(0).toInt() == 0) return Status::Changed;
    // Ends the first query before the next one runs on the same connection.
    still.close();
    db::Query q(c, QStringLiteral("select count(*) from %1 where c1=?").arg(partners_));
    q.bind(r.IDPointer);
    q.exec();
    // The request is still the owner's "null" one here, so with two or more participants the cause
    // left is that they differ from the rows shown.
    return !q.next() || q.value(0).toInt() < 2 ? Status::NoPartner : Status::Changed;
}

Status Store::Confirm(const db::ConnectionPtr& c, const RRequest& r) const {
    bool ok = false;
    // r.ID is the participant row's id, not the request's; the two are parsed separately and used
    // in different conditions.
    const qint64 row = r.ID.toLongLong(&ok);
    if (!ok) return Status::Changed;
    bool idOk = false;
    const qint64 id = r.requestId().toLongLong(&idOk);
    if (!idOk) return Status::Changed;
    const bool done = db::InTransaction(c, [&] {
        const int n = Exec(c,
                           QStringLiteral("update %1 set c4=? where id=? and c2=? and c4=?"
                                          " and exists (select 1 from %2 where id=? and c5=?)")
                               .arg(partners_, requests_),
                           {StateText("ready"), row, login_, StateText("pending"), id, StateText("pending")});
        if (n == 0) return false;
        // The result is not needed: false is normal while others are "pending". With partners A
        // and B, A's confirmation leaves the request as it is and B's moves it to "ready". The
        // refresh pass calls ReadyCheck as well, which picks up a request left "pending" with no
        // pending row.
        ReadyCheck(c, r);
        return true;
    });
    return done ? Status::Stored : Status::Changed;
}

Status Store::CancelParticipation(const db::ConnectionPtr& c, const RRequest& r) const {
    bool idOk = false;
    const qint64 id = r.requestId().toLongLong(&idOk);
    if (!idOk) return Status::Changed;
    // c1<>? keeps an owner from leaving his own request this way. If the leaver was the last one
    // "pending" and the owner and a "ready" partner remain, the next ReadyCheck moves the request
    // to "ready".
    const int n = Exec(c,
                       QStringLiteral("delete from %1 where c1=? and c2=? and c4=?"
                                      " and exists (select 1 from %2 where id=? and c1<>? and c5 in (?,?))")
                           .arg(partners_, requests_),
                       {r.IDPointer, login_, StateText("pending"), id, login_, StateText("null"), StateText("pending")});
    return n > 0 ? Status::Stored : Status::Changed;
}

Status Store::CancelRequest(const db::ConnectionPtr& c, const RRequest& r) const {
    bool idOk = false;
    const qint64 id = r.requestId().toLongLong(&idOk);
    if (!idOk) return Status::Changed;
    const bool done = db::InTransaction(c, [&] {
        // The request row goes first because its conditions decide the whole step: when it does
        // not match, the participants must stay.
        const int n = Exec(c, QStringLiteral("delete from %1 where id=? and c1=? and c5 in (?,?)").arg(requests_),
                           {id, login_, StateText("null"), StateText("pending")});
        if (n == 0) return false;
        // Its participants go with it, whoever was added meanwhile: a row
        // left behind would count as its partner's current request.
        Exec(c, QStringLiteral("delete from %1 where c1=?").arg(partners_), {r.IDPointer});
        return true;
    });
    return done ? Status::Stored : Status::Changed;
}

QList<HistoryRow> Store::History(const db::ConnectionPtr& c) const {
    QList<HistoryRow> rows;
    // There is no state filter, so the current request is listed too. Rows removed by
    // CancelRequest or CancelParticipation leave no trace here.
    db::Query q(c, QStringLiteral("select c3,c4,c7,c8,c9 from %1 where c2=? order by id desc").arg(partners_));
    q.bind(login_);
    q.exec();
    while (q.next())
        rows.append({D(q.text(4)), D(q.text(0)), D(q.text(2)) + QLatin1Char(' ') + D(q.text(3)), D(q.text(1))});
    return rows;
}

// The login is handed on as stored, ready for c2 of a participant row. An unknown code leaves it
// empty, which found() reports.
RInv Store::GetInvInfo(const db::ConnectionPtr& c, const QString& code) const {
    RInv inv;
    db::Query q(c, QStringLiteral("select c1,c3,c4,c89 from %1 where c89=?").arg(investors_));
    q.bind(code);
    q.exec();
    if (!q.next()) return inv;
    inv.login = q.text(0);
    inv.name = D(q.text(1));
    inv.surname = D(q.text(2));
    return inv;
}

PartnerKeys Store::KeysOfPartner(const db::ConnectionPtr& c, const QString& code) const {
    PartnerKeys k;
    db::Query q(c, QStringLiteral("select c69,c89,c147,c148 from %1 where c89=?").arg(investors_));
    q.bind(code);
    q.exec();
    if (!q.next()) return k;
    // Tells a missing investor from one whose key columns are empty.
    k.found = true;
    k.px = q.text(0);
    k.ak = q.text(2);
    k.sc = q.text(3);
    return k;
}

bool ExchangePartnerAccount::EnsureAddress(const QString& coin) {
    if (!keys_.found || coin.isEmpty()) return false;
    ApiKeyPair pair = UnwrapKeyPair(keys_.px, keys_.ak, keys_.sc);
    TQuillmontApi api;
    const TAddresses addresses = api.GetAddresses(pair.key, pair.secret);
    bool has = !addresses.GetAddress(coin.toUpper()).cryptoAddress.isEmpty();
    // An address is generated only after a read that succeeded; a failed read also yields no
    // address and must not be taken for a missing one.
    if (!has && api.lastStatus() == exchange::CallStatus::Ok) {
        const TAddress made = api.GenerateAddress(pair.key, pair.secret, coin.toUpper(), true);
        // Success is judged by the currency symbol in the answer, not by the address text.
        has = api.lastStatus() == exchange::CallStatus::Ok && !made.currencySymbol.isEmpty();
    }
    pair = {};
    return has;
}

} // namespace dd
