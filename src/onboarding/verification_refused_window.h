#pragma once
// The identity-verification rejection notice (TForm39), shown modally when the
// service has refused the investor's verification (Investors c33 holds
// "confirm_false").
#include "onboarding/verification_notice_window.h"

class TForm39 : public VerificationNoticeWindow {
public:
    TForm39(db::Database& database, platform::Forms& forms, QWidget* parent = nullptr);
};
