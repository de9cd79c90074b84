// Test main: a QApplication on the offscreen platform, the fake seams
// installed, per-user settings and the configuration in a private folder, the
// guard told which test runs (support/guard.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QRunnable>
#include <QThreadPool>

#include <latch>

#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/current_row.h"
#include "platform/fill_reads.h"
#include "platform/thread_sanitizer.h"
#include "support/fake_seams.h"
#include "support/guard.h"
#include "support/test_application.h"
#include "support/test_config.h"

// Options of the sanitizer builds (-DQM_SANITIZE=...): the defaults of every
// test program, so that a test run by hand behaves as under CTest. The
// variables TSAN_OPTIONS and UBSAN_OPTIONS still override them.
extern "C" {
const char* __tsan_default_options() {
    return "suppressions=" QM_TSAN_SUPPRESSIONS ":second_deadlock_stack=1:history_size=4";
}
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}

namespace {

// Qt Gui converts and scales large images in the threads of Qt's global
// thread pool and hands the pieces over with a latch of its own, which the
// sanitizer cannot see. Our code never runs in that pool (it uses workers
// and the window thread's hand-offs), so in ThreadSanitizer builds the pool
// threads are started once, kept for the whole run, and their memory effects
// ignored from the start of the run to its end; their locks still count, and
// no other thread is affected.
#if defined(QM_THREAD_SANITIZER)
// Ends a pool thread's ignoring as the thread itself ends: its thread-local
// destructor runs after the thread's last pass through Qt's pool bookkeeping
// and before the sanitizer's own end of the thread, so no pool thread runs
// Qt's code with its memory effects seen, and none ends with them ignored.
struct IgnoredUntilThreadEnd {
    ~IgnoredUntilThreadEnd() { QM_QT_BOOKKEEPING_END(); }
};

// One step on a thread of the pool: it holds its thread until the steps of
// all threads have started, so no thread runs two. Handed to the pool through
// Qt's own queue, so the hand-off is marked. The steps and their latch stay
// allocated to the end of the process: a pool thread may still be returning
// from its step when the last one has arrived.
class PoolStep final : public QRunnable {
public:
    explicit PoolStep(std::latch& all) : all_(all) {
        setAutoDelete(false);
        QM_HANDOFF_RELEASE(this);
    }
    void run() override {
        QM_HANDOFF_ACQUIRE(this);
        QM_QT_BOOKKEEPING_BEGIN();
        thread_local IgnoredUntilThreadEnd ignoredUntilEnd;
        all_.arrive_and_wait();
    }

private:
    std::latch& all_;
};
#endif

// Started before the first test, the pool's threads are ignored until each
// ends with the process.
struct QtPoolThreadsIgnored {
    QtPoolThreadsIgnored() {
#if defined(QM_THREAD_SANITIZER)
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->setExpiryTimeout(-1);
        const int threads = pool->maxThreadCount();
        auto* all = new std::latch(threads);
        for (int i = 0; i < threads; ++i) pool->start(new PoolStep(*all));
        all->wait();
#endif
    }
};

class ResetFakes : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { testing_support::fakes().reset(); }
};

// What the program kept of a rule broken while a test ran fails that test:
// `take` empties the program's list, `words` say what was broken.
class FailsWhatWasKept : public ::testing::EmptyTestEventListener {
public:
    FailsWhatWasKept(QStringList (*take)(), const char* words) : take_(take), words_(words) {}

private:
    void OnTestStart(const ::testing::TestInfo&) override { take_(); }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const QStringList kept = take_();
        if (kept.isEmpty()) return;
        ADD_FAILURE() << words_ << ":\n" << kept.join(QLatin1Char('\n')).toStdString();
        // QM_KEPT_REPORT names a file that gathers what every test program kept.
        const QString report = qEnvironmentVariable("QM_KEPT_REPORT");
        if (report.isEmpty()) return;
        QFile file(report);
        if (!file.open(QIODevice::Append | QIODevice::Text)) return;
        const QString name = QString::fromUtf8(test.test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test.name());
        QByteArray lines;
        for (const QString& line : kept) lines += (name + QLatin1Char('\t') + QString::fromLatin1(words_) + QLatin1Char('\t') + line + QLatin1Char('\n')).toUtf8();
        file.write(lines);
    }
    QStringList (*take_)();
    const char* words_;
};
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    testing_support::TestApplication app(argc, argv);
    const QtPoolThreadsIgnored poolThreads;
    QTemporaryDir home;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());

    testing_support::installFakes();

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetFakes);
    // A row a window made current inside a fill that neither the investor
    // nor the fill rule chose (the followers refuse it and report it,
    // platform/current_row.h).
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailsWhatWasKept(
        platform::takeRowsMadeCurrentUnasked,
        "a window made a row current that neither the investor nor its fill rule chose"));
    // A read (a database statement, an exchange call) made inside a window's
    // fill (platform/fill_reads.h).
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailsWhatWasKept(
        platform::takeReadsMadeInFill, "a window's fill read for itself instead of its window's read"));
    // An exchange call made on the window thread by a follower's or periodic
    // pass, or by a window read's apply (platform/fill_reads.h): the pass
    // reads off the window thread.
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailsWhatWasKept(
        platform::takeReadsMadeInFollowPass, "a follower's pass read on the window thread instead of off it"));
    // An exchange call, a database statement or a new connection made on the
    // window thread inside an event it delivers, outside a named wait
    // (platform/named_waits.h): typing, a filter, a choice never wait.
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailsWhatWasKept(
        platform::takeReadsOutsideNamedWaits, "the window thread waited for the exchange or the database outside a named wait"));
    ::testing::UnitTest::GetInstance()->listeners().Append(testing_support::newGuardListener());
    return RUN_ALL_TESTS();
}
