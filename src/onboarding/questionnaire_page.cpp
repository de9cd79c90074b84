#include "onboarding/questionnaire_page.h"

#include <QBoxLayout>
#include <QLabel>

TFrame166::TFrame166(QWidget* parent) : VerificationPage(QStringLiteral("Frame1661"), parent) {
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Questionnaire"), this));
    column->addStretch(1);
}

void TFrame166::Show() {
    if (loadAnswers) loadAnswers(*this);
}
