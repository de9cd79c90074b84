/*
 * Builds a fixed notice about expected and credited amounts: a title, two wrapped paragraphs and a
 * close command, with no state beyond the command itself.
 */
#include "products/deposit_notice_window.h"

#include "products/dialog_parts.h"

#include <QBoxLayout>

TForm131::TForm131(QWidget* parent) : platform::WindowBase(QStringLiteral("Form131"), parent) {
    setWindowTitle(QStringLiteral("Notice"));
    setClientSize(520, 260);
    auto* column = new QVBoxLayout(body());
    parts::addTitle(body(), column, QStringLiteral("Label1"), QStringLiteral("Notice"));
    // Each pair gives an object name and its text, so another paragraph needs only another pair
    // with an unused name.
    for (const auto& [name, text] :
         {std::pair{"Label2", "Please note that  amount sent by your business partner may be different as the amount credited "
                              "to your account. This is due to thirdparty fees for which we are not responsible."},
          std::pair{"Label3", "Enter the amount that you are sure will be credited to your account. Deposit distribution "
                              "system will start only on the condition that the amount credited to your account is equal to "
                              "or higher than the one entered here."}}) {
        auto* l = new QLabel(QString::fromLatin1(text), body());
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        column->addWidget(l);
    }
    // The stretch takes the spare height, which keeps the paragraphs together at the top and the
    // command at the bottom edge.
    column->addStretch(1);
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    // Built here rather than with parts::addCloseCommand because that helper gives its picture and
    // caption other object names.
    CloseEntry = platform::makeMenuEntry(body(), QStringLiteral("Image9"), QStringLiteral("Label55"), QStringLiteral("Close"), commands);
    column->addLayout(commands);
    connect(CloseEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
}
