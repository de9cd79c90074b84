/*
 * Builds a window with a heading, a wrapped message and a label whose click closes it.
 */
#include "analytics/alert_window.h"

#include <QBoxLayout>

TForm53::TForm53(QWidget* parent) : platform::WindowBase(QStringLiteral("Form53"), parent) {
    setClientSize(392, 206);
    setOpeningLog(QStringLiteral("Alert window opened"));
    auto* column = new QVBoxLayout(body());
    column->addWidget(new QLabel(QStringLiteral("ALERT"), body()));
    Label2 = new QLabel(QStringLiteral("ALERT"), body());
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    // The stretch factor gives the message the spare height, so longer text can wrap while the
    // heading and "Close" stay compact.
    column->addWidget(Label2, 1);
    Label3 = new platform::ClickLabel(QStringLiteral("Label3"), QStringLiteral("Close"), body());
    column->addWidget(Label3, 0, Qt::AlignRight);
    connect(Label3, &platform::ClickLabel::clicked, this, &QWidget::close);
}
