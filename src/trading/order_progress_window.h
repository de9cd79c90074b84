#pragma once
// The order progress pop-up (TForm107): two lines set by its opener, what
// the order did ("Cryptocurrency" and "sold" or "bought" under it for an
// order filled whole; see trading::placedOrderLines), and a bar that runs
// down from 5 to 0 in one-second ticks; it closes itself with OK on the
// sixth tick. A line too long for the pop-up's width wraps.
#include "platform/window_base.h"

class QLabel;
class QProgressBar;
class QTimer;

class TForm107 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm107(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;  // "Cryptocurrency" ("Partly bought", "Nothing sold", "Order placed", ...)
    QLabel* Label2 = nullptr;  // "sold", "bought" ("40 of 100 ADA", ...; "request" at design)
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* e) override;
};
