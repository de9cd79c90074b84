/*
 * Builds a wizard page that asks for a business activity, an income band, an origin of funds and
 * three consents, and copies the answers into the wizard's record. NextStep() asks the base page
 * to move on; checks() is the hook that judges the current inputs and accepted() the one that
 * writes them. Reset() gives the starting state, at construction and again when the host calls it.
 */
#include "onboarding/origin_of_funds_page.h"

#include "onboarding/identity_checks.h"
#include "shell/login_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TFrame26::TFrame26(QWidget* parent) : VerificationPage(QStringLiteral("Frame261"), parent) {
    auto* column = new QVBoxLayout(this);
    addHeading(column);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Main business activity"), this), 0, 0);
    Edit1 = textField(QStringLiteral("Edit1"));
    grid->addWidget(Edit1, 0, 1);
    auto* income = new QHBoxLayout;
    IncomeCaption = new QLabel(QStringLiteral("Anual salary"), this);
    IncomeCaption->setObjectName(QStringLiteral("IncomeCaption"));
    CurrencyTag = new QLabel(QStringLiteral("[]"), this);
    CurrencyTag->setObjectName(QStringLiteral("CurrencyTag"));
    income->addWidget(IncomeCaption);
    income->addWidget(CurrencyTag);
    income->addStretch(1);
    grid->addLayout(income, 1, 0);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The bands must be in the list before Reset(), at the end of the constructor, selects one by
    // index.
    ComboBox1->addItems(identity::IncomeBands());
    grid->addWidget(ComboBox1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Origin of invested funds"), this), 2, 0);
    Edit4 = textField(QStringLiteral("Edit4"));
    grid->addWidget(Edit4, 2, 1);
    column->addLayout(grid);
    // Makes a consent box owned by the page and appends it to the column. The captions carry their
    // own line breaks because a QCheckBox does not wrap its text.
    auto box = [&](const char* name, const QString& text) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(QString::fromLatin1(name));
        column->addWidget(b);
        return b;
    };
    CheckBox1 = box("CheckBox1", QStringLiteral("I confirm that funds are free and clear of all liens, \n"
                                                "encumbrances and third party interests"));
    CheckBox2 = box("CheckBox2", QStringLiteral("I accept Quillmont fees and third party fees\nassociated with "
                                                "withdrawal processes. Quillmont is not\nresponsible for third party "
                                                "fees and has no share in them"));
    CheckBox3 = box("CheckBox3", QStringLiteral("I accept that Quillmont uses third party storage for \nsafekeeping "
                                                "of fiat and cryptocurrencies who is fully\ncontrolled by relevant "
                                                "regulatory authorities\nand who takes responsibility for the "
                                                "security\nof the deposit."));
    column->addStretch(1);
    addCommands(column, [this] { NextStep(); });
    // Comes last because Reset() uses the edits, the combo box and the check boxes made above.
    Reset();
}

void TFrame26::Reset() {
    Edit1->clear();
    Edit4->clear();
    ComboBox1->setCurrentIndex(1);
    CheckBox1->setChecked(false);
    CheckBox2->setChecked(false);
    CheckBox3->setChecked(false);
}

void TFrame26::setIncomeCaption(const QString& text) { IncomeCaption->setText(text); }
void TFrame26::setCurrencyTag(const QString& text) { CurrencyTag->setText(text); }

bool TFrame26::checks() {
    // The values are matched by position, with the storage consent (CheckBox3) ahead of the fees
    // consent (CheckBox2), so do not sort them by number.
    return report(identity::FundsStepErrors(
        {Edit1->text(), Edit4->text(), CheckBox1->isChecked(), CheckBox3->isChecked(), CheckBox2->isChecked()}));
}

// Without a record nothing is kept. The band is stored as its displayed text, not its index, so
// rewording a band changes what is written from then on.
void TFrame26::accepted() {
    if (!record) return;
    record->BusActivity = Edit1->text();
    record->Salary = ComboBox1->currentText();
    // Not asked for on this page: each acceptance overwrites the initial balance with the text
    // "0".
    record->BTC_Balance_Initial = QStringLiteral("0");
    record->BTC_Balance_Origin = Edit4->text();
}
