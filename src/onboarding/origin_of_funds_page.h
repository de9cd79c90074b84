#pragma once
// The origin-of-funds page of the verification wizard (TFrame26, hosted as
// Frame261).
#include "onboarding/verification_page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TFrame26 : public VerificationPage {
public:
    explicit TFrame26(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;

    // What the host does before showing the page: both fields empty, the
    // second item chosen, the three boxes unchecked.
    void Reset();
    // Moves on to the questionnaire page when the checks pass.
    bool NextStep() { return moveOnTo(QStringLiteral("frame1661")); }
};
