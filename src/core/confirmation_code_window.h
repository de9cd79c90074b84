#pragma once
// The confirmation code window (TForm52): operations that move money or
// commit the investor run only after the code of the last code mail and the
// investor's secondary password both match, in either order of typing.
//
// Core cannot name the windows of the layers above it, so the operations
// that may wait behind the code window are registered at start-up under the
// name the opener sets in `toOpen` ("form86", "SB", "Sign", ...).
#include "platform/link.h"
#include "platform/window_base.h"

#include <QString>
#include <functional>

class ProgramState;
class TForm3;
namespace db { class Database; }
enum class CodeMailKind;
class QProgressBar;
class QTimer;
class TForm58;
class TForm71;

// ---------------------------------------------------------------- the check

// Lowercase hexadecimal SHA-512 of the lower-cased login followed by the
// password, the text taken as bytes of the configured single-byte code page:
// the stored form of every password.
QString PasswordDigest(const QString& login, const QString& password);

// What a code window says when the stored secondary password could not be
// read for its check: nothing runs.
extern const QString kSecondaryPasswordNotRead;

// What both code windows compare. All three must hold: a code was typed, it
// equals the current code exactly, and the digest of the investor's login
// (deciphered from `storedLogin`) and `password` equals `storedDigest`.
bool ConfirmationMatches(const QString& typedCode, const QString& currentCode, const QString& storedLogin,
                         const QString& password, const QString& storedDigest);

// ------------------------------------------------------ waiting operations

namespace confirmation {

// The operations a code window is opened for are declared, by name, in
// confirmation_code_window.cpp ("form86", "SB", "Sign", ...): each is a
// program-wide link "TForm52.operation(SB)" that its owner registers at
// start-up. A new opener declares its operation there.
struct Operation : platform::LinkGroup {
    using LinkGroup::LinkGroup;
    Operation() = default;
    Operation(std::function<void()> run, std::function<void()> onCancel = {}, std::function<void()> onClose = {});
    platform::Link<void()> run{this, "run"};  // after a match, once the code window has closed
    platform::OptionalLink<void()> onCancel{this, "onCancel"};  // when the investor cancels the code window
    platform::OptionalLink<void()> onClose{this, "onClose"};  // whenever the code window closes (match, cancel, time-out)
};

// Registers (or replaces) the operation named `toOpen`; false (and nothing
// registered) for a name that is not declared.
bool RegisterOperation(const QString& toOpen, const Operation& operation);
// The declared operation, or nullptr (names compare exactly).
const Operation* FindOperation(const QString& toOpen);
// Empties every registration (end of the run, tests).
void ClearOperations();

} // namespace confirmation

// --------------------------------------------------- the shared code entry

// Layout and input shared by the code window and the unlock dialog: the
// masked address, ten digit keys, the typed digits, the secondary password
// typed on the on-screen keyboard, "Cancel" and the 120-second countdown.
class CodeEntryWindow : public platform::WindowBase {
    Q_OBJECT
public:
    static constexpr int kCountdown = 120;

    // `database`: where the investor's secondary password is read at each check.
    CodeEntryWindow(const QString& componentName, ProgramState& state, db::Database& database, QWidget* parent);

    QLabel* Label2 = nullptr;                    // the masked address the code went to
    QList<platform::ClickLabel*> digitKeys;      // "0" .. "9"
    QLabel* Label8 = nullptr;                    // the digits typed so far
    platform::ClickLabel* Image1 = nullptr;      // empties Label8
    platform::ClickLabel* Image3 = nullptr;      // types the secondary password
    platform::ClickLabel* Image4 = nullptr;      // forgets the typed password
    QLabel* Label6 = nullptr;                    // "*..*..*" while a password is held
    platform::ClickLabel* Label29 = nullptr;     // "Cancel"
    platform::PictureLabel* Image17 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;                    // the 1-second countdown

    // The secondary password as typed (emptied at every showing and closing).
    QString psw;
    // The window may close (false while it waits for input).
    bool ClosePriznak = false;

    ProgramState& programState() const { return state_; }
    // The on-screen keyboard used for the password (default: the program's).
    void setKeyboard(TForm71* keyboard) { keyboard_ = keyboard; }

    // Input as the keys give it.
    void pressDigit(int digit);     // appends the digit and runs Control
    void Image1Click();             // empties the typed digits
    void Image3Click();             // keyboard (masked) -> psw, then Control
    void Image4Click();             // forgets the password
    void setPassword(const QString& password);  // as Image3 does with a typed text, then Control
    void Cancel();
    // One countdown tick (Timer1); at 0 the window ends by time-out.
    void Timer1Timer();

    // The check of the current input against the current code and the
    // secondary password stored now: once a code that matches and a password
    // are typed, the investor's row is read (the password may have been
    // changed by another client of the investor since the log-in); a read
    // that fails refuses (NotRead), never matches.
    enum class Check { NoMatch, Match, NotRead };
    Check check() const;
    bool Matches() const { return check() == Check::Match; }
    // Runs the check and, after a match, the rest of the window's algorithm.
    virtual bool Control() = 0;

    // The investor's session ended (a log-out), the window shown or not: the
    // countdown stops, the typed code and password are dropped, and the
    // window counts as ended, so that nothing it would have run after a
    // match, a cancel, a close or a time-out runs any more (the code window
    // forgets its operation, the unlock dialog its opener). It may close.
    void forgetSession() override;

protected:
    virtual void cancelled() = 0;
    virtual void timedOut() = 0;
    // Shows the countdown at 120 and starts it.
    void startCountdown();
    void clearInput();
    void closeNow();
    // Says that the secondary password could not be checked (Check::NotRead).
    static void notRead();
    ProgramState& state_;
    db::Database& database_;

private:
    TForm71* keyboard() const;
    TForm71* keyboard_ = nullptr;
};

// ----------------------------------------------------- the code window

class TForm52 : public CodeEntryWindow {
    Q_OBJECT
public:
    TForm52(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    // On the program's database manager.
    explicit TForm52(ProgramState& state, QWidget* parent = nullptr);

    // The operation to run after a match, set by the opener before showing.
    QString toOpen;

    bool Control() override;
    void forgetSession() override;
    // What its showing does: nothing typed, the countdown from its start
    // (also for a new code sent while it shows).
    void waitAnew();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void cancelled() override;
    void timedOut() override;
};

// What every opener does once its own checks passed, on the window thread:
// shows the masked address of the investor, sends the code mail under the
// busy window, names the waiting operation and shows the code window (one
// shown already waits anew for the code just sent), un-minimised, raised and
// active.
void OpenCodeWindow(TForm52* window, const QString& toOpen, const std::function<void()>& sendCodeMail,
                    TForm58* busy = nullptr);

// The sending step an opener passes: the code mail of `kind` to the logged-in
// investor through `sender`, with the sending account of the current
// settings; the new code goes into Code2 before anything is sent. A failure
// of the sending is ignored (the code is set all the same).
std::function<void()> CodeMailFor(ProgramState& state, TForm3& sender, CodeMailKind kind);
