#pragma once
// The risk disclosure window (TForm19), also opened by the consent window; closed by the log-out.
#include "onboarding/document_window.h"

class TForm19 : public DocumentWindow {
public:
    explicit TForm19(QWidget* parent = nullptr);
};
