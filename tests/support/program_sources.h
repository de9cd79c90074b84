#pragma once
// The program's sources as the checks that read them take them: every
// .cpp/.h under src/ with its path under src/, and its code without comments
// and without the contents of string and character literals (blanked in
// place, so lines and columns stay). Header only: QM_SOURCE_DIR is the test
// program's own definition.
//
// The checks that read the sources live in the test program of tests/sources/
// (test_sources), which has no window thread and so no guard's step limit:
// reading and following the whole program takes seconds of processor time,
// more on a loaded machine, and is no step of a window. There every check
// shares one reading (sourceFiles()), made by the first check that asks.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace testing_support {

// The code of a source text without its comments and the contents of its
// string and character literals (blanked, so lines and columns stay).
inline QString codeOnly(const QString& text) {
    QString code = text;
    enum { Code, Line, Block, Text, Char } state = Code;
    for (qsizetype k = 0; k < code.size(); ++k) {
        const QChar c = code[k], next = k + 1 < code.size() ? code[k + 1] : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) state = Line;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*')) state = Block;
            else if (c == QLatin1Char('"')) state = Text;
            else if (c == QLatin1Char('\'')) state = Char;
            else continue;
            if (state == Line || state == Block) code[k] = QLatin1Char(' ');
            break;
        case Line:
            if (c == QLatin1Char('\n')) state = Code;
            else code[k] = QLatin1Char(' ');
            break;
        case Block:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                code[k] = code[k + 1] = QLatin1Char(' ');
                ++k;
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                code[k] = QLatin1Char(' ');
            }
            break;
        case Text:
        case Char:
            if (c == QLatin1Char('\\')) {
                code[k] = QLatin1Char(' ');
                if (k + 1 < code.size()) code[k + 1] = QLatin1Char(' ');
                ++k;
            } else if (c == (state == Text ? QLatin1Char('"') : QLatin1Char('\''))) {
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                code[k] = QLatin1Char(' ');
            }
            break;
        }
    }
    return code;
}

// One file of the program's sources.
struct SourceFile {
    QString path;  // under src/
    QString text;  // as written
    QString code;  // codeOnly(text)
};

// A source file given by its path and text (a check's own example).
inline SourceFile sourceOf(const QString& path, const QString& text) { return {path, text, codeOnly(text)}; }

namespace detail {
struct SourceReading {
    QList<SourceFile> files;
    QStringList unreadable;
};
// Every .cpp/.h under the project's folder `folder`, paths under it.
inline SourceReading readFolder(const QString& folder) {
    SourceReading r;
    const QString root = QString::fromUtf8(QM_SOURCE_DIR) + QLatin1Char('/') + folder;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            r.unreadable << path;
            continue;
        }
        SourceFile f{QDir(root).relativeFilePath(path), QString::fromUtf8(file.readAll()), {}};
        f.code = codeOnly(f.text);
        r.files.append(std::move(f));
    }
    std::sort(r.files.begin(), r.files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return r;
}
inline const SourceReading& sourceReading() {
    static const SourceReading reading = readFolder(QStringLiteral("src"));
    for (const QString& path : reading.unreadable) ADD_FAILURE() << path.toStdString() << " cannot be read";
    return reading;
}
inline const SourceReading& testReading() {
    static const SourceReading reading = readFolder(QStringLiteral("tests"));
    for (const QString& path : reading.unreadable) ADD_FAILURE() << path.toStdString() << " cannot be read";
    return reading;
}
} // namespace detail

// The tests' own sources: every .cpp/.h under tests/, path under tests/, read
// once like the program's.
inline const QList<SourceFile>& testSourceFiles() { return detail::testReading().files; }

// Every .cpp/.h under src/, read once by the test program (at the first
// call) and shared by every check that reads the sources.
inline const QList<SourceFile>& sourceFiles() { return detail::sourceReading().files; }

// The same, those whose path under src/ starts with one of `leftOut` left out.
inline QList<SourceFile> sourceFiles(const QStringList& leftOut) {
    QList<SourceFile> out;
    for (const SourceFile& f : sourceFiles()) {
        bool skipped = false;
        for (const QString& prefix : leftOut) skipped = skipped || f.path.startsWith(prefix);
        if (!skipped) out.append(f);
    }
    return out;
}

// The program's sources as (path under src/, text) pairs, those whose path
// under src/ starts with one of `leftOut` left out.
inline QList<std::pair<QString, QString>> programSources(const QStringList& leftOut = {}) {
    QList<std::pair<QString, QString>> out;
    for (const SourceFile& f : sourceFiles(leftOut)) out.append({f.path, f.text});
    return out;
}

} // namespace testing_support
