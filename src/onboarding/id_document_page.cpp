/*
 * Takes the identity document step of the verification: birth data, two pictures, and the
 * document's number, issuer, type and validity. Each picture is stored as soon as it is picked,
 * through openPicture, which keeps a flag per side; the other fields wait in their widgets.
 * checks() passes a copy of the fields and flags, made by input(), to the step's rules, and
 * accepted() copies the fields into the record and sets captions on later pages. Reset returns the
 * page to its starting state and also ends the constructor.
 */
#include "onboarding/id_document_page.h"

#include "core/program_state.h"
#include "onboarding/bank_account_page.h"
#include "onboarding/date_field.h"
#include "onboarding/origin_of_funds_page.h"
#include "onboarding/picture_picker.h"
#include "platform/seams.h"
#include "shell/login_window.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

TFrame23::TFrame23(QWidget* parent) : VerificationPage(QStringLiteral("Frame231"), parent) {
    auto* column = new QVBoxLayout(this);
    addHeading(column);
    auto* grid = new QGridLayout;
    int row = 0;
    // The caption does not advance row; the field added after it does, so both share one line.
    auto caption = [&](const QString& text) { grid->addWidget(new QLabel(text, this), row, 0); };
    caption(QStringLiteral("Date of birth"));
    DatePicker1 = new DateField(QStringLiteral("DatePicker1"), this);
    grid->addWidget(DatePicker1, row++, 1);
    caption(QStringLiteral("Place of birth"));
    Edit3 = textField(QStringLiteral("Edit3"));
    grid->addWidget(Edit3, row++, 1);

    // Builds one picture line and sets the caller's members through the reference parameters. It
    // takes two grid rows, the second for the size note, and returns the caption label so that its
    // text can be changed later.
    auto pictureRow = [&](const QString& text, QLineEdit*& edit, const char* editName, platform::ClickLabel*& hourglass,
                          const char* hourglassName, platform::ClickLabel*& tick, const char* tickName,
                          platform::MenuEntry& open, const QString& openSuffix) -> QLabel* {
        auto* label = new QLabel(text, this);
        grid->addWidget(label, row, 0);
        edit = textField(QString::fromLatin1(editName));
        edit->setPlaceholderText(identity::NoFile());
        grid->addWidget(edit, row, 1);
        auto* side = new QHBoxLayout;
        open = platform::makeMenuEntry(this, QStringLiteral("ImageOpen") + openSuffix,
                                       QStringLiteral("LabelOpen") + openSuffix, QStringLiteral("Open"), side);
        hourglass = platform::makePicture(QString::fromLatin1(hourglassName),
                                          QString::fromLatin1(platform::symbol::kWaiting), this, QStringLiteral("Open"));
        tick = platform::makePicture(QString::fromLatin1(tickName), QString::fromLatin1(platform::symbol::kConfirmed),
                                     this, QStringLiteral("Open"));
        side->addWidget(hourglass);
        side->addWidget(tick);
        side->addStretch(1);
        grid->addLayout(side, row++, 2);
        grid->addWidget(new QLabel(QStringLiteral("size < 1MB"), this), row++, 1);
        return label;
    };
    pictureRow(QStringLiteral("Front of government ID with Your photo"), Edit1, "Edit1", Image5, "Image5", Image6,
               "Image6", OpenFront, QStringLiteral("1"));
    // Only this caption is kept, because its wording depends on the document type; the front
    // picture has the same caption for both.
    sideCaption = pictureRow(QStringLiteral("Passport side with national symbol"), Edit2, "Edit2", Image7, "Image7",
                             Image8, "Image8", OpenBack, QStringLiteral("2"));
    sideCaption->setObjectName(QStringLiteral("SideCaption"));
    caption(QStringLiteral("Government ID number"));
    Edit4 = textField(QStringLiteral("Edit4"));
    grid->addWidget(Edit4, row++, 1);
    caption(QStringLiteral("Issued by"));
    Edit5 = textField(QStringLiteral("Edit5"));
    grid->addWidget(Edit5, row++, 1);
    caption(QStringLiteral("Type of government ID"));
    auto* type = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("Passport"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("Identity card"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    type->addWidget(RadioButton1);
    type->addWidget(RadioButton2);
    type->addStretch(1);
    grid->addLayout(type, row++, 1);
    caption(QStringLiteral("Valid until"));
    auto* valid = new QHBoxLayout;
    DatePicker2 = new DateField(QStringLiteral("DatePicker2"), this);
    valid->addWidget(DatePicker2);
    valid->addWidget(new QLabel(QStringLiteral("Min 30 days"), this));
    valid->addStretch(1);
    grid->addLayout(valid, row++, 1);
    column->addLayout(grid);
    column->addStretch(1);
    addCommands(column, [this] { NextStep(); });

    // clicked is sent for a user's click but not for setChecked, so the handlers can set the
    // buttons themselves without being called again.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { Label5Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { Label6Click(); });
    // The hourglass and the tick open the picture too, so the command still works when one of them
    // stands in its place.
    for (platform::ClickLabel* l : {OpenFront.caption, Image5, Image6})
        connect(l, &platform::ClickLabel::clicked, this, [this] { OpenPicture1(); });
    for (platform::ClickLabel* l : {OpenBack.caption, Image7, Image8})
        connect(l, &platform::ClickLabel::clicked, this, [this] { OpenPicture2(); });
    // Reset touches nearly all the widgets, so it must come after they have been created.
    Reset(platform::Now());
}

void TFrame23::Reset(const QDateTime& now) {
    for (QWidget* l : {Image5, Image6, Image7, Image8}) l->hide();
    OpenFront.setVisible(true);
    OpenBack.setVisible(true);
    // Both dates start at the given day, which is only a starting value for the investor to
    // change.
    DatePicker1->setDateTime(now);
    DatePicker2->setDateTime(now);
    Edit1->setText(identity::NoFile());
    Edit2->setText(identity::NoFile());
    Edit3->clear();
    Edit4->clear();
    Edit5->clear();
    // The flags must fall together with the file fields, or a picture of an earlier run would
    // still count as stored.
    frontStored = backStored = false;
    // This selects Passport and also brings back the matching caption of the second picture.
    Label5Click();
}

void TFrame23::Label5Click() {
    // After a click the button is already checked; the line matters for the call from Reset. The
    // other button goes off by itself, as radio buttons of one parent exclude each other.
    RadioButton1->setChecked(true);
    sideCaption->setText(QStringLiteral("Passport side with national symbol"));
}

void TFrame23::Label6Click() {
    RadioButton2->setChecked(true);
    sideCaption->setText(QStringLiteral("Back of government ID"));
}

identity::PictureStore TFrame23::openPicture(QLineEdit* field, platform::ClickLabel* hourglass,
                                             platform::ClickLabel* tick, const platform::MenuEntry& open,
                                             const QString& column, bool* stored) {
    // The picker gets the widgets of one side and the column that side is stored in, so one method
    // serves both pictures.
    PicturePicker picker{db(), programState(), field, hourglass, tick, open, column, true};
    const identity::PictureStore result = picker.run();
    // A stored picture raises the flag. If storing did not succeed but picker.chosen is set, the
    // flag falls, even when an earlier picture had been stored; with chosen unset it keeps its
    // former value.
    if (result == identity::PictureStore::Stored) {
        *stored = true;
        // The image is loaded from the path in the field, so that the investor held in memory
        // matches what was just stored. A file that can't be read gives a null image.
        const QImage image(field->text());
        programState().Investor.update([&](RInvestor& r) {
            (column == QLatin1String("c34") ? r.ID_Front_picture : r.ID_Back_picture) = image;
        });
    } else if (picker.chosen) {
        *stored = false;
    }
    // This comes last, after the flag and the investor in memory have been settled, and passes on
    // the state the picker found.
    if (result == identity::PictureStore::StateMoved) stateMovedOn(picker.stateNow);
    return result;
}

identity::PictureStore TFrame23::OpenPicture1() {
    // "c34" is the front side; openPicture compares with this very text to choose the image to
    // set, so another name here would put the front into the back's place.
    return openPicture(Edit1, Image5, Image6, OpenFront, QStringLiteral("c34"), &frontStored);
}

identity::PictureStore TFrame23::OpenPicture2() {
    return openPicture(Edit2, Image7, Image8, OpenBack, QStringLiteral("c35"), &backStored);
}

identity::IdStep TFrame23::input() const {
    identity::IdStep s;
    s.frontField = Edit1->text();
    s.backField = Edit2->text();
    s.frontStored = frontStored;
    s.backStored = backStored;
    s.placeOfBirth = Edit3->text();
    s.idNumber = Edit4->text();
    s.issuedBy = Edit5->text();
    s.birth = DatePicker1->date();
    s.validUntil = DatePicker2->date();
    return s;
}

bool TFrame23::checks() {
    // The rules get today's date and the current size limit as arguments, taken afresh at each
    // check.
    return report(identity::IdStepErrors(input(), platform::Now().date(), programState().Options.snapshot()->MaxFileSize));
}

void TFrame23::accepted() {
    // Without a record nothing is copied, but the captions below are still set.
    if (record) {
        record->DateOfBirth = identity::DateText(DatePicker1->date());
        record->PlaceOfBirth = Edit3->text();
        // The record takes the text of the file fields, not the images; those were handled when
        // the pictures were picked.
        record->ID_Front = Edit1->text();
        record->ID_Back = Edit2->text();
        record->ID_Number = Edit4->text();
        record->ID_Issued = Edit5->text();
        // Anything but a checked Passport button counts as an identity card.
        record->ID_Type = RadioButton1->isChecked() ? QStringLiteral("Passport") : QStringLiteral("Identity card");
        record->ID_Valid = identity::DateText(DatePicker2->date());
    }
    // A company account is recognised by a company name that is not empty; the captions for the
    // bank and income pages depend on it.
    const identity::AccountCaptions c =
        identity::CaptionsFor(!programState().Investor.snapshot()->Company.name.isEmpty());
    // Either page may be unset, and each is tested on its own so that one can be used without the
    // other.
    if (bankPage) bankPage->setBankCaption(c.bank);
    if (fundsPage) fundsPage->setIncomeCaption(c.income);
}
