#pragma once
// The withdrawal window of the free-trading account (TForm86), shown modally after a
// matched confirmation code or at once while withdrawals are unlocked.
#include "funds/withdrawal_window.h"

class TForm86 : public WithdrawalWindow {
    Q_OBJECT
public:
    explicit TForm86(QWidget* parent = nullptr) : WithdrawalWindow(withdrawalMember(WithdrawalProduct::FreeTrading), parent) {}
};
