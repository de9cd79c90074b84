/*
 * Asks whether the registration is for a personal or a company account and passes the answer to
 * the consent window. Two check boxes only display which currencies are open for registration;
 * they do not influence the choice. Choosing hands the registration over, while any other close
 * cancels it through the base window.
 */
#include "onboarding/registration_type_window.h"

#include "core/program_state.h"
#include "onboarding/consent_window.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QCheckBox>

TForm89::TForm89(QWidget* parent)
    : registration::ChainWindow(QStringLiteral("Form89"), QStringLiteral("Registration type"), parent, 360, 260) {
    // Qt deletes the window by deleteLater after a close, so Choose can finish its work after
    // handOver has closed it.
    setAttribute(Qt::WA_DeleteOnClose);
    CheckBox1 = new QCheckBox(QStringLiteral("EUR accounts"), body());
    CheckBox2 = new QCheckBox(QStringLiteral("USD accounts"), body());
    for (QCheckBox* b : {CheckBox1, CheckBox2}) {
        // Ignoring mouse and focus makes the boxes read-only without the greyed look of disabled
        // ones.
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
        b->setFocusPolicy(Qt::NoFocus);
        column_->addWidget(b);
    }
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    personal = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label1"),
                                       QStringLiteral("Personal account"), column_);
    company = platform::makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label2"),
                                      QStringLiteral("Company account"), column_);
    cancel = addCommand(QStringLiteral("Cancel registration"), QStringLiteral("Image17"), QStringLiteral("Label29"));
    connect(personal.caption, &platform::ClickLabel::clicked, this, [this] { Choose(QStringLiteral("Personal")); });
    connect(company.caption, &platform::ClickLabel::clicked, this, [this] { Choose(QStringLiteral("Company")); });
    connect(cancel.caption, &platform::ClickLabel::clicked, this, &TForm89::Cancel);
}

void TForm89::showEvent(QShowEvent* e) {
    registration::ChainWindow::showEvent(e);
    if (ProgramState* s = registration::Links().state) {
        const auto o = s->Options.snapshot();
        // Only the exact text "tssOn" ticks a box; any other value, an empty one included, leaves
        // it clear.
        CheckBox1->setChecked(o->CanRegisterEURAccount == QLatin1String("tssOn"));
        CheckBox2->setChecked(o->CanRegisterUSDAccount == QLatin1String("tssOn"));
    }
}

void TForm89::Choose(const QString& registrationType) {
    handOver();
    auto* consent = registration::ChainForms().get<TForm152>();
    if (!consent) {
        // The hand-over has suppressed the cancel on close, so without a consent window the return
        // to the login is made here.
        registration::CancelToLogin();
        return;
    }
    // Set before ExecModal, which runs the consent window and gives no later chance to pass the
    // type.
    consent->registrationType = registrationType;
    platform::ExecModal(consent);
}

void TForm89::Cancel() { close(); }
