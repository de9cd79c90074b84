/*
 * Forwards regular-savings balance reads to two registered functions, so callers need not know the
 * window behind them. Making a read, running it and noting its result are separate steps, which
 * lets a caller run the middle one on another thread.
 */
#include "funds/regular_saving_balance.h"
#include "platform/link.h"

namespace funds {

namespace {
// Registered by the regular-savings window at start-up, checked with the program.
platform::Link<RegularSavingBalanceRead()> regularSavingBalanceRead_{"funds", "regularSavingBalanceRead"};
platform::Link<RegularSavingBalance(const std::optional<Decimal>&)> regularSavingBalanceNote{
    "funds", "regularSavingBalanceNote"};
} // namespace

// Both links are replaced together; a source with empty functions turns the calls below back to
// empty results.
void setRegularSavingBalanceSource(RegularSavingBalanceSource source) {
    regularSavingBalanceRead_ = std::move(source.read);
    regularSavingBalanceNote = std::move(source.note);
}

bool hasRegularSavingBalanceSource() {
    return static_cast<bool>(regularSavingBalanceRead_) && static_cast<bool>(regularSavingBalanceNote);
}

RegularSavingBalanceRead regularSavingBalanceRead() {
    return regularSavingBalanceRead_ ? regularSavingBalanceRead_() : RegularSavingBalanceRead();
}

RegularSavingBalance noteRegularSavingBalance(const std::optional<Decimal>& read) {
    return regularSavingBalanceNote ? regularSavingBalanceNote(read) : RegularSavingBalance();
}

RegularSavingBalance regularSavingBalance() {
    const RegularSavingBalanceRead read = regularSavingBalanceRead();
    // Without a source there is nothing to run, and calling an empty std::function would throw.
    if (!read) return {};
    return noteRegularSavingBalance(read());
}

} // namespace funds
