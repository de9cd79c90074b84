// A worker's number names it in the failure reports and the thread count
// (core/worker.h's WorkerId): each number belongs to one source file's
// workers, so two windows never report under one number. Read in the
// program's sources: a WorkerId made with a number and a slot text.
#include "support/program_sources.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// `WorkerId(51, QStringLiteral(...))`, `{186, QStringLiteral(...)}`, `WorkerId(47, ecText(...))`.
const QRegularExpression& numberedWorker() {
    static const QRegularExpression re(
        QStringLiteral(R"((?:\bWorkerId\s*\(|\{)\s*(\d{1,4})\s*,\s*(?:QStringLiteral|\w+Text)\s*\()"));
    return re;
}

// Each number written in more than one file, with its files ("N: a.cpp, b.cpp").
QStringList sharedNumbersIn(const QList<testing_support::SourceFile>& files) {
    QHash<int, QSet<QString>> filesOf;
    for (const testing_support::SourceFile& file : files) {
        auto it = numberedWorker().globalMatch(file.code);
        while (it.hasNext()) filesOf[it.next().captured(1).toInt()].insert(file.path);
    }
    QStringList shared;
    for (auto it = filesOf.cbegin(); it != filesOf.cend(); ++it) {
        if (it.value().size() < 2) continue;
        QStringList paths(it.value().cbegin(), it.value().cend());
        paths.sort();
        shared << QStringLiteral("%1: %2").arg(it.key()).arg(paths.join(QStringLiteral(", ")));
    }
    shared.sort();
    return shared;
}

} // namespace

TEST(WorkerNumbers, TheCheckFindsANumberWrittenInTwoFiles) {
    using testing_support::sourceOf;
    const struct {
        const char* a;
        const char* b;
        bool shared;
    } cases[] = {
        {"w = new WindowRead(this, {186, QStringLiteral(\"Form73.TStore.Execute\")});",
         "r = new WindowRead(list, {186, QStringLiteral(\"Form93.TRead.Execute\")});", true},
        {"return workers::WorkerId(47, ecText(\"Form94.TLoad.Execute\"));",
         "MonthlyFeeHost{workers::WorkerId(47, QStringLiteral(\"Form136.TFee.Execute\"))}", true},
        {"a = {105, QStringLiteral(\"Form158.TA.Execute\")};\nb = {105, QStringLiteral(\"Form158.TB.Execute\")};",
         "c = {106, QStringLiteral(\"Form159.TC.Execute\")};", false},
        {"// as {183, QStringLiteral(\"Form6.TShowLabelsStore.Execute\")} does", "s = {183, QStringLiteral(\"x\")};",
         false},
        {"int widths[] = {186, 187};", "r = {186, QStringLiteral(\"Form93.TRead.Execute\")};", false},
    };
    for (const auto& c : cases) {
        const QStringList shared = sharedNumbersIn({sourceOf(QStringLiteral("a.cpp"), QString::fromLatin1(c.a)),
                                                    sourceOf(QStringLiteral("b.cpp"), QString::fromLatin1(c.b))});
        EXPECT_EQ(!shared.isEmpty(), c.shared) << c.a << " | " << c.b;
    }
}

TEST(WorkerNumbers, EachNumberBelongsToOneFilesWorkers) {
    const QList<testing_support::SourceFile>& files = testing_support::sourceFiles();
    EXPECT_GT(files.size(), 100) << "the program's sources were not found";
    const QStringList shared = sharedNumbersIn(files);
    EXPECT_TRUE(shared.isEmpty()) << "worker numbers written in more than one file (give the newer worker a free number):\n"
                                  << shared.join(QLatin1Char('\n')).toStdString();
}
