#pragma once
// The automated trading options window (TForm102): chart settings, the
// withdrawal page and the "Unlock withdrawals" box.
#include "platform/window_base.h"

class QCheckBox;
class QStackedWidget;
class TFrame46;
class TFrame47;

class TForm102 : public platform::WindowBase {
public:
    explicit TForm102(QWidget* parent = nullptr);

    TFrame47* Frame471 = nullptr;
    TFrame46* Frame461 = nullptr;
    // The box beside "Unlock withdrawals": checked only after the unlock
    // dialog matched; cleared at every login and log-out.
    QCheckBox* CheckBox1 = nullptr;
    QStackedWidget* pages = nullptr;

    // Brings the page named `frame` ("frame461", "frame471"; any case) to the
    // front. False for an unknown name (the page stays as it was).
    bool Select_Frame(const QString& frame);
};
