#pragma once
// The policy window (TForm164): shows which accounts and products the
// service offers and closes only through "I accept".
#include "platform/window_base.h"

#include <functional>

class TForm164 : public platform::WindowBase {
public:
    explicit TForm164(QWidget* parent = nullptr);

    // Set by the opener; "F89" makes "I accept" open the registration-type window.
    QString priznak;
    // Creates and shows the registration-type window (registered by its owner).
    std::function<void()> openRegistrationType;
    platform::ClickLabel* acceptCommand = nullptr;

    // "I accept": closes the window and, for "F89", opens the registration type.
    void Accept();

private:
    bool accepting_ = false;
};
