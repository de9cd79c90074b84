#pragma once
// The automated-trading notice (TForm29): automated trading was activated
// and connects after a deposit. Shown modally by the account control and by
// the login-code window (which sets Label6 first). "Continue" marks the
// product active in the investor's row and is the only way out.
#include "platform/window_base.h"

namespace db { class Database; }

// What "Continue" did.
enum class NoticeConfirmStatus { Stored, NoConnection, NoRow, Failed };

class TForm29 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm29(db::Database& database, QWidget* parent = nullptr);

    QLabel* Label6 = nullptr;                 // the deposit split sentence
    platform::PictureLabel* Image1 = nullptr;  // "Continue" picture
    platform::ClickLabel* Label7 = nullptr;   // "Continue"

    // "Continue": unless the connection guard passes nothing happens and the
    // window stays open; otherwise c132 := sc.TR in the investor's row, the
    // investor's state follows, and the window closes with OK.
    NoticeConfirmStatus Continue();

private:
    db::Database& database_;
};
