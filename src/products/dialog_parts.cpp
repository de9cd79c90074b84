/*
 * Shared building blocks for the product dialogs: titles, read-only grids, status panels, markers,
 * value rows and command rows. The functions keep no state of their own; what they need later is
 * stored on the widgets, as with the panel look that is written by one function and read back by
 * another. Widgets get a Qt parent that owns them, so callers may keep the returned pointers but
 * need not delete them.
 */
#include "products/dialog_parts.h"

#include "platform/seams.h"
#include "platform/table_rows.h"
#include "platform/window_base.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QTableWidget>

namespace parts {

// The layout may be null; the title is then created under its parent and left for the caller to
// place.
QLabel* addTitle(QWidget* parent, QBoxLayout* layout, const QString& name, const QString& text) {
    auto* title = new QLabel(text, parent);
    title->setObjectName(name);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    title->setFont(f);
    if (layout) layout->addWidget(title);
    return title;
}

// The number of headers fixes the column count even when their texts are empty: two empty strings
// give two columns and no header row, while one non-empty text is enough to keep the row visible.
QTableWidget* makeGrid(QWidget* parent, const QString& name, const QStringList& headers) {
    auto* grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    bool anyHeader = false;
    for (const QString& h : headers) anyHeader = anyHeader || !h.isEmpty();
    if (anyHeader) grid->setHorizontalHeaderLabels(headers);
    else grid->horizontalHeader()->hide();
    return grid;
}

void fillGrid(QTableWidget* grid, const QList<QStringList>& rows) {
    platform::fillTableRows(grid, rows);
}

QList<QStringList> gridRows(const QTableWidget* grid) {
    QList<QStringList> out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* item = grid->item(r, c);
            // A cell without an item yields an empty string, so each row keeps one entry per
            // column and indexes still match the grid.
            row << (item ? item->text() : QString());
        }
        out << row;
    }
    return out;
}

int selectedRow(const QTableWidget* grid) {
    // The row highlighted; a current cell the grid does not highlight (the
    // one a focus change or a removed row leaves) is no row chosen.
    const auto rows = grid->selectionModel() ? grid->selectionModel()->selectedRows() : QModelIndexList{};
    // Returns -1 when no row is selected, so callers must test the result before using it as an
    // index.
    return rows.isEmpty() ? -1 : rows.first().row();
}

QLabel* makePanel(QWidget* parent, const QString& name, const QString& text) {
    auto* panel = new QLabel(text, parent);
    panel->setObjectName(name);
    panel->setAlignment(Qt::AlignCenter);
    panel->setMinimumHeight(24);
    setPanelLook(panel, PanelLook::Grey);
    return panel;
}

void setPanelLook(QLabel* panel, PanelLook look) {
    const bool teal = look == PanelLook::Teal;
    // The property records the look for isTeal, while the style sheet only paints it. Set both
    // together: changing the style sheet alone would leave isTeal reporting the old look.
    panel->setProperty("look", teal ? QStringLiteral("teal") : QStringLiteral("grey"));
    panel->setStyleSheet(teal ? QStringLiteral("background-color: rgb(0,128,128); color: white;")
                              : QStringLiteral("background-color: rgb(128,128,128); color: white;"));
}

// A label that never went through setPanelLook has no such property, which reads as an empty
// string and so counts as not teal.
bool isTeal(const QLabel* panel) { return panel->property("look").toString() == QLatin1String("teal"); }

QLabel* makeMarker(QWidget* parent, const QString& name) {
    auto* marker = new QLabel(parent);
    marker->setObjectName(name);
    marker->setFixedSize(10, 10);
    marker->setStyleSheet(QStringLiteral("background-color: rgb(55,191,189); border-radius: 5px;"));
    platform::keepPlaceWhenHidden(marker);
    // Markers start hidden, so the caller must show one when its state applies.
    marker->hide();
    return marker;
}

// The caption goes into the form's label column; the returned label starts empty and is for the
// caller to fill with the value.
QLabel* addValueRow(QWidget* parent, QFormLayout* form, const char* name, const char* caption) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    form->addRow(QString::fromLatin1(caption), l);
    return l;
}

platform::MenuEntry addCloseCommand(platform::WindowBase* window, QBoxLayout* column) {
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    const platform::MenuEntry entry = platform::makeMenuEntry(window->body(), QStringLiteral("Image17"),
                                                              QStringLiteral("Label29"), QStringLiteral("Close"), commands);
    column->addLayout(commands);
    // Using the window as the context object ends the connection when the window is destroyed.
    QObject::connect(entry.caption, &platform::ClickLabel::clicked, window, &QWidget::close);
    return entry;
}

// Lays out the check box beside the statement, with Continue and Cancel below. The box is not
// consulted here: Continue calls onContinue whether it is ticked or not, so a caller that requires
// the tick must test the returned box in its callback. The callback must not be empty, since
// calling an empty std::function throws.
ConfirmationBody addConfirmationBody(platform::WindowBase* window, QBoxLayout* column, QWidget* statement,
                                     Qt::Alignment boxAlignment, const QString& logName,
                                     std::function<void()> onContinue) {
    QWidget* parent = window->body();
    ConfirmationBody out;
    auto* row = new QHBoxLayout;
    out.box = new QCheckBox(parent);
    out.box->setObjectName(QStringLiteral("CheckBox1"));
    row->addWidget(out.box, 0, boxAlignment);
    row->addWidget(statement, 1);
    column->addLayout(row);
    column->addStretch(1);
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    out.continueEntry = platform::makeMenuEntry(parent, QStringLiteral("Image16"), QStringLiteral("Label28"),
                                                QStringLiteral("Continue"), commands);
    out.cancelEntry = platform::makeMenuEntry(parent, QStringLiteral("Image17"), QStringLiteral("Label29"),
                                              QStringLiteral("Cancel"), commands);
    column->addLayout(commands);
    // The captions log; the pictures continue or cancel without a log line.
    QObject::connect(out.continueEntry.caption, &platform::ClickLabel::clicked, window,
                     [caption = out.continueEntry.caption, logName, onContinue = std::move(onContinue)] {
                         // Logged before the callback runs, so the line is requested whatever
                         // onContinue does next. Closing the window is also left to the callback,
                         // unlike Cancel, which closes it directly.
                         platform::logFromCaption(caption, logName + QStringLiteral(" - Continue command"));
                         onContinue();
                     });
    QObject::connect(out.cancelEntry.caption, &platform::ClickLabel::clicked, window,
                     [caption = out.cancelEntry.caption, window, logName] {
                         platform::logFromCaption(caption, logName + QStringLiteral(" - Cancel command"));
                         window->close();
                     });
    return out;
}

} // namespace parts
