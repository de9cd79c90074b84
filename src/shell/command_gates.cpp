#include "shell/command_gates.h"

#include "core/cipher.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/sql_dialect.h"
#include "shell/monthly_fee.h"
#include "shell/product_states.h"

namespace gates {

namespace {

// The table as the read names it: guarded inside a writing transaction.
QString tableOf(const db::ConnectionPtr& connection, const QString& physical, Guard guard) {
    return guard == Guard::InTransaction ? db::dialect::GuardedTable(connection->driver(), physical) : physical;
}

QString investors(const db::ConnectionPtr& connection, Guard guard) {
    return tableOf(connection, db::Schema::physicalName(QStringLiteral("Investors")), guard);
}

} // namespace

bool verifiedNow(const db::ConnectionPtr& connection, const QString& loginKey, const QString& tr, Guard guard) {
    if (!connection || loginKey.isEmpty() || tr.isEmpty()) return false;
    db::Query q(connection, QStringLiteral("select c33 from %1 where c1=?").arg(investors(connection, guard)));
    q.bind(loginKey);
    q.exec();
    return q.next() && q.text(0) == tr;
}

bool blockedNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard) {
    if (!connection || loginKey.isEmpty()) return false;
    db::Query q(connection, QStringLiteral("select c52 from %1 where c1=?").arg(investors(connection, guard)));
    q.bind(loginKey);
    q.exec();
    return q.next() && Decipher(q.text(0)) == QLatin1String("true");
}

QString accountRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey, const QString& tr, Guard guard) {
    if (!verifiedNow(connection, loginKey, tr, guard)) return kNotVerified;
    if (blockedNow(connection, loginKey, guard)) return kBlocked;
    return {};
}

bool bannedNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard) {
    if (!connection || loginKey.isEmpty()) return false;
    QString country;
    {
        db::Query q(connection, QStringLiteral("select c7 from %1 where c1=?").arg(investors(connection, guard)));
        q.bind(loginKey);
        q.exec();
        if (!q.next()) return false;
        country = Decipher(q.text(0));
    }
    // The list holds the countries' names as the banned-country check compares them.
    db::Query q(connection,
                QStringLiteral("select count(*) from %1 where c1=?")
                    .arg(tableOf(connection, db::Schema::physicalName(QStringLiteral("BannedCountries")), guard)));
    q.bind(country);
    q.exec();
    return q.next() && q.value(0).toLongLong() > 0;
}

bool bannedMarkNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard) {
    if (!connection || loginKey.isEmpty()) return false;
    db::Query q(connection, QStringLiteral("select c136 from %1 where c1=?").arg(investors(connection, guard)));
    q.bind(loginKey);
    q.exec();
    return q.next() && Decipher(q.text(0)) == QLatin1String("BannedCountry");
}

// A switch's deciphered value as the settings table holds it now; a later row
// of the key wins, as the settings load applies them; nullopt without a row.
static std::optional<QString> settingNow(const db::ConnectionPtr& connection, const QString& key, Guard guard) {
    db::Query q(connection,
                QStringLiteral("select c2 from %1 where c1=?").arg(tableOf(connection, db::SettingsTableName(), guard)));
    q.bind(key);
    q.exec();
    std::optional<QString> stored;
    while (q.next()) stored = q.text(0);
    if (!stored) return std::nullopt;
    return Decipher(*stored);
}

bool withdrawalsOnNow(const db::ConnectionPtr& connection, Guard guard) {
    if (!connection) return false;
    return settingNow(connection, QStringLiteral("M_TS9"), guard) == QStringLiteral("tssOn");
}

bool productAvailableNow(const db::ConnectionPtr& connection, products::MenuProduct product, const QString& loginKey,
                         Guard guard) {
    if (!connection || loginKey.isEmpty()) return false;
    const products::AvailabilitySource source = products::availabilitySource(product);
    if (!source.switchKey.isEmpty()) {
        // A switch without a row is not off.
        const std::optional<QString> value = settingNow(connection, source.switchKey, guard);
        if (value && *value != QLatin1String("tssOn")) return false;
    }
    if (source.keyColumn.isEmpty()) return true;
    db::Query q(connection,
                QStringLiteral("select %1 from %2 where c1=?").arg(source.keyColumn, investors(connection, guard)));
    q.bind(loginKey);
    q.exec();
    return q.next() && !q.text(0).isEmpty();
}

bool feePaidNow(const db::ConnectionPtr& connection, const RInvestor& investor, Guard guard) {
    if (!connection) return false;
    if (products::isFeeExempt(investor)) return true;
    db::Query q(connection, QStringLiteral("select c115,c116 from %1 where c1=?").arg(investors(connection, guard)));
    q.bind(investor.login);
    q.exec();
    if (!q.next()) return false;
    const QString month = q.text(0), year = q.text(1);
    const auto [serverYear, serverMonth] = monthlyfee::serverYearMonth(connection);
    return monthlyfee::isCurrent(month, year, serverYear, serverMonth);
}

} // namespace gates
