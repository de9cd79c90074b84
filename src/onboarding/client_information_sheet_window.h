#pragma once
// The "Client Information Sheet" window (TForm28); closed by the log-out.
#include "platform/window_base.h"

class TForm28 : public platform::WindowBase {
public:
    explicit TForm28(QWidget* parent = nullptr);
};
