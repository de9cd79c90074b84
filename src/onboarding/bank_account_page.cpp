/*
 * Builds the form for an investor's bank details and passes what was entered to the rest of the
 * wizard. The constructor lays out the grid, wires the signals and ends in Reset(), which also
 * refills the currency list. A click on the statement command or on either status picture runs
 * OpenPicture1(), which lends the widgets to a PicturePicker and keeps a stored picture in the
 * shared investor state. On the way to the next page, checks() reports errors in the fields, while
 * accepted() copies them to the record and tags the funds page with the currency.
 */
#include "onboarding/bank_account_page.h"

#include "core/program_state.h"
#include "onboarding/origin_of_funds_page.h"
#include "onboarding/picture_picker.h"
#include "platform/seams.h"
#include "shell/login_window.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TFrame65::TFrame65(QWidget* parent) : VerificationPage(QStringLiteral("Frame651"), parent) {
    auto* column = new QVBoxLayout(this);
    addHeading(column);
    auto* grid = new QGridLayout;
    int row = 0;
    BankCaption = new QLabel(QStringLiteral("Your bank"), this);
    BankCaption->setObjectName(QStringLiteral("BankCaption"));
    grid->addWidget(BankCaption, row, 0);
    Edit1 = textField(QStringLiteral("Edit1"));
    grid->addWidget(Edit1, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Address and Country"), this), row, 0);
    Edit2 = textField(QStringLiteral("Edit2"));
    grid->addWidget(Edit2, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Account currency"), this), row, 0);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    grid->addWidget(ComboBox1, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("IBAN (without spaces)"), this), row, 0);
    Edit3 = textField(QStringLiteral("Edit3"));
    grid->addWidget(Edit3, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("BIC SWIFT code"), this), row, 0);
    Edit4 = textField(QStringLiteral("Edit4"));
    grid->addWidget(Edit4, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Beneficiary name on account"), this), row, 0);
    Edit5 = textField(QStringLiteral("Edit5"));
    grid->addWidget(Edit5, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Account statement copy"), this), row, 0);
    Edit6 = textField(QStringLiteral("Edit6"));
    Edit6->setPlaceholderText(identity::NoFile());
    // The row number stays put here because the commands and status pictures still have to go into
    // column 2 of this same row.
    grid->addWidget(Edit6, row, 1);
    auto* side = new QHBoxLayout;
    OpenStatement = platform::makeMenuEntry(this, QStringLiteral("Image2"), QStringLiteral("Label17"),
                                            QStringLiteral("Open"), side);
    Image7 = platform::makePicture(QStringLiteral("Image7"), QString::fromLatin1(platform::symbol::kWaiting), this,
                                   QStringLiteral("Open"));
    Image5 = platform::makePicture(QStringLiteral("Image5"), QString::fromLatin1(platform::symbol::kConfirmed), this,
                                   QStringLiteral("Open"));
    side->addWidget(Image7);
    side->addWidget(Image5);
    side->addStretch(1);
    grid->addLayout(side, row++, 2);
    column->addLayout(grid);
    column->addStretch(1);
    addCommands(column, [this] { NextStep(); });

    // IBAN and SWIFT code are watched as they change: a text with a blank in it is wiped whole,
    // not trimmed, so the user enters the field again. The clear() fires textChanged once more,
    // this time with empty text.
    for (QLineEdit* e : {Edit3, Edit4})
        connect(e, &QLineEdit::textChanged, e, [e](const QString& text) {
            if (!identity::HasBlank(text)) return;
            platform::ShowError(identity::NoSpaceMessage());
            e->clear();
        });
    for (platform::ClickLabel* l : {OpenStatement.caption, Image7, Image5})
        connect(l, &platform::ClickLabel::clicked, this, [this] { OpenPicture1(); });
    // With both switches empty no currency is offered; the list gets its choices when the host
    // passes the real switch values.
    Reset(QString(), QString());
}

void TFrame65::Reset(const QString& usdSwitch, const QString& eurSwitch) {
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5}) e->clear();
    Edit6->setText(identity::NoFile());
    Image7->hide();
    Image5->hide();
    OpenStatement.setVisible(true);
    FillComboBox1(usdSwitch, eurSwitch);
}

void TFrame65::FillComboBox1(const QString& usdSwitch, const QString& eurSwitch) {
    ComboBox1->clear();
    ComboBox1->addItems(identity::Currencies(usdSwitch, eurSwitch));
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
}

void TFrame65::setBankCaption(const QString& text) { BankCaption->setText(text); }

identity::PictureStore TFrame65::OpenPicture1() {
    PicturePicker picker{db(), programState(), Edit6, Image7, Image5, OpenStatement, QStringLiteral("c80"), false};
    const identity::PictureStore result = picker.run();
    if (result == identity::PictureStore::Stored) {
        // The image is loaded from the path in Edit6, so this relies on the field holding the
        // chosen file's path once run() has reported Stored.
        const QImage image(Edit6->text());
        programState().Investor.update([&](RInvestor& r) { r.BankAccountPhoto = image; });
    }
    if (result == identity::PictureStore::StateMoved) stateMovedOn(picker.stateNow);
    return result;
}

bool TFrame65::checks() {
    // The SWIFT code in Edit4 is not among the values checked, though accepted() copies it.
    return report(identity::BankStepErrors(
        {Edit1->text(), Edit2->text(), Edit3->text(), Edit5->text(), Edit6->text()}));
}

void TFrame65::accepted() {
    const QString currency = ComboBox1->currentText();
    if (record) {
        record->BankName = Edit1->text();
        record->BankAddress = Edit2->text();
        record->BankCurrency = currency;
        record->BankIBAN = Edit3->text();
        record->BankSWIFTCODE = Edit4->text();
        record->BankBeneficiary = Edit5->text();
        // The record takes the text of Edit6, whereas OpenPicture1() puts the image itself into
        // the investor's field of the same name.
        record->BankAccountPhoto = Edit6->text();
    }
    // With "EUR" selected the tag is "[EUR]"; with an empty currency list it is "[]".
    if (fundsPage) fundsPage->setCurrencyTag(QStringLiteral("[") + currency + QStringLiteral("]"));
}
