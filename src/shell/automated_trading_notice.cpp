#include "shell/automated_trading_notice.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/schema.h"

namespace atnotice {

QString shownState() { return Encipher(QStringLiteral("confirm_true")); }

NoticeConfirmStatus StoreContinue(db::Database& database, ProgramState& state, QString* stateNow) {
    if (database.CheckConnection() != 1) return NoticeConfirmStatus::NoConnection;
    const QString login = state.Investor.snapshot()->login;
    const QString tr = state.sc.snapshot()->TR;
    if (tr.isEmpty()) return NoticeConfirmStatus::Failed;   // markers not formed yet
    const QString table = db::Schema::physicalName(QStringLiteral("Investors"));
    NoticeConfirmStatus status = NoticeConfirmStatus::Stored;
    QString now = tr;
    try {
        const auto id = investor::findInvestorId(database.CON_4, login);
        if (!id) return NoticeConfirmStatus::NoRow;
        // Written only over the state the notice showed: another client may
        // have answered it already, or the service changed the state since.
        db::Query q(database.CON_4, QStringLiteral("update %1 set c132=? where id=? and c132=?").arg(table));
        q.bind(tr).bind(*id).bind(shownState());
        q.exec();
        if (q.rowsAffected() != 1) {
            db::Query read(database.CON_4, QStringLiteral("select c132 from %1 where id=?").arg(table));
            read.bind(*id);
            read.exec();
            if (!read.next()) return NoticeConfirmStatus::NoRow;
            now = read.text(0);
            status = now == tr ? NoticeConfirmStatus::AlreadyStored : NoticeConfirmStatus::Moved;
        }
    } catch (const db::DbError& e) {
        return e.timedOut() ? NoticeConfirmStatus::Busy : NoticeConfirmStatus::Failed;
    }
    state.Investor.update([&](RInvestor& r) {
        if (r.login == login) r.AutomatedTradingActivated = now;
    });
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
