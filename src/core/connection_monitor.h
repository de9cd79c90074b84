#pragma once
// The one-second connection monitor of the main window (its Timer3): the
// connection guard's steps, the two status lines of the connection alert
// window and the visibility of the login controls while the login window is
// active. A plain class: the main window calls tick() from its timer and
// supplies the window effects as callbacks.
#include <QString>
#include <functional>

namespace db {

class Database;

struct MonitorStatus {
    bool ok = false;
    QString localLine;    // "Localhost internet connection : OK" / ": failed"
    QString serverLine;   // "Server connection : OK" / ": failed", empty when offline
};

class ConnectionMonitor {
public:
    explicit ConnectionMonitor(Database& database);

    // Writes the two lines into the connection alert window.
    std::function<void(const QString& localLine, const QString& serverLine)> showStatus;
    // True while the login window is active (its countdown runs).
    std::function<bool()> loginWindowActive;
    // ok: hide the "Connection failed" label and show the login controls;
    // not ok: the reverse.
    std::function<void(bool ok)> setLoginControlsVisible;

    // One pass (every second).
    MonitorStatus tick();

    static QString LocalLine(bool online);
    static QString ServerLine(bool online, bool ok);

private:
    Database& database_;
};

} // namespace db
