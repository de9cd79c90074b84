#pragma once
// The bank-account page of the verification wizard (TFrame65, hosted as
// Frame651): account holder, bank, number, currency and a statement picture.
#include "onboarding/verification_page.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TFrame65 : public VerificationPage {
public:
    explicit TFrame65(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;  // statement file
    QLabel* Image2 = nullptr;
    QLabel* Image5 = nullptr;
    QLabel* Image7 = nullptr;
    QLabel* Label17 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // account currency

    // What the host does before showing the page: fields empty, "... file",
    // Image7 and Image5 hidden, Image2 and Label17 shown, currencies refilled.
    void Reset(const QString& usdSwitch, const QString& eurSwitch);
    // Refills the currencies: "USD" when `usdSwitch` is "tssOn", "EUR" when
    // `eurSwitch` is "tssOn", in that order; selects the first.
    void FillComboBox1(const QString& usdSwitch, const QString& eurSwitch);
    // Moves on to the origin-of-funds page when the checks pass.
    bool NextStep() { return moveOnTo(QStringLiteral("frame261")); }
};
