// A window's periodic reads follow its showing (platform::followWhileShown):
// the mechanism on a window of its own. That every timer of the program's
// sources is made through it, or named as one that reads nothing, is checked
// with the other source checks (tests/sources/periodic_read_sources_test.cpp).
#include "platform/fill_reads.h"
#include "platform/read_state.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The posted events run (the pass at once of a showing is posted).
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A window with two cards; the first card's follow timer counts its passes
// (a period long enough that only the passes a step makes come).
struct Window {
    QWidget window;
    QStackedWidget* cards = nullptr;
    QWidget* card = nullptr;
    QWidget* other = nullptr;
    QTimer* follow = nullptr;
    int passes = 0;
    bool throwing = false;
    QStringList marks;  // the pass running, as each pass saw it (platform::followPassRunning)

    Window() {
        auto* layout = new QVBoxLayout(&window);
        cards = new QStackedWidget(&window);
        layout->addWidget(cards);
        card = new QWidget(cards);
        other = new QWidget(cards);
        cards->addWidget(card);
        cards->addWidget(other);
        window.setObjectName(QStringLiteral("Form900"));
        follow = platform::followWhileShown(card, 3600 * 1000, QStringLiteral("Follow"), [this] {
            ++passes;
            marks << platform::followPassRunning();
            if (throwing) throw std::runtime_error("the read failed");
        });
        window.resize(200, 100);
    }
    // The timer's next pass comes now; afterwards it keeps its period.
    void nextPass() {
        const int before = passes;
        const int period = follow->interval();
        follow->start(0);
        for (int i = 0; i < 100 && passes == before; ++i) QApplication::processEvents();
        follow->start(period);
    }
    // The window's state changed as the window system changes it (its
    // title bar's button, the task bar; the program's "Hide to tray icon").
    void setState(Qt::WindowStates state) {
        window.setWindowState(state);
        settle();
    }
    // What a step did: the timer running, and the passes it made.
    ::testing::AssertionResult after(bool running, int newPasses, const char* step) {
        const int made = passes - seen;
        seen = passes;
        if (follow->isActive() == running && made == newPasses) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << step << ": running " << follow->isActive() << " (expected " << running
                                             << "), " << made << " passes (expected " << newPasses << ")";
    }
    int seen = 0;
};

// Shown, minimised and restored, hidden and shown again, its card left and
// chosen again (showings of the window's own, whose handlers read), held and
// released, a failing read.
TEST(FollowWhileShown, RunsWhileShownAndReadsAtOnceAtARestore) {
    Window w;
    EXPECT_TRUE(w.after(false, 0, "built, never shown"));
    w.window.show();
    settle();
    EXPECT_TRUE(w.after(true, 0, "shown: the window's own showing reads"));

    w.setState(Qt::WindowMinimized);
    EXPECT_TRUE(w.after(true, 0, "minimised: a window minimised still shows"));
    w.setState(Qt::WindowNoState);
    EXPECT_TRUE(w.after(true, 1, "restored"));
    // The program's "Hide to tray icon" minimises every window; its tray icon restores them.
    w.window.showMinimized();
    settle();
    w.window.showNormal();
    settle();
    EXPECT_TRUE(w.after(true, 1, "from the tray"));

    w.window.hide();
    settle();
    EXPECT_TRUE(w.after(false, 0, "hidden"));
    w.window.show();
    settle();
    EXPECT_TRUE(w.after(true, 0, "shown again"));

    w.cards->setCurrentWidget(w.other);
    settle();
    EXPECT_TRUE(w.after(false, 0, "another card"));
    w.cards->setCurrentWidget(w.card);
    settle();
    EXPECT_TRUE(w.after(true, 0, "its card again"));

    // The window's own read during a restore: no second one at once.
    w.window.setWindowState(Qt::WindowMinimized);
    settle();
    w.window.setWindowState(Qt::WindowNoState);
    platform::passRan(w.follow);
    settle();
    EXPECT_TRUE(w.after(true, 0, "restored, read by the window"));

    platform::holdFollowing(w.follow, true);
    settle();
    EXPECT_TRUE(w.after(false, 0, "held"));
    platform::holdFollowing(w.follow, false);
    EXPECT_TRUE(w.after(true, 0, "released"));
    // A hold left behind ends at the next showing, a restore included.
    platform::holdFollowing(w.follow, true);
    w.setState(Qt::WindowMinimized);
    w.setState(Qt::WindowNoState);
    EXPECT_TRUE(w.after(true, 1, "held, minimised and restored"));
    platform::holdFollowing(w.follow, true);
    w.window.hide();
    w.window.show();
    settle();
    EXPECT_TRUE(w.after(true, 0, "held, hidden and shown"));

    // A failed read leaves the timer running; the next pass reads again.
    w.throwing = true;
    w.nextPass();
    EXPECT_TRUE(w.after(true, 1, "a failed read"));
    w.throwing = false;
    w.nextPass();
    EXPECT_TRUE(w.after(true, 1, "the next"));
}

// Every pass runs marked as a pass (platform/fill_reads.h), so that a read it
// makes on the window thread is kept: the period's, a restore's and the one
// when the program comes back from the tray alike.
TEST(FollowWhileShown, EveryPassRunsMarkedAsOne) {
    Window w;
    w.window.show();
    settle();
    const struct Step {
        const char* name;
        std::function<void()> run;
    } steps[] = {
        {"the period's pass", [&w] { w.nextPass(); }},
        {"a restore",
         [&w] {
             w.setState(Qt::WindowMinimized);
             w.setState(Qt::WindowNoState);
         }},
        {"back from the tray",
         [&w] {
             w.window.showMinimized();
             settle();
             w.window.showNormal();
             settle();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        w.marks.clear();
        step.run();
        EXPECT_EQ(w.marks, QStringList{QStringLiteral("Form900.Follow")});
        EXPECT_EQ(platform::followPassRunning(), QString()) << "the pass still counts as running after it ended";
    }
}

TEST(FollowWhileShown, TheInvestorsSwitchKeepsItOffAtEveryShowing) {
    Window w;
    platform::setFollowing(w.follow, false);
    w.window.show();
    settle();
    EXPECT_TRUE(w.after(false, 0, "switched off, shown"));
    w.setState(Qt::WindowMinimized);
    w.setState(Qt::WindowNoState);
    EXPECT_TRUE(w.after(false, 0, "switched off, restored"));
    platform::setFollowing(w.follow, true);
    EXPECT_TRUE(w.after(true, 0, "switched on"));
    w.window.hide();
    settle();
    platform::setFollowing(w.follow, true);
    EXPECT_TRUE(w.after(false, 0, "switched on while hidden"));
    w.window.show();
    settle();
    EXPECT_TRUE(w.after(true, 0, "shown: the window's own showing reads"));
    EXPECT_TRUE(platform::followsShowing(w.follow));
    QTimer plain;
    EXPECT_FALSE(platform::followsShowing(&plain));
}

} // namespace
