#include "products/swap_balance_window.h"

TForm112::TForm112(QWidget* parent)
    : PartnerAccountWindow(QStringLiteral("Form112"),
                           {QStringLiteral("Trader"), QStringLiteral("Balance"), QStringLiteral("Open orders"),
                            QStringLiteral("Open deposits"), QStringLiteral("Crypto"), QStringLiteral("EUR"),
                            QStringLiteral("Open withdrawals")},
                           parent) {}
