#pragma once
// The login-code window (TForm9): after a successful password check the
// investor clicks the digits of the code mailed to them. When the digits
// equal the code, the window records where the login came from, writes the
// login into the investor's row and into Activity (workers 35 and 34), shows
// the notices the service left, mails the successful-login notice and opens
// the product hub. Without the code within 120 seconds the program closes.
#include "core/ip_details.h"
#include "core/program_state.h"
#include "platform/window_base.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QProgressBar;
class QTimer;
class TForm3;
namespace db { class Database; }
namespace workers { class Worker; }

class TForm9 : public platform::WindowBase {
    Q_OBJECT
public:
    TForm9(ProgramState& state, db::Database& database, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;  // "We send confirmation e-mail on"
    QLabel* Label2 = nullptr;  // the masked address
    QLabel* Label3 = nullptr;  // "Please, write code from e-mail"
    QLabel* Label4 = nullptr;  // "Time to automated close of application"
    QLabel* Label5 = nullptr;  // spam hint naming the sender address
    QLabel* Label6 = nullptr;  // "do not reply on this email"
    QLabel* Label8 = nullptr;  // the digits typed so far
    // The digit buttons "0" to "9" (Label7, Label13, Label17..Label24).
    QList<platform::ClickLabel*> DigitButtons;
    platform::ClickLabel* Image1 = nullptr;   // clears Label8
    platform::PictureLabel* Image17 = nullptr;  // "Cancel" picture
    platform::ClickLabel* Label29 = nullptr;  // "Cancel"
    QProgressBar* ProgressBar1 = nullptr;     // 0..120
    QTimer* Timer1 = nullptr;                 // countdown tick, 1000 ms

    static constexpr int kSeconds = 120;

    // The spam hint for the service's sender address (the sending account).
    static QString SpamHintText(const QString& senderAddress);
    // Showing: names the sender in the spam hint, enables the commands and
    // digits, fills the bar, starts Timer1.
    void FormShow();
    // A digit button: appends the digit, then Control().
    void Label7Click(int digit);
    void Image1Click();
    // "Cancel": back to the login window.
    void Cancel();
    void Timer1Timer();

    enum class CodeStatus {
        NoMatch,       // nothing typed, or not (yet) the code: nothing happens
        NoConnection,  // the connection guard failed: nothing happens
        Entered,       // the code matched: the login went on to the hub
    };
    CodeStatus Control();

    // The geolocation look-up into the investor's login-location fields.
    geo::Status IPDetails();
    // Start workers 35 and 34 (when the run flag is set); true when started.
    bool UpdateUser();
    bool UpdateUserActivity();
    // The successful-login notice mail; failures are swallowed.
    void Confirmation_Mail();

    // ---- Set by the login window (and by tests) ----
    // Ends the program (countdown ran out).
    std::function<void()> CloseProgram;
    // Shows the login window again and re-enables its 180-second timer.
    std::function<void()> ReturnToLogin;
    // Opens the hub (default: ShowProcedure := 1 on the program's hub, shown).
    std::function<void()> OpenHub;
    // Starts a worker (default: workers::Worker::Launch).
    std::function<bool(workers::Worker*)> LaunchWorker;
    // Mail sender (default: the program's sender).
    TForm3* Mailer = nullptr;
    // Geolocation request (default: the configuration's, read at each use).
    std::optional<geo::Request> Geolocation;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void setDigitsEnabled(bool on);
    void setCancelEnabled(bool on);
    void openHub();

    ProgramState& S;
    db::Database& Db;
};
