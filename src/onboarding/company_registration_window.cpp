/*
 * Collects a company's data and, once nothing in it is refused, writes it into the new investor's
 * record and passes the chain on to the personal form. The constructor builds the fields and wires
 * handlers that correct input as it is typed, and showEvent sets the starting values at each real
 * opening. Continue runs NextStep, which takes one copy of the fields through input() and has it
 * checked. After a refusal or a database error the record is unchanged and the window stays open
 * with what was typed.
 */
#include "onboarding/company_registration_window.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "onboarding/banned_countries_window.h"
#include "onboarding/personal_registration_window.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace {

// The forbidden name and the length limit, on every change of an edit.
void watchCompanyEdit(QLineEdit* edit, bool nameMessage) {
    // clear() fires textChanged again, so this handler runs a second time, nested, with an empty
    // text. The field is therefore already empty when the message comes up.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, nameMessage](const QString& text) {
        // The text is compared in capitals and the word is found inside longer text too: "my
        // Quillmont shop" becomes "MY QUILLMONT SHOP" and empties the field.
        if (text.toUpper().contains(QLatin1String("QUILLMONT"))) {
            edit->clear();
            if (nameMessage) platform::ShowInfo(QStringLiteral("QUILLMONT is not allowed word"));
            // text still holds the old value after the clear. Without this return a text that is
            // also too long would bring up the length message as well.
            return;
        }
        if (registration::TooLong(text)) {
            edit->clear();
            platform::ShowInfo(registration::MaxLengthMessage());
        }
    });
}

} // namespace

TForm90::TForm90(QWidget* parent)
    : registration::ChainWindow(QStringLiteral("Form90"), QStringLiteral("Company registration"), parent, 720, 640) {
    // Closing frees the window, so a pointer to it must not be kept past close();
    // TForm152::Continue makes a new one each time.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout;
    column_->addLayout(grid);
    int row = 0;
    // The widgets are created in the arguments of the call, which sets the member pointer before
    // the widget is named. row is shared by reference, so each call moves the next one down.
    auto add = [&](const QString& caption, QWidget* w, const QString& name) {
        w->setObjectName(name);
        grid->addWidget(new QLabel(caption, body()), row, 0);
        grid->addWidget(w, row, 1);
        ++row;
    };
    add(QStringLiteral("Company legal name"), EditName = new QLineEdit(body()), QStringLiteral("Edit1"));
    add(QStringLiteral("Company legal form"), EditForm = new QLineEdit(body()), QStringLiteral("Edit2"));
    add(QStringLiteral("Company website"), EditWebsite = new QLineEdit(body()), QStringLiteral("Edit3"));
    add(QStringLiteral("Business type"), EditBusinessType = new QLineEdit(body()), QStringLiteral("Edit4"));
    add(QStringLiteral("Business description"), Memo1 = new QPlainTextEdit(body()), QStringLiteral("Memo1"));
    auto* note = new QLabel(QStringLiteral("Please describe your business in detail.\nAdditionally, describe how you will "
                                           "be using your Quillmont account for company purposes (50 character minimum)."),
                            body());
    note->setWordWrap(true);
    // The note has a grid row of its own, so row must move on here too; otherwise the next add
    // would use the same cells.
    grid->addWidget(note, row++, 1);
    add(QStringLiteral("Country of incorporation"), ComboIncorporation = new QComboBox(body()), QStringLiteral("ComboBox1"));
    add(QStringLiteral("Company operating location"), ComboOperating = new QComboBox(body()), QStringLiteral("ComboBox2"));
    for (QComboBox* c : {ComboIncorporation, ComboOperating}) c->addItems(registration::Countries());
    add(QStringLiteral("Company registration number"), EditRegistrationNumber = new QLineEdit(body()), QStringLiteral("Edit5"));
    add(QStringLiteral("Date of company registration"), EditDate = new QLineEdit(body()), QStringLiteral("Edit6"));
    add(QStringLiteral("Tax ID number (if assigned)"), EditTaxId = new QLineEdit(body()), QStringLiteral("Edit7"));
    add(QStringLiteral("Number of equity holders"), SpinHolders = new QSpinBox(body()), QStringLiteral("SpinEdit1"));
    // The range is far wider than the accepted counts, so that a wrong number reaches the handler
    // below instead of being held at the nearest limit by the spin box.
    SpinHolders->setRange(-1000000000, 1000000000);
    add(QStringLiteral("Equityholder #1 full name"), EditHolder = new QLineEdit(body()), QStringLiteral("Edit8"));

    watchCompanyEdit(EditName, true);
    // In these fields the forbidden word is removed without a message; only the company name
    // explains it.
    for (QLineEdit* e : {EditForm, EditWebsite, EditBusinessType, EditRegistrationNumber, EditDate, EditTaxId, EditHolder})
        watchCompanyEdit(e, false);
    // This signal carries no text, so the memo is read again, and its length is measured on the
    // MemoText form of it.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (registration::TooLong(registration::MemoText(Memo1->toPlainText()))) {
            Memo1->clear();
            platform::ShowInfo(registration::MaxLengthMessage());
        }
    });
    // A count outside 1 to 1000000 falls back to 1: 0, -5 and 2000000 all become 1, while 1000000
    // stays. setValue fires this handler again with 1, which passes.
    connect(SpinHolders, &QSpinBox::valueChanged, this, [this](int v) {
        if (v > 1000000 || v < 1) SpinHolders->setValue(1);
    });
    EditDate->installEventFilter(this);

    sanctions = addCommand(QStringLiteral("Active sanctions program"), QStringLiteral("Image5"), QStringLiteral("Label5"));
    banned = addCommand(QStringLiteral("Banned countries"), QStringLiteral("Image6"), QStringLiteral("Label6"));
    continueEntry = addCommand(QStringLiteral("Continue"), QStringLiteral("Image28"), QStringLiteral("Label28"));
    cancel = addCommand(QStringLiteral("Cancel"), QStringLiteral("Image17"), QStringLiteral("Label29"));
    connect(sanctions.caption, &platform::ClickLabel::clicked, this, &registration::CopySanctionsAddress);
    connect(banned.caption, &platform::ClickLabel::clicked, this, [] {
        if (auto* w = registration::ChainForms().get<TForm84>()) platform::ExecModal(w);
    });
    connect(continueEntry.caption, &platform::ClickLabel::clicked, this, [this] { NextStep(); });
    connect(cancel.caption, &platform::ClickLabel::clicked, this, [this] { close(); });
}

bool TForm90::eventFilter(QObject* watched, QEvent* event) {
    // A click empties the field, so the "DD.MM.YYYY" hint need not be deleted by hand; a date
    // already typed is lost as well. The event still goes on to the base class, so the click also
    // places the cursor as usual.
    if (watched == EditDate && event->type() == QEvent::MouseButtonPress) EditDate->clear();
    return registration::ChainWindow::eventFilter(watched, event);
}

void TForm90::showEvent(QShowEvent* e) {
    registration::ChainWindow::showEvent(e);
    // Restored or uncovered (a spontaneous show): no opening; what the investor typed stays.
    if (e->spontaneous()) return;
    for (QLineEdit* edit : {EditName, EditForm, EditWebsite, EditBusinessType, EditRegistrationNumber, EditTaxId, EditHolder})
        edit->clear();
    Memo1->clear();
    // The hint is real text, not a placeholder: left untouched, it is what input() returns as the
    // date of registration.
    EditDate->setText(QStringLiteral("DD.MM.YYYY"));
    SpinHolders->setValue(1);
}

registration::CompanyInput TForm90::input() const {
    registration::CompanyInput in;
    in.name = EditName->text();
    in.form = EditForm->text();
    in.website = EditWebsite->text();
    in.businessType = EditBusinessType->text();
    in.description = Memo1->toPlainText();
    in.incorporationCountry = ComboIncorporation->currentText();
    in.operatingCountry = ComboOperating->currentText();
    in.registrationNumber = EditRegistrationNumber->text();
    in.dateOfRegistration = EditDate->text();
    in.taxId = EditTaxId->text();
    in.equityHolders = SpinHolders->value();
    in.equityHolder = EditHolder->text();
    return in;
}

bool TForm90::NextStep() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (!guard()) return false;
    const registration::ChainLinks& links = registration::Links();
    const registration::CompanyInput in = input();
    QList<registration::Message> refusals;
    // The country check is handed the database connection and may throw. A DbError ends the step
    // before anything is stored, so Continue can be pressed again.
    try {
        refusals = registration::CompanyRefusals(in, [&](const QString& country) {
            return registration::IsBannedCountry(links.database->CON_4, links.state->DB.BannedCountries, country);
        });
    } catch (const db::DbError& e) {
        platform::ShowError(e.message());
        return false;
    }
    // Each refusal gets its own message, so the investor learns of all the faults in one pass.
    for (const registration::Message& m : refusals)
        platform::ShowMessage(m.information ? platform::MessageKind::Information : platform::MessageKind::Error, m.text);
    if (!refusals.isEmpty()) return false;
    // The record is changed only from here on, after the last check. TForm152::Prepare sets the
    // same two fields for a personal account.
    links.state->NewInvestor.Company = registration::CompanyRecord(in);
    links.state->NewInvestor.AccountType = Encipher(QStringLiteral("company"));
    // The personal form is looked up before handOver() gives this window up; what follows uses
    // only the local pointer, no member of the window.
    auto* personal = registration::ChainForms().get<TForm2>();
    handOver();
    if (personal) personal->show();
    else registration::CancelToLogin();
    return true;
}
