#pragma once
// The withdrawal window of the deposit-distribution account (TForm127), shown modally
// after a matched confirmation code.
#include "platform/window_base.h"

class TForm127 : public platform::WindowBase {
public:
    explicit TForm127(QWidget* parent = nullptr);
    // The coin to withdraw (upper case), set by the window that opens this one.
    QString Coin;
};
