#include "products/safe_box_window.h"

#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QStackedWidget>
#include <QTimer>

TForm136::TForm136(QWidget* parent) : platform::WindowBase(QStringLiteral("Form136"), parent) {
    setClientSize(1000, 640);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(5000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(5000);
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    Image38 = new platform::ConnectionIcon(QStringLiteral("Image38"), body());
    warningIcon = platform::makeWarningIcon(QStringLiteral("ImageWarning"), body(),
                                            QStringLiteral("Account is limited"));
    frame.status->addWidget(Image38);
    frame.status->addWidget(warningIcon);
    frame.status->addStretch(1);
    moneyCommands = platform::makeMenuEntries(body(), frame.menu, {QStringLiteral("Trader"), QStringLiteral("Withdraw")});
    menu = platform::makeMenuEntries(
        body(), frame.menu,
        {QStringLiteral("Balance"), QStringLiteral("Deposits"), QStringLiteral("Crypto"), QStringLiteral("EUR"),
         QStringLiteral("Withdrawals"), QStringLiteral("Monthly fee"), QStringLiteral("Deposit"),
         QStringLiteral("Show all addresses"), QStringLiteral("Generate new")});
    frame.menu->addStretch(1);
    Label53 = new platform::ClickLabel(QStringLiteral("Label53"), QStringLiteral("Close"), body());
    frame.menu->addWidget(Label53);
    connect(Label53, &platform::ClickLabel::clicked, this, &TForm136::Label53Click);
}

void TForm136::EnableControls() {
    const ProductAccess access = currentProductAccess();
    menu.setEnabled(true);
    moneyCommands.setEnabled(!access.banned && access.monthlyFeePaid);
    warningIcon->setVisible(access.banned);
}

void TForm136::DisableControls() {
    menu.setEnabled(false);
    moneyCommands.setEnabled(false);
}

void TForm136::Label53Click() {
    Timer1->stop();
    Timer2->stop();
    close();
}
