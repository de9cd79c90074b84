/*
 * Runs one card of repeating orders or encashments, the kind chosen at construction. A worker
 * queries the rows with their details and hands them to the card, which keeps them beside the
 * grid, so moving between rows needs no further query. The grid's hidden id links a cell row to
 * its kept record and to the delete. Deleting runs directly on the card's connection and then
 * starts a fresh load, and load numbers keep an older answer from overwriting a newer one.
 */
#include "consumer_account/standing_orders_card.h"

#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "platform/seams.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace consumer_account {

namespace {
// The list and the delete both take the table name from here, so they address the same table.
QString caTable() { return db::Schema::physicalName(QStringLiteral("CAWithdrawal")); }
}

workers::WorkerId TPrint_Standing_ListThread::IdOf(StandingKind kind) {
    return kind == StandingKind::Orders
               ? workers::WorkerId(40, QStringLiteral("Form94.TPrint_Standing_OrdersThread.Execute"))
               : workers::WorkerId(39, QStringLiteral("Form94.TPrint_Standing_EncashmentsThread.Execute"));
}

// The query function captures only the kind and takes login, referral code and "true" marker from
// state snapshots when it is called, so it touches no widget or member of the card.
TPrint_Standing_ListThread::TPrint_Standing_ListThread(StandingKind kind, Deliver deliver, workers::WorkerEnv env)
    : TListThread(
          IdOf(kind),
          [kind](const db::ConnectionPtr& c, ProgramState& state) {
              const auto investor = state.Investor.snapshot();
              return StandingRows(c, caTable(), kind, investor->login, investor->MyReferalCode, state.sc.snapshot()->TR);
          },
          std::move(deliver), env) {}

// The card widget is the QObject parent and so owns this object. A null `database` is allowed and
// selects the shared instance.
StandingOrdersCard::StandingOrdersCard(QWidget* card, StandingKind kind, db::Database* database)
    : QObject(card), kind_(kind), database_(database) {
    const bool orders = kind == StandingKind::Orders;
    QVBoxLayout* layout = list_card::layoutOf(card);
    layout->setSpacing(4);

    auto* title = new QLabel(orders ? QStringLiteral("Standing orders") : QStringLiteral("Standing encashments"), card);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);

    grid = list_card::makeGrid(card, orders ? QStringLiteral("StringGrid3") : QStringLiteral("StringGrid5"), 4);
    layout->addWidget(grid, 1);
    // Details() runs from this callback on a change of row; the labels it fills are created
    // further down in this constructor.
    rows = platform::followCurrentRow(grid, [this](int, platform::RowChange) { Details(); });

    auto* details = new QVBoxLayout;
    layout->addLayout(details);
    // Component names of the two cards' detail labels.
    static const int orderNames[13] = {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 186, 187, 188};
    // Thirteen labels hold six general lines, four schedule lines and three fiat lines, in that
    // order.
    static const int encashNames[13] = {110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 189, 190, 191};
    for (int i = 0; i < 13; ++i)
        lines[i] = list_card::makeDetailLine(card, details,
                                             QStringLiteral("Label%1").arg(orders ? orderNames[i] : encashNames[i]));
    auto* commands = new QHBoxLayout;
    layout->addLayout(commands);
    deleteSelected = platform::makeMenuEntry(card, orders ? QStringLiteral("Image30") : QStringLiteral("Image31"),
                                             orders ? QStringLiteral("Label52") : QStringLiteral("Label109"),
                                             QStringLiteral("Delete selected"), commands);
    commands->addStretch(1);
    // Hidden until a filled grid has a current row, so there is no delete command before the first
    // load answers.
    deleteSelected.setVisible(false);
    // The explicit this-> is needed because the constructor's parameter `database` hides the
    // method of the same name.
    list_card::onCommand(
        deleteSelected.caption, this, [this] { return this->database().CheckConnection() == 1; },
        orders ? QStringLiteral("Consumer account - Standing orders - Delete selected command")
               : QStringLiteral("Consumer account - Standing encashments - Delete selected command"),
        [this] { Delete_Selected(); });
}

db::Database& StandingOrdersCard::database() const { return database_ ? *database_ : db::Database::instance(); }

void StandingOrdersCard::Print() {
    // Each load is numbered; only the newest one's rows show: a load from
    // before a delete that answers late is dropped.
    const quint64 load = ++loadsStarted_;
    // The worker can answer after the card is destroyed; the QPointer is then null and the rows
    // are dropped. The number handles the other case: if load 3 is running when a delete starts
    // load 4, the answer of 3 no longer equals loadsStarted_ and is ignored.
    QPointer<StandingOrdersCard> self(this);
    auto deliver = [self, load](const QList<StandingRow>& rows) {
        if (self && load == self->loadsStarted_) self->fill(rows);
    };
    const workers::WorkerEnv env{&ProgramState::current(), &database()};
    if (kind_ == StandingKind::Orders) workers::Worker::Launch(new TPrint_Standing_OrdersThread(deliver, env));
    else workers::Worker::Launch(new TPrint_Standing_EncashmentsThread(deliver, env));
}

void StandingOrdersCard::hideDetails() { list_card::hideAll(lines); }

// shown_ is replaced before the refill because Details() looks up the current id there; the other
// order would search the previous rows.
void StandingOrdersCard::fill(const QList<StandingRow>& listed) {
    ++loadsShown_;
    shown_ = listed;
    // The details show the row current once the grid is filled: the entry
    // current before, by its id (the first at the card's opening; none: hidden).
    rows->refill([&] {
        // Width 0 keeps the id column out of sight while its text stays readable for Details() and
        // the delete.
        if (!list_card::resetGrid(grid, {0, 80, 265, 265}, int(listed.size()))) {
            hideDetails();
            deleteSelected.setVisible(false);
            return;
        }
        deleteSelected.setVisible(true);
        for (int r = 0; r < listed.size(); ++r) {
            const StandingRow& row = listed[r];
            list_card::setCells(grid, r, {QString::number(row.id), row.nextDay, row.party, row.amount});
        }
    });
}

// An index outside the grid, negative or past the last row, is ignored and the selection stays.
void StandingOrdersCard::selectRow(int row) {
    if (row >= 0 && row < grid->rowCount()) rows->select(row);
}

QList<qint64> StandingOrdersCard::listedIds() const { return list_card::listedIds(grid); }

// Finds the record by id in shown_, without a query. With no current cell or no matching id,
// d.found stays false, which hides both the lines and the delete command.
void StandingOrdersCard::Details() {
    const QTableWidgetItem* item = list_card::currentIdItem(grid);
    StandingDetails d;
    if (item) {
        const qint64 id = item->text().toLongLong();
        for (const StandingRow& row : shown_)
            if (row.id == id) d = row.details;
    }
    // Hiding comes first, so a once-only row selected after one with a schedule starts with no old
    // lines visible.
    hideDetails();
    deleteSelected.setVisible(d.found);
    if (d.found) list_card::showDetails(lines, d.lines, d.scheduleLines, d.fiatLines);
}

// Acts on the current row's id, and the delete statement checks again that the row is still
// listed, as the grid may be out of date.
void StandingOrdersCard::Delete_Selected() {
    auto* item = list_card::currentIdItem(grid);
    if (!item || grid->isHidden()) return;
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const StandingDelete status = DeleteStanding(database().CON_4, caTable(), kind_, investor->login,
                                                 investor->MyReferalCode, item->text().toLongLong(),
                                                 state.sc.snapshot()->TR);
    // Reloads whatever the status, since NotDeleted also means that the grid no longer matches the
    // table. The load started here outdates those still running.
    Print();
    if (status == StandingDelete::Deleted) platform::ShowInfo(MessageOf(kind_, status));
    else platform::ShowError(MessageOf(kind_, status));
}

} // namespace consumer_account
