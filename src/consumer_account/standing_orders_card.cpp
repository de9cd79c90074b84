#include "consumer_account/standing_orders_card.h"

#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "platform/seams.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace consumer_account {

namespace {
QString caTable() { return db::Schema::physicalName(QStringLiteral("CAWithdrawal")); }
}

workers::WorkerId TPrint_Standing_ListThread::IdOf(StandingKind kind) {
    return kind == StandingKind::Orders
               ? workers::WorkerId(40, QStringLiteral("Form94.TPrint_Standing_OrdersThread.Execute"))
               : workers::WorkerId(39, QStringLiteral("Form94.TPrint_Standing_EncashmentsThread.Execute"));
}

TPrint_Standing_ListThread::TPrint_Standing_ListThread(StandingKind kind,
                                                       std::function<void(const QList<StandingRow>&)> deliver,
                                                       workers::WorkerEnv env)
    : workers::Worker(IdOf(kind), env), kind_(kind), deliver_(std::move(deliver)) {}

void TPrint_Standing_ListThread::Execute() {
    const auto investor = env_.S().Investor.snapshot();
    const QString tr = env_.S().sc.snapshot()->TR;
    const db::ConnectionPtr c = NewConnection();
    const QList<StandingRow> rows = StandingRows(c, caTable(), kind_, investor->login, investor->MyReferalCode, tr);
    workers::RunOnWindowThread([&] {
        if (deliver_) deliver_(rows);
    });
}

StandingOrdersCard::StandingOrdersCard(QWidget* card, StandingKind kind, db::Database* database)
    : QObject(card), kind_(kind), database_(database) {
    const bool orders = kind == StandingKind::Orders;
    auto* layout = qobject_cast<QVBoxLayout*>(card->layout());
    if (!layout) layout = new QVBoxLayout(card);
    layout->setSpacing(4);

    auto* title = new QLabel(orders ? QStringLiteral("Standing orders") : QStringLiteral("Standing encashments"), card);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);

    grid = new QTableWidget(1, 4, card);
    grid->setObjectName(orders ? QStringLiteral("StringGrid3") : QStringLiteral("StringGrid5"));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(30);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->hide();
    layout->addWidget(grid, 1);
    connect(grid, &QTableWidget::cellClicked, this, [this] { Details(); });

    auto* details = new QVBoxLayout;
    layout->addLayout(details);
    // Component names of the two cards' detail labels.
    static const int orderNames[13] = {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 186, 187, 188};
    static const int encashNames[13] = {110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 189, 190, 191};
    for (int i = 0; i < 13; ++i) {
        lines[i] = new QLabel(card);
        lines[i]->setObjectName(QStringLiteral("Label%1").arg(orders ? orderNames[i] : encashNames[i]));
        lines[i]->hide();
        details->addWidget(lines[i]);
    }
    auto* commands = new QHBoxLayout;
    layout->addLayout(commands);
    deleteSelected = platform::makeMenuEntry(card, orders ? QStringLiteral("Image30") : QStringLiteral("Image31"),
                                             orders ? QStringLiteral("Label52") : QStringLiteral("Label109"),
                                             QStringLiteral("Delete selected"), commands);
    commands->addStretch(1);
    deleteSelected.setVisible(false);
    connect(deleteSelected.caption, &platform::ClickLabel::clicked, this, [this] {
        if (this->database().CheckConnection() != 1) return;
        platform::logActivity(kind_ == StandingKind::Orders
                                  ? QStringLiteral("Consumer account - Standing orders - Delete selected command")
                                  : QStringLiteral("Consumer account - Standing encashments - Delete selected command"));
        Delete_Selected();
    });
}

db::Database& StandingOrdersCard::database() const { return database_ ? *database_ : db::Database::instance(); }

void StandingOrdersCard::Print() {
    QPointer<StandingOrdersCard> self(this);
    auto deliver = [self](const QList<StandingRow>& rows) {
        if (self) self->fill(rows);
    };
    const workers::WorkerEnv env{&ProgramState::current(), &database()};
    if (kind_ == StandingKind::Orders) workers::Worker::Launch(new TPrint_Standing_OrdersThread(deliver, env));
    else workers::Worker::Launch(new TPrint_Standing_EncashmentsThread(deliver, env));
}

void StandingOrdersCard::hideDetails() {
    for (QLabel* l : lines) l->hide();
}

void StandingOrdersCard::fill(const QList<StandingRow>& rows) {
    ++loadsShown_;
    grid->clearContents();
    grid->setRowCount(1);
    if (rows.isEmpty()) {
        grid->hide();
        hideDetails();
        deleteSelected.setVisible(false);
        return;
    }
    grid->show();
    deleteSelected.setVisible(true);
    const int widths[4] = {0, 80, 265, 265};
    for (int c = 0; c < 4; ++c) {
        grid->setColumnWidth(c, widths[c]);
        grid->setColumnHidden(c, widths[c] == 0);
    }
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const StandingRow& row = rows[r];
        const QString cells[4] = {QString::number(row.id), row.nextDay, row.party, row.amount};
        for (int c = 0; c < 4; ++c) grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    selectRow(0);
}

void StandingOrdersCard::selectRow(int row) {
    if (row < 0 || row >= grid->rowCount()) return;
    grid->setCurrentCell(row, 1);
    grid->selectRow(row);
    Details();
}

QList<qint64> StandingOrdersCard::listedIds() const {
    QList<qint64> ids;
    if (grid->isHidden()) return ids;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (auto* item = grid->item(r, 0)) ids << item->text().toLongLong();
    return ids;
}

void StandingOrdersCard::Details() {
    if (database().CheckConnection() != 1) return;
    const int row = grid->currentRow();
    auto* item = row >= 0 ? grid->item(row, 0) : nullptr;
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    StandingDetails d;
    if (item) {
        try {
            d = StandingDetailsOf(database().CON_4, caTable(), kind_, investor->login, investor->MyReferalCode,
                                  item->text().toLongLong(), state.sc.snapshot()->TR);
        } catch (const std::exception&) {
            d = {};
        }
    }
    hideDetails();
    if (!d.found) {
        deleteSelected.setVisible(false);
        return;
    }
    deleteSelected.setVisible(true);
    for (int i = 0; i < 6; ++i) {
        lines[i]->setText(d.lines.value(i));
        lines[i]->show();
    }
    for (int i = 0; i < d.scheduleLines.size() && i < 4; ++i) {
        lines[6 + i]->setText(d.scheduleLines[i]);
        lines[6 + i]->show();
    }
    for (int i = 0; i < d.fiatLines.size() && i < 3; ++i) {
        lines[10 + i]->setText(d.fiatLines[i]);
        lines[10 + i]->show();
    }
}

void StandingOrdersCard::Delete_Selected() {
    const int row = grid->currentRow();
    auto* item = row >= 0 ? grid->item(row, 0) : nullptr;
    if (!item || grid->isHidden()) return;
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const StandingDelete status = DeleteStanding(database().CON_4, caTable(), kind_, investor->login,
                                                 investor->MyReferalCode, item->text().toLongLong(),
                                                 state.sc.snapshot()->TR);
    Print();
    if (status == StandingDelete::Deleted) platform::ShowInfo(MessageOf(kind_, status));
    else platform::ShowError(MessageOf(kind_, status));
}

} // namespace consumer_account
