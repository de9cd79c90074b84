#include "analytics/trading_chart_options_frame.h"
#include "platform/named_waits.h"

#include "core/busy_window.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "shell/individual_options.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

TFrame47::TFrame47(atopt::PageContext context, QWidget* parent) : QWidget(parent), ctx_(context) {
    setObjectName(QStringLiteral("Frame471"));
    auto* column = new QVBoxLayout(this);
    atopt::addHeading(this, column, QStringLiteral("Options"));
    column->addWidget(new QLabel(QStringLiteral("Order my automated trading portfolio by "), this));
    RadioButton1 = new QRadioButton(QStringLiteral("profit"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("date of trade"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton1->setChecked(true);
    column->addWidget(RadioButton1);
    column->addWidget(RadioButton2);
    connect(RadioButton1, &QRadioButton::clicked, this, &TFrame47::RadioButtonClick);
    connect(RadioButton2, &QRadioButton::clicked, this, &TFrame47::RadioButtonClick);

    auto* satoshi = new QHBoxLayout;
    satoshi->addWidget(new QLabel(QStringLiteral("Automated trading"), this));
    ToggleSwitch2 = new platform::ToggleSwitch(QStringLiteral("ToggleSwitch2"), this, true);
    satoshi->addWidget(ToggleSwitch2);
    satoshi->addWidget(new QLabel(QStringLiteral("charts in SATOSHI"), this));
    satoshi->addStretch(1);
    column->addLayout(satoshi);
    connect(ToggleSwitch2, &QAbstractButton::clicked, this, &TFrame47::ToggleSwitch2Click);

    auto* points = new QHBoxLayout;
    points->addWidget(new QLabel(QStringLiteral("Points per page"), this));
    NumberBox1 = new QSpinBox(this);
    NumberBox1->setObjectName(QStringLiteral("NumberBox1"));
    NumberBox1->setRange(1, 1000);
    NumberBox1->setValue(60);
    points->addWidget(NumberBox1);
    update = platform::makeMenuEntry(this, QStringLiteral("Image28"), QStringLiteral("Label28"), QStringLiteral("Update"), points);
    connect(update.caption, &platform::ClickLabel::clicked, this, &TFrame47::Label28Click);
    points->addStretch(1);
    column->addLayout(points);
    column->addStretch(1);
}

bool TFrame47::Update_Individual_Option(const QString& key, const QString& value) {
    if (UpdateDB != 1) return false;
    const QString investorKey = investor::investorKey(*ctx_.S().Investor.snapshot());
    try {
        return options::Update_Individual_Option(ctx_.D(), investorKey, key, value) != options::OptionStatus::NoConnection;
    } catch (const db::DbError&) {
        return false;
    }
}

void TFrame47::RadioButtonClick() {
    if (!ctx_.connected()) return;
    QString previousStyle;
    if (busy) {
        previousStyle = busy->body()->styleSheet();
        busy->body()->setStyleSheet(QStringLiteral("background-color: #FF5B5B;"));
    }
    {
        BusyScope scope(busy);
        platform::RunEvents();
        const QString value = RadioButton1->isChecked() ? QStringLiteral("by_profit") : QStringLiteral("by_date");
        if (Update_Individual_Option(QStringLiteral("OB"), value) && reprintPortfolio) reprintPortfolio();
    }
    if (busy) busy->body()->setStyleSheet(previousStyle);
}

void TFrame47::ToggleSwitch2Click() {
    if (applySatoshi) applySatoshi(ToggleSwitch2->isChecked());
    Update_Individual_Option(QStringLiteral("TS2"), ToggleSwitch2->isChecked() ? QStringLiteral("tssON") : QStringLiteral("tssOFF"));
}

void TFrame47::Label28Click() {
    const int points = clampPointsPerPage(NumberBox1->value());
    NumberBox1->setValue(points);
    Update_Individual_Option(QStringLiteral("NB1"), QString::number(points));
    if (applyPointsPerPage) applyPointsPerPage(points);
}

void TFrame47::ResetToDefaults() {
    UpdateDB = 0;
    const QSignalBlocker a(RadioButton1), b(RadioButton2), c(ToggleSwitch2), d(NumberBox1);
    RadioButton1->setChecked(true);
    ToggleSwitch2->setChecked(true);
    NumberBox1->setValue(60);
    if (applySatoshi) applySatoshi(true);
}
