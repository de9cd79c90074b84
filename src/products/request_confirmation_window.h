#pragma once
// A participant's irrevocable confirmation of a deposit-distribution request
// (TForm125, "Request confirmation").
#include "platform/window_base.h"
#include "products/dd_requests.h"

class QCheckBox;
class TForm121;

class TForm125 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm125(TForm121& owner);

    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label1 = nullptr;  // the statement
    platform::MenuEntry ContinueEntry;  // Image16 / Label28
    platform::MenuEntry CancelEntry;    // Image17 / Label29
    // The request "Confirm request" opened the window for (set before it
    // shows): Continue confirms the investor's share in this one, whatever
    // the toolbar's refresh reads meanwhile.
    dd::RRequest request;

    dd::Status Confirm();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TForm121& owner_;
};
