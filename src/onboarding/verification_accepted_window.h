#pragma once
// The identity-verification acceptance notice (TForm101), shown modally when the
// service has accepted the investor's verification (Investors c33 holds
// "confirm_true").
#include "onboarding/verification_notice_window.h"

class TForm101 : public VerificationNoticeWindow {
public:
    TForm101(db::Database& database, platform::Forms& forms, QWidget* parent = nullptr);
};
