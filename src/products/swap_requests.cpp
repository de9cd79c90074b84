/*
 * Stores a new swap-balance request and words the outcome for the investor. SendRequest drives it:
 * it looks the partner up by referral code, runs CheckPartner, stamps the request with the
 * server's date and time and hands it to InsertRequest. InsertRequest then looks for active
 * requests and inserts the row in one transaction. Refusals travel back as an InsertStatus, which
 * MessageOf turns into text, while failed statements surface as exceptions.
 */
#include "products/swap_requests.h"
#include "core/transaction.h"

#include "core/cipher.h"
#include "core/numeric.h"
#include "core/program_state.h"
#include "core/server_clock.h"
#include "core/sql_dialect.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace sbreq {

namespace {

// Read inside the inserting transaction: it guards the insert.
bool HasActive(const db::ConnectionPtr& c, const QString& table, const QString& key) {
    // The key is bound twice because an investor may be either party of a request. The state is
    // compared in its enciphered form, which works only while Encipher gives the same text for the
    // same input.
    db::Query q(c, QStringLiteral("select id from %1 where (c1=? or c2=?) and c6<>? order by id desc")
                       .arg(db::dialect::GuardedTable(c->driver(), table)));
    q.bind(key).bind(key).bind(Encipher(QStringLiteral("done")));
    q.exec();
    return q.next();
}

} // namespace

RInvDetails InvestorDetails(const db::ConnectionPtr& c, const QString& investorsTable, const QString& referralCode) {
    RInvDetails d;
    db::Query q(c, QStringLiteral("select c1,c33,c52,c138 from %1 where c89=?").arg(investorsTable));
    q.bind(referralCode);
    q.exec();
    if (!q.next()) return d;
    d.login = q.text(0);
    d.isVerificated = q.text(1);
    d.isBlocked = q.text(2);
    d.SBisActive = q.text(3);
    return d;
}

// There is no early return, so the order of the checks decides which status wins. A partner who is
// both unverified and blocked, but has an active swap balance, ends as Blocked. A referral code
// without a row leaves all fields empty and, with a non-empty tr, ends as NoSwapBalance.
InsertStatus CheckPartner(const RInvDetails& partner, const QString& tr) {
    InsertStatus s = InsertStatus::Stored;
    if (partner.isVerificated != tr) s = InsertStatus::NotVerified;
    if (partner.isBlocked == tr) s = InsertStatus::Blocked;
    if (partner.SBisActive != tr) s = InsertStatus::NoSwapBalance;
    return s;
}

QString MessageOf(InsertStatus status) {
    switch (status) {
    case InsertStatus::Stored: return QStringLiteral("Swap balance request sended");
    case InsertStatus::NotVerified: return QStringLiteral("Investor is not verificated. Can not continue");
    case InsertStatus::Blocked: return QStringLiteral("Investor is blocked. Can not continue");
    case InsertStatus::NoSwapBalance: return QStringLiteral("Investor has no activated Swap balance. Can not continue");
    case InsertStatus::Self: return QStringLiteral("You cannot send a request to yourself");
    case InsertStatus::PartnerBusy: return QStringLiteral("Investor has another active Swap balance request. Can not continue");
    case InsertStatus::OwnBusy: return QStringLiteral("You have another active Swap balance request. Can not continue");
    case InsertStatus::NoConnection: return {};
    }
    return {};
}

QString InvestorName(const db::ConnectionPtr& c, const QString& investorsTable, const QString& loginKey) {
    db::Query q(c, QStringLiteral("select c3,c4 from %1 where c1=?").arg(investorsTable));
    q.bind(loginKey);
    q.exec();
    // An unknown investor still gets a well-formed value, an enciphered single blank.
    if (!q.next()) return Encipher(QStringLiteral(" "));
    return Encipher(Decipher(q.text(0)) + QLatin1Char(' ') + Decipher(q.text(1)));
}

// The parts are joined without separators, so their order is part of the value, and any code that
// recomputes it must join them the same way.
QString CheckValue(const QString& c1, const QString& c2, const QString& c5, const QString& c6) {
    return Encipher(c1 + c2 + c5 + c6);
}

InsertStatus InsertRequest(const db::ConnectionPtr& c, const QString& sbTable, const QString& investorsTable,
                           const NewSwapRequest& r, qint64* id) {
    if (r.partner == r.own) return InsertStatus::Self;
    InsertStatus status = InsertStatus::Stored;
    db::InTransaction(c, [&] {
        // The partner is checked first, so when both parties are busy the investor is told about
        // the partner.
        if (HasActive(c, sbTable, r.partner)) status = InsertStatus::PartnerBusy;
        else if (HasActive(c, sbTable, r.own)) status = InsertStatus::OwnBusy;
        if (status != InsertStatus::Stored) return false;
        // Enciphered once and used for both the column and the check value, so c13 agrees with the
        // stored state.
        const QString c6 = Encipher(QStringLiteral("pending"));
        const qint64 newId = db::InsertRow(
            c, sbTable,
            {{QStringLiteral("c1"), r.own},
             {QStringLiteral("c2"), r.partner},
             {QStringLiteral("c3"), Encipher(r.date)},
             {QStringLiteral("c4"), Encipher(r.time)},
             {QStringLiteral("c5"), r.dayIndex.toLongLong()},
             {QStringLiteral("c6"), c6},
             // The six confirmation markers start as empty text, not NULL.
             {QStringLiteral("c7"), QString()},
             {QStringLiteral("c8"), QString()},
             {QStringLiteral("c9"), QString()},
             {QStringLiteral("c10"), QString()},
             {QStringLiteral("c11"), QString()},
             {QStringLiteral("c12"), QString()},
             {QStringLiteral("c13"), CheckValue(r.own, r.partner, r.dayIndex, c6)},
             {QStringLiteral("c16"), InvestorName(c, investorsTable, r.own)},
             {QStringLiteral("c17"), InvestorName(c, investorsTable, r.partner)}});
        // Set only on the inserting path; after a refusal the caller's variable keeps its old
        // value.
        if (id) *id = newId;
        return true;
    });
    return status;
}

InsertStatus SendRequest(db::Database& database, const ProgramState& state, const QString& partnerCode, qint64* id) {
    const db::ConnectionPtr c = database.CON_4;
    const RInvDetails partner = InvestorDetails(c, state.DB.Investors, partnerCode);
    // A refused partner ends here, before the server clock is read or a transaction is opened.
    if (const InsertStatus s = CheckPartner(partner, state.sc.snapshot()->TR); s != InsertStatus::Stored) return s;
    const QString date = serverclock::ServerDate_2(database, c);
    // The date "05.03.2024" splits into 05, 03 and 2024, which are passed on as year, month, day
    // to give the index 20240305. value() yields an empty string for a missing part instead of
    // reading out of range.
    const QStringList parts = date.split(QLatin1Char('.'));
    const NewSwapRequest r{state.Investor.snapshot()->login, partner.login, date, serverclock::ServerTime_2(database, c),
                           DateToIndex2(parts.value(2), parts.value(1), parts.value(0))};
    return InsertRequest(c, state.DB.SBRequests, state.DB.Investors, r, id);
}

} // namespace sbreq
