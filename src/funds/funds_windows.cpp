#include "funds/funds_windows.h"

#include "funds/address_book_window.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/blockchain_fees_window.h"
#include "funds/crypto_deposit_window.h"
#include "funds/fiat_deposit_window.h"
#include "funds/deposit_distribution_withdrawal_window.h"
#include "funds/free_trading_withdrawal_window.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "funds/safe_box_withdrawal_window.h"
#include "funds/swap_balance_withdrawal_window.h"
#include "shell/product_hub_window.h"
#include "core/confirmation_code_window.h"
#include "platform/seams.h"
#include "trading/free_trading_window.h"

#include <QTimer>

void registerFundsWindows(platform::Forms& forms, db::Database& database) {
    forms.create<TForm49>();
    TForm51* fees = forms.create<TForm51>();
    forms.create<TForm75>();
    // The deposit windows restart the free-trading timers when they close
    // after its commands opened them (account "FT").
    auto restartFreeTrading = [&forms](const QString& priznak) {
        if (priznak != QLatin1String("FT")) return;
        if (TForm77* w = forms.get<TForm77>()) {
            w->Timer1->start();
            w->Timer2->start();
        }
    };
    forms.create<TForm81>()->onClosed = restartFreeTrading;
    forms.create<TForm83>()->onClosed = restartFreeTrading;
    forms.create<TForm86>();
    forms.create<TForm114>();
    forms.create<TForm127>();
    forms.create<TForm137>();
    forms.create<TForm158>();
    database.registerWindow(db::ConnectionWindow::Fees, connectionHooks(fees, &TForm51::Image38, true));

    // The withdrawal windows that wait behind the confirmation code window.
    auto showModal = [&forms](auto* tag) {
        using W = std::remove_pointer_t<decltype(tag)>;
        return [&forms] {
            if (W* w = forms.get<W>()) platform::ExecModal(w);
        };
    };
    confirmation::Operation ft{showModal(static_cast<TForm86*>(nullptr)), {}, {}};
    // The free-trading window stopped its refresh timers before asking.
    ft.onClose = [&forms] {
        if (TForm77* w = forms.get<TForm77>()) {
            w->Timer1->start();
            w->Timer2->start();
        }
    };
    confirmation::RegisterOperation(QStringLiteral("form86"), ft);
    confirmation::RegisterOperation(QStringLiteral("form114"), {showModal(static_cast<TForm114*>(nullptr)), {}, {}});
    confirmation::RegisterOperation(QStringLiteral("form127"), {showModal(static_cast<TForm127*>(nullptr)), {}, {}});
    confirmation::RegisterOperation(QStringLiteral("form137"), {showModal(static_cast<TForm137*>(nullptr)), {}, {}});
    confirmation::RegisterOperation(QStringLiteral("form75"), {showModal(static_cast<TForm75*>(nullptr)), {}, {}});
}
