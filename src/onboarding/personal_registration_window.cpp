/*
 * Collects a new investor's login, passwords and personal data and turns them into a mailed
 * confirmation code and an open code window. Continue() drives this: input() copies the fields
 * once, CheckPersonal judges the copy through database lookups, the mail request is counted, and
 * only then is the shared NewInvestor filled and TForm4 shown. A refusal by the checks or the
 * count returns before NewInvestor is filled. The window object is reused, so showEvent() restores
 * the starting entries on a real opening and ForgetPasswords() empties the password fields once
 * their contents have been taken over.
 */
#include "onboarding/personal_registration_window.h"
#include "platform/named_waits.h"

#include "core/activity_log.h"
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/database.h"
#include "core/program_state.h"
#include "onboarding/banned_countries_window.h"
#include "onboarding/registration_code_window.h"
#include "onboarding/safe_box_extension_window.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Forbidden words (login, name, surname) and then the length limit.
void watchPersonalEdit(QLineEdit* edit, bool words) {
    // textChanged also fires for setText() and clear(), so entries set by the program pass through
    // here as well. The edit is the connection's context object, so the handler goes away with it
    // and the captured pointer cannot dangle.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, words](const QString& text) {
        if (words) {
            const QString message = registration::ForbiddenWordMessage(text);
            if (!message.isEmpty()) {
                // Cleared before the message, so the rejected word is already gone while the
                // message is up. The clearing runs this handler once more, nested, with an empty
                // text.
                edit->clear();
                platform::ShowInfo(message);
                // Without this return a forbidden text that is also too long would bring up a
                // second message.
                return;
            }
        }
        if (registration::TooLong(text)) {
            edit->clear();
            platform::ShowInfo(registration::MaxLengthMessage());
        }
    });
}

} // namespace

TForm2::TForm2(QWidget* parent)
    : registration::ChainWindow(QStringLiteral("Form2"), QStringLiteral("Personal registration"), parent, 560, 760) {
    setOpeningLog(QStringLiteral("Open Personal Registration window"));
    // Fourteen fields and two rows of commands in the window's 760 pixels.
    column_->setContentsMargins(16, 8, 16, 8);
    column_->setSpacing(4);
    addText(QStringLiteral("Login format : any nickname You will remember (not case sensitive)"));
    EditLogin = addKeyboardField(QStringLiteral("Login"), QStringLiteral("Edit1"), false, false, {}, {});
    EditPassword = addKeyboardField(QStringLiteral("Password (don't use password of Your e-mail)"),
                                    QStringLiteral("Edit2"), true, true, {}, {});
    EditRetype = addKeyboardField(QStringLiteral("Retype"), QStringLiteral("Edit3"), true, true, {}, {});
    EditName = addEdit(QStringLiteral("Name"), QStringLiteral("Edit4"));
    EditSurname = addEdit(QStringLiteral("Surname"), QStringLiteral("Edit5"));
    column_->addWidget(new QLabel(QStringLiteral("Gender"), body()));
    ComboGender = new QComboBox(body());
    ComboGender->setObjectName(QStringLiteral("ComboBox2"));
    ComboGender->addItems({QStringLiteral("Female"), QStringLiteral("Male")});
    column_->addWidget(ComboGender);
    EditMail = addKeyboardField(QStringLiteral("Mail"), QStringLiteral("Edit6"), false, false, {}, {});
    // The mail's clear picture puts back "@".
    MailReset = body()->findChild<platform::ClickLabel*>(QStringLiteral("Edit6Clear"));
    connect(MailReset, &platform::ClickLabel::clicked, this, [this] { EditMail->setText(QStringLiteral("@")); });
    EditMobile = addEdit(QStringLiteral("Mobile"), QStringLiteral("Edit7"));
    EditAddress = addEdit(QStringLiteral("Address"), QStringLiteral("Edit8"));
    // The captions are found by their exact text, so this must run after the three fields are
    // added and before setWording() can change the wording. A caption spelled differently above
    // would leave its pointer null, and the setObjectName() calls below would dereference it.
    for (QLabel* l : body()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (l->text() == QLatin1String("Mobile")) Label11 = l;
        if (l->text() == QLatin1String("Address")) Label9 = l;
        if (l->text() == QLatin1String("Mail")) Label8 = l;
    }
    column_->addWidget(new QLabel(QStringLiteral("Country"), body()));
    ComboCountry = new QComboBox(body());
    ComboCountry->setObjectName(QStringLiteral("ComboBox1"));
    ComboCountry->addItems(registration::Countries());
    column_->addWidget(ComboCountry);
    EditReferral = addEdit(QStringLiteral("Referal Code"), QStringLiteral("Edit9"));
    ReferralInfo = platform::makePicture(QStringLiteral("Image20"), QString::fromLatin1(platform::symbol::kInformation),
                                         body(), QStringLiteral("Referal code"));
    putBesideCaption(QStringLiteral("Referal Code"), ReferralInfo);
    EditExtension = addKeyboardField(QStringLiteral("Safe box password extension (optional)"), QStringLiteral("Edit10"),
                                     true, true, {}, {});
    ExtensionInfo = platform::makePicture(QStringLiteral("Image21"), QString::fromLatin1(platform::symbol::kInformation),
                                          body(), QStringLiteral("Safe box password extension"));
    putBesideCaption(QStringLiteral("Safe box password extension (optional)"), ExtensionInfo);
    EditExtensionRetype = addKeyboardField(QStringLiteral("Retype"), QStringLiteral("Edit11"), true, true, {}, {});
    TitleLabel->setObjectName(QStringLiteral("Label4"));
    Label8->setObjectName(QStringLiteral("Label8"));
    Label9->setObjectName(QStringLiteral("Label9"));
    Label11->setObjectName(QStringLiteral("Label11"));

    // Only the login and the two name fields are tested for forbidden words; the passwords, mail,
    // address and other fields get the length limit alone.
    for (QLineEdit* e : {EditLogin, EditName, EditSurname}) watchPersonalEdit(e, true);
    for (QLineEdit* e : {EditPassword, EditRetype, EditMail, EditMobile, EditAddress, EditReferral, EditExtension,
                         EditExtensionRetype})
        watchPersonalEdit(e, false);

    connect(ReferralInfo, &platform::ClickLabel::clicked, this, [] {
        platform::ShowInfo(QStringLiteral("If You were invited by another Quillmont investor, use referal code to "
                                          "activate automated trading monthly fee discount"));
    });
    connect(ExtensionInfo, &platform::ClickLabel::clicked, this, [] {
        // Looked up at the click because registerOnboardingWindows creates TForm5 after this
        // window; a lookup in the constructor would come too early.
        if (auto* w = registration::ChainForms().get<TForm5>()) platform::ExecModal(w);
    });
    sanctions = addCommand(QStringLiteral("Active sanctions program"), QStringLiteral("Image5"), QStringLiteral("Label5"));
    banned = addCommand(QStringLiteral("Banned countries"), QStringLiteral("Image6"), QStringLiteral("Label6"));
    newCommandRow();
    continueEntry = addCommand(QStringLiteral("Continue"), QStringLiteral("Image28"), QStringLiteral("Label28"));
    cancel = addCommand(QStringLiteral("Cancel"), QStringLiteral("Image17"), QStringLiteral("Label29"));
    connect(sanctions.caption, &platform::ClickLabel::clicked, this, &registration::CopySanctionsAddress);
    connect(banned.caption, &platform::ClickLabel::clicked, this, [this] {
        if (!guard()) return;
        if (auto* w = registration::ChainForms().get<TForm84>()) platform::ExecModal(w);
    });
    connect(continueEntry.caption, &platform::ClickLabel::clicked, this, [this] { Continue(); });
    connect(cancel.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Personal Registration process cancelled"));
        close();
    });
}

// Changes only the visible texts. The object names set in the constructor stay, so code that finds
// these labels by name works with either wording.
void TForm2::setWording(const QString& heading, const QString& mail, const QString& mobile, const QString& address) {
    TitleLabel->setText(heading);
    Label8->setText(mail);
    Label11->setText(mobile);
    Label9->setText(address);
}

void TForm2::showEvent(QShowEvent* e) {
    // The base class sees each show event, including the spontaneous ones that the early return
    // below keeps away from the resets.
    registration::ChainWindow::showEvent(e);
    // Restored or uncovered (a spontaneous show): no opening; what the investor typed stays.
    if (e->spontaneous()) return;
    for (QLineEdit* edit : {EditLogin, EditPassword, EditRetype, EditName, EditSurname, EditAddress, EditExtension,
                            EditExtensionRetype})
        edit->clear();
    // The mail and the mobile start with the character their entry needs, not empty; "@" is also
    // what the mail's clear picture restores.
    EditMail->setText(QStringLiteral("@"));
    EditMobile->setText(QStringLiteral("+"));
    ComboCountry->setCurrentIndex(0);
    ComboGender->setCurrentIndex(0);
}

// Continue() calls this only after FillPersonal has received the input. After a refusal the
// passwords therefore stay in the fields and need not be typed again.
void TForm2::ForgetPasswords() {
    for (QLineEdit* edit : {EditPassword, EditRetype, EditExtension, EditExtensionRetype}) edit->clear();
}

// Takes a plain copy, so later changes to the fields do not reach a check already under way.
// Gender and country are passed as the displayed text, not as an index, and nothing is trimmed
// here.
registration::PersonalInput TForm2::input() const {
    registration::PersonalInput in;
    in.login = EditLogin->text();
    in.password = EditPassword->text();
    in.retype = EditRetype->text();
    in.name = EditName->text();
    in.surname = EditSurname->text();
    in.gender = ComboGender->currentText();
    in.mail = EditMail->text();
    in.mobile = EditMobile->text();
    in.address = EditAddress->text();
    in.country = ComboCountry->currentText();
    in.referral = EditReferral->text();
    in.extension = EditExtension->text();
    in.extensionRetype = EditExtensionRetype->text();
    return in;
}

// The order matters: check, count, fill the shared record, show the code window, then mail. The
// steps that can refuse come before NewInvestor receives the form's data.
bool TForm2::Continue() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (!guard()) return false;
    const registration::ChainLinks& links = registration::Links();
    ProgramState& state = *links.state;
    platform::logActivity(QStringLiteral("Personal Registration process to next step"));
    registration::PersonalInput in = input();
    const db::ConnectionPtr con = links.database->CON_4;
    // The lookups are handed over as functions, so CheckPersonal runs a query only where it needs
    // the answer. They capture locals of this call by reference and must not be kept after it
    // returns.
    registration::PersonalLookups lookups;
    lookups.isBanned = [&](const QString& c) { return registration::IsBannedCountry(con, state.DB.BannedCountries, c); };
    lookups.referralValid = [&](const QString& code) {
        return registration::ReferralValid(con, state.DB.Investors, code, state.sc.snapshot()->TR);
    };
    lookups.loginMailExists = [&](const QString& login, const QString& mail) {
        return links.database->CheckConnection() == 1 &&
               registration::LoginMailExists(con, state.DB.Investors, login, mail);
    };
    lookups.mailRequests = [&](const QString& mail) {
        return links.database->CheckConnection() == 1 ? registration::MailRequest(con, state.DB.MailRequest, mail) : 0;
    };
    registration::PersonalCheck check;
    // A database error thrown inside one of the lookups surfaces here. It ends the attempt with a
    // message, and the entries stay as typed.
    try {
        check = registration::CheckPersonal(in, lookups);
    } catch (const db::DbError& e) {
        platform::ShowError(e.message());
        return false;
    }
    // A dropped referral code does not by itself stop the registration. It is removed from the
    // field, from the copy that FillPersonal will use and from the shared record, so that no stale
    // code survives in any of the three.
    if (check.referralDropped) {
        EditReferral->clear();
        in.referral.clear();
        state.NewInvestor.WhoIsReferal.clear();
    }
    // Messages are shown before the refusal is tested, so a notice also appears when the
    // registration goes on, for instance with a refusal flag of false and one information message.
    for (const registration::Message& m : check.messages)
        platform::ShowMessage(m.information ? platform::MessageKind::Information : platform::MessageKind::Error, m.text);
    if (check.refused) return false;

    // Counted where the limit is checked again: another client may have
    // sent a code to the address since the check above.
    QString why;
    // Only Counted goes on; the other outcomes show their reason and leave the form. The count is
    // made before the mail is composed, so a mail that later fails to arrive has still used up one
    // request.
    switch (registration::CountMailRequest(con, state.DB.MailRequest, in.mail, &why)) {
    case registration::CountStatus::Counted: break;
    case registration::CountStatus::Blocked: platform::ShowError(QStringLiteral("E-mail was blocked by Quillmont")); return false;
    case registration::CountStatus::Busy: platform::ShowError(db::BusyText()); return false;
    case registration::CountStatus::Failed: platform::ShowError(why); return false;
    }
    // Filled from the checked copy, not from the fields again, so what is stored is what was
    // judged, without a dropped referral code.
    registration::FillPersonal(state.NewInvestor, in);
    // From here on the registration's rows are its own: they name nobody
    // until its investor is stored (the login is no one's before; another
    // client may take it first), and him afterwards.
    activity::LogUnderRegistration(state);
    auto* codeWindow = registration::ChainForms().get<TForm4>();
    // With no code window the code could not be entered, so the chain goes back to the login and
    // no mail is sent. The request counted above stays counted.
    if (!codeWindow) {
        handOver();
        registration::CancelToLogin();
        return false;
    }
    // The code window gets its address before it is shown, and the passwords are wiped before this
    // window hands over, since the object and its fields live on.
    codeWindow->prepare(in.mail);
    ForgetPasswords();
    handOver();
    codeWindow->show();
    // Lets the code window be drawn before the mail is sent, which may hold up this thread.
    platform::RunEvents();

    const QString code = NewConfirmationCode();
    const ComposedMail mail = registration::ComposeRegistrationMail(in.name, in.surname, code);
    if (TForm3* sender = links.sender ? links.sender() : nullptr)
        sender->Gmail(MailAccountFrom(*state.Options.snapshot()), in.mail, mail.subject, mail.body, QString());
    // The plain code goes into the mail only; the window keeps the enciphered form, so a
    // comparison there has to use the same form.
    codeWindow->Code = Encipher(code);
    return true;
}
