#pragma once
// The questionnaire page of the verification wizard (TFrame166, hosted as
// Frame1661): the investor questionnaire's two cards and "Next step", which
// stores the answers and moves on to the selfie capture.
#include "onboarding/questionnaire.h"
#include "onboarding/verification_page.h"

class QuestionnaireCards;

class TFrame166 : public VerificationPage {
public:
    explicit TFrame166(QWidget* parent = nullptr);

    QuestionnaireCards* Cards = nullptr;

    // Card "Who am I", confirmations cleared, then the newest answers loaded
    // (kept as shown when the database cannot be reached).
    void Show();
    // "Next step": the confirmation gate, then Submit.
    void Label28Click();
    // Stores the answers; moves on to the selfie capture when stored.
    questionnaire::Status Submit();
};
