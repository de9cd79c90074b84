/*
 * Builds the settings window's verification pages, links them to one another and to one shared
 * identity record, and returns callbacks to run around a page change.
 * makeSettingsVerificationPages is registered as a factory, so the pages come into being when it
 * is called with a parent. registerSettingsWindows sets this up at start, together with the login
 * window's recovery and inheritance hooks. The returned callbacks hold guarded pointers, so they
 * may outlive the pages they act on.
 */
#include "app/settings_wiring.h"

#include "core/database.h"
#include "core/program_state.h"
#include "onboarding/bank_account_page.h"
#include "onboarding/id_document_page.h"
#include "onboarding/origin_of_funds_page.h"
#include "onboarding/questionnaire_page.h"
#include "onboarding/selfie_capture_frame.h"
#include "platform/seams.h"
#include "platform/window_base.h"
#include "shell/account_settings_window.h"
#include "shell/inheritance_notice_window.h"
#include "shell/login_flow.h"
#include "shell/login_window.h"
#include "shell/login_window_cards.h"
#include "shell/password_recovery_windows.h"

#include <QPointer>

SettingsVerificationPages makeSettingsVerificationPages(QWidget* parent,
                                                               std::function<void(const QString&)> selectFrame) {
    static RIdentityVerification standalone;  // when no main window exists (tests of the host)
    // The pages below all get this pointer, so what one stores in the record is there for the
    // others. They keep it after this function returns, which is why the fallback has to be
    // static.
    RIdentityVerification* record = TForm1::instance() ? &TForm1::instance()->IdentityVerification : &standalone;
    auto* id = new TFrame23(parent);
    auto* bank = new TFrame65(parent);
    auto* funds = new TFrame26(parent);
    auto* questionnaire = new TFrame166(parent);
    auto* capture = new TFrame167(QStringLiteral("Frame1671"), parent);
    id->bankPage = bank;
    id->fundsPage = funds;
    bank->fundsPage = funds;
    // The list converts four different page types to their common base. The capture frame is not
    // in it because it takes the same links through its context.
    for (VerificationPage* page : std::initializer_list<VerificationPage*>{id, bank, funds, questionnaire}) {
        page->selectFrame = selectFrame;
        page->record = record;
    }
    capture->context.record = record;
    capture->context.database = &db::Database::instance();
    capture->context.state = &ProgramState::current();
    capture->context.forms = &platform::forms();
    // The top-level window is looked up once, here. If it is destroyed, or parent is null,
    // closeHost does nothing.
    QPointer<QWidget> host(parent ? parent->window() : nullptr);
    const auto closeHost = [host] {
        if (host) host->close();
    };
    capture->context.closeHost = closeHost;
    for (VerificationPage* page : std::initializer_list<VerificationPage*>{id, bank, funds, questionnaire})
        page->closeHost = closeHost;
    SettingsVerificationPages p;
    // beforeFront and afterFront compare these keys exactly, so a renamed key must be renamed
    // there as well.
    p.pages = {{QStringLiteral("frame231"), id},
               {QStringLiteral("frame651"), bank},
               {QStringLiteral("frame261"), funds},
               {QStringLiteral("frame1661"), questionnaire},
               {QStringLiteral("frame1671"), capture}};
    QPointer<TFrame23> idp(id);
    QPointer<TFrame65> bankp(bank);
    QPointer<TFrame26> fundsp(funds);
    QPointer<TFrame166> questionnairep(questionnaire);
    QPointer<TFrame167> capturep(capture);
    p.beforeFront = [=](const QString& frame) {
        // The wizard's pages on the settings pages' background.
        for (QWidget* page : std::initializer_list<QWidget*>{bankp, fundsp, questionnairep})
            if (page && frame.compare(page->objectName(), Qt::CaseInsensitive) == 0)
                page->setStyleSheet(QStringLiteral("background-color: rgb(36, 41, 48);"));
        if (frame == QLatin1String("frame231") && idp) idp->Reset(platform::Now());
        if (frame == QLatin1String("frame651") && bankp) {
            // Both flags come from one snapshot, so they belong to the same state of the options.
            const auto options = ProgramState::current().Options.snapshot();
            bankp->Reset(options->CanRegisterUSDAccount, options->CanRegisterEURAccount);
        }
        if (frame == QLatin1String("frame261") && fundsp) fundsp->Reset();
        if (frame == QLatin1String("frame1671") && capturep) {
            capturep->Panel1->show();
            capturep->FormShow();
        }
    };
    // The questionnaire is started after the page change, where the other pages are reset before
    // it.
    p.afterFront = [=](const QString& frame) {
        if (frame == QLatin1String("frame1661") && questionnairep) questionnairep->Show();
    };
    p.selectPassport = [=] {
        if (idp) idp->Label5Click();
    };
    p.cameraOff = [=] {
        if (capturep) capturep->CameraOff();
    };
    return p;
}

// The recovery chain and the inheritance notice open from the login window
// and return to it: the main window shows again as it was left and its
// login window restarts.
void registerRecoveryWiring() {
    login::UpdateLoginHooks([](login::LoginHooks& h) {
        h.openRecovery = [] { return recovery::OpenPasswordRecovery(); };
        h.openInheritance = [] { return OpenInheritanceNotice(); };
    });
    // The main window is looked up when the return happens, so registration does not need it to
    // exist; without one the return does nothing.
    recovery::SetReturnToLogin([] {
        if (TForm1* main = TForm1::instance()) main->ReturnToLoginWindow();
    });
}

void registerSettingsWindows(platform::Forms& forms, db::Database& database) {
    SetVerificationPagesFactory(&makeSettingsVerificationPages);
    registerAccountSettingsWindow(forms, database);
    registerRecoveryWiring();
}
