#pragma once
// The coin types the deposit-distribution product leaves out (TForm130,
// "Deposit restrictions").
#include "platform/window_base.h"

class TForm130 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm130(QWidget* parent = nullptr);
    platform::MenuEntry CloseEntry;  // Image17 / Label29
};
