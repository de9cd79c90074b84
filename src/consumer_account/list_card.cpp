/*
 * Builds and fills the plain table and the label panel that list cards share, as free functions
 * that keep no state of their own. A card makes its grid and detail lines hidden; each listing
 * then goes through resetGrid, which sizes the grid, and setCells, which fills one row at a time.
 * Column 0 has to carry the numeric row id, since currentIdItem and listedIds read it back from
 * there. The grid's hidden state doubles as the mark of an empty listing, because one blank row
 * stays in it even then.
 */
#include "consumer_account/list_card.h"

#include "platform/current_row.h"
#include "platform/named_waits.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace consumer_account::list_card {

QVBoxLayout* layoutOf(QWidget* card) {
    auto* layout = qobject_cast<QVBoxLayout*>(card->layout());
    return layout ? layout : new QVBoxLayout(card);
}

QTableWidget* makeGrid(QWidget* card, const QString& objectName, int columns) {
    // One blank row from the start, the same state resetGrid leaves when there is nothing to list.
    auto* grid = new QTableWidget(1, columns, card);
    grid->setObjectName(objectName);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(30);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->hide();
    return grid;
}

QLabel* makeDetailLine(QWidget* card, QBoxLayout* details, const QString& objectName) {
    auto* line = new QLabel(card);
    line->setObjectName(objectName);
    line->hide();
    details->addWidget(line);
    return line;
}

void onCommand(platform::ClickLabel* caption, QObject* context, std::function<bool()> connected, const QString& activity,
               std::function<void()> run) {
    QObject::connect(caption, &platform::ClickLabel::clicked, context,
                     [caption, connected = std::move(connected), activity, run = std::move(run)] {
                         // A command writes (a delete, a signature) and lists what it wrote.
                         const platform::NamedWait wait(platform::WaitFor::Command);
                         // Asked at each click rather than at wiring time, so a connection lost
                         // since then stops the command before it is logged or run.
                         if (!connected()) return;
                         // The caption logs; the command's picture runs it without a log line.
                         platform::logFromCaption(caption, activity);
                         run();
                     });
}

bool resetGrid(QTableWidget* grid, std::initializer_list<int> widths, int rows) {
    grid->clearContents();
    grid->setRowCount(1);
    if (rows <= 0) {
        grid->setCurrentCell(-1, -1);  // its blank row is no row to show or act on
        grid->hide();
        return false;
    }
    grid->show();
    int c = 0;
    for (const int width : widths) {
        grid->setColumnWidth(c, width);
        // Set both ways, so a column hidden by one listing comes back when the next gives it a
        // width. A hidden column still holds its texts: an id column of width 0 stays readable.
        grid->setColumnHidden(c, width == 0);
        ++c;
    }
    grid->setRowCount(rows);
    return true;
}

void setCells(QTableWidget* grid, int row, const QStringList& cells, bool centred) {
    for (int c = 0; c < grid->columnCount(); ++c) {
        // value() gives an empty text past the end of `cells`, so a short list blanks the
        // remaining columns. The grid owns the item and deletes the one it replaces.
        auto* item = new QTableWidgetItem(cells.value(c));
        if (centred) item->setTextAlignment(Qt::AlignCenter);
        grid->setItem(row, c, item);
    }
}

QTableWidgetItem* currentIdItem(const QTableWidget* grid) {
    // The row highlighted as the current one (its follower's), none: nothing.
    const int row = platform::currentRowOf(grid);
    return row >= 0 ? grid->item(row, 0) : nullptr;
}

QList<qint64> listedIds(const QTableWidget* grid) {
    QList<qint64> ids;
    // A hidden grid still has its blank row, which must not count as a listed one.
    if (grid->isHidden()) return ids;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (auto* item = grid->item(r, 0)) ids << item->text().toLongLong();
    return ids;
}

void showDetails(std::span<QLabel* const> main, std::span<QLabel* const> schedule, std::span<QLabel* const> fiat,
                 const QStringList& lines, const QStringList& scheduleLines, const QStringList& fiatLines) {
    for (size_t i = 0; i < main.size(); ++i) {
        // A main line without a text is blanked, so nothing of the row shown before stays in it.
        main[i]->setText(lines.value(int(i)));
        main[i]->show();
    }
    const auto some = [](std::span<QLabel* const> labels, const QStringList& texts) {
        // Labels beyond the texts are left untouched, still visible if an earlier row showed them;
        // the caller hides them first.
        for (size_t i = 0; i < labels.size() && int(i) < texts.size(); ++i) {
            labels[i]->setText(texts[int(i)]);
            labels[i]->show();
        }
    };
    some(schedule, scheduleLines);
    some(fiat, fiatLines);
}

void showDetails(QLabel* const (&labels)[13], const QStringList& lines, const QStringList& scheduleLines,
                 const QStringList& fiatLines) {
    const std::span<QLabel* const> all(labels);
    // The order of the array is the contract: 0 to 5 main, 6 to 9 schedule, 10 to 12 fiat.
    showDetails(all.subspan(0, 6), all.subspan(6, 4), all.subspan(10, 3), lines, scheduleLines, fiatLines);
}

void hideAll(std::span<QLabel* const> labels) {
    for (QLabel* l : labels) l->hide();
}

} // namespace consumer_account::list_card
