/*
 * Fills a read-only grid with the initial and current amount per coin when the window is opened.
 * The show handler runs Details, which reads the rows for the current investor from the database,
 * and then closes the linked busy window. The grid is touched only after a successful read, so a
 * failed connection check or query leaves the earlier contents in place.
 */
#include "analytics/balance_details_window.h"

#include "analytics/automated_trading.h"
#include "core/busy_window.h"
#include "core/investor.h"
#include "core/program_state.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

TForm68::TForm68(QWidget* parent) : TForm68(ProgramState::current(), db::Database::instance(), parent) {}

TForm68::TForm68(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form68"), parent, platform::WindowFrame::Framed), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Account balance details"));
    setClientSize(645, 664);
    auto* column = new QVBoxLayout(body());
    StringGrid1 = new QTableWidget(0, 3, body());
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    column->addWidget(StringGrid1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Label1 = new platform::ClickLabel(QStringLiteral("Label1"), QStringLiteral("Close"), body());
    bottom->addWidget(Label1);
    column->addLayout(bottom);
    connect(Label1, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void TForm68::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restored or uncovered (a spontaneous show): no opening; what it shows stays.
    if (e->spontaneous()) return;
    Details();
    // Reached also when Details returned early, so a failed read does not keep the busy window
    // open.
    if (busy) busy->close();
}

void TForm68::Details() {
    if (database_.CheckConnection() != 1) return;
    QList<at::BalanceDetail> rows;
    try {
        rows = at::ReadBalanceDetails(database_.CON_4, state_.DB.Wallets, investor::investorKey(*state_.Investor.snapshot()));
    } catch (const db::DbError&) {
        return;
    }
    // clear() removes the header texts along with the items, so the labels are set again on every
    // fill.
    StringGrid1->clear();
    StringGrid1->setColumnCount(3);
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Crytocurrency"), QStringLiteral("Initial"), QStringLiteral("Currently")});
    for (int c = 0; c < 3; ++c) StringGrid1->setColumnWidth(c, 205);
    // The rows must exist before the loop, because setItem ignores a position outside the table.
    // The grid owns the items it is given.
    StringGrid1->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        StringGrid1->setItem(i, 0, new QTableWidgetItem(rows[i].coin));
        StringGrid1->setItem(i, 1, new QTableWidgetItem(rows[i].initial));
        StringGrid1->setItem(i, 2, new QTableWidgetItem(rows[i].current));
    }
}
