// Where the program runs events inside its own code, read in its sources:
// only through the window thread's loop helpers (platform/named_waits.h's
// RunEvents, platform/nested_loop.h), never a raw event loop or a raw
// processEvents, whose events would be delivered inside the named wait of the
// code that runs them, unseen by the test guard.
#include "support/program_sources.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The helpers themselves, which run their loops under LoopRuns.
const QStringList kHelpers{QStringLiteral("platform/named_waits.cpp"), QStringLiteral("platform/nested_loop."),
                           QStringLiteral("platform/window_thread.cpp")};

// A QEventLoop made (its flags and includes are no loop), or events run by hand.
const QRegularExpression& rawLoop() {
    static const QRegularExpression re(
        QStringLiteral(R"((?<!class )\bQEventLoop\b(?!\s*::|\s*>))"
                       R"(|\bprocessEvents\s*\()"
                       R"(|\bsendPostedEvents\s*\()"));
    return re;
}

// The raw loops of `files`, one line each ("path:line: text").
QStringList rawLoopsIn(const QList<testing_support::SourceFile>& files) {
    QStringList found;
    for (const testing_support::SourceFile& file : files) {
        const QStringList lines = file.text.split(QLatin1Char('\n'));
        const QStringList code = file.code.split(QLatin1Char('\n'));
        for (int i = 0; i < code.size(); ++i) {
            if (code[i].trimmed().startsWith(QLatin1Char('#'))) continue;  // an include
            if (rawLoop().match(code[i]).hasMatch())
                found << QStringLiteral("%1:%2: %3").arg(file.path).arg(i + 1).arg(lines.value(i).trimmed());
        }
    }
    return found;
}

} // namespace

TEST(NestedEventLoops, TheCheckFindsARawLoopAndLetsTheHelpersAndFlagsPass) {
    using testing_support::sourceOf;
    const struct {
        const char* code;
        bool raw;
    } cases[] = {
        {"QEventLoop loop;\nloop.exec();", true},
        {"auto* l = new QEventLoop(this);", true},
        {"QCoreApplication::processEvents();", true},
        {"qApp->processEvents(QEventLoop::ExcludeUserInputEvents);", true},
        {"QCoreApplication::sendPostedEvents(receiver);", true},
        {"platform::RunEvents(QEventLoop::ExcludeUserInputEvents);", false},
        {"platform::NestedLoop loop_;\nplatform::RunEventsFor(waitMs);", false},
        {"#include <QEventLoop>\nclass QEventLoop;\nvoid f(QEventLoop::ProcessEventsFlags flags);", false},
        {"// a raw QEventLoop here would run processEvents() unseen\nconst char* s = \"QEventLoop\";", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!rawLoopsIn({sourceOf(QStringLiteral("x.cpp"), QString::fromLatin1(c.code))}).isEmpty(), c.raw) << c.code;
}

TEST(NestedEventLoops, TheProgramRunsEventsOnlyThroughItsLoopHelpers) {
    const QList<testing_support::SourceFile> files = testing_support::sourceFiles(kHelpers);
    EXPECT_GT(files.size(), 100) << "the program's sources were not found";
    const QStringList raw = rawLoopsIn(files);
    EXPECT_TRUE(raw.isEmpty()) << "events run by a raw loop (use platform::RunEvents, RunEventsFor or NestedLoop):\n"
                               << raw.join(QLatin1Char('\n')).toStdString();
}
