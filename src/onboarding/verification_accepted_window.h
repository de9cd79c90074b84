#pragma once
// The identity-verification acceptance notice (TForm101), shown modally when the
// service has accepted the investor's verification (Investors c33 holds
// "confirm_true").
#include "onboarding/verification_decision.h"
#include "platform/window_base.h"

class TForm101 : public platform::WindowBase {
public:
    TForm101(db::Database& database, platform::Forms& forms, QWidget* parent = nullptr);

    // "Close" (label or picture): stores the final state (nothing while the
    // connection guard fails: the notice then stays open), shows the
    // verification icons of the settings window and the hub, and closes
    // with the result OK.
    verification::DecisionStatus Confirm();
    platform::MenuEntry closeCommand;

private:
    db::Database& database_;
    platform::Forms& forms_;
};
