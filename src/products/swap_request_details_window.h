#pragma once
// The swap-balance request details (TForm110, "Swap balance request
// details"), filled by the swap-balance toolbar's refresh. While it shows it
// keeps the request it was opened for: the refresh reads that one again by
// its id, and a request gone empties it and says so.
#include "platform/window_base.h"

class TForm110 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm110(QWidget* parent = nullptr);

    QLabel* Label6 = nullptr;   // request from
    QLabel* Label7 = nullptr;   // request to
    QLabel* Label8 = nullptr;   // date
    QLabel* Label9 = nullptr;   // time
    QLabel* Label10 = nullptr;  // state
    QLabel* note = nullptr;     // why nothing is shown (hidden otherwise)
    QString requestId;          // the request it shows
    platform::MenuEntry CloseEntry;  // Image17 / Label29
};
