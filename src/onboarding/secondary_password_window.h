#pragma once
// The secondary-password window (TForm11), the last step of the registration:
// its "Continue" writes the new investor row with its Activity row, makes the
// new account the current investor and returns to the login window.
#include "onboarding/registration.h"
#include "onboarding/registration_chain.h"

class TForm11 : public registration::ChainWindow {
    Q_OBJECT
public:
    explicit TForm11(QWidget* parent = nullptr);

    QLineEdit* EditPassword = nullptr;
    QLineEdit* EditRetype = nullptr;
    platform::MenuEntry continueEntry;  // Image3 / Label3
    platform::MenuEntry cancel;

    // "Continue": the status of the new row (nullopt when a check refused
    // or there was no connection before the checks).
    std::optional<registration::StoreStatus> Label3Click();
    void ForgetPasswords();
};
