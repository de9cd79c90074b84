#pragma once
// The "Safety rules" window (TForm163), shown modally at the hub start while the
// investor has not yet confirmed the rules.
#include "platform/window_base.h"

class TForm163 : public platform::WindowBase {
public:
    explicit TForm163(QWidget* parent = nullptr);
};
