/*
 * Displays a request that the owner has loaded and reads nothing itself. Showing the window holds
 * the owner's timer and runs one refresh pass by hand; an accepted close releases the timer.
 */
#include "products/request_details_window.h"
#include "platform/read_state.h"

#include "products/deposit_distribution_toolbar_window.h"
#include "products/dialog_parts.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFormLayout>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>

TForm124::TForm124(TForm121& owner)
    : platform::WindowBase(QStringLiteral("Form124"), &owner, platform::WindowFrame::Framed), owner_(owner) {
    setWindowTitle(QStringLiteral("Deposit distribution request details"));
    setClientSize(790, 460);
    auto* column = new QVBoxLayout(body());
    auto* form = new QFormLayout;
    auto value = [&](const char* name, const char* caption) { return parts::addValueRow(body(), form, name, caption); };
    Label7 = value("Label7", "Request from");
    Label8 = value("Label8", "Date");
    Label9 = value("Label9", "Time");
    Label10 = value("Label10", "State");
    Label11 = value("Label11", "Expected deposit");
    column->addLayout(form);
    StringGrid1 = parts::makeGrid(body(), QStringLiteral("StringGrid1"),
                                  {QString(), QStringLiteral("Name"), QStringLiteral("State"), QStringLiteral("% from deposit")});
    // Column 0 takes each participant's id from Fill and has no width, so the id stays with its
    // row unseen. The others take 305 + 305 + 135 = 745 of the 790 client width.
    StringGrid1->setColumnWidth(0, 0);
    StringGrid1->setColumnWidth(1, 305);
    StringGrid1->setColumnWidth(2, 305);
    StringGrid1->setColumnWidth(3, 135);
    column->addWidget(StringGrid1, 1);
    CloseEntry = parts::addCloseCommand(this, column);
}

void TForm124::Fill(const dd::LoadedRequest& loaded) {
    // Without filled details the labels keep their earlier text, while the grid is refilled either
    // way.
    if (loaded.detailsFilled) {
        Label7->setText(loaded.from);
        Label8->setText(loaded.date);
        Label9->setText(loaded.time);
        Label10->setText(loaded.state);
        Label11->setText(loaded.expected);
    }
    QList<QStringList> rows;
    for (const dd::DetailRow& r : loaded.rows) rows << QStringList{r.id, r.name, r.state, r.share};
    parts::fillGrid(StringGrid1, rows);
}

void TForm124::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Deposit distribution request details window opened"));
    centreOnScreen();
    // The toolbar's refresh waits while the details show.
    platform::holdFollowing(owner_.Timer1, true);
    // With the timer held, this direct call is what brings in the details on opening.
    owner_.Timer1Timer();
}

void TForm124::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    // The base handler runs first because it may refuse the close; the window then stays open and
    // the timer must stay held.
    if (e->isAccepted()) platform::holdFollowing(owner_.Timer1, false);
}
