#include "products/swap_balance_window.h"

#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QStackedWidget>

TForm112::TForm112(QWidget* parent) : platform::WindowBase(QStringLiteral("Form112"), parent) {
    setClientSize(1000, 640);
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
    Image38 = new platform::ConnectionIcon(QStringLiteral("Image38"), body());
    warningIcon = platform::makeWarningIcon(QStringLiteral("ImageWarning"), body(),
                                            QStringLiteral("Account is limited"));
    frame.status->addWidget(Image38);
    frame.status->addWidget(warningIcon);
    frame.status->addStretch(1);
    menu = platform::makeMenuEntries(body(), frame.menu,
                                     {QStringLiteral("Trader"), QStringLiteral("Balance"), QStringLiteral("Open orders"),
                                      QStringLiteral("Open deposits"), QStringLiteral("Crypto"), QStringLiteral("EUR"),
                                      QStringLiteral("Open withdrawals")});
    frame.menu->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    frame.menu->addWidget(closeCommand);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void TForm112::EnableControls() {
    const bool banned = currentProductAccess().banned;
    CardPanel1->setEnabled(true);
    menu.setEnabled(!banned);
    warningIcon->setVisible(banned);
}

void TForm112::DisableControls() {
    CardPanel1->setEnabled(false);
    menu.setEnabled(false);
}
