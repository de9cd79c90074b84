#pragma once
// The regular-savings account's value as the regular-savings window last
// read it in this session, with the read's state. The withdrawal window of
// that account (TForm75) reads it here; the products layer registers the
// source at start-up (the window lives in a higher layer).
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

// One read of the account's value: runs on any thread (it touches no window
// and no program state; what it needs was taken when it was made) and gives
// the value read, nullopt when the read failed.
using RegularSavingBalanceRead = std::function<std::optional<Decimal>()>;
struct RegularSavingBalanceSource {
    // On the window thread: a read as the regular-savings window makes it now.
    std::function<RegularSavingBalanceRead()> read;
    // On the window thread: what a read gave noted as the account's value
    // (a failed read keeps the value read before, no longer current); the
    // balance with its state afterwards.
    std::function<RegularSavingBalance(const std::optional<Decimal>& read)> note;
};
// Registers (or, with empty functions, removes) the source.
void setRegularSavingBalanceSource(RegularSavingBalanceSource source);
bool hasRegularSavingBalanceSource();
// A read made now (empty without a source).
RegularSavingBalanceRead regularSavingBalanceRead();
// Notes what a read gave; nothing read without a source.
RegularSavingBalance noteRegularSavingBalance(const std::optional<Decimal>& read);
// A read at once on this thread, noted (a command's read).
RegularSavingBalance regularSavingBalance();

} // namespace funds
