#include "funds/regular_saving_withdrawal_window.h"

#include "funds/regular_saving_balance.h"

#include <QBoxLayout>
#include <QShowEvent>

TForm75::TForm75(QWidget* parent) : platform::WindowBase(QStringLiteral("Form75"), parent) {
    setClientSize(480, 320);
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Regular saving withdrawal"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    balanceLabel = new QLabel(body());
    balanceLabel->setObjectName(QStringLiteral("BalanceLabel"));
    column->addWidget(balanceLabel);
    column->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    column->addWidget(closeCommand, 0, Qt::AlignRight);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void TForm75::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    balanceLabel->setText(QStringLiteral("Account balance ") + FloatToStr(funds::regularSavingBalance()));
}
