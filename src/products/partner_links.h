#pragma once
// Partner links (Partners) and partner link requests (PartnersRequests):
// the rules and statements behind the partners window and the partner
// requests window. Values stay as stored unless a name says otherwise; every
// value is bound. Updates and deletes by id also name the party that may make
// them, so a stale or foreign id changes nothing.
#include "core/database.h"
#include "core/program_state.h"

#include <QString>
#include <QStringList>

namespace partners {

enum class Status { Stored, NoConnection, Refused, Changed };

// Table names and the enciphered "true"/"false" markers of one client.
struct Tables {
    QString investors, partners, requests, sbRequests;
    QString tr, fl;
};
// The tables and markers of the client whose state this is.
Tables TablesOf(const ProgramState& state);

// ---- Partner list -------------------------------------------------------------

// One row of the partner grid (plain).
struct GridRow {
    QString id, name, code, canEncash;  // canEncash "true"/"false"
};
enum class PickerMode { List, SwapBalance, DepositDistribution };
// The partners of `list` that the grid takes in `mode`: in list mode all, or
// only the can-encash ones; in a picker mode only partners whose
// swap-balance (c138) or deposit-distribution (c146) account is active.
QList<GridRow> GridRows(const db::ConnectionPtr& c, const Tables& t, const TPartnerList& list, PickerMode mode,
                        bool canEncashOnly);
// Bubble sort by name, ordinal by UTF-16 code units; equal names keep their
// order.
void SortRows(QList<GridRow>& rows, bool ascending);
// Sorts the grid's rows in place, the partner `selectedId` staying the
// selected one: its 1-based data row after the sort, 0 when it is not among
// the rows (or none was selected).
int SortKeepingSelection(QList<GridRow>& rows, bool ascending, const QString& selectedId);

// Switches c4 of the owner's link `id`.
Status SetCanEncash(const db::ConnectionPtr& c, const Tables& t, const QString& id, const QString& ownerKey,
                    bool canEncash);
// Deletes the owner's link `id` (never another investor's).
Status DeleteLink(const db::ConnectionPtr& c, const Tables& t, const QString& id, const QString& ownerKey);

// ---- Investor details -----------------------------------------------------------

struct RInvDetails2 {
    QString login, name, surname, company, companyForm, number, display;
    bool found = false;
};
// The deciphered details of the investor with this login key; the display
// text is name, surname, company and company form joined by blanks.
RInvDetails2 InvDetails(const db::ConnectionPtr& c, const Tables& t, const QString& loginKey);

// ---- Requests -------------------------------------------------------------------

// One PartnersRequests row as stored.
struct RequestRow {
    QString id, c1, c2, c3, c4, c5, c6;
};
// Requests addressed to the referral code, or made by the login key, by id.
QList<RequestRow> RequestsForMe(const db::ConnectionPtr& c, const Tables& t, const QString& ownCode);
QList<RequestRow> MyRequests(const db::ConnectionPtr& c, const Tables& t, const QString& loginKey);

// What a requests card shows: its rows and, for each, the other party's name
// (for the requests to the investor the requester's details read by his key,
// for his own the name he gave).
struct RequestsShown {
    QList<RequestRow> rows;
    QStringList names;
};
// The requests to `ownCode` (forMe) or made by `loginKey`, with the names.
RequestsShown ReadRequests(const db::ConnectionPtr& c, const Tables& t, bool forMe, const QString& ownCode,
                           const QString& loginKey);

// The validation messages of a new request in the order they are shown
// (empty: it may be stored).
QStringList NewRequestErrors(const QString& name, const QString& code, bool codeExists);

// Accepts the request `id` addressed to `ownCode`: the link (c1..c5 of the
// request, owned by the requester) is inserted and the request deleted in
// one transaction. `accepted` receives the request as it was.
Status Accept(const db::ConnectionPtr& c, const Tables& t, const QString& id, const QString& ownCode,
              RequestRow* accepted);
// Deletes the request `id` addressed to `ownCode` (reject) or made by
// `loginKey` (delete own). `removed` receives the row.
Status Reject(const db::ConnectionPtr& c, const Tables& t, const QString& id, const QString& ownCode,
              RequestRow* removed);
Status DeleteOwn(const db::ConnectionPtr& c, const Tables& t, const QString& id, const QString& loginKey);
// The answer when a decision on a request found it gone (Changed: another
// client, or the requester, took it away meanwhile) and nothing was written.
enum class Decision { Accept, Reject, Delete };
QString RequestGoneText(Decision decision);

// The column widths of the two request grids `width` pixels wide: the id and
// c1 to c6 hidden, then (width - 15) x 0.409, 0.409 and 0.181, rounded (a
// shown column keeps at least one pixel).
QList<int> RequestColumnWidths(int width);

// The in-app message to the requester about his request.
struct Message {
    QString recipient, subject, body;
};
Message Accept_Mail(const RInvDetails2& requester, const RequestRow& request);
Message Reject_Mail(const RInvDetails2& requester, const RequestRow& request);

// The invitation mail.
QString InvitationSubject(const QString& name, const QString& surname);
QString InvitationBody(const QString& greeting, const QString& name, const QString& surname, const QString& webAddress);

} // namespace partners
