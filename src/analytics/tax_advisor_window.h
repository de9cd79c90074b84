#pragma once
// The tax advisor window (TForm151); closed by the log-out.
#include "platform/window_base.h"

class TForm151 : public platform::WindowBase {
public:
    explicit TForm151(QWidget* parent = nullptr);
};
