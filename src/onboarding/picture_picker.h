#pragma once
// The picture picker of the verification pages: the file dialog, the size
// test, the hourglass while storing and the tick only for a stored picture.
#include "onboarding/identity_checks.h"
#include "platform/window_base.h"

class ProgramState;
class QLineEdit;

struct PicturePicker {
    db::Database& database;
    ProgramState& state;
    QLineEdit* field;
    platform::ClickLabel* hourglass;
    platform::ClickLabel* tick;
    const platform::MenuEntry& open;
    QString column;
    bool blankBeforeUnit;  // "< 1 MB" (ID pictures) or "< 1MB" (statement)
    bool chosen = false;   // a file was chosen (the dialog was not cancelled)
    QString stateNow = {}; // the verification state as stored, when the store said StateMoved

    // Runs the picker; the chosen path stays in the field whatever happens.
    // StateMoved shows nothing: the page answers it (VerificationPage::stateMovedOn).
    identity::PictureStore run();
    static QString FailureMessage(identity::PictureStore status);
};
