#include "onboarding/verification_page.h"

VerificationPage::VerificationPage(const QString& componentName, QWidget* parent) : QWidget(parent) {
    setObjectName(componentName);
}

bool VerificationPage::moveOnTo(const QString& next) {
    if (!validate || !validate()) return false;
    if (selectFrame) selectFrame(next);
    return true;
}
