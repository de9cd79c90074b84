#include "products/deposit_distribution_window.h"

TForm126::TForm126(QWidget* parent)
    : PartnerAccountWindow(QStringLiteral("Form126"),
                           {QStringLiteral("Trader"), QStringLiteral("Balance"), QStringLiteral("Open orders"),
                            QStringLiteral("Deposits"), QStringLiteral("Minimal deposit "), QStringLiteral("EUR"),
                            QStringLiteral("Withdrawals")},
                           parent) {}
