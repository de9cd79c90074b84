#include "consumer_account/template_cards.h"

#include "core/database.h"
#include "core/program_state.h"
#include "platform/seams.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace consumer_account {

namespace {
QString tcText(const char* s) { return QString::fromLatin1(s); }
}

TTemplatesThread::TTemplatesThread(workers::WorkerId id, TemplateKind kind,
                                   std::function<void(const TTemplateList&)> deliver, workers::WorkerEnv env)
    : workers::Worker(std::move(id), env), kind_(kind), deliver_(std::move(deliver)) {}

void TTemplatesThread::Execute() {
    const auto investor = env_.S().Investor.snapshot();
    const db::ConnectionPtr c = NewConnection();
    const TTemplateList list = LoadTemplateList(c, TemplateTableOf(kind_), kind_, investor->login);
    workers::RunOnWindowThread([&] {
        if (deliver_) deliver_(list);
    });
}

workers::WorkerId TPrint_TemplatesThread::Id() { return workers::WorkerId(38, tcText("Form94.TPrint_TemplatesThread.Execute")); }
workers::WorkerId TPrint_EncashTemplatesThread::Id() {
    return workers::WorkerId(37, tcText("Form94.TPrint_EncashTemplatesThread.Execute"));
}
workers::WorkerId TLoadTemplatesThread::Id() { return workers::WorkerId(46, tcText("Form94.TLoadTemplatesThread.Execute")); }

TemplateListCard::TemplateListCard(QWidget* card, TemplateKind kind, db::Database* database)
    : QObject(card), kind_(kind), database_(database) {
    auto* layout = qobject_cast<QVBoxLayout*>(card->layout());
    if (!layout) layout = new QVBoxLayout(card);
    const bool payments = kind == TemplateKind::Payment;
    title = new QLabel(payments ? tcText("Templates") : tcText("Encash Templates"), card);
    title->setObjectName(payments ? tcText("LabelTemplatesTitle") : tcText("LabelEncashTemplatesTitle"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);

    auto* headings = new QHBoxLayout;
    for (const auto& [text, width] : {std::pair{"Template name", 265}, {payments ? "Quillmont partner" : "Encasher", 265},
                                      {"Amount", 135}}) {
        auto* h = new QLabel(tcText(text), card);
        h->setFixedWidth(width);
        h->setAlignment(Qt::AlignCenter);
        headings->addWidget(h);
    }
    headings->addStretch(1);
    layout->addLayout(headings);

    grid = new QTableWidget(1, 4, card);
    grid->setObjectName(payments ? tcText("StringGrid2") : tcText("StringGrid4"));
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
    details->setSpacing(2);
    layout->addLayout(details);
    for (int i = 0; i < 13; ++i) {
        lines[i] = new QLabel(card);
        lines[i]->setObjectName(tcText("LabelTemplateLine%1").arg(i + 1));
        lines[i]->hide();
        details->addWidget(lines[i]);
    }
    auto* commands = new QHBoxLayout;
    deleteSelected = platform::makeMenuEntry(card, payments ? tcText("ImageDeleteTemplate") : tcText("ImageDeleteEncashTemplate"),
                                             payments ? tcText("LabelDeleteTemplate") : tcText("LabelDeleteEncashTemplate"),
                                             tcText("Delete selected"), commands);
    commands->addStretch(1);
    layout->addLayout(commands);
    deleteSelected.setVisible(false);
    connect(deleteSelected.caption, &platform::ClickLabel::clicked, this, [this] {
        if (this->database().CheckConnection() != 1) return;
        platform::logActivity(kind_ == TemplateKind::Payment
                                  ? tcText("Consumer account - Templates - Delete selected command")
                                  : tcText("Consumer account - Encash templates - Delete selected command"));
        Delete();
    });
}

db::Database& TemplateListCard::database() const { return database_ ? *database_ : db::Database::instance(); }

void TemplateListCard::Print() {
    const int pass = ++pass_;
    QPointer<TemplateListCard> self(this);
    auto deliver = [self, pass](const TTemplateList& list) {
        if (self && pass == self->pass_) self->fill(list);
    };
    const workers::WorkerEnv env{&ProgramState::current(), &database()};
    if (kind_ == TemplateKind::Payment) workers::Worker::Launch(new TPrint_TemplatesThread(deliver, env));
    else workers::Worker::Launch(new TPrint_EncashTemplatesThread(deliver, env));
}

void TemplateListCard::hideDetails() {
    for (QLabel* l : lines) l->hide();
}

void TemplateListCard::fill(const TTemplateList& list) {
    ++loadsShown_;
    grid->clearContents();
    grid->setRowCount(1);
    if (list.isEmpty()) {
        grid->hide();
        hideDetails();
        deleteSelected.setVisible(false);
        return;
    }
    deleteSelected.setVisible(true);
    grid->show();
    const int widths[4] = {0, 265, 265, 135};
    for (int c = 0; c < 4; ++c) {
        grid->setColumnWidth(c, widths[c]);
        grid->setColumnHidden(c, widths[c] == 0);
    }
    grid->setRowCount(int(list.size()));
    for (int r = 0; r < list.size(); ++r) {
        const QStringList cells = TemplateCells(list[r]);
        for (int c = 0; c < 4; ++c) grid->setItem(r, c, new QTableWidgetItem(cells.value(c)));
    }
    select(0);
}

void TemplateListCard::select(int row) {
    grid->setCurrentCell(row, 1);
    grid->selectRow(row);
    Details();
}

QList<qint64> TemplateListCard::listedIds() const {
    QList<qint64> ids;
    if (grid->isHidden()) return ids;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (auto* item = grid->item(r, 0)) ids << item->text().toLongLong();
    return ids;
}

void TemplateListCard::Details() {
    if (database().CheckConnection() != 1) return;
    const int row = grid->currentRow();
    auto* item = row >= 0 ? grid->item(row, 0) : nullptr;
    std::optional<RTemplate> t;
    if (item) {
        try {
            t = TemplateById(database().CON_4, TemplateTableOf(kind_), kind_,
                             ProgramState::current().Investor.snapshot()->login, item->text().toLongLong());
        } catch (const std::exception&) {
            t.reset();
        }
    }
    hideDetails();
    if (!t) return;
    const TemplateDetails d = DetailsOf(*t);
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

void TemplateListCard::Delete() {
    const int row = grid->currentRow();
    auto* item = row >= 0 ? grid->item(row, 0) : nullptr;
    if (!item) return;
    bool deleted = false;
    try {
        deleted = DeleteTemplate(database().CON_4, TemplateTableOf(kind_), ProgramState::current().Investor.snapshot()->login,
                                 item->text().toLongLong());
    } catch (const std::exception&) {
        deleted = false;
    }
    Print();
    if (reloadOrderCardBox) reloadOrderCardBox();
    if (deleted) platform::ShowInfo(kTemplateDeleted);
    else platform::ShowError(kTemplateNotDeleted);
}

} // namespace consumer_account
