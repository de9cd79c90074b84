#include "funds/blockchain_fees_window.h"

#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QStackedWidget>

TForm51::TForm51(QWidget* parent) : platform::WindowBase(QStringLiteral("Form51"), parent) {
    setClientSize(900, 560);
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
    Image38 = new platform::ConnectionIcon(QStringLiteral("Image38"), body());
    frame.status->addWidget(Image38);
    frame.status->addStretch(1);
    menu = platform::makeMenuEntries(body(), frame.menu,
                                     {QStringLiteral("Recommended"), QStringLiteral("Blockchain fees"),
                                      QStringLiteral("Quillmont fees")});
    frame.menu->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    frame.menu->addWidget(closeCommand);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void TForm51::EnableControls() {
    CardPanel1->setEnabled(true);
    menu.setEnabled(true);
}

void TForm51::DisableControls() {
    CardPanel1->setEnabled(false);
    menu.setEnabled(false);
}
