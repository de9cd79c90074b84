#include "onboarding/policy_window.h"

#include <QBoxLayout>

TForm164::TForm164(QWidget* parent) : platform::WindowBase(QStringLiteral("Form164"), parent) {
    setOpeningLog(QStringLiteral("Quillmont policy window"));
    setClientSize(640, 480);
    setClosePredicate([this] { return accepting_; });
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Quillmont policy"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    column->addStretch(1);
    acceptCommand = new platform::ClickLabel(QStringLiteral("AcceptLabel"), QStringLiteral("I accept"), body());
    column->addWidget(acceptCommand, 0, Qt::AlignRight);
    connect(acceptCommand, &platform::ClickLabel::clicked, this, &TForm164::Accept);
}

void TForm164::Accept() {
    accepting_ = true;
    close();
    accepting_ = false;
    if (priznak == QLatin1String("F89") && openRegistrationType) openRegistrationType();
}
