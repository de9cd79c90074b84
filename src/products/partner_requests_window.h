#pragma once
// The partner-requests window (TForm138): requests addressed to the investor
// ("Accept", "Reject") or made by the investor ("Delete").
#include "platform/window_base.h"

class QRadioButton;

class TForm138 : public platform::WindowBase {
public:
    explicit TForm138(QWidget* parent = nullptr);

    platform::MenuEntry remove;  // Image3 / Label8 "Delete"
    platform::MenuEntry accept;  // Image2 / Label5 "Accept"
    platform::MenuEntry reject;  // Image1 / Label13 "Reject"
    QLabel* Label1 = nullptr;    // list heading
    QRadioButton* RadioButton1 = nullptr;  // requests for me
    QRadioButton* RadioButton2 = nullptr;  // my requests

    // The requests addressed to the investor: "Delete" hidden, "Accept" and
    // "Reject" shown, heading "Request from", RadioButton1 checked.
    void PrepareRequestsForMe();
};
