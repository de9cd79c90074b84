/*
 * Checks the mailed confirmation code, typed digit by digit on a keypad. Each digit is appended to
 * a label and the whole text is compared at once, so there is no confirm button. A match stores
 * the connection's location in the new record, drops the code and hands over to the
 * security-question window. The caller has to set `Code` and call prepare() before showing the
 * window.
 */
#include "onboarding/registration_code_window.h"

#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/program_state.h"
#include "onboarding/registration.h"
#include "onboarding/security_question_window.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TForm4::TForm4(QWidget* parent)
    : registration::ChainWindow(QStringLiteral("Form4"), QStringLiteral("Confirmation e-mail"), parent, 420, 420) {
    addText(QStringLiteral("We send confirmation e-mail on"));
    LabelMail = addText({});
    LabelMail->setObjectName(QStringLiteral("Label2"));
    LabelSpam = addText({});
    LabelSpam->setObjectName(QStringLiteral("Label3"));
    addText(QStringLiteral("do not reply on this email"));
    addText(QStringLiteral("Please, write code from e-mail"));
    auto* row = new QHBoxLayout;
    LabelCode = new QLabel(body());
    LabelCode->setObjectName(QStringLiteral("Label5"));
    LabelCode->setStyleSheet(QStringLiteral("font-size: 14pt;"));
    // As high empty as with the first digit: the keypad under it never moves.
    QFont typed = LabelCode->font();
    // The size in the style sheet is repeated here by hand, since the measurement uses this font
    // copy and not the style sheet. Change both together.
    typed.setPointSize(14);
    LabelCode->setMinimumHeight(QFontMetrics(typed).height() + 2);
    row->addWidget(LabelCode, 1);
    ClearCode = platform::makePicture(QStringLiteral("Image3"), QString::fromLatin1(platform::symbol::kClear), body(),
                                      QStringLiteral("Clear"));
    row->addWidget(ClearCode);
    column_->addLayout(row);
    auto* pad = new QGridLayout;
    for (int d = 0; d < 10; ++d) {
        auto* key = new platform::ClickLabel(QStringLiteral("Digit%1").arg(d), QString::number(d), body(),
                                             platform::ClickLabel::Hover::Key);
        key->setAlignment(Qt::AlignCenter);
        // 1 2 3 / 4 5 6 / 7 8 9 / 0 under the 8.
        const int pos = d == 0 ? 10 : d - 1;
        pad->addWidget(key, pos / 3, pos % 3);
        digits << key;
        connect(key, &platform::ClickLabel::clicked, this, [this, d] { DigitClick(d); });
    }
    column_->addLayout(pad);
    cancel = addCommand(QStringLiteral("Cancel"), QStringLiteral("Image17"), QStringLiteral("Label29"));
    cancel.caption->setHoverStyle(platform::ClickLabel::Hover::None);
    connect(ClearCode, &platform::ClickLabel::clicked, this, [this] { LabelCode->clear(); });
    connect(cancel.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Confirmation e-mail procedure cancelled"));
        // A close without handOver is treated as a cancel by the base window, which forgets the
        // passwords and returns to the login.
        close();
    });
}

void TForm4::prepare(const QString& mail) {
    LabelMail->setText(CodeMail(mail));
    LabelCode->clear();
}

void TForm4::showEvent(QShowEvent* e) {
    // Runs for spontaneous shows too, so the base window's state is kept up before the early
    // return.
    registration::ChainWindow::showEvent(e);
    // Restored or uncovered (a spontaneous show): no opening; what the investor typed stays.
    if (e->spontaneous()) return;
    LabelCode->clear();
    QString sender;
    // The sender address is held enciphered in the options; without a linked state the sentence
    // simply lacks it.
    if (ProgramState* s = registration::Links().state) sender = Decipher(s->Options.snapshot()->ml);
    LabelSpam->setText(QStringLiteral("check if mails from ") + sender +
                       QStringLiteral(" is not market as SPAM in Your mail client"));
    platform::logActivity(QStringLiteral("Open Confirmation e-mail window"));
}

void TForm4::DigitClick(int digit) {
    LabelCode->setText(LabelCode->text() + QString::number(digit));
    Control();
}

// The length test comes first, so an overlong entry is emptied with a message and never compared.
// A wrong code of allowed length leaves the text as it is, since it may just be incomplete.
void TForm4::Control() {
    const QString typed = LabelCode->text();
    if (registration::TooLong(typed)) {
        LabelCode->clear();
        platform::ShowInfo(registration::MaxLengthMessage());
        return;
    }
    if (typed.isEmpty()) return;
    if (!CodeMatches(typed, Decipher(Code))) return;
    platform::logActivity(QStringLiteral("Confirmation e-mail procedure successful"));
    IPDetails();
    // The code is used up by the match and does not stay in the window after the hand-over.
    Code.clear();
    handOver();
    if (auto* next = registration::ChainForms().get<TForm10>()) {
        next->show();
        next->EditQuestion->setFocus();
    } else {
        // handOver has already switched off the cancel on close, so the way back to the login must
        // be taken explicitly here.
        registration::CancelToLogin();
    }
}

// The location is optional: with no answer the record stays untouched and Control carries on with
// the registration.
void TForm4::IPDetails() {
    const registration::ChainLinks& links = registration::Links();
    if (!links.fetchLocation || !links.state) return;
    if (const std::optional<QByteArray> body = links.fetchLocation())
        registration::ApplyRegistrationLocation(links.state->NewInvestor, *body);
}
