#pragma once
// The "Banned countries" window (TForm84); closed by the log-out.
#include "platform/window_base.h"

class TForm84 : public platform::WindowBase {
public:
    explicit TForm84(QWidget* parent = nullptr);
};
