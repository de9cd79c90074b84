/*
 * Shows the investor's strategy figure on a gauge from 0 to 100. Each refresh clears the gauge,
 * hands a query to the page's reader and sets the gauge when the figure arrives.
 */
#include "analytics/strategy_page.h"

#include "analytics/automated_trading_options.h"
#include "analytics/knob_gauge.h"
#include "core/program_state.h"

#include <QBoxLayout>
#include <QTimer>

TFrame41::TFrame41(atopt::PageContext context, QWidget* parent) : QWidget(parent), ctx_(context) {
    setObjectName(QStringLiteral("Frame411"));
    auto* column = new QVBoxLayout(this);
    atopt::addHeading(this, column, QStringLiteral("Investment Strategy"));
    gauge = new KnobGauge(this);
    gauge->setObjectName(QStringLiteral("Gauge1"));
    gauge->setRange(0, 100);
    gauge->setCaptions(QStringLiteral("TRADE"), QStringLiteral("HODL"));
    column->addWidget(gauge, 1);
    Timer1 = new QTimer(this);
    connect(Timer1, &QTimer::timeout, this, &TFrame41::Timer1Timer);
}

void TFrame41::Timer1Timer() {
    // Without a connection the gauge keeps the figure it last showed.
    if (!ctx_.connected()) return;
    gauge->clear();
    // Made at the first connected refresh and reused afterwards.
    if (!reads_) reads_ = atopt::pageReads(this, 176, QStringLiteral("Frame411.TStrategyRead.Execute"), ctx_);
    ProgramState& s = ctx_.S();
    // Table and login are copied here, so the query itself needs no program state.
    atopt::readForPage<double>(
        reads_, ctx_,
        [table = s.DB.Investors, login = s.Investor.snapshot()->login](const db::ConnectionPtr& c) {
            return atopt::StrategyFigure(c, table, login);
        },
        [this](double& figure) { gauge->setValue(figure); });
}
