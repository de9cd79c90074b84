// Start-up benchmark of the client: seeds a development database into a
// temporary folder, then starts the client offscreen on it several times and
// reports, per start, the time from the process start until the main window
// has shown, the phases of the start the client reports (with the processor
// time taken by then: a start slower by its processor time ran more work or
// ran slower, one slower beyond it waited), and the processor time and peak
// resident memory of the whole process (getrusage of the child).
//
// In the same rounds it starts the floor (startup_floor.cpp: a bare Qt
// program of the client's shape behind the same 500 ms splash) and any other
// build of the client given with --compare, one start of each per round, in
// an order that turns each round, so that a load that comes and goes meets
// every program alike.
//
// Goals: every start beyond the splash within 2x the floor's median beyond
// it; no start more than 1.3x the client's median; under 1 s to the main
// window; under 150 MB. Run once quiet and once with --load 2x the cores: the
// client should be no worse relative to the floor under load.
//
//   bench_startup [--runs N] [--program PATH] [--compare PATH]... [--no-floor]
//                 [--load N] [--timeout-ms MS]
//
// --program runs another build of the client in place of this one, --compare
// adds one; either must print a line "QUILLMONT_SHOWN" once its main window
// has shown when QUILLMONT_EXIT_AFTER_SHOW=1, and quit (the default program
// does; it also prints its phases as "QUILLMONT_PHASE <monotonic ns> <phase>").
// --load starts N processes that keep a core busy during the runs.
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
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr double kSplashMs = 500;

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Phase {
    std::string name;
    double ms = 0;      // from the process start
    double cpuMs = -1;  // processor time the process had taken (-1: not reported)
};

struct ChildRun {
    bool started = false;
    bool shown = false;        // the marker line was read
    bool timedOut = false;
    int exitStatus = -1;
    double shownMs = 0;        // process start -> marker line
    double totalMs = 0;        // process start -> process end
    long peakKb = 0;           // ru_maxrss of the child
    double cpuMs = 0;          // user and system time of the child, all its threads
    std::vector<Phase> phases;
    std::string output;
};

// Reads "QUILLMONT_PHASE <ns> [cpu=<ns>] <phase>" lines of `output` (times
// relative to `startNs`).
std::vector<Phase> phasesOf(const std::string& output, long long startNs) {
    std::vector<Phase> phases;
    std::istringstream lines(output);
    std::string line;
    const std::string tag = "QUILLMONT_PHASE ";
    while (std::getline(lines, line)) {
        const size_t at = line.find(tag);
        if (at == std::string::npos) continue;
        std::istringstream fields(line.substr(at + tag.size()));
        long long ns = 0;
        fields >> ns;
        std::string phase;
        std::getline(fields, phase);
        if (!phase.empty() && phase.front() == ' ') phase.erase(0, 1);
        double cpuMs = -1;
        if (phase.rfind("cpu=", 0) == 0) {
            const size_t end = phase.find(' ');
            cpuMs = std::atoll(phase.substr(4, end - 4).c_str()) / 1e6;
            phase = end == std::string::npos ? std::string() : phase.substr(end + 1);
        }
        phases.push_back({phase, double(ns - startNs) / 1e6, cpuMs});
    }
    return phases;
}

// Runs `argv` with `env` added to the environment; stdout and stderr are read
// through a pipe. Killed after `timeoutMs`.
ChildRun runChild(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                  int timeoutMs, const char* marker) {
    ChildRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    const long long startNs = monotonicNs();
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
    const auto elapsedMs = [&] { return double(monotonicNs() - startNs) / 1e6; };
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
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.phases = phasesOf(run.output, startNs);
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return "unknown";
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? (parts[0] + " " + parts[1] + " " + parts[2]).toStdString() : "unknown";
}

// Processes that keep a core busy each, until stopped.
class Load {
public:
    explicit Load(int processes) {
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long long x = 0;
                for (;;) x = x + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Load() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

struct Program {
    Program(std::string l, std::string p, bool f = false) : label(std::move(l)), path(std::move(p)), floor(f) {}
    std::string label;
    std::string path;
    bool floor = false;
    std::vector<double> shown, beyond, peak;
    std::map<std::string, std::vector<double>> phases;
    std::vector<std::string> phaseOrder;
    int failed = 0;
};

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    int timeoutMs = 30000;
    int load = 0;
    bool withFloor = true;
    std::string program = QM_STARTUP_PROBE;
    std::vector<std::string> compared;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--program" && i + 1 < argc) program = argv[++i];
        else if (a == "--compare" && i + 1 < argc) compared.push_back(argv[++i]);
        else if (a == "--no-floor") withFloor = false;
        else if (a == "--load" && i + 1 < argc) load = std::max(0, std::atoi(argv[++i]));
        else if (a == "--timeout-ms" && i + 1 < argc) timeoutMs = std::max(1000, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr,
                         "usage: bench_startup [--runs N] [--program PATH] [--compare PATH]... [--no-floor] "
                         "[--load N] [--timeout-ms MS]\n");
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

    std::vector<Program> programs;
    if (withFloor) programs.emplace_back("floor", QM_STARTUP_FLOOR, true);
    programs.emplace_back("client", program);
    for (size_t i = 0; i < compared.size(); ++i)
        programs.emplace_back(compared.size() == 1 ? "compared" : "compared" + std::to_string(i + 1), compared[i]);

    std::printf("runs: %d of each (offscreen, seeded development database), load processes: %d, cores: %ld\n", runs,
                load, sysconf(_SC_NPROCESSORS_ONLN));
    for (const Program& p : programs) std::printf("%-9s %s\n", p.label.c_str(), p.path.c_str());
    std::printf("load average before: %s\n\n", loadAverage().c_str());
    std::printf("%-5s %-9s %11s %12s %11s %9s %10s  %s\n", "round", "program", "shown (ms)", "beyond splash",
                "exit (ms)", "cpu (ms)", "peak (MB)", "phases (ms from the process start)");

    const Load busy(load);
    int start = 0;
    for (int r = 1; r <= runs; ++r) {
        for (size_t k = 0; k < programs.size(); ++k) {
            Program& p = programs[(k + size_t(r - 1)) % programs.size()];
            // Each start gets its own settings folder: no attempt count or
            // remembered position carries over from an earlier start.
            const QString home = dir.filePath(QStringLiteral("home/%1").arg(++start));
            QDir().mkpath(home);
            const std::vector<std::pair<std::string, std::string>> env = {
                {"QT_QPA_PLATFORM", "offscreen"},
                {"QUILLMONT_EXIT_AFTER_SHOW", "1"},
                {"XDG_CONFIG_HOME", home.toStdString()},
                {"XDG_RUNTIME_DIR", home.toStdString()},
            };
            const ChildRun run = runChild({p.path, "--config", configPath}, env, timeoutMs, "QUILLMONT_SHOWN");
            if (!run.shown) {
                std::printf("%-5d %-9s main window not shown (%s, exit status %d); output:\n%s\n", r, p.label.c_str(),
                            run.timedOut ? "timed out" : "ended", run.exitStatus, run.output.c_str());
                ++p.failed;
                continue;
            }
            p.shown.push_back(run.shownMs);
            p.beyond.push_back(run.shownMs - kSplashMs);
            p.peak.push_back(run.peakKb / 1024.0);
            std::string phases;
            for (const Phase& phase : run.phases) {
                char part[160];
                if (phase.cpuMs >= 0)
                    std::snprintf(part, sizeof part, "%s%s %.0f (cpu %.0f)", phases.empty() ? "" : ", ",
                                  phase.name.c_str(), phase.ms, phase.cpuMs);
                else
                    std::snprintf(part, sizeof part, "%s%s %.0f", phases.empty() ? "" : ", ", phase.name.c_str(),
                                  phase.ms);
                phases += part;
                if (!p.phases.count(phase.name)) p.phaseOrder.push_back(phase.name);
                p.phases[phase.name].push_back(phase.ms);
            }
            std::printf("%-5d %-9s %11.1f %12.1f %11.1f %9.1f %10.1f  %s\n", r, p.label.c_str(), run.shownMs,
                        run.shownMs - kSplashMs, run.totalMs, run.cpuMs, run.peakKb / 1024.0, phases.c_str());
            std::fflush(stdout);
        }
    }
    std::printf("\nload average after: %s\n", loadAverage().c_str());

    const Program* floor = nullptr;
    for (const Program& p : programs)
        if (p.floor && !p.shown.empty()) floor = &p;
    const double floorBeyond = floor ? median(floor->beyond) : 0;
    bool failed = false;
    for (const Program& p : programs) {
        if (p.shown.empty()) {
            std::printf("\n%s: no start showed its main window\n", p.label.c_str());
            failed = true;
            continue;
        }
        failed = failed || p.failed > 0;
        const double shownMedian = median(p.shown);
        const double shownMax = *std::max_element(p.shown.begin(), p.shown.end());
        const double beyondMax = *std::max_element(p.beyond.begin(), p.beyond.end());
        const double peakMax = *std::max_element(p.peak.begin(), p.peak.end());
        std::printf("\n%s: median %.1f ms to the main window (min %.1f, max %.1f = %.2fx the median), %.1f ms "
                    "beyond the splash; largest peak memory %.1f MB\n",
                    p.label.c_str(), shownMedian, *std::min_element(p.shown.begin(), p.shown.end()), shownMax,
                    shownMax / shownMedian, median(p.beyond), peakMax);
        for (const std::string& phase : p.phaseOrder) {
            const std::vector<double>& t = p.phases.at(phase);
            std::printf("  %-34s median %7.1f ms, max %7.1f ms (%zu starts)\n", phase.c_str(), median(t),
                        *std::max_element(t.begin(), t.end()), t.size());
        }
        if (p.floor) continue;
        if (floor && floorBeyond > 0) {
            const bool withinFloor = beyondMax <= 2 * floorBeyond;
            std::printf("  beyond the splash: median %.2fx the floor's, slowest start %.2fx (goal <= 2x in every "
                        "start: %s)\n",
                        median(p.beyond) / floorBeyond, beyondMax / floorBeyond, withinFloor ? "met" : "MISSED");
        }
        std::printf("  slowest start %.2fx the median (goal <= 1.3x: %s)\n", shownMax / shownMedian,
                    shownMax <= 1.3 * shownMedian ? "met" : "MISSED");
        std::printf("  median time to the main window %.1f ms (goal < 1000 ms: %s); peak memory %.1f MB (goal < "
                    "150 MB: %s)\n",
                    shownMedian, shownMedian < 1000 ? "met" : "MISSED", peakMax, peakMax < 150 ? "met" : "MISSED");
    }
    return failed ? 1 : 0;
}
