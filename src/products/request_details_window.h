#pragma once
// The deposit-distribution request details (TForm124, "Deposit distribution
// request details"): requester, date, time, state, expected deposit and the
// participants, filled by every refresh pass of the toolbar. The toolbar's
// timer is off while it is open.
#include "platform/window_base.h"
#include "products/dd_requests.h"

class QTableWidget;
class TForm121;

class TForm124 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm124(TForm121& owner);

    QLabel* Label7 = nullptr;   // request from
    QLabel* Label8 = nullptr;   // date
    QLabel* Label9 = nullptr;   // time
    QLabel* Label10 = nullptr;  // state
    QLabel* Label11 = nullptr;  // expected deposit
    QTableWidget* StringGrid1 = nullptr;
    platform::MenuEntry CloseEntry;  // Image17 / Label29

    // The labels and grid from a refresh pass.
    void Fill(const dd::LoadedRequest& loaded);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    TForm121& owner_;
};
