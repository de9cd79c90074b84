#pragma once
// The "Investment Strategy" page of the automated-trading options window
// (TFrame41, hosted as Frame411): where the investor's strategy figure (|c58|)
// lies between "TRADE" and "HODL".
#include "analytics/option_page_parts.h"

class KnobGauge;
class QTimer;

class TFrame41 : public QWidget {
public:
    TFrame41(atopt::PageContext context, QWidget* parent = nullptr);
    KnobGauge* gauge = nullptr;
    // Never started; the page is refreshed each time it comes to front.
    QTimer* Timer1 = nullptr;
    // Reads c58 of the investor's row (off the window thread) and shows its
    // absolute value.
    void Timer1Timer();

private:
    atopt::PageContext ctx_;
    workers::WindowRead* reads_ = nullptr;
};
