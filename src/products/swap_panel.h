#pragma once
// The swap-balance request panel's rules: its look for the investor's role,
// the request's state and the four confirmation flags, and the two writes of
// the panel (the ready transition and cancel), each guarded by the state it
// expects.
#include "products/partner_request_store.h"

namespace sbreq {

enum class Role { None, Requester, Recipient };
Role RoleOf(const RRequest& r, const QString& loginKey);

struct PanelLook {
    QString title;
    bool newRequest = false, requestInfo = false;
    bool confirmRequest = false, confirmRequestMarker = false;
    bool cancel = false, partnerBalance = false;
    bool confirmMine = false, confirmMineMarker = false;
    bool confirmPartner = false, confirmPartnerMarker = false;
    // Status cells (true: teal with check mark): request confirmation; my
    // account: my confirmation, partner confirmation; partner account: my
    // confirmation, partner confirmation.
    bool requestConfirmed = false, myOwn = false, partnersCheckOfMe = false, myCheckOfPartner = false, partnersOwn = false;
};
// `state` is the deciphered state ("ready" already applied by the pass).
PanelLook LookOf(const RRequest& r, const QString& loginKey);

// The flags a party's confirmations read, by role.
QString OwnFlag(const RRequest& r, Role role);            // c7 / c11
QString MyCheckOfPartner(const RRequest& r, Role role);   // c10 / c8
QString PartnersCheckOfMe(const RRequest& r, Role role);  // c8 / c10
QString PartnersOwnFlag(const RRequest& r, Role role);    // c11 / c7

// Whether all four confirmations are "true" and the state is neither
// "ready" nor "done".
bool ReadyDue(const RRequest& r);
// One statement: c6 "ready", c9 and c12 the true marker, only while all four
// flags are set and the state is neither "ready" nor "done". Stored when this
// call moved it; Changed when the row was not in that state (another client
// may have made it ready).
Status MarkReady(const db::ConnectionPtr& c, const QString& table, const QString& id, const QString& tr);
// Deletes the request `shown` (its id) while it is still in the state shown,
// "pending" or "for_confirm", and the investor is still the party he was
// shown as. Changed when no row went.
Status Cancel(const db::ConnectionPtr& c, const QString& table, const RRequest& shown, const QString& loginKey);

// Whether `now`, the request read again by the id of `shown`, is still the
// request the panel showed: there, in the same state, the investor in the
// same role. Its confirmation flags may have moved on.
bool StillAsShown(const RRequest& shown, const RRequest& now, const QString& loginKey);

// The refusals of "Confirm partner's balance" in their order (empty: the
// statement may open).
QString ConfirmPartnerRefusal(const RRequest& r, Role role);

// One investor's swap-balance pair as stored: wrapped key and secret (c139,
// c140), code-mail marker (c145) and key-wrapping prefix (c69). `found` is
// false without a row.
struct RKey {
    QString ak, sc, SB_mail, px;
    bool found = false;
};
RKey Load_Keys(const db::ConnectionPtr& c, const QString& investorsTable, const QString& loginKey);

// One row of the request history, deciphered: requester's and recipient's
// names, date and time, state.
struct HistoryRow {
    QString from, too, when, state;
};
// Every request in which the investor is requester or recipient, newest
// first (cancelled requests are gone; "done" ones stay).
QList<HistoryRow> History(const db::ConnectionPtr& c, const QString& table, const QString& loginKey);

} // namespace sbreq
