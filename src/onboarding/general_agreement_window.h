#pragma once
// The general agreement window (TForm67): a fixed dialog with only "Close",
// centred on the screen. Created at start-up like every window; no command
// of the program opens it.
#include "platform/window_base.h"

class TForm67 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm67(QWidget* parent = nullptr);
    platform::MenuEntry closeEntry;

protected:
    void showEvent(QShowEvent* e) override;
};
