/*
 * Creates the consumer account window with its pop-ups and dialogs, and wires it to the database,
 * the quick-trade frame and the confirmation code window. The account window comes first, because
 * the frame is built on its Card14. Calls then run both ways: the window prepares and shows the
 * frame through hooks, while the frame asks whether its card is active and can open the Balance
 * card.
 */
#include "consumer_account/consumer_account_windows.h"

#include "consumer_account/consumer_account_window.h"
#include "consumer_account/payment_notice_windows.h"
#include "consumer_account/schedule_dialog.h"
#include "shell/product_hub_window.h"
#include "core/confirmation_code_window.h"
#include "trading/quick_trade_frame.h"

#include <QLayout>
#include <QPointer>

void registerConsumerAccountWindows(platform::Forms& forms, db::Database& database) {
    TForm94* ca = forms.create<TForm94>();
    // The pop-ups and the schedule dialog of the payment card.
    forms.create<TForm104>();
    forms.create<TForm105>();
    forms.create<TForm106>();
    forms.create<TForm156>();
    if (!forms.get<consumer_account::TForm95>()) forms.create<consumer_account::TForm95>();
    ca->setContext(&forms, &database);
    database.registerWindow(db::ConnectionWindow::ConsumerAccount, connectionHooks(ca, &TForm94::Image92, true));

    // The Trader card holds the quick-trade frame on the consumer account's pair.
    auto* frame = new TFrame162(ca->Card14);
    frame->configure(QStringLiteral("Frame1621"));
    frame->setEnvironment(&forms, &database);
    if (ca->Card14->layout()) ca->Card14->layout()->addWidget(frame);
    // Should the window be destroyed before the frame, this pointer turns null: the card then
    // counts as not active and the Balance request does nothing.
    QPointer<TForm94> host(ca);
    frame->traderCardActive = [host] { return host && host->isTraderCardActive(); };
    frame->hostBalanceCard = [host] {
        if (host) host->Label149Click();
    };
    QPointer<TFrame162> f(frame);
    TForm94::traderFrameHooks().prepare = [f] {
        if (!f) return;
        f->Create();
        f->stopTimers();
    };
    TForm94::traderFrameHooks().show = [f](const TraderFrameHost& h) {
        if (!f) return;
        f->AK_Glob = h.AK_Glob;
        f->SC_Glob = h.SC_Glob;
        f->Priznak_Glob = h.Priznak_Glob;
        f->FormShow();
    };

    // The signatures that wait behind the confirmation code window.
    auto call = [&forms](bool (TForm94::*operation)()) {
        // The window is looked up when the operation runs, not at registration, so without a
        // TForm94 nothing happens. The operation's bool result is dropped.
        return [&forms, operation] {
            if (TForm94* w = forms.get<TForm94>()) (w->*operation)();
        };
    };
    // The names must match the ones openSigning receives, such as "Sign" from Sign1.
    confirmation::RegisterOperation(QStringLiteral("Sign"), {call(&TForm94::Make_Signature), {}, {}});
    confirmation::RegisterOperation(QStringLiteral("Sign2"), {call(&TForm94::Sign_All), {}, {}});
    confirmation::RegisterOperation(QStringLiteral("EncashSign"), {call(&TForm94::Make_EncasheSignature), {}, {}});

    // The schedule dialog of the New encashment card.
    if (!forms.get<consumer_account::TForm97>()) forms.create<consumer_account::TForm97>();
}
