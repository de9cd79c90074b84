// A panel that follows its grid's current row: each move shows the new row
// once, whatever moved it (a click, keys, type-ahead, a right click, the window's
// own selection, a refill, rows taken away), and never a row the window
// passes while it refills.
#include "platform/current_row.h"

#include "support/wait.h"
#include "support/window_input.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using platform::RowChange;
using testing_support::waitUntil;

struct Shown {
    int row;
    RowChange change;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{" << s.row << ", "
        << (s.change == RowChange::Clicked ? "Clicked" : s.change == RowChange::Moved ? "Moved" : "Reloaded") << "}";
}

class FollowCurrentRow : public ::testing::Test {
protected:
    void SetUp() override {
        window.setObjectName(QStringLiteral("Window"));
        search = new QLineEdit(&window);
        search->setObjectName(QStringLiteral("Search"));
        grid = new QTableWidget(0, 2, &window);
        grid->setObjectName(QStringLiteral("Grid"));
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(search);
        layout->addWidget(grid);
        fill({"alpha", "bravo", "charlie", "delta"});
        rows = platform::followCurrentRow(grid, [this](int row, RowChange change) {
            shown << Shown{row, change};
            if (onShow) onShow(row);
        });
        window.resize(400, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // No row current and the focus elsewhere: the first click brings
        // the focus, which makes the first row current before the click's own.
        grid->clearFocus();
        grid->setCurrentCell(-1, -1);
        settle();
        shown.clear();
    }

    void fill(const QStringList& names) {
        grid->setRowCount(0);
        for (const QString& n : names) {
            const int r = grid->rowCount();
            grid->insertRow(r);
            grid->setItem(r, 0, new QTableWidgetItem(n));
            grid->setItem(r, 1, new QTableWidgetItem(n.toUpper()));
        }
    }
    // Lets what is posted run (a follower's check after a change of the rows).
    static void settle() { waitUntil([] { return false; }, 20); }

    QWidget window;
    QLineEdit* search = nullptr;
    QTableWidget* grid = nullptr;
    platform::CurrentRowFollower* rows = nullptr;
    QList<Shown> shown;
    std::function<void(int)> onShow;
};

TEST_F(FollowCurrentRow, EachMoveOfTheInvestorShowsTheNewRowOnce) {
    ASSERT_TRUE(testing_support::clickRow(grid, 1));
    settle();
    EXPECT_EQ(shown, (QList<Shown>{{1, RowChange::Clicked}}));  // the press that made it current shows nothing of its own

    shown.clear();
    ASSERT_TRUE(testing_support::key(grid, Qt::Key_Down));
    ASSERT_TRUE(testing_support::key(grid, Qt::Key_Up));
    ASSERT_TRUE(testing_support::key(grid, Qt::Key_End, Qt::ControlModifier));
    ASSERT_TRUE(testing_support::type(grid, QStringLiteral("b")));  // type-ahead
    settle();
    EXPECT_EQ(shown, (QList<Shown>{{2, RowChange::Moved}, {1, RowChange::Moved}, {3, RowChange::Moved}, {1, RowChange::Moved}}));
    EXPECT_EQ(rows->shownRow(), 1);

    // A click on the current row runs what a click runs.
    shown.clear();
    ASSERT_TRUE(testing_support::clickRow(grid, 1));
    settle();
    EXPECT_EQ(shown, (QList<Shown>{{1, RowChange::Clicked}}));

    // A right click moves the current row without a click: the row is shown once the button is up.
    shown.clear();
    const QPoint at = grid->viewport()->mapTo(&window, grid->visualRect(grid->model()->index(2, 0)).center());
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, at);
    settle();
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(shown, (QList<Shown>{{2, RowChange::Moved}}));
}

TEST_F(FollowCurrentRow, TheWindowsOwnChangesShowTheResultOnce) {
    // select(): once, also for the row current already.
    rows->select(2);
    rows->select(2);
    EXPECT_EQ(shown, (QList<Shown>{{2, RowChange::Moved}, {2, RowChange::Moved}}));
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, {}));

    // reload(): none of the rows passed while refilling, then the current row.
    shown.clear();
    rows->reload([this] {
        fill({"echo", "foxtrot"});
        rows->select(0);
        rows->select(1);
    });
    settle();
    EXPECT_EQ(shown, (QList<Shown>{{1, RowChange::Reloaded}}));

    // selectQuietly(): the window shows the row itself.
    shown.clear();
    rows->selectQuietly(0);
    settle();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(rows->shownRow(), 0);
    EXPECT_EQ(rows->currentRow(), 0);

    // Rows taken away without a reload: the current row stays current where
    // it moves; taken away itself, it leaves none current (the neighbour the
    // view moves its current cell to is not highlighted, nor shown).
    rows->reload([this] { fill({"alpha", "bravo", "charlie", "delta"}); });
    rows->select(2);
    shown.clear();
    grid->removeRow(0);
    settle();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(rows->shownRow(), 1);
    EXPECT_EQ(rows->currentKey(), QStringLiteral("charlie"));
    grid->removeRow(1);
    settle();
    EXPECT_EQ(shown, (QList<Shown>{{-1, RowChange::Reloaded}}));
    EXPECT_EQ(rows->shownRow(), -1);
    EXPECT_EQ(rows->currentRow(), -1);
    EXPECT_TRUE(rows->currentKey().isEmpty());
}

TEST_F(FollowCurrentRow, AShowThatReloadsItsOwnGridRunsOnceMore) {
    // Showing "bravo" reads the rows again and keeps the row: its show runs
    // once more for the refilled row, and no further.
    onShow = [this](int row) {
        if (row == 1 && shown.size() == 1)
            rows->reload([this] {
                fill({"alpha", "bravo", "charlie"});
                rows->select(1);
            });
    };
    ASSERT_TRUE(testing_support::clickRow(grid, 1));
    settle();
    EXPECT_EQ(shown, (QList<Shown>{{1, RowChange::Clicked}, {1, RowChange::Reloaded}}));
}

// A row becomes current only by the investor's click or key or the window's
// own choice. With none current (the chosen row gone at a refill), no focus
// change makes one current: Tab into the grid, the window brought to the
// front again, a popup closed over it. A current cell the view moves itself
// without highlighting its row is no current row, and a row the investor
// takes the highlight off (Ctrl+click) is none either.
TEST_F(FollowCurrentRow, NoFocusChangeMakesARowCurrent) {
    rows->refill([this] { fill({"alpha", "bravo", "charlie", "delta"}); });  // the first fill
    ASSERT_TRUE(testing_support::clickRow(grid, 1));                          // bravo
    // Refilled as many windows do, through a reset of the grid's model.
    rows->refill([this] {
        grid->clear();
        fill({"alpha", "charlie", "delta"});
    });
    settle();
    ASSERT_EQ(rows->currentRow(), -1);
    ASSERT_EQ(window.focusWidget(), grid);
    shown.clear();
    const auto noRowAfter = [&](const char* change, const std::function<bool()>& run) {
        SCOPED_TRACE(change);
        ASSERT_TRUE(run());
        settle();
        EXPECT_EQ(window.focusWidget(), grid);
        EXPECT_FALSE(grid->currentIndex().isValid()) << "row " << grid->currentIndex().row() << " made current";
        EXPECT_EQ(rows->currentRow(), -1);
        EXPECT_TRUE(rows->currentKey().isEmpty());
        EXPECT_TRUE(shown.isEmpty()) << "shown: row " << shown.value(0).row;
    };
    noRowAfter("the window brought to the front again", [&] { return testing_support::leaveAndComeBack(grid); });
    noRowAfter("a popup closed", [&] { return testing_support::popupClosedOver(grid); });
    noRowAfter("Tab into the grid", [&] { return testing_support::tabInto(grid); });

    // The investor's key: the first row, highlighted and shown.
    ASSERT_TRUE(testing_support::key(grid, Qt::Key_Down));
    settle();
    EXPECT_EQ(shown, (QList<Shown>{{0, RowChange::Moved}}));
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(0, {}));

    // The highlight taken off the current row by a Ctrl+click: none current.
    shown.clear();
    const QPoint at = grid->viewport()->mapTo(&window, grid->visualRect(grid->model()->index(0, 0)).center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::ControlModifier, at);
    settle();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].row, -1);
    EXPECT_EQ(rows->currentRow(), -1);
    EXPECT_TRUE(rows->currentKey().isEmpty());

    // A current cell the view sets without highlighting its row (as a focus
    // change does without the follower): no row.
    shown.clear();
    grid->selectionModel()->setCurrentIndex(grid->model()->index(2, 0), QItemSelectionModel::NoUpdate);
    settle();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(rows->currentRow(), -1);
    EXPECT_TRUE(rows->currentKey().isEmpty());
}

// Only the follower decides that a fill is an opening (the first entry
// current): the first fill after the view is shown, or of another list. A
// refill run while it shows, whatever runs it and whatever the window's code
// does around it, keeps the entry chosen while it is listed and chooses none
// when it is gone: never the first entry. A fill made while the view's
// surroundings are hidden opens the coming showing.
TEST_F(FollowCurrentRow, OnlyAShowingOrAnotherListOpensAFill) {
    const QStringList all{"alpha", "bravo", "charlie", "delta"};
    rows->refill([&] { fill(all); });  // the showing's first fill
    EXPECT_EQ(rows->currentKey(), QStringLiteral("alpha"));
    ASSERT_TRUE(testing_support::clickRow(grid, 2));  // charlie
    settle();

    struct Case {
        const char* name;
        std::function<void()> fillAsTheWindowDoes;
        QString current;  // the key current afterwards
    };
    const Case cases[] = {
        {"a command's refill, the rows reordered", [&] { rows->refill([&] { fill({"delta", "charlie", "bravo", "alpha"}); }); },
         QStringLiteral("charlie")},
        {"a timer's refill",
         [&] {
             bool ran = false;
             QTimer::singleShot(0, grid, [&] {
                 rows->refill([&] { fill(all); });
                 ran = true;
             });
             ASSERT_TRUE(waitUntil([&] { return ran; }, 2000));
         },
         QStringLiteral("charlie")},
        {"a refill after the window emptied the rows",
         [&] {
             rows->holdKey();
             rows->reload([&] { fill({}); });
             rows->refill([&] { fill(all); });
         },
         QStringLiteral("charlie")},
        {"a refill naming the list it shows", [&] {
             rows->listing(QString());
             rows->refill([&] { fill(all); });
         },
         QStringLiteral("charlie")},
        {"an entry to open at an opening, at a refill",
         [&] {
             rows->openAt(QStringLiteral("delta"));
             rows->refill([&] { fill(all); });
         },
         QStringLiteral("charlie")},
        {"the grid hidden by the window itself while a search lists nothing, shown at its clearing",
         [&] {
             rows->refill([&] {
                 fill({});
                 grid->hide();
             });
             rows->refill([&] {
                 fill(all);
                 grid->show();
             });
         },
         QString()},
        {"the current entry gone", [&] { rows->refill([&] { fill({"bravo", "delta"}); }); }, QString()},
        {"nothing chosen, the rows listed again", [&] { rows->refill([&] { fill(all); }); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fillAsTheWindowDoes();
        settle();
        EXPECT_EQ(rows->currentKey(), c.current);
        EXPECT_EQ(rows->shownRow(), rows->currentRow());
    }

    // The window shown again: its first fill opens, at the entry asked for
    // when it is listed, else at the first.
    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    rows->openAt(QStringLiteral("delta"));
    rows->refill([&] { fill(all); });
    EXPECT_EQ(rows->currentKey(), QStringLiteral("delta"));
    rows->refill([&] { fill(all); });
    EXPECT_EQ(rows->currentKey(), QStringLiteral("delta"));

    // Another list (the window's mode): its first fill opens, an opening that
    // lists no entry leaving that to the next fill; the same list again keeps.
    rows->listing(QStringLiteral("sent"));
    rows->refill([&] { fill({}); });
    EXPECT_EQ(rows->currentKey(), QString());
    rows->refill([&] { fill({"zulu", "alpha"}); });
    EXPECT_EQ(rows->currentKey(), QStringLiteral("zulu"));
    rows->select(1);
    rows->listing(QStringLiteral("sent"));
    rows->refill([&] { fill({"zulu", "alpha"}); });
    EXPECT_EQ(rows->currentKey(), QStringLiteral("alpha"));

    // A fill while the window is hidden opens the coming showing; shown, the
    // investor's choice stays through the refills that follow.
    window.hide();
    rows->refill([&] { fill(all); });
    EXPECT_EQ(rows->currentKey(), QStringLiteral("alpha"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    rows->select(3);
    rows->refill([&] { fill(all); });
    EXPECT_EQ(rows->currentKey(), QStringLiteral("delta"));
}

// The investor's choice is the one truth of a showing. A row he chooses
// while the showing's first read runs (among the rows of the earlier showing
// still listed) ends the opening that waits: the showing's fill keeps it by
// its key, none when it is gone, and no entry asked to open at takes its
// place. A read that fails over listed entries ends a waiting opening too (a
// later refill keeps the row current); with nothing listed, the next fill
// opens. The window minimised and restored (shown again by the window
// system) is no new showing.
TEST_F(FollowCurrentRow, TheInvestorsChoiceAndAFailedReadEndAWaitingOpening) {
    const QStringList all{"alpha", "bravo", "charlie", "delta"};
    rows->refill([&] { fill(all); });
    ASSERT_EQ(rows->currentKey(), QStringLiteral("alpha"));
    const auto showAgain = [&] {
        window.hide();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    };

    struct Case {
        const char* name;
        std::function<void()> whileTheReadRuns;  // the showing's rows are those of the earlier one
        QStringList answer;                      // what the showing's read lists
        QString current;                         // the key current after its fill
    };
    const Case cases[] = {
        {"a click", [&] { ASSERT_TRUE(testing_support::clickRow(grid, 2)); }, all, QStringLiteral("charlie")},
        {"a key",
         [&] {
             grid->setFocus();
             ASSERT_TRUE(testing_support::key(grid, Qt::Key_Down));
         },
         all, QStringLiteral("delta")},
        {"a click, with an entry asked to open at",
         [&] {
             rows->openAt(QStringLiteral("alpha"));
             ASSERT_TRUE(testing_support::clickRow(grid, 1));
         },
         all, QStringLiteral("bravo")},
        {"the window's movement command", [&] { rows->select(3); }, all, QStringLiteral("delta")},
        {"a click on an entry the answer no longer lists", [&] { ASSERT_TRUE(testing_support::clickRow(grid, 2)); },
         {"alpha", "bravo", "delta"}, QString()},
        {"a read that failed, the row current kept",
         [&] {
             rows->select(1);  // bravo, chosen in the earlier showing
             showAgain();
             rows->readFailed();
         },
         all, QStringLiteral("bravo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows->refill([&] { fill(all); });
        ASSERT_NO_FATAL_FAILURE(showAgain());
        c.whileTheReadRuns();
        settle();
        rows->refill([&] { fill(c.answer); });
        settle();
        EXPECT_EQ(rows->currentKey(), c.current);
        EXPECT_EQ(rows->shownRow(), rows->currentRow());
        // Nothing waits any more: a later refill (a refresh, a search) keeps it.
        rows->refill([&] { fill(c.answer); });
        EXPECT_EQ(rows->currentKey(), c.current);
    }

    // A failed read with nothing listed: the next fill opens the showing.
    ASSERT_NO_FATAL_FAILURE(showAgain());
    rows->reload([&] { fill({}); });
    rows->readFailed();
    rows->refill([&] { fill(all); });
    EXPECT_EQ(rows->currentKey(), QStringLiteral("alpha"));

    // Minimised and restored: the window system shows it again (spontaneously),
    // no new showing; the next fill keeps the row chosen.
    int spontaneousShows = 0;
    struct Counter : QObject {
        int& n;
        explicit Counter(int& count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show && e->spontaneous()) ++n;
            return false;
        }
    } counter(spontaneousShows);
    window.installEventFilter(&counter);
    ASSERT_TRUE(testing_support::clickRow(grid, 2));
    settle();
    window.showMinimized();
    settle();
    window.showNormal();
    settle();
    window.removeEventFilter(&counter);
    EXPECT_GT(spontaneousShows, 0) << "the restore showed nothing again";
    rows->refill([&] { fill(all); });
    EXPECT_EQ(rows->currentKey(), QStringLiteral("charlie"));
}

// A card of a window (a page of a stacked panel, a tab): the view shown again
// with its card opens its next fill; the card chosen again while it shows
// does not.
TEST(FollowCurrentRowOnACard, TheCardShownAgainOpensItsNextFill) {
    QWidget window;
    window.setObjectName(QStringLiteral("Window"));
    auto* cards = new QStackedWidget(&window);
    auto* first = new QWidget(cards);
    auto* other = new QWidget(cards);
    cards->addWidget(first);
    cards->addWidget(other);
    auto* list = new QListWidget;
    auto* rows = platform::followCurrentRow(list, {});
    (new QVBoxLayout(first))->addWidget(list);  // the follower watches the list's new surroundings
    (new QVBoxLayout(&window))->addWidget(cards);
    const auto fill = [&] {
        rows->refill([&] {
            list->clear();
            list->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        });
    };
    cards->setCurrentWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    cards->setCurrentWidget(first);
    fill();
    EXPECT_EQ(rows->currentKey(), QStringLiteral("one"));
    rows->select(2);
    cards->setCurrentWidget(first);  // the card's command again
    fill();
    EXPECT_EQ(rows->currentKey(), QStringLiteral("three"));

    cards->setCurrentWidget(other);
    cards->setCurrentWidget(first);
    fill();
    EXPECT_EQ(rows->currentKey(), QStringLiteral("one"));

    // Filled while its card is hidden (read for the card about to open): that
    // fill opens, the card's showing does not open again.
    rows->select(1);
    cards->setCurrentWidget(other);
    fill();
    cards->setCurrentWidget(first);
    EXPECT_EQ(rows->currentKey(), QStringLiteral("one"));
    rows->select(2);
    fill();
    EXPECT_EQ(rows->currentKey(), QStringLiteral("three"));
}

// refill(): the row of the key current before wherever it lands, shown once;
// none when it is gone; the first entry at an opening; a key held before the
// rows were emptied; a key in an item's data.
TEST_F(FollowCurrentRow, ARefillKeepsTheRowOfItsKey) {
    rows->refill([this] { fill({"alpha", "bravo", "charlie", "delta"}); });  // the first fill: the first row
    EXPECT_EQ(grid->currentRow(), 0);
    ASSERT_TRUE(testing_support::clickRow(grid, 2));  // charlie
    settle();
    shown.clear();
    rows->refill([this] { fill({"zulu", "alpha", "delta", "charlie", "bravo"}); });
    settle();
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(3, {}));
    EXPECT_EQ(shown, (QList<Shown>{{3, RowChange::Reloaded}}));

    rows->holdKey();
    fill({});
    settle();
    shown.clear();
    rows->refill([this] { fill({"charlie", "alpha"}); });
    settle();
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(shown, (QList<Shown>{{0, RowChange::Reloaded}}));

    shown.clear();
    rows->refill([this] { fill({"alpha", "bravo"}); });
    settle();
    EXPECT_EQ(grid->currentRow(), -1);
    EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(shown, (QList<Shown>{{-1, RowChange::Reloaded}}));

    window.hide();  // the window shown again: its first fill opens
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    rows->refill([this] { fill({"echo", "alpha"}); });
    EXPECT_EQ(grid->currentRow(), 0);

    // The key in the data of column 1: the same text twice, told apart by id.
    rows->keyIn(1, Qt::UserRole);
    const auto withIds = [this](const QList<std::pair<QString, QString>>& rowsById) {
        fill({});
        for (const auto& [text, id] : rowsById) {
            const int r = grid->rowCount();
            grid->insertRow(r);
            grid->setItem(r, 0, new QTableWidgetItem(text));
            auto* item = new QTableWidgetItem(text);
            item->setData(Qt::UserRole, id);
            grid->setItem(r, 1, item);
        }
    };
    rows->listing(QStringLiteral("orders"));  // another list: opened at its first entry
    rows->refill([&] { withIds({{"buy", "a1"}, {"buy", "b2"}}); });
    EXPECT_EQ(rows->currentKey(), QStringLiteral("a1"));
    rows->select(1);
    rows->refill([&] { withIds({{"sell", "c3"}, {"buy", "b2"}, {"buy", "a1"}}); });
    EXPECT_EQ(rows->currentKey(), QStringLiteral("b2"));
    EXPECT_EQ(grid->currentRow(), 1);
}

TEST(FollowCurrentList, AListFollowsAsAGridDoes) {
    QWidget window;
    window.setObjectName(QStringLiteral("Window"));
    auto* list = new QListWidget(&window);
    list->setObjectName(QStringLiteral("List"));
    list->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    (new QVBoxLayout(&window))->addWidget(list);
    QList<int> shown;
    auto* rows = platform::followCurrentRow(list, [&](int row, RowChange) { shown << row; });
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    list->clearFocus();
    list->setCurrentRow(-1);
    waitUntil([] { return false; }, 20);
    shown.clear();
    ASSERT_TRUE(testing_support::clickRow(list, 0));
    ASSERT_TRUE(testing_support::key(list, Qt::Key_Down));
    // A clear (a reset of the list's model) leaves no row current: the panel empties.
    list->clear();
    waitUntil([] { return false; }, 20);
    EXPECT_EQ(shown, (QList<int>{0, 1, -1}));
    rows->reload([&] {
        list->addItems({QStringLiteral("four"), QStringLiteral("five")});
        rows->select(1);
    });
    EXPECT_EQ(shown, (QList<int>{0, 1, -1, 1}));
}

// Inside a fill the row current afterwards is the follower's choice (its
// refill rule, select()): a row the window's code makes current there by the
// view's own means (selectRow, setCurrentCell, setCurrentRow, the selection
// model) is a row neither the investor nor the fill rule chose. It is refused
// (none is current, nothing of it is shown) and reported; the current row the
// window removes leaves none current and is no such row.
TEST_F(FollowCurrentRow, ARowMadeCurrentInsideAFillByOtherMeansIsRefused) {
    platform::takeRowsMadeCurrentUnasked();
    rows->refill([this] { fill({"alpha", "bravo", "charlie", "delta"}); });  // the first fill: alpha
    ASSERT_TRUE(testing_support::clickRow(grid, 2));                          // charlie
    settle();

    struct Case {
        const char* name;
        std::function<void()> fillAndChoose;
        QString reported;  // empty: nothing refused
        QString current;   // the key current afterwards
    };
    const Case cases[] = {
        {"a search's fill that makes its first row current",
         [&] {
             rows->refill([&] {
                 fill({"bravo", "charlie"});
                 grid->selectRow(0);
             });
         },
         QStringLiteral("Window.Grid: row 0 (bravo)"), QStringLiteral("charlie")},
        {"a reload that sets a current cell",
         [&] {
             rows->reload([&] {
                 fill({"alpha", "bravo", "charlie"});
                 grid->setCurrentCell(1, 0);
             });
         },
         QStringLiteral("Window.Grid: row 1 (bravo)"), QString()},
        {"a move through the selection model inside quietly()",
         [&] {
             rows->quietly([&] {
                 grid->selectionModel()->setCurrentIndex(grid->model()->index(2, 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
             });
         },
         QStringLiteral("Window.Grid: row 2 (charlie)"), QString()},
        {"the window's own choice through the follower",
         [&] {
             rows->reload([&] {
                 fill({"alpha", "bravo", "charlie"});
                 rows->select(2);
             });
         },
         QString(), QStringLiteral("charlie")},
        {"the current row removed inside a fill",
         [&] { rows->reload([&] { grid->removeRow(2); }); },
         QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        c.fillAndChoose();
        settle();
        EXPECT_EQ(platform::takeRowsMadeCurrentUnasked(), c.reported.isEmpty() ? QStringList{} : QStringList{c.reported});
        EXPECT_EQ(rows->currentKey(), c.current);
        EXPECT_EQ(rows->shownRow(), rows->currentRow());
        EXPECT_EQ(grid->selectionModel()->selectedRows().size(), c.current.isEmpty() ? 0 : 1);
    }
}

} // namespace
