#pragma once
// The deposit alert (TForm155): why the coin a product window selected
// cannot be deposited, one reason per line.
#include "core/withdrawal_alert_window.h"

class TForm155 : public ReasonAlertWindow {
    Q_OBJECT
public:
    explicit TForm155(QWidget* parent = nullptr);
};
