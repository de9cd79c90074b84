#pragma once
// One investor's client in a test: its program state and exchange caches
// made the program's current ones, as the program does at start-up.
#include "core/program_state.h"
#include "exchange/exchange_caches.h"

#include <QMap>
#include <QString>

#include <source_location>

struct RInvestor;

namespace testing_support {

class SandboxExchange;
class TestDatabase;

// Makes `state` and `caches` the current ones, lets workers start and forms
// the names and markers of the database's objects.
void makeClientCurrent(ProgramState& state, exchange::ExchangeCaches& caches);
// Leaves the program without a current state and caches.
void clearClientCurrent();
// The service options a trading desk needs: fee coin `feeCoin`, the exchange
// fee 0.25 %, the free-trading withdrawal fee 0.5, withdrawals on, no time-zone shift.
ROptions tradingOptions(const QString& feeCoin = QStringLiteral("BTC"));

// Waits (a step of the guard, the window thread's events running) until no
// read of a window is in flight (core/window_read.h): every refill a timer, a
// Refresh or a command started has landed or been dropped. False when `ms`
// ran out.
bool waitForWindowReads(int ms = 30000, const std::source_location& where = std::source_location::current());

// Makes the program's configuration point at `sandbox` and at `database`
// (plus `extra` values, which win).
void configureSandboxClient(const SandboxExchange& sandbox, const TestDatabase& database,
                            const QMap<QString, QString>& extra = {});

// Account n (1..7) of the configuration's [sandbox] section: key, secret and
// starting balances.
struct DemoSandboxAccount {
    QString key, secret;
    QMap<QString, QString> balances;
};
DemoSandboxAccount demoSandboxAccount(int n);
constexpr int kDemoSandboxAccounts = 7;
// Opens accounts 1..7 at `sandbox` with their balances; the keys by number.
QMap<int, QString> addDemoSandboxAccounts(SandboxExchange& sandbox);
// Opens the configuration's demo accounts at `sandbox` as the demo's sandbox
// exchange opens them: balances and starting state (deposit addresses,
// deposits, withdrawals, reserved amounts, open and closed orders).
void openDemoSandboxAccounts(SandboxExchange& sandbox);
// Gives `investor` the wrapped key pairs of the demo accounts, one per
// product (7 automated trading, 6 regular savings, 1 free trading, 5 safe
// box funds, 3 swap balance, 4 deposit distribution, 2 consumer account).
void wrapDemoSandboxPairs(RInvestor& investor);

} // namespace testing_support
