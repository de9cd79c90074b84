/*
 * Holds an operation back until the code of the last code mail and the investor's secondary
 * password both match. OpenCodeWindow has the mail sent, names the operation in the window and
 * shows it. Each typed digit or entered password then leads to Control, which calls check and, on
 * a match, closes the window and runs the registered operation. Cancel, time-out and log-out end
 * the window without running it. These paths share ClosePriznak: while it is false the window
 * refuses to close, and once it is true the code window's Control does nothing.
 */
#include "core/confirmation_code_window.h"
#include "platform/named_waits.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/onscreen_keyboard_window.h"
#include "core/program_state.h"
#include "platform/codepage.h"
#include "platform/seams.h"
#include "platform/tray.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

#include <openssl/evp.h>

#include <map>
#include <memory>

// ---------------------------------------------------------------- the check

QString PasswordDigest(const QString& login, const QString& password) {
    // The login is lower-cased but the password keeps its case: "Ann" with "Xy" hashes the bytes
    // of "annXy". Another order or code page would make the stored digests stop matching.
    const QByteArray bytes = platform::CodePage::current().fromUnicode(login.toLower() + password);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), out, &length, EVP_sha512(), nullptr) != 1) return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(length)).toHex());
}

const QString kSecondaryPasswordNotRead =
    QStringLiteral("Your secondary password could not be checked: the account could not be read. Try again.");

bool ConfirmationMatches(const QString& typedCode, const QString& currentCode, const QString& storedLogin,
                         const QString& password, const QString& storedDigest) {
    if (typedCode.isEmpty()) return false;
    if (!CodeMatches(typedCode, currentCode)) return false;
    // An account without a stored digest never matches. Without this line the empty result of a
    // failed PasswordDigest would equal it.
    if (storedDigest.isEmpty()) return false;
    return PasswordDigest(Decipher(storedLogin), password) == storedDigest;
}

// ------------------------------------------------------ waiting operations

namespace confirmation {

// The links are assigned in the body because an initialiser list would replace the default member
// initialisers that give each link its owner and name.
Operation::Operation(std::function<void()> run_, std::function<void()> onCancel_, std::function<void()> onClose_) {
    run = std::move(run_);
    onCancel = std::move(onCancel_);
    onClose = std::move(onClose_);
}

namespace {
// Every operation a code window is opened for: the withdrawal windows of
// free trading (and its holdings), the swap-balance, deposit-distribution
// and safe-box accounts, regular savings and the automated-trading profit;
// the options page's withdrawal; the swap-balance request and its
// acceptance, the deposit-distribution request; the consumer account's
// signatures.
const char* const kDeclaredOperations[] = {"form86", "form114", "form127", "form137", "form75",
                                           "form49", "frame461", "SB",     "SB2",     "DD",
                                           "Sign",   "Sign2",    "EncashSign"};

// codeWindow is declared before byName because each operation is built with its address: members
// are destroyed in reverse order, so the group outlives the operations.
struct OperationTable {
    platform::LinkGroup codeWindow{"TForm52"};
    std::map<QString, std::unique_ptr<Operation>> byName;
    OperationTable() {
        for (const char* name : kDeclaredOperations) {
            const QString key = QString::fromLatin1(name);
            byName.emplace(key, std::make_unique<Operation>(&codeWindow, QStringLiteral("operation(%1)").arg(key)));
        }
    }
};
OperationTable declaredOperations;  // window thread only
} // namespace

// Overwrites the existing entry in place instead of inserting a new one, so pointers handed out by
// FindOperation stay valid and see the new functions.
bool RegisterOperation(const QString& toOpen, const Operation& operation) {
    const auto it = declaredOperations.byName.find(toOpen);
    if (it == declaredOperations.byName.end()) {
        qWarning().noquote() << "Code window operation not declared:" << toOpen;
        return false;
    }
    *it->second = operation;
    return true;
}

// A non-null result means only that the name is declared. Its links may be empty, before
// registration or after ClearOperations, so callers test the link too before calling it.
const Operation* FindOperation(const QString& toOpen) {
    const auto it = declaredOperations.byName.find(toOpen);
    return it == declaredOperations.byName.end() ? nullptr : it->second.get();
}

void ClearOperations() {
    for (auto& [name, operation] : declaredOperations.byName) *operation = Operation();
}

} // namespace confirmation

// --------------------------------------------------- the shared code entry

namespace {
// The mark is the same for every password, so the field does not show how long the password is.
const QString kCodeEntryPasswordMark = QStringLiteral("*..*..*");
}

CodeEntryWindow::CodeEntryWindow(const QString& componentName, ProgramState& state, db::Database& database,
                                 QWidget* parent)
    : platform::WindowBase(componentName, parent), state_(state), database_(database) {
    using platform::ClickLabel;
    setClientSize(641, 300);
    setClosePredicate([this] { return ClosePriznak; });
    auto* column = new QVBoxLayout(body());

    auto* sent = new QLabel(QStringLiteral("We send confirmation e-mail on"), body());
    Label2 = new QLabel(body());
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    auto* write = new QLabel(QStringLiteral("Please, write code from e-mail"), body());
    column->addWidget(sent);
    column->addWidget(Label2);
    column->addWidget(write);

    auto* keys = new QHBoxLayout;
    for (int d = 0; d <= 9; ++d) {
        auto* key = new ClickLabel(QStringLiteral("Label%1").arg(10 + d), QString::number(d), body(), ClickLabel::Hover::Key);
        key->setAlignment(Qt::AlignCenter);
        key->setMinimumSize(36, 30);
        connect(key, &ClickLabel::clicked, this, [this, d] { pressDigit(d); });
        digitKeys << key;
        keys->addWidget(key);
    }
    column->addLayout(keys);

    auto* typed = new QHBoxLayout;
    Label8 = new QLabel(body());
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setTextFormat(Qt::PlainText);
    Image1 = platform::makePicture(QStringLiteral("Image1"), QString::fromLatin1(platform::symbol::kBackspace), body(),
                                   QStringLiteral("Clear"));
    connect(Image1, &ClickLabel::clicked, this, &CodeEntryWindow::Image1Click);
    typed->addWidget(Label8, 1);
    typed->addWidget(Image1);
    column->addLayout(typed);

    // The secondary password: a framed field beside its caption, as the
    // login card's fields; a click on it opens the keyboard as its picture does.
    auto* password = new QHBoxLayout;
    password->addWidget(new QLabel(QStringLiteral("Secondary password"), body()));
    Image3 = platform::makePicture(QStringLiteral("Image3"), QString::fromLatin1(platform::symbol::kKeyboard), body(),
                                   QStringLiteral("Keyboard"));
    Image4 = platform::makePicture(QStringLiteral("Image4"), QString::fromLatin1(platform::symbol::kClear), body(),
                                   QStringLiteral("Clear"));
    auto* passwordField = platform::makeFieldBox(QStringLiteral("Label6"), body(), QStringLiteral("Secondary password"));
    Label6 = passwordField;
    connect(Image3, &ClickLabel::clicked, this, &CodeEntryWindow::Image3Click);
    connect(Image4, &ClickLabel::clicked, this, &CodeEntryWindow::Image4Click);
    connect(passwordField, &ClickLabel::clicked, Image3, &ClickLabel::click);
    password->addWidget(Label6, 1);
    password->addWidget(Image3);
    password->addWidget(Image4);
    column->addLayout(password);

    column->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    const platform::MenuEntry cancel =
        platform::makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label29"), QStringLiteral("Cancel"));
    Image17 = cancel.image;
    Label29 = cancel.caption;
    connect(Label29, &ClickLabel::clicked, this, &CodeEntryWindow::Cancel);
    bottom->addWidget(Image17);
    bottom->addWidget(Label29);
    column->addLayout(bottom);

    ProgressBar1 = new QProgressBar(body());
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar is the counter as well as its display: Timer1Timer lowers its value, and no separate
    // count is kept.
    ProgressBar1->setRange(0, kCountdown);
    ProgressBar1->setValue(kCountdown);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(4);
    column->addWidget(ProgressBar1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &CodeEntryWindow::Timer1Timer);
}

TForm71* CodeEntryWindow::keyboard() const {
    if (keyboard_) return keyboard_;
    return platform::forms().get<TForm71>();
}

void CodeEntryWindow::pressDigit(int digit) {
    if (digit < 0 || digit > 9) return;
    // Control runs after each digit, so no confirm button is needed: with the password already
    // held, the last digit of the code completes the match.
    Label8->setText(Label8->text() + QString::number(digit));
    Control();
}

void CodeEntryWindow::Image1Click() { Label8->clear(); }

void CodeEntryWindow::Image3Click() {
    TForm71* kb = keyboard();
    if (!kb) return;
    const QString typed = TForm71::Ask(kb, true);
    kb->Reset();   // the keyboard keeps no copy of the password
    // The window ended while the keyboard showed (a log-out): what was typed is dropped.
    if (ClosePriznak) return;
    setPassword(typed);
}

void CodeEntryWindow::setPassword(const QString& password) {
    // Must be set before Control, which reads it through check. An empty text is accepted: it
    // removes the mark and the check gives NoMatch.
    psw = password;
    Label6->setText(psw.isEmpty() ? QString() : kCodeEntryPasswordMark);
    Control();
}

void CodeEntryWindow::Image4Click() {
    psw.clear();
    Label6->clear();
}

void CodeEntryWindow::Cancel() { cancelled(); }

// Counts the bar down from 120, one step a second, so the window waits two minutes. At 0 the timer
// stops before timedOut is called, so no further tick can end the window twice.
void CodeEntryWindow::Timer1Timer() {
    try {
        ProgressBar1->setValue(ProgressBar1->value() - 1);
        if (ProgressBar1->value() <= 0) {
            Timer1->stop();
            timedOut();
        }
    } catch (...) {
        // A failed tick is ignored; the next one tries again.
    }
}

// Goes from cheap to costly: the code is compared in memory first, and the database is read only
// once it matches and a password is held, so the first digits cause no read.
CodeEntryWindow::Check CodeEntryWindow::check() const {
    const QString typed = Label8->text();
    const QString code = state_.Code2.get();
    // No statement for a code that does not match yet, nor before a password is typed.
    if (typed.isEmpty() || !CodeMatches(typed, code) || psw.isEmpty()) return Check::NoMatch;
    const QString login = state_.Investor.snapshot()->login;
    std::optional<investor::Credentials> stored;
    // The stored secondary password decides: read now.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    try {
        // A failed connection, a DbError and a missing row all give NotRead, which Control reports
        // to the investor; a wrong password gives NoMatch and stays silent.
        if (database_.CheckConnection() != 1) return Check::NotRead;
        stored = investor::readCredentials(database_.CON_4, login);
    } catch (const db::DbError&) {
        return Check::NotRead;
    }
    if (!stored) return Check::NotRead;
    return ConfirmationMatches(typed, code, login, psw, stored->c32) ? Check::Match : Check::NoMatch;
}

void CodeEntryWindow::notRead() { platform::ShowError(kSecondaryPasswordNotRead); }

// Starting a running QTimer restarts its interval, so a repeated call simply gives the full count
// again.
void CodeEntryWindow::startCountdown() {
    ProgressBar1->setValue(kCountdown);
    Timer1->start();
}

void CodeEntryWindow::clearInput() {
    psw.clear();
    Label6->clear();
    Label8->clear();
}

void CodeEntryWindow::forgetSession() {
    Timer1->stop();
    ClosePriznak = true;
    clearInput();
}

// The flag must be set before close(), since the close predicate reads it and would refuse.
void CodeEntryWindow::closeNow() {
    Timer1->stop();
    ClosePriznak = true;
    close();
}

// ----------------------------------------------------- the code window

TForm52::TForm52(ProgramState& state, db::Database& database, QWidget* parent)
    : CodeEntryWindow(QStringLiteral("Form52"), state, database, parent) {}

TForm52::TForm52(ProgramState& state, QWidget* parent) : TForm52(state, db::Database::instance(), parent) {}

// Returns true only after a match. The window closes first, so onClose comes before run, and an
// operation that opens this window again does not find it closed behind its back.
bool TForm52::Control() {
    // A window that already ended (a password typed while the countdown ran
    // out) runs nothing.
    if (ClosePriznak) return false;
    switch (check()) {
    case Check::NoMatch: return false;   // a wrong code is not reported
    case Check::NotRead: notRead(); return false;
    case Check::Match: break;
    }
    // Copied because code run during the closing, such as onClose, may change toOpen; the
    // operation run stays the one that was waiting at the match.
    const QString operation = toOpen;
    closeNow();
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (const auto* op = confirmation::FindOperation(operation); op && op->run) op->run();
    platform::RunEvents();
    return true;
}

void TForm52::forgetSession() {
    CodeEntryWindow::forgetSession();
    toOpen.clear();   // no operation runs, on a match, a cancel or a close
}

// A spontaneous show comes from the window system, for example when a minimised window is
// restored. It must not wipe the input or grant a new 120 seconds.
void TForm52::showEvent(QShowEvent* e) {
    CodeEntryWindow::showEvent(e);
    if (e->spontaneous()) return;
    waitAnew();
}

void TForm52::waitAnew() {
    clearInput();
    ClosePriznak = false;
    ProgressBar1->setValue(kCountdown);
    // Lets the cleared fields and the full bar be drawn before the count begins. A timer still
    // running from before may tick in here; startCountdown then puts the bar back to 120.
    platform::RunEvents();
    startCountdown();
}

void TForm52::closeEvent(QCloseEvent* e) {
    CodeEntryWindow::closeEvent(e);
    // A refused close leaves the countdown and the input as they were and does not call onClose.
    if (!e->isAccepted()) return;
    Timer1->stop();
    clearInput();
    if (const auto* op = confirmation::FindOperation(toOpen); op && op->onClose) op->onClose();
}

// onCancel runs while the window is still open, then onClose through closeNow. A time-out skips
// onCancel and leads only to onClose.
void TForm52::cancelled() {
    if (const auto* op = confirmation::FindOperation(toOpen); op && op->onCancel) op->onCancel();
    closeNow();
}

void TForm52::timedOut() { closeNow(); }

// The returned function holds state by reference, so state must outlive it. The sender may be
// destroyed earlier: the call then does nothing and Code2 keeps its value.
std::function<void()> CodeMailFor(ProgramState& state, TForm3& sender, CodeMailKind kind) {
    QPointer<TForm3> to(&sender);
    return [&state, to, kind] {
        if (!to) return;
        try {
            // Settings and investor are read when the function is called, not when it is made, so
            // it can be created before the log-in.
            SendCodeMail(kind, *to, MailAccountFrom(*state.Options.snapshot()), MailRecipientFrom(*state.Investor.snapshot()),
                         [&state](const QString& code) { state.Code2.replace(code); });
        } catch (const std::exception&) {
            // The mail is lost; the window still waits for a code.
        }
    };
}

// The mail step comes before the showing or the new wait, so the time it takes is not taken from
// the 120 seconds. Without a window nothing is sent.
void OpenCodeWindow(TForm52* window, const QString& toOpen, const std::function<void()>& sendCodeMail, TForm58* busy) {
    if (!window) return;
    ProgramState& state = window->programState();
    window->Label2->setText(CodeMail(Decipher(state.Investor.snapshot()->Mail)));
    {
        BusyScope scope(busy ? busy : platform::forms().get<TForm58>());
        if (sendCodeMail) sendCodeMail();
    }
    // Set after the mail step, so a window still open for an earlier operation keeps that name
    // until then, and before the showing, so the new wait has its operation.
    window->toOpen = toOpen;
    // Shown already (opened again before its code was entered): it waits
    // for the code just sent, as at its showing, and comes forward, also
    // over the window that opened it.
    if (window->isVisible()) window->waitAnew();
    platform::bringBack(window);
}
