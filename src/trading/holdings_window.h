#pragma once
// The holdings window of the free-trading account (TForm80): framed, at
// least 1200 x 600. Its closing restarts the free-trading window's timers.
#include "platform/window_base.h"

#include <functional>

class TForm80 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm80(QWidget* parent = nullptr);
    // Run whenever the window closes (the opener restarts its timers).
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent* e) override;
};
