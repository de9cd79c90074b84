#pragma once
// The "Deposit Preview" page of the automated-trading options window
// (TFrame40, hosted as Frame401): the deposits the service recorded for the
// investor, newest first.
#include "analytics/automated_trading_options.h"
#include "analytics/option_page_parts.h"

class QListWidget;

class TFrame40 : public QWidget {
public:
    explicit TFrame40(atopt::PageContext context, QWidget* parent = nullptr);
    QListWidget* ControlList1 = nullptr;
    atopt::MovePictures moves;
    QList<atopt::DepositItem> items;
    void Print_Deposits();

private:
    atopt::PageContext ctx_;
    workers::WindowRead* reads_ = nullptr;
};
