#include "consumer_account/consumer_account_windows.h"

#include "consumer_account/consumer_account_window.h"
#include "shell/product_hub_window.h"
#include "core/confirmation_code_window.h"

void registerConsumerAccountWindows(platform::Forms& forms, db::Database& database) {
    TForm94* ca = forms.create<TForm94>();
    ca->setContext(&forms, &database);
    database.registerWindow(db::ConnectionWindow::ConsumerAccount, connectionHooks(ca, &TForm94::Image92, true));

    // The signatures that wait behind the confirmation code window.
    auto call = [&forms](bool (TForm94::*operation)()) {
        return [&forms, operation] {
            if (TForm94* w = forms.get<TForm94>()) (w->*operation)();
        };
    };
    confirmation::RegisterOperation(QStringLiteral("Sign"), {call(&TForm94::Make_Signature), {}, {}});
    confirmation::RegisterOperation(QStringLiteral("Sign2"), {call(&TForm94::Sign_All), {}, {}});
    confirmation::RegisterOperation(QStringLiteral("EncashSign"), {call(&TForm94::Make_EncasheSignature), {}, {}});
}
