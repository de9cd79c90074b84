#include "analytics/automated_trading_window.h"

#include <QBoxLayout>
#include <QShowEvent>
#include <QTimer>

QString TForm6::specialAttentionCaption(int count) {
    if (count <= 0) return QStringLiteral("Special Attention");
    if (count > 10) return QStringLiteral("Special Attention [ >10 ]");
    return QStringLiteral("Special Attention [ %1 ]").arg(count);
}

TForm6::TForm6(QWidget* parent) : platform::WindowBase(QStringLiteral("Form6"), parent) {
    setClientSize(1200, 760);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(60000);
    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(60000);

    auto* column = new QVBoxLayout(body());
    auto* status = new QHBoxLayout;
    Image6 = new platform::ConnectionIcon(QStringLiteral("Image6"), body());
    status->addWidget(Image6);
    chartTitle = new QLabel(body());
    chartTitle->setObjectName(QStringLiteral("ChartTitle"));
    status->addWidget(chartTitle, 1);
    Image14 = new platform::ClickLabel(QStringLiteral("Image14"), QStringLiteral("Close"), body());
    status->addWidget(Image14);
    column->addLayout(status);

    initialBalance = new QLabel(QStringLiteral("No data to show"), body());
    initialBalance->setObjectName(QStringLiteral("InitialBalance"));
    column->addWidget(initialBalance);

    auto* switches = new QHBoxLayout;
    ToggleSwitch1 = new platform::ToggleSwitch(QStringLiteral("ToggleSwitch1"), body());
    ToggleSwitch3 = new platform::ToggleSwitch(QStringLiteral("ToggleSwitch3"), body());
    switches->addWidget(ToggleSwitch1);
    switches->addWidget(ToggleSwitch3);
    switches->addStretch(1);
    column->addLayout(switches);

    auto* attention = new QHBoxLayout;
    Label26 = new QLabel(specialAttentionCaption(0), body());
    Label26->setObjectName(QStringLiteral("Label26"));
    const platform::MenuEntry withdraw = platform::makeMenuEntry(body(), QStringLiteral("Image23"),
                                                                 QStringLiteral("Label39"), QStringLiteral("Withdraw selected"));
    Image23 = withdraw.image;
    Label39 = withdraw.caption;
    attention->addWidget(Label26);
    attention->addStretch(1);
    attention->addWidget(Image23);
    attention->addWidget(Label39);
    column->addLayout(attention);
    column->addStretch(1);

    connect(Image14, &platform::ClickLabel::clicked, this, &TForm6::LogOut);
    connect(ToggleSwitch1, &QAbstractButton::toggled, this, [this](bool on) {
        if (on) Timer4->start();
        else Timer4->stop();
    });
}

void TForm6::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    UpdateDB = 1;
}

void TForm6::LogOut() {
    Timer1->stop();
    Timer4->stop();
    initialBalance->setText(QStringLiteral("No data to show"));
    chartTitle->clear();
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
