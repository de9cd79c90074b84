#pragma once
// The fee-steps pop-up "Quillmont fee calculation" (TForm99), shared by the
// four withdrawal windows: thirteen lines explaining how the last amount
// change of any of them computed the service fee, and "Close".
#include "funds/withdrawal_fee.h"
#include "platform/window_base.h"

#include <array>

class TForm99 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm99(QWidget* parent = nullptr);

    // Label1 .. Label13, top to bottom (index 0 is Label1).
    std::array<QLabel*, 13> lines{};
    platform::MenuEntry closeEntry;  // Image1 / Label14 "Close"

    // Writes lines 1 to 12 (line 13 never changes).
    void setSteps(const withdrawal::FeeStepLines& steps);
    QString line(int number) const;  // 1..13
};
