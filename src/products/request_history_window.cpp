/*
 * Shows an investor's past requests in a four-column grid, read anew at each opening. showEvent
 * centres the window and calls Load, which borrows the owner toolbar's database and store, so the
 * owner has to outlive this window. Load collects the rows before it touches the grid, so a lost
 * connection or failed read leaves the previous contents standing.
 */
#include "products/request_history_window.h"

#include "products/deposit_distribution_toolbar_window.h"
#include "products/dialog_parts.h"
#include "platform/table_rows.h"

#include <QBoxLayout>
#include <QShowEvent>
#include <QTableWidget>

TForm128::TForm128(TForm121& owner)
    : platform::WindowBase(QStringLiteral("Form128"), &owner, platform::WindowFrame::Framed), owner_(owner) {
    setWindowTitle(QStringLiteral("Request history"));
    setClientSize(700, 420);
    auto* column = new QVBoxLayout(body());
    StringGrid1 = parts::makeGrid(body(), QStringLiteral("StringGrid1"),
                                  {QStringLiteral("from"), QStringLiteral("% from deposit"), QStringLiteral("date"), QStringLiteral("state")});
    platform::shareColumnWidths(StringGrid1);
    column->addWidget(StringGrid1, 1);
    CloseEntry = parts::addCloseCommand(this, column);
}

void TForm128::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show comes from the window system, as when a minimised window is restored; it
    // must neither recentre nor reread.
    if (e->spontaneous()) return;
    centreOnScreen();
    Load();
}

void TForm128::Load() {
    if (owner_.database().CheckConnection() != 1) return;
    platform::logActivity(QStringLiteral("Request history window #F128 opened"));
    QList<dd::HistoryRow> rows;
    try {
        rows = owner_.Store().History(owner_.database().CON_4);
    } catch (const db::DbError&) {
        return;
    }
    QList<QStringList> grid;
    for (const dd::HistoryRow& r : rows) grid << QStringList{r.owner, r.share, r.when, r.state};
    parts::fillGrid(StringGrid1, grid);
    // An empty history hides the whole grid; a later load with rows brings it back.
    StringGrid1->setVisible(!rows.isEmpty());
    // The first fill of the window's showing (its one fill): the newest
    // participation highlighted, as the window opens on it.
    if (!rows.isEmpty()) StringGrid1->selectRow(0);
}
