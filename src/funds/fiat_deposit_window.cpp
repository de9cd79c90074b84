#include "funds/fiat_deposit_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TForm83::TForm83(QWidget* parent) : platform::WindowBase(QStringLiteral("Form83"), parent) {
    setClientSize(560, 380);
    auto* column = new QVBoxLayout(body());
    column->addWidget(new QLabel(QStringLiteral("Fiat deposit"), body()));
    Label1 = new QLabel(body());
    Label1->setObjectName(QStringLiteral("Label1"));
    column->addWidget(Label1);
    column->addWidget(new QLabel(QStringLiteral("Message to recipient"), body()));
    RichEdit1 = new QPlainTextEdit(body());
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    column->addWidget(RichEdit1, 1);
    auto entry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label2"), QStringLiteral("Close"), column);
    connect(entry.caption, &platform::ClickLabel::clicked, this, &QDialog::close);
}

void TForm83::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (e->isAccepted() && onClosed) onClosed(priznak);
}
