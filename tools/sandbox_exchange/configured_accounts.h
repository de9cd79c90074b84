#pragma once
// The demo accounts of a configuration's [sandbox] section opened at a
// sandbox exchange with their starting state, for the stand-alone program
// and for tests that want the exchange as the demo shows it.
//
//   accountN_key, accountN_secret   the pair (an account without both is skipped)
//   accountN_balances    "BTC=0.5 EUR=1000"
//   accountN_addresses   "BTC:address ETH:address XRP:address:tag" (blank-separated)
//   accountN_deposits    "BTC=0.01@2026-12-01T10:00:00Z ETH=0.5" completed deposits,
//                        with their completion time (UTC) when given; not credited
//                        again (the balances already hold them)
//   accountN_open_deposits "LTC=2" deposits still waiting for confirmations
//   accountN_withdrawals "EUR=250" completed withdrawals (the balances are not debited)
//   accountN_open_withdrawals "ETH=0.5>0xaddress" withdrawals still pending
//   accountN_reserved    "DOT=25" the part of a balance that is not available
//   accountN_state       a JSON file of deposit addresses and orders
//                        (Exchange::loadAccountState), relative to `dataDir`
// An amount may end in "*N" (N equal entries, the newest last) and a
// withdrawal in ">address[:tag]" (default: "bank transfer").
#include <QString>

#include <functional>

namespace sandbox {

class Exchange;

// One configuration value as text ("sandbox/account1_key"); empty when unset.
using ConfigText = std::function<QString(const QString& name)>;

struct ConfiguredAccounts {
    int opened = 0;
    QString error;  // why an account's starting state could not be loaded
};

// Opens accounts 1 to 32 of the configuration, in order; stops at the first
// state file that cannot be read.
ConfiguredAccounts openConfiguredAccounts(Exchange& exchange, const ConfigText& value, const QString& dataDir);

}  // namespace sandbox
