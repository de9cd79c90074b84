#pragma once
// The single-instance test: counts running processes by the file name of
// their executable, from the Linux process table (/proc).
#include <QString>

namespace platform {

// The number of running processes whose executable file name (name and
// extension, without folder) equals `processName`, compared without regard
// to letter case. A process whose executable link cannot be read (another
// user's) is named by the first word of its command line instead. 0 when the
// process table cannot be read. `procRoot` is the process table's folder.
int CountProcessesByName(const QString& processName, const QString& procRoot = QStringLiteral("/proc"));

// The file name of the running program's executable ("quillmont").
QString OwnExecutableName();

// CountProcessesByName of the own executable's file name (1 when this is the
// only running instance).
int CountOwnInstances();

} // namespace platform
