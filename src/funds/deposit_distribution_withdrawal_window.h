#pragma once
// The withdrawal window of the deposit-distribution account (TForm127), shown modally after a
// matched confirmation code.
#include "funds/withdrawal_window.h"

class TForm127 : public WithdrawalWindow {
    Q_OBJECT
public:
    explicit TForm127(QWidget* parent = nullptr) : WithdrawalWindow(withdrawalMember(WithdrawalProduct::DepositDistribution), parent) {}
};
