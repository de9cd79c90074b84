#include "products/products_windows.h"

#include "funds/regular_saving_balance.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/partner_requests_window.h"
#include "products/partners_window.h"
#include "products/regular_saving_settings_window.h"
#include "products/regular_saving_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_balance_window.h"
#include "products/swap_request_confirmation_window.h"
#include "products/new_partner_request_window.h"
#include "products/swap_request_details_window.h"
#include "products/swap_request_history_window.h"
#include "products/balance_statement_windows.h"
#include "products/partner_balances_window.h"
#include "products/partner_request_store.h"
#include "shell/command_gates.h"
#include "shell/login_flow.h"
#include "shell/product_hub_window.h"
#include "core/busy_window.h"
#include "core/code_mail.h"
#include "core/confirmation_code_window.h"
#include "core/connection_alert_window.h"
#include "core/program_state.h"
#include "core/cipher.h"
#include "core/message_store_window.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "products/distribution_schema_window.h"
#include "trading/quick_trade_frame.h"
#include "funds/deposit_distribution_withdrawal_window.h"
#include "funds/swap_balance_withdrawal_window.h"
#include "funds/crypto_deposit_window.h"
#include "funds/fiat_deposit_window.h"
#include "funds/deposit_entry.h"
#include "funds/safe_box_withdrawal_window.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "products/regular_saving_rules.h"
#include "funds/withdrawal_gates.h"
#include "products/account_rules.h"
#include <QLabel>
#include <QPushButton>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// The account window's Withdraw hands over to the code window and then its
// withdrawal window; Deposit to the deposit windows, with Timer1 held
// while they are shown.
void wireAccountWindow(platform::Forms& forms, db::Database& database, account::AccountCards* cards,
                       WithdrawalWindow* withdrawal) {
    account::AccountHooks& h = cards->hooks;
    h.database = &database;
    const QString toOpen = account::members(cards->kind).toOpen;
    h.startWithdrawal = [&forms, withdrawal, toOpen](const QString& coin) {
        if (withdrawal) withdrawal->Coin = coin;
        OpenCodeWindow(forms.get<TForm52>(), toOpen,
                       CodeMailFor(ProgramState::current(), login::MailSender(), CodeMailKind::Withdrawal),
                       forms.get<TForm58>());
    };
    // The deposit windows read Deposit's gates again at each of their
    // commands: the usual ones and the swap balance's own statement (its
    // request not read: refused).
    const funds::DepositGate lock = [cards]() -> QString {
        if (!cards->locks) return {};
        const account::StateInput in = cards->locks();
        if (cards->kind == account::Kind::SwapBalance && in.lockNotRead) return gates::kNotRead;
        return in.ownStatement ? account::kOwnStatementDeposit : QString();
    };
    h.openCryptoDeposit = [&forms, &database, lock](const QString& priznak, const QString& coin) {
        funds::OpenCryptoDeposit(
            forms, {priznak, coin, priznak != QLatin1String("SB"), funds::depositGate(database, priznak, false, lock)});
    };
    h.openFiatDeposit = [&forms, &database, lock](const QString& priznak, const QString& currency,
                                                  const QString& reference) {
        if (TForm83* d = forms.get<TForm83>())
            d->Open({priznak, currency, false, funds::depositGate(database, priznak, true, lock)}, reference);
    };
    // The deposit windows hold Timer1 while they are shown and release it
    // when they close (it runs again while the account window shows).
    QTimer* timer = cards->Timer1;
    funds::setDepositHostTimers(forms, account::members(cards->kind).priznak,
                                [timer](bool running) { platform::holdFollowing(timer, !running); });
    h.busyWindow = [&forms] { return forms.get<TForm58>(); };
    h.showAllAddresses = [&forms](const QString& priznak) {
        TForm81* d = forms.get<TForm81>();
        if (d && d->showAllAddresses) d->showAllAddresses(priznak);
    };
}

}  // namespace

void registerProductsWindows(platform::Forms& forms, db::Database& database) {
    forms.create<TForm72>();
    TForm74* rs = forms.create<TForm74>();
    TForm93* partners = forms.create<TForm93>();
    // The toolbars open over the Business solutions menu, looked up when shown.
    auto businessMenu = [&forms] { return forms.byName(QStringLiteral("Form134")); };
    TForm109* sbToolbar = forms.create<TForm109>();
    sbToolbar->businessMenu = businessMenu;
    TForm111* sbConfirmation = forms.create<TForm111>();
    TForm112* sb = forms.create<TForm112>();
    TForm121* ddToolbar = forms.create<TForm121>();
    ddToolbar->businessMenu = businessMenu;
    TForm126* dd = forms.create<TForm126>();
    TForm136* sf = forms.create<TForm136>();
    TForm138* partnerRequests = forms.create<TForm138>();
    TForm92* partnerRequest = forms.create<TForm92>();
    TForm110* sbDetails = forms.create<TForm110>();
    // The Trader cards: their quick-trade frames reach the order windows here,
    // and the swap-balance one refuses while the investor confirmed his side.
    for (TFrame162* frame : {sb->Frame1591, dd->Frame1601, sf->Frame1571}) frame->setEnvironment(&forms, &database);
    // The account windows decide their locks by the investor's request as the
    // table holds it at the command, never as the toolbar's last pass read it
    // (up to a minute ago): a request that cannot be read is a lock not read,
    // and the commands it guards refuse. (The connection's own check is not
    // asked here: it refreshes the windows' commands, which ask for the locks
    // again.)
    sb->currentRequest = [&database]() -> std::optional<sbreq::RRequest> {
        const db::ConnectionPtr c = database.CON_4;
        if (!c) return std::nullopt;
        ProgramState& state = ProgramState::current();
        try {
            return sbreq::Load_SBRequest(c, state.DB.SBRequests, state.Investor.snapshot()->login);
        } catch (const db::DbError&) {
            return std::nullopt;
        }
    };
    // The same reads on a connection of their own, for a pass's read off the
    // window thread (the statement's failure is a lock not read).
    sb->requestRead = [&database] {
        ProgramState& state = ProgramState::current();
        return std::function<std::optional<sbreq::RRequest>()>(
            [&database, table = state.DB.SBRequests, login = state.Investor.snapshot()->login]()
                -> std::optional<sbreq::RRequest> {
                try {
                    const db::ConnectionPtr c = database.NewConnection();
                    if (!c) return std::nullopt;
                    return sbreq::Load_SBRequest(c, table, login);
                } catch (const db::DbError&) {
                    return std::nullopt;
                }
            });
    };
    dd->requestRead = [ddToolbar, &database] {
        return std::function<std::optional<dd::RRequest>()>(
            [&database, store = ddToolbar->Store()]() -> std::optional<dd::RRequest> {
                try {
                    const db::ConnectionPtr c = database.NewConnection();
                    if (!c) return std::nullopt;
                    return store.Load_DDRequest(c, QString()).request;
                } catch (const db::DbError&) {
                    return std::nullopt;
                }
            });
    };
    dd->currentRequest = [ddToolbar, &database]() -> std::optional<dd::RRequest> {
        const db::ConnectionPtr c = database.CON_4;
        if (!c) return std::nullopt;
        try {
            return ddToolbar->Store().Load_DDRequest(c, QString()).request;
        } catch (const db::DbError&) {
            return std::nullopt;
        }
    };
    // A withdrawal of either account reads its lock again when its request
    // is claimed, before any fee order.
    withdrawal::productLocks()[QStringLiteral("SB")] = &account::swapLockNow;
    withdrawal::productLocks()[QStringLiteral("DD")] = &account::distributionLockNow;
    // The regular-savings withdrawal reads the minimum period again where
    // its request is stored.
    if (TForm75* rsWithdrawal = forms.get<TForm75>())
        rsWithdrawal->periodRefusal = [](const db::ConnectionPtr& c, const QString& loginKey, const QString& serverDate) {
            ProgramState& state = ProgramState::current();
            const auto options = state.Options.snapshot();
            return rs::PeriodRefusalNow(c, loginKey, serverDate,
                                        {options->RS_MinWithdrawalPeriod, options->RS_ForceMinPeriod == state.sc.snapshot()->TR});
        };
    wireAccountWindow(forms, database, sb->cards, forms.get<TForm114>());
    wireAccountWindow(forms, database, dd->cards, forms.get<TForm127>());
    wireAccountWindow(forms, database, sf->cards, forms.get<TForm137>());

    // What the request toolbars and their dialogs reach of other windows.
    ProgramState& state = ProgramState::current();
    auto* codeWindow = forms.get<TForm52>();
    auto* busy = forms.get<TForm58>();
    // The regular-savings withdrawal entry and the balance its withdrawal window reads.
    rs->Form52 = codeWindow;
    rs->Form58 = busy;
    rs->sendCodeMail = [&state] { CodeMailFor(state, login::MailSender(), CodeMailKind::Withdrawal)(); };
    // The withdrawal window reads the balance fresh when it opens, a command
    // that reads at once without touching the Balance card (a failed read
    // gives the value read before in the session, not current, or none), and
    // again while it shows a value that is not current.
    funds::setRegularSavingBalanceSource({[rs] { return rs->balanceRead(); },
                                          [rs](const std::optional<Decimal>& read) { return rs->noteBalance(read); }});
    ddToolbar->Form93 = partners;
    ddToolbar->Form126 = dd;
    ddToolbar->Form52 = codeWindow;
    ddToolbar->Form58 = busy;
    ddToolbar->Form54 = forms.get<TForm54>();
    ddToolbar->sendCodeMail = [&state] { CodeMailFor(state, login::MailSender(), CodeMailKind::DepositDistribution)(); };
    sbToolbar->Form110 = sbDetails;
    sbToolbar->showAccountWindow = [sb] { platform::ExecModal(sb); };
    // "Confirm my balance" refills the account window's open deposits and
    // withdrawals (shown or not) and counts them; a failed read is no count.
    auto counted = [](const account::ListResult& r) { return r.ok ? std::optional<int>(r.count) : std::nullopt; };
    sbToolbar->openDeposits = [sb, counted] { return counted(sb->ShowOpenDeposits()); };
    sbToolbar->openWithdrawals = [sb, counted] { return counted(sb->ShowOpenWithdrawals()); };
    TForm117* sbHistory = forms.create<TForm117>();
    sbToolbar->showHistory = [sbHistory] { platform::ExecModal(sbHistory); };
    // The two statements and the partner's balances.
    TForm113* sbPartnerAccount = forms.create<TForm113>();
    TForm115* ownStatement = forms.create<TForm115>();
    TForm116* partnerStatement = forms.create<TForm116>();
    sbPartnerAccount->Form109 = sbToolbar;
    ownStatement->Form109 = sbToolbar;
    partnerStatement->Form109 = sbToolbar;
    sbToolbar->showPartnerAccount = [sbPartnerAccount](const sbreq::RRequest& request) {
        sbPartnerAccount->request = request;
        platform::ExecModal(sbPartnerAccount);
    };
    sbToolbar->showOwnStatement = [ownStatement](const sbreq::RRequest& request) {
        ownStatement->request = request;
        platform::ExecModal(ownStatement);
    };
    sbToolbar->showPartnerStatement = [partnerStatement](const sbreq::RRequest& request) {
        partnerStatement->request = request;
        platform::ExecModal(partnerStatement);
    };
    sbToolbar->closeAccountWindows = [sb, sbPartnerAccount] {
        sb->close();
        sbPartnerAccount->CloseWindow();
    };
    sbToolbar->Form93 = partners;
    sbToolbar->Form111 = sbConfirmation;
    sbConfirmation->Form109 = sbToolbar;
    sbConfirmation->Form52 = codeWindow;
    sbConfirmation->Form58 = busy;
    sbConfirmation->sendCodeMail = [&state] { CodeMailFor(state, login::MailSender(), CodeMailKind::SwapBalance)(); };
    partnerRequest->Form93 = partners;
    partnerRequest->Form58 = busy;
    partners->hubToolbar = [&forms] { return forms.byName(QStringLiteral("Form73")); };
    partners->refreshSwapPanel = [sbToolbar] { sbToolbar->Timer1Timer(); };
    partners->openSwapCode = [&state, codeWindow, busy] {
        OpenCodeWindow(codeWindow, QStringLiteral("SB"), CodeMailFor(state, login::MailSender(), CodeMailKind::SwapBalance), busy);
    };
    partners->addDDPartner = [ddToolbar](const QString& code) {
        if (!ddToolbar->Form122) return;
        ddToolbar->Form122->InsertPartner(code);
        ddToolbar->Form122->PrintPartners();
    };
    partners->openReverseRequest = [partnerRequest, &state](const QString& name, const QString& code) {
        partnerRequest->bothside = 1;
        partnerRequest->e4 = name;
        partnerRequest->e5 = code;
        partnerRequest->c6 = state.sc.snapshot()->FL;
        platform::ExecModal(partnerRequest);
    };
    partners->storeMessage = [&forms](const partners::Message& m) {
        auto* store = forms.get<TForm50>();
        if (!store) return;
        store->Edit1->setText(m.subject);
        store->Memo6->setPlainText(m.body);
        store->ToggleSwitch1->setState(QStringLiteral("tssOff"));
        store->Edit2->clear();
        store->SendMessage(m.recipient);
    };
    partnerRequests->storeMessage = partners->storeMessage;
    partnerRequests->openReverseRequest = partners->openReverseRequest;
    partners->sendMail = [&state](const QString& to, const QString& subject, const QString& body) {
        return login::MailSender().Gmail(MailAccountFrom(*state.Options.snapshot()), to, subject, body, QString()) ==
               TForm3::HandOff::Started;
    };
    using db::ConnectionWindow;
    database.registerWindow(ConnectionWindow::RegularSavings, connectionHooks(rs, &TForm74::Image13, true));
    database.registerWindow(ConnectionWindow::SwapBalance, connectionHooks<PartnerAccountWindow>(sb, &PartnerAccountWindow::Image38, true));
    database.registerWindow(ConnectionWindow::DepositDistribution, connectionHooks<PartnerAccountWindow>(dd, &PartnerAccountWindow::Image38, true));
    database.registerWindow(ConnectionWindow::SafeBox, connectionHooks(sf, &TForm136::Image38, true));
    database.registerWindow(ConnectionWindow::Partners, connectionHooks(partners, &TForm93::Image38, true));

    // The swap-balance and deposit-distribution withdrawal windows stop the
    // 60-second Timer1 of their product window at show and restart it on close;
    // the safe box's withdrawal window leaves the safe box's timer alone.
    auto productTimer = [&forms](const QString& window) -> QTimer* {
        QWidget* w = forms.byName(window);
        return w ? w->findChild<QTimer*>(QStringLiteral("Timer1")) : nullptr;
    };
    auto linkTimer = [&productTimer](WithdrawalWindow* withdrawal, const QString& window) {
        if (!withdrawal) return;
        withdrawal->stopOpenerTimers = [productTimer, window] {
            if (QTimer* t = productTimer(window)) platform::holdFollowing(t, true);
        };
        withdrawal->restartOpenerTimers = [productTimer, window] {
            if (QTimer* t = productTimer(window)) platform::holdFollowing(t, false);
        };
    };
    linkTimer(forms.get<TForm114>(), QStringLiteral("Form112"));
    linkTimer(forms.get<TForm127>(), QStringLiteral("Form126"));

    // The requests that wait behind the confirmation code window.
    confirmation::RegisterOperation(QStringLiteral("SB"), {[&forms] {
        if (auto* w = forms.get<TForm93>()) w->InsertRequest();
    }, {}, {}});
    confirmation::RegisterOperation(QStringLiteral("SB2"), {[&forms] {
        if (auto* w = forms.get<TForm111>()) w->RequestConfirm();
    }, {}, {}});
    confirmation::RegisterOperation(QStringLiteral("DD"), {[&forms] {
        if (auto* w = forms.get<TForm121>()) w->InsertRequest();
    }, {}, {}});
}
