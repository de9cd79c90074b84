#pragma once
// The "Automated trading chart settings" page of the automated-trading
// options window (frame TFrame47, hosted as Frame471): sort order of the
// profit list, points per chart page, and the "charts in SATOSHI" switch.
#include "platform/window_base.h"

#include <QWidget>

class QRadioButton;
class QSpinBox;

class TFrame47 : public QWidget {
public:
    explicit TFrame47(QWidget* parent = nullptr);

    QRadioButton* RadioButton1 = nullptr;  // "profit" (option "OB" = "by_profit")
    QRadioButton* RadioButton2 = nullptr;  // "date of trade" ("by_date")
    QSpinBox* NumberBox1 = nullptr;        // points per page ("NB1"), 1 to 1000, 60
    platform::ToggleSwitch* ToggleSwitch2 = nullptr;  // "charts in SATOSHI" ("TS2")
    // The option writers store only while this is 1 (set when the page opens).
    int UpdateDB = 0;

    // The "Update" command's clamp of the points per page: 60 to 180.
    static int clampPointsPerPage(int value) { return value < 60 ? 60 : (value > 180 ? 180 : value); }
};

// The withdrawal page of the options window (frame TFrame46, hosted as Frame461).
class TFrame46 : public QWidget {
public:
    explicit TFrame46(QWidget* parent = nullptr);
    // "We use <coin> as preferred withdrawal cryptocurrency".
    QLabel* Label6 = nullptr;
};
