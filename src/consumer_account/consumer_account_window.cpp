#include "consumer_account/consumer_account_window.h"

#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QStackedWidget>
#include <QTimer>

TForm94::TForm94(QWidget* parent) : platform::WindowBase(QStringLiteral("Form94"), parent) {
    setClientSize(1100, 700);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(60000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(60000);

    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
    Image92 = new platform::ConnectionIcon(QStringLiteral("Image92"), body());
    warningIcon = platform::makeWarningIcon(QStringLiteral("ImageWarning"), body(),
                                            QStringLiteral("Account is limited"));
    Image9 = new QLabel(QStringLiteral("Autotrade"), body());
    Image9->setObjectName(QStringLiteral("Image9"));
    Image9->hide();
    frame.status->addWidget(Image92);
    frame.status->addWidget(warningIcon);
    frame.status->addWidget(Image9);
    frame.status->addStretch(1);
    moneyCommands = platform::makeMenuEntries(
        body(), frame.menu,
        {QStringLiteral("New payment"), QStringLiteral("Standing orders"), QStringLiteral("New encashment"),
         QStringLiteral("Standing encashments"), QStringLiteral("For signature"),
         QStringLiteral("Autotrade deposits")});
    alwaysOpen = platform::makeMenuEntries(
        body(), frame.menu,
        {QStringLiteral("Payment templates"), QStringLiteral("Encashment templates"), QStringLiteral("History"),
         QStringLiteral("Balance"), QStringLiteral("Crypto deposit"), QStringLiteral("EUR deposit"),
         QStringLiteral("Monthly fee")});
    frame.menu->addStretch(1);
    Label140 = new platform::ClickLabel(QStringLiteral("Label140"), QStringLiteral("Close"), body());
    frame.menu->addWidget(Label140);
    connect(Label140, &platform::ClickLabel::clicked, this, &TForm94::Label140Click);
}

void TForm94::EnableControls() {
    CardPanel1->setEnabled(true);
    alwaysOpen.setEnabled(true);
    const ProductAccess access = currentProductAccess();
    const bool open = !access.banned && access.monthlyFeePaid;
    moneyCommands.setEnabled(open);
    warningIcon->setVisible(!open);
}

void TForm94::DisableControls() {
    CardPanel1->setEnabled(false);
    alwaysOpen.setEnabled(false);
    moneyCommands.setEnabled(false);
}

void TForm94::Label140Click() {
    Timer1->stop();
    Timer2->stop();
    close();
}

bool TForm94::Make_Signature() { return false; }
bool TForm94::Make_EncasheSignature() { return false; }
bool TForm94::Sign_All() { return false; }
