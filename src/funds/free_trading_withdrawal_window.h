#pragma once
// The withdrawal window of the free-trading account (TForm86), shown modally after a
// matched confirmation code or while withdrawals are unlocked.
#include "platform/window_base.h"

class TForm86 : public platform::WindowBase {
public:
    explicit TForm86(QWidget* parent = nullptr);
    // The coin to withdraw (upper case), set by the window that opens this one.
    QString Coin;
};
