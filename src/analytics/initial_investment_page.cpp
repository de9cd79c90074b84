/*
 * Shows five values of the initial investment beside their captions. The constructor creates empty
 * labels, which stay blank until LoadData fills them.
 */
#include "analytics/initial_investment_page.h"

#include "analytics/automated_trading_options.h"
#include "core/program_state.h"

#include <QGridLayout>

TFrame42::TFrame42(atopt::PageContext context, QWidget* parent) : QWidget(parent), ctx_(context) {
    setObjectName(QStringLiteral("Frame421"));
    auto* column = new QVBoxLayout(this);
    atopt::addHeading(this, column, QStringLiteral("Initial Investment"));
    auto* grid = new QGridLayout;
    const char* captions[] = {"Calculated in BTC : ", "in USD : ", "in EUR : ", "Automated trading  : ", "Connected since : "};
    // Addresses of the members, so the loop can create and store each label. The order must match
    // the captions: index 3 pairs "Automated trading" with connected.
    QLabel** values[] = {&btc, &usd, &eur, &connected, &since};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(captions[i]), this), i, 0);
        *values[i] = new QLabel(this);
        (*values[i])->setObjectName(QStringLiteral("Value%1").arg(i + 1));
        grid->addWidget(*values[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    column->addStretch(1);
}

void TFrame42::LoadData() {
    // One snapshot feeds all five labels, so they show the same state. value(i) gives an empty
    // string past the end, so a short list blanks a label.
    const QStringList v = atopt::InitialInvestmentValues(*ctx_.S().Investor.snapshot());
    btc->setText(v.value(0));
    usd->setText(v.value(1));
    eur->setText(v.value(2));
    connected->setText(v.value(3));
    since->setText(v.value(4));
}
