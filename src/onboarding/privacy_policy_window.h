#pragma once
// The privacy policy window (TForm20), also opened by the consent window; closed by the log-out.
#include "onboarding/document_window.h"

class TForm20 : public DocumentWindow {
public:
    explicit TForm20(QWidget* parent = nullptr);
};
