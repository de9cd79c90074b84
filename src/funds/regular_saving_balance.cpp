#include "funds/regular_saving_balance.h"

namespace funds {

namespace {
RegularSavingBalanceProvider& provider() {
    static RegularSavingBalanceProvider p;
    return p;
}
} // namespace

void setRegularSavingBalanceProvider(RegularSavingBalanceProvider p) { provider() = std::move(p); }

bool hasRegularSavingBalanceProvider() { return static_cast<bool>(provider()); }

Decimal regularSavingBalance() { return provider() ? provider()() : Decimal(); }

} // namespace funds
