/*
 * Keeps one process-wide list of table definitions and turns logical table names into the physical
 * names used in SQL. The built-in definitions are loaded on first access, and every later read or
 * registration goes through the same mutex. Name formation works on a copied definition and
 * follows its rule: cipher, configuration key, or refusal for tables that have no single name. The
 * record of physical names is filled by pairing a name list with a field list by position.
 */
#include "core/schema.h"

#include "core/cipher.h"
#include "platform/config.h"

#include <mutex>
#include <stdexcept>

namespace db {

namespace {

struct Registry {
    std::mutex mutex;
    bool loaded = false;
    QList<TableDef> tables;

    // Call with the mutex held. Loading the built-in entries before any registration lets a
    // run-time entry replace a built-in one instead of being overwritten by it later.
    // BuiltinTables must not call Schema, because this mutex is not recursive.
    void ensure() {
        if (loaded) return;
        loaded = true;
        for (const TableDef& t : BuiltinTables()) put(t);
    }
    void put(const TableDef& def) {
        for (TableDef& t : tables) {
            if (t.logical == def.logical) {
                // Replacing in place keeps the entry's position, so re-registering "Markets"
                // leaves it second in tables().
                t = def;
                return;
            }
        }
        tables.append(def);
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void Schema::registerTable(const TableDef& def) {
    Registry& r = registry();
    std::lock_guard l(r.mutex);
    r.ensure();
    r.put(def);
}

QList<TableDef> Schema::tables() {
    Registry& r = registry();
    std::lock_guard l(r.mutex);
    r.ensure();
    return r.tables;
}

std::optional<TableDef> Schema::find(const QString& logical) {
    Registry& r = registry();
    std::lock_guard l(r.mutex);
    r.ensure();
    // The match is returned as a copy, so it stays valid after the lock is released and the list
    // changes.
    for (const TableDef& t : r.tables)
        if (t.logical == logical) return t;
    return std::nullopt;
}

QString Schema::physicalName(const QString& logical) {
    // find has already released the lock here, so the cipher and configuration calls below run
    // without holding it.
    const auto def = find(logical);
    if (!def) throw std::invalid_argument("unknown table " + logical.toStdString());
    switch (def->rule) {
    // "Markets" has no cipherSource and enciphers its own name, whereas "AML" enciphers "aml". The
    // two spellings are different cipher inputs, so changing the case changes the table addressed.
    case NameRule::Cipher: return CipheredTableName(def->cipherSource.isEmpty() ? def->logical : def->cipherSource);
    case NameRule::Config: return platform::Config::current().text(def->configKey);
    case NameRule::Template: break;
    }
    throw std::invalid_argument("table " + logical.toStdString() + " has no fixed name");
}

QString CipheredTableName(const QString& text) { return QStringLiteral("qz") + Encipher(text); }

QString BalanceHistoryTableName(const QString& investorId, const QString& login) {
    // Id "7" with login "bob" gives the text "w7_bob", which is enciphered as a whole before "qz"
    // is put in front.
    return CipheredTableName(QStringLiteral("w") + investorId + QLatin1Char('_') + login);
}

// The coin stays readable: "BTC" gives "Krivka_BTC", with no cipher applied.
QString CurveTableName(const QString& coin) { return QStringLiteral("Krivka_") + coin; }

const QStringList& RDBTables::logicalNames() {
    static const QStringList names = {
        QStringLiteral("Investors"), QStringLiteral("Markets"), QStringLiteral("BannedCountries"),
        QStringLiteral("Activity"), QStringLiteral("Info"), QStringLiteral("MailRequest"),
        QStringLiteral("Wallets"), QStringLiteral("SELL_Profits"), QStringLiteral("Messages"),
        QStringLiteral("Unfilled_Max"), QStringLiteral("Deposits"), QStringLiteral("Withdrawals"),
        QStringLiteral("Currencies"), QStringLiteral("TradeHistory"), QStringLiteral("Alerts"),
        QStringLiteral("AML"), QStringLiteral("FTWithdrawal"), QStringLiteral("CAWithdrawal"),
        QStringLiteral("RSWithdrawal"), QStringLiteral("SBWithdrawal"), QStringLiteral("DDWithdrawal"),
        QStringLiteral("SFWithdrawal"), QStringLiteral("RegularSavingSumar"), QStringLiteral("RegularSaving"),
        QStringLiteral("RSDeposit"), QStringLiteral("MinDeposits"), QStringLiteral("Partners"),
        QStringLiteral("PartnersRequests"), QStringLiteral("CAEncashTemplates"), QStringLiteral("CATemplates"),
        QStringLiteral("SBRequests"), QStringLiteral("DDRequests"), QStringLiteral("DDPartners"),
        QStringLiteral("PublicChat"), QStringLiteral("Layouts"), QStringLiteral("CashFlow"),
        QStringLiteral("AddressBook"), QStringLiteral("LogTable"),
    };
    return names;
}

namespace {
// The order must match logicalNames() exactly, since field() uses an index from one list in the
// other; a swap would silently return another table's name. As a template it serves both const and
// mutable records.
template <typename T>
auto fieldTable(T& t) {
    return std::array{&t.Investors, &t.Markets, &t.BannedCountries, &t.Activity, &t.Info, &t.MailRequest,
                      &t.Wallets, &t.SELL_Profits, &t.Messages, &t.Unfilled_Max, &t.Deposits, &t.Withdrawals,
                      &t.Currencies, &t.TradeHistory, &t.Alerts, &t.AML, &t.FTWithdrawal, &t.CAWithdrawal,
                      &t.RSWithdrawal, &t.SBWithdrawal, &t.DDWithdrawal, &t.SFWithdrawal, &t.RegularSavingSumar,
                      &t.RegularSaving, &t.RSDeposit, &t.MinDeposits, &t.Partners, &t.PartnersRequests,
                      &t.CAEncashTemplates, &t.CATemplates, &t.SBRequests, &t.DDRequests, &t.DDPartners,
                      &t.PublicChat, &t.Layouts, &t.CashFlow, &t.AddressBook, &t.LogTable};
}
} // namespace

QString* RDBTables::field(const QString& logical) {
    const qsizetype i = logicalNames().indexOf(logical);
    // "Markets" has index 1 and yields &Markets. The array is temporary, but the pointer refers to
    // a member of this record and remains valid as long as the record does.
    return i < 0 ? nullptr : fieldTable(*this)[size_t(i)];
}

const QString* RDBTables::field(const QString& logical) const {
    const qsizetype i = logicalNames().indexOf(logical);
    return i < 0 ? nullptr : fieldTable(*this)[size_t(i)];
}

QStringList RDBTables::values() const {
    QStringList out;
    for (const QString* p : fieldTable(*this)) out << *p;
    return out;
}

RDBTables FormDBTables() {
    RDBTables t;
    // Names taken from logicalNames() always have a field, so the dereference needs no null check.
    // If physicalName throws for one entry, no partly filled record is returned.
    for (const QString& name : RDBTables::logicalNames()) *t.field(name) = Schema::physicalName(name);
    return t;
}

// This and the two functions below read the configuration directly, so registering a different
// configKey for these tables affects physicalName but not these results.
QString SettingsTableName() { return platform::Config::current().text(QStringLiteral("tables/settings")); }
QString IndividualOptionsTableName() {
    return platform::Config::current().text(QStringLiteral("tables/individual_options"));
}
QString FeeViewName() { return platform::Config::current().text(QStringLiteral("tables/fee_view")); }

} // namespace db
