#pragma once
// The fiat withdrawal window of the regular-savings account (TForm75), shown modally
// after a matched confirmation code; it reads the account's value through
// funds::regularSavingBalance().
#include "platform/window_base.h"

class TForm75 : public platform::WindowBase {
public:
    explicit TForm75(QWidget* parent = nullptr);
    // "Account balance " and the value the regular-savings window last showed.
    QLabel* balanceLabel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
