/*
 * Opens the two deposit windows for a product account, builds the check their commands repeat, and
 * switches the product's refresh timers around a showing. An opening carries account, currency and
 * gate into the window; the fiat one must first obtain the message to recipient. The timer
 * switches are kept per account in both windows and run by them at show and close.
 */
#include "funds/deposit_entry.h"

#include "core/database.h"
#include "core/program_state.h"
#include "exchange/deposit_reference.h"
#include "funds/crypto_deposit_window.h"
#include "funds/fiat_deposit_window.h"
#include "platform/seams.h"
#include "platform/window_base.h"

#include <QHash>

namespace funds {

void OpenCryptoDeposit(platform::Forms& forms, const DepositOpening& opening) {
    if (TForm81* w = forms.get<TForm81>()) w->Open(opening);
}

void OpenFiatDeposit(platform::Forms& forms, const DepositOpening& opening) {
    TForm83* w = forms.get<TForm83>();
    if (!w) return;
    // An address list the exchange did not give forms no message: the
    // window does not open, and the investor reads why.
    bool read = true;
    const QString message = deposits::FormDepositReference(opening.account, &read);
    if (!read) {
        platform::ShowInfo(deposits::kAddressNotRead);
        return;
    }
    w->Open(opening, message);
}

DepositGate depositGate(db::Database& database, const gates::DepositGates& which, DepositGate extra) {
    // The database is held by reference, so it must outlive the gate. Login and texts are taken
    // from the program state at each call, not when the gate is built.
    return [&database, which, extra = std::move(extra)]() -> QString {
        ProgramState& state = ProgramState::current();
        const QString refusal =
            gates::depositRefusalNow(database.CON_4, state.Investor.snapshot()->login, state.sc.snapshot()->TR, which);
        // The first refusal wins: `extra` is asked only when the usual gates return an empty text.
        if (!refusal.isEmpty() || !extra) return refusal;
        return extra();
    };
}

DepositGate depositGate(db::Database& database, const QString& account, bool fiat, DepositGate extra) {
    // The swap-balance, deposit-distribution and safe-box accounts take no
    // deposit from a banned country.
    const bool bannedCloses =
        account == QLatin1String("SB") || account == QLatin1String("DD") || account == QLatin1String("SF");
    return depositGate(database, gates::DepositGates{account, fiat, bannedCloses}, std::move(extra));
}

void setDepositHostTimers(platform::Forms& forms, const QString& account, HostTimers timers) {
    if (TForm81* w = forms.get<TForm81>()) w->hosts.set(account, timers);
    if (TForm83* w = forms.get<TForm83>()) w->hosts.set(account, timers);
}

void DepositHosts::run(const QString& account, bool running) const {
    if (const HostTimers timers = timers_.value(account)) timers(running);
}

void DepositHosts::shown(const QString& account) const {
    if (pausesHostWhileShown(account)) run(account, false);
}

void DepositHosts::closed(const QString& account) const {
    // "FT" gets true here although shown() sent it no false, so its switch must accept being
    // turned on while already running.
    if (account != QLatin1String("CA")) run(account, true);
}

bool pausesHostWhileShown(const QString& account) {
    return account == QLatin1String("SB") || account == QLatin1String("DD") || account == QLatin1String("SF");
}

} // namespace funds
