#pragma once
// The security-question window (TForm10), the first step after the
// registration code: question typed, answer and its retype on the keyboard.
#include "onboarding/registration_chain.h"

class TForm10 : public registration::ChainWindow {
    Q_OBJECT
public:
    explicit TForm10(QWidget* parent = nullptr);

    QLineEdit* EditQuestion = nullptr;
    QLineEdit* EditAnswer = nullptr;
    QLineEdit* EditRetype = nullptr;
    platform::MenuEntry continueEntry;
    platform::MenuEntry cancel;

    bool Continue();
    void ForgetPasswords();
};
