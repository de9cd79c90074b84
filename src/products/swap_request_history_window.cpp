/*
 * Shows the investor's swap-balance requests in a read-only grid. The constructor builds the empty
 * grid, and showEvent then runs FormShow, which checks the connection, reads the rows through
 * sbreq::History and fills the grid. The window holds references to the program state and the
 * database, so both must outlive it.
 */
#include "products/swap_request_history_window.h"

#include "core/database.h"
#include "core/program_state.h"
#include "products/swap_panel.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QTableWidget>

TForm117::TForm117(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form117"), parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Request history"));
    setClientSize(984, 561);
    auto* column = new QVBoxLayout(body());
    column->addWidget(new QLabel(QStringLiteral("Request history"), body()));
    StringGrid1 = new QTableWidget(0, 4, body());
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("date"), QStringLiteral("state")});
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    column->addWidget(StringGrid1, 1);
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    const platform::MenuEntry closeEntry =
        platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label1"), QStringLiteral("Close"), commands);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
    column->addLayout(commands);
}

TForm117::TForm117(QWidget* parent) : TForm117(ProgramState::current(), db::Database::instance(), parent) {}

void TForm117::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show event comes from the window system, for example when a minimized window
    // is restored. Skipping it keeps the rows and the selection as they are.
    if (!e->spontaneous()) FormShow();
}

void TForm117::FormShow() {
    if (database_.CheckConnection() != 1) return;
    platform::logActivity(QStringLiteral("Request history #F117 window opened"));
    // The rows are read into a local list before the grid is touched, so a failed read leaves the
    // grid as it was.
    QList<sbreq::HistoryRow> rows;
    try {
        rows = sbreq::History(database_.CON_4, state_.DB.SBRequests, state_.Investor.snapshot()->login);
    } catch (const db::DbError&) {
        return;
    }
    StringGrid1->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList values{rows[i].from, rows[i].too, rows[i].when, rows[i].state};
        // The grid takes ownership of each item and deletes the one it replaces, so a refill needs
        // no clearing first.
        for (int c = 0; c < 4; ++c) StringGrid1->setItem(i, c, new QTableWidgetItem(values[c]));
    }
    StringGrid1->setVisible(!rows.isEmpty());
    // The first fill of the window's showing (its one fill): the newest
    // request highlighted, as the window opens on it.
    if (!rows.isEmpty()) StringGrid1->selectRow(0);
}
