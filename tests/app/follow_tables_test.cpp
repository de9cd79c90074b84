// Every follow timer (platform::followWhileShown) of a window is walked by
// one of the two tables that walk them, whatever its name: a follower of a
// failed read by ReadsAnswerAgain, any other periodic read by PeriodicReads.
// A window with one follow timer of each kind, none of them in either
// table's rows: each table's check finds its own, and no timer escapes both.
#include "journeys_fixture.h"

namespace apptest {
namespace {

TEST(FollowTables, EveryFollowTimerOfAWindowIsFoundByOneTablesCheck) {
    QWidget window;
    window.setObjectName(QStringLiteral("StrayWindow"));
    auto* card = new QWidget(&window);
    card->setObjectName(QStringLiteral("StrayCard"));
    const auto none = [] {};
    const struct {
        QTimer* timer;
        FollowTable table;
    } cases[] = {
        {platform::followWhileShown(&window, 60000, QStringLiteral("Timer9"), none), FollowTable::PeriodicReads},
        {platform::followWhileShown(&window, 5000, QStringLiteral("FollowTimer"), none), FollowTable::ReadsAnswerAgain},
        {platform::followWhileShown(card, 5000, QStringLiteral("StrayFollowTimer"), none), FollowTable::ReadsAnswerAgain},
        {platform::followWhileShown(card, 5000, QStringLiteral("Recheck"), none), FollowTable::PeriodicReads},
    };
    const QList<QTimer*> periodic = followTimersOf(FollowTable::PeriodicReads);
    const QList<QTimer*> failed = followTimersOf(FollowTable::ReadsAnswerAgain);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer->objectName().toStdString());
        EXPECT_EQ(periodic.contains(c.timer), c.table == FollowTable::PeriodicReads);
        EXPECT_EQ(failed.contains(c.timer), c.table == FollowTable::ReadsAnswerAgain);
    }
    // A timer that follows no showing is neither's.
    auto* countdown = new QTimer(&window);
    EXPECT_FALSE(followTimersOf(FollowTable::PeriodicReads).contains(countdown));
    EXPECT_FALSE(followTimersOf(FollowTable::ReadsAnswerAgain).contains(countdown));
}

} // namespace
} // namespace apptest
