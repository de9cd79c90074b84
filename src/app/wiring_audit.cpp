#include "app/wiring_audit.h"

#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "analytics/balance_details_window.h"
#include "analytics/monthly_report_window.h"
#include "analytics/program_choice_window.h"
#include "analytics/referral_program_window.h"
#include "analytics/trading_chart_options_frame.h"
#include "analytics/watched_positions_window.h"
#include "consumer_account/consumer_account_window.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/unlock_window.h"
#include "funds/address_book_window.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/blockchain_fees_window.h"
#include "funds/crypto_deposit_window.h"
#include "funds/deposit_addresses_window.h"
#include "funds/deposit_distribution_withdrawal_window.h"
#include "funds/fiat_deposit_window.h"
#include "funds/free_trading_withdrawal_window.h"
#include "funds/regular_saving_balance.h"
#include "funds/safe_box_withdrawal_window.h"
#include "funds/swap_balance_withdrawal_window.h"
#include "onboarding/fiat_faq_window.h"
#include "onboarding/legislative_toolbar_window.h"
#include "onboarding/registration_chain.h"
#include "platform/window_base.h"
#include "products/balance_statement_windows.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/new_partner_request_window.h"
#include "products/partner_balances_window.h"
#include "products/partner_requests_window.h"
#include "products/partners_window.h"
#include "products/regular_saving_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_balance_window.h"
#include "products/swap_request_confirmation_window.h"
#include "shell/account_settings_window.h"
#include "shell/fees_window.h"
#include "shell/heartbeat.h"
#include "shell/login_flow.h"
#include "shell/message_editor_window.h"
#include "shell/messages_window.h"
#include "shell/password_recovery.h"
#include "shell/product_hub_window.h"
#include "shell/product_menu_windows.h"
#include "trading/free_trading_window.h"
#include "trading/holdings_window.h"
#include "trading/order_window.h"
#include "trading/quick_trade_frame.h"

#include <QStackedWidget>

namespace {

class Audit {
public:
    // One window's links: `need` names a public member (a callback, a
    // pointer or a QPointer), `check` a condition on the window.
    template <class W>
    class Of {
    public:
        Of(Audit& audit, const char* name, W* window) : audit_(audit), name_(QString::fromLatin1(name)), w_(window) {}
        template <class Member>
        Of& need(const char* member, Member field) {
            if (w_ && !static_cast<bool>(w_->*field)) audit_.unset(name_ + QLatin1Char('.') + QLatin1String(member));
            return *this;
        }
        template <class Condition>
        Of& check(const char* member, Condition isSet) {
            if (w_ && !isSet(*w_)) audit_.unset(name_ + QLatin1Char('.') + QLatin1String(member));
            return *this;
        }

    private:
        Audit& audit_;
        QString name_;
        W* w_;
    };

    explicit Audit(platform::Forms& forms) : forms_(forms) {}

    template <class W>
    Of<W> of(const char* name) {
        W* w = forms_.get<W>();
        if (!w) unset(QString::fromLatin1(name));
        return Of<W>(*this, name, w);
    }
    // A registration with a lower layer, named after what registers it.
    void need(const char* what, bool set) {
        if (!set) unset(QString::fromLatin1(what));
    }
    void unset(const QString& what) { missing_ << what; }
    QStringList missing() const { return missing_; }

private:
    platform::Forms& forms_;
    QStringList missing_;
};

template <class Hooks>
bool accountHooksSet(const Hooks& h) {
    return h.database && h.startWithdrawal && h.openCryptoDeposit && h.openFiatDeposit && h.showAllAddresses &&
           h.busyWindow;
}

void auditProgram(Audit& a, db::Database& database) {
    // The connection guard, the run flag and the workers' bookkeeping.
    a.need("Database.runFlag", database.hasRunFlag());
    a.need("Database.connectionBookkeeping", database.hasConnectionBookkeeping());
    const struct {
        db::ConnectionWindow window;
        const char* name;
        bool withControls;
    } guarded[] = {
        {db::ConnectionWindow::Hub, "Database.window(TForm73)", false},
        {db::ConnectionWindow::AutomatedTrading, "Database.window(TForm6)", false},
        {db::ConnectionWindow::RegularSavings, "Database.window(TForm74)", true},
        {db::ConnectionWindow::ConsumerAccount, "Database.window(TForm94)", true},
        {db::ConnectionWindow::Fees, "Database.window(TForm51)", true},
        {db::ConnectionWindow::SwapBalance, "Database.window(TForm112)", true},
        {db::ConnectionWindow::DepositDistribution, "Database.window(TForm126)", true},
        {db::ConnectionWindow::SafeBox, "Database.window(TForm136)", true},
        {db::ConnectionWindow::Partners, "Database.window(TForm93)", true},
        {db::ConnectionWindow::FreeTrading, "Database.window(TForm77)", false},
    };
    for (const auto& g : guarded) {
        const db::ConnectionWindowHooks h = database.windowHooks(g.window);
        a.need(g.name, h.setProblemIconVisible && (!g.withControls || (h.enableControls && h.disableControls)));
    }

    // Registrations with the lower layers.
    a.need("platform.activityLogger", platform::hasActivityLogger());
    a.need("platform.connectionAlertOpener", platform::hasConnectionAlertOpener());
    a.need("shell.productAccessProvider", hasProductAccessProvider());
    a.need("heartbeat.versionCheck", heartbeat::hasVersionCheck());
    a.need("recovery.returnToLogin", recovery::HasReturnToLogin());
    a.need("settings.verificationPagesFactory", HasVerificationPagesFactory());
    a.need("funds.withdrawalDestinationFiller", hasWithdrawalDestinationFiller());
    a.need("funds.withdrawalRequestSender", hasWithdrawalRequestSender());
    a.need("funds.regularSavingBalanceProvider", funds::hasRegularSavingBalanceProvider());
    a.need("products.monthlyFeeCardFactory", hasMonthlyFeeCardFactory());
    a.need("TFrame162.defaultDailyChartFiller", TFrame162::hasDefaultDailyChartFiller());
    a.need("unlock.box(77)", unlock::HasBox(QStringLiteral("77")));
    a.need("unlock.box(102)", unlock::HasBox(QStringLiteral("102")));
    a.need("unlock.timersRestart", unlock::HasTimersRestart());
    // Every operation a code window is opened for.
    for (const char* toOpen : {"form86", "form114", "form127", "form137", "form75", "form49", "frame461", "SB", "SB2", "DD",
                               "Sign", "Sign2", "EncashSign"}) {
        const confirmation::Operation* op = confirmation::FindOperation(QString::fromLatin1(toOpen));
        if (!op || !op->run) a.unset(QStringLiteral("TForm52.operation(%1)").arg(QString::fromLatin1(toOpen)));
    }

    // The login and the registration chain.
    const login::LoginHooks login = login::CurrentLoginHooks();
    a.need("LoginHooks.openPolicy", static_cast<bool>(login.openPolicy));
    a.need("LoginHooks.openRecovery", static_cast<bool>(login.openRecovery));
    a.need("LoginHooks.openInheritance", static_cast<bool>(login.openInheritance));
    a.need("LoginHooks.showVerificationAccepted", static_cast<bool>(login.showVerificationAccepted));
    a.need("LoginHooks.showAutomatedTradingNotice", static_cast<bool>(login.showAutomatedTradingNotice));
    a.need("LoginHooks.showVerificationRefused", static_cast<bool>(login.showVerificationRefused));
    a.need("LoginHooks.clearUnlockCheckBoxes", static_cast<bool>(login.clearUnlockCheckBoxes));
    a.need("LoginHooks.setAutoTradeIndicator", static_cast<bool>(login.setAutoTradeIndicator));
    const registration::ChainLinks& chain = registration::Links();
    a.need("ChainLinks.state", chain.state != nullptr);
    a.need("ChainLinks.database", chain.database != nullptr);
    a.need("ChainLinks.forms", chain.forms != nullptr);
    a.need("ChainLinks.owner", chain.owner != nullptr);
    a.need("ChainLinks.keyboard", static_cast<bool>(chain.keyboard));
    a.need("ChainLinks.sender", static_cast<bool>(chain.sender));
    a.need("ChainLinks.fetchLocation", static_cast<bool>(chain.fetchLocation));
    a.need("ChainLinks.returnToLogin", static_cast<bool>(chain.returnToLogin));
    a.need("ChainLinks.finished", static_cast<bool>(chain.finished));

    // The hub and its menus.
    const HubLinks& hub = hubLinks();
    a.need("HubLinks.uncheckUnlockBoxes", static_cast<bool>(hub.uncheckUnlockBoxes));
    for (const char* name : {"Form6", "Form74", "Form77", "Form94", "Form136", "Form145"})
        a.need(qPrintable(QStringLiteral("HubLinks.closers(%1)").arg(QString::fromLatin1(name))),
               static_cast<bool>(hub.closers.value(QString::fromLatin1(name))));
    a.need("HubLinks.chooseProgram", static_cast<bool>(hub.chooseProgram));
    a.need("HubLinks.openRegularSavingSettings", static_cast<bool>(hub.openRegularSavingSettings));
    a.need("HubLinks.resetAutomatedTradingOptions", static_cast<bool>(hub.resetAutomatedTradingOptions));
    a.need("HubLinks.applyAutomatedTradingOption", static_cast<bool>(hub.applyAutomatedTradingOption));
    a.need("HubLinks.applyChartPlacement", static_cast<bool>(hub.applyChartPlacement));
    a.need("HubLinks.startHeartbeat", static_cast<bool>(hub.startHeartbeat));
    a.need("HubLinks.withdrawCAFeeRequest", static_cast<bool>(hub.withdrawCAFeeRequest));
    a.need("HubLinks.setTrayHint", static_cast<bool>(hub.setTrayHint));
    a.need("HubLinks.minimise", static_cast<bool>(hub.minimise));
    a.need("HubLinks.preparePartnerRequests", static_cast<bool>(hub.preparePartnerRequests));
    a.of<TForm73>("TForm73")
        .need("Form88", &TForm73::Form88)
        .need("Form132", &TForm73::Form132)
        .need("Form133", &TForm73::Form133)
        .need("Form134", &TForm73::Form134);
    a.of<TForm88>("TForm88").need("reloadSettings", &TForm88::reloadSettings);
    a.of<TForm132>("TForm132").need("hub", &TForm132::hub);
    a.of<TForm133>("TForm133").need("hub", &TForm133::hub);
    a.of<TForm134>("TForm134").need("hub", &TForm134::hub);
    a.of<TForm120>("TForm120").need("hub", &TForm120::hub).need("activateTaxAdvisor", &TForm120::activateTaxAdvisor);
    a.of<TForm85>("TForm85").need("showBannedCountries", &TForm85::showBannedCountries);
    a.of<TForm34>("TForm34")
        .need("Editor", &TForm34::Editor)
        .need("Preview", &TForm34::Preview)
        .check("Editor.afterSend", [](TForm34& w) { return w.Editor && w.Editor->afterSend; });

    // Free trading and the holdings.
    a.of<TForm77>("TForm77")
        .check("links.openCryptoDeposit", [](TForm77& w) { return static_cast<bool>(w.links.openCryptoDeposit); })
        .check("links.openFiatDeposit", [](TForm77& w) { return static_cast<bool>(w.links.openFiatDeposit); })
        .check("links.setWithdrawalCoin", [](TForm77& w) { return static_cast<bool>(w.links.setWithdrawalCoin); })
        .check("links.openWithdrawal", [](TForm77& w) { return static_cast<bool>(w.links.openWithdrawal); })
        .check("links.pointsPerPage", [](TForm77& w) { return static_cast<bool>(w.links.pointsPerPage); })
        .need("showFeesWindow", &TForm77::showFeesWindow)
        .need("drawPriceLines", &TForm77::drawPriceLines);
    a.of<TForm80>("TForm80")
        .check("links.openCryptoDeposit", [](TForm80& w) { return static_cast<bool>(w.links.openCryptoDeposit); })
        .check("links.openFiatDeposit", [](TForm80& w) { return static_cast<bool>(w.links.openFiatDeposit); })
        .check("links.setWithdrawalCoin", [](TForm80& w) { return static_cast<bool>(w.links.setWithdrawalCoin); })
        .check("links.openWithdrawal", [](TForm80& w) { return static_cast<bool>(w.links.openWithdrawal); })
        .check("links.withdrawalsUnlocked", [](TForm80& w) { return static_cast<bool>(w.links.withdrawalsUnlocked); })
        .need("onClosed", &TForm80::onClosed);
    a.of<TForm78>("TForm78").need("refreshFreeTradingOrders", &TForm78::refreshFreeTradingOrders);
    a.of<TForm79>("TForm79").need("refreshFreeTradingOrders", &TForm79::refreshFreeTradingOrders);

    // Deposits and withdrawals.
    for (const char* account : {"FT", "SB", "DD", "SF"}) {
        const QString key = QString::fromLatin1(account);
        a.of<TForm81>("TForm81").check(qPrintable(QStringLiteral("hosts(%1)").arg(key)),
                                       [&key](TForm81& w) { return w.hosts.has(key); });
        a.of<TForm83>("TForm83").check(qPrintable(QStringLiteral("hosts(%1)").arg(key)),
                                       [&key](TForm83& w) { return w.hosts.has(key); });
    }
    a.of<TForm81>("TForm81").need("busy", &TForm81::busy).need("showAllAddresses", &TForm81::showAllAddresses);
    a.of<TForm82>("TForm82").need("onClosed", &TForm82::onClosed);
    a.of<TForm83>("TForm83").need("showFaq", &TForm83::showFaq);
    a.of<TForm51>("TForm51").need("toolbar", &TForm51::toolbar);
    a.of<TForm158>("TForm158").need("busy", &TForm158::busy).need("toolbar", &TForm158::toolbar);
    a.of<TForm86>("TForm86")
        .need("feeSteps", &TForm86::feeSteps)
        .need("stopOpenerTimers", &TForm86::stopOpenerTimers)
        .need("restartOpenerTimers", &TForm86::restartOpenerTimers)
        .need("onClosing", &TForm86::onClosing);
    a.of<TForm114>("TForm114")
        .need("feeSteps", &TForm114::feeSteps)
        .need("stopOpenerTimers", &TForm114::stopOpenerTimers)
        .need("restartOpenerTimers", &TForm114::restartOpenerTimers);
    a.of<TForm127>("TForm127")
        .need("feeSteps", &TForm127::feeSteps)
        .need("stopOpenerTimers", &TForm127::stopOpenerTimers)
        .need("restartOpenerTimers", &TForm127::restartOpenerTimers);
    a.of<TForm137>("TForm137").need("feeSteps", &TForm137::feeSteps);
    a.of<TForm49>("TForm49").need("inputs", &TForm49::inputs).need("restoreRefresh", &TForm49::restoreRefresh);

    // The consumer account and its Trader card.
    a.of<TForm94>("TForm94")
        .check("traderFrameHooks.prepare", [](TForm94&) { return static_cast<bool>(TForm94::traderFrameHooks().prepare); })
        .check("traderFrameHooks.show", [](TForm94&) { return static_cast<bool>(TForm94::traderFrameHooks().show); })
        .check("Card14.TFrame162", [](TForm94& w) { return w.Card14->findChild<TFrame162*>() != nullptr; })
        .check("Card14.TFrame162.traderCardActive", [](TForm94& w) {
            auto* f = w.Card14->findChild<TFrame162*>();
            return !f || static_cast<bool>(f->traderCardActive);
        })
        .check("Card14.TFrame162.hostBalanceCard", [](TForm94& w) {
            auto* f = w.Card14->findChild<TFrame162*>();
            return !f || static_cast<bool>(f->hostBalanceCard);
        });

    // The partner and savings products.
    a.of<TForm74>("TForm74")
        .need("Form52", &TForm74::Form52)
        .need("Form58", &TForm74::Form58)
        .need("sendCodeMail", &TForm74::sendCodeMail);
    a.of<TForm93>("TForm93")
        .need("storeMessage", &TForm93::storeMessage)
        .need("checkPartnersRequest", &TForm93::checkPartnersRequest)
        .need("sendMail", &TForm93::sendMail)
        .need("openSwapCode", &TForm93::openSwapCode)
        .need("addDDPartner", &TForm93::addDDPartner)
        .need("refreshSwapPanel", &TForm93::refreshSwapPanel)
        .need("openReverseRequest", &TForm93::openReverseRequest)
        .need("hubToolbar", &TForm93::hubToolbar);
    a.of<TForm138>("TForm138")
        .need("storeMessage", &TForm138::storeMessage)
        .need("checkPartnersRequest", &TForm138::checkPartnersRequest)
        .need("openReverseRequest", &TForm138::openReverseRequest);
    a.of<TForm92>("TForm92").need("Form93", &TForm92::Form93).need("Form58", &TForm92::Form58);
    a.of<TForm109>("TForm109")
        .need("businessMenu", &TForm109::businessMenu)
        .need("openDeposits", &TForm109::openDeposits)
        .need("openWithdrawals", &TForm109::openWithdrawals)
        .need("showAccountWindow", &TForm109::showAccountWindow)
        .need("closeAccountWindows", &TForm109::closeAccountWindows)
        .need("showOwnStatement", &TForm109::showOwnStatement)
        .need("showPartnerStatement", &TForm109::showPartnerStatement)
        .need("showPartnerAccount", &TForm109::showPartnerAccount)
        .need("showHistory", &TForm109::showHistory)
        .need("Form110", &TForm109::Form110)
        .need("Form93", &TForm109::Form93)
        .need("Form111", &TForm109::Form111);
    a.of<TForm111>("TForm111")
        .need("Form109", &TForm111::Form109)
        .need("Form52", &TForm111::Form52)
        .need("Form58", &TForm111::Form58)
        .need("sendCodeMail", &TForm111::sendCodeMail);
    a.of<TForm113>("TForm113").need("Form109", &TForm113::Form109);
    a.of<TForm115>("TForm115").need("Form109", &TForm115::Form109);
    a.of<TForm116>("TForm116").need("Form109", &TForm116::Form109);
    a.of<TForm121>("TForm121")
        .need("businessMenu", &TForm121::businessMenu)
        .need("Form93", &TForm121::Form93)
        .need("Form126", &TForm121::Form126)
        .need("Form52", &TForm121::Form52)
        .need("Form58", &TForm121::Form58)
        .need("Form54", &TForm121::Form54)
        .need("sendCodeMail", &TForm121::sendCodeMail);
    a.of<TForm112>("TForm112")
        .need("currentRequest", &TForm112::currentRequest)
        .check("cards.hooks", [](TForm112& w) { return accountHooksSet(w.cards->hooks); });
    a.of<TForm126>("TForm126")
        .need("currentRequest", &TForm126::currentRequest)
        .check("cards.hooks", [](TForm126& w) { return accountHooksSet(w.cards->hooks); });
    a.of<TForm136>("TForm136")
        .check("cards.hooks", [](TForm136& w) { return accountHooksSet(w.cards->hooks); })
        .check("Frame1571.hostBalanceCard", [](TForm136& w) { return static_cast<bool>(w.Frame1571->hostBalanceCard); });

    // Automated trading.
    a.of<TForm6>("TForm6")
        .need("busy", &TForm6::busy)
        .need("openReport", &TForm6::openReport)
        .need("openDetails", &TForm6::openDetails)
        .need("openSpecialAttention", &TForm6::openSpecialAttention)
        .need("openAlert", &TForm6::openAlert)
        .need("openOptions", &TForm6::openOptions)
        .need("withdrawalsUnlocked", &TForm6::withdrawalsUnlocked)
        .need("openProfitWithdrawal", &TForm6::openProfitWithdrawal)
        .need("openProfitCode", &TForm6::openProfitCode)
        .need("recordAfterClose", &TForm6::recordAfterClose)
        .need("profitOrder", &TForm6::profitOrder)
        .need("withdrawalControl", &TForm6::withdrawalControl);
    a.of<TForm102>("TForm102")
        .need("restoreRefresh", &TForm102::restoreRefresh)
        .need("openWithdrawalCode", &TForm102::openWithdrawalCode)
        .need("openUnlockDialog", &TForm102::openUnlockDialog)
        .need("openReferral", &TForm102::openReferral)
        .check("Frame471.busy", [](TForm102& w) { return w.Frame471 && w.Frame471->busy; })
        .check("Frame471.reprintPortfolio", [](TForm102& w) { return w.Frame471 && w.Frame471->reprintPortfolio; })
        .check("Frame471.applyPointsPerPage", [](TForm102& w) { return w.Frame471 && w.Frame471->applyPointsPerPage; })
        .check("Frame471.applySatoshi", [](TForm102& w) { return w.Frame471 && w.Frame471->applySatoshi; });
    a.of<TForm69>("TForm69").need("discount", &TForm69::discount).need("invitingDiscount", &TForm69::invitingDiscount);
    a.of<TForm64>("TForm64").need("storeChoice", &TForm64::storeChoice);
    a.of<TForm36>("TForm36").need("owner", &TForm36::owner);
    a.of<TForm33>("TForm33").need("busy", &TForm33::busy);
    a.of<TForm68>("TForm68").need("busy", &TForm68::busy);
}

} // namespace

QStringList unsetLinks(platform::Forms& forms, db::Database& database) {
    Audit audit(forms);
    auditProgram(audit, database);
    return audit.missing();
}
