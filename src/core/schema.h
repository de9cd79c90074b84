#pragma once
// The schema registry: every table of the central database the client knows,
// with its logical name, column count, integer columns and catalog. The
// physical names are formed from it ("qz" + column cipher of the logical
// name, three fixed names from the configuration [tables], per-investor and
// per-coin names by rule), and the development database is created from it.
//
// Entries are listed in schema_tables.cpp (one place; add new tables there,
// each with where its layout comes from) and can also be added at run time
// with Schema::registerTable.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace db {

enum class Catalog { Main, Second };

// How a table's physical name is formed.
enum class NameRule {
    Cipher,     // "qz" + column cipher of `cipherSource` (default: the logical name)
    Config,     // fixed name from the configuration key `configKey` (e.g. "tables/settings")
    Template,   // formed per investor or per coin at run time (no fixed table)
};

struct TableDef {
    QString logical;              // "Investors", "Markets", "Settings" ...
    int columns = 0;              // c1 .. cN (besides the integer key "id")
    QSet<int> integerColumns;     // column numbers (1-based) stored as integers
    QSet<int> realColumns;        // column numbers (1-based) stored as floating-point numbers
    Catalog catalog = Catalog::Main;
    NameRule rule = NameRule::Cipher;
    QString cipherSource;         // text enciphered for the name; empty = logical
    QString configKey;            // for NameRule::Config
    bool hasId = true;            // an integer key "id" (identity) besides c1..cN
    bool view = false;            // a view (the fee view): not created as a table
    QString note;                 // where the layout comes from, when not fully known
    // Tables whose columns are named, not numbered (Currencies, MailRequest):
    // the names in order; `columns` then equals their count.
    QStringList columnNames;

    bool isInteger(int column) const { return integerColumns.contains(column); }
    bool isReal(int column) const { return realColumns.contains(column); }
    // "c1" .. "cN", or the named column.
    QString columnName(int column) const {
        return columnNames.isEmpty() ? QStringLiteral("c%1").arg(column) : columnNames.value(column - 1);
    }
};

// The built-in entries (schema_tables.cpp).
QList<TableDef> BuiltinTables();

class Schema {
public:
    // Adds or replaces (by logical name) one entry.
    static void registerTable(const TableDef& def);
    // Every entry: the built-in list first, in its order, then run-time additions.
    static QList<TableDef> tables();
    static std::optional<TableDef> find(const QString& logical);
    // The physical name of a registered table (Cipher or Config rule).
    // Throws std::invalid_argument for an unknown table or a Template entry.
    static QString physicalName(const QString& logical);
};

// "qz" followed by the column cipher (program key of the current
// configuration) of `text`.
QString CipheredTableName(const QString& text);
// The balance-history table of one investor: "qz" + cipher of "w" + id + "_" + login.
QString BalanceHistoryTableName(const QString& investorId, const QString& login);
// The curve table of one coin in the second catalog: "Krivka_" + coin.
QString CurveTableName(const QString& coin);

// The physical names of the 38 logical tables, in their declared order.
struct RDBTables {
    QString Investors, Markets, BannedCountries, Activity, Info, MailRequest, Wallets,
        SELL_Profits, Messages, Unfilled_Max, Deposits, Withdrawals, Currencies,
        TradeHistory, Alerts, AML, FTWithdrawal, CAWithdrawal, RSWithdrawal,
        SBWithdrawal, DDWithdrawal, SFWithdrawal, RegularSavingSumar, RegularSaving,
        RSDeposit, MinDeposits, Partners, PartnersRequests, CAEncashTemplates,
        CATemplates, SBRequests, DDRequests, DDPartners, PublicChat, Layouts,
        CashFlow, AddressBook, LogTable;

    // The 38 logical names in declared order.
    static const QStringList& logicalNames();
    // Field by logical name (nullptr for an unknown name).
    QString* field(const QString& logical);
    const QString* field(const QString& logical) const;
    // All 38 values in declared order.
    QStringList values() const;
};

// Forms every entry from the registry with the current program key ("AML"
// from "aml"). Done once when the main window is first shown.
RDBTables FormDBTables();

// Physical names of the three fixed tables (configuration [tables]).
QString SettingsTableName();
QString IndividualOptionsTableName();
QString FeeViewName();

} // namespace db
