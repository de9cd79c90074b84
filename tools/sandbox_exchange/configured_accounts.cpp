/*
 * Reads numbered account entries through a lookup function and opens each one at the exchange
 * together with its starting history. The account is created first with its balances, then
 * addresses, deposits, withdrawals and reserved amounts are added from short text lists, and last
 * an optional JSON state file is loaded. The lists share one form: entries parted by commas,
 * semicolons or blanks, where a malformed entry is skipped without a message. A state file that
 * cannot be loaded, by contrast, ends the run and is reported in the result.
 */
#include "sandbox_exchange/configured_accounts.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

#include "sandbox_exchange/sandbox_server.h"

namespace sandbox {
namespace {

// "btc=0.5, EUR=1000" becomes BTC to "0.5" and EUR to "1000". An entry without "=" or with nothing
// before it is left out, and a currency given twice keeps its last amount. The amounts stay text;
// addAccount parses them.
QMap<QString, QString> parseBalances(const QString& text) {
    QMap<QString, QString> out;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0) out.insert(part.left(eq).trimmed().toUpper(), part.mid(eq + 1).trimmed());
    }
    return out;
}

// The starting state of an account beyond its balances (see the header).
void addStartingState(Exchange& exchange, const ConfigText& value, const QString& prefix, const QString& key) {
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& part : value(prefix + QStringLiteral("addresses")).split(separators, Qt::SkipEmptyParts)) {
        const QStringList f = part.split(QLatin1Char(':'));
        if (f.size() >= 2) exchange.addAddress(key, f[0].toUpper(), f[1], f.size() > 2 ? f[2] : QString());
    }
    // "amount[*N]" into the amount and the count (1 without "*N").
    const auto amountAndCount = [](const QString& text) -> std::pair<std::optional<Decimal>, int> {
        const qsizetype star = text.indexOf(QLatin1Char('*'));
        // "0.5*3" gives the amount 0.5 and the count 3. A count that is no number reads as 0, so
        // such an entry adds nothing; the upper bound keeps a typing slip from creating millions
        // of records.
        const int count = star < 0 ? 1 : std::clamp(text.mid(star + 1).toInt(), 0, 10000);
        return {Decimal::parse(star < 0 ? text : text.left(star)), count};
    };
    for (const bool completed : {true, false}) {
        const QString name = prefix + (completed ? QStringLiteral("deposits") : QStringLiteral("open_deposits"));
        for (const QString& part : value(name).split(separators, Qt::SkipEmptyParts)) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            if (eq <= 0) continue;
            const QString rest = part.mid(eq + 1);
            const qsizetype at = rest.indexOf(QLatin1Char('@'));
            const auto [quantity, count] = amountAndCount(at < 0 ? rest : rest.left(at));
            if (!quantity) continue;
            const QDateTime when = at < 0 ? QDateTime() : QDateTime::fromString(rest.mid(at + 1), Qt::ISODate);
            const QString currency = part.left(eq).toUpper();
            // addDeposit credits a completed deposit, but the configured balances already contain
            // it. Both figures are therefore noted here and put back after the loop.
            const Decimal before = exchange.total(key, currency), available = exchange.available(key, currency);
            // The entries lie one hour apart and end at the given time: "*3@10:00" gives 08:00,
            // 09:00 and 10:00. Adding the oldest first matters, because addDeposit puts each new
            // record at the front of the list.
            for (int i = 0; i < count; ++i)
                exchange.addDeposit(key, currency, *quantity, completed, completed ? 6 : 1,
                                    when.isValid() ? when.addSecs(3600 * (i - count + 1)) : when);
            if (completed) exchange.setBalance(key, currency, before, available);
        }
    }
    for (const bool completed : {true, false}) {
        const QString name = prefix + (completed ? QStringLiteral("withdrawals") : QStringLiteral("open_withdrawals"));
        for (const QString& part : value(name).split(separators, Qt::SkipEmptyParts)) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            if (eq <= 0) continue;
            QString rest = part.mid(eq + 1), address = QStringLiteral("bank transfer"), tag;
            if (const qsizetype to = rest.indexOf(QLatin1Char('>')); to >= 0) {
                const QStringList f = rest.mid(to + 1).split(QLatin1Char(':'));
                address = f.value(0);
                tag = f.value(1);
                rest = rest.left(to);
            }
            // The address has been cut off by now, so the count belongs before it, as in
            // "0.5*2>address:tag".
            const auto [quantity, count] = amountAndCount(rest);
            if (!quantity) continue;
            for (int i = 0; i < count; ++i)
                exchange.addWithdrawal(key, part.left(eq).toUpper(), *quantity, address,
                                       completed ? QStringLiteral("COMPLETED") : QStringLiteral("PENDING"), tag);
        }
    }
    for (const QString& part : value(prefix + QStringLiteral("reserved")).split(separators, Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const auto reserved = eq > 0 ? Decimal::parse(part.mid(eq + 1)) : std::nullopt;
        if (!reserved) continue;
        const QString currency = part.left(eq).toUpper();
        const Decimal total = exchange.total(key, currency);
        // With a total of 100 and 25 reserved, 75 stay available. A reservation as large as the
        // total or larger leaves zero, not a negative amount.
        exchange.setBalance(key, currency, total, *reserved < total ? total - *reserved : Decimal());
    }
}


}  // namespace

ConfiguredAccounts openConfiguredAccounts(Exchange& exchange, const ConfigText& value, const QString& dataDir) {
    ConfiguredAccounts result;
    for (int i = 1; i <= 32; ++i) {
        const QString prefix = QStringLiteral("sandbox/account%1_").arg(i);
        const QString key = value(prefix + QStringLiteral("key"));
        const QString secret = value(prefix + QStringLiteral("secret"));
        if (key.isEmpty() || secret.isEmpty()) continue;
        // The account has to exist before its starting state is added: the exchange ignores
        // additions for a key it does not know.
        exchange.addAccount(key, secret, parseBalances(value(prefix + QStringLiteral("balances"))));
        addStartingState(exchange, value, prefix, key);
        const QString statePath = value(prefix + QStringLiteral("state"));
        if (!statePath.isEmpty()) {
            const QString file = QDir::isAbsolutePath(statePath) ? statePath : QDir(dataDir).filePath(statePath);
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) {
                result.error = QStringLiteral("cannot read %1: %2").arg(file, f.errorString());
                return result;
            }
            const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
            if (!doc.isObject()) {
                result.error = QStringLiteral("%1 is not a JSON object").arg(file);
                return result;
            }
            // On failure the accounts opened so far, this one included, stay at the exchange; this
            // one is just not counted in `opened`.
            if (QString error = exchange.loadAccountState(key, doc.object()); !error.isEmpty()) {
                result.error = error;
                return result;
            }
        }
        ++result.opened;
    }
    return result;
}

}  // namespace sandbox
