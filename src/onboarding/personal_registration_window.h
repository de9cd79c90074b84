#pragma once
// The personal registration form (TForm2): login, primary password and the
// personal data of the new investor (of the significant control person in a
// company registration). On success it counts a code mail for the address,
// mails the registration code and opens the code window.
#include "onboarding/registration.h"
#include "onboarding/registration_chain.h"

class QComboBox;

class TForm2 : public registration::ChainWindow {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLineEdit* EditLogin = nullptr;
    QLineEdit* EditPassword = nullptr;
    QLineEdit* EditRetype = nullptr;
    QLineEdit* EditName = nullptr;
    QLineEdit* EditSurname = nullptr;
    QComboBox* ComboGender = nullptr;
    QLineEdit* EditMail = nullptr;
    QLineEdit* EditMobile = nullptr;
    QLineEdit* EditAddress = nullptr;
    QComboBox* ComboCountry = nullptr;
    QLineEdit* EditReferral = nullptr;
    QLineEdit* EditExtension = nullptr;
    QLineEdit* EditExtensionRetype = nullptr;
    QLabel* Label8 = nullptr;   // "Mail" / "Company mail"
    QLabel* Label9 = nullptr;   // "Address" / "Company address"
    QLabel* Label11 = nullptr;  // "Mobile" / "Company mobile"
    platform::ClickLabel* ReferralInfo = nullptr;
    platform::ClickLabel* ExtensionInfo = nullptr;
    platform::ClickLabel* MailReset = nullptr;
    platform::MenuEntry sanctions;
    platform::MenuEntry banned;
    platform::MenuEntry continueEntry;
    platform::MenuEntry cancel;

    // Heading and the three captions (personal or company wording).
    void setWording(const QString& heading, const QString& mail, const QString& mobile, const QString& address);
    registration::PersonalInput input() const;
    // "Continue": true when the code was mailed and the code window shown.
    bool Continue();
    void ForgetPasswords();

protected:
    void showEvent(QShowEvent* e) override;
};
