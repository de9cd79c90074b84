#include "funds/regular_saving_balance.h"
#include "platform/link.h"

namespace funds {

namespace {
// Registered by the regular-savings window at start-up, checked with the program.
platform::Link<RegularSavingBalance()> regularSavingBalanceProvider{"funds", "regularSavingBalanceProvider"};
platform::Link<RegularSavingBalance()>& provider() { return regularSavingBalanceProvider; }
} // namespace

void setRegularSavingBalanceProvider(RegularSavingBalanceProvider p) { provider() = std::move(p); }

bool hasRegularSavingBalanceProvider() { return static_cast<bool>(provider()); }

RegularSavingBalance regularSavingBalance() { return provider() ? provider()() : RegularSavingBalance(); }

} // namespace funds
