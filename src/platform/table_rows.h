#pragma once
// Grids read and written as rows of texts.
#include <QList>
#include <QStringList>

class QTableWidget;

namespace platform {

// Replaces the rows of `grid` (each row's texts in column order; texts past
// the last column are dropped).
void fillTableRows(QTableWidget* grid, const QList<QStringList>& rows);

} // namespace platform
