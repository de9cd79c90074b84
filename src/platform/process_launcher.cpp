/*
 * Starts other programs through a replaceable launcher: processLauncher() returns the installed
 * object or, when none is set, one that uses QProcess.
 */
#include "platform/process_launcher.h"

#include <QProcess>

#include <atomic>

namespace platform {

namespace {

class DetachedLauncher final : public ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory) override {
        return QProcess::startDetached(program, arguments, workingDirectory);
    }
};

// An installed launcher must stay alive until it is replaced, since processLauncher() hands out a
// reference to it.
std::atomic<ProcessLauncher*> installedLauncher{nullptr};

} // namespace

ProcessLauncher& processLauncher() {
    static DetachedLauncher real;
    ProcessLauncher* l = installedLauncher.load();
    return l ? *l : real;
}

void setProcessLauncher(ProcessLauncher* launcher) { installedLauncher.store(launcher); }

} // namespace platform
