#pragma once
// The privacy policy window (TForm20); closed by the log-out.
#include "platform/window_base.h"

class TForm20 : public platform::WindowBase {
public:
    explicit TForm20(QWidget* parent = nullptr);
};
