#include "analytics/trading_chart_options_frame.h"

#include <QBoxLayout>
#include <QRadioButton>
#include <QSpinBox>

TFrame47::TFrame47(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Frame471"));
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Automated trading chart settings"), this);
    column->addWidget(title);
    RadioButton1 = new QRadioButton(QStringLiteral("profit"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("date of trade"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton1->setChecked(true);
    column->addWidget(RadioButton1);
    column->addWidget(RadioButton2);
    NumberBox1 = new QSpinBox(this);
    NumberBox1->setObjectName(QStringLiteral("NumberBox1"));
    NumberBox1->setRange(1, 1000);
    NumberBox1->setValue(60);
    column->addWidget(NumberBox1);
    auto* satoshi = new QHBoxLayout;
    ToggleSwitch2 = new platform::ToggleSwitch(QStringLiteral("ToggleSwitch2"), this);
    satoshi->addWidget(ToggleSwitch2);
    satoshi->addWidget(new QLabel(QStringLiteral("charts in SATOSHI"), this));
    satoshi->addStretch(1);
    column->addLayout(satoshi);
    column->addStretch(1);
}

TFrame46::TFrame46(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Frame461"));
    auto* column = new QVBoxLayout(this);
    Label6 = new QLabel(this);
    Label6->setObjectName(QStringLiteral("Label6"));
    column->addWidget(Label6);
    column->addStretch(1);
}
