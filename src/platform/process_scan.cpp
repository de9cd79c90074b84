/*
 * Counts running processes by executable name from the numbered folders of a process table. An
 * entry is named from its exe link or, failing that, from its command line, and that name is
 * compared with the one wanted. The own-instance count sends the program's own file name down the
 * same path.
 */
#include "platform/process_scan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

bool scanIsPid(const QString& name) {
    if (name.isEmpty()) return false;
    for (QChar c : name)
        if (!c.isDigit()) return false;
    return true;
}

// The executable's file name of one process entry; empty when unknown.
QString scanExecutableName(const QString& entryPath) {
    QString target = QFile::symLinkTarget(entryPath + QStringLiteral("/exe"));
    if (!target.isEmpty()) {
        // An executable replaced or removed while it runs reads "path (deleted)".
        const QString deleted = QStringLiteral(" (deleted)");
        // For example "/usr/bin/app (deleted)" becomes "/usr/bin/app", so an instance whose file
        // was replaced still counts.
        if (target.endsWith(deleted)) target.chop(deleted.size());
        return QFileInfo(target).fileName();
    }
    QFile cmdline(entryPath + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly)) return {};
    const QByteArray raw = cmdline.read(4096);
    // NUL bytes separate the arguments: "/usr/bin/app", NUL, "--x" gives "/usr/bin/app"; without a
    // NUL the whole text read is taken.
    const qsizetype end = raw.indexOf('\0');
    const QString first = QString::fromLocal8Bit(end < 0 ? raw : raw.left(end));
    if (first.isEmpty()) return {};  // kernel threads and zombies have no command line
    return QFileInfo(first).fileName();
}

} // namespace

int CountProcessesByName(const QString& processName, const QString& procRoot) {
    if (processName.isEmpty()) return 0;
    QDir root(procRoot);
    if (!root.exists()) return 0;
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    int count = 0;
    for (const QString& entry : entries) {
        if (!scanIsPid(entry)) continue;
        const QString name = scanExecutableName(root.filePath(entry));
        // A process that ended before it could be read has an empty name and is passed over.
        if (!name.isEmpty() && name.compare(processName, Qt::CaseInsensitive) == 0) ++count;
    }
    return count;
}

QString OwnExecutableName() {
    const QString link = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!link.isEmpty()) return QFileInfo(link).fileName();
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

int CountOwnInstances() { return CountProcessesByName(OwnExecutableName()); }

} // namespace platform
