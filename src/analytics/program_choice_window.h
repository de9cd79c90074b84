#pragma once
// The program choice window (TForm64), shown modally when the automated
// trading product is activated. Its only way out is "Continue".
#include "platform/window_base.h"

#include <functional>

class TForm64 : public platform::WindowBase {
public:
    explicit TForm64(QWidget* parent = nullptr);

    // "Continue" (caption Label44, picture Image16): stores the chosen tier
    // through `storeChoice` (which checks the connection and returns false
    // when nothing was stored: the window then stays open) and closes.
    void Label44Click();
    std::function<bool()> storeChoice;
    platform::MenuEntry continueCommand;
};
