#pragma once
// The password recovery chain, four small windows each created on demand by
// the one before (owned by the main window), shown non-modally while the
// main window is hidden, and disposed of when they end:
//   TForm14 login and e-mail address, TForm15 secondary password,
//   TForm16 security question and answer, TForm17 new primary password.
// "Cancel" on any of them, and the end of TForm17, return to the login
// window (recovery::ReturnToLogin). The rules are in shell/password_recovery.h.
#include "platform/window_base.h"
#include "shell/password_recovery.h"

#include <QPointer>
#include <functional>

class ProgramState;
class QLineEdit;
class QVBoxLayout;
namespace workers {
class WindowRead;
}

namespace recovery {

// What the chain works with: the program state (table names), the database,
// the record carried from step to step and the on-screen keyboard.
struct ChainEnv {
    ProgramState* state = nullptr;
    db::Database* database = nullptr;
    RRecoveryPassword* record = nullptr;
    // Shows the keyboard modally (masked when `isPasswd`) and returns its text.
    std::function<QString(bool isPasswd)> keyboard;
    // The program's: its state and database, the main window's record (or a
    // record of the chain's own when there is no main window), TForm71.
    static ChainEnv current();
    QString investorsTable() const;
};

// The window of the chain now shown (null when none).
QWidget* CurrentChainWindow();

// "Forgot password": a new TForm14 with an empty login and "@" as address.
bool OpenPasswordRecovery(const ChainEnv& env = ChainEnv::current());

} // namespace recovery

// Common frame of the four windows: title, caption labels, "Cancel".
class RecoveryWindowBase : public platform::WindowBase {
    Q_OBJECT
public:
    RecoveryWindowBase(const QString& componentName, const QString& title, recovery::ChainEnv env,
                       QWidget* parent);

    platform::PictureLabel* Image17 = nullptr;  // cancel picture
    platform::ClickLabel* Label29 = nullptr;  // "Cancel"
    QLabel* TitleLabel = nullptr;

    // "Cancel": logs the window's cancel sentence, returns to the login
    // window and disposes of this window.
    void Cancel();

protected:
    // A password-like field: disabled (filled from the keyboard), with a
    // keyboard icon and a clear icon.
    QLineEdit* addKeyboardField(const QString& caption, const QString& editName, const QString& keyName,
                                const QString& clearName, bool masked);
    // Ends this window and shows `next` (already created) as the current one.
    void advanceTo(RecoveryWindowBase* next);
    // Ends this window without a successor.
    void finish();
    // The bottom row: an optional "Continue" entry and "Cancel".
    void addCommands(const QString& continueImage, const QString& continueLabel, platform::PictureLabel** image,
                     platform::ClickLabel** label);
    // The connection guard.
    bool guard() const;

    recovery::ChainEnv env_;
    QString cancelLog_;
    QVBoxLayout* column_ = nullptr;
};

class TForm14 : public RecoveryWindowBase {
    Q_OBJECT
public:
    explicit TForm14(recovery::ChainEnv env, QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;  // login (keyboard only)
    QLineEdit* Edit2 = nullptr;  // e-mail, editable, pre-set "@"
    platform::ClickLabel* Image1 = nullptr;
    platform::ClickLabel* Image2 = nullptr;

    int pocet = 0;
    QString c1, c5;  // of the row found, as stored

    void FormShow();
    // The keyboard's login: looks it up, then enables the address field.
    void Image3Click();
    void ApplyLogin(const QString& typed);
    void Image4Click();  // clears the login
    void ControlLoginMail();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    recovery::LoginLookup lookup_;
};

class TForm15 : public RecoveryWindowBase {
    Q_OBJECT
public:
    explicit TForm15(recovery::ChainEnv env, QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;  // secondary password
    void FormShow();
    // Each change of the field: starts the read of the stored password.
    void ControlSecondaryPassword();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The answer of the newest read: decides while the field holds `typed`.
    void decideSecondaryPassword(const recovery::CredentialsRead& read, const QString& typed);
    workers::WindowRead* checkRead_ = nullptr;
};

class TForm16 : public RecoveryWindowBase {
    Q_OBJECT
public:
    explicit TForm16(recovery::ChainEnv env, QWidget* parent = nullptr);
    QLabel* Label2 = nullptr;    // the question
    QLineEdit* Edit1 = nullptr;  // answer
    QLabel* WrongLabel = nullptr;  // shown after a wrong answer
    // Every showing: starts the read of the question.
    void FormShow();
    // Each change of the field: starts the read of the stored answer.
    void ControlAnswer();
    // Whether an answer can still match (only the first one after showing).
    bool AcceptsAnswer() const { return answerKept_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showQuestion(const recovery::CredentialsRead& read);
    // The answer of the newest read: decides while the field holds `typed`.
    void decideAnswer(const recovery::CredentialsRead& read, const QString& typed);
    bool answerKept_ = false;  // the question shown: the first answer compared decides
    workers::WindowRead* questionRead_ = nullptr;
    workers::WindowRead* checkRead_ = nullptr;
};

class TForm17 : public RecoveryWindowBase {
    Q_OBJECT
public:
    explicit TForm17(recovery::ChainEnv env, QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;  // new password
    QLineEdit* Edit2 = nullptr;  // retype
    platform::PictureLabel* Image5 = nullptr;
    platform::ClickLabel* Label3 = nullptr;  // "Continue"
    void FormShow();
    // "Continue": checks, stores and returns to the login window on success.
    recovery::StoreStatus Continue();

protected:
    void showEvent(QShowEvent* e) override;
};
