#pragma once
// The alert window (TForm53): "ALERT" and a message its caller fills.
#include "platform/window_base.h"

class TForm53 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm53(QWidget* parent = nullptr);
    QLabel* Label2 = nullptr;                 // the message
    platform::ClickLabel* Label3 = nullptr;   // "Close"
};
