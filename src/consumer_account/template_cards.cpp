/*
 * Runs one template card, for payments or encashments, around a list that a worker reads and the
 * window shows. Print launches the worker; its result comes back through deliver to fill, which
 * keeps the list in shown_ and rebuilds the grid. Moving the current row calls Details, which
 * looks the entry up in shown_ by its id and asks no database. Delete works through the window's
 * connection and then starts Print again, so the grid is corrected by a fresh read.
 */
#include "consumer_account/template_cards.h"

#include "core/database.h"
#include "core/program_state.h"
#include "platform/seams.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace consumer_account {

namespace {
QString tcText(const char* s) { return QString::fromLatin1(s); }
}

TTemplatesThread::TTemplatesThread(workers::WorkerId id, TemplateKind kind, Deliver deliver, workers::WorkerEnv env)
    : TListThread(
          std::move(id),
          [kind](const db::ConnectionPtr& c, ProgramState& state) {
              // The login is read when the load runs, not when the worker is built, so the list
              // belongs to the investor logged in at that moment.
              return LoadTemplateList(c, TemplateTableOf(kind), kind, state.Investor.snapshot()->login);
          },
          std::move(deliver), env) {}

workers::WorkerId TPrint_TemplatesThread::Id() { return workers::WorkerId(38, tcText("Form94.TPrint_TemplatesThread.Execute")); }
workers::WorkerId TPrint_EncashTemplatesThread::Id() {
    return workers::WorkerId(37, tcText("Form94.TPrint_EncashTemplatesThread.Execute"));
}
workers::WorkerId TLoadTemplatesThread::Id() { return workers::WorkerId(46, tcText("Form94.TLoadTemplatesThread.Execute")); }

TemplateListCard::TemplateListCard(QWidget* card, TemplateKind kind, db::Database* database)
    : QObject(card), kind_(kind), database_(database) {
    QVBoxLayout* layout = list_card::layoutOf(card);
    const bool payments = kind == TemplateKind::Payment;
    title = new QLabel(payments ? tcText("Templates") : tcText("Encash Templates"), card);
    title->setObjectName(payments ? tcText("LabelTemplatesTitle") : tcText("LabelEncashTemplatesTitle"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);

    auto* headings = new QHBoxLayout;
    // The widths repeat those fill gives grid columns 1 to 3 (265, 265, 135); column 0, the id, is
    // 0 wide and has no heading. Change both places together.
    for (const auto& [text, width] : {std::pair{"Template name", 265}, {payments ? "Quillmont partner" : "Encasher", 265},
                                      {"Amount", 135}}) {
        auto* h = new QLabel(tcText(text), card);
        h->setFixedWidth(width);
        h->setAlignment(Qt::AlignCenter);
        headings->addWidget(h);
    }
    headings->addStretch(1);
    layout->addLayout(headings);

    grid = list_card::makeGrid(card, payments ? tcText("StringGrid2") : tcText("StringGrid4"), 4);
    layout->addWidget(grid, 1);
    rows = platform::followCurrentRow(grid, [this](int, platform::RowChange) { Details(); });

    auto* details = new QVBoxLayout;
    details->setSpacing(2);
    layout->addLayout(details);
    // Thirteen is the fullest panel DetailsOf can give: 6 fixed lines, 4 for the schedule and 3
    // for the fiat format.
    for (int i = 0; i < 13; ++i)
        lines[i] = list_card::makeDetailLine(card, details, tcText("LabelTemplateLine%1").arg(i + 1));
    auto* commands = new QHBoxLayout;
    deleteSelected = platform::makeMenuEntry(card, payments ? tcText("ImageDeleteTemplate") : tcText("ImageDeleteEncashTemplate"),
                                             payments ? tcText("LabelDeleteTemplate") : tcText("LabelDeleteEncashTemplate"),
                                             tcText("Delete selected"), commands);
    commands->addStretch(1);
    layout->addLayout(commands);
    // Stays hidden until fill has rows to offer.
    deleteSelected.setVisible(false);
    // this->database() is spelled out because the constructor's parameter database hides the
    // method here. The lambdas resolve the database each time they run, so a later setDatabase
    // counts.
    list_card::onCommand(
        deleteSelected.caption, this, [this] { return this->database().CheckConnection() == 1; },
        payments ? tcText("Consumer account - Templates - Delete selected command")
                 : tcText("Consumer account - Encash templates - Delete selected command"),
        [this] { Delete(); });
}

db::Database& TemplateListCard::database() const { return database_ ? *database_ : db::Database::instance(); }

void TemplateListCard::Print() {
    // Numbers this load. If Print runs twice, giving 1 and 2, and list 1 arrives last, 1 no longer
    // equals pass_ and the older list is dropped.
    const int pass = ++pass_;
    // The card may be destroyed while the worker reads; the QPointer is then null and the result
    // is ignored.
    QPointer<TemplateListCard> self(this);
    auto deliver = [self, pass](const TTemplateList& list) {
        if (self && pass == self->pass_) self->fill(list);
    };
    const workers::WorkerEnv env{&ProgramState::current(), &database()};
    if (kind_ == TemplateKind::Payment) workers::Worker::Launch(new TPrint_TemplatesThread(deliver, env));
    else workers::Worker::Launch(new TPrint_EncashTemplatesThread(deliver, env));
}

void TemplateListCard::hideDetails() { list_card::hideAll(lines); }

void TemplateListCard::fill(const TTemplateList& list) {
    ++loadsShown_;
    // Stored before the grid is refilled, because Details reads shown_ as soon as a row becomes
    // current.
    shown_ = list;
    // The details show the row current once the grid is filled: the entry
    // current before, by its id (the first at the card's opening; none: hidden).
    rows->refill([&] {
        if (!list_card::resetGrid(grid, {0, 265, 265, 135}, int(list.size()))) {
            hideDetails();
            deleteSelected.setVisible(false);
            return;
        }
        deleteSelected.setVisible(true);
        for (int r = 0; r < list.size(); ++r) list_card::setCells(grid, r, TemplateCells(list[r]));
    });
}

void TemplateListCard::select(int row) {
    if (row >= 0 && row < grid->rowCount()) rows->select(row);
}

QList<qint64> TemplateListCard::listedIds() const { return list_card::listedIds(grid); }

void TemplateListCard::Details() {
    const QTableWidgetItem* item = list_card::currentIdItem(grid);
    std::optional<RTemplate> t;
    if (item) {
        const qint64 id = item->text().toLongLong();
        for (const RTemplate& listed : shown_)
            if (listed.id == id) t = listed;
    }
    // Hiding first clears schedule or fiat lines left by the row before, and leaves the panel
    // blank when no entry matches.
    hideDetails();
    if (!t) return;
    const TemplateDetails d = DetailsOf(*t);
    list_card::showDetails(lines, d.lines, d.scheduleLines, d.fiatLines);
}

void TemplateListCard::Delete() {
    auto* item = list_card::currentIdItem(grid);
    if (!item) return;
    bool deleted = false;
    try {
        deleted = DeleteTemplate(database().CON_4, TemplateTableOf(kind_), ProgramState::current().Investor.snapshot()->login,
                                 item->text().toLongLong());
    } catch (const std::exception&) {
        deleted = false;
    }
    // Reloads after a failure too: a row that was already deleted elsewhere then leaves the grid.
    Print();
    if (reloadOrderCardBox) reloadOrderCardBox();
    if (deleted) platform::ShowInfo(kTemplateDeleted);
    else platform::ShowError(kTemplateNotDeleted);
}

} // namespace consumer_account
