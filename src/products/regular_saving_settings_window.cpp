#include "products/regular_saving_settings_window.h"

#include <QBoxLayout>

TForm72::TForm72(QWidget* parent) : platform::WindowBase(QStringLiteral("Form72"), parent) {
    setClientSize(480, 320);
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Regular saving settings"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    Label41 = new QLabel(body());
    Label41->setObjectName(QStringLiteral("Label41"));
    column->addWidget(Label41);
    column->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    column->addWidget(closeCommand, 0, Qt::AlignRight);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
}
