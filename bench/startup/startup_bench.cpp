// Start-up benchmark of the client: seeds a development database into a
// temporary folder, then starts the client offscreen on it several times and
// reports, per start, the time from the process start until the main window
// has shown and the peak resident memory of the process (getrusage of the
// child). Goal: under 1 s and under 150 MB.
//
//   bench_startup [--runs N] [--program PATH] [--timeout-ms MS]
//
// --program runs another build of the client; it must print a line
// "QUILLMONT_SHOWN" and quit once its main window has shown when
// QUILLMONT_EXIT_AFTER_SHOW=1 (the default program does).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct ChildRun {
    bool started = false;
    bool shown = false;        // the marker line was read
    bool timedOut = false;
    int exitStatus = -1;
    double shownMs = 0;        // process start -> marker line
    double totalMs = 0;        // process start -> process end
    long peakKb = 0;           // ru_maxrss of the child
    std::string output;
};

// Runs `argv` with `env` added to the environment; stdout and stderr are read
// through a pipe. Killed after `timeoutMs`.
ChildRun runChild(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                  int timeoutMs, const char* marker) {
    ChildRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    run.started = true;
    close(pipeFds[1]);
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    const auto elapsedMs = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    bool open = true;
    while (open) {
        const double left = timeoutMs - elapsedMs();
        if (left <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, int(std::min(left, 200.0))) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) {
            open = false;
            break;
        }
        run.output.append(buf, size_t(n));
        if (marker && !run.shown && run.output.find(marker) != std::string::npos) {
            run.shown = true;
            run.shownMs = elapsedMs();
        }
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.totalMs = elapsedMs();
    run.peakKb = usage.ru_maxrss;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    int timeoutMs = 30000;
    std::string program = QM_STARTUP_PROBE;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--program" && i + 1 < argc) program = argv[++i];
        else if (a == "--timeout-ms" && i + 1 < argc) timeoutMs = std::max(1000, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: bench_startup [--runs N] [--program PATH] [--timeout-ms MS]\n");
            return 2;
        }
    }

    // The embedded configuration, copied beside a fresh development database
    // (its database folder "../var" then lies inside the temporary folder).
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkpath("config") || !QDir(dir.path()).mkpath("home")) return 1;
    const QString config = dir.filePath("config/quillmont.ini");
    if (!QFile::copy(QStringLiteral(QM_DEFAULT_INI), config)) {
        std::fprintf(stderr, "cannot copy %s\n", QM_DEFAULT_INI);
        return 1;
    }
    const std::string configPath = config.toStdString();
    const ChildRun seed = runChild({QM_DEVDB_TOOL, "--config", configPath, "init"}, {}, 120000, nullptr);
    if (seed.exitStatus != 0) {
        std::fprintf(stderr, "seeding the development database failed:\n%s\n", seed.output.c_str());
        return 1;
    }

    std::printf("program: %s\nruns: %d (offscreen, seeded development database)\n\n", program.c_str(), runs);
    std::printf("%-5s %14s %14s %14s\n", "run", "shown (ms)", "exit (ms)", "peak RSS (MB)");
    std::vector<double> shown, peak;
    bool failed = false;
    for (int r = 1; r <= runs; ++r) {
        // Each start gets its own settings folder: no attempt count or
        // remembered position carries over from an earlier start.
        const QString home = dir.filePath(QStringLiteral("home/%1").arg(r));
        QDir().mkpath(home);
        const std::vector<std::pair<std::string, std::string>> env = {
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QUILLMONT_EXIT_AFTER_SHOW", "1"},
            {"XDG_CONFIG_HOME", home.toStdString()},
            {"XDG_RUNTIME_DIR", home.toStdString()},
        };
        const ChildRun run = runChild({program, "--config", configPath}, env, timeoutMs, "QUILLMONT_SHOWN");
        if (!run.shown) {
            std::printf("%-5d main window not shown (%s, exit status %d); output:\n%s\n", r,
                        run.timedOut ? "timed out" : "ended", run.exitStatus, run.output.c_str());
            failed = true;
            continue;
        }
        shown.push_back(run.shownMs);
        peak.push_back(run.peakKb / 1024.0);
        std::printf("%-5d %14.1f %14.1f %14.1f\n", r, run.shownMs, run.totalMs, run.peakKb / 1024.0);
    }
    if (shown.empty()) return 1;
    const double shownMedian = median(shown);
    const double peakMax = *std::max_element(peak.begin(), peak.end());
    std::printf("\nmedian time to the main window: %.1f ms (goal < 1000 ms: %s)\n", shownMedian,
                shownMedian < 1000 ? "met" : "MISSED");
    std::printf("largest peak resident memory: %.1f MB (goal < 150 MB: %s)\n", peakMax,
                peakMax < 150 ? "met" : "MISSED");
    return failed ? 1 : 0;
}
