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
    // The 38 tables of the table-name record, in its order. Column counts
    // and integer columns follow the layout each table's owner gives; where
    // only the columns the client uses are known, those are registered.
    t << table(QStringLiteral("Investors"), 183, {}, QStringLiteral("investor record: id and c1..c183, all text"));
    t << table(QStringLiteral("Markets"), 13);
    t << table(QStringLiteral("BannedCountries"), 1);
    t << table(QStringLiteral("Activity"), 6);
    t << named(QStringLiteral("Info"), {QStringLiteral("prvok"), QStringLiteral("status")});
    t << named(QStringLiteral("MailRequest"), {QStringLiteral("mail"), QStringLiteral("requestcount")});
    {
        TableDef wallets = table(QStringLiteral("Wallets"), 10, {}, QStringLiteral("c8 holds a floating-point number"));
        wallets.realColumns = {8};
        t << wallets;
    }
    t << table(QStringLiteral("SELL_Profits"), 7, {6});
    t << table(QStringLiteral("Messages"), 20, {19});
    t << table(QStringLiteral("Unfilled_Max"), 4);
    t << table(QStringLiteral("Deposits"), 9, {}, QStringLiteral("c8 holds a floating-point number"));
    t << table(QStringLiteral("Withdrawals"), 23);
    t << named(QStringLiteral("Currencies"),
               {QStringLiteral("Coin"), QStringLiteral("Popis"), QStringLiteral("Indexx"), QStringLiteral("IsActive"),
                QStringLiteral("Spread"), QStringLiteral("percentChange"), QStringLiteral("Ask"), QStringLiteral("Bid"),
                QStringLiteral("Alert")});
    t << table(QStringLiteral("TradeHistory"), 6);
    t << table(QStringLiteral("Alerts"), 4, {}, QStringLiteral("the client reads c1..c3"));
    {
        TableDef aml = table(QStringLiteral("AML"), 24);
        aml.cipherSource = QStringLiteral("aml");   // formed from the lower-case name
        t << aml;
    }
    t << table(QStringLiteral("FTWithdrawal"), 12);
    t << table(QStringLiteral("CAWithdrawal"), 52, {28, 29, 36});
    t << table(QStringLiteral("RSWithdrawal"), 10);
    t << table(QStringLiteral("SBWithdrawal"), 12);
    t << table(QStringLiteral("DDWithdrawal"), 12);
    t << table(QStringLiteral("SFWithdrawal"), 12);
    t << table(QStringLiteral("RegularSavingSumar"), 4, {}, QStringLiteral("the client reads c1, c3, c4"));
    t << table(QStringLiteral("RegularSaving"), 5, {}, QStringLiteral("the client reads c1, c3..c5"));
    t << table(QStringLiteral("RSDeposit"), 3, {}, QStringLiteral("the client reads c1, c3"));
    t << table(QStringLiteral("MinDeposits"), 2);
    t << table(QStringLiteral("Partners"), 6);
    t << table(QStringLiteral("PartnersRequests"), 6);
    t << table(QStringLiteral("CAEncashTemplates"), 29);
    t << table(QStringLiteral("CATemplates"), 29);
    t << table(QStringLiteral("SBRequests"), 17, {5});
    t << table(QStringLiteral("DDRequests"), 13, {4});
    t << table(QStringLiteral("DDPartners"), 9);
    t << table(QStringLiteral("PublicChat"), 6);
    t << table(QStringLiteral("Layouts"), 20);
    t << table(QStringLiteral("CashFlow"), 11, {10});
    t << table(QStringLiteral("AddressBook"), 8);
    t << table(QStringLiteral("LogTable"), 11, {10});

    // Tables formed per investor or per coin (BalanceHistoryTableName,
    // CurveTableName): registered for their layout only.
    {
        TableDef h = table(QStringLiteral("BalanceHistory"), 14, {}, QStringLiteral("one table per investor"));
        h.rule = NameRule::Template;
        t << h;
        TableDef curve = named(QStringLiteral("Krivka"), {QStringLiteral("xx"), QStringLiteral("yy")},
                               QStringLiteral("one table per coin in the second catalog"));
        curve.integerColumns = {1};
        curve.rule = NameRule::Template;
        curve.catalog = Catalog::Second;
        t << curve;
    }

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
