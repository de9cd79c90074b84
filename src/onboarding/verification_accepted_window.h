#pragma once
// The identity-verification acceptance notice (TForm101), shown modally when
// the service has accepted the investor's verification.
#include "platform/window_base.h"

#include <functional>

class TForm101 : public platform::WindowBase {
public:
    explicit TForm101(QWidget* parent = nullptr);

    // "Close" (label or picture): records the acceptance through `store`
    // (which checks the connection and returns false when nothing was
    // stored: the notice then stays open) and closes with the result OK.
    void Confirm();
    std::function<bool()> store;
    platform::MenuEntry closeCommand;
};
