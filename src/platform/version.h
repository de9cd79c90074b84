#pragma once
// The running version of the client: the one place it comes from (the
// project version of the build). The main window's version label shows it,
// the settings window's About page repeats it, and the version checks
// compare the service's published version against it.
#include <QString>

namespace platform {

QString RunningVersion();

} // namespace platform
