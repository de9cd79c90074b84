// Linked into the start-up benchmark's copy of the client: with
// QUILLMONT_EXIT_AFTER_SHOW=1 the program prints "QUILLMONT_SHOWN" once the
// main window has shown (queued after its show event, as earlier builds of
// the probe did), each phase of the start as "QUILLMONT_PHASE <ns> cpu=<ns>
// <phase>" (the monotonic clock, which the benchmark reads too, and the
// processor time the process has taken, all its threads), and quits once
// the main window's first showing is done and every window is built. With
// QUILLMONT_EXIT_AT_PHASE=<phase> it ends at once at that phase (to profile a
// start up to it).
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/start_phases.h"

namespace {

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void printPhase(const char* phase) {
    std::printf("QUILLMONT_PHASE %lld cpu=%lld %s\n", monotonicNs(), processCpuNs(), phase);
    std::fflush(stdout);
}

class StartupShowProbe final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Show && watched->isWidgetType() &&
            watched->objectName() == QLatin1String("Form1")) {
            seen_ = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("QUILLMONT_SHOWN\n");
                std::fflush(stdout);
            });
            // A showing that never ends (a message waiting for a click) ends the run.
            QTimer::singleShot(20000, qApp, [] { QCoreApplication::quit(); });
        }
        return false;
    }

private:
    bool seen_ = false;
};

void installStartupShowProbe() {
    if (qEnvironmentVariableIntValue("QUILLMONT_EXIT_AFTER_SHOW") != 1) return;
    // The libraries loaded and the application object made (this runs at its end).
    printPhase("application made");
    qApp->installEventFilter(new StartupShowProbe(qApp));
    platform::setStartPhaseWatcher([](const char* phase) {
        printPhase(phase);
        if (qEnvironmentVariable("QUILLMONT_EXIT_AT_PHASE") == QLatin1String(phase)) std::_Exit(0);
        // The run ends once the main window's first showing is done and every
        // window is built, whichever comes last.
        static bool shown = false, built = false;
        shown = shown || std::string_view(phase) == "first showing done";
        built = built || std::string_view(phase) == "windows registered";
        if (shown && built) QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installStartupShowProbe)
