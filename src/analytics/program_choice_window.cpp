/*
 * Lets the investor pick one of three automated-trading programs, tick three confirmations and
 * hand the choice to the storeChoice link. Each real opening resets the window to Medium and fills
 * the table's settings rows, and every change of program goes through choose, which keeps Choice
 * and the two confirmation texts in step. Continue works only while all three boxes are ticked.
 * ClosePriznak holds the window open until the choice is stored or, after a failed attempt, Cancel
 * is pressed; confirmed_ then records which of the two ended the showing.
 */
#include "analytics/program_choice_window.h"

#include "core/cipher.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "platform/seams.h"
#include "platform/named_waits.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QRadioButton>

// Builds the widgets once; what belongs to a single showing is set again by FormShow. The table
// has captions in column 0 and headings in row 0, so entry r, c sits at r + 1, c + 1: the deposit
// of the third program (r = 6, c = 2) lands in row 7, column 3, with the radio buttons in row 8
// beneath.
TForm64::TForm64(QWidget* parent) : platform::WindowBase(QStringLiteral("Form64"), parent) {
    setWindowTitle(QStringLiteral("Automated trading program"));
    setClientSize(720, 560);
    auto* column = new QVBoxLayout(body());
    auto* grid = new QGridLayout;
    const QStringList heads = {QStringLiteral("Lite"), QStringLiteral("Medium"), QStringLiteral("Professional")};
    for (int c = 0; c < 3; ++c) {
        auto* head = new QLabel(heads[c], body());
        head->setAlignment(Qt::AlignCenter);
        grid->addWidget(head, 0, c + 1);
    }
    const int professional = atopt::ProfessionalPortfolioSize();
    const QStringList rows = {QStringLiteral("diversification"), QStringLiteral("total number"), QStringLiteral("minimal period"),
                              QStringLiteral("monthly fee"), QStringLiteral("not lower than"), QStringLiteral("Quillmont share"),
                              QStringLiteral("minimal deposit")};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(new QLabel(rows[r], body()), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            // The column number is used as the program, so the order of the headings, the radio
            // buttons and the enum values must agree.
            const atopt::Program p = static_cast<atopt::Program>(c);
            QString text;
            if (r == 0) text = atopt::PortfolioTextOf(p, professional);
            else if (r == 1) text = QStringLiteral("> 290 cryptocurrencies");
            else if (r == 6) text = atopt::DepositTextOf(p);
            auto* cell = new QLabel(text, body());
            cell->setAlignment(Qt::AlignCenter);
            grid->addWidget(cell, r + 1, c + 1);
            // Rows 2 to 5 are created empty and their labels collected here, because their figures
            // come from the settings and are written at each opening.
            if (r == 2) periodCells << cell;
            if (r == 3) feeCells << cell;
            if (r == 4) notLowerCells << cell;
            if (r == 5) shareCells << cell;
        }
    }
    RadioButton1 = new QRadioButton(QStringLiteral("Lite"), body());
    RadioButton2 = new QRadioButton(QStringLiteral("Medium"), body());
    RadioButton3 = new QRadioButton(QStringLiteral("Professional"), body());
    int c = 1;
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3}) {
        b->setObjectName(QStringLiteral("RadioButton%1").arg(c));
        grid->addWidget(b, rows.size() + 1, c++, Qt::AlignHCenter);
    }
    // The clicked signal comes from the user only, not from setChecked, so code that checks a
    // button itself must also call choose.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { choose(atopt::Program::Lite); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { choose(atopt::Program::Medium); });
    connect(RadioButton3, &QRadioButton::clicked, this, [this] { choose(atopt::Program::Professional); });
    column->addLayout(grid);

    CheckBox1 = new QCheckBox(QStringLiteral("I respect Quillmont recommendation that it is not appropriate to invest "
                                             "more than 10% of my total funds."), body());
    CheckBox2 = new QCheckBox(QStringLiteral("I agree that minimum crypto balance I deposit\nwhat is minimal initial "
                                             "investment\ncalculated to USD is more than "), body());
    CheckBox3 = new QCheckBox(QStringLiteral("I agree that initial deposit will be used to create\ninitially portfolio of "), body());
    depositText = new QLabel(body());
    depositText->setObjectName(QStringLiteral("LabelDeposit"));
    portfolioText = new QLabel(body());
    portfolioText->setObjectName(QStringLiteral("LabelPortfolio"));
    c = 1;
    for (QCheckBox* b : {CheckBox1, CheckBox2, CheckBox3}) {
        b->setObjectName(QStringLiteral("CheckBox%1").arg(c++));
        // Unlike clicked, toggled also fires when code changes a tick, so Continue follows those
        // changes too.
        connect(b, &QCheckBox::toggled, this, &TForm64::CheckBoxClick);
    }
    column->addWidget(CheckBox1);
    auto* second = new QHBoxLayout;
    second->addWidget(CheckBox2);
    second->addWidget(depositText, 0, Qt::AlignBottom);
    second->addStretch(1);
    column->addLayout(second);
    auto* third = new QHBoxLayout;
    third->addWidget(CheckBox3);
    third->addWidget(portfolioText, 0, Qt::AlignBottom);
    third->addStretch(1);
    column->addLayout(third);
    failure = new QLabel(body());
    failure->setObjectName(QStringLiteral("LabelFailure"));
    failure->setWordWrap(true);
    failure->hide();
    column->addWidget(failure);
    column->addStretch(1);
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    cancelCommand = platform::makeMenuEntry(body(), QStringLiteral("ImageCancel"), QStringLiteral("LabelCancel"),
                                            QStringLiteral("Cancel"), commands);
    continueCommand = platform::makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label44"),
                                              QStringLiteral("Continue"), commands);
    column->addLayout(commands);
    connect(continueCommand.caption, &platform::ClickLabel::clicked, this, &TForm64::Label44Click);
    connect(cancelCommand.caption, &platform::ClickLabel::clicked, this, &TForm64::Cancel);
    cancelCommand.setVisible(false);
    continueCommand.setEnabled(false);
    // Any close is refused while ClosePriznak is not 1, the title bar's included, so a handler has
    // to set it before calling close.
    setClosePredicate([this] { return ClosePriznak == 1; });
    // Gives Choice and the two confirmation texts a value before the first showing; it needs the
    // program state to exist already.
    choose(atopt::Program::Medium);
}

void TForm64::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restored or uncovered (a spontaneous show): no opening; the program
    // chosen and the confirmations ticked stay.
    if (e->spontaneous()) return;
    centreOnScreen();
    FormShow();
}

// Undoes what the previous showing left behind. ClosePriznak was 1 when that one closed, and
// without the reset the window could be closed at once with no choice stored.
void TForm64::FormShow() {
    ClosePriznak = 0;
    confirmed_ = false;
    failure->hide();
    cancelCommand.setVisible(false);
    CheckBox1->setChecked(false);
    continueCommand.setEnabled(false);
    RadioButton2->setChecked(true);
    // Checking the button above emits no click, so the program is set explicitly; otherwise Choice
    // could still hold the program of the previous showing.
    choose(atopt::Program::Medium);
    // One snapshot serves all four rows, so the figures belong together even if the settings are
    // replaced meanwhile. They are kept enciphered and deciphered only for display, the same
    // figure in all three columns.
    const auto options = ProgramState::current().Options.snapshot();
    for (QLabel* l : periodCells) l->setText(Decipher(options->NB2) + QStringLiteral(" months"));
    for (QLabel* l : feeCells) l->setText(Decipher(options->Fees) + QStringLiteral(" %"));
    for (QLabel* l : notLowerCells) l->setText(Decipher(options->NotLowerThan) + QStringLiteral(" BTC"));
    for (QLabel* l : shareCells) l->setText(Decipher(options->Share) + QStringLiteral(" %"));
    CheckBoxClick();
}

// The only place that sets program and Choice, so what is stored matches the deposit and portfolio
// the investor confirms. The ticks are left as they are when the program changes.
void TForm64::choose(atopt::Program p) {
    program = p;
    Choice = atopt::ChoiceOf(p, ProgramState::current().sc.snapshot()->TR);
    depositText->setText(atopt::DepositTextOf(p));
    portfolioText->setText(atopt::PortfolioTextOf(p, atopt::ProfessionalPortfolioSize()));
}

void TForm64::CheckBoxClick() {
    continueCommand.setEnabled(false);
    continueCommand.setEnabled(CheckBox1->isChecked() && CheckBox2->isChecked() && CheckBox3->isChecked());
}

// Runs the store and closes only on success. A failure leaves ClosePriznak at 0 and the ticks in
// place, so Continue can be pressed again, and reveals Cancel, which is hidden until then.
void TForm64::Label44Click() {
    // "Continue" stores the choice: a command that writes.
    const platform::NamedWait wait(platform::WaitFor::Command);
    // An unconnected link counts as a failed store, and the first test keeps it from being called.
    if (!(storeChoice && storeChoice(Choice))) {
        failure->setText(QStringLiteral("The program choice has not been stored. Check the internet connection and "
                                        "press \"Continue\" again, or \"Cancel\" to leave without activating automated trading."));
        failure->show();
        cancelCommand.setVisible(true);
        platform::ShowError(QStringLiteral("The program choice has not been stored. Try again later"));
        return;
    }
    // Both flags are set before close: the predicate reads ClosePriznak during the call, and
    // confirmed() has to be right once the window is gone.
    confirmed_ = true;
    ClosePriznak = 1;
    close();
}

// Leaves without storing. Choice keeps the program last picked, so a caller must ask confirmed()
// rather than look at Choice.
void TForm64::Cancel() {
    confirmed_ = false;
    ClosePriznak = 1;
    close();
}
