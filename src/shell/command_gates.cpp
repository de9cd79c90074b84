/*
 * Decides whether an investor may act, by reading the database at the moment of the call and not a
 * cached copy. settingNow() and investorColumnNow() fetch single values, the gates decipher and
 * compare them, and the refusal functions return the text of the first gate that fails, or empty
 * text when none does. A value outside its known set raises NotRead, so it counts neither as yes
 * nor as no. Most functions pass a Guard down, which lets the same reads serve inside a writing
 * transaction.
 */
#include "shell/command_gates.h"

#include "core/cipher.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/sql_dialect.h"
#include "platform/seams.h"
#include "shell/monthly_fee.h"
#include "shell/product_states.h"

#include <QMap>

#include <tuple>

namespace gates {

// As a DbError it is caught by the handlers that catch a failed query, so an unusable value ends
// in the same refusal as a lost read.
NotRead::NotRead(const QString& column)
    : db::DbError(QStringLiteral("The gate column %1 holds none of its values").arg(column)) {}

namespace {

// The stored text deciphered, when it is enciphered text at all (two hex
// digits per byte; empty stays empty); NotRead naming `column` otherwise.
QString deciphered(const QString& stored, const QString& column) {
    // Two hex digits make a byte, so text such as "4a3" cannot be enciphered and is rejected
    // before Decipher() sees it.
    if (stored.size() % 2 != 0) throw NotRead(column);
    for (const QChar c : stored) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex) throw NotRead(column);
    }
    return Decipher(stored);
}

// The table as the read names it: guarded inside a writing transaction.
QString tableOf(const db::ConnectionPtr& connection, const QString& physical, Guard guard) {
    return guard == Guard::InTransaction ? db::dialect::GuardedTable(connection->driver(), physical) : physical;
}

QString investors(const db::ConnectionPtr& connection, Guard guard) {
    return tableOf(connection, db::Schema::physicalName(QStringLiteral("Investors")), guard);
}

// A switch's value: on, off, or none of them (NotRead).
bool isOn(const QString& value, const QString& key) {
    if (value == QLatin1String("tssOn")) return true;
    if (value == QLatin1String("tssOff")) return false;
    throw NotRead(key);
}

// Whether the settings switch `key` is on; a later row of the key wins, no row is off.
bool switchOn(const db::ConnectionPtr& connection, const QString& key, Guard guard) {
    // A missing row counts as off here. productAvailableNow() needs the opposite default and
    // therefore calls settingNow() itself.
    return switchNow(connection, key, guard).value_or(false);
}

// The switch of the investor's bank currency: `eurKey` for EUR, `usdKey` for USD.
bool fiatSwitchOn(const db::ConnectionPtr& connection, const QString& loginKey, const QString& eurKey,
                  const QString& usdKey, Guard guard) {
    // A missing investor row, or a bank currency other than EUR and USD, gives false without any
    // switch being read.
    const std::optional<QString> stored = investorColumnNow(connection, loginKey, QStringLiteral("c77"), guard);
    if (!stored) return false;
    const QString bank = deciphered(*stored, QStringLiteral("c77"));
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
    // The lookup ignores letter case, so "at" finds AT; an unknown account gives nullopt, which
    // depositRefusalNow() takes as having no product to check.
    const auto found = of.constFind(account.toUpper());
    if (found == of.constEnd()) return std::nullopt;
    return *found;
}

std::optional<bool> switchNow(const db::ConnectionPtr& connection, const QString& key, Guard guard) {
    const std::optional<QString> value = settingNow(connection, key, guard);
    if (!value) return std::nullopt;
    return isOn(*value, key);
}

// nullopt means no connection or no row, which differs from a row holding empty text. Callers rely
// on the difference to choose their own default for a missing setting.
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
    // A placeholder cannot stand for a column name, so `column` becomes part of the SQL itself and
    // must be a name fixed in code, never entered text. The value comes back as stored, still
    // enciphered where the column is.
    db::Query q(connection, QStringLiteral("select %1 from %2 where c1=?").arg(column, investors(connection, guard)));
    q.bind(loginKey);
    q.exec();
    if (!q.next()) return std::nullopt;
    return q.text(0);
}

bool verifiedNow(const db::ConnectionPtr& connection, const QString& loginKey, const QString& tr, Guard guard) {
    // Without this test an empty `tr` would equal an empty c33 and the investor would count as
    // verified.
    if (tr.isEmpty()) return false;
    const std::optional<QString> stored = investorColumnNow(connection, loginKey, QStringLiteral("c33"), guard);
    if (!stored) return false;
    // The comparison is between stored forms, so `tr` has to be given as the column holds it, not
    // deciphered.
    if (*stored == tr) return true;
    deciphered(*stored, QStringLiteral("c33"));  // another state, if it is one at all
    return false;
}

bool blockedNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard) {
    const std::optional<QString> stored = investorColumnNow(connection, loginKey, QStringLiteral("c52"), guard);
    if (!stored) return false;
    const QString flag = deciphered(*stored, QStringLiteral("c52"));
    if (flag == QLatin1String("true")) return true;
    if (flag == QLatin1String("false")) return false;
    // An unknown flag must not pass as "not blocked", so it is raised as unread.
    throw NotRead(QStringLiteral("c52"));
}

// Verification is asked first: an account that is both unverified and blocked is told that it is
// not verified.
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

// Looks the investor's country up in the list as it is now, whereas bannedMarkNow() reads a mark
// kept in the investor's own row. The two can therefore differ after the list changes.
bool bannedNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard) {
    const std::optional<QString> stored = investorColumnNow(connection, loginKey, QStringLiteral("c7"), guard);
    if (!stored) return false;
    const QString country = deciphered(*stored, QStringLiteral("c7"));
    // The list holds the countries' names as the banned-country check compares them.
    db::Query q(connection,
                QStringLiteral("select count(*) from %1 where c1=?")
                    .arg(tableOf(connection, db::Schema::physicalName(QStringLiteral("BannedCountries")), guard)));
    q.bind(country);
    q.exec();
    return q.next() && q.value(0).toLongLong() > 0;
}

bool bannedMarkNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard) {
    const std::optional<QString> stored = investorColumnNow(connection, loginKey, QStringLiteral("c136"), guard);
    return stored && deciphered(*stored, QStringLiteral("c136")) == QLatin1String("BannedCountry");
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
    // The lower gates answer false without a connection, which would read as a real refusal such
    // as "not verified"; testing here reports an unread state instead.
    if (!connection) return kNotRead;
    try {
        // The order fixes which reason is told when several apply: the fiat switch, verification,
        // the block, the product, then the country. The last is asked only when `which` wants it.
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

// Two conditions apply, each only if the product's source names it: the switch must not be off,
// and the investor's key column must hold text. With no switch row and a filled key column the
// product is available; with "tssOff" the key is not even read.
bool productAvailableNow(const db::ConnectionPtr& connection, products::MenuProduct product, const QString& loginKey,
                         Guard guard) {
    if (!connection || loginKey.isEmpty()) return false;
    const products::AvailabilitySource source = products::availabilitySource(product);
    if (!source.switchKey.isEmpty()) {
        // A switch without a row is not off.
        const std::optional<QString> value = settingNow(connection, source.switchKey, guard);
        if (value && !isOn(*value, source.switchKey)) return false;
    }
    if (source.keyColumn.isEmpty()) return true;
    const std::optional<QString> key = investorColumnNow(connection, loginKey, source.keyColumn, guard);
    return key && !key->isEmpty();
}

bool feePaidNow(const db::ConnectionPtr& connection, const RInvestor& investor, Guard guard) {
    if (!connection) return false;
    // Exempt investors are answered before any query, so their result does not depend on stored
    // months or the server clock.
    if (products::isFeeExempt(investor)) return true;
    db::Query q(connection, QStringLiteral("select c115,c116 from %1 where c1=?").arg(investors(connection, guard)));
    q.bind(investor.login);
    q.exec();
    if (!q.next()) return false;
    // No month stored: never paid. A month or year that is no number is not read.
    const auto number = [](const QString& stored, const QString& column) -> std::optional<int> {
        // Text that is empty or only blanks after deciphering means no payment is stored, while
        // text such as "1x" raises NotRead instead of counting as unpaid.
        const QString plain = deciphered(stored, column).trimmed();
        if (plain.isEmpty()) return std::nullopt;
        bool ok = false;
        const int v = plain.toInt(&ok);
        if (!ok) throw NotRead(column);
        return v;
    };
    const std::optional<int> month = number(q.text(0), QStringLiteral("c115"));
    const std::optional<int> year = number(q.text(1), QStringLiteral("c116"));
    if (!month || !year) return false;
    int serverYear = 0, serverMonth = 0;
    try {
        std::tie(serverYear, serverMonth) = monthlyfee::serverYearMonth(connection);
    } catch (const db::DbError&) {
        // Handlers are tried in order, so this one must stand first to let a database error leave
        // unchanged; the wider handler below would report it as a bad clock.
        throw;
    } catch (const std::exception&) {  // a clock part that is no number
        throw NotRead(QStringLiteral("the server clock"));
    }
    // A zero year would make the server's month count so small that old payments would pass as
    // current.
    if (serverYear <= 0 || serverMonth < 1 || serverMonth > 12) throw NotRead(QStringLiteral("the server clock"));
    // Counting in months lets the comparison cross a year's end: month 12 of 2030 is 24372 and
    // month 1 of 2031 is 24373, so the former no longer covers the latter. Months paid ahead
    // compare greater and pass.
    return *year * 12 + *month >= serverYear * 12 + serverMonth;
}

// An empty function refuses nothing. Whatever a gate throws becomes kNotRead, so a gate that fails
// to answer refuses and no exception reaches the caller.
QString refusalNow(const std::function<QString()>& gate) {
    if (!gate) return {};
    try {
        return gate();
    } catch (...) {
        return kNotRead;
    }
}

// kNotRead is shown as an error because the question went unanswered; the other texts are answers.
// Call this only with a non-empty refusal, as empty text means consent and would still go to
// ShowInfo().
void tellRefusal(const QString& refusal) {
    if (refusal == kNotRead) platform::ShowError(refusal);
    else platform::ShowInfo(refusal);
}

} // namespace gates
