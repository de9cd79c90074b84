#pragma once
// The privacy policy window (TForm20), also opened by the consent window; closed by the log-out.
#include "platform/window_base.h"

class QTextBrowser;

class TForm20 : public platform::WindowBase {
public:
    explicit TForm20(QWidget* parent = nullptr);
    QTextBrowser* RichEdit1 = nullptr;
    platform::MenuEntry closeEntry;

protected:
    void showEvent(QShowEvent* e) override;
};
