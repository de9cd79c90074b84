/*
 * Builds a read-only table of names and notices once, in the constructor, and refills it whenever
 * the program shows the window. showEvent leads to FormShow, which copies one snapshot of the
 * shared RemovalList into the rows. The rows are not tied to that list, so a later change reaches
 * the grid only when FormShow runs again.
 */
#include "shell/delisting_window.h"

#include "core/program_state.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QTableWidget>

TForm135::TForm135(QWidget* parent) : platform::WindowBase(QStringLiteral("Form135"), parent) {
    // With a parent, a plain widget would be drawn inside it; this flag keeps a separate window
    // that the parent still owns.
    setWindowFlag(Qt::Window, true);
    setClientSize(1000, 460);
    setOpeningLog(QStringLiteral("Cryptocurrencies delisting window opened"));
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel(QStringLiteral("Cryptocurrencies delisting"), body());
    title->setObjectName(QStringLiteral("Label1"));
    title->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    setDraggable(title);
    column->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Please check all your accounts if you are a holder of any of the listed "
                                           "cryptocurrencies. If so, sell or move cryptocurrency outside the "
                                           "Quillmont environment."),
                            body());
    text->setWordWrap(true);
    setDraggable(text);
    column->addWidget(text);
    StringGrid1 = new QTableWidget(0, 2, body());
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Notice")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(30);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(StringGrid1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const platform::MenuEntry close =
        platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label2"), QStringLiteral("Close"), row);
    Image1 = close.image;
    Label2 = close.caption;
    connect(Label2, &platform::ClickLabel::clicked, this, &QWidget::close);
    column->addLayout(row);
}

void TForm135::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore after minimising, and
    // neither refill nor move the window.
    if (!e->spontaneous()) FormShow();
}

void TForm135::FormShow() {
    // The window is found by object name; if no visible one matches, the position stays as it was.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form73") && w->isVisible()) {
            platform::PlaceOnPosition(this, w);
            break;
        }
    // 100 + 850 = 950 of the 968 pixels between the side margins (1000 - 2 * 16), leaving 18 for
    // the permanent scroll bar.
    StringGrid1->setColumnWidth(0, 100);
    StringGrid1->setColumnWidth(1, 850);
    const auto list = ProgramState::current().RemovalList.snapshot();
    // Drops the rows of an earlier showing, which would otherwise be listed twice; headers and
    // column widths stay.
    StringGrid1->setRowCount(0);
    StringGrid1->setVisible(!list->isEmpty());
    for (const RRemoval& r : *list) {
        // The row count before inserting is the new row's index, so list order is kept.
        const int i = StringGrid1->rowCount();
        StringGrid1->insertRow(i);
        StringGrid1->setItem(i, 0, new QTableWidgetItem(r.name));
        StringGrid1->setItem(i, 1, new QTableWidgetItem(r.notice));
    }
}
