#pragma once
// The download notice (TForm100): shown while a forced update downloads the
// new setup.
#include "platform/window_base.h"

class TForm100 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm100(QWidget* parent = nullptr);
};
