#pragma once
// The safe-box password extension notice (TForm5), opened from the personal
// registration form.
#include "platform/window_base.h"

class TForm5 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    platform::MenuEntry closeEntry;
};
