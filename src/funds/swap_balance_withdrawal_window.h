#pragma once
// The withdrawal window of the swap-balance account (TForm114), shown modally after a
// matched confirmation code.
#include "funds/withdrawal_window.h"

class TForm114 : public WithdrawalWindow {
    Q_OBJECT
public:
    explicit TForm114(QWidget* parent = nullptr) : WithdrawalWindow(withdrawalMember(WithdrawalProduct::SwapBalance), parent) {}
};
