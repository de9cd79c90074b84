#pragma once
// The provision dialog (TForm123, "Provision"): a partner's share in percent
// of the incoming deposit, 0.01 to 100, opened at 0.01 every time.
#include "platform/window_base.h"

class QDoubleSpinBox;
class TForm121;

class TForm123 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm123(TForm121& owner);

    QDoubleSpinBox* NumberBox1 = nullptr;
    platform::MenuEntry ContinueEntry;  // Image16 / Label28
    platform::MenuEntry CancelEntry;    // Image17 / Label29

    void Continue();
    void Cancel();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TForm121& owner_;
};
