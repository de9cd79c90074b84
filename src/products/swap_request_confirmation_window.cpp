/*
 * Asks the investor to tick his agreement to a swap-balance request, then passes on to the code
 * window. The tick box governs the Continue entry, and OK hands the code window the "SB2" tag with
 * the linked forms and mail sender. RequestConfirm does the write with the toolbar's database and
 * program state, for the request held by this window, so `request` must be set before it runs.
 */
#include "products/swap_request_confirmation_window.h"
#include "platform/named_waits.h"

#include "platform/seams.h"

#include "core/confirmation_code_window.h"
#include "core/program_state.h"
#include "products/dialog_parts.h"
#include "products/swap_balance_toolbar_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QShowEvent>

TForm111::TForm111(QWidget* parent) : platform::WindowBase(QStringLiteral("Form111"), parent) {
    setClientSize(480, 200);
    auto* column = new QVBoxLayout(body());
    Label1 = new platform::ClickLabel(QStringLiteral("Label1"), QStringLiteral("I agree and confirm swap balance request"), body());
    const parts::ConfirmationBody confirmation = parts::addConfirmationBody(
        this, column, Label1, {}, QStringLiteral("Swap balance confirmation window #F111"), [this] { OK(); });
    CheckBox1 = confirmation.box;
    ContinueEntry = confirmation.continueEntry;
    CancelEntry = confirmation.cancelEntry;
    ContinueEntry.setEnabled(false);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { ContinueEntry.setEnabled(on); });
    connect(Label1, &platform::ClickLabel::clicked, this, [this] { CheckBox1->toggle(); });
}

// A spontaneous show, such as a restore by the window system, keeps the tick and position; a show
// by the program demands a fresh agreement.
void TForm111::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Swap balance confirmation window #F111 opened"));
    CheckBox1->setChecked(false);
    ContinueEntry.setEnabled(false);
    centreOnScreen();
}

void TForm111::OK() {
    // Checked again here, so the agreement does not rest on the Continue entry's enabled state
    // alone.
    if (!CheckBox1->isChecked()) return;
    OpenCodeWindow(Form52, QStringLiteral("SB2"), sendCodeMail, Form58);
}

sbreq::Status TForm111::RequestConfirm() {
    if (!Form109) return sbreq::Status::Changed;
    db::Database& database = Form109->database();
    if (database.CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection problem. The request was not confirmed"));
        return sbreq::Status::NoConnection;
    }
    ProgramState& state = Form109->programState();
    sbreq::Status s = sbreq::Status::Changed;
    try {
        s = sbreq::RequestConfirm(database.CON_4, state.DB.SBRequests, request.id, state.Investor.snapshot()->login);
    } catch (const db::DbError& e) {
        platform::ShowError(db::WriteFailureText(e, QStringLiteral("Database error. The request was not confirmed")));
        // A database error is reported as NoConnection too; as with a failed check, the window
        // stays open and the toolbar is not refreshed.
        return sbreq::Status::NoConnection;
    }
    // The toolbar is refreshed for Changed as well as Stored, before the message, so the panel
    // behind it already shows the request as it stands.
    Form109->Timer1Timer();
    close();
    platform::RunEvents();
    if (s == sbreq::Status::Stored) platform::ShowInfo(QStringLiteral("Request accepted"));
    else platform::ShowInfo(QStringLiteral("The request has changed meanwhile. Nothing was confirmed"));
    return s;
}
