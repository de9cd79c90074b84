#pragma once
// The referral program window (TForm69): the monthly fee after the referral
// discount, the service's share, the two discounts, the referring investor
// and the invited investors. It writes nothing.
#include "platform/link.h"
#include "analytics/option_page_parts.h"
#include "core/numeric.h"
#include "platform/window_base.h"

#include <functional>

class QPlainTextEdit;

class TForm69 : public platform::WindowBase {
public:
    explicit TForm69(QWidget* parent = nullptr);
    TForm69(ProgramState& state, db::Database& database, QWidget* parent = nullptr);

    QLabel* fee = nullptr;         // "Monthly Fee :" value
    QLabel* share = nullptr;       // "Final Share :" value
    QLabel* referred = nullptr;    // "New investor referal discount :" value
    QLabel* inviting = nullptr;    // "New investors inviting discount :" value
    QLabel* myReferal = nullptr;   // "My referal : " line
    QPlainTextEdit* invited = nullptr;   // "List of invited investors"
    platform::MenuEntry closeCommand;

    // TForm6.Discount and TForm6.InvitingDiscount (set by the registration).
    platform::Link<Decimal(const QString&)> discount{this, "discount"};
    platform::Link<Decimal(const QString&)> invitingDiscount{this, "invitingDiscount"};

    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    atopt::PageContext ctx_;
};
