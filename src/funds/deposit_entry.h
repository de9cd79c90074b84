#pragma once
// The one entry every product window uses to open the deposit windows:
//
//   funds::OpenCryptoDeposit(forms, {"CA", "LTC", true});  // TForm81
//   funds::OpenFiatDeposit(forms, {"CA", "EUR"});          // TForm83
//
// `account` is the product account ("FT" free trading, "CA" consumer account,
// "SB" swap balance, "DD" deposit distribution, "SF" safe box), `currency`
// the coin in upper case (empty: the crypto window selects BTC) or the fiat
// "EUR"/"USD", and `showAllAddresses` whether the crypto window offers
// "Show all addresses". The fiat entry forms the message to recipient itself
// (deposits::FormDepositReference). Both show the window modally; the opener
// applies its own checks and logs its own command first. `gate` is the
// opener's checks as the tables hold them when a command of the window acts
// (an address generated, listed or copied, the bank details or the message
// copied): the window may stay open while a lock, the verification or the
// product's availability turns (another client, the service). Its text
// refuses the command, which then does nothing and says it; empty: it acts.
// Without a gate the commands act. funds::depositGate builds the usual one.
//
// Host timers: the registration of a product window says, at start-up, how
// its refresh timers are switched (`setDepositHostTimers`, kept by both
// deposit windows). The deposit windows switch
// them off while shown for "SB", "DD", "SF" and on again at every close for
// "FT", "SB", "DD", "SF" ("CA" pauses its own timers).
#include "platform/link.h"
#include "shell/command_gates.h"

#include <QString>
#include <QHash>
#include <functional>

namespace platform { class Forms; }
namespace db { class Database; }

namespace funds {

using DepositGate = std::function<QString()>;

struct DepositOpening {
    QString account;              // "FT", "CA", "SB", "DD", "SF"
    QString currency;             // upper case
    bool showAllAddresses = true; // crypto window only
    DepositGate gate;             // the opener's gates, read again by each command
};

// The usual gates of a deposit of `account` read on `database`'s shared
// connection (gates::depositRefusalNow: for a fiat deposit its permission,
// the verification, a blocked account, the product's availability and,
// for the swap-balance, deposit-distribution and safe-box accounts, a banned
// country), then `extra` (an account's own lock) when given.
DepositGate depositGate(db::Database& database, const QString& account, bool fiat, DepositGate extra = {});
// The same with the gates named (a card that a banned country leaves open).
DepositGate depositGate(db::Database& database, const gates::DepositGates& which, DepositGate extra = {});

void OpenCryptoDeposit(platform::Forms& forms, const DepositOpening& opening);
void OpenFiatDeposit(platform::Forms& forms, const DepositOpening& opening);

// `running` false: switch the host's timers off; true: on.
using HostTimers = std::function<void(bool running)>;
void setDepositHostTimers(platform::Forms& forms, const QString& account, HostTimers timers);
// The switches one deposit window keeps, by account.
// The accounts "FT", "SB", "DD" and "SF" must be set (links "hosts(SB)").
class DepositHosts {
public:
    DepositHosts(const QObject* window, const char* member) : timers_(window, member, {"FT", "SB", "DD", "SF"}) {}
    void set(const QString& account, HostTimers timers) { timers_[account] = std::move(timers); }
    bool has(const QString& account) const { return timers_.has(account); }
    // Runs the switch of `account` (nothing when none).
    void run(const QString& account, bool running) const;
    // At show: off for the accounts whose host is paused while shown.
    void shown(const QString& account) const;
    // At close: on for every account but "CA".
    void closed(const QString& account) const;

private:
    platform::LinkTable<void(bool running)> timers_;
};

// Whether a deposit window pauses the host of `account` while it is shown.
bool pausesHostWhileShown(const QString& account);

} // namespace funds
