#include "products/regular_saving_window.h"

#include "shell/product_hub_window.h"

#include <QBoxLayout>

TForm74::TForm74(QWidget* parent) : platform::WindowBase(QStringLiteral("Form74"), parent) {
    setClientSize(1000, 640);
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    Image13 = new platform::ConnectionIcon(QStringLiteral("Image13"), body());
    warningIcon = platform::makeWarningIcon(QStringLiteral("ImageWarning"), body(),
                                            QStringLiteral("Account is limited"));
    frame.status->addWidget(Image13);
    frame.status->addWidget(warningIcon);
    frame.status->addStretch(1);
    menu = platform::makeMenuEntries(body(), frame.menu,
                                     {QStringLiteral("Deposit"), QStringLiteral("Preview"), QStringLiteral("Fiat chart"),
                                      QStringLiteral("Balance"), QStringLiteral("Settings"), QStringLiteral("Fees")});
    withdraw = platform::makeMenuEntry(body(), QStringLiteral("ImageWithdraw"), QStringLiteral("LabelWithdraw"),
                                       QStringLiteral("Withdraw"), frame.menu);
    frame.menu->addStretch(1);
    Image4 = new platform::ClickLabel(QStringLiteral("Image4"), QStringLiteral("Close"), body());
    frame.menu->addWidget(Image4);
    connect(Image4, &platform::ClickLabel::clicked, this, &TForm74::Image4Click);
}

void TForm74::EnableControls() {
    const bool banned = currentProductAccess().banned;
    menu.setEnabled(true);
    withdraw.setEnabled(!banned);
    warningIcon->setVisible(banned);
}

void TForm74::DisableControls() {
    menu.setEnabled(false);
    withdraw.setEnabled(false);
}

void TForm74::Image4Click() { close(); }
