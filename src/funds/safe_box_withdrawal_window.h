#pragma once
// The withdrawal window of the safe-box account (TForm137), shown modally after a
// matched confirmation code.
#include "platform/window_base.h"

class TForm137 : public platform::WindowBase {
public:
    explicit TForm137(QWidget* parent = nullptr);
    // The coin to withdraw (upper case), set by the window that opens this one.
    QString Coin;
};
