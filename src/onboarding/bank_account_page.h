#pragma once
// The bank-account page of the verification wizard (TFrame65, hosted as
// Frame651): bank or exchange, address, currency, IBAN, BIC SWIFT code,
// beneficiary and an optional statement picture (stored when chosen).
#include "platform/link.h"
#include "onboarding/identity_checks.h"
#include "onboarding/verification_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TFrame26;

class TFrame65 : public VerificationPage {
public:
    explicit TFrame65(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;  // bank or exchange name
    QLineEdit* Edit2 = nullptr;  // address and country
    QLineEdit* Edit3 = nullptr;  // IBAN
    QLineEdit* Edit4 = nullptr;  // BIC SWIFT code
    QLineEdit* Edit5 = nullptr;  // beneficiary
    QLineEdit* Edit6 = nullptr;  // statement file
    platform::ClickLabel* Image7 = nullptr;  // hourglass
    platform::ClickLabel* Image5 = nullptr;  // tick
    platform::MenuEntry OpenStatement;       // Image2 and Label17 ("Open")
    QLabel* BankCaption = nullptr;
    QComboBox* ComboBox1 = nullptr;  // account currency

    platform::Link<TFrame26*> fundsPage{this, "fundsPage"};

    // What the host does before showing the page: fields empty, "... file",
    // hourglass and tick hidden, "Open" shown, currencies refilled.
    void Reset(const QString& usdSwitch, const QString& eurSwitch);
    // Refills the currencies: "USD" when `usdSwitch` is "tssOn", "EUR" when
    // `eurSwitch` is "tssOn", in that order; selects the first.
    void FillComboBox1(const QString& usdSwitch, const QString& eurSwitch);
    void setBankCaption(const QString& text);
    identity::PictureStore OpenPicture1();
    // Moves on to the origin-of-funds page when the checks pass.
    bool NextStep() { return moveOnTo(QStringLiteral("frame261")); }

protected:
    bool checks() override;
    void accepted() override;
};
