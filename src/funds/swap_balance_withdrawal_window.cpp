/*
 * Builds the swap-balance withdrawal window in one constructor: a vertical column with the title
 * at the top and a right-aligned Close command at the bottom, whose click is connected straight to
 * close().
 */
#include "funds/swap_balance_withdrawal_window.h"

#include <QBoxLayout>

TForm114::TForm114(QWidget* parent) : platform::WindowBase(QStringLiteral("Form114"), parent) {
    setClientSize(480, 320);
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Swap balance withdrawal"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    column->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    column->addWidget(closeCommand, 0, Qt::AlignRight);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
}
