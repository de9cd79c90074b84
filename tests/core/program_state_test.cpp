// Program-wide state: shared values under concurrent readers and writers, the
// worker bookkeeping, the worker failure report, table names and markers.
#include "core/cipher.h"
#include "core/program_state.h"
#include "support/fake_seams.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SharedValue, SnapshotStaysValidAfterReplaceAndUpdatesAreNotLost) {
    Shared<QStringList> list(QStringList{"a"});
    const auto before = list.snapshot();
    list.replace({"b", "c"});
    EXPECT_EQ(*before, QStringList{"a"});
    EXPECT_EQ(list.snapshot()->size(), 2);

    // Many writers appending at once while readers iterate.
    Shared<QList<int>> numbers;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            const auto s = numbers.snapshot();
            int sum = 0;
            for (int v : *s) sum += v;   // never a torn list
            (void)sum;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) numbers.update([&](QList<int>& l) { l.append(t); });
        });
    for (auto& w : writers) w.join();
    stop = true;
    reader.join();
    EXPECT_EQ(numbers.snapshot()->size(), 1000);
}

TEST(WorkerBookkeeping, ScopesCountListAndShareSlots) {
    ProgramState state;
    QThread a, b;
    {
        WorkerScope first(state, 67, "Form1.TInsertLogThread.Insert", &a);
        {
            WorkerScope second(state, 67, "Form1.TInsertLogThread.Insert", &b);
            WorkerScope other(state, 48, "TLoad_OptionsThread", nullptr);
            EXPECT_EQ(state.PocetVlaken.load(), 3);
            EXPECT_EQ(state.ThreadList.size(), 2);
            const auto taken = state.VlaknoList.occupied();
            ASSERT_EQ(taken.size(), 2);
            EXPECT_EQ(taken[0].first, 48);
            EXPECT_EQ(taken[1].second, "Form1.TInsertLogThread.Insert");
        }
        // The slot stays named while one instance of the worker still runs.
        EXPECT_EQ(state.VlaknoList.at(67), "Form1.TInsertLogThread.Insert");
        EXPECT_TRUE(state.VlaknoList.at(48).isEmpty());
        EXPECT_EQ(state.PocetVlaken.load(), 1);
        EXPECT_TRUE(state.ThreadList.contains(&a));
        EXPECT_FALSE(state.ThreadList.contains(&b));
    }
    EXPECT_EQ(state.PocetVlaken.load(), 0);
    EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());
    EXPECT_EQ(state.ThreadList.size(), 0);
    // Out-of-range process numbers are ignored, not written past the slots.
    state.VlaknoList.take(0, "x");
    state.VlaknoList.take(501, "x");
    EXPECT_TRUE(state.VlaknoList.occupied().isEmpty());
}

TEST(WorkerBookkeeping, FailureIsReportedOnlyWhenSwitchedOn) {
    auto& dialogs = testing_support::fakes().dialogs;
    ProgramState state;
    state.Options.update([](ROptions& o) { o.ThreadErrors = "tssOff"; });
    reportWorkerFailure(state, 48);
    state.Options.update([](ROptions& o) { o.ThreadErrors = "tsson"; });
    reportWorkerFailure(state, 48);
    EXPECT_TRUE(dialogs.texts().isEmpty());
    state.Options.update([](ROptions& o) { o.ThreadErrors = "tssOn"; });
    reportWorkerFailure(state, 67);
    EXPECT_EQ(dialogs.texts(), QStringList{"Process #67 error"});
}

TEST(ProgramStateNames, TableNamesAndMarkersAreFormedWithTheProgramKey) {
    ProgramState state;
    EXPECT_TRUE(state.DB.Investors.isEmpty());
    EXPECT_TRUE(state.sc.snapshot()->TR.isEmpty());
    formNamesAndMarkers(state);
    EXPECT_EQ(state.DB.Investors, "qz" + Encipher("Investors"));
    EXPECT_EQ(state.DB.AML, "qz" + Encipher("aml"));
    EXPECT_EQ(state.DB.LogTable, "qz" + Encipher("LogTable"));
    const auto sc = state.sc.snapshot();
    EXPECT_EQ(sc->TR, Encipher("true"));
    EXPECT_EQ(sc->FL, Encipher("false"));
    EXPECT_EQ(sc->Memo, "MEMO_NEEDED");
    EXPECT_EQ(sc->RX, "?dt=");
    EXPECT_FALSE(state.CanStart());
}

} // namespace
