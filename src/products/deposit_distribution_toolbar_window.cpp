#include "products/deposit_distribution_toolbar_window.h"

TForm121::TForm121(QWidget* parent)
    : ProductToolbar(QStringLiteral("Form121"), QStringLiteral("Deposit distribution toolbar opened"), parent) {}

bool TForm121::InsertRequest() { return false; }
