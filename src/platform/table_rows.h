#pragma once
// Grids read and written as rows of texts, and column widths that follow the
// grid's own width.
#include <QList>
#include <QStringList>

#include <functional>

class QTableWidget;

namespace platform {

// Replaces the rows of `grid` (each row's texts in column order; texts past
// the last column are dropped). With `keys`, each row's key (an id the grid
// need not show) goes into the `keyRole` data of its first cell.
void fillTableRows(QTableWidget* grid, const QList<QStringList>& rows, const QStringList& keys = {},
                   int keyRole = 0);

// The widths of a grid's columns from column 0 for the grid as it is now
// (its width, its viewport); a width 0 hides the column.
using ColumnWidths = std::function<QList<int>(const QTableWidget& grid)>;

// `widths` (as a rule gives them) with every shown column at least as wide as
// its header text: what a column lacks for that, the columns wider than their
// header give up in proportion to their surplus, so that the columns never
// take more than the grid shows or than the rule gave in all (when all of
// them together are narrower than their headers, the grid scrolls).
QList<int> fitToHeaders(const QTableWidget& grid, QList<int> widths);
// `widths` with the shown columns' room shared by what they show: a column
// whose widest shown text (or header) is wider than the column gets the
// pixels it lacks from the columns wider than their own widest text, in
// proportion to their surplus, as far as they have it; the columns together
// keep the width they had. So no text is cut while another column has room.
QList<int> fitToContents(const QTableWidget& grid, QList<int> widths);
// Sets the columns of `grid` to what `widths` gives, fitted to their headers
// and then to their contents (again whenever the rows change), and keeps them so:
// whenever the grid is resized or shown, `widths` is asked again. A grid gets
// its real width only once its page is laid out, so proportions worked out
// before that (a card not shown yet, a window not shown yet) are corrected
// then. A second call replaces the rule.
void keepColumnWidths(QTableWidget* grid, ColumnWidths widths);
// Applies the kept rule again now (after a refill changed the columns); does
// nothing for a grid without one.
void reapplyColumnWidths(QTableWidget* grid);
// Keeps the columns of `grid` sharing its width evenly, none narrower than its
// header.
void shareColumnWidths(QTableWidget* grid);
// Sets the widths once, from column 0; a width 0 hides the column, any other
// shows it.
void applyColumnWidths(QTableWidget* grid, const QList<int>& widths);

} // namespace platform
