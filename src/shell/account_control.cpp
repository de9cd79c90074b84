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
    return AccountRow{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6)};
}

QString specialAttentionCaption(const QString& value) {
    if (value == QLatin1String("0")) return QStringLiteral("Special Attention");
    if (MyStrToInt(value) > 10) return QStringLiteral("Special Attention [ >10 ]");
    return QStringLiteral("Special Attention [ ") + value + QStringLiteral(" ]");
}

Actions decide(const AccountRow& row, const RInvestor& investor) {
    Actions a;
    a.specialAttention = specialAttentionCaption(Decipher(row.c137));
    a.passwordChanged = row.c2 != investor.password;
    a.blocked = Decipher(row.c52) == QLatin1String("true");
    const QString verification = Decipher(row.c33);
    if (verification == QLatin1String("confirm_true")) a.verification = VerificationNotice::Accepted;
    else if (verification == QLatin1String("confirm_false")) a.verification = VerificationNotice::Refused;
    a.automatedTradingNotice = Decipher(row.c132) == QLatin1String("confirm_true");
    const QString state = Decipher(row.c136);
    a.maintenance = state == QLatin1String("maintanence");
    a.bannedCountry = state == QLatin1String("BannedCountry");
    return a;
}

} // namespace accountcontrol
