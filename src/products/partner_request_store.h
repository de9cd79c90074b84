#pragma once
// Partner requests (PartnersRequests) as the mutual-request dialog writes
// them, and swap-balance requests (SBRequests) as their confirmation and the
// swap-balance toolbar read and move them. Every value is bound.
#include "core/database.h"

#include <QString>

namespace partnerreq {

// A new partner request: the partner's name as typed and referral code, the
// can-encash marker and the reverse-request marker (both enciphered markers),
// the requester's login key and own referral code.
struct NewRequest {
    QString name, code, loginKey, canEncash, ownCode, reverse;
};

// Whether an investor has this referral code.
bool CodeExists(const db::ConnectionPtr& c, const QString& investorsTable, const QString& code);
// Inserts the row (c1 enciphered name, c2 code, c3 login key, c4 can-encash,
// c5 own code, c6 reverse marker).
void Insert(const db::ConnectionPtr& c, const QString& table, const NewRequest& r);

} // namespace partnerreq

namespace sbreq {

// The investor's current swap-balance request: the newest row whose c1 or c2
// is his login key and whose state is not "done". Empty fields without one.
struct RRequest {
    QString id;                  // plain digits
    QString from, too;           // login keys as stored
    QString stav;                // enciphered state
    QString Account1_L1control;  // deciphered c7: the requester confirmed his own balance
    QString Account2_L2control;  // deciphered c11: the recipient confirmed his own balance
    QString Account1_L2control;  // deciphered c8: the recipient confirmed the requester's balance
    QString Account2_L1control;  // deciphered c10: the requester confirmed the recipient's balance
    QString datum, cas;          // deciphered c3, c4
    bool found = false;
    QString state() const;       // deciphered c6
};
RRequest Load_SBRequest(const db::ConnectionPtr& c, const QString& table, const QString& loginKey);
// The request `id` as it stands, in any state, when the investor is its
// requester or recipient; the empty record when it is gone.
RRequest Load_SBRequestById(const db::ConnectionPtr& c, const QString& table, const QString& id, const QString& loginKey);
// The deciphered name and surname of the investor with this login key.
QString FullNameOf(const db::ConnectionPtr& c, const QString& investorsTable, const QString& loginKey);

enum class Status { Stored, NoConnection, Changed };
// Moves the request `id` from "pending" to "for_confirm", only when the
// investor is its recipient (c2).
Status RequestConfirm(const db::ConnectionPtr& c, const QString& table, const QString& id, const QString& loginKey);

} // namespace sbreq
