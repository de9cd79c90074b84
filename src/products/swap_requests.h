#pragma once
// Storing a new swap-balance request (SBRequests) from the partners window:
// the partner checks, the refusal of a request to oneself or to an investor
// who already takes part in an active request, and the "pending" row.
#include "core/database.h"

#include <QString>

class ProgramState;

namespace sbreq {

// The partner's check record, values as stored (all empty without a row).
struct RInvDetails {
    QString login, isVerificated, isBlocked, SBisActive;
};
RInvDetails InvestorDetails(const db::ConnectionPtr& c, const QString& investorsTable, const QString& referralCode);

enum class InsertStatus { Stored, NotVerified, Blocked, NoSwapBalance, Self, PartnerBusy, OwnBusy, NoConnection };

// The partner checks in their order; a later failing check replaces an
// earlier one, so the result is the last failing check (Stored: all pass).
InsertStatus CheckPartner(const RInvDetails& partner, const QString& tr);
// The message the investor sees for a status.
QString MessageOf(InsertStatus status);

// XorEncode of name, a blank and surname of the investor with this login key
// (as stored in c16/c17).
QString InvestorName(const db::ConnectionPtr& c, const QString& investorsTable, const QString& loginKey);

struct NewSwapRequest {
    QString own, partner;  // login keys as stored
    QString date, time;    // plain "dd.mm.yyyy", "hh:nn:ss"
    QString dayIndex;      // yyyymmdd
};
// The check value c13: c1 + c2 + c5 + c6 in their stored forms.
QString CheckValue(const QString& c1, const QString& c2, const QString& c5, const QString& c6);
// Inserts the "pending" row (c1..c6, c13, c16, c17) in one transaction that
// first finds no active (not "done") request of either party. Returns Stored,
// Self, PartnerBusy or OwnBusy; `id` receives the new row's id.
InsertStatus InsertRequest(const db::ConnectionPtr& c, const QString& sbTable, const QString& investorsTable,
                           const NewSwapRequest& r, qint64* id = nullptr);

// What the partners window stores once the code for "SB" matched: the
// request of the client's investor to the partner with this referral code,
// on the client's main connection. The partner checks first (the last
// failing check's status, nothing written), then the "pending" row stamped
// with the server's date and time (InsertRequest). Throws db::DbError when a
// statement fails twice, ConversionError when the server clock cannot be read.
InsertStatus SendRequest(db::Database& database, const ProgramState& state, const QString& partnerCode,
                         qint64* id = nullptr);

} // namespace sbreq
