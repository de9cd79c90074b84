#pragma once
// The withdrawal window of the safe-box account (TForm137), shown modally after a
// matched confirmation code.
#include "funds/withdrawal_window.h"

class TForm137 : public WithdrawalWindow {
    Q_OBJECT
public:
    explicit TForm137(QWidget* parent = nullptr) : WithdrawalWindow(withdrawalMember(WithdrawalProduct::SafeBox), parent) {}
};
