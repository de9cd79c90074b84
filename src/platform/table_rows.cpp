#include "platform/table_rows.h"

#include <QEvent>
#include <QTableWidget>

namespace platform {

namespace {

// Child of the grid that re-applies its column rule on the grid's resize and show.
class ColumnKeeper final : public QObject {
public:
    ColumnKeeper(QTableWidget* grid, ColumnWidths widths)
        : QObject(grid), grid_(grid), viewport_(grid->viewport()), widths_(std::move(widths)) {
        setObjectName(QStringLiteral("ColumnKeeper"));
        // The viewport is laid out after the grid: rules that read it see its new width there.
        grid->installEventFilter(this);
        viewport_->installEventFilter(this);
    }
    void setRule(ColumnWidths widths) { widths_ = std::move(widths); }
    void apply() {
        if (widths_) applyColumnWidths(grid_, widths_(*grid_));
    }

protected:
    // The viewport is compared by the address kept at the start: while the
    // grid is destroyed, its viewport still sends events, and the grid is no
    // longer a table to ask.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if ((watched == grid_ || watched == viewport_) &&
            (e->type() == QEvent::Resize || e->type() == QEvent::Show))
            apply();
        return QObject::eventFilter(watched, e);
    }

private:
    QTableWidget* grid_;
    QObject* viewport_;
    ColumnWidths widths_;
};

ColumnKeeper* keeperOf(QTableWidget* grid) {
    if (!grid) return nullptr;
    return dynamic_cast<ColumnKeeper*>(grid->findChild<QObject*>(QStringLiteral("ColumnKeeper"), Qt::FindDirectChildrenOnly));
}

} // namespace

void fillTableRows(QTableWidget* grid, const QList<QStringList>& rows) {
    grid->clearContents();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < grid->columnCount(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

void keepColumnWidths(QTableWidget* grid, ColumnWidths widths) {
    if (!grid) return;
    ColumnKeeper* keeper = keeperOf(grid);
    if (keeper) keeper->setRule(std::move(widths));
    else keeper = new ColumnKeeper(grid, std::move(widths));
    keeper->apply();
}

void reapplyColumnWidths(QTableWidget* grid) {
    if (ColumnKeeper* keeper = keeperOf(grid)) keeper->apply();
}

void applyColumnWidths(QTableWidget* grid, const QList<int>& widths) {
    if (!grid) return;
    for (int c = 0; c < widths.size() && c < grid->columnCount(); ++c) {
        grid->setColumnHidden(c, widths[c] == 0);
        if (widths[c] > 0) grid->setColumnWidth(c, widths[c]);
    }
}

} // namespace platform
