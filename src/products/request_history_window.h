#pragma once
// The request history (TForm128, "Request history"): every participation of
// the investor, newest first, "done" ones included.
#include "platform/window_base.h"

class QTableWidget;
class TForm121;

class TForm128 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm128(TForm121& owner);

    QTableWidget* StringGrid1 = nullptr;  // "from", "% from deposit", "date", "state"
    platform::MenuEntry CloseEntry;       // Image17 / Label29

    void Load();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TForm121& owner_;
};
