#include "products/swap_request_confirmation_window.h"

#include <QBoxLayout>

TForm111::TForm111(QWidget* parent) : platform::WindowBase(QStringLiteral("Form111"), parent) {
    setClientSize(480, 320);
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Swap balance request"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    column->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    column->addWidget(closeCommand, 0, Qt::AlignRight);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
}
