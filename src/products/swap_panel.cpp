/*
 * Turns a swap-balance request and a login key into what the panel shows and permits, and changes
 * the row through single guarded statements. RoleOf settles which party the investor is; the four
 * flag readers, LookOf and the refusals build on that role. Decisions in memory compare deciphered
 * text, while the statements compare the stored form in their where clause. A row that another
 * client changed meanwhile therefore matches nothing, and the caller gets Changed instead of an
 * overwrite.
 */
#include "products/swap_panel.h"

#include "core/cipher.h"

namespace sbreq {

namespace {
// The deciphered form of a set flag. The comparison is exact, so an empty flag or "True" counts as
// not confirmed.
const QString kTrue = QStringLiteral("true");
}

// The requester is tested first, so a key standing on both sides gives Requester. A request that
// was not found gives None before any key is compared.
Role RoleOf(const RRequest& r, const QString& loginKey) {
    if (!r.found) return Role::None;
    if (r.from == loginKey) return Role::Requester;
    if (r.too == loginKey) return Role::Recipient;
    return Role::None;
}

// Account1 is the requester's and Account2 the recipient's; L1control is set by the requester and
// L2control by the recipient. So the recipient's own flag is Account2_L2control, and his check of
// the partner is Account1_L2control. In these four readers Role::None reads as the requester.
QString OwnFlag(const RRequest& r, Role role) { return role == Role::Recipient ? r.Account2_L2control : r.Account1_L1control; }
QString MyCheckOfPartner(const RRequest& r, Role role) {
    return role == Role::Recipient ? r.Account1_L2control : r.Account2_L1control;
}
QString PartnersCheckOfMe(const RRequest& r, Role role) {
    return role == Role::Recipient ? r.Account2_L1control : r.Account1_L2control;
}
QString PartnersOwnFlag(const RRequest& r, Role role) {
    return role == Role::Recipient ? r.Account1_L1control : r.Account2_L2control;
}

PanelLook LookOf(const RRequest& r, const QString& loginKey) {
    PanelLook l;
    // Without a request only the new-request command is on; the two confirm markers show although
    // their commands stay off.
    if (!r.found) {
        l.title = QStringLiteral("Swap balance [no request]");
        l.newRequest = true;
        l.confirmMineMarker = true;
        l.confirmPartnerMarker = true;
        return l;
    }
    const Role role = RoleOf(r, loginKey);
    const QString state = r.state();
    l.title = state == QStringLiteral("ready") ? QStringLiteral("Swap balance [waiting for realisation]")
                                               : QStringLiteral("Swap balance [new request]");
    l.requestInfo = true;
    l.confirmRequest = l.confirmRequestMarker = role == Role::Recipient && state == QStringLiteral("pending");
    l.cancel = state != QStringLiteral("ready");
    l.partnerBalance = state == QStringLiteral("for_confirm");
    // Command and cell are opposites of one flag. For a recipient in "for_confirm" with c11 "true"
    // and c8 empty, confirmMine is off and myOwn on, while confirmPartner is on and
    // myCheckOfPartner off.
    l.confirmMine = l.confirmMineMarker = OwnFlag(r, role) != kTrue;
    l.confirmPartner = l.confirmPartnerMarker = MyCheckOfPartner(r, role) != kTrue;
    l.requestConfirmed = state != QStringLiteral("pending");
    l.myOwn = OwnFlag(r, role) == kTrue;
    l.partnersCheckOfMe = PartnersCheckOfMe(r, role) == kTrue;
    l.myCheckOfPartner = MyCheckOfPartner(r, role) == kTrue;
    l.partnersOwn = PartnersOwnFlag(r, role) == kTrue;
    return l;
}

bool ReadyDue(const RRequest& r) {
    const QString state = r.state();
    return r.found && state != QStringLiteral("ready") && state != QStringLiteral("done") && r.Account1_L1control == kTrue &&
           r.Account1_L2control == kTrue && r.Account2_L1control == kTrue && r.Account2_L2control == kTrue;
}

Status MarkReady(const db::ConnectionPtr& c, const QString& table, const QString& id, const QString& tr) {
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    if (!ok) return Status::Changed;
    // The flags are matched in their enciphered form, which relies on Encipher giving the same
    // text for "true" each time. `tr` is bound as it comes, already in stored form.
    const QString yes = Encipher(kTrue);
    db::Query q(c, QStringLiteral("update %1 set c6=?, c9=?, c12=? where id=? and c7=? and c8=? and c10=? and c11=? "
                                  "and c6<>? and c6<>?")
                       .arg(table));
    q.bind(Encipher(QStringLiteral("ready"))).bind(tr).bind(tr).bind(n).bind(yes).bind(yes).bind(yes).bind(yes);
    q.bind(Encipher(QStringLiteral("ready"))).bind(Encipher(QStringLiteral("done")));
    q.exec();
    // A matched row really changes, because c6 was not "ready" before. Of two clients sending this
    // together, only one gets Stored.
    return q.rowsAffected() > 0 ? Status::Stored : Status::Changed;
}

Status Cancel(const db::ConnectionPtr& c, const QString& table, const RRequest& shown, const QString& loginKey) {
    bool ok = false;
    const qint64 n = shown.id.toLongLong(&ok);
    const Role role = RoleOf(shown, loginKey);
    const QString state = shown.state();
    if (!ok || role == Role::None || (state != QStringLiteral("pending") && state != QStringLiteral("for_confirm")))
        return Status::Changed;
    // The role picks the party column, c1 or c2, and c6 must equal the stored state text that was
    // shown. If a request shown as "pending" has since become "for_confirm", no row is deleted.
    db::Query q(c, QStringLiteral("delete from %1 where id=? and %2=? and c6=?")
                       .arg(table, role == Role::Requester ? QStringLiteral("c1") : QStringLiteral("c2")));
    q.bind(n).bind(loginKey).bind(shown.stav);
    q.exec();
    return q.rowsAffected() > 0 ? Status::Stored : Status::Changed;
}

// Both must be found: two blank requests would otherwise agree in id, state and role.
bool StillAsShown(const RRequest& shown, const RRequest& now, const QString& loginKey) {
    return shown.found && now.found && now.id == shown.id && now.stav == shown.stav &&
           RoleOf(now, loginKey) == RoleOf(shown, loginKey);
}

// The first failing condition gives the text. A requester in "for_confirm" with c7 "true" and c11
// empty passes two tests and is told to wait for the partner.
QString ConfirmPartnerRefusal(const RRequest& r, Role role) {
    if (r.state() != QStringLiteral("for_confirm")) return QStringLiteral("Request is not in confirmation mode");
    if (OwnFlag(r, role) != kTrue) return QStringLiteral("Please, confirm Your account balance first");
    if (PartnersOwnFlag(r, role) != kTrue) return QStringLiteral("Please, wait for Quillmont partner account confirmation first");
    return {};
}

// Takes the row with the highest id if the login key has several. The values are returned as
// stored, nothing is deciphered here.
RKey Load_Keys(const db::ConnectionPtr& c, const QString& investorsTable, const QString& loginKey) {
    db::Query q(c, QStringLiteral("select c69, c139, c140, c145 from %1 where c1=? order by id desc").arg(investorsTable));
    q.bind(loginKey);
    q.exec();
    RKey k;
    if (!q.next()) return k;
    k.px = q.text(0);
    k.ak = q.text(1);
    k.sc = q.text(2);
    k.SB_mail = q.text(3);
    k.found = true;
    return k;
}

// The indexes follow the select list, so c3 and c4 (2 and 3) are joined by a space into `when`.
// The login key is compared as stored.
QList<HistoryRow> History(const db::ConnectionPtr& c, const QString& table, const QString& loginKey) {
    db::Query q(c, QStringLiteral("select c16,c17,c3,c4,c6 from %1 where c1=? or c2=? order by id desc").arg(table));
    q.bind(loginKey).bind(loginKey);
    q.exec();
    QList<HistoryRow> out;
    while (q.next())
        out << HistoryRow{Decipher(q.text(0)), Decipher(q.text(1)), Decipher(q.text(2)) + QLatin1Char(' ') + Decipher(q.text(3)),
                          Decipher(q.text(4))};
    return out;
}

} // namespace sbreq
