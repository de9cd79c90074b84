#pragma once
// The partners window (TForm93): partner links by referral code and the
// swap-balance requests made from them.
#include "platform/window_base.h"

class QStackedWidget;

class TForm93 : public platform::WindowBase {
public:
    explicit TForm93(QWidget* parent = nullptr);

    QStackedWidget* CardPanel1 = nullptr;
    // "Partners", "New", "Requests for me", "My requests", "Invite friend",
    // "Send swap balance request".
    platform::MenuEntries menu;
    platform::ConnectionIcon* Image38 = nullptr;

    void EnableControls();
    void DisableControls();
    // Run after a matched code for "SB": creates the swap-balance request
    // with the selected partner. Returns whether a request was stored;
    // nothing is stored until the partner requests are built on this window.
    bool InsertRequest();

    // 1 while the deposit-distribution schema uses the window to pick
    // partners (set by the schema, cleared by the request toolbar's Close).
    int isDDRequest = 0;
    // Refills the partners grid from the investor's partner list (called
    // after a new partner request is written). The grid is built with the
    // partner requests; until then it counts the refills.
    void Start() { ++startCount; }
    int startCount = 0;
};
