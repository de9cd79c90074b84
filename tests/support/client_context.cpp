/*
 * Builds the surroundings of one investor's client for a test. configureSandboxClient() replaces
 * the program's current configuration, and the account helpers read their keys and balances back
 * from it, so it or another configuration with those entries has to be set before them.
 * makeClientCurrent() and clearClientCurrent() bracket the time in which the program sees the
 * test's own state and caches, and the latter drains the window reads first.
 */
#include "support/client_context.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/window_read.h"
#include "platform/config.h"
#include "sandbox_exchange/configured_accounts.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace testing_support {

// `where` is handed on, so the wait carries the place of the test that called and not this one.
bool waitForWindowReads(int ms, const std::source_location& where) {
    return waitUntil([] { return workers::WindowReadsInFlight() == 0; }, ms, where);
}

ROptions tradingOptions(const QString& feeCoin) {
    ROptions o;
    o.FeeCurrency = Encipher(feeCoin);
    o.BTFee = Encipher(QStringLiteral("0.25"));
    o.FT_Withdrawal_Fee = Encipher(QStringLiteral("0.5"));
    o.GeneralWith = Encipher(QStringLiteral("tssOn"));
    o.TimeZoneDiff = TimeZoneHours(0);
    return o;
}

// Only the addresses are handed over: `state` and `caches` stay the caller's and have to live
// until clearClientCurrent().
void makeClientCurrent(ProgramState& state, exchange::ExchangeCaches& caches) {
    ProgramState::setCurrent(&state);
    exchange::ExchangeCaches::setCurrent(&caches);
    state.setCanStart(true);
    formNamesAndMarkers(state);
}

// The result of the wait is not looked at: when its time runs out, the current caches and state
// are unset all the same.
void clearClientCurrent() {
    // A window's read still on its way uses the client's caches: it lands first.
    waitForWindowReads();
    exchange::ExchangeCaches::setCurrent(nullptr);
    ProgramState::setCurrent(nullptr);
}

void configureSandboxClient(const SandboxExchange& sandbox, const TestDatabase& database, const QMap<QString, QString>& extra) {
    QMap<QString, QString> values = sandbox.configValues();
    // Inserting a map replaces the values of keys already there, so the order gives the
    // precedence: database over sandbox, `extra` over both.
    values.insert(database.bootstrapValues());
    values.insert(extra);
    platform::Config::setCurrent(testConfigWith(values));
}

DemoSandboxAccount demoSandboxAccount(int n) {
    const platform::Config& c = platform::Config::current();
    DemoSandboxAccount a;
    a.key = c.text(QStringLiteral("sandbox/account%1_key").arg(n), {});
    a.secret = c.text(QStringLiteral("sandbox/account%1_secret").arg(n), {});
    // The balances are one text of pairs parted by spaces: "BTC=1.5 USD=200" gives BTC -> "1.5"
    // and USD -> "200". A pair without "=" becomes a name with an empty amount.
    for (const QString& pair : c.text(QStringLiteral("sandbox/account%1_balances").arg(n), {}).split(' ', Qt::SkipEmptyParts))
        a.balances.insert(pair.section('=', 0, 0), pair.section('=', 1));
    return a;
}

QMap<int, QString> addDemoSandboxAccounts(SandboxExchange& sandbox) {
    QMap<int, QString> keys;
    for (int n = 1; n <= kDemoSandboxAccounts; ++n) {
        const DemoSandboxAccount a = demoSandboxAccount(n);
        // EXPECT lets the loop go on: an account without a key fails the test, yet is still added
        // and listed.
        EXPECT_FALSE(a.key.isEmpty()) << "sandbox account " << n;
        keys.insert(n, a.key);
        sandbox.addAccount(a.key, a.secret, a.balances);
    }
    return keys;
}

void openDemoSandboxAccounts(SandboxExchange& sandbox) {
    const platform::Config& c = platform::Config::current();
    const sandbox::ConfiguredAccounts opened = sandbox::openConfiguredAccounts(
        sandbox.exchange(), [&c](const QString& name) { return c.text(name, {}); },
        QFileInfo(sandboxDataFile()).dir().path());
    EXPECT_TRUE(opened.error.isEmpty()) << opened.error.toStdString();
    // The configuration may open more accounts than the numbered ones; fewer fail the test.
    EXPECT_GE(opened.opened, kDemoSandboxAccounts);
}

// Each row ties an account number to the two members that take its key and secret. Wrapping uses
// `investor.prefix`, so the prefix has to be set before this call.
void wrapDemoSandboxPairs(RInvestor& investor) {
    const struct {
        int account;
        QString RInvestor::*ak;
        QString RInvestor::*sc;
    } pairs[] = {{7, &RInvestor::AK, &RInvestor::SR},
                 {6, &RInvestor::AK_RS_ROnly, &RInvestor::SC_RS_ROnly},
                 {1, &RInvestor::AK_FT_ReadTrade, &RInvestor::SC_FT_ReadTrade},
                 {5, &RInvestor::AK_SF_ReadTrade, &RInvestor::SC_SF_ReadTrade},
                 {3, &RInvestor::AK_SB_ReadTrade, &RInvestor::SC_SB_ReadTrade},
                 {4, &RInvestor::AK_DD_ReadTrade, &RInvestor::SC_DD_ReadTrade},
                 {2, &RInvestor::AK_CA_ReadTrade, &RInvestor::SC_CA_ReadTrade}};
    for (const auto& p : pairs) {
        const DemoSandboxAccount a = demoSandboxAccount(p.account);
        investor.*p.ak = WrapKey(investor.prefix, a.key);
        investor.*p.sc = WrapKey(investor.prefix, a.secret);
    }
}

} // namespace testing_support
