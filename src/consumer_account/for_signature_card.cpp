/*
 * Lists the orders waiting for a signature and lets the investor sign or delete them.
 * Print_For_Signature starts a worker that reads the rows together with their details, and fill
 * keeps them in shown_ and puts them in the grid, so moving between rows needs no further read.
 * Signing takes two calls: takeListedForSigning fixes the ids and their filter, and Sign_All later
 * uses that set up. Signing and deleting both end by loading the list again, and a load counter
 * decides which answer may fill the grid.
 */
#include "consumer_account/for_signature_card.h"
#include "consumer_account/encashment_card_rules.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "platform/seams.h"
#include "shell/command_gates.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace consumer_account {

namespace {
QString fsText(const char* s) { return QString::fromLatin1(s); }
}

workers::WorkerId TPrint_For_SignatureThread::Id() {
    return workers::WorkerId(41, QStringLiteral("Form94.TPrint_For_SignatureThread.Execute"));
}

TPrint_For_SignatureThread::TPrint_For_SignatureThread(ForSignatureFilter filter, Deliver deliver,
                                                       workers::WorkerEnv env)
    : TListThread(
          Id(),
          [filter](const db::ConnectionPtr& c, ProgramState& state) {
              // One snapshot gives both the login and the referral code, so the two belong to the
              // same investor even if the state changes during the read. It is taken when the
              // lambda runs, not when the worker is built.
              const auto investor = state.Investor.snapshot();
              return ForSignatureRows(c, db::Schema::physicalName(fsText("CAWithdrawal")), investor->login,
                                      investor->MyReferalCode, filter);
          },
          std::move(deliver), env) {}

ForSignatureCard::ForSignatureCard(QWidget* card, QRadioButton* all, db::Database* database)
    : QObject(card), RadioButton5(all), database_(database) {
    QVBoxLayout* layout = list_card::layoutOf(card);
    auto* filters = new QHBoxLayout;
    layout->insertLayout(0, filters);
    // The "All" button already exists in the card's layout; it is only taken out of it here, not
    // deleted, and joins the filter row in the loop below.
    layout->removeWidget(all);
    RadioButton6 = new QRadioButton(card);
    RadioButton6->setObjectName(fsText("RadioButton6"));
    RadioButton7 = new QRadioButton(card);
    RadioButton7->setObjectName(fsText("RadioButton7"));
    // Its text is emptied because Label137 shows the caption, as the labels do for the other two
    // buttons.
    all->setText({});
    const auto caption = [card](const char* name, const char* text) {
        return new platform::ClickLabel(fsText(name), fsText(text), card);
    };
    Label137 = caption("Label137", "All");
    Label138 = caption("Label138", "Payments");
    Label139 = caption("Label139", "Encashments");
    const std::pair<QRadioButton*, platform::ClickLabel*> pairs[] = {
        {RadioButton5, Label137}, {RadioButton6, Label138}, {RadioButton7, Label139}};
    for (const auto& [button, label] : pairs) {
        filters->addWidget(button);
        filters->addWidget(label);
        // A plain copy of the pointer, which the lambda keeps by value after the loop has ended.
        QRadioButton* b = button;
        // setChecked() does not emit clicked, so a click on the label would select the filter
        // without loading it; that is why the label gets a second connection below.
        connect(label, &platform::ClickLabel::clicked, this, [b] { b->setChecked(true); });
        // Another filter lists the orders again: the order chosen stays
        // chosen while it is listed, none otherwise.
        connect(b, &QRadioButton::clicked, this, [this] { Print_For_Signature(); });
        // Slots run in the order they were connected: the button is checked first, so filter()
        // already returns the new choice when the load starts. Connected the other way round, the
        // label would load the previous filter.
        connect(label, &platform::ClickLabel::clicked, this, [this] { Print_For_Signature(); });
    }
    filters->addStretch(1);

    auto* headings = new QHBoxLayout;
    // The widths follow the grid columns set in fill: 80, 235 and 205 match one column each, and
    // 140 spans the fee (100) and its coin (40). Change both places together.
    for (const auto& [text, width] : {std::pair{"Date", 80}, {"Quillmont partner", 235},
                                      {"Quantity\n+ Blockchain fee", 205}, {"Quillmont fee", 140}}) {
        auto* h = new QLabel(fsText(text), card);
        h->setFixedWidth(width);
        h->setAlignment(Qt::AlignCenter);
        headings->addWidget(h);
    }
    headings->addStretch(1);
    layout->insertLayout(1, headings);

    StringGrid1 = list_card::makeGrid(card, fsText("StringGrid1"), 8);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->insertWidget(2, StringGrid1, 1);
    // fill calls refill on this follower, so it must exist before the first load is shown.
    rows = platform::followCurrentRow(StringGrid1, [this](int, platform::RowChange) { For_Signature_Details(); });

    auto* details = new QVBoxLayout;
    layout->insertLayout(3, details);
    // Takes the member pointer by reference and sets it, adding the line to the details layout;
    // the order of the calls below is therefore the order on the card, with Label41 on top.
    const auto label = [card, details](QLabel*& target, const char* name) {
        target = list_card::makeDetailLine(card, details, fsText(name));
    };
    label(Label41, "Label41");
    label(Label21, "Label21");
    label(Label22, "Label22");
    label(Label23, "Label23");
    label(Label24, "Label24");
    label(Label25, "Label25");
    label(Label183, "Label183");
    label(Label184, "Label184");
    label(Label185, "Label185");
    label(Label48, "Label48");
    label(Label49, "Label49");
    label(Label50, "Label50");
    label(Label51, "Label51");

    auto* commands = new QHBoxLayout;
    layout->insertLayout(4, commands);
    signAll = platform::makeMenuEntry(card, fsText("Image26"), fsText("Label26"), fsText("Sign all"), commands);
    deleteSelected = platform::makeMenuEntry(card, fsText("Image25"), fsText("Label27"), fsText("Delete selected"), commands);
    commands->addStretch(1);
    // Both commands start hidden: fill shows "Sign all" once rows are listed, and
    // For_Signature_Details shows "Delete selected" when the current row's details are found.
    signAll.setVisible(false);
    deleteSelected.setVisible(false);
    // `this->` is needed because the constructor's parameter `database` hides the method of the
    // same name.
    const auto connected = [this] { return this->database().CheckConnection() == 1; };
    list_card::onCommand(signAll.caption, this, connected, fsText("Consumer account - For signature - Sign all command"),
                         [this] {
                             // An empty std::function throws when called, so a click before the
                             // window has set it does nothing.
                             if (requestSignAll) requestSignAll();
                         });
    list_card::onCommand(deleteSelected.caption, this, connected,
                         fsText("Consumer account - For signature - Delete selected command"),
                         [this] { Delete_Selected(); });
}

// A card built with a null database uses the program's shared instance.
db::Database& ForSignatureCard::database() const { return database_ ? *database_ : db::Database::instance(); }

ForSignatureFilter ForSignatureCard::filter() const {
    if (RadioButton6->isChecked()) return ForSignatureFilter::Payments;
    if (RadioButton7->isChecked()) return ForSignatureFilter::Encashments;
    // RadioButton5 is not asked: with neither of the other two checked, everything is listed.
    return ForSignatureFilter::All;
}

void ForSignatureCard::Print_For_Signature() {
    // Each load is numbered; only the newest one's rows show, with the
    // filter they were read for: a load of an earlier filter (or from before
    // a delete) that answers late is dropped.
    const quint64 load = ++loadsStarted_;
    const ForSignatureFilter chosen = filter();
    // The card may be destroyed before the worker answers; the QPointer is then null and the rows
    // are dropped.
    QPointer<ForSignatureCard> self(this);
    workers::Worker::Launch(new TPrint_For_SignatureThread(
        chosen,
        [self, load, chosen](const QList<ForSignatureRow>& rows) {
            // With loads 4 and 5 under way the counter stands at 5, so the answer of 4 is ignored
            // whether it comes before or after that of 5.
            if (self && load == self->loadsStarted_) self->fill(rows, chosen);
        },
        workers::WorkerEnv{&ProgramState::current(), &database()}));
}

void ForSignatureCard::hideDetails() {
    QLabel* const all[] = {Label21, Label22, Label23, Label24, Label25,  Label41, Label48,
                           Label49, Label50, Label51, Label183, Label184, Label185};
    list_card::hideAll(all);
}

void ForSignatureCard::fill(const QList<ForSignatureRow>& listed, ForSignatureFilter listedFor) {
    ++loadsShown_;
    shownFilter_ = listedFor;
    // Set before the refill, because For_Signature_Details, which runs for the row current
    // afterwards, looks its id up in shown_.
    shown_ = listed;
    // The details show the row current once the grid is filled: the entry
    // current before, by its id (the first at the card's opening; none: hidden).
    rows->refill([&] {
        if (!list_card::resetGrid(StringGrid1, {0, 80, 235, 205, 100, 40, 0, 0}, int(listed.size()))) {
            hideDetails();
            signAll.setVisible(false);
            deleteSelected.setVisible(false);
            return;
        }
        signAll.setVisible(true);
        for (int r = 0; r < listed.size(); ++r) {
            const ForSignatureRow& row = listed[r];
            // The id goes into column 0, where Sign_All reads it back; that column and the last
            // two (c1, c31) have width 0, so they carry data without being seen.
            list_card::setCells(StringGrid1, r,
                                {QString::number(row.id), row.date, row.recipient, row.quantity, row.fee, row.coin,
                                 row.c1, row.c31},
                                true);
        }
    });
}

QList<qint64> ForSignatureCard::listedIds() const { return list_card::listedIds(StringGrid1); }

void ForSignatureCard::For_Signature_Details() {
    const QTableWidgetItem* item = list_card::currentIdItem(StringGrid1);
    ForSignatureDetails d;
    if (item) {
        const qint64 id = item->text().toLongLong();
        for (const ForSignatureRow& row : shown_)
            if (row.id == id) d = row.details;
    }
    // Every line is hidden first, so a row with fewer lines does not leave those of the previous
    // row standing.
    hideDetails();
    deleteSelected.setVisible(d.found);
    if (!d.found) return;
    QLabel* const main[6] = {Label41, Label21, Label22, Label23, Label24, Label25};
    QLabel* const schedule[4] = {Label48, Label49, Label50, Label51};
    QLabel* const fiat[3] = {Label183, Label184, Label185};
    list_card::showDetails(main, schedule, fiat, d.lines, d.scheduleLines, d.fiatLines);
}

// Takes shownFilter_ and not filter(): if "Payments" was just clicked while the rows of "All" are
// still listed, the ids belong to "All" and must be signed under it.
void ForSignatureCard::takeListedForSigning() { toSign_ = ToSign{listedIds(), shownFilter_}; }

bool ForSignatureCard::Sign_All() {
    // The rows listed when "Sign all" was clicked (one code signs them once);
    // a reload since (a filter, the card opened again) does not change them.
    const std::optional<ToSign> taken = std::exchange(toSign_, std::nullopt);
    // The exchange empties toSign_, so one taking serves one call: a second call, or a new try
    // after a refused gate, returns false until the rows are taken again.
    if (!taken || taken->ids.isEmpty()) return false;
    const QList<qint64>& ids = taken->ids;
    const auto investor = ProgramState::current().Investor.snapshot();
    // The gates the signature checked before the code, as the tables hold
    // them now: they may have turned meanwhile (another client, the service).
    QString refusal;
    // A failed read of the gates counts as a refusal, so nothing is signed when their state is
    // unknown.
    try {
        refusal = orderGateRefusal(database().CON_4, *investor, true, false);
    } catch (const db::DbError&) {
        refusal = gates::kNotRead;
    }
    if (!refusal.isEmpty()) {
        platform::ShowError(refusal);
        return false;
    }
    const QString table = db::Schema::physicalName(fsText("CAWithdrawal"));
    const SignAllResult result =
        SignListed(database().CON_4, table, investor->login, investor->MyReferalCode, ids, taken->filter);
    // From here on the result is true even when nothing was signed: false means that SignListed
    // was never reached.
    if (result.status != SignAllStatus::Done) {
        // Rolled back: nothing was signed, and the list shows what still waits.
        Print_For_Signature();
        platform::ShowError(result.status == SignAllStatus::Busy ? db::BusyText()
                                                                 : QStringLiteral("No payment was signed. Try again later"));
        return true;
    }
    // The reload answers later, so the signed rows are marked in the grid at once, in the date
    // column. They are found by id, since the grid may hold other rows than those taken; an id no
    // longer listed is passed over.
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        auto* item = StringGrid1->item(r, 0);
        if (item && result.signedIds.contains(item->text().toLongLong()) && StringGrid1->item(r, 1))
            StringGrid1->item(r, 1)->setText(fsText("signed"));
    }
    Print_For_Signature();
    const SignAllText text = SignAllMessage(result);
    if (text.error) platform::ShowError(text.text);
    else platform::ShowInfo(text.text);
    return true;
}

void ForSignatureCard::Delete_Selected() {
    auto* item = list_card::currentIdItem(StringGrid1);
    if (!item) return;
    const auto investor = ProgramState::current().Investor.snapshot();
    const bool deleted = DeleteUnsigned(database().CON_4, db::Schema::physicalName(fsText("CAWithdrawal")),
                                        investor->login, investor->MyReferalCode, item->text().toLongLong());
    // Loaded again after a failure too, since the order may have been signed or removed elsewhere.
    // The id was read from the item before this, as a refill may replace the grid's items.
    Print_For_Signature();
    if (deleted) platform::ShowInfo(kDeleted);
    else platform::ShowError(QStringLiteral("The payment could not be deleted"));
}

} // namespace consumer_account
