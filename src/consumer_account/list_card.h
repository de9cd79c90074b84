#pragma once
// What the consumer account's list cards share ("For signature", the payment
// and encashment templates, the standing orders and encashments): the
// read-only grid a worker fills, the ids of its rows, the details panel of
// the selected row, and the worker that reads the rows on its own connection
// and hands them to the window thread.
#include "core/database.h"
#include "core/worker.h"
#include "platform/current_row.h"
#include "platform/window_base.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <span>

class QBoxLayout;
class QLabel;
class QObject;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class QWidget;
class ProgramState;

namespace consumer_account {

// Reads one card's rows on a private connection and hands them to the window
// thread.
template <class Rows> class TListThread : public workers::Worker {
public:
    using Read = std::function<Rows(const db::ConnectionPtr&, ProgramState&)>;
    using Deliver = std::function<void(const Rows&)>;
    TListThread(workers::WorkerId id, Read read, Deliver deliver, workers::WorkerEnv env)
        : workers::Worker(std::move(id), env), read_(std::move(read)), deliver_(std::move(deliver)) {}

protected:
    void Execute() override {
        Rows rows = read_(NewConnection(), env_.S());
        workers::RunOnWindowThread([&] {
            if (deliver_) deliver_(rows);
            // The worker's copy is let go here, on the window thread, which
            // shares its texts with what the card now shows: the last
            // reference of each is dropped where the card drops its own.
            rows = Rows();
        });
    }

private:
    Read read_;
    Deliver deliver_;
};

namespace list_card {

// The card's vertical layout (made when the card has none).
QVBoxLayout* layoutOf(QWidget* card);
// A hidden, read-only grid of `columns` columns, rows 30 high, that selects
// one whole row; no headers (the cards draw their own).
QTableWidget* makeGrid(QWidget* card, const QString& objectName, int columns);

// A hidden details line named `objectName`, added to `details`.
QLabel* makeDetailLine(QWidget* card, QBoxLayout* details, const QString& objectName);
// A click on the command's caption runs `run` while `connected` holds, after
// logging `activity` (when not empty); a click on its picture runs it
// without the log line. It is a command (platform::WaitFor::Command): its
// write and the listing that shows it may wait.
void onCommand(platform::ClickLabel* caption, QObject* context, std::function<bool()> connected, const QString& activity,
               std::function<void()> run);

// Empties the grid to one blank row. With no rows it hides the grid and
// gives false; otherwise it shows it with the column widths (0 hides a
// column) and `rows` rows, and gives true.
bool resetGrid(QTableWidget* grid, std::initializer_list<int> widths, int rows);
// Puts the texts into row `row` (centred when asked).
void setCells(QTableWidget* grid, int row, const QStringList& cells, bool centred = false);

// The first column (the row id) of the current row; nullptr when none.
QTableWidgetItem* currentIdItem(const QTableWidget* grid);
// The ids of the listed rows; none while the grid is hidden.
QList<qint64> listedIds(const QTableWidget* grid);

// The details panel: the six main lines always, then as many schedule and
// fiat lines as there are texts for (at most the labels given).
void showDetails(std::span<QLabel* const> main, std::span<QLabel* const> schedule, std::span<QLabel* const> fiat,
                 const QStringList& lines, const QStringList& scheduleLines, const QStringList& fiatLines);
// The thirteen-line panel of the template and standing cards: six main, four
// schedule and three fiat lines, top to bottom.
void showDetails(QLabel* const (&labels)[13], const QStringList& lines, const QStringList& scheduleLines,
                 const QStringList& fiatLines);
void hideAll(std::span<QLabel* const> labels);

} // namespace list_card
} // namespace consumer_account
