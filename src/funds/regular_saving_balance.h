#pragma once
// The regular-savings account's value as the regular-savings window last
// read it in this session, with the read's state. The withdrawal window of
// that account (TForm75) reads it here; the products layer registers the
// provider at start-up (the window lives in a higher layer).
#include "core/numeric.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace funds {

struct RegularSavingBalance {
    std::optional<Decimal> value;  // the last value read in this session (nullopt: none)
    QDateTime readAt;              // when it was read (invalid: never)
    bool current = false;          // the last read answered: `value` is its answer
};

using RegularSavingBalanceProvider = std::function<RegularSavingBalance()>;
// Registers (or, with an empty function, removes) the provider.
void setRegularSavingBalanceProvider(RegularSavingBalanceProvider provider);
bool hasRegularSavingBalanceProvider();
// The provider's value (it reads the balance at once); nothing read without a provider.
RegularSavingBalance regularSavingBalance();

} // namespace funds
