#include "platform/table_rows.h"

#include <QTableWidget>

namespace platform {

void fillTableRows(QTableWidget* grid, const QList<QStringList>& rows) {
    grid->clearContents();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < grid->columnCount(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

} // namespace platform
