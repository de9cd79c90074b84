#pragma once
// "Time in force order types" (TForm91): what the three time-in-force
// options of an order mean. Shown modally from the order ticket.
#include "platform/window_base.h"

class TForm91 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm91(QWidget* parent = nullptr);
    platform::MenuEntry closeEntry;  // "Close"
};
