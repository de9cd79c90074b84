#pragma once
// The withdrawal window of the swap-balance account (TForm114), shown modally after a
// matched confirmation code.
#include "platform/window_base.h"

class TForm114 : public platform::WindowBase {
public:
    explicit TForm114(QWidget* parent = nullptr);
    // The coin to withdraw (upper case), set by the window that opens this one.
    QString Coin;
};
