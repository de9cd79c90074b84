/*
 * Asks for consent before registration goes on, and sends the investor to the company form or
 * straight to the personal one. registrationType must be set before the window is shown, because
 * showEvent calls Prepare, which chooses the wording by it, and Continue branches on it again.
 * Prepare also readies the shared personal form and, for a personal account, the new investor's
 * record; for a company those record fields are left to TForm90::NextStep.
 */
#include "onboarding/consent_window.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/program_state.h"
#include "onboarding/company_registration_window.h"
#include "onboarding/personal_registration_window.h"
#include "onboarding/privacy_policy_window.h"
#include "onboarding/risk_disclosure_window.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QCheckBox>

TForm152::TForm152(QWidget* parent)
    : registration::ChainWindow(QStringLiteral("Form152"), QStringLiteral("Consent"), parent, 460, 300) {
    addText(QStringLiteral("I confirm that I have read"));
    Label15 = new platform::ClickLabel(QStringLiteral("Label15"), QStringLiteral("RISK DISCLOSURE"), body());
    column_->addWidget(Label15);
    addText(QStringLiteral("and"));
    Label17 = new platform::ClickLabel(QStringLiteral("Label17"), QStringLiteral("PRIVACY POLICY"), body());
    column_->addWidget(Label17);
    addText(QStringLiteral("and I fully agree "));
    Line1 = addText({});
    Line2 = addText({});
    Line3 = addText({});
    CheckBox1 = new QCheckBox(body());
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    column_->addWidget(CheckBox1);
    continueEntry = addCommand(QStringLiteral("Continue"), QStringLiteral("Image28"), QStringLiteral("Label28"));
    cancel = addCommand(QStringLiteral("Cancel"), QStringLiteral("Image17"), QStringLiteral("Label29"));
    // Continue follows the tick, but toggled fires only on a change, so Prepare has to set the
    // first state itself.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { continueEntry.setEnabled(on); });
    connect(Label15, &platform::ClickLabel::clicked, this, [] {
        if (auto* w = registration::ChainForms().get<TForm19>()) {
            w->centreOnScreen();
            platform::ExecModal(w);
        }
    });
    connect(Label17, &platform::ClickLabel::clicked, this, [] {
        if (auto* w = registration::ChainForms().get<TForm20>()) {
            w->centreOnScreen();
            platform::ExecModal(w);
        }
    });
    connect(continueEntry.caption, &platform::ClickLabel::clicked, this, &TForm152::Continue);
    connect(cancel.caption, &platform::ClickLabel::clicked, this, [this] { close(); });
}

void TForm152::showEvent(QShowEvent* e) {
    registration::ChainWindow::showEvent(e);
    // Restored or uncovered (a spontaneous show): no opening; what the investor typed stays.
    if (e->spontaneous()) return;
    Prepare();
}

void TForm152::Prepare() {
    // Only the exact word "Company" selects the company branch; an empty or other value is treated
    // as personal.
    const bool company = registrationType == QLatin1String("Company");
    auto* personalForm = registration::ChainForms().get<TForm2>();
    if (company) {
        // The same personal form serves both kinds of account, so both branches must set its
        // captions, or those of an earlier attempt would remain.
        if (personalForm)
            personalForm->setWording(QStringLiteral("Significant control person (SCP)"), QStringLiteral("Company mail"),
                                     QStringLiteral("Company mobile"), QStringLiteral("Company address"));
        Line1->setText(QStringLiteral("with their content. I am SCP and"));
        Line2->setText(QStringLiteral("and which is end user benefits"));
        Line3->setText(QStringLiteral("I act on behalf of company which I represent"));
    } else {
        if (ProgramState* s = registration::Links().state) {
            // An empty company record wipes what an abandoned company registration may have left;
            // TForm90::NextStep stores it before the personal form is finished.
            s->NewInvestor.Company = RCompany{};
            s->NewInvestor.AccountType = Encipher(QStringLiteral("personal"));
        }
        if (personalForm)
            personalForm->setWording(QStringLiteral("Personal registration"), QStringLiteral("Mail"),
                                     QStringLiteral("Mobile"), QStringLiteral("Address"));
        Line1->setText(QStringLiteral("with their content. I am physical person."));
        Line2->setText(QStringLiteral("and I am end user benefits"));
        Line3->setText(QStringLiteral("I act on my behalf. I do not represent anyone"));
    }
    CheckBox1->setChecked(false);
    // Unticking a box that is already unticked sends no signal, as at the first opening, so the
    // command is disabled here explicitly.
    continueEntry.setEnabled(false);
}

void TForm152::Continue() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    // Continue is public and can be called without the caption, so the tick is tested here as
    // well.
    if (!CheckBox1->isChecked()) return;
    if (registrationType == QLatin1String("Company")) {
        // The company form belongs to the main window, not to this one, so it outlives the consent
        // window; it frees itself when closed.
        auto* form = new TForm90(registration::Links().owner);
        handOver();
        form->show();
    } else {
        // This window is given up first. If the personal form is not there to follow it,
        // CancelToLogin takes its place.
        handOver();
        if (auto* form = registration::ChainForms().get<TForm2>()) form->show();
        else registration::CancelToLogin();
    }
}
