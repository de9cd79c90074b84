#pragma once
// The origin-of-funds page of the verification wizard (TFrame26, hosted as
// Frame261): main business activity, income band, origin of the invested
// funds and three consents.
#include "onboarding/verification_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TFrame26 : public VerificationPage {
public:
    explicit TFrame26(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;   // main business activity
    QLineEdit* Edit4 = nullptr;   // origin of invested funds
    QComboBox* ComboBox1 = nullptr;  // income band
    QLabel* IncomeCaption = nullptr;
    QLabel* CurrencyTag = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // funds free and clear
    QCheckBox* CheckBox2 = nullptr;  // fees
    QCheckBox* CheckBox3 = nullptr;  // storage

    // What the host does before showing the page: both fields empty, the
    // second band chosen, the three boxes unchecked.
    void Reset();
    void setIncomeCaption(const QString& text);
    void setCurrencyTag(const QString& text);
    // Moves on to the questionnaire page when the checks pass.
    bool NextStep() { return moveOnTo(QStringLiteral("frame1661")); }

protected:
    bool checks() override;
    void accepted() override;
};
