/*
 * Each tick runs one connection check on the database, turns the result and the recorded online
 * state into two status lines, and hands them to whichever window callbacks are set.
 */
#include "core/connection_monitor.h"

#include "core/database.h"
#include "platform/seams.h"

namespace db {

ConnectionMonitor::ConnectionMonitor(Database& database) : database_(database) {}

QString ConnectionMonitor::LocalLine(bool online) {
    return online ? QStringLiteral("Localhost internet connection : OK")
                  : QStringLiteral("Localhost internet connection : failed");
}

QString ConnectionMonitor::ServerLine(bool online, bool ok) {
    if (!online) return {};
    return ok ? QStringLiteral("Server connection : OK") : QStringLiteral("Server connection : failed");
}

MonitorStatus ConnectionMonitor::tick() {
    // The guard's steps; a rebuilt or new connection is kept in CON_4.
    MonitorStatus s;
    s.ok = database_.CheckConnection() == 1;
    // Read after the check, because CheckConnection is what records this state; read before it,
    // the lines would describe the previous pass.
    const bool online = database_.net_s0() == QLatin1String("true");
    s.localLine = LocalLine(online);
    s.serverLine = ServerLine(online, s.ok);
    if (showStatus) showStatus(s.localLine, s.serverLine);
    if (loginWindowActive && loginWindowActive() && setLoginControlsVisible) setLoginControlsVisible(s.ok);
    return s;
}

} // namespace db
