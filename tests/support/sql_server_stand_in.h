#pragma once
// SQL Server's place in a test. While a stand-in lives, the Qt driver name of
// ODBC ("QODBC") is taken by a driver of its own: a connection manager
// configured for ODBC speaks SQL Server's dialect (lock hints on guarded
// reads, no BEGIN statement), while every statement runs on one SQLite file
// with the lock hints taken out. So a write goes on past its guarded reads to
// its write, and the connection manager's statement observer sees every
// statement as the server would receive it. Only the hints are changed: a
// statement in any other dialect of the server's own (an insert that returns
// its id, say) fails on SQLite as it is.
//
// One stand-in at a time, made and ended on the thread that uses its
// connections, which all share its one SQLite connection (and so its
// transaction); the plugin driver comes back when it ends, after the
// connections it served.
#include <QString>

namespace testing_support {

class SqlServerStandIn {
public:
    explicit SqlServerStandIn(const QString& sqliteFile);
    ~SqlServerStandIn();
    SqlServerStandIn(const SqlServerStandIn&) = delete;
    SqlServerStandIn& operator=(const SqlServerStandIn&) = delete;

    // The lock hints SQL Server's guarded reads carry (" with (updlock, holdlock)").
    static QString lockHints();
    // `sql` with every lock hint taken out.
    static QString withoutLockHints(const QString& sql);
};

} // namespace testing_support
