#pragma once
// The profit withdrawal window of the automated-trading account (TForm49), shown
// modally after a matched confirmation code.
#include "platform/window_base.h"

class TForm49 : public platform::WindowBase {
public:
    explicit TForm49(QWidget* parent = nullptr);
    // The coin to withdraw (upper case), set by the window that opens this one.
    QString Coin;
    // "tssOn" or "tssOff": the state the automated-trading window's switch
    // returns to when the code window is cancelled (set before the code is asked).
    QString AfterClose = QStringLiteral("tssOff");
};
