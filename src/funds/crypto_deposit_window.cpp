#include "funds/crypto_deposit_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm81::TForm81(QWidget* parent) : platform::WindowBase(QStringLiteral("Form81"), parent) {
    setClientSize(520, 360);
    setOpeningLog(QStringLiteral("Deposit advisor #F81 window opened"));
    auto* column = new QVBoxLayout(body());
    column->addWidget(new QLabel(QStringLiteral("Deposit"), body()));
    Label1 = new QLabel(body());
    Label1->setObjectName(QStringLiteral("Label1"));
    column->addWidget(Label1);
    Button4 = new QPushButton(QStringLiteral("Show all addresses"), body());
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->hide();
    column->addWidget(Button4);
    column->addStretch(1);
    auto entry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label2"), QStringLiteral("Close"), column);
    connect(entry.caption, &platform::ClickLabel::clicked, this, &QDialog::close);
}

void TForm81::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (e->isAccepted() && onClosed) onClosed(priznak);
}
