#include "products/deposit_distribution_window.h"

#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QStackedWidget>

TForm126::TForm126(QWidget* parent) : platform::WindowBase(QStringLiteral("Form126"), parent) {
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
                                      QStringLiteral("Deposits"), QStringLiteral("Minimal deposit "), QStringLiteral("EUR"),
                                      QStringLiteral("Withdrawals")});
    frame.menu->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    frame.menu->addWidget(closeCommand);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void TForm126::EnableControls() {
    const bool banned = currentProductAccess().banned;
    CardPanel1->setEnabled(true);
    menu.setEnabled(!banned);
    warningIcon->setVisible(banned);
}

void TForm126::DisableControls() {
    CardPanel1->setEnabled(false);
    menu.setEnabled(false);
}
