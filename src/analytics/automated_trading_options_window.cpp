#include "analytics/automated_trading_options_window.h"

#include "analytics/trading_chart_options_frame.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QStackedWidget>

TForm102::TForm102(QWidget* parent) : platform::WindowBase(QStringLiteral("Form102"), parent) {
    setClientSize(900, 600);
    auto* row = new QHBoxLayout(body());
    auto* side = new QVBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("Unlock withdrawals"), body());
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    side->addWidget(CheckBox1);
    side->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    side->addWidget(closeCommand);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
    row->addLayout(side);
    pages = new QStackedWidget(body());
    Frame471 = new TFrame47(pages);
    Frame461 = new TFrame46(pages);
    pages->addWidget(Frame471);
    pages->addWidget(Frame461);
    row->addWidget(pages, 1);
}

bool TForm102::Select_Frame(const QString& frame) {
    const QString name = frame.toLower();
    if (name == QLatin1String("frame471")) {
        Frame471->UpdateDB = 1;
        pages->setCurrentWidget(Frame471);
        return true;
    }
    if (name == QLatin1String("frame461")) {
        pages->setCurrentWidget(Frame461);
        return true;
    }
    return false;
}
