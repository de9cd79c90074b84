/*
 * Holds the statements and rules for partner links and link requests, plus the grid rows, column
 * widths and mail texts built from them. No state is kept between calls: TablesOf takes the table
 * names and the stored true and false markers from the program state, and the database functions
 * receive them as a Tables value. Rows are matched in their stored form, and deciphering happens
 * only where text is prepared for display or mail. Accept and Reject hand back the request they
 * removed, because the mail builders need its fields and the row can no longer be read by then.
 */
#include "products/partner_links.h"

#include "core/cipher.h"
#include "core/transaction.h"

#include <algorithm>
#include <cmath>

namespace partners {

namespace {

// Empty or non-numeric text sets ok to false, and callers then return Changed before running any
// statement. Blanks around the digits are accepted.
qint64 IdOf(const QString& id, bool* ok) { return id.trimmed().toLongLong(ok); }

// Reads by position, so each select passed here must list id,c1,c2,c3,c4,c5,c6 in exactly this
// order.
RequestRow ReadRequest(db::Query& q) {
    return RequestRow{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6)};
}

// The column name becomes part of the SQL text, since a name cannot be bound. It must therefore be
// a fixed name from the code, as with "c2" and "c3" below, while the value to match is bound.
QList<RequestRow> Requests(const db::ConnectionPtr& c, const Tables& t, const char* column, const QString& value) {
    db::Query q(c, QStringLiteral("select id,c1,c2,c3,c4,c5,c6 from %1 where %2=? order by id")
                       .arg(t.requests, QString::fromLatin1(column)));
    q.bind(value);
    q.exec();
    QList<RequestRow> out;
    while (q.next()) out << ReadRequest(q);
    return out;
}

// Deletes the request `id` whose `column` equals `value`; fills `removed`.
Status DeleteRequest(const db::ConnectionPtr& c, const Tables& t, const QString& id, const char* column,
                     const QString& value, RequestRow* removed) {
    bool ok = false;
    const qint64 n = IdOf(id, &ok);
    if (!ok) return Status::Changed;
    const QString col = QString::fromLatin1(column);
    const bool done = db::InTransaction(c, [&] {
        // The row is read before the delete because its contents are gone afterwards. Both
        // statements repeat the id and the party's column, so a request belonging to someone else
        // matches neither.
        db::Query read(c, QStringLiteral("select id,c1,c2,c3,c4,c5,c6 from %1 where id=? and %2=?").arg(t.requests, col));
        read.bind(n).bind(value);
        read.exec();
        if (!read.next()) return false;
        // Filled before the delete has run, so a caller may use the row only when the result is
        // Stored.
        if (removed) *removed = ReadRequest(read);
        read.close();
        db::Query del(c, QStringLiteral("delete from %1 where id=? and %2=?").arg(t.requests, col));
        del.bind(n).bind(value);
        del.exec();
        return del.rowsAffected() > 0;
    });
    return done ? Status::Stored : Status::Changed;
}

} // namespace

Tables TablesOf(const ProgramState& state) {
    // One snapshot supplies both markers, so TR and FL come from the same state.
    const auto sc = state.sc.snapshot();
    return Tables{state.DB.Investors, state.DB.Partners, state.DB.PartnersRequests, state.DB.SBRequests, sc->TR, sc->FL};
}

QList<GridRow> GridRows(const db::ConnectionPtr& c, const Tables& t, const TPartnerList& list, PickerMode mode,
                        bool canEncashOnly) {
    QList<GridRow> out;
    for (const RPartner1& p : list) {
        if (mode != PickerMode::List) {
            // Both picker modes run the same check and differ only in the marker column. The
            // partner is found among the investors by referral code, with one query per partner in
            // the list.
            const QString column = mode == PickerMode::SwapBalance ? QStringLiteral("c138") : QStringLiteral("c146");
            db::Query q(c, QStringLiteral("select c89 from %1 where c89=? and %2=?").arg(t.investors, column));
            q.bind(p.partner_referal_code).bind(t.tr);
            q.exec();
            if (!q.next()) continue;
        }
        // Compares the stored marker with the stored form of true, without deciphering. The test
        // follows the mode check and applies in the picker modes too.
        if (canEncashOnly && p.can_encash != t.tr) continue;
        out << GridRow{p.id, Decipher(p.caption), p.partner_referal_code, Decipher(p.can_encash)};
    }
    return out;
}

void SortRows(QList<GridRow>& rows, bool ascending) {
    const qsizetype n = rows.size();
    if (n < 2) return;
    // Each pass carries the last name in sort order to the end of the unsorted part, so n passes
    // are enough for any starting order.
    for (qsizetype pass = 0; pass < n; ++pass)
        for (qsizetype i = 0; i + 1 < n; ++i) {
            // Only a strict difference swaps, which is what keeps equal names in order. Capitals
            // sort before small letters: b, a, B becomes B, a, b when ascending.
            const int cmp = QString::compare(rows[i + 1].name, rows[i].name, Qt::CaseSensitive);
            if (ascending ? cmp < 0 : cmp > 0) rows.swapItemsAt(i, i + 1);
        }
}

int SortKeepingSelection(QList<GridRow>& rows, bool ascending, const QString& selectedId) {
    SortRows(rows, ascending);
    // Zero can mean no selection because data rows count from 1: a partner found at index 2 gives
    // 3.
    if (selectedId.isEmpty()) return 0;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].id == selectedId) return i + 1;
    return 0;
}

Status SetCanEncash(const db::ConnectionPtr& c, const Tables& t, const QString& id, const QString& ownerKey,
                    bool canEncash) {
    bool ok = false;
    const qint64 n = IdOf(id, &ok);
    if (!ok) return Status::Changed;
    // The owner key in c3 is part of the condition, so a link that exists but belongs to another
    // investor counts as no match and gives Changed.
    db::Query q(c, QStringLiteral("update %1 set c4=? where id=? and c3=?").arg(t.partners));
    q.bind(canEncash ? t.tr : t.fl).bind(n).bind(ownerKey);
    q.exec();
    return q.rowsAffected() > 0 ? Status::Stored : Status::Changed;
}

Status DeleteLink(const db::ConnectionPtr& c, const Tables& t, const QString& id, const QString& ownerKey) {
    bool ok = false;
    const qint64 n = IdOf(id, &ok);
    if (!ok) return Status::Changed;
    db::Query q(c, QStringLiteral("delete from %1 where id=? and c3=?").arg(t.partners));
    q.bind(n).bind(ownerKey);
    q.exec();
    return q.rowsAffected() > 0 ? Status::Stored : Status::Changed;
}

RInvDetails2 InvDetails(const db::ConnectionPtr& c, const Tables& t, const QString& loginKey) {
    RInvDetails2 d;
    db::Query q(c, QStringLiteral("select c1,c3,c4,c54,c118,c119 from %1 where c1=?").arg(t.investors));
    q.bind(loginKey);
    q.exec();
    // An unknown key leaves every text empty and found false. Callers that use only the display
    // text then get an empty string.
    if (!q.next()) return d;
    d.found = true;
    d.login = Decipher(q.text(0));
    d.name = Decipher(q.text(1));
    d.surname = Decipher(q.text(2));
    d.number = Decipher(q.text(3));
    d.company = Decipher(q.text(4));
    d.companyForm = Decipher(q.text(5));
    // The blanks are added even around empty parts, so an investor without a company gets a
    // display text ending in two blanks.
    d.display = d.name + QLatin1Char(' ') + d.surname + QLatin1Char(' ') + d.company + QLatin1Char(' ') + d.companyForm;
    return d;
}

QList<RequestRow> RequestsForMe(const db::ConnectionPtr& c, const Tables& t, const QString& ownCode) {
    return Requests(c, t, "c2", ownCode);
}

QList<RequestRow> MyRequests(const db::ConnectionPtr& c, const Tables& t, const QString& loginKey) {
    return Requests(c, t, "c3", loginKey);
}

RequestsShown ReadRequests(const db::ConnectionPtr& c, const Tables& t, bool forMe, const QString& ownCode,
                           const QString& loginKey) {
    RequestsShown out;
    out.rows = forMe ? RequestsForMe(c, t, ownCode) : MyRequests(c, t, loginKey);
    // Adds exactly one name per row, so names and rows share an index. A requester who cannot be
    // found still takes his place with an empty name. Requests to the investor cost one more query
    // per row, while his own need only c1 deciphered.
    for (const RequestRow& r : out.rows) out.names << (forMe ? InvDetails(c, t, r.c3).display : Decipher(r.c1));
    return out;
}

QStringList NewRequestErrors(const QString& name, const QString& code, bool codeExists) {
    QStringList out;
    if (name.isEmpty()) out << QStringLiteral("Name can not be empty");
    if (code.isEmpty()) out << QStringLiteral("Referal code can not be empty");
    // Tested independently of the empty-code check, so an empty code that was also not found
    // produces both messages.
    if (!codeExists) out << QStringLiteral("Can not insert new Quillmont partner. Wrong referal code");
    return out;
}

Status Accept(const db::ConnectionPtr& c, const Tables& t, const QString& id, const QString& ownCode,
              RequestRow* accepted) {
    bool ok = false;
    const qint64 n = IdOf(id, &ok);
    if (!ok) return Status::Changed;
    RequestRow row;
    const bool done = db::InTransaction(c, [&] {
        db::Query read(c, QStringLiteral("select id,c1,c2,c3,c4,c5,c6 from %1 where id=? and c2=?").arg(t.requests));
        read.bind(n).bind(ownCode);
        read.exec();
        if (!read.next()) return false;
        row = ReadRequest(read);
        read.close();
        db::Query del(c, QStringLiteral("delete from %1 where id=? and c2=?").arg(t.requests));
        del.bind(n).bind(ownCode);
        del.exec();
        // The delete decides who accepts. If another client took the request after the read, no
        // row is affected and the link is not inserted, so one request cannot yield two links.
        if (del.rowsAffected() <= 0) return false;
        // The values are copied as stored, without deciphering. c3, the requester's login key,
        // becomes the owner key that SetCanEncash and DeleteLink check; c6 is not carried over.
        db::InsertRow(c, t.partners,
                      {{QStringLiteral("c1"), row.c1}, {QStringLiteral("c2"), row.c2}, {QStringLiteral("c3"), row.c3},
                       {QStringLiteral("c4"), row.c4}, {QStringLiteral("c5"), row.c5}});
        return true;
    });
    if (!done) return Status::Changed;
    // Set only after the transaction reports success, so on Changed the caller's record stays
    // untouched.
    if (accepted) *accepted = row;
    return Status::Stored;
}

Status Reject(const db::ConnectionPtr& c, const Tables& t, const QString& id, const QString& ownCode,
              RequestRow* removed) {
    return DeleteRequest(c, t, id, "c2", ownCode, removed);
}

Status DeleteOwn(const db::ConnectionPtr& c, const Tables& t, const QString& id, const QString& loginKey) {
    return DeleteRequest(c, t, id, "c3", loginKey, nullptr);
}

QString RequestGoneText(Decision decision) {
    const char* done = decision == Decision::Accept ? "accepted" : decision == Decision::Reject ? "rejected" : "deleted";
    return QStringLiteral("The request no longer exists. Nothing was ") + QString::fromLatin1(done);
}

QList<int> RequestColumnWidths(int width) {
    // Clamped at zero for grids narrower than 15 pixels, where each shown column then gets its
    // minimum of 1.
    const double w = std::max(0, width - 15);
    auto part = [w](double f) { return std::max(1, static_cast<int>(std::lround(w * f))); };
    // Seven zero widths come first for the hidden columns, so the list has ten entries. A width of
    // 615 leaves 600, giving 245, 245 and 109.
    QList<int> widths(7, 0);
    widths << part(0.409) << part(0.409) << part(0.181);
    return widths;
}

namespace {

// Expects details that were found and the request as it stood before removal. c1 and c4 are
// deciphered for the text, while c2 goes in as stored.
Message decisionMessage(bool accepted, const RInvDetails2& requester, const RequestRow& request) {
    Message m;
    // The recipient is addressed as number, underscore, login, so both fields must be filled.
    m.recipient = requester.number + QLatin1Char('_') + requester.login;
    m.subject = accepted ? QStringLiteral("Quillmont Partner request accepted") : QStringLiteral("Quillmont Partner request rejected");
    const QStringList lines{
        QStringLiteral("Dear ") + requester.name + QLatin1Char(' ') + requester.surname,
        QString(),
        accepted ? QStringLiteral("We would like to confirm that Your Quillmont Partner request was accepted.")
                 : QStringLiteral("We would like to inform that Your Quillmont Partner request was rejected."),
        QString(),
        QStringLiteral("Name : ") + Decipher(request.c1),
        QStringLiteral("Referal Code : ") + request.c2,
        QStringLiteral("Can encash : ") + Decipher(request.c4),
        QString(),
        QStringLiteral("Best regards"),
        QStringLiteral("Quillmont team"),
    };
    m.body = lines.join(QStringLiteral("\r\n"));
    return m;
}

} // namespace

Message Accept_Mail(const RInvDetails2& requester, const RequestRow& request) {
    return decisionMessage(true, requester, request);
}

Message Reject_Mail(const RInvDetails2& requester, const RequestRow& request) {
    return decisionMessage(false, requester, request);
}

QString InvitationSubject(const QString& name, const QString& surname) {
    return QStringLiteral("Quillmont invitation from ") + name + QLatin1Char(' ') + surname;
}

// The greeting names the person invited; name and surname are the sender's and form the signature.
// The web address is shown in capitals.
QString InvitationBody(const QString& greeting, const QString& name, const QString& surname, const QString& webAddress) {
    const QStringList lines{
        QStringLiteral("Hello ") + greeting,
        QString(),
        QStringLiteral("I would like to invite you to become a Quillmont user. Quillmont is cryptocurrency system that offers its users really wide range of functions."),
        QStringLiteral("Here you will find interesting investment opportunities, everyday solutions, but also solutions for your business."),
        QString(),
        QStringLiteral("Yes, in general, cryptocurrencies are considered as volatile investment, but you do not have to worry. Quillmont is not just about investing."),
        QStringLiteral("You can find all the details at ") + webAddress.toUpper(),
        QString(),
        QStringLiteral("Do not hesitate, download the application, install it and open Your account. You will see for yourself that Quillmont is truly comprehensive."),
        QString(),
        QStringLiteral("I am one of its users and I am satisfied with offered services."),
        QString(),
        QStringLiteral("Best regards"),
        name + QLatin1Char(' ') + surname,
    };
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace partners
