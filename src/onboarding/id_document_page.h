#pragma once
// The ID-document page of the verification wizard (TFrame23, hosted as
// Frame231): document type, pictures of both sides, dates and numbers.
#include "onboarding/verification_page.h"

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QRadioButton;

class TFrame23 : public VerificationPage {
public:
    explicit TFrame23(QWidget* parent = nullptr);

    QLabel* Image5 = nullptr;
    QLabel* Image6 = nullptr;
    QLabel* Image7 = nullptr;
    QLabel* Image8 = nullptr;
    QDateTimeEdit* DatePicker1 = nullptr;
    QDateTimeEdit* DatePicker2 = nullptr;
    QLineEdit* Edit1 = nullptr;  // front side file
    QLineEdit* Edit2 = nullptr;  // back side file
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QRadioButton* RadioButton1 = nullptr;  // Passport
    QRadioButton* RadioButton2 = nullptr;  // ID card
    QLabel* sideCaption = nullptr;

    // What the host does before showing the page: pictures hidden, both
    // dates now, file fields "... file", text fields empty, Passport chosen.
    void Reset(const QDateTime& now);
    // Chooses Passport and its caption "Passport side with national symbol".
    void Label5Click();
    // Moves on to the bank-account page when the checks pass.
    bool NextStep() { return moveOnTo(QStringLiteral("frame651")); }
};
