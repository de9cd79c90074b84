/*
 * Compares an investor's stored account row with the investor data held in memory and reports what
 * follows from it. readAccountRow fetches the row, and decide turns it into an Actions record,
 * leaving it to the caller to act on it. Neither function writes to the database.
 */
#include "shell/account_control.h"

#include "core/cipher.h"
#include "core/numeric.h"
#include "core/schema.h"

namespace accountcontrol {

std::optional<AccountRow> readAccountRow(const db::ConnectionPtr& connection, const QString& loginKey) {
    db::Query q(connection, QStringLiteral("select c1, c2, c33, c52, c132, c136, c137 from %1 where c1=?")
                                .arg(db::Schema::physicalName(QStringLiteral("Investors"))));
    q.bind(loginKey);
    q.exec();
    if (!q.next()) return std::nullopt;
    // The values fill AccountRow by position, so the select list and the struct's fields must keep
    // the same order.
    return AccountRow{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6)};
}

QString specialAttentionCaption(const QString& value) {
    if (value == QLatin1String("0")) return QStringLiteral("Special Attention");
    // 7 shows as "[ 7 ]" and 10 as "[ 10 ]"; from 11 on the caption is "[ >10 ]".
    if (MyStrToInt(value) > 10) return QStringLiteral("Special Attention [ >10 ]");
    return QStringLiteral("Special Attention [ ") + value + QStringLiteral(" ]");
}

namespace {
// One check of the control: a value it cannot read skips that check alone.
template <class Check>
void runCheck(Check&& check) {
    try {
        check();
    } catch (const std::exception&) {
    }
}
} // namespace

Actions decide(const AccountRow& row, const RInvestor& investor) {
    Actions a;
    runCheck([&] { a.specialAttention = specialAttentionCaption(Decipher(row.c137)); });
    // Compared without deciphering, so investor.password must be in the same form as the column.
    runCheck([&] { a.passwordChanged = row.c2 != investor.password; });
    runCheck([&] { a.blocked = Decipher(row.c52) == QLatin1String("true"); });
    runCheck([&] {
        const QString verification = Decipher(row.c33);
        if (verification == QLatin1String("confirm_true")) a.verification = VerificationNotice::Accepted;
        else if (verification == QLatin1String("confirm_false")) a.verification = VerificationNotice::Refused;
    });
    runCheck([&] { a.automatedTradingNotice = Decipher(row.c132) == QLatin1String("confirm_true"); });
    runCheck([&] {
        const QString state = Decipher(row.c136);
        // The literal must match the stored text letter for letter, spelling included.
        a.maintenance = state == QLatin1String("maintanence");
        a.bannedCountry = state == QLatin1String("BannedCountry");
    });
    return a;
}

} // namespace accountcontrol
