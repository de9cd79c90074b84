#include "trading/holdings_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

TForm80::TForm80(QWidget* parent) : platform::WindowBase(QStringLiteral("Form80"), parent, platform::WindowFrame::Framed) {
    setWindowTitle(QStringLiteral("Balance"));
    setClientSize(1200, 600);
    setMinimumSize(1200, 600);
    auto* column = new QVBoxLayout(body());
    auto* heading = new QLabel(QStringLiteral("Free trading balance"), body());
    heading->setObjectName(QStringLiteral("Label1"));
    column->addWidget(heading);
    column->addStretch(1);
}

void TForm80::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (e->isAccepted() && onClosed) onClosed();
}
