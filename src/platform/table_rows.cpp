#include "platform/table_rows.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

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
        // New rows or texts: the columns share their room again once the
        // filling is done.
        QAbstractItemModel* model = grid->model();
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, &ColumnKeeper::applyLater);
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnKeeper::applyLater);
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnKeeper::applyLater);
    }
    void setRule(ColumnWidths widths) { widths_ = std::move(widths); }
    void apply() {
        pending_ = false;
        if (widths_) applyColumnWidths(grid_, fitToContents(*grid_, fitToHeaders(*grid_, widths_(*grid_))));
    }
    void applyLater() {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            if (pending_) apply();
        });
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
    bool pending_ = false;
};

ColumnKeeper* keeperOf(QTableWidget* grid) {
    if (!grid) return nullptr;
    return dynamic_cast<ColumnKeeper*>(grid->findChild<QObject*>(QStringLiteral("ColumnKeeper"), Qt::FindDirectChildrenOnly));
}

} // namespace

void fillTableRows(QTableWidget* grid, const QList<QStringList>& rows, const QStringList& keys, int keyRole) {
    grid->clearContents();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size() && c < grid->columnCount(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
        if (r < keys.size())
            if (QTableWidgetItem* first = grid->item(r, 0)) first->setData(keyRole, keys[r]);
    }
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

void shareColumnWidths(QTableWidget* grid) {
    if (!grid) return;
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(false);
    keepColumnWidths(grid, [](const QTableWidget& g) {
        // A hidden column stays hidden; the shown ones share the width.
        QList<int> shown;
        for (int c = 0; c < g.columnCount(); ++c)
            if (!g.isColumnHidden(c)) shown << c;
        QList<int> widths(g.columnCount(), 0);
        const int n = int(shown.size()), w = g.viewport()->width();
        for (int i = 0; i < n; ++i) widths[shown[i]] = std::max(1, i + 1 < n ? w / n : w - (n - 1) * (w / n));
        return widths;
    });
}

QList<int> fitToHeaders(const QTableWidget& grid, QList<int> widths) {
    const QHeaderView* header = grid.horizontalHeader();
    if (header->isHidden()) return widths;
    const int n = std::min(int(widths.size()), grid.columnCount());
    QList<int> need(n, 0);
    int total = 0, short_ = 0, spare = 0;
    for (int c = 0; c < n; ++c) {
        if (widths[c] <= 0) continue;
        need[c] = header->sectionSizeHint(c);
        total += widths[c];
        if (widths[c] < need[c]) short_ += need[c] - widths[c];
        else spare += widths[c] - need[c];
    }
    // Never wider in all than the grid shows, nor than the rule gave.
    const int room = std::min(total, grid.viewport()->width());
    int take = short_ + std::max(0, total - room);  // what the wider columns give up
    if (spare <= 0 || take <= 0) {
        for (int c = 0; c < n; ++c)
            if (widths[c] > 0) widths[c] = std::max(widths[c], need[c]);
        return widths;
    }
    take = std::min(take, spare);
    int given = 0, last = -1;
    for (int c = 0; c < n; ++c) {
        if (widths[c] <= 0) continue;
        if (widths[c] < need[c]) {
            widths[c] = need[c];
            continue;
        }
        const int surplus = widths[c] - need[c];
        const int give = int(qint64(take) * surplus / spare);
        widths[c] -= give;
        given += give;
        if (surplus > 0) last = c;
    }
    // What rounding left over comes from the last column with room to spare.
    if (last >= 0) widths[last] = std::max(need[last], widths[last] - (take - given));
    return widths;
}

QList<int> fitToContents(const QTableWidget& grid, QList<int> widths) {
    const int n = std::min(int(widths.size()), grid.columnCount());
    if (grid.rowCount() == 0 || n == 0) return widths;
    const QHeaderView* header = grid.horizontalHeader();
    const auto& view = static_cast<const QAbstractItemView&>(grid);
    QList<int> lack(n, 0), surplus(n, 0);
    int lacking = 0, spare = 0;
    for (int c = 0; c < n; ++c) {
        if (widths[c] <= 0 || grid.isColumnHidden(c)) continue;
        const int need = std::max(header->isHidden() ? 0 : header->sectionSizeHint(c), view.sizeHintForColumn(c));
        if (need > widths[c]) lacking += lack[c] = need - widths[c];
        else spare += surplus[c] = widths[c] - need;
    }
    const int take = std::min(lacking, spare);
    if (take <= 0) return widths;
    // Given in proportion to what each lacks, taken in proportion to what
    // each has to spare; what rounding leaves goes to the first that still
    // lacks, and comes from the first that still has room.
    int given = 0, taken = 0;
    for (int c = 0; c < n; ++c) {
        if (lack[c] > 0) {
            const int part = int(qint64(take) * lack[c] / lacking);
            widths[c] += part;
            lack[c] -= part;
            given += part;
        } else if (surplus[c] > 0) {
            const int part = int(qint64(take) * surplus[c] / spare);
            widths[c] -= part;
            surplus[c] -= part;
            taken += part;
        }
    }
    for (int c = 0; c < n && given < take; ++c) {
        const int part = std::min(lack[c], take - given);
        widths[c] += part;
        given += part;
    }
    for (int c = 0; c < n && taken < take; ++c) {
        const int part = std::min(surplus[c], take - taken);
        widths[c] -= part;
        taken += part;
    }
    return widths;
}

void applyColumnWidths(QTableWidget* grid, const QList<int>& widths) {
    if (!grid) return;
    for (int c = 0; c < widths.size() && c < grid->columnCount(); ++c) {
        grid->setColumnHidden(c, widths[c] == 0);
        if (widths[c] > 0) grid->setColumnWidth(c, widths[c]);
    }
}

} // namespace platform
