#pragma once
// The questionnaire page of the verification wizard (TFrame166, hosted as
// Frame1661): the anti-money-laundering questions.
#include "onboarding/verification_page.h"

class TFrame166 : public VerificationPage {
public:
    explicit TFrame166(QWidget* parent = nullptr);

    // Loads the investor's latest answers into the page (through `loadAnswers`).
    void Show();
    std::function<void(TFrame166& page)> loadAnswers;
    // Submits the answers and moves on to the selfie capture.
    bool Submit() { return moveOnTo(QStringLiteral("frame1671")); }
};
