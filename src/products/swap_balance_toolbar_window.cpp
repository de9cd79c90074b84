#include "products/swap_balance_toolbar_window.h"

TForm109::TForm109(QWidget* parent)
    : ProductToolbar(QStringLiteral("Form109"), QStringLiteral("Swap balance toolbar opened"), parent) {}
