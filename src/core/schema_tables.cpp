// The built-in table list of the central database. Each entry names where
// its layout comes from; column counts cover every column the client reads
// or writes.
#include "core/schema.h"

namespace db {

namespace {

TableDef table(const QString& logical, int columns, QSet<int> integers = {}, QString note = {}) {
    TableDef t;
    t.logical = logical;
    t.columns = columns;
    t.integerColumns = std::move(integers);
    t.note = std::move(note);
    return t;
}

TableDef named(const QString& logical, const QStringList& names, QString note = {}) {
    TableDef t = table(logical, int(names.size()), {}, std::move(note));
    t.columnNames = names;
    return t;
}

TableDef fixed(const QString& logical, const QString& configKey, int columns, QString note = {}) {
    TableDef t = table(logical, columns, {}, std::move(note));
    t.rule = NameRule::Config;
    t.configKey = configKey;
    return t;
}

} // namespace

QList<TableDef> BuiltinTables() {
    QList<TableDef> t;
    // The 38 tables of the table-name record, in its order.
    t << table(QStringLiteral("Investors"), 183, {}, QStringLiteral("investor record"));
    t << table(QStringLiteral("Markets"), 13);
    t << table(QStringLiteral("BannedCountries"), 1);
    t << table(QStringLiteral("Activity"), 6);
    t << named(QStringLiteral("Info"), {QStringLiteral("prvok"), QStringLiteral("status")});
    t << named(QStringLiteral("MailRequest"), {QStringLiteral("Mail"), QStringLiteral("Counter")});
    t << table(QStringLiteral("Wallets"), 10);
    t << table(QStringLiteral("SELL_Profits"), 10);
    t << table(QStringLiteral("Messages"), 12);
    t << table(QStringLiteral("Unfilled_Max"), 10);
    t << table(QStringLiteral("Deposits"), 10);
    t << table(QStringLiteral("Withdrawals"), 12);
    t << named(QStringLiteral("Currencies"),
               {QStringLiteral("Coin"), QStringLiteral("Popis"), QStringLiteral("Indexx"), QStringLiteral("IsActive"),
                QStringLiteral("Spread"), QStringLiteral("percentChange"), QStringLiteral("Ask"), QStringLiteral("Bid"),
                QStringLiteral("Alert")});
    t << table(QStringLiteral("TradeHistory"), 10);
    t << table(QStringLiteral("Alerts"), 10);
    {
        TableDef aml = table(QStringLiteral("AML"), 20);
        aml.cipherSource = QStringLiteral("aml");   // formed from the lower-case name
        t << aml;
    }
    t << table(QStringLiteral("FTWithdrawal"), 12);
    t << table(QStringLiteral("CAWithdrawal"), 30);
    t << table(QStringLiteral("RSWithdrawal"), 10);
    t << table(QStringLiteral("SBWithdrawal"), 12);
    t << table(QStringLiteral("DDWithdrawal"), 12);
    t << table(QStringLiteral("SFWithdrawal"), 12);
    t << table(QStringLiteral("RegularSavingSumar"), 10);
    t << table(QStringLiteral("RegularSaving"), 10);
    t << table(QStringLiteral("RSDeposit"), 10);
    t << table(QStringLiteral("MinDeposits"), 5);
    t << table(QStringLiteral("Partners"), 10);
    t << table(QStringLiteral("PartnersRequests"), 10);
    t << table(QStringLiteral("CAEncashTemplates"), 29);
    t << table(QStringLiteral("CATemplates"), 29);
    t << table(QStringLiteral("SBRequests"), 17);
    t << table(QStringLiteral("DDRequests"), 15);
    t << table(QStringLiteral("DDPartners"), 10);
    t << table(QStringLiteral("PublicChat"), 8);
    t << table(QStringLiteral("Layouts"), 10);
    t << table(QStringLiteral("CashFlow"), 10);
    t << table(QStringLiteral("AddressBook"), 10);
    t << table(QStringLiteral("LogTable"), 11, {10});

    // Tables with fixed physical names (configuration [tables]).
    t << fixed(QStringLiteral("Settings"), QStringLiteral("tables/settings"), 3);
    t << fixed(QStringLiteral("IndividualOptions"), QStringLiteral("tables/individual_options"), 5);
    {
        // An updatable view of the investors table (the monthly-fee month and year).
        TableDef fee = fixed(QStringLiteral("InvestFee"), QStringLiteral("tables/fee_view"), 183);
        fee.view = true;
        t << fee;
    }
    return t;
}

} // namespace db
