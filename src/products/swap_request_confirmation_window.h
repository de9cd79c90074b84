#pragma once
// The swap-balance request confirmation window (TForm111).
#include "platform/window_base.h"

class TForm111 : public platform::WindowBase {
public:
    explicit TForm111(QWidget* parent = nullptr);
    // Run after a matched code for "SB2": marks the current request "for_confirm".
    // Returns whether the request was stored; nothing is stored until the
    // swap-balance requests are built on this window.
    bool RequestConfirm() { return false; }
};
