/*
 * Connects the free-trading window, and the holdings window beside it, to the deposit, withdrawal
 * and options windows by storing lambdas in their link members. Each lambda looks its target up in
 * the forms holder when it runs, so a missing window makes the command do nothing. Nothing is
 * opened here; the function only stores the callbacks.
 */
#include "app/free_trading_wiring.h"

#include "analytics/automated_trading_options_window.h"
#include "analytics/trading_chart_options_frame.h"
#include "funds/crypto_deposit_window.h"
#include "funds/deposit_addresses_window.h"
#include "funds/deposit_entry.h"
#include "funds/fiat_deposit_window.h"
#include "funds/free_trading_withdrawal_window.h"
#include "platform/seams.h"
#include "shell/login_window.h"
#include "products/partners_window.h"
#include "trading/free_trading_window.h"
#include "trading/holdings_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

void wireFreeTradingWindow(platform::Forms& forms, db::Database& database) {
    TForm77* ft = forms.get<TForm77>();
    if (!ft) return;
    FreeTradingLinks& links = ft->links;
    // The deposit windows read the openers' gates again at each command.
    const QString account = QStringLiteral("FT");
    // The account is captured by value because the local is gone by the time the command runs;
    // forms and database are captured by reference and must outlive the windows.
    links.openCryptoDeposit = [&forms, &database, account](const QString& coin) {
        funds::OpenCryptoDeposit(forms, {account, coin, true, funds::depositGate(database, account, false)});
    };
    // Calls the window's Open directly because this link also carries a message, which the
    // holdings window's fiat link below does not have.
    links.openFiatDeposit = [&forms, &database, account](const QString& currency, const QString& message) {
        if (TForm83* w = forms.get<TForm83>())
            w->Open({account, currency, false, funds::depositGate(database, account, true)}, message);
    };
    // The holdings window opens the same deposit windows for the account.
    if (TForm80* holdings = forms.get<TForm80>()) {
        holdings->links.openCryptoDeposit = [&forms, &database, account](const QString& coin) {
            funds::OpenCryptoDeposit(forms, {account, coin, true, funds::depositGate(database, account, false)});
        };
        holdings->links.openFiatDeposit = [&forms, &database, account](const QString& currency) {
            funds::OpenFiatDeposit(forms, {account, currency, false, funds::depositGate(database, account, true)});
        };
        holdings->links.setWithdrawalCoin = [&forms](const QString& coin) {
            if (TForm86* w = forms.get<TForm86>()) w->Coin = coin;
        };
        holdings->links.openWithdrawal = [&forms] {
            if (TForm86* w = forms.get<TForm86>()) platform::ExecModal(w);
        };
    }
    // Closing the deposit-address list refills the partner list.
    if (TForm82* list = forms.get<TForm82>()) {
        list->onClosed = [&forms] {
            if (TForm93* partners = forms.get<TForm93>()) partners->Start();
        };
    }
    links.setWithdrawalCoin = [&forms](const QString& coin) {
        if (TForm86* w = forms.get<TForm86>()) w->Coin = coin;
    };
    // The withdrawal window restarts the timers the Withdraw command stopped.
    links.openWithdrawal = [&forms] {
        if (TForm86* w = forms.get<TForm86>()) platform::ExecModal(w);
        // Looked up again after the modal call, and outside the check for the withdrawal window,
        // so the timers restart even when that window was not found.
        if (TForm77* ft = forms.get<TForm77>()) {
            ft->startTimers();
        }
    };
    // The "Update" command of the options page sets the chart's points per
    // page, keeping its axis placement.
    if (TForm102* options = forms.get<TForm102>()) {
        options->Frame471->applyPointsPerPage = [&forms](int points) {
            if (TForm77* w = forms.get<TForm77>()) {
                // Works on a copy so that only the page size changes: with 30 points,
                // maxPointsPerPage becomes 30 and the other fields go back as they were.
                ChartPlacement placement = w->DBChart1;
                placement.maxPointsPerPage = points;
                w->setChartPlacement(placement);
            }
        };
        // Also called by the hub's applyAutomatedTradingOption for a stored TS2 value, so the
        // factor follows both the options page and the login.
        options->Frame471->applySatoshi = [](bool on) {
            if (TForm1* main = TForm1::instance()) main->Satoshi_pom = on ? 100000000 : 1;
        };
    }
    // Falls back to 60 without the options window or its frame, the same default
    // applyChartPlacement uses in the hub wiring.
    links.pointsPerPage = [&forms] {
        TForm102* options = forms.get<TForm102>();
        return options && options->Frame471 ? options->Frame471->NumberBox1->value() : 60;
    };
}
