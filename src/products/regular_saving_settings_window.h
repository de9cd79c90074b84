#pragma once
// The regular savings configuration window (TForm72), shown modally after a
// regular-savings activation.
#include "platform/window_base.h"

class TForm72 : public platform::WindowBase {
public:
    explicit TForm72(QWidget* parent = nullptr);
    // The investor's bank currency (upper case), set before showing.
    QLabel* Label41 = nullptr;
};
