#pragma once
// The automated-trading notice (TForm29): automated trading was activated
// and connects after a deposit. Shown modally by the account control and by
// the login-code window (which sets Label6 first). "Continue" marks the
// product active in the investor's row and is the only way out. Its rules
// are plain functions (shell/automated_trading_notice.h).
#include "platform/window_base.h"
#include "shell/automated_trading_notice.h"

class TForm29 : public platform::WindowBase {
    Q_OBJECT
public:
    TForm29(db::Database& database, platform::Forms& forms, QWidget* parent = nullptr);

    QLabel* Label6 = nullptr;                 // the deposit split sentence
    platform::PictureLabel* Image1 = nullptr;  // "Continue" picture
    platform::ClickLabel* Label7 = nullptr;   // "Continue"

    // "Continue": unless the connection guard passes nothing happens and the
    // window stays open; otherwise c132 := sc.TR in the investor's row over
    // the "confirm_true" the notice showed, the investor's state follows, and
    // the window closes with OK. When the state has moved on meanwhile
    // (another client, the service), nothing is stored: the session's copy
    // and the product markers follow the state found, the investor reads what
    // it is (nothing when it is active already), and the window closes. A
    // store that failed says so and the window stays open.
    NoticeConfirmStatus Continue();

private:
    db::Database& database_;
    platform::Forms& forms_;
};
