#pragma once
// The inheritance-password window (TForm60): a password for the investor's
// heirs, entered only on the keyboard, never equal to the primary password
// (alone or followed by the safe-box extension).
#include "onboarding/registration_chain.h"

class TForm60 : public registration::ChainWindow {
    Q_OBJECT
public:
    explicit TForm60(QWidget* parent = nullptr);

    // The entered password and its retype (never shown).
    QString psw_l5, psw_l8;
    // The framed fields: "*..*..*" when a password was entered; a click opens the keyboard.
    QLabel* L5 = nullptr;
    QLabel* L8 = nullptr;
    platform::ClickLabel* KeyPassword = nullptr;
    platform::ClickLabel* KeyRetype = nullptr;
    platform::ClickLabel* ClearPassword = nullptr;
    platform::ClickLabel* ClearRetype = nullptr;
    platform::MenuEntry continueEntry;
    platform::MenuEntry cancel;

    // After each keyboard entry of the password.
    void PasswordTyped(const QString& text);
    void RetypeTyped(const QString& text);
    bool Continue();
    void ForgetPasswords();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};
