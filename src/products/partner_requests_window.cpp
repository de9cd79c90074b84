#include "products/partner_requests_window.h"

#include <QBoxLayout>
#include <QRadioButton>

TForm138::TForm138(QWidget* parent) : platform::WindowBase(QStringLiteral("Form138"), parent) {
    setClientSize(640, 420);
    auto* column = new QVBoxLayout(body());
    auto* choice = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("Requests for me"), body());
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("My requests"), body());
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    choice->addWidget(RadioButton1);
    choice->addWidget(RadioButton2);
    choice->addStretch(1);
    column->addLayout(choice);
    Label1 = new QLabel(QStringLiteral("Request from"), body());
    Label1->setObjectName(QStringLiteral("Label1"));
    column->addWidget(Label1);
    column->addStretch(1);
    auto* commands = new QHBoxLayout;
    using platform::makeMenuEntry;
    remove = makeMenuEntry(body(), QStringLiteral("Image3"), QStringLiteral("Label8"), QStringLiteral("Delete"), commands);
    accept = makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label5"), QStringLiteral("Accept"), commands);
    reject = makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label13"), QStringLiteral("Reject"), commands);
    commands->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    commands->addWidget(closeCommand);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
    column->addLayout(commands);
}

void TForm138::PrepareRequestsForMe() {
    remove.image->hide();
    remove.caption->hide();
    accept.image->show();
    accept.caption->show();
    reject.image->show();
    reject.caption->show();
    Label1->setText(QStringLiteral("Request from"));
    RadioButton1->setChecked(true);
}
