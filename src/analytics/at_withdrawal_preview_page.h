#pragma once
// The "Withdrawal Preview" page of the automated-trading options window
// (TFrame44, hosted as Frame441): every withdrawal row of the investor, the
// account requests and the one-coin profit withdrawals, newest first.
#include "analytics/automated_trading_options.h"
#include "analytics/option_page_parts.h"

class QListWidget;

class TFrame44 : public QWidget {
public:
    explicit TFrame44(atopt::PageContext context, QWidget* parent = nullptr);
    QListWidget* ControlList1 = nullptr;
    atopt::MovePictures moves;
    QList<atopt::WithdrawalItem> items;
    void Print_Withdrawals();

private:
    atopt::PageContext ctx_;
    workers::WindowRead* reads_ = nullptr;
};
