#pragma once
// The notice on the expected amount (TForm131, "Notice").
#include "platform/window_base.h"

class TForm131 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm131(QWidget* parent = nullptr);
    platform::MenuEntry CloseEntry;  // Image9 / Label55
};
