// Column widths that follow a grid's own width: a grid on a card not shown
// yet has no real width, so a rule applied then is applied again once the
// card is laid out, and on every later resize.
#include "platform/table_rows.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>

#include <QHeaderView>

#include <algorithm>

#include <gtest/gtest.h>

TEST(ColumnWidths, FollowTheGridOnceItsCardIsLaidOutAndOnEveryResize) {
    QWidget window;
    auto* stack = new QStackedWidget(&window);
    (new QVBoxLayout(&window))->addWidget(stack);
    stack->addWidget(new QLabel(QStringLiteral("first card")));
    auto* card = new QWidget;
    auto* grid = new QTableWidget(2, 4, card);
    (new QVBoxLayout(card))->addWidget(grid);
    stack->addWidget(card);
    // Half, a quarter, a hidden column, an eighth.
    platform::keepColumnWidths(grid, [](const QTableWidget& g) {
        const int w = g.width();
        return QList<int>{w / 2, w / 4, 0, w / 8};
    });
    window.resize(900, 500);
    window.show();
    QApplication::processEvents();
    ASSERT_NE(stack->currentWidget(), card);

    auto expectProportions = [grid] {
        const int w = grid->width();
        EXPECT_EQ(grid->columnWidth(0), w / 2);
        EXPECT_EQ(grid->columnWidth(1), w / 4);
        EXPECT_TRUE(grid->isColumnHidden(2));
        EXPECT_EQ(grid->columnWidth(3), w / 8);
    };
    stack->setCurrentWidget(card);
    QApplication::processEvents();
    ASSERT_GT(grid->width(), 800);
    expectProportions();

    window.resize(1300, 500);
    QApplication::processEvents();
    ASSERT_GT(grid->width(), 1200);
    expectProportions();

    // A refill that changed the columns takes the rule again when asked.
    grid->setColumnCount(0);
    grid->setColumnCount(4);
    platform::reapplyColumnWidths(grid);
    expectProportions();
}

// A rule's widths fitted to the headers: a column narrower than its header
// text gets its width from the columns wider than theirs, the total never
// grows past what the rule gave nor past the grid, a hidden column stays so.
TEST(ColumnWidths, NoShownColumnIsNarrowerThanItsHeader) {
    QTableWidget grid(0, 3);
    grid.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("A rather long header text"), QStringLiteral("B")});
    grid.resize(700, 300);
    grid.show();
    QApplication::processEvents();
    const int longNeed = grid.horizontalHeader()->sectionSizeHint(1);
    const int shortNeed = grid.horizontalHeader()->sectionSizeHint(0);
    const int room = grid.viewport()->width();
    ASSERT_GT(room, longNeed + 2 * shortNeed + 20);
    struct Case {
        const char* name;
        QList<int> rule;
    };
    const Case cases[] = {
        {"the long header's column too narrow", {room / 2, 20, room / 2 - 20}},
        {"all wider than the grid", {room, room, room}},
        {"a hidden column", {room - 20, 20, 0}},
        {"all wide enough", {shortNeed, longNeed, shortNeed}},
    };
    for (const Case& c : cases) {
        const QList<int> fitted = platform::fitToHeaders(grid, c.rule);
        ASSERT_EQ(fitted.size(), c.rule.size()) << c.name;
        int total = 0, ruled = 0;
        for (int col = 0; col < 3; ++col) {
            ruled += c.rule[col];
            total += fitted[col];
            if (c.rule[col] == 0) {
                EXPECT_EQ(fitted[col], 0) << c.name;
            } else {
                EXPECT_GE(fitted[col], grid.horizontalHeader()->sectionSizeHint(col)) << c.name << " column " << col;
            }
        }
        EXPECT_LE(total, std::min(ruled, room)) << c.name;
        if (c.rule[0] >= shortNeed && c.rule[1] >= longNeed && c.rule[2] >= shortNeed && ruled <= room) {
            EXPECT_EQ(fitted, c.rule) << c.name;  // nothing to mend: the rule stands
        }
    }

    // A list that shares its width: every header whole, no sideways scrolling.
    QTableWidget narrow(0, 4);
    narrow.setHorizontalHeaderLabels({QStringLiteral("Coin"), QStringLiteral("Balance"), QStringLiteral("Profit %"),
                                      QStringLiteral("Withdrawal")});
    platform::shareColumnWidths(&narrow);
    narrow.show();
    int needs = 0;
    for (int col = 0; col < 4; ++col) needs += narrow.horizontalHeader()->sectionSizeHint(col);
    narrow.resize(needs + 2 * narrow.frameWidth() + 8, 200);
    QApplication::processEvents();
    ASSERT_LT(narrow.viewport()->width() / 4, narrow.horizontalHeader()->sectionSizeHint(3));  // an even share cuts it
    int end = 0;
    for (int col = 0; col < 4; ++col) {
        EXPECT_GE(narrow.columnWidth(col), narrow.horizontalHeader()->sectionSizeHint(col)) << col;
        end += narrow.columnWidth(col);
    }
    EXPECT_LE(end, narrow.viewport()->width());
}
