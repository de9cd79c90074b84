// Column widths that follow a grid's own width: a grid on a card not shown
// yet has no real width, so a rule applied then is applied again once the
// card is laid out, and on every later resize.
#include "platform/table_rows.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>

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
