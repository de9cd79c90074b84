#include "onboarding/verification_refused_window.h"

#include <QBoxLayout>

TForm39::TForm39(QWidget* parent) : platform::WindowBase(QStringLiteral("Form39"), parent) {
    setOpeningLog(QStringLiteral("Identity verification refused windows opened"));
    setClientSize(520, 300);
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Identity verification"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    column->addStretch(1);
    closeCommand = platform::makeMenuEntry(body(), QStringLiteral("ImageClose"), QStringLiteral("LabelClose"),
                                           QStringLiteral("Close"), column);
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, &TForm39::Confirm);
}

void TForm39::Confirm() {
    if (store && !store()) return;
    accept();
}
