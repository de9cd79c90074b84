/*
 * Takes the mailed login code by digit clicks and, once it matches, carries the login on to the
 * hub. Label7Click appends a digit and runs Control, which compares the text with the code in the
 * shared ProgramState; on a match it looks up the location, starts two workers, shows the notices,
 * mails the login notice and opens the hub. ProgressBar1 is both display and countdown: Timer1
 * lowers it once a second and the program ends at zero. The close predicate refuses while Timer1
 * runs, so each way out stops the timer before calling close().
 */
#include "shell/login_code_window.h"
#include "platform/named_waits.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/database.h"
#include "core/mail.h"
#include "core/server_clock.h"
#include "core/worker.h"
#include "platform/seams.h"
#include "platform/tray.h"
#include "shell/login_flow.h"
#include "shell/product_hub_window.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The colour value 5987327 (red in the low byte).
const char* kCodeHintStyle = "color: #ff5b5b;";
// Indexed by the digit: entry 0 is the object name of the button for 0, entry 1 that of the button
// for 1.
const char* const kCodeDigitNames[10] = {"Label7",  "Label13", "Label17", "Label18", "Label19",
                                     "Label20", "Label21", "Label22", "Label23", "Label24"};

QLabel* codeCaption(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    return l;
}
} // namespace

TForm9::TForm9(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form9"), parent), S(state), Db(database) {
    using platform::ClickLabel;
    setClientSize(641, 300);
    body()->setStyleSheet(QStringLiteral("background-color: black; color: white;"));
    setOpeningLog(QStringLiteral("Login code window opened"));
    auto* column = new QVBoxLayout(body());

    Label1 = codeCaption(body(), QStringLiteral("Label1"), QStringLiteral("We send confirmation e-mail on"));
    Label2 = codeCaption(body(), QStringLiteral("Label2"), QString());
    Label3 = codeCaption(body(), QStringLiteral("Label3"), QStringLiteral("Please, write code from e-mail"));
    column->addWidget(Label1);
    column->addWidget(Label2);
    column->addWidget(Label3);

    auto* entry = new QHBoxLayout;
    Label8 = codeCaption(body(), QStringLiteral("Label8"), QString());
    Label8->setStyleSheet(QStringLiteral("font-size: 16pt;"));
    Image1 = platform::makePicture(QStringLiteral("Image1"), QString::fromLatin1(platform::symbol::kBackspace), body(),
                                   QStringLiteral("Clear"));
    entry->addStretch();
    entry->addWidget(Label8);
    entry->addWidget(Image1);
    entry->addStretch();
    column->addLayout(entry);

    auto* digits = new QHBoxLayout;
    digits->addStretch();
    for (int d = 0; d < 10; ++d) {
        auto* key = new ClickLabel(QString::fromLatin1(kCodeDigitNames[d]), QString::number(d), body(), ClickLabel::Hover::Key);
        key->setAlignment(Qt::AlignCenter);
        key->setMinimumWidth(28);
        // d is captured by value, so each button keeps its own digit after the loop has moved on.
        connect(key, &ClickLabel::clicked, this, [this, d] { Label7Click(d); });
        DigitButtons << key;
        digits->addWidget(key);
    }
    digits->addStretch();
    column->addLayout(digits);

    Label4 = codeCaption(body(), QStringLiteral("Label4"), QStringLiteral("Time to automated close of application"));
    column->addWidget(Label4);
    ProgressBar1 = new QProgressBar(body());
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, kSeconds);
    ProgressBar1->setValue(kSeconds);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(8);
    setDraggable(ProgressBar1);
    column->addWidget(ProgressBar1);

    Label5 = codeCaption(body(), QStringLiteral("Label5"), SpamHintText(QString()));
    Label6 = codeCaption(body(), QStringLiteral("Label6"), QStringLiteral("do not reply on this email"));
    column->addWidget(Label5);
    column->addWidget(Label6);

    auto* bottom = new QHBoxLayout;
    const platform::MenuEntry cancel =
        platform::makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label29"), QStringLiteral("Cancel"));
    Image17 = cancel.image;
    Label29 = cancel.caption;
    bottom->addStretch();
    bottom->addWidget(Image17);
    bottom->addWidget(Label29);
    column->addLayout(bottom);

    connect(Image1, &ClickLabel::clicked, this, &TForm9::Image1Click);
    connect(Label29, &ClickLabel::clicked, this, &TForm9::Cancel);

    // Set up here but started in FormShow, so the 120 seconds begin when the window is shown.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm9::Timer1Timer);
    // The window closes only through its own commands.
    setClosePredicate([this] { return !Timer1->isActive(); });
}

void TForm9::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restoring a minimised window also sends a show event; running FormShow for it would refill
    // the bar and grant another 120 seconds.
    if (e->spontaneous()) return;
    FormShow();
}

QString TForm9::SpamHintText(const QString& senderAddress) {
    const QString sender = senderAddress.trimmed();
    if (sender.isEmpty())
        return QStringLiteral("Please check that mails from the Quillmont service are not marked as spam");
    return QStringLiteral("Please check that mails from ") + sender + QStringLiteral(" are not marked as spam");
}

void TForm9::FormShow() {
    setCancelEnabled(true);
    platform::RunEvents();
    // Read at each showing, because LoadInvestor changes the options according to the investor's
    // provider.
    Label5->setText(SpamHintText(MailAccountFrom(*S.Options.snapshot()).user));
    Label5->setStyleSheet(QString::fromLatin1(kCodeHintStyle));
    Label6->setStyleSheet(QString::fromLatin1(kCodeHintStyle));
    setDigitsEnabled(true);
    ProgressBar1->setValue(kSeconds);
    Timer1->start();
}

void TForm9::setDigitsEnabled(bool on) {
    for (auto* d : DigitButtons) d->setEnabled(on);
}

void TForm9::setCancelEnabled(bool on) {
    Image17->setEnabled(on);
    Label29->setEnabled(on);
}

// Control runs after every digit, so no confirming button is needed: with the code 4071, the
// clicks 4, 0 and 7 leave the window as it is, and the 1 completes the login. A wrong digit stays
// in Label8 until Image1Click clears it.
void TForm9::Label7Click(int digit) {
    if (digit < 0 || digit > 9) return;
    Label8->setText(Label8->text() + QString::number(digit));
    Control();
}

void TForm9::Image1Click() { Label8->clear(); }

void TForm9::Cancel() {
    Timer1->stop();
    if (ReturnToLogin) ReturnToLogin();
    close();
}

// The bar starts at kSeconds, so 120 ticks of 1000 ms bring it to 0; a tick from 5 to 4 returns
// early. The last tick stops the timer, which lets close() through, and then calls CloseProgram if
// it is set.
void TForm9::Timer1Timer() {
    ProgressBar1->setValue(qMax(0, ProgressBar1->value() - 1));
    if (ProgressBar1->value() > 0) return;
    Timer1->stop();
    close();
    if (CloseProgram) CloseProgram();
}

// Connection and code are both checked before the login goes on, so NoConnection and NoMatch leave
// the digits, the stored code and the countdown as they are.
TForm9::CodeStatus TForm9::Control() {
    if (Db.CheckConnection() != 1) return CodeStatus::NoConnection;
    const QString typed = Label8->text();
    if (typed.isEmpty() || !CodeMatches(typed, S.Code2.get())) return CodeStatus::NoMatch;
    // The code is used once.
    S.Code2.replace(QString());
    // The log-in itself: the investor's record, the notices, the hub.
    const platform::NamedWait wait(platform::WaitFor::Session);

    // Disabled before the pending events run, so that a waiting click on Cancel cannot lead back
    // to the login window in the middle of the login.
    setCancelEnabled(false);
    platform::RunEvents();
    setDigitsEnabled(false);
    // Must come before UpdateUser, whose worker gets a copy of the investor record when it is
    // created; in the other order the row would be written without the new login location.
    // Confirmation_Mail reads the same fields later.
    IPDetails();
    UpdateUser();
    setDigitsEnabled(true);
    Timer1->stop();
    close();

    // A copy of the hooks, so they are called without holding the mutex that guards them. Each is
    // tested first, because calling an empty std::function throws.
    const login::LoginHooks hooks = login::CurrentLoginHooks();
    const login::LoginNotices notices = login::NoticesFor(*S.Investor.snapshot(), *S.sc.snapshot());
    if (notices.verificationAccepted && hooks.showVerificationAccepted) hooks.showVerificationAccepted();
    if (notices.automatedTradingStarted && hooks.showAutomatedTradingNotice)
        hooks.showAutomatedTradingNotice(notices.automatedTradingText);
    if (notices.verificationRefused && hooks.showVerificationRefused) hooks.showVerificationRefused();

    UpdateUserActivity();
    if (hooks.clearUnlockCheckBoxes) hooks.clearUnlockCheckBoxes();

    {
        BusyScope busy(platform::forms().get<TForm58>());
        platform::RunEvents();
        Confirmation_Mail();
        openHub();
    }
    platform::RunEvents();
    return CodeStatus::Entered;
}

geo::Status TForm9::IPDetails() {
    return geo::IPDetails(S, Geolocation ? *Geolocation : geo::RequestFromConfig());
}

// Without CanStart no worker is created. The worker takes the record by value and is handed to the
// launcher, whose answer is returned; the pointer is not touched afterwards.
bool TForm9::UpdateUser() {
    if (!S.CanStart()) return false;
    auto* w = new login::TUpdateUserThread(S.Investor.get(), workers::WorkerEnv{&S, &Db});
    return LaunchWorker ? LaunchWorker(w) : workers::Worker::Launch(w);
}

bool TForm9::UpdateUserActivity() {
    if (!S.CanStart()) return false;
    auto* w = new login::TUpdateUserActivityThread(S.Investor.get(), workers::WorkerEnv{&S, &Db});
    return LaunchWorker ? LaunchWorker(w) : workers::Worker::Launch(w);
}

// The try block also covers reading the server date and time, so a std::exception from any step
// costs just the mail, and Control still goes on to openHub.
void TForm9::Confirmation_Mail() {
    try {
        const auto investor = S.Investor.snapshot();
        const ComposedMail mail =
            login::ComposeLoginNotice(*investor, serverclock::ServerDate(Db), serverclock::ServerTime(Db));
        TForm3& sender = Mailer ? *Mailer : login::MailSender();
        sender.Gmail(MailAccountFrom(*S.Options.snapshot()), Decipher(investor->Mail), mail.subject, mail.body,
                     QString());
    } catch (const std::exception&) {
        // The notice is lost; the login goes on.
    }
}

void TForm9::openHub() {
    if (OpenHub) {
        OpenHub();
        return;
    }
    // ShowProcedure is set before the hub is brought back, so it is in place when the hub appears;
    // without a hub form nothing happens.
    if (TForm73* hub = platform::forms().get<TForm73>()) {
        hub->ShowProcedure = 1;
        platform::bringBack(hub);
    }
}
