#pragma once
// The risk disclosure text window (TForm19); closed by the log-out.
#include "platform/window_base.h"

class TForm19 : public platform::WindowBase {
public:
    explicit TForm19(QWidget* parent = nullptr);
};
