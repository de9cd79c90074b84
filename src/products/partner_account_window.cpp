#include "products/partner_account_window.h"

#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QStackedWidget>

PartnerAccountWindow::PartnerAccountWindow(const QString& componentName, const QStringList& menuCaptions,
                                           QWidget* parent)
    : platform::WindowBase(componentName, parent) {
    setClientSize(1000, 640);
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
    Image38 = new platform::ConnectionIcon(QStringLiteral("Image38"), body());
    warningIcon = platform::makeWarningIcon(QStringLiteral("ImageWarning"), body(),
                                            QStringLiteral("Account is limited"));
    frame.status->addWidget(Image38);
    frame.status->addWidget(warningIcon);
    frame.status->addStretch(1);
    menu = platform::makeMenuEntries(body(), frame.menu, menuCaptions);
    frame.menu->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    frame.menu->addWidget(closeCommand);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void PartnerAccountWindow::EnableControls() {
    const bool banned = currentProductAccess().banned;
    CardPanel1->setEnabled(true);
    menu.setEnabled(!banned);
    warningIcon->setVisible(banned);
}

void PartnerAccountWindow::DisableControls() {
    CardPanel1->setEnabled(false);
    menu.setEnabled(false);
}
