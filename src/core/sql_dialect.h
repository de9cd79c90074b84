#pragma once
// The few differences between the SQL of the embedded database (SQLite) and
// of the service's server (Microsoft SQL Server), kept in one place.
#include <QString>
#include <QStringList>

namespace db {

enum class Driver;

namespace dialect {

// "select top N <columns> <rest>" (SQL Server) or "select <columns> <rest> limit N" (SQLite).
// `rest` starts with "from ..." and may hold where/order by clauses.
QString SelectTop(Driver driver, int n, const QString& columns, const QString& rest);

// An insert of the given columns with "?" placeholders. On SQL Server the
// statement returns the new id as its one result row ("output inserted.id");
// on SQLite the id is the inserting connection's last insert id.
QString InsertReturningId(Driver driver, const QString& table, const QStringList& columns);
// True when InsertReturningId's statement yields the id as a result row.
bool InsertYieldsIdRow(Driver driver);

// The statement that begins a transaction: SQLite "BEGIN IMMEDIATE" (the
// write lock from the start, so the transaction's reads see what every other
// writer committed and no other client writes until it ends); empty on SQL
// Server, where the driver begins it (autocommit off).
QString BeginStatement(Driver driver);

// The table of a read that guards a write of the same transaction (no such
// row yet, the row still in the state the write expects), for its "from".
// SQL Server: "<table> with (updlock, holdlock)", update and key-range locks
// held to the end of the transaction, so that a second client's guarding
// read waits until the first one commits and then sees its row; two clients
// never both pass the check. SQLite: the table alone (BeginStatement holds
// the write lock already).
QString GuardedTable(Driver driver, const QString& table);

// Column type names for creating tables.
QString IntegerType(Driver driver);
QString TextType(Driver driver);
QString RealType(Driver driver);
QString IdentityColumn(Driver driver);   // "id ... primary key" with automatic numbering

} // namespace dialect
} // namespace db
