/*
 * Holds the callbacks through which the dialog reaches its opener's box and timers, and takes the
 * dialog from opening to a match, a cancel or a timeout. The mark in Priznak picks the box for the
 * whole run. Showing the dialog unchecks that box, and only a match with GeneralUnlock set checks
 * it again. Each of the three endings restarts the timers, since the opener stopped them
 * beforehand.
 */
#include "core/unlock_window.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/database.h"
#include "core/program_state.h"
#include "platform/link.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

namespace unlock {

namespace {
// The openers' boxes ("77" free trading, "102" automated-trading options)
// and the free-trading timers' restart, checked with the program.
struct Registry : platform::LinkGroup {
    Registry() : LinkGroup("unlock") {}
    platform::LinkTable<void(bool)> boxes{this, "box", {"77", "102"}};
    platform::Link<void()> restart{this, "timersRestart"};
};
Registry unlockRegistry;   // window thread only
Registry& registry() { return unlockRegistry; }
} // namespace

void RegisterBox(const QString& priznak, std::function<void(bool checked)> setChecked) {
    registry().boxes[priznak] = std::move(setChecked);
}

void SetTimersRestart(std::function<void()> restart) { registry().restart = std::move(restart); }

bool HasBox(const QString& priznak) { return registry().boxes.has(priznak); }
bool HasTimersRestart() { return static_cast<bool>(registry().restart); }

void Clear() {
    registry().boxes.clear();
    registry().restart = nullptr;
}

} // namespace unlock

TForm45::TForm45(ProgramState& state, db::Database& database, QWidget* parent)
    : CodeEntryWindow(QStringLiteral("Form45"), state, database, parent) {}

TForm45::TForm45(ProgramState& state, QWidget* parent) : TForm45(state, db::Database::instance(), parent) {}

void TForm45::setOpenerBox(bool checked) const {
    // A mark without a callback is passed over silently, so the dialog also runs when no box is
    // registered.
    if (const auto box = unlock::registry().boxes.value(Priznak)) box(checked);
}

void TForm45::restartTimers() {
    if (unlock::registry().restart) unlock::registry().restart();
}

bool TForm45::Control() {
    if (ClosePriznak) return false;   // the dialog already ended
    // Unchecked before the check, so both failing results return with the box already off.
    setOpenerBox(false);
    switch (check()) {
    case Check::NoMatch: return false;
    case Check::NotRead: notRead(); return false;
    case Check::Match: break;
    }
    closeNow();
    restartTimers();
    if (GeneralUnlock) setOpenerBox(true);
    return true;
}

void TForm45::forgetSession() {
    CodeEntryWindow::forgetSession();
    Priznak.clear();   // the opener's box is not set any more
    GeneralUnlock = false;
}

void TForm45::showEvent(QShowEvent* e) {
    CodeEntryWindow::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore after minimising; going
    // on would wipe a half-typed entry and restart the countdown.
    if (e->spontaneous()) return;
    // Without this reset a dialog shown again after an ending would have Control() return false at
    // once.
    ClosePriznak = false;
    setOpenerBox(false);
    clearInput();
    startCountdown();
}

void TForm45::closeEvent(QCloseEvent* e) {
    CodeEntryWindow::closeEvent(e);
    // The base may refuse the close; the countdown and the typed password then stay as they are.
    if (!e->isAccepted()) return;
    Timer1->stop();
    psw.clear();
    Label6->clear();
}

void TForm45::cancelled() {
    setOpenerBox(false);
    restartTimers();
    closeNow();
}

// Leaves the box alone: showEvent() unchecked it and no match has followed.
void TForm45::timedOut() {
    restartTimers();
    closeNow();
}

void OpenUnlockDialog(TForm45* dialog, const QString& priznak, const std::function<void()>& sendCodeMail) {
    if (!dialog) return;
    // Must precede show(), whose showEvent() unchecks the box found under this mark: with "77",
    // the free-trading one.
    dialog->Priznak = priznak;
    dialog->Label2->setText(CodeMail(Decipher(dialog->programState().Investor.snapshot()->Mail)));
    dialog->GeneralUnlock = true;
    dialog->show();
    // Lets the dialog paint before the mail is sent, which may take a while.
    platform::RunEvents();
    if (sendCodeMail) sendCodeMail();
}
