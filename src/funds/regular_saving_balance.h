#pragma once
// The regular-savings account's value as the regular-savings window's
// Balance card last showed it. The withdrawal window of that account
// (TForm75) reads it here; the products layer registers the provider at
// start-up (the window lives in a higher layer).
#include "core/numeric.h"

#include <functional>

namespace funds {

using RegularSavingBalanceProvider = std::function<Decimal()>;
// Registers (or, with an empty function, removes) the provider.
void setRegularSavingBalanceProvider(RegularSavingBalanceProvider provider);
bool hasRegularSavingBalanceProvider();
// The provider's value; 0 without a provider.
Decimal regularSavingBalance();

} // namespace funds
