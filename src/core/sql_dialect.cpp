/*
 * Builds the SQL text that differs between two databases: Driver::Odbc gets SQL Server's wording,
 * every other driver value SQLite's. Each function depends on its arguments alone and runs
 * nothing. Names and clauses go into the text unquoted, as given; only inserted values are left to
 * placeholders.
 */
#include "core/sql_dialect.h"

#include "core/database.h"

namespace db::dialect {

QString SelectTop(Driver driver, int n, const QString& columns, const QString& rest) {
    if (driver == Driver::Odbc) return QStringLiteral("select top %1 %2 %3").arg(n).arg(columns, rest);
    return QStringLiteral("select %1 %2 limit %3").arg(columns, rest).arg(n);
}

QString InsertReturningId(Driver driver, const QString& table, const QStringList& columns) {
    QStringList marks;
    // One mark per column: three columns give "?,?,?", so values are bound in column order.
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    if (driver == Driver::Odbc)
        return QStringLiteral("insert into %1 (%2) output inserted.id values (%3)")
            .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// Has to change together with the output clause in InsertReturningId.
bool InsertYieldsIdRow(Driver driver) { return driver == Driver::Odbc; }

QString BeginStatement(Driver driver) { return driver == Driver::Odbc ? QString() : QStringLiteral("BEGIN IMMEDIATE"); }

QString GuardedTable(Driver driver, const QString& table) {
    return driver == Driver::Odbc ? table + QStringLiteral(" with (updlock, holdlock)") : table;
}

QString IntegerType(Driver driver) { return driver == Driver::Odbc ? QStringLiteral("bigint") : QStringLiteral("INTEGER"); }

QString RealType(Driver driver) { return driver == Driver::Odbc ? QStringLiteral("float") : QStringLiteral("REAL"); }
QString TextType(Driver driver) { return driver == Driver::Odbc ? QStringLiteral("nvarchar(max)") : QStringLiteral("TEXT"); }

// The name id is the one InsertReturningId reads back as inserted.id; SQLite accepts AUTOINCREMENT
// only on INTEGER PRIMARY KEY.
QString IdentityColumn(Driver driver) {
    return driver == Driver::Odbc ? QStringLiteral("id bigint identity(1,1) primary key")
                                  : QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT");
}

} // namespace db::dialect
