#include "support/guard.h"

#include "platform/modal_runs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#endif

#ifndef QM_TEST_SLOWDOWN_DEFAULT
#define QM_TEST_SLOWDOWN_DEFAULT 1
#endif

namespace testing_support {

// Apart from the other support files' helpers, which share their unity batch.
namespace {
namespace guarding {

constexpr int kBaseLimitMs = 40000;
constexpr int kTickMs = 250;

// The limit while a ShortStepLimit lives (0: none does).
std::atomic<int> shortenedLimit{0};

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool onWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString seconds(qint64 ms) { return QString::number((ms + 500) / 1000); }

// "app/journeys_test.cpp:120" for a file under tests/.
QString placeOf(const char* file, int line) {
    QString path = QString::fromUtf8(file);
    if (const qsizetype tests = path.lastIndexOf(QLatin1String("/tests/")); tests >= 0) path = path.mid(tests + 7);
    return QStringLiteral("%1:%2").arg(path).arg(line);
}

struct Entry {
    const Step* step = nullptr;
    QString what;
    const char* file = nullptr;
    int line = 0;
    qint64 began = 0;
    QPointer<QDialog> run;

    QString name() const { return file ? QStringLiteral("%1 (%2)").arg(what, placeOf(file, line)) : what; }
};

// What the guard knows. The window thread writes it under the lock; the
// watchdog reads the time stamps, and the rest only when it reports.
struct Guard {
    std::mutex mutex;
    std::vector<Entry> steps;  // the window thread's steps, the outermost first
    Entry lastEnded;           // the step that ended last (no step when `what` is empty)
    QString test;              // the test running, or where the run is between tests
    QString modal;             // the modal windows running, as last seen on the window thread
    std::atomic<qint64> moved{nowMs()};  // a step or a modal run began or ended
    std::atomic<qint64> alive{nowMs()};  // the window thread last ran the guard's timer
    long windowThread = 0;     // the window thread's id in the system (Linux), 0 when unknown
    QPointer<QTimer> timer;
    std::thread watchdog;
    std::condition_variable stop;
    bool stopping = false;
};

// What the system says the thread is doing: 'R' running, 'S' or 'D'
// waiting; 0 when it cannot tell. A few looks, since a thread in a loop may
// be seen between two turns.
char windowThreadState(long id) {
#if defined(__linux__)
    if (id <= 0) return 0;
    char seen = 0;
    for (int look = 0; look < 5 && seen != 'R'; ++look) {
        if (look) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string path = "/proc/self/task/" + std::to_string(id) + "/stat";
        std::FILE* f = std::fopen(path.c_str(), "r");
        if (!f) return 0;
        char line[512] = {};
        const size_t read = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        // "id (name) S ...": the state follows the name's closing parenthesis.
        const char* close = std::strrchr(line, ')');
        if (!read || !close || close[1] != ' ') return 0;
        seen = close[2];
    }
    return seen;
#else
    (void)id;
    return 0;
#endif
}

// Kept to the end of the process: the watchdog may read it to the last.
Guard& guard() {
    static Guard* g = new Guard;
    return *g;
}

QString nameOf(const QObject* o) {
    if (!o) return QStringLiteral("(gone)");
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// The windows running modally now, the outermost first: the platform's runs
// and the runs of the fake seams that show. Window thread only.
QList<QWidget*> modalRuns() {
    QList<QWidget*> runs = platform::ModalRunWindows();
    std::lock_guard lock(guard().mutex);
    for (const Entry& e : guard().steps)
        if (e.run && e.run->isVisible() && !runs.contains(e.run.data())) runs << e.run.data();
    return runs;
}

QString describeRuns(const QList<QWidget*>& runs) {
    if (runs.isEmpty()) return {};
    QStringList names;
    for (const QWidget* w : runs) names << nameOf(w) + (w->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    QString text = names.join(QStringLiteral(" > "));
    const QWindow* modal = QGuiApplication::modalWindow();
    const QWidget* innermost = runs.back();
    if (!modal) text += QStringLiteral("; no window is the application's modal one");
    else if (!innermost->windowHandle() || innermost->windowHandle() != modal)
        text += QStringLiteral("; the application's modal window: %1").arg(nameOf(modal));
    return text;
}

// The test running as the listener named it, else as GoogleTest has it (a
// death test's child process gets no listener events). Under the lock.
QString testName() {
    if (!guard().test.isEmpty()) return guard().test;
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        return QStringLiteral("%1.%2").arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    return QStringLiteral("(no test)");
}

// Under the lock.
QString describeLocked(qint64 now) {
    const Guard& g = guard();
    QStringList lines;
    lines << QStringLiteral("  test: ") + testName();
    if (g.steps.empty()) {
        lines << QStringLiteral("  step: the test's own code, after the last step to end");
    } else {
        QStringList names;
        for (const Entry& e : g.steps) names << e.name();
        lines << QStringLiteral("  steps: ") + names.join(QStringLiteral(" > "));
        lines << QStringLiteral("  the innermost step began %1 s ago").arg(seconds(now - g.steps.back().began));
    }
    lines << QStringLiteral("  the last step to end: ") + (g.lastEnded.what.isEmpty() ? QStringLiteral("(none)") : g.lastEnded.name());
    lines << QStringLiteral("  running modally (as the window thread saw it last): ") +
                 (g.modal.isEmpty() ? QStringLiteral("none") : g.modal);
    return lines.join(QLatin1Char('\n'));
}

// The place of the innermost step that has one (else of the step that ended
// last), for GoogleTest's failure line.
std::pair<const char*, int> innermostPlace() {
    std::lock_guard lock(guard().mutex);
    for (auto it = guard().steps.rbegin(); it != guard().steps.rend(); ++it)
        if (it->file) return {it->file, it->line};
    if (guard().lastEnded.file) return {guard().lastEnded.file, guard().lastEnded.line};
    return {__FILE__, __LINE__};
}

// Notes the modal windows running now (window thread): a run that began or
// ended moves the test on. Returns them.
QList<QWidget*> noteModalRuns(qint64 now) {
    Guard& g = guard();
    const QList<QWidget*> runs = modalRuns();
    const QString text = describeRuns(runs);
    std::lock_guard lock(g.mutex);
    if (text != g.modal) {
        g.modal = text;
        g.moved = now;
    }
    return runs;
}

// The window thread's check, from its event loop (a modal run waiting for
// input runs it): modal runs in a test that stands still are ended.
void tick() {
    Guard& g = guard();
    const qint64 now = nowMs();
    g.alive = now;
    const QList<QWidget*> runs = noteModalRuns(now);
    if (runs.isEmpty() || now - g.moved < stepLimitMs()) return;
    const auto [file, line] = innermostPlace();
    ADD_FAILURE_AT(file, line) << "the test stood still: no step began or ended for " << seconds(now - g.moved).toStdString()
                               << " s (the step limit); the guard ends the modal runs\n"
                               << whereTheTestStands().toStdString();
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        const QPointer<QWidget> w = *it;
        if (!w || !w->isVisible()) continue;
        if (auto* dialog = qobject_cast<QDialog*>(w.data())) dialog->done(QDialog::Rejected);
        else w->hide();
    }
    g.moved = nowMs();
}

// The watchdog: a stand-still the window thread does not end itself ends
// the program, with the message.
void watch() {
    Guard& g = guard();
    std::unique_lock lock(g.mutex);
    while (!g.stopping) {
        g.stop.wait_for(lock, std::chrono::milliseconds(kTickMs));
        if (g.stopping) break;
        const qint64 now = nowMs(), limit = stepLimitMs();
        const qint64 still = now - g.moved;
        // The window thread's own check (its timer) comes first.
        if (still < limit + std::max<qint64>(limit / 8, 4 * kTickMs)) continue;
        const qint64 silent = now - g.alive;
        QString why = QStringLiteral("the window thread runs events, but the step does not end");
        // No tick of the window thread for most of the stand-still: it runs no events.
        if (silent > std::max<qint64>(3 * kTickMs, still / 2)) {
            why = QStringLiteral("the window thread has run no event for %1 s: ").arg(seconds(silent));
            switch (windowThreadState(g.windowThread)) {
            case 'R':
                why += QStringLiteral("it is busy, in a loop that never returns to the events");
                break;
            case 'S':
            case 'D':
                why += QStringLiteral("it is blocked, waiting for a lock, a thread or an answer that does not come");
                break;
            default:
                why += QStringLiteral("it is blocked or in a loop");
            }
        }
        const QString test = testName();
        const QString report =
            QStringLiteral("\n[  GUARD   ] %1: no step began or ended for %2 s (the step limit is %3 s); %4.\n%5\n"
                           "[  GUARD   ] The guard ends the test program.\n[  FAILED  ] %1\n")
                .arg(test, seconds(still), seconds(limit), why, describeLocked(now));
        std::fflush(stdout);
        std::fputs(report.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

void named(const QString& where) {
    Guard& g = guard();
    std::lock_guard lock(g.mutex);
    g.test = where;
    g.lastEnded = {};
    g.moved = nowMs();
}

class Listener final : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override {
        named(QStringLiteral("the set-up of the test suite %1").arg(QString::fromUtf8(suite.name())));
    }
    void OnTestStart(const ::testing::TestInfo& test) override {
        named(QStringLiteral("%1.%2").arg(QString::fromUtf8(test.test_suite_name()), QString::fromUtf8(test.name())));
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        named(QStringLiteral("after %1.%2").arg(QString::fromUtf8(test.test_suite_name()), QString::fromUtf8(test.name())));
    }
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
        named(QStringLiteral("after the test suite %1").arg(QString::fromUtf8(suite.name())));
    }
};

} // namespace guarding
} // namespace

int stepLimitMs() {
    static const int limit = [] {
        bool ok = false;
        double slowdown = qEnvironmentVariable("QM_TEST_SLOWDOWN").toDouble(&ok);
        if (!ok || slowdown <= 0) slowdown = QM_TEST_SLOWDOWN_DEFAULT;
        return int(std::clamp(guarding::kBaseLimitMs * slowdown, 1000.0, 3600000.0));
    }();
    const int shortened = guarding::shortenedLimit.load();
    return shortened > 0 ? shortened : limit;
}

ShortStepLimit::ShortStepLimit(int ms) : before_(guarding::shortenedLimit.exchange(ms)) {}

ShortStepLimit::~ShortStepLimit() { guarding::shortenedLimit.store(before_); }

Step::Step(QString what, const std::source_location& where)
    : what_(std::move(what)), file_(where.file_name()), line_(int(where.line())) {
    begin(nullptr);
}

Step::Step(QString what, QDialog* run) : what_(std::move(what)) { begin(run); }

void Step::begin(QDialog* run) {
    if (!guarding::onWindowThread()) return;
    counted_ = true;
    began_ = guarding::nowMs();
    guarding::noteModalRuns(began_);
    guarding::Guard& g = guarding::guard();
    std::lock_guard lock(g.mutex);
    g.steps.push_back({this, what_, file_, line_, began_, run});
    g.moved = began_;
}

Step::~Step() {
    if (!counted_) return;
    guarding::noteModalRuns(guarding::nowMs());
    guarding::Guard& g = guarding::guard();
    std::lock_guard lock(g.mutex);
    const auto it = std::find_if(g.steps.rbegin(), g.steps.rend(), [this](const guarding::Entry& e) { return e.step == this; });
    if (it != g.steps.rend()) {
        g.lastEnded = *it;
        g.lastEnded.run = nullptr;
        g.steps.erase(std::next(it).base());
    }
    g.moved = guarding::nowMs();
}

bool Step::endsAtLimit(int waitMs) const {
    if (!counted_ || waitMs <= stepLimitMs() || guarding::nowMs() - began_ <= stepLimitMs()) return false;
    const char* file = file_ ? file_ : __FILE__;
    const int line = file_ ? line_ : __LINE__;
    ADD_FAILURE_AT(file, line) << what_.toStdString() << " outlasted the step limit of " << guarding::seconds(stepLimitMs()).toStdString()
                               << " s and ends\n"
                               << whereTheTestStands().toStdString();
    return true;
}

QString whereTheTestStands() {
    std::lock_guard lock(guarding::guard().mutex);
    return guarding::describeLocked(guarding::nowMs());
}

void startGuard() {
    guarding::Guard& g = guarding::guard();
    if (g.timer || !guarding::onWindowThread()) return;
    g.timer = new QTimer(QCoreApplication::instance());
    g.timer->setInterval(guarding::kTickMs);
    QObject::connect(g.timer, &QTimer::timeout, g.timer, guarding::tick);
    g.timer->start();
    g.moved = guarding::nowMs();
    g.alive = guarding::nowMs();
#if defined(__linux__)
    g.windowThread = long(::syscall(SYS_gettid));
#endif
    {
        std::lock_guard lock(g.mutex);
        g.stopping = false;
    }
    g.watchdog = std::thread(guarding::watch);
}

void stopGuard() {
    guarding::Guard& g = guarding::guard();
    {
        std::lock_guard lock(g.mutex);
        g.stopping = true;
    }
    g.stop.notify_all();
    if (g.watchdog.joinable()) g.watchdog.join();
    delete g.timer.data();
}

::testing::TestEventListener* newGuardListener() { return new guarding::Listener; }

} // namespace testing_support
