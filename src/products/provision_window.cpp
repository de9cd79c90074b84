/*
 * Asks for one percentage and hands the answer back through the owner's Form122 instead of a
 * return value, so Form122 has to exist before either command runs. Continue sets provision to 1
 * and puts the number into Pvalue; Cancel sets provision to 0 and leaves Pvalue as it was. Each
 * time the program shows the window the field goes back to its lowest amount, so nothing of an
 * earlier round is offered again.
 */
#include "products/provision_window.h"

#include "products/deposit_distribution_toolbar_window.h"
#include "products/dialog_parts.h"
#include "products/distribution_schema_window.h"

#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QShowEvent>

TForm123::TForm123(TForm121& owner) : platform::WindowBase(QStringLiteral("Form123"), &owner), owner_(owner) {
    setWindowTitle(QStringLiteral("Provision"));
    setClientSize(360, 180);
    auto* column = new QVBoxLayout(body());
    parts::addTitle(body(), column, QStringLiteral("Label1"), QStringLiteral("Provision"));
    auto* text = new QLabel(QStringLiteral("% from incoming deposit"), body());
    text->setObjectName(QStringLiteral("Label2"));
    column->addWidget(text);
    NumberBox1 = new QDoubleSpinBox(body());
    NumberBox1->setObjectName(QStringLiteral("NumberBox1"));
    NumberBox1->setDecimals(2);
    NumberBox1->setRange(0.01, 100);
    column->addWidget(NumberBox1);
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    ContinueEntry = platform::makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label28"), QStringLiteral("Continue"), commands);
    CancelEntry = platform::makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label29"), QStringLiteral("Cancel"), commands);
    column->addLayout(commands);
    connect(ContinueEntry.caption, &platform::ClickLabel::clicked, this, [this] { Continue(); });
    connect(CancelEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        // The caption logs; its picture cancels without a log line.
        platform::logFromCaption(CancelEntry.caption, QStringLiteral("Deposit distribution provision - Cancel command"));
        Cancel();
    });
}

void TForm123::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show comes from the window system, as on restoring a minimised window; the
    // amount typed so far has to survive it.
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Deposit distribution provision window opened"));
    NumberBox1->setValue(0.01);
    centreOnScreen();
}

void TForm123::Continue() {
    NumberBox1->interpretText();  // the amount as typed, Enter pressed or not
    const double value = NumberBox1->value();
    if (value <= 0) return;
    platform::logActivity(QStringLiteral("Deposit distribution provision - Continue command"));
    owner_.Form122->provision = 1;
    // The detour through text with two decimals passes on the amount as displayed, such as 12.35,
    // not the binary fraction closest to it.
    owner_.Form122->Pvalue = MyStrToFloat(QString::number(value, 'f', 2));
    close();
}

void TForm123::Cancel() {
    owner_.Form122->provision = 0;
    close();
}
