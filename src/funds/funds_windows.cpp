#include "funds/funds_windows.h"

#include "funds/address_book_window.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/blockchain_fees_window.h"
#include "funds/crypto_deposit_window.h"
#include "funds/deposit_addresses_window.h"
#include "funds/deposit_entry.h"
#include "funds/fiat_deposit_window.h"
#include "funds/deposit_distribution_withdrawal_window.h"
#include "funds/fee_calculation_window.h"
#include "funds/free_trading_withdrawal_window.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "funds/safe_box_withdrawal_window.h"
#include "funds/swap_balance_withdrawal_window.h"
#include "funds/withdrawal_destinations.h"
#include "funds/withdrawal_request_sender.h"
#include "trading/order_window.h"
#include "shell/product_hub_window.h"
#include "core/busy_window.h"
#include "core/confirmation_code_window.h"
#include "platform/seams.h"
#include "trading/free_trading_window.h"

#include <QTimer>

void registerFundsWindows(platform::Forms& forms, db::Database& database) {
    forms.create<TForm49>();
    TForm51* fees = forms.create<TForm51>();
    fees->setDatabase(&database);
    fees->toolbar = [&forms] { return forms.byName(QStringLiteral("Form141")); };
    forms.create<TForm75>();
    // The deposit windows restart the free-trading timers whenever they close
    // after an opening for the free-trading account (from that window or the
    // holdings window); the product windows register their own timers.
    TForm81* cryptoDeposit = forms.create<TForm81>();
    cryptoDeposit->setDatabase(&database);
    cryptoDeposit->busy = forms.get<TForm58>();
    TForm82* addressList = forms.create<TForm82>();
    addressList->setDatabase(&database);
    cryptoDeposit->showAllAddresses = [addressList](const QString& account) {
        if (const auto a = deposits::productAccount(account)) addressList->Open(*a);
    };
    // The fiat FAQ window belongs to a later subsystem: found by its name.
    TForm83* fiatDeposit = forms.create<TForm83>();
    fiatDeposit->setDatabase(&database);
    fiatDeposit->showFaq = [&forms] {
        if (auto* faq = qobject_cast<QDialog*>(forms.byName(QStringLiteral("Form85")))) platform::ExecModal(faq);
    };
    funds::setDepositHostTimers(forms, QStringLiteral("FT"), [&forms](bool running) {
        if (!running) return;
        if (TForm77* w = forms.get<TForm77>()) {
            w->startTimers();
        }
    });
    // The withdrawal windows share the fee-steps pop-up.
    TForm99* feeSteps = forms.create<TForm99>();
    TForm86* ftWithdrawal = forms.create<TForm86>();
    for (WithdrawalWindow* w : std::initializer_list<WithdrawalWindow*>{
             ftWithdrawal, forms.create<TForm114>(), forms.create<TForm127>(), forms.create<TForm137>()})
        w->feeSteps = feeSteps;
    // The free-trading member stops the free-trading window's timers at show
    // and restarts them when it closes (opened from that window or from the
    // holdings window); it also closes the deposit-address and partners windows.
    ftWithdrawal->stopOpenerTimers = [&forms] {
        if (TForm77* w = forms.get<TForm77>()) {
            w->stopTimers();
        }
    };
    ftWithdrawal->restartOpenerTimers = [&forms] {
        if (TForm77* w = forms.get<TForm77>()) {
            w->startTimers();
        }
    };
    ftWithdrawal->onClosing = [&forms] {
        for (const QString& name : {QStringLiteral("Form82"), QStringLiteral("Form93")})
            if (QWidget* w = forms.byName(name); w && w->isVisible()) w->close();
    };
    TForm158* book = forms.create<TForm158>();
    book->busy = forms.get<TForm58>();
    book->toolbar = [&forms] { return forms.byName(QStringLiteral("Form141")); };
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
            w->startTimers();
        }
    };
    confirmation::RegisterOperation(QStringLiteral("form86"), ft);
    confirmation::RegisterOperation(QStringLiteral("form114"), {showModal(static_cast<TForm114*>(nullptr)), {}, {}});
    confirmation::RegisterOperation(QStringLiteral("form127"), {showModal(static_cast<TForm127*>(nullptr)), {}, {}});
    confirmation::RegisterOperation(QStringLiteral("form137"), {showModal(static_cast<TForm137*>(nullptr)), {}, {}});
    confirmation::RegisterOperation(QStringLiteral("form75"), {showModal(static_cast<TForm75*>(nullptr)), {}, {}});
}

void registerWithdrawalCommands(platform::Forms& forms, db::Database& database) {
    withdrawal::registerWithdrawalDestinations(database);
    withdrawal::SenderEnv env;
    env.database = &database;
    env.sell = forms.get<TForm78>();
    env.buy = forms.get<TForm79>();
    env.busy = forms.get<TForm58>();
    env.refreshFreeTradingOrders = [&forms] {
        if (TForm77* w = forms.get<TForm77>()) {
            w->ShowOpenOrders();
            w->ShowClosedOrders();
        }
    };
    withdrawal::registerWithdrawalRequestSender(std::move(env));
}
