#include "shell/command_gates.h"

#include "core/cipher.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/sql_dialect.h"
#include "shell/monthly_fee.h"
#include "shell/product_states.h"

#include <QMap>

namespace gates {

namespace {

// The table as the read names it: guarded inside a writing transaction.
QString tableOf(const db::ConnectionPtr& connection, const QString& physical, Guard guard) {
    return guard == Guard::InTransaction ? db::dialect::GuardedTable(connection->driver(), physical) : physical;
}

QString investors(const db::ConnectionPtr& connection, Guard guard) {
    return tableOf(connection, db::Schema::physicalName(QStringLiteral("Investors")), guard);
}

// Whether the settings switch `key` is on; a later row of the key wins, no row is off.
bool switchOn(const db::ConnectionPtr& connection, const QString& key, Guard guard) {
    return settingNow(connection, key, guard) == QStringLiteral("tssOn");
}

// The switch of the investor's bank currency: `eurKey` for EUR, `usdKey` for USD.
bool fiatSwitchOn(const db::ConnectionPtr& connection, const QString& loginKey, const QString& eurKey,
                  const QString& usdKey, Guard guard) {
    const std::optional<QString> stored = investorColumnNow(connection, loginKey, QStringLiteral("c77"), guard);
    if (!stored) return false;
    const QString bank = Decipher(*stored);
    if (bank == QLatin1String("EUR")) return switchOn(connection, eurKey, guard);
    if (bank == QLatin1String("USD")) return switchOn(connection, usdKey, guard);
    return false;
}

} // namespace

std::optional<products::MenuProduct> productOfAccount(const QString& account) {
    static const QMap<QString, products::MenuProduct> of{{QStringLiteral("FT"), products::MenuProduct::FT},
                                                         {QStringLiteral("CA"), products::MenuProduct::CA},
                                                         {QStringLiteral("SB"), products::MenuProduct::SB},
                                                         {QStringLiteral("DD"), products::MenuProduct::DD},
                                                         {QStringLiteral("SF"), products::MenuProduct::SF},
                                                         {QStringLiteral("RS"), products::MenuProduct::RS},
                                                         {QStringLiteral("AT"), products::MenuProduct::AT}};
    const auto found = of.constFind(account.toUpper());
    if (found == of.constEnd()) return std::nullopt;
    return *found;
}

std::optional<QString> settingNow(const db::ConnectionPtr& connection, const QString& key, Guard guard) {
    if (!connection) return std::nullopt;
    db::Query q(connection,
                QStringLiteral("select c2 from %1 where c1=?").arg(tableOf(connection, db::SettingsTableName(), guard)));
    q.bind(key);
    q.exec();
    std::optional<QString> stored;
    while (q.next()) stored = q.text(0);
    if (!stored) return std::nullopt;
    return Decipher(*stored);
}

std::optional<QString> investorColumnNow(const db::ConnectionPtr& connection, const QString& loginKey,
                                         const QString& column, Guard guard) {
    if (!connection || loginKey.isEmpty()) return std::nullopt;
    db::Query q(connection, QStringLiteral("select %1 from %2 where c1=?").arg(column, investors(connection, guard)));
    q.bind(loginKey);
    q.exec();
    if (!q.next()) return std::nullopt;
    return q.text(0);
}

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

QString productRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey, const QString& tr,
                          products::MenuProduct product, Guard guard) {
    if (QString refusal = accountRefusalNow(connection, loginKey, tr, guard); !refusal.isEmpty()) return refusal;
    if (!productAvailableNow(connection, product, loginKey, guard)) return kProductDisabled;
    return {};
}

bool bannedNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard) {
    const std::optional<QString> stored = investorColumnNow(connection, loginKey, QStringLiteral("c7"), guard);
    if (!stored) return false;
    const QString country = Decipher(*stored);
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

bool withdrawalsOnNow(const db::ConnectionPtr& connection, Guard guard) {
    // A later row of the key wins, as the settings load applies them.
    return connection && switchOn(connection, QStringLiteral("M_TS9"), guard);
}

bool fiatDepositAllowedNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard) {
    return fiatSwitchOn(connection, loginKey, QStringLiteral("M_TS23"), QStringLiteral("M_TS24"), guard);
}

bool fiatWithdrawalAllowedNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard) {
    return fiatSwitchOn(connection, loginKey, QStringLiteral("M_TS25"), QStringLiteral("M_TS26"), guard);
}

QString depositRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey, const QString& tr,
                          const DepositGates& which) {
    if (!connection) return kNotRead;
    try {
        if (which.fiat && !fiatDepositAllowedNow(connection, loginKey)) return kFiatDepositOff;
        if (!verifiedNow(connection, loginKey, tr)) return kDepositNotVerified;
        if (blockedNow(connection, loginKey)) return kBlocked;
        if (const auto product = productOfAccount(which.account); product && !productAvailableNow(connection, *product, loginKey))
            return kProductDisabled;
        if (which.bannedCloses && bannedNow(connection, loginKey)) return kBannedCountry;
    } catch (const db::DbError&) {
        return kNotRead;
    }
    return {};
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
