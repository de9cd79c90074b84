#pragma once
// The identity-verification rejection notice (TForm39), shown modally when
// the service has refused the investor's verification.
#include "platform/window_base.h"

#include <functional>

class TForm39 : public platform::WindowBase {
public:
    explicit TForm39(QWidget* parent = nullptr);

    // "Close" (label or picture): records the refusal through `store`
    // (which checks the connection and returns false when nothing was
    // stored: the notice then stays open) and closes with the result OK.
    void Confirm();
    std::function<bool()> store;
    platform::MenuEntry closeCommand;
};
