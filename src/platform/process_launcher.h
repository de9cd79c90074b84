#pragma once
// The seam through which the program starts another program (the verified
// setup of a forced update). The real launcher starts it detached; tests
// install a double that records the start.
#include <QString>
#include <QStringList>

namespace platform {

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts `program` with `arguments` in `workingDirectory`, detached from
    // this process. True when the program was started.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingDirectory) = 0;
};

// The installed launcher (the real one unless a test replaced it).
ProcessLauncher& processLauncher();
// Installs `launcher` (not owned); nullptr restores the real one.
void setProcessLauncher(ProcessLauncher* launcher);

} // namespace platform
