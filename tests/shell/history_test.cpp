// The history window and its store over the development database: the
// activity log with its filters, the login list, the column widths, the
// window's cards, navigation and detail panel, and loads that supersede
// each other.
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/worker.h"
#include "platform/window_base.h"
#include "shell/history_store.h"
#include "shell/history_window.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThread>

#include <gtest/gtest.h>

namespace history_test {

using history::ActivityFilter;
using history::ActivityRow;

using testing_support::waitUntil;

// Values as a test writes them, in plain text; addLog enciphers them on the way into the table.
struct LogEntry {
    QString login;  // plain login name
    int year, month, day;
    QString time, ip, text;
};

// Fixture for the window and store tests. Each test gets its own database, program state and
// captured log lines; rows go in through addLog and addLogin, and are read back either by calling
// the store directly or through a window's grids.
class History : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests take December 2026 as "this month", so their seeded dates depend on this clock
        // value.
        testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(18, 0)));
        ASSERT_TRUE(fixture.connectClient(database, state));
        // The seeded rows carry the same enciphered login "demo", which makes them this investor's
        // rows. Rows of any other login must stay out of the results.
        state.Investor.update([](RInvestor& i) { i.login = Encipher(QStringLiteral("demo")); });
        // The callback captures this fixture, so TearDown has to remove it before the object is
        // destroyed.
        platform::setActivityLogger([this](const QString& s) { logged << s; });
    }
    void TearDown() override {
        platform::setActivityLogger(nullptr);
        // Loads still running end before the database goes.
        waitUntil([this] { return state.PocetVlaken.load() == 0; });
        // Runs what the finished loads left queued for this thread while the state and the
        // database still exist; the connections are released only afterwards.
        QCoreApplication::processEvents();
        database.releaseConnections();
    }

    // Inserts one activity row. storedMonth replaces just the month column c9, while the date text
    // in c6 still comes from the entry: month 5 with storedMonth "05" keeps the date 9.5.2026.
    void addLog(const LogEntry& e, const QString& storedMonth = {}) {
        QSqlQuery q(fixture.open());
        // The table name is put in with arg because SQL placeholders can stand for values only,
        // not for identifiers.
        q.prepare(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11) values (?,?,?,?,?,?,?,?,?,?,?)")
                      .arg(state.DB.LogTable));
        q.addBindValue(Encipher(e.login));
        q.addBindValue(Encipher(e.ip));
        q.addBindValue(Encipher(QStringLiteral("Example Net")));
        q.addBindValue(Encipher(QStringLiteral("Europe/Prague")));
        q.addBindValue(Encipher(QString::number(e.year)));
        // Day and month are written without leading zeros, so 3 December becomes 3.12.2026, the
        // form the grid is expected to show.
        q.addBindValue(Encipher(QStringLiteral("%1.%2.%3").arg(e.day).arg(e.month).arg(e.year)));
        q.addBindValue(Encipher(e.time));
        q.addBindValue(Encipher(e.text));
        q.addBindValue(Encipher(storedMonth.isEmpty() ? QString::number(e.month) : storedMonth));
        // The year is stored twice: enciphered in c5 and here, in c10, as a plain number.
        q.addBindValue(e.year);
        q.addBindValue(Encipher(QStringLiteral("Czechia")));
        // A fatal assertion in a helper ends the helper, not the calling test. The test then runs
        // on without the row, but is still reported as failed.
        ASSERT_TRUE(q.exec());
    }
    // Inserts one login whose number n appears both in the time and in the last part of the
    // address, so a row can be recognised in the results. Two digits is a minimum width: 3 gives
    // 10:03, while 105 gives 10:105.
    void addLogin(const QString& login, int n) {
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?)").arg(state.DB.Activity));
        q.addBindValue(Encipher(login));
        q.addBindValue(Encipher(QStringLiteral("1.12.2026, 10:%1").arg(n, 2, 10, QLatin1Char('0'))));
        q.addBindValue(Encipher(QStringLiteral("Czechia")));
        q.addBindValue(Encipher(QStringLiteral("login")));
        q.addBindValue(Encipher(QStringLiteral("10.0.0.%1").arg(n)));
        q.addBindValue(QStringLiteral("install"));
        ASSERT_TRUE(q.exec());
    }
    // Activity of two investors over two months, oldest first.
    void seedActivity() {
        // Insertion order matters, as the expected lists run from the last inserted row back to
        // the first. For "demo" this makes four rows, three of them in December 2026.
        addLog({"demo", 2026, 11, 3, "09:00:00", "10.1.1.1", "Hub window opened"});
        addLog({"demo", 2026, 12, 1, "10:00:00", "10.1.1.1", "History window opened"});
        addLog({"other", 2026, 12, 1, "10:30:00", "10.1.1.1", "Someone else"});
        addLog({"demo", 2026, 12, 2, "11:00:00", "10.2.2.2", "Public chat window opened"});
        addLog({"demo", 2026, 12, 3, "12:00:00", "10.1.1.1", "History window - Close command"});
    }
    QStringList texts(const QList<ActivityRow>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.text;
        return out;
    }
    // Cell 2 of a grid row is the activity text, in the same order as ActivityRow::columns().
    QStringList gridTexts(const TForm161& w) {
        QStringList out;
        for (const QStringList& r : TForm161::GridRows(w.StringGrid4)) out << r.value(2);
        return out;
    }
    // Waits for the newest activity load of the window to end.
    bool activityLoaded(const TForm161& w) {
        // Call this after the action that starts a load. It compares the number of the last
        // finished load with the newest one started, so the end of a superseded load does not
        // satisfy it; if nothing new was started, it returns at once.
        return waitUntil([&] { return w.FinishedActivityLoad() == w.ActivityGeneration().current(); });
    }

    // Members are destroyed in reverse order, so the test database outlives both the connections
    // and the state that use it.
    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    QStringList logged;
};

TEST_F(History, ActivityFiltersSelectTheInvestorsRowsNewestFirst) {
    seedActivity();
    // A month stored with a leading zero by the service's clock.
    addLog({"demo", 2026, 5, 9, "08:00:00", "10.1.1.1", "May entry"}, QStringLiteral("05"));
    const QString table = state.DB.LogTable;
    const QString demo = Encipher(QStringLiteral("demo"));
    // The filter values are: use the month, year, month, use the address, address. "May entry" was
    // inserted last and is expected first although its date is the earliest, so "newest" means the
    // order of insertion, not the date.
    const struct {
        const char* name;
        ActivityFilter filter;
        QStringList expected;
    } cases[] = {
        {"no filter", {},
         {"May entry", "History window - Close command", "Public chat window opened", "History window opened",
          "Hub window opened"}},
        {"month", {true, 2026, 12, false, {}},
         {"History window - Close command", "Public chat window opened", "History window opened"}},
        {"month written with a leading zero", {true, 2026, 5, false, {}}, {"May entry"}},
        {"month and address", {true, 2026, 12, true, "10.1.1.1"},
         {"History window - Close command", "History window opened"}},
        {"address is matched exactly", {true, 2026, 12, true, "10.1.1"}, {}},
        {"address alone covers every month", {false, 0, 0, true, "10.1.1.1"},
         {"May entry", "History window - Close command", "History window opened", "Hub window opened"}},
        {"empty month", {true, 2025, 12, false, {}}, {}},
    };
    for (const auto& c : cases) {
        // The store is called directly here, without a window or its load numbering, so the rows
        // are there when the call returns.
        const QList<ActivityRow> rows = history::LoadActivity(database.CON_4, table, demo, c.filter);
        EXPECT_EQ(texts(rows), c.expected) << c.name;
    }
    const QList<ActivityRow> newest = history::LoadActivity(database.CON_4, table, demo, {true, 2026, 12, false, {}});
    ASSERT_FALSE(newest.isEmpty());
    // Date and time are joined into the first column, and the last of the seven stays empty for
    // this row. Changing this order also affects gridTexts and the detail labels, which depend on
    // it.
    EXPECT_EQ(newest.first().columns(),
              (QStringList{"3.12.2026 - 12:00:00", "10.1.1.1", "History window - Close command", "Example Net",
                           "Europe/Prague", "Czechia", ""}));
}

TEST_F(History, LoginListHoldsTheNewestHundredOfTheInvestor) {
    // Five more than the limit: numbers 105 down to 6 remain and 1 to 5 fall out, which is why the
    // last row ends in .6.
    for (int n = 1; n <= 105; ++n) addLogin(QStringLiteral("demo"), n);
    // Inserted last, this would be the newest row of the table. If the limit were applied before
    // the login was matched, it would take a place and only 99 rows would remain.
    addLogin(QStringLiteral("other"), 7);
    const auto rows = history::LoadLogins(database.CON_4, state.DB.Activity, Encipher(QStringLiteral("demo")));
    ASSERT_EQ(rows.size(), 100);
    EXPECT_EQ(rows.first().columns(), (QStringList{"1.12.2026, 10:105", "Czechia, 10.0.0.105", "login"}));
    EXPECT_EQ(rows.last().place, "Czechia, 10.0.0.6");
    EXPECT_TRUE(history::LoadLogins(database.CON_4, state.DB.Activity, Encipher(QStringLiteral("nobody"))).isEmpty());
}

// The comma belongs between two non-empty parts only, so a missing country or address leaves no
// stray separator.
TEST(HistoryColumns, LoginRowsReadAsWords) {
    struct Case { const char* country; const char* address; const char* place; };
    const Case places[] = {{"Czechia", "10.0.0.6", "Czechia, 10.0.0.6"},
                           {"", "", ""},
                           {"Czechia", "", "Czechia"},
                           {"", "10.0.0.6", "10.0.0.6"}};
    for (const Case& c : places) EXPECT_EQ(history::LoginPlace(c.country, c.address), c.place) << c.place;
    // Only the stored word "false" is checked to be reworded; the two other kinds come back
    // unchanged.
    EXPECT_EQ(history::LoginKindText("false"), "Failed login attempt");
    EXPECT_EQ(history::LoginKindText("login"), "login");
    EXPECT_EQ(history::LoginKindText("registration"), "registration");
}

TEST(HistoryColumns, WidthsShareTheUsableWidth) {
    // From 415 the first three columns get 400 in the ratio 1:1:2. The other four get no width,
    // yet their values are still in the row for the detail panel.
    EXPECT_EQ(history::ActivityColumnWidths(415), (QList<int>{100, 100, 200, 0, 0, 0, 0}));
    EXPECT_EQ(history::LoginColumnWidths(315), (QList<int>{99, 99, 99}));
    // A width too small to share out must give zeros, never negative widths.
    EXPECT_EQ(history::ActivityColumnWidths(10), (QList<int>{0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(History, ShowingListsThisMonthAndTheFiltersReload) {
    seedActivity();
    TForm161 w(state, database);
    EXPECT_EQ(w.windowTitle(), "History");
    // Showing the window starts a load by itself, with the date filter on and the address filter
    // off.
    w.show();
    ASSERT_TRUE(activityLoaded(w));
    EXPECT_TRUE(logged.contains("History window opened"));
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_EQ(w.DatePicker1->date(), QDate(2026, 12, 12));
    EXPECT_FALSE(w.Edit1->isEnabled());
    // The November row is left out by the date filter, "Someone else" by the login.
    EXPECT_EQ(gridTexts(w),
              (QStringList{"History window - Close command", "Public chat window opened", "History window opened"}));
    EXPECT_TRUE(w.StringGrid4->isVisible());
    EXPECT_TRUE(w.Panel8->isVisible());
    // Row 1 selected, its details shown.
    EXPECT_EQ(w.StringGrid4->currentRow(), 0);
    // The labels repeat cells 2, 0, 1, 3 and 5 of the selected row, so they also show the network
    // and the country, which have no width in the grid.
    EXPECT_EQ(w.Label12->text(), "History window - Close command");
    EXPECT_EQ(w.Label9->text(), "3.12.2026 - 12:00:00");
    EXPECT_EQ(w.Label14->text(), "10.1.1.1");
    EXPECT_EQ(w.Label5->text(), "Example Net");
    EXPECT_EQ(w.Label20->text(), "Czechia");

    // Previous on the first row and next on the last change nothing.
    w.Image6->click();
    EXPECT_EQ(w.StringGrid4->currentRow(), 0);
    // With three rows the last index is 2. This button jumps there from row 0 in one click, and
    // Image5 below jumps back to the first.
    w.Image8->click();
    EXPECT_EQ(w.StringGrid4->currentRow(), 2);
    EXPECT_EQ(w.Label12->text(), "History window opened");
    w.Image1->click();
    EXPECT_EQ(w.StringGrid4->currentRow(), 2);
    w.Image5->click();
    EXPECT_EQ(w.StringGrid4->currentRow(), 0);

    // Clearing the date filter (caption click) lists every month.
    w.Label2->click();
    EXPECT_FALSE(w.DatePicker1->isEnabled());
    ASSERT_TRUE(activityLoaded(w));
    // Three December rows and the one from November; the other investor's row stays out without a
    // date filter too.
    EXPECT_EQ(gridTexts(w).size(), 4);

    // The address filter loads only on search; with the date filter again.
    w.CheckBox1->setChecked(true);
    ASSERT_TRUE(activityLoaded(w));
    w.Label3->click();
    EXPECT_TRUE(w.Edit1->isEnabled());
    w.Edit1->setText(QStringLiteral("10.2.2.2"));
    // Starts the load with both filters on; one December row has this address.
    w.Image2->click();
    ASSERT_TRUE(activityLoaded(w));
    EXPECT_EQ(gridTexts(w), QStringList{"Public chat window opened"});

    // A month without activity hides the grid and both panels.
    w.DatePicker1->setDate(QDate(2026, 1, 1));
    ASSERT_TRUE(activityLoaded(w));
    EXPECT_FALSE(w.StringGrid4->isVisible());
    EXPECT_FALSE(w.Panel4->isVisible());
    EXPECT_FALSE(w.Panel8->isVisible());

    // The next showing resets the filters.
    w.hide();
    w.show();
    ASSERT_TRUE(activityLoaded(w));
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_TRUE(w.Edit1->text().isEmpty());
    // Back to the three rows of December, so the date has returned to the current month as well.
    EXPECT_EQ(gridTexts(w).size(), 3);
    w.CloseEntry.caption->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(logged.contains("History window - Close command"));
}

TEST_F(History, LoginCardLoadsOnItsFirstClickAndHidesAnEmptyList) {
    TForm161 w(state, database);
    w.show();
    ASSERT_TRUE(activityLoaded(w));
    w.LoginActivity.caption->click();
    EXPECT_EQ(w.CardPanel1->currentWidget(), w.Card2);
    EXPECT_TRUE(logged.contains("History window - Login activity card active"));
    // Before the first load both numbers can be equal already, so the check for more than 0 makes
    // sure that a load has really finished.
    ASSERT_TRUE(waitUntil([&] { return w.FinishedLoginLoad() == w.LoginGeneration().current() && w.FinishedLoginLoad() > 0; }));
    EXPECT_FALSE(w.StringGrid1->isVisible());
    EXPECT_FALSE(w.Panel14->isVisible());

    for (int n = 1; n <= 3; ++n) addLogin(QStringLiteral("demo"), n);
    w.Refresh2.caption->click();
    ASSERT_TRUE(waitUntil([&] { return w.FinishedLoginLoad() == w.LoginGeneration().current(); }));
    EXPECT_TRUE(w.StringGrid1->isVisible());
    const auto rows = TForm161::GridRows(w.StringGrid1);
    ASSERT_EQ(rows.size(), 3);
    // Only the first three cells are compared; the newest login, number 3, comes first.
    EXPECT_EQ(rows.first().mid(0, 3), (QStringList{"1.12.2026, 10:03", "Czechia, 10.0.0.3", "login"}));
    EXPECT_EQ(w.StringGrid1->currentRow(), 0);
    // A second click on the active card does nothing.
    const quint64 before = w.LoginGeneration().current();
    w.LoginActivity.caption->click();
    EXPECT_EQ(w.LoginGeneration().current(), before);
}

// Entries 0 to 59 fall in November and 60 to 119 in December, so a load of every month brings 120
// rows and this month 60. The day 1 + i % 28 stays within 1 to 28, valid in both months.
TEST_F(History, ASupersededLoadNeverMixesItsRowsIntoTheList) {
    // Enough rows for several hand-overs per load.
    for (int i = 0; i < 120; ++i)
        addLog({"demo", 2026, i < 60 ? 11 : 12, 1 + i % 28, QStringLiteral("10:%1").arg(i), "10.1.1.1",
                QStringLiteral("entry %1").arg(i)});
    TForm161 w(state, database);
    w.show();
    // Three loads started back to back: this month, every month, this month.
    w.CheckBox1->setChecked(false);
    w.CheckBox1->setChecked(true);
    ASSERT_TRUE(activityLoaded(w));
    QStringList expected;
    // Exactly 60 entries, newest first. A row left over from the load of every month would show up
    // as an extra or repeated entry.
    for (int i = 119; i >= 60; --i) expected << QStringLiteral("entry %1").arg(i);
    EXPECT_EQ(gridTexts(w), expected);

    // Rows and the end of a superseded load arriving late are dropped.
    const quint64 stale = w.ActivityGeneration().current() - 1;
    EXPECT_FALSE(w.ActivityLoadStarted(stale));
    EXPECT_FALSE(w.ActivityRowsArrived(stale, {ActivityRow{"x", "x", "late row", "", "", "", }}));
    EXPECT_FALSE(w.ActivityLoadFinished(stale, false));
    EXPECT_EQ(gridTexts(w), expected);
    EXPECT_TRUE(w.StringGrid4->isVisible());
}

TEST_F(History, NothingLoadsOfflineOrOnceTheProgramStops) {
    seedActivity();
    TForm161 w(state, database);
    w.show();
    ASSERT_TRUE(activityLoaded(w));
    const QStringList before = gridTexts(w);
    testing_support::fakes().internet.setOnline(false);
    w.CheckBox1->setChecked(false);
    // The condition never holds, so this simply lets the timeout pass and gives an unwanted load
    // the time to change the grid.
    waitUntil([&] { return false; }, 200);
    EXPECT_EQ(gridTexts(w), before);  // the grid keeps its contents
    // Online again, so that the refusal below can come only from the stopped program.
    testing_support::fakes().internet.setOnline(true);
    state.setCanStart(false);
    EXPECT_FALSE(w.ShowActivity());
}

} // namespace history_test
