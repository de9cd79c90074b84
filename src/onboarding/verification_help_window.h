#pragma once
// The help window "About identity verification" (TForm22), opened modally by
// the first three verification steps; its text always opens at the top.
#include "platform/window_base.h"

class QTextEdit;

class TForm22 : public platform::WindowBase {
public:
    explicit TForm22(QWidget* parent = nullptr);
    QTextEdit* RichEdit1 = nullptr;
    platform::MenuEntry closeCommand;
    static QString HelpText();

protected:
    void showEvent(QShowEvent* e) override;
};
