/*
 * Takes the inheritance password twice through the on-screen keyboard and puts its digest into the
 * registration record. The boxes, keyboard pictures and Clear pictures lead to PasswordTyped or
 * RetypeTyped, which keep the plain text in psw_l5 and psw_l8 and show only a mask. Continue
 * checks both texts together, stores the digest and opens the next window of the chain. Both texts
 * are cleared at each opening and again on closing, so an entry lasts for one showing of the
 * window.
 */
#include "onboarding/inheritance_password_window.h"
#include "platform/named_waits.h"

#include "core/confirmation_code_window.h"
#include "core/cipher.h"
#include "core/program_state.h"
#include "onboarding/registration.h"
#include "onboarding/secondary_password_window.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QLabel>

namespace {
// The mask is the same for a password of any length, so it does not reveal the length; an empty
// box means that no entry is held.
QString inheritanceShown(const QString& password) { return password.isEmpty() ? QString() : QStringLiteral("*..*..*"); }
}

TForm60::TForm60(QWidget* parent)
    : registration::ChainWindow(QStringLiteral("Form60"), QStringLiteral("Inheritance password"), parent, 460, 400) {
    addText(QStringLiteral("Inheritance password is required in case of inheritance. Can not use for login or withdrawal"));
    addText(QStringLiteral("don't use password of Your e-mail"));
    addText(QStringLiteral("Give login and this password to your nearest person. Do not forget on login"));
    addText(QStringLiteral("Inheritance password is not possible to change in the future"));
    // The two fields: framed boxes showing "*..*..*" once a password was
    // entered; a click on a box or on its keyboard picture opens the keyboard.
    auto row = [this](const QString& caption, QLabel** display, platform::ClickLabel** key, platform::ClickLabel** clear,
                      const QString& n, std::function<void()> open) {
        column_->addWidget(new QLabel(caption, body()));
        auto* line = new QHBoxLayout;
        *display = new QLabel(body());
        (*display)->setObjectName(QStringLiteral("L") + n);
        (*display)->setTextFormat(Qt::PlainText);
        // The box and the keyboard picture get the same action, so both ways of opening the
        // keyboard end in the same handler.
        makeKeyboardField(*display, caption, open);
        line->addWidget(*display, 1);
        *key = platform::makePicture(QStringLiteral("Image") + n, QString::fromLatin1(platform::symbol::kKeyboard),
                                     body(), caption);
        *clear = platform::makePicture(QStringLiteral("Clear") + n, QString::fromLatin1(platform::symbol::kClear),
                                       body(), QStringLiteral("Clear"));
        line->addWidget(*key);
        line->addWidget(*clear);
        column_->addLayout(line);
        connect(*key, &platform::ClickLabel::clicked, this, open);
    };
    row(QStringLiteral("Password"), &L5, &KeyPassword, &ClearPassword, QStringLiteral("5"), [this] {
        // The keyboard link is looked up at the click, not when the window is built, so it may be
        // set later; while it is unset, a click does nothing.
        if (registration::Links().keyboard) PasswordTyped(registration::Links().keyboard(true));
    });
    row(QStringLiteral("Retype"), &L8, &KeyRetype, &ClearRetype, QStringLiteral("8"), [this] {
        if (registration::Links().keyboard) RetypeTyped(registration::Links().keyboard(true));
    });
    // Clearing is handled as an entry of empty text, so the stored text and its mask change
    // together.
    connect(ClearPassword, &platform::ClickLabel::clicked, this, [this] { PasswordTyped({}); });
    connect(ClearRetype, &platform::ClickLabel::clicked, this, [this] { RetypeTyped({}); });
    continueEntry = addCommand(QStringLiteral("Continue"), QStringLiteral("Image28"), QStringLiteral("Label28"));
    cancel = addCommand(QStringLiteral("Cancel"), QStringLiteral("Image17"), QStringLiteral("Label29"));
    connect(continueEntry.caption, &platform::ClickLabel::clicked, this, [this] { Continue(); });
    connect(cancel.caption, &platform::ClickLabel::clicked, this, [this] { close(); });
}

void TForm60::showEvent(QShowEvent* e) {
    registration::ChainWindow::showEvent(e);
    // Restored or uncovered (a spontaneous show): no opening; what the investor typed stays.
    if (e->spontaneous()) return;
    // The window object can be shown again after a close, and each opening must start with both
    // fields empty.
    ForgetPasswords();
}

void TForm60::closeEvent(QCloseEvent* e) {
    registration::ChainWindow::closeEvent(e);
    // The next step compares digests: no password text outlives the window.
    ForgetPasswords();
}

// Texts and masks are cleared together; a mask left behind would show a password that is no longer
// held.
void TForm60::ForgetPasswords() {
    psw_l5.clear();
    psw_l8.clear();
    L5->clear();
    L8->clear();
}

void TForm60::PasswordTyped(const QString& text) {
    psw_l5 = text;
    // Without the registration's record (its link not set) there is no
    // primary password to compare with: only the length rule applies.
    static const RInvestor noRecord;
    const ProgramState* state = registration::Links().state;
    const QString refusal = registration::InheritanceEntryRefusal(state ? state->NewInvestor : noRecord, text);
    // A refused entry is dropped, so its box goes blank and Continue cannot pick it up. The
    // too-long case is recognised by comparing the message text and is shown as information, other
    // refusals as errors.
    if (!refusal.isEmpty()) {
        psw_l5.clear();
        if (refusal == registration::MaxLengthMessage()) platform::ShowInfo(refusal);
        else platform::ShowError(refusal);
    }
    L5->setText(inheritanceShown(psw_l5));
}

// Only the length is tested here. The retype is not compared with the first entry, since either
// field may be filled first; Continue passes both to the common check.
void TForm60::RetypeTyped(const QString& text) {
    psw_l8 = registration::TooLong(text) ? QString() : text;
    if (registration::TooLong(text)) platform::ShowInfo(registration::MaxLengthMessage());
    L8->setText(inheritanceShown(psw_l8));
}

bool TForm60::Continue() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (!guard()) return false;
    RInvestor& r = registration::Links().state->NewInvestor;
    const auto refusals = registration::InheritanceRefusals(r, psw_l5, psw_l8);
    // Each refusal is shown, not just the first, and the record stays unchanged until the list is
    // empty.
    for (const registration::Message& m : refusals) platform::ShowError(m.text);
    if (!refusals.isEmpty()) return false;
    // The login goes into the digest together with the password, so the record must already hold
    // the login, in the enciphered form that Decipher reads.
    r.inheritance_password = PasswordDigest(Decipher(r.login), psw_l5);
    handOver();
    // If the next window cannot be had, the chain goes back to the login. The result is true
    // either way, because the digest is already in the record.
    if (auto* next = registration::ChainForms().get<TForm11>()) next->show();
    else registration::CancelToLogin();
    return true;
}
