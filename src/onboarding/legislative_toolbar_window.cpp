#include "onboarding/legislative_toolbar_window.h"

#include "core/activity_log.h"
#include "platform/seams.h"
#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QShowEvent>

TForm120::TForm120(QWidget* parent) : platform::WindowBase(QStringLiteral("Form120"), parent) {
    setClientSize(742, 127);
    setClosePredicate([this] { return ClosePriznak == 1; });
    auto* row = new QHBoxLayout(body());
    taxAdvisor = platform::makeMenuEntry(body(), QStringLiteral("Image3"), QStringLiteral("Label3"),
                                         QStringLiteral("Tax advisor"), row);
    Image4 = platform::makeWarningIcon(QStringLiteral("Image4"), body(), QStringLiteral("Activate"),
                                       QString::fromLatin1(platform::symbol::kLockMarker));
    Image4->setCursor(Qt::PointingHandCursor);
    Image4->show();
    row->addWidget(Image4);
    row->addStretch(1);
    Image12 = platform::makeWarningIcon(QStringLiteral("Image12"), body(), QStringLiteral("Banned country"));
    Image12->setCursor(Qt::PointingHandCursor);
    row->addWidget(Image12);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    row->addWidget(closeCommand);
    connect(closeCommand, &platform::ClickLabel::clicked, this, [this] {
        ClosePriznak = 1;
        close();
    });
    connect(Image12, &platform::ClickLabel::clicked, this, &TForm120::Image12Click);
    // The banned-country check shows the icon exactly while the investor is marked.
    activity::SetBannedIconHook([self = QPointer<TForm120>(this)](bool visible) {
        if (self) self->Image12->setVisible(visible);
    });
    connect(Image4, &platform::ClickLabel::clicked, this, [this] {
        if (activateTaxAdvisor) activateTaxAdvisor();
    });
}

void TForm120::Image12Click() {
    platform::ShowInfo(QStringLiteral("You are from banned country. Withdrawals are disabled."));
}

void TForm120::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (!e->spontaneous()) ClosePriznak = 0;
}

void TForm120::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (e->isAccepted() && hub) hub->ShowAgain();
}
