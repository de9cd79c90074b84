#pragma once
// The investor questionnaire window (TForm66), shown modally by the utilities
// toolbar's "Questionnare" command; it writes the questionnaire columns.
#include "platform/window_base.h"

class TForm66 : public platform::WindowBase {
public:
    explicit TForm66(QWidget* parent = nullptr);
};
