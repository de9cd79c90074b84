#pragma once
// Deposit-distribution requests: the rows of the request table (DDRequests)
// and of its participants (DDPartners), the investor's current request, the
// command states and panels of the request toolbar, and every write the
// toolbar and its dialogs make. Plain functions over (investor, connection);
// the windows only show what these return.
//
// Values are stored enciphered except the login keys (as stored in the
// investor row), the referral codes and the day index. Every write that
// changes an existing row names, besides the id, the party and the state it
// expects, so a stale window never changes a request that moved on.
#include "core/database.h"
#include "core/numeric.h"
#include "exchange/exchange_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace dd {

// The investor's current request as the toolbar keeps it. Strings keep the
// stored (enciphered) form.
struct RRequest {
    QString ID;          // id of the investor's own participant row (plain digits)
    QString IDPointer;   // that row's c1: the enciphered request id
    QString from;        // owner's login key
    QString stav;        // request state
    QString datum, cas;  // creation date and time
    QString amount, currency;
    bool found = false;
    QString from_fullname;
    QString PartnerLogin, PartnerShare, PartnerState;  // c2, c3, c4 of the own row

    // The request id (deciphered IDPointer); empty without a request.
    QString requestId() const;
};

// The deposit-distribution account keys of an investor row, as stored.
struct RKey {
    QString ak, sc, DD_mail, px;
};

// The enciphered state texts.
QString StateText(const char* plain);  // "null", "pending", "ready", "done"

// One row of the details grid (deciphered): hidden id, name, state, share.
struct DetailRow {
    QString id, name, state, share;
};

// What one load gives: the request, the details window's texts and grid, and
// the partner-confirmation panel.
struct LoadedRequest {
    RRequest request;
    bool detailsFilled = false;  // the request row was found
    QString from, date, time, state, expected;
    QList<DetailRow> rows;  // the fee row first, then participants oldest first
    QString panel4Caption = QStringLiteral("Partners confirmations ");
    bool partnersConfirmed = false;  // Panel4 teal and its marker shown
};

struct CommandStates {
    bool newRequest = false, settings = false, info = false, confirm = false, cancel = false;
    bool operator==(const CommandStates&) const = default;
};
// The five commands for a request and the investor's login key.
CommandStates CommandStatesFor(const RRequest& request, const QString& loginKey);

enum class Look { Grey, Teal, Keep };
struct PanelStates {
    QString panel1Caption;  // "No request" / "New request"
    bool panel1Teal = false;
    QString title;          // Label1
    Look panel3 = Look::Grey;
    bool myConfirmation = false;  // Image16
    bool confirmMarker = false;   // Image20 beside Confirm request
    bool operator==(const PanelStates&) const = default;
};
PanelStates PanelStatesFor(const RRequest& request, const QString& loginKey);

// The outcome of a write.
enum class Status {
    Stored,          // written
    NoConnection,    // the guard failed: nothing written
    Changed,         // the request or the row is no longer in the expected state: nothing written
    NoPartner,       // Finish with only the owner's row
    ExchangeFailed,  // an exchange read failed: nothing written
    Duplicate,       // the partner already has a row in the request: nothing written
    HasRequest,      // the owner already has a current request: no new one written
    SchemaChanged,   // the participants are no longer the rows the schema showed: nothing written
};

// The baseline deposit of a new request: the newest completed deposit of any
// coin (the list's first element), "-1" for all three when there is none or
// it carries no completion time. Plain texts.
struct Baseline {
    QString completedAt = QStringLiteral("-1"), quantity = QStringLiteral("-1"), id = QStringLiteral("-1");
};
Baseline BaselineFrom(const TClosedDeposits& closed);

// The values of a new request row and the owner's row (plain unless noted).
struct NewRequest {
    QString date, time;       // server date "dd.mm.yyyy" and time "hh:nn:ss"
    QString dayIndex;         // yyyymmdd
    QString ownerFullName;    // name + " " + surname
    QString ownerReferralCode;
    QString amount;           // enciphered
    QString currency;         // enciphered
    Baseline baseline;
};

// An investor found by referral code (name and surname deciphered).
struct RInv {
    QString login, name, surname;
    bool found() const { return !login.isEmpty(); }
};

// The stored key material of a partner found by referral code.
struct PartnerKeys {
    QString px, ak, sc;
    bool found = false;
};

// One row of the schema grid: hidden id, name, referral code, share
// (deciphered), and the share as stored, which Finish names.
struct SchemaRow {
    QString id, name, code, share;
    QString storedShare;
};

// One row of the history grid (deciphered): owner, share, "date time", state.
struct HistoryRow {
    QString owner, share, when, state;
};

// The fee row's share and the total of the shown shares.
QString TotalText(const Decimal& total);  // e.g. "100 % total"

class Store {
public:
    Store(QString requestsTable, QString partnersTable, QString investorsTable, QString loginKey);

    QString loginKey() const { return login_; }

    // The current request (the newest own participant row not "done") with
    // the details and the partner-confirmation panel; `fee` is the
    // deciphered fee percentage.
    LoadedRequest Load_DDRequest(const db::ConnectionPtr& c, const QString& fee) const;
    RKey Load_Keys(const db::ConnectionPtr& c) const;
    // Moves a "pending" request with more than one participant row, none of
    // them "pending", to "ready". True when it moved.
    bool ReadyCheck(const db::ConnectionPtr& c, const RRequest& request) const;

    // The request row in "null" and the owner's own row in "ready" (InsertMe),
    // in one transaction that first finds no current request of the owner
    // (HasRequest then). `id` gets the new request id.
    Status InsertRequest(const db::ConnectionPtr& c, const NewRequest& values, qint64* id = nullptr) const;
    // The owner's own row of request `id`, share 0, born "ready".
    void InsertMe(const db::ConnectionPtr& c, qint64 id, const NewRequest& values) const;

    // The schema of the request (participant rows, oldest first).
    QList<SchemaRow> Schema(const db::ConnectionPtr& c, const RRequest& request) const;
    // The request's state as stored (enciphered), read by its id; none when
    // the request is gone.
    std::optional<QString> StateOf(const db::ConnectionPtr& c, const RRequest& request) const;
    // Whether the partner (login key as stored) may be added to the request
    // whose schema showed the participant rows `shown`: Stored while the
    // investor owns it, it is "null", the partner has no row in it and its
    // participants are exactly the rows shown (id, referral code, share);
    // Changed when the request is not (or no longer) so, Duplicate when the
    // partner has a row already, SchemaChanged when a participant was added,
    // removed or given another share since. One guarded statement. The
    // schema asks before it asks the share; InsertPartner asks again where it
    // writes.
    Status PartnerCheck(const db::ConnectionPtr& c, const RRequest& request, const QString& partnerLogin,
                        const QList<SchemaRow>& shown) const;
    // A partner's row in "pending" with the share, in one transaction that
    // first passes PartnerCheck (Changed, Duplicate or SchemaChanged otherwise).
    Status InsertPartner(const db::ConnectionPtr& c, const RRequest& request, const QList<SchemaRow>& shown,
                         const QString& code, const RInv& partner, const Decimal& share, const QString& date,
                         const QString& time, const QString& ownerFullName) const;
    // A partner's "pending" row of this request, while the request is "null".
    Status DeleteSelected(const db::ConnectionPtr& c, const RRequest& request, const QString& rowId) const;
    // The owner's "null" request becomes "pending" while its participants
    // are exactly the rows `shown` (the schema the window showed: each row's
    // id, referral code and share) and they are more than the owner alone.
    // Otherwise nothing is written: NoPartner when the schema shown, or the
    // request as it stands, has no partner, Changed when the request is no
    // longer the owner's "null" one (it moved on, another client took it
    // back) or its participants differ from the rows shown.
    Status Finish(const db::ConnectionPtr& c, const RRequest& request, const QList<SchemaRow>& shown) const;
    // The participant's own "pending" row becomes "ready"; the request
    // becomes "ready" in the same step when no row is left "pending".
    Status Confirm(const db::ConnectionPtr& c, const RRequest& request) const;
    // The participant's own "pending" row goes, while the request is "null"
    // or "pending".
    Status CancelParticipation(const db::ConnectionPtr& c, const RRequest& request) const;
    // The owner's request in "null" or "pending" goes with all its rows.
    Status CancelRequest(const db::ConnectionPtr& c, const RRequest& request) const;

    QList<HistoryRow> History(const db::ConnectionPtr& c) const;
    RInv GetInvInfo(const db::ConnectionPtr& c, const QString& code) const;
    PartnerKeys KeysOfPartner(const db::ConnectionPtr& c, const QString& code) const;

private:
    QString requests_, partners_, investors_, login_;
};

// The deposit-distribution account of a partner, reached for one call.
class PartnerAccount {
public:
    virtual ~PartnerAccount() = default;
    // Makes sure the account has a deposit address for `coin`, generating
    // one when missing. True when it has one afterwards.
    virtual bool EnsureAddress(const QString& coin) = 0;
};

// Over the exchange with the partner's stored pair, unwrapped with his own
// prefix for each call only.
class ExchangePartnerAccount final : public PartnerAccount {
public:
    explicit ExchangePartnerAccount(PartnerKeys keys) : keys_(std::move(keys)) {}
    bool EnsureAddress(const QString& coin) override;

private:
    PartnerKeys keys_;
};

} // namespace dd
