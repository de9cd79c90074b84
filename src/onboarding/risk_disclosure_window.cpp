#include "onboarding/risk_disclosure_window.h"

#include <QBoxLayout>

TForm19::TForm19(QWidget* parent) : platform::WindowBase(QStringLiteral("Form19"), parent) {
    setClientSize(480, 320);
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Risk disclosure"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    column->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    column->addWidget(closeCommand, 0, Qt::AlignRight);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
}
