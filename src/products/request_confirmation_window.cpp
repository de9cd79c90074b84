/*
 * Takes a participant's confirmation of one request: the statement must be ticked before anything
 * is written through the owner's store. The request field has to be set before the window shows,
 * because Confirm passes it on as it stands. After a write attempt that raises no database error,
 * the owner refreshes and the window closes.
 */
#include "products/request_confirmation_window.h"
#include "platform/named_waits.h"

#include "platform/seams.h"

#include "products/deposit_distribution_toolbar_window.h"
#include "products/dialog_parts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QShowEvent>

TForm125::TForm125(TForm121& owner) : platform::WindowBase(QStringLiteral("Form125"), &owner), owner_(owner) {
    setWindowTitle(QStringLiteral("Request confirmation"));
    setClientSize(520, 220);
    auto* column = new QVBoxLayout(body());
    parts::addTitle(body(), column, QStringLiteral("Title"), QStringLiteral("Request confirmation"));
    Label1 = new QLabel(QStringLiteral(" I agree that this confirmation is irrevocable and the only way to cancel it is to cancel the "
                                       "entire transaction. But the last confirmation starts the whole transaction"),
                        body());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    const parts::ConfirmationBody confirmation = parts::addConfirmationBody(
        this, column, Label1, Qt::AlignTop, QStringLiteral("Request confirmation window #F125"), [this] { Confirm(); });
    CheckBox1 = confirmation.box;
    ContinueEntry = confirmation.continueEntry;
    CancelEntry = confirmation.cancelEntry;
}

void TForm125::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and must not clear a tick already made.
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Request confirmation window #F125 opened"));
    CheckBox1->setChecked(false);
    centreOnScreen();
}

// Changed is also returned for a missing tick, when nothing was written and the window stays open.
dd::Status TForm125::Confirm() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (owner_.database().CheckConnection() != 1) return dd::Status::NoConnection;
    if (!CheckBox1->isChecked()) {
        platform::ShowInfo(QStringLiteral("Please confirm statement"));
        return dd::Status::Changed;
    }
    dd::Status s = dd::Status::Changed;
    try {
        s = owner_.Store().Confirm(owner_.database().CON_4, request);
    } catch (const db::DbError& e) {
        // A database error skips the refresh and the close, so the window keeps its tick and
        // Continue can be chosen again.
        platform::ShowError(db::WriteFailureText(e, QStringLiteral("Database error. The request was not confirmed")));
        return dd::Status::NoConnection;
    }
    // Runs whether or not the confirmation was stored, since a changed request also needs reading
    // again.
    owner_.Timer1Timer();
    if (s == dd::Status::Stored) platform::ShowInfo(QStringLiteral("Request accepted"));
    else platform::ShowInfo(QStringLiteral("The request has changed meanwhile. Nothing was confirmed"));
    close();
    return s;
}
