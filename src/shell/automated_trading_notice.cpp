/*
 * Stores the investor's answer to the notice and supplies the texts for the outcomes.
 * StoreContinue makes a conditional write, then brings the session's record in line with what the
 * database holds; stateNowText and failureText turn the state found or the failure into a message.
 */
#include "shell/automated_trading_notice.h"

#include "core/cipher.h"
#include "core/investor.h"

namespace atnotice {

QString shownState() { return Encipher(QStringLiteral("confirm_true")); }

NoticeConfirmStatus StoreContinue(db::Database& database, ProgramState& state, QString* stateNow) {
    if (database.CheckConnection() != 1) return NoticeConfirmStatus::NoConnection;
    const QString login = state.Investor.snapshot()->login;
    const QString tr = state.sc.snapshot()->TR;
    if (tr.isEmpty()) return NoticeConfirmStatus::Failed;   // markers not formed yet
    NoticeConfirmStatus status = NoticeConfirmStatus::Stored;
    // Starts as the active state, the value to report after a successful write. On NotShown it is
    // compared with tr to tell an answer already stored from another state.
    QString now = tr;
    try {
        // Written only over the state the notice showed: another client may
        // have answered it already, or the service changed the state since.
        switch (investor::writeOverShown(database.CON_4, login, QStringLiteral("c132"), tr, shownState(), now)) {
        case investor::OverShown::Written: break;
        case investor::OverShown::NoRow: return NoticeConfirmStatus::NoRow;
        case investor::OverShown::NotShown:
            status = now == tr ? NoticeConfirmStatus::AlreadyStored : NoticeConfirmStatus::Moved;
            break;
        }
    } catch (const db::DbError& e) {
        return e.timedOut() ? NoticeConfirmStatus::Busy : NoticeConfirmStatus::Failed;
    }
    // The login is compared again because the session's record may have changed since the snapshot
    // was taken.
    state.Investor.update([&](RInvestor& r) {
        if (r.login == login) r.AutomatedTradingActivated = now;
    });
    // Reached only for Stored, AlreadyStored and Moved; the earlier returns leave the caller's
    // text untouched.
    if (stateNow) *stateNow = now;
    return status;
}

QString stateNowText(const QString& stored) {
    const QString plain = Decipher(stored);
    if (plain.isEmpty()) return QStringLiteral("Automated trading is no longer activated on Your account");
    if (plain == QLatin1String("pending"))
        return QStringLiteral("Your automated trading activation request has been sent, please wait for answer");
    return QStringLiteral("The state of Your automated trading has changed meanwhile");
}

QString failureText(NoticeConfirmStatus status) {
    switch (status) {
    case NoticeConfirmStatus::Busy: return db::BusyText();
    case NoticeConfirmStatus::NoRow:
    case NoticeConfirmStatus::Failed: return QStringLiteral("Your answer could not be stored. Please, try again");
    default: return {};
    }
}

} // namespace atnotice
