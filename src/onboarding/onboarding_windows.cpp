/*
 * Builds the onboarding windows into the shared form registry and wires those that need more than
 * construction. The database and the registry go to the constructors of TForm39 and TForm101,
 * while TForm28, TForm85 and TForm120 get a pointer, a callback or links afterwards. Lookups in
 * the registry are by type, so a window must be registered before something asks for it.
 */
#include "onboarding/onboarding_windows.h"

#include "onboarding/banned_countries_window.h"
#include "onboarding/camera_window.h"
#include "onboarding/client_information_sheet_window.h"
#include "onboarding/consent_window.h"
#include "onboarding/inheritance_password_window.h"
#include "onboarding/legislative_toolbar_window.h"
#include "onboarding/personal_registration_window.h"
#include "onboarding/policy_window.h"
#include "onboarding/privacy_policy_window.h"
#include "onboarding/questionnaire_window.h"
#include "onboarding/registration_code_window.h"
#include "onboarding/risk_disclosure_window.h"
#include "onboarding/safe_box_extension_window.h"
#include "onboarding/fiat_faq_window.h"
#include "onboarding/general_agreement_window.h"
#include "platform/seams.h"
#include "onboarding/safety_rules_window.h"
#include "onboarding/secondary_password_window.h"
#include "onboarding/security_question_window.h"
#include "onboarding/verification_accepted_window.h"
#include "onboarding/verification_refused_window.h"
#include "shell/product_hub_window.h"

void registerOnboardingWindows(platform::Forms& forms, db::Database& database) {
    forms.create<TForm19>();
    forms.create<TForm20>();
    forms.create<TForm28>()->forms = &forms;
    forms.create<TForm39>(database, forms);
    forms.create<TForm59>();
    forms.create<TForm66>();
    forms.create<TForm67>();
    forms.create<TForm84>();
    // The callback holds a reference to `forms`, so the registry must outlive TForm85. TForm84 is
    // looked up when the callback runs, and nothing opens if it is not registered.
    forms.create<TForm85>()->showBannedCountries = [&forms] {
        if (TForm84* w = forms.get<TForm84>()) platform::ExecModal(w);
    };
    forms.create<TForm101>(database, forms);
    auto* legislative = forms.create<TForm120>();
    // Resolved now, not on use: a hub registered later would not be linked.
    legislative->hub = forms.get<TForm73>();
    legislative->forms = &forms;
    forms.create<TForm163>();
    forms.create<TForm164>();
    // The registration chain's windows that live for the whole run.
    forms.create<TForm152>();
    forms.create<TForm2>();
    forms.create<TForm5>();
    forms.create<TForm4>();
    forms.create<TForm10>();
    forms.create<TForm60>();
    forms.create<TForm11>();
}
