#include "onboarding/verification_accepted_window.h"

#include <QBoxLayout>

TForm101::TForm101(QWidget* parent) : platform::WindowBase(QStringLiteral("Form101"), parent) {
    setOpeningLog(QStringLiteral("Identity verification #F101 opened"));
    setClientSize(520, 300);
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Identity verification"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    column->addStretch(1);
    closeCommand = platform::makeMenuEntry(body(), QStringLiteral("ImageClose"), QStringLiteral("LabelClose"),
                                           QStringLiteral("Close"), column);
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, &TForm101::Confirm);
}

void TForm101::Confirm() {
    if (store && !store()) return;
    accept();
}
