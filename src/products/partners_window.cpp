#include "products/partners_window.h"

#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QStackedWidget>

TForm93::TForm93(QWidget* parent) : platform::WindowBase(QStringLiteral("Form93"), parent) {
    setClientSize(1000, 640);
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
    Image38 = new platform::ConnectionIcon(QStringLiteral("Image38"), body());
    frame.status->addWidget(Image38);
    frame.status->addStretch(1);
    menu = platform::makeMenuEntries(body(), frame.menu,
                                     {QStringLiteral("Partners"), QStringLiteral("New"), QStringLiteral("Requests for me"),
                                      QStringLiteral("My requests"), QStringLiteral("Invite friend"),
                                      QStringLiteral("Send swap balance request")});
    frame.menu->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    frame.menu->addWidget(closeCommand);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void TForm93::EnableControls() {
    CardPanel1->setEnabled(true);
    menu.setEnabled(true);
}

void TForm93::DisableControls() {
    CardPanel1->setEnabled(false);
    menu.setEnabled(false);
}

bool TForm93::InsertRequest() { return false; }
