#pragma once
// The fiat withdrawal window of the regular-savings account (TForm75), shown modally
// after a matched confirmation code; it reads its data from the regular-savings window.
#include "platform/window_base.h"

class TForm75 : public platform::WindowBase {
public:
    explicit TForm75(QWidget* parent = nullptr);
};
