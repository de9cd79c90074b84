#pragma once
// The two login cards of the main window: the captcha card (Card1) and the
// login card (Card2), with the 180-second login window. The main window
// TForm1 holds one TLoginCards in its body and lets it prepare every showing;
// the rules themselves are in shell/login_flow.h.
#include "core/program_state.h"
#include "platform/window_base.h"
#include "shell/login_flow.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QTimer;
class TForm1;
class TForm9;

class TLoginCards : public QWidget {
    Q_OBJECT
public:
    explicit TLoginCards(TForm1& main);

    // ---- Captcha card ----
    QStackedWidget* CardPanel = nullptr;
    QWidget* Card1 = nullptr;
    QWidget* Card2 = nullptr;
    QLabel* Image2 = nullptr;                     // the captcha picture
    QImage Image4;                                // its blank background
    QList<platform::ClickLabel*> DigitButtons;    // "0".."9"
    QLineEdit* Edit3 = nullptr;                   // hidden: digits typed
    QLabel* Label25 = nullptr;                    // one "*" per digit
    QLabel* Label9 = nullptr;                     // captcha counter
    QLabel* Label10 = nullptr;                    // " / 3"
    QLabel* Label3 = nullptr;                     // wait line
    platform::PictureLabel* Image9 = nullptr;     // "New captcha" icon
    platform::ClickLabel* Label14 = nullptr;      // "New captcha"

    // ---- Login card ----
    QComboBox* ComboBox2 = nullptr;               // remembered logins; its text is the login
    platform::ClickLabel* Image3 = nullptr;       // keyboard for the login
    platform::ClickLabel* Image12 = nullptr;      // remove the selected login
    QLabel* Label28 = nullptr;                    // password mask
    platform::ClickLabel* Image5 = nullptr;       // keyboard for the password
    platform::ClickLabel* Image7 = nullptr;       // clear the password
    platform::PictureLabel* Image10 = nullptr;    // "Login" icon
    platform::ClickLabel* Label15 = nullptr;      // "Login"
    QLabel* Label7 = nullptr;                     // try counter
    QLabel* Label8 = nullptr;                     // " / 3"
    QLabel* Label11 = nullptr;                    // "Please wait"
    platform::PictureLabel* Image11 = nullptr;    // "New account"
    platform::ClickLabel* Label4 = nullptr;
    platform::PictureLabel* Image6 = nullptr;     // "Forgot password"
    platform::ClickLabel* Label26 = nullptr;
    platform::PictureLabel* Image13 = nullptr;    // "Inheritance"
    platform::ClickLabel* Label27 = nullptr;

    // ---- Window ----
    platform::ClickLabel* Label12 = nullptr;      // "Connection failed": opens the connection alert
    platform::ClickLabel* Image8 = nullptr;       // exit
    QProgressBar* ProgressBar1 = nullptr;         // 0..180
    QTimer* Timer1 = nullptr;                     // the 180-second login window
    QTimer* Timer2 = nullptr;                     // captcha lockout
    QTimer* Timer5 = nullptr;                     // countdown tick

    TForm9* Form9 = nullptr;                      // the login-code window

    login::CaptchaGate Captcha;
    login::PasswordTries Tries;

    static constexpr int kLoginSeconds = 180;

    // What every showing of the main window does for the login (after its
    // own preparations): a fresh captcha card, counters reset, the login
    // commands disabled until the captcha is solved, "New account" by the
    // Info switch, the 180-second window started. Under maintenance the
    // keypad stays disabled.
    void PrepareShowing(ShowStatus status);
    // What a showing does when a window of the login flow returned to this
    // one (TForm1::ReturnToLoginWindow): the cards stay as they were left,
    // the card shown, the captcha and its counter, the tries and theirs, so
    // the third wrong password of the run still ends it; only the typed
    // password is gone. Under maintenance neither the keypad nor the login
    // commands take a click.
    void ResumeShowing(ShowStatus status);

    // Captcha card.
    void ShowCaptcha();
    void DigitClick(int digit);
    login::CaptchaGate::Check ControlCaptcha();
    void NewCaptcha();
    void Timer2Timer();

    // Login card.
    login::PasswordStatus login();
    bool NewInvestors();
    void Fill_ComboBox2();
    void InsertLoginToRegister(const QString& loginText);
    // A login typed on the keyboard (Image3) or a password (Image5).
    void LoginTyped(const QString& loginText);
    void PasswordTyped(const QString& password);
    void ClearPassword();
    void RemoveSelectedLogin();
    void NewAccount();
    void ForgotPassword();
    void Inheritance();

    // The 180-second login window.
    void StartLoginWindow();
    void StopLoginWindow();
    // Starts the 180-second window again, its bar following it (windows
    // that return to the login window); nothing else of the cards changes.
    void ResumeLoginWindow();
    void Timer1Timer();
    void Timer5Timer();

    // For the connection monitor: whether the login window runs, and the
    // visibility of the login controls by the connection state ("New
    // account" only while the registrations switch is open).
    bool LoginWindowActive() const;
    void SetLoginControlsVisible(bool ok);

    bool loginCommandsEnabled() const;
    bool keypadEnabled() const;

    // How the program ends. CloseRequest posts a close request to the main
    // window (shut-down, waiting for workers); ExitStep ends the run at once
    // (the login window expired). Tests replace both.
    std::function<void()> CloseRequest;
    std::function<void()> ExitStep;

protected:
    // While no login is remembered, a click on the empty login field opens
    // the keyboard (there is no list to open).
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setLoginCommandsEnabled(bool on);
    void setKeypadEnabled(bool on);
    void startLockout();
    void failedTry(const QString& loginText);
    void showCodeWindow();
    void requestClose();
    void exitStep();

    TForm1& main_;
    bool newInvestorsOpen_ = false;
    bool loggingIn_ = false;   // a login runs (window messages run meanwhile)
};
