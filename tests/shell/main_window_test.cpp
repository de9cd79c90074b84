// The main and splash windows over the development database: creation,
// showing, the maintenance notice and the splash hand-over.
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "platform/registry.h"
#include "platform/version.h"
#include "platform/window_base.h"
#include "shell/account_settings_window.h"
#include "shell/login_window.h"
#include "shell/splash_window.h"
#include "shell/tasks_window.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/window_input.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Runs each test on its own database and program state. SetUp clears what earlier windows left in
// the registry, and TearDown drops the connections before the members are destroyed. Members go in
// reverse order of declaration, so the database is destroyed before the fixture that configured
// it.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.configure(database);
        // The lambda reads the state at each call, so the database sees CanStart turn false after
        // a failed start or a close.
        database.setRunFlag([this] { return state.CanStart(); });
        const platform::Registry reg(QStringLiteral("Form1"));
        // Left and Top matter most: a closing window writes them and creation reads them, so a
        // leftover would place the next window.
        for (const char* v : {"p1", "p2", "p3", "p6", "Left", "Top"}) reg.remove(v);
    }
    void TearDown() override {
        database.CON_4.reset();
        database.CON_6.reset();
    }
    // Only updates: a key without a row changes nothing and still passes the assertion. The value
    // is stored enciphered, the key as given. A failed assertion leaves this helper, not the
    // calling test.
    void setSetting(const QString& key, const QString& plain) {
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("update %1 set c2=? where c1=?").arg(db::SettingsTableName()));
        q.addBindValue(Encipher(plain));
        q.addBindValue(key);
        ASSERT_TRUE(q.exec());
    }
    // Lets the deferred steps of a showing run.
    static void settle() {
        // One deferred step may post the next, hence several passes. None of them waits for a
        // timer that is not yet due.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
};

TEST_F(MainWindow, SplashShowsTheCreatedMainWindowWhichPreparesTheLogin) {
    TForm154 splash(state);
    TForm1 main(state, database);
    EXPECT_EQ(main.windowTitle(), "Investor");
    ASSERT_EQ(main.FormCreate(), StartStatus::Ready);
    EXPECT_TRUE(splash.CanStart());

    // The timer handler shows the window set here, so this must come before Timer1Timer runs.
    splash.setMainWindow(&main);
    splash.show();
    EXPECT_TRUE(splash.Timer1->isActive());
    testing_support::handled([&] { return splash.Timer1Timer(); });
    settle();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(state.Options.snapshot()->InstallCode, Encipher("InstallationCode_1"));
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());
    EXPECT_FALSE(main.MaintenanceLabel->isVisible());
    // Hidden again so that the second half can tell whether the timer handler shows it.
    main.hide();

    // After a tray click the splash timer only hides the splash.
    splash.priznak = "1";
    splash.show();
    testing_support::handled([&] { return splash.Timer1Timer(); });
    EXPECT_FALSE(main.isVisible());
}

TEST_F(MainWindow, MaintenanceIsShownAsBoxAndLabel) {
    // Must precede FormCreate, so that the changed setting is there when the window is created.
    setSetting("TS1", "tssOn");
    TForm1 main(state, database);
    ASSERT_EQ(main.FormCreate(), StartStatus::Ready);
    EXPECT_EQ(testing_support::asOpening([&] { return main.FormShow(); }), ShowStatus::Maintenance);
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"System maintenance. Try again later"});
    // isHidden asks for the label's own flag; isVisible would also need its parent window to be on
    // screen.
    EXPECT_FALSE(main.MaintenanceLabel->isHidden());
}

TEST_F(MainWindow, OfflineCreationClosesTheWindowWhenShown) {
    testing_support::fakes().internet.setOnline(false);
    TForm1 main(state, database);
    EXPECT_EQ(main.FormCreate(), StartStatus::Offline);
    EXPECT_TRUE(main.CloseIt);
    EXPECT_FALSE(state.CanStart());
}

TEST(ShutdownView, ListsOccupiedSlotsAndTheLastNumber) {
    ProgramState state;
    EXPECT_EQ(shutdownView(state).status, "Quillmont is shutting down [0.]");
    EXPECT_FALSE(shutdownView(state).listed);
    // A scope occupies its slot until it is destroyed, so all three still count when the view is
    // taken below.
    WorkerScope a(state, 67, "Form1.TInsertLogThread.Insert", nullptr);
    WorkerScope b(state, 67, "Form1.TInsertLogThread.Insert", nullptr);
    WorkerScope c(state, 48, "TLoad_OptionsThread", nullptr);
    const ShutdownView v = shutdownView(state);
    // Each line is count.slot, in slot order: one worker in 48, two in 67. The status joins the
    // total, 3, with the last slot listed, 67, although 48 was occupied last.
    EXPECT_EQ(v.lines, (QStringList{"Process : 1.48", "Process : 2.67"}));
    EXPECT_EQ(v.status, "Quillmont is shutting down [3.67]");
    EXPECT_TRUE(v.listed);
}

TEST_F(MainWindow, CloseWaitsForRunningWorkersListingThem) {
    TForm1 main(state, database);
    ASSERT_EQ(main.FormCreate(), StartStatus::Ready);
    // Held by pointer so that the timer callback can end the worker while close() is still
    // waiting.
    auto worker = std::make_unique<WorkerScope>(state, 48, "TLoad_OptionsThread", nullptr);
    QString statusWhileWaiting;
    QStringList tasksWhileWaiting;
    bool labelEnabled = false;
    // Fires inside close(), which has to process events while it waits. The texts are read before
    // the reset, while the worker is still listed; had close() not waited, they would be empty and
    // the checks below would fail.
    QTimer::singleShot(300, [&] {
        statusWhileWaiting = main.Label16->text();
        tasksWhileWaiting = main.Tasks->lines();
        labelEnabled = main.Label16->isEnabled();
        worker.reset();   // the worker ends
    });
    main.show();
    EXPECT_TRUE(main.close());
    EXPECT_FALSE(state.CanStart());   // no worker starts any more
    EXPECT_EQ(statusWhileWaiting, "Quillmont is shutting down [1.48]");
    EXPECT_EQ(tasksWhileWaiting, QStringList{"Process : 1.48"});
    EXPECT_TRUE(labelEnabled);
    // The position is written for the next start.
    const platform::Registry reg(QStringLiteral("Form1"));
    QSettings store(QStringLiteral("Quillmont"), QStringLiteral("QuillmontClient"));
    EXPECT_TRUE(store.contains(reg.valueName("Left")));
}

TEST_F(MainWindow, CreationPlacesTheWindowWhereTheLastCloseLeftIt) {
    {
        // The inner scope destroys the first window, so the second can learn the position only
        // from the stored values.
        TForm1 first(state, database);
        ASSERT_EQ(first.FormCreate(), StartStatus::Ready);
        first.show();
        platform::moveVisibleTo(&first, QPoint(40, 30));
        first.close();
    }
    const platform::Registry reg(QStringLiteral("Form1"));
    EXPECT_EQ(reg.RegReadInt("Left"), 40);
    EXPECT_EQ(reg.RegReadInt("Top"), 30);
    // Closing made CanStart false in the first state, so the second window starts with a fresh
    // one.
    ProgramState next;
    TForm1 second(next, database);
    ASSERT_EQ(second.FormCreate(), StartStatus::Ready);
    EXPECT_EQ(platform::visibleGeometry(&second).topLeft(), QPoint(40, 30));
}


TEST_F(MainWindow, ShowsTheRunningVersionAndCopiesItToTheAboutPage) {
    EXPECT_EQ(platform::RunningVersion(), QStringLiteral(QM_PROJECT_VERSION));   // the build's project version
    auto* settingsWindow = platform::forms().create<TForm7>(state, database);
    // A wrong text first, so that the later match proves FormShow copied the version.
    settingsWindow->Frame321->Label9->setText(QStringLiteral("stale"));
    TForm1 main(state, database);
    EXPECT_EQ(main.Label29->text(), platform::RunningVersion());
    ASSERT_EQ(main.FormCreate(), StartStatus::Ready);
    // The service publishes the running version: nothing to update.
    EXPECT_EQ(state.Options.snapshot()->Version_c2, platform::RunningVersion());
    EXPECT_EQ(testing_support::asOpening([&] { return main.FormShow(); }), ShowStatus::Ready);
    EXPECT_EQ(settingsWindow->Frame321->Label9->text(), platform::RunningVersion());
    EXPECT_FALSE(main.NewVersionMark);
    // The settings window refers to this test's state and database, so it must not stay registered
    // after them.
    platform::forms().clear();
}

TEST_F(MainWindow, ShowingStartsTheOneSecondConnectionMonitorOnce) {
    TForm1 main(state, database);
    ASSERT_EQ(main.FormCreate(), StartStatus::Ready);
    testing_support::asOpening([&] { return main.FormShow(); });
    ASSERT_NE(main.Timer3, nullptr);
    // Kept to show that a second showing reuses the same timer instead of starting another.
    QTimer* const timer = main.Timer3;
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    testing_support::asOpening([&] { return main.FormShow(); });
    EXPECT_EQ(main.Timer3, timer);

    // Ticks are called directly, so the test does not wait for the timer's second to pass.
    EXPECT_TRUE(main.Monitor->tick().ok);
    testing_support::fakes().internet.setOnline(false);
    const db::MonitorStatus offline = main.Monitor->tick();
    EXPECT_FALSE(offline.ok);
    EXPECT_EQ(offline.localLine, "Localhost internet connection : failed");
    // With the local connection down, the server gets no line at all.
    EXPECT_TRUE(offline.serverLine.isEmpty());
    testing_support::fakes().internet.setOnline(true);
    EXPECT_TRUE(main.Monitor->tick().ok);
}


TEST_F(MainWindow, TrayClickMarksTheSplashAndRestoresTheWindows) {
    // Created through the form registry because main is never handed the splash; the tray click
    // has to find it there.
    auto* splash = platform::forms().create<TForm154>(state);
    TForm1 main(state, database);
    main.show();
    main.showMinimized();
    testing_support::handled([&] { return main.TrayIcon1Click(); });
    // The mark with which the splash's timer hides the splash without showing the main window.
    EXPECT_EQ(splash->priznak, "1");
    EXPECT_FALSE(main.isMinimized());
    platform::forms().clear();
}

} // namespace
