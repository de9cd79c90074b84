#pragma once
// The swap-balance request details (TForm110, "Swap balance request
// details"), filled by the swap-balance toolbar's refresh.
#include "platform/window_base.h"

class TForm110 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm110(QWidget* parent = nullptr);

    QLabel* Label6 = nullptr;   // request from
    QLabel* Label7 = nullptr;   // request to
    QLabel* Label8 = nullptr;   // date
    QLabel* Label9 = nullptr;   // time
    QLabel* Label10 = nullptr;  // state
    platform::MenuEntry CloseEntry;  // Image17 / Label29
};
