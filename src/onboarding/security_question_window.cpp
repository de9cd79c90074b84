/*
 * Takes a security question with an answer typed twice, enciphers question and answer into the
 * shared NewInvestor record and moves on to TForm60. Nothing is written to a database here; the
 * record travels on in registration::Links().
 */
#include "onboarding/security_question_window.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/program_state.h"
#include "onboarding/inheritance_password_window.h"
#include "onboarding/registration.h"
#include "platform/seams.h"

#include <QLineEdit>

TForm10::TForm10(QWidget* parent)
    : registration::ChainWindow(QStringLiteral("Form10"), QStringLiteral("Security question and answer"), parent, 440,
                                380) {
    addText(QStringLiteral("You need security question and answer, also secondary password to change passwords"));
    EditQuestion = addEdit(QStringLiteral("Question"), QStringLiteral("Edit1"));
    EditAnswer = addKeyboardField(QStringLiteral("Answer (not case sensitive)"), QStringLiteral("Edit2"), true, true, {}, {});
    EditRetype = addKeyboardField(QStringLiteral("Retype"), QStringLiteral("Edit3"), true, true, {}, {});
    // One handler serves the three fields; e is captured by value because the loop variable is
    // gone when the signal arrives.
    for (QLineEdit* e : {EditQuestion, EditAnswer, EditRetype})
        connect(e, &QLineEdit::textChanged, this, [e](const QString& text) {
            if (!registration::TooLong(text)) return;
            e->clear();
            platform::ShowInfo(registration::MaxLengthMessage());
        });
    continueEntry = addCommand(QStringLiteral("Continue"), QStringLiteral("Image28"), QStringLiteral("Label28"));
    cancel = addCommand(QStringLiteral("Cancel"), QStringLiteral("Image17"), QStringLiteral("Label29"));
    connect(continueEntry.caption, &platform::ClickLabel::clicked, this, [this] { Continue(); });
    connect(cancel.caption, &platform::ClickLabel::clicked, this, [this] { close(); });
}

// False means the window stays with its entries; every refusal is shown, one box after another.
bool TForm10::Continue() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (!guard()) return false;
    const auto refusals = registration::QuestionRefusals(EditQuestion->text(), EditAnswer->text(), EditRetype->text());
    for (const registration::Message& m : refusals) platform::ShowError(m.text);
    if (!refusals.isEmpty()) return false;
    RInvestor& r = registration::Links().state->NewInvestor;
    r.question = Encipher(EditQuestion->text());
    // Lower-cased before enciphering, so "Rex" and "REX" store the same value; a later comparison
    // has to lower-case its input too.
    r.Answer = Encipher(EditAnswer->text().toLower());
    handOver();
    // If the next window can't be had, the chain goes back to the login, yet the result is still
    // true because the answers were accepted.
    if (auto* next = registration::ChainForms().get<TForm60>()) next->show();
    else registration::CancelToLogin();
    return true;
}

// Clears the question along with both answers.
void TForm10::ForgetPasswords() {
    for (QLineEdit* e : {EditQuestion, EditAnswer, EditRetype}) e->clear();
}
