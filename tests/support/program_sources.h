#pragma once
// The program's sources as the checks that read them take them: every
// .cpp/.h under src/ with its path under src/, and its code without comments
// and without the contents of string and character literals (blanked in
// place, so lines and columns stay). Header only: QM_SOURCE_DIR is the test
// program's own definition.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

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

// The program's sources (path under src/ and text), those whose path under
// src/ starts with one of `leftOut` left out.
inline QList<std::pair<QString, QString>> programSources(const QStringList& leftOut = {}) {
    const QString src = QString::fromUtf8(QM_SOURCE_DIR) + QStringLiteral("/src");
    QList<std::pair<QString, QString>> out;
    QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(src).relativeFilePath(path);
        bool skipped = false;
        for (const QString& prefix : leftOut) skipped = skipped || relative.startsWith(prefix);
        if (skipped) continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) out.append({relative, QString::fromUtf8(file.readAll())});
        else ADD_FAILURE() << path.toStdString() << " cannot be read";
    }
    return out;
}

} // namespace testing_support
