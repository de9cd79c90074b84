#pragma once
// The partner's confirmation of a swap-balance request (TForm111): Continue
// only while the statement is ticked, then the code window ("SB2"); after the
// code matched, RequestConfirm moves the request it was opened for to
// "for_confirm".
#include "platform/link.h"
#include "core/busy_window.h"
#include "core/confirmation_code_window.h"
#include "platform/window_base.h"
#include "products/partners_window.h"
#include "products/partner_request_store.h"
#include "products/swap_balance_toolbar_window.h"

#include <QPointer>
#include <functional>

class QCheckBox;

class TForm111 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm111(QWidget* parent = nullptr);

    QCheckBox* CheckBox1 = nullptr;
    platform::ClickLabel* Label1 = nullptr;  // the statement (toggles the box)
    platform::MenuEntry ContinueEntry;       // Image16 / Label28
    platform::MenuEntry CancelEntry;         // Image17 / Label29

    // Set at registration (tests set their own).
    platform::Link<QPointer<TForm109>> Form109{this, "Form109"};
    platform::Link<QPointer<TForm52>> Form52{this, "Form52"};
    platform::Link<QPointer<TForm58>> Form58{this, "Form58"};
    platform::Link<void()> sendCodeMail{this, "sendCodeMail"};  // the "SB2" code mail

    // The request "Confirm request" opened the agreement for (set before it
    // shows): the code confirms this one, whatever the toolbar reads meanwhile.
    sbreq::RRequest request;

    void OK();
    // Run after a matched code for "SB2".
    sbreq::Status RequestConfirm();

protected:
    void showEvent(QShowEvent* e) override;
};
