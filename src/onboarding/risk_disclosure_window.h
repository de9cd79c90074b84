#pragma once
// The risk disclosure window (TForm19), also opened by the consent window; closed by the log-out.
#include "platform/window_base.h"

class QTextBrowser;

class TForm19 : public platform::WindowBase {
public:
    explicit TForm19(QWidget* parent = nullptr);
    QTextBrowser* RichEdit1 = nullptr;
    platform::MenuEntry closeEntry;

protected:
    void showEvent(QShowEvent* e) override;
};
