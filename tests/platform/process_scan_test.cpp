// The single-instance test over the process table: a made-up table for the
// naming rules, and the real one with processes this test starts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/process_launcher.h"
#include "platform/process_scan.h"

namespace {

// A /proc-like folder: numbered entries with an exe link or a command line.
class FakeProcTable {
public:
    void withExe(const QString& pid, const QString& target) {
        QDir(dir.path()).mkpath(pid);
        QFile::link(target, dir.filePath(pid + "/exe"));
    }
    void withCmdline(const QString& pid, const QByteArray& cmdline) {
        QDir(dir.path()).mkpath(pid);
        QFile f(dir.filePath(pid + "/cmdline"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cmdline);
    }
    QString root() const { return dir.path(); }
    QTemporaryDir dir;
};

} // namespace

TEST(ProcessScan, CountsByExecutableFileNameWithoutRegardToCase) {
    FakeProcTable t;
    t.withExe("10", "/opt/quillmont/quillmont");
    t.withExe("11", "/home/u/other/QUILLMONT");                     // other folder, other case: counted
    t.withExe("12", "/opt/quillmont/quillmont (deleted)");          // replaced while running: counted
    t.withExe("13", "/opt/quillmont/quillmont-devdb");              // a longer name: not counted
    t.withCmdline("14", QByteArray("/opt/quillmont/quillmont\0--config\0x.ini\0", 39));  // link not readable
    t.withCmdline("15", QByteArray());                              // kernel thread: no name
    t.withExe("self", "/opt/quillmont/quillmont");                  // not a process number
    QDir(t.root()).mkpath("quillmont");                             // not a process number either

    EXPECT_EQ(platform::CountProcessesByName("quillmont", t.root()), 4);
    EXPECT_EQ(platform::CountProcessesByName("Quillmont", t.root()), 4);
    EXPECT_EQ(platform::CountProcessesByName("quillmont-devdb", t.root()), 1);
    EXPECT_EQ(platform::CountProcessesByName("quill", t.root()), 0);
    EXPECT_EQ(platform::CountProcessesByName("", t.root()), 0);
    EXPECT_EQ(platform::CountProcessesByName("quillmont", t.root() + "/missing"), 0);
}

TEST(ProcessScan, SeesThisProgramAndProcessesItStarts) {
    EXPECT_EQ(platform::OwnExecutableName(), QStringLiteral("test_platform"));
    EXPECT_GE(platform::CountOwnInstances(), 1);

    // A copy of `sleep` under a name no other process has.
    const QString sleep = QStandardPaths::findExecutable("sleep");
    ASSERT_FALSE(sleep.isEmpty());
    QTemporaryDir dir;
    const QString name = QStringLiteral("qm_scan_%1").arg(QCoreApplication::applicationPid());
    const QString copy = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(sleep, copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);

    EXPECT_EQ(platform::CountProcessesByName(name), 0);
    QProcess a, b;
    a.start(copy, {"30"});
    b.start(copy, {"30"});
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    EXPECT_EQ(platform::CountProcessesByName(name), 2);
    EXPECT_EQ(platform::CountProcessesByName(name.toUpper()), 2);
    a.kill();
    a.waitForFinished();
    EXPECT_EQ(platform::CountProcessesByName(name), 1);
    b.kill();
    b.waitForFinished();
    EXPECT_EQ(platform::CountProcessesByName(name), 0);
}

TEST(ProcessLauncher, RealLauncherStartsDetachedAndReportsFailure) {
    QTemporaryDir dir;
    const QString mark = dir.filePath("started");
    const QString sh = QStandardPaths::findExecutable("sh");
    ASSERT_FALSE(sh.isEmpty());
    EXPECT_TRUE(platform::processLauncher().startDetached(sh, {"-c", "echo ok > started"}, dir.path()));
    for (int i = 0; i < 100 && !QFile::exists(mark); ++i) QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(mark));
    EXPECT_FALSE(platform::processLauncher().startDetached(dir.filePath("missing"), {}, dir.path()));
}
