/*
 * Turns a chosen share into an amount each time a balance comes in. choose() stores the choice,
 * balanceRead() runs the same calculation in workOut() on a newer balance, and end() clears the
 * choice. Only choose() can set the waiting flag.
 */
#include "core/share_choice.h"

#include <stdexcept>

ShareChoice::ShareChoice(AmountOf amountOf) : amountOf_(std::move(amountOf)) {}

ShareChoice::Outcome ShareChoice::choose(const Choice& choice, const std::optional<Decimal>& balance) {
    chosen_ = choice;
    waiting_ = false;
    const Outcome out = workOut(balance);
    waiting_ = out.kind == Outcome::Kind::NotApplied;
    return out;
}

ShareChoice::Outcome ShareChoice::balanceRead(const std::optional<Decimal>& balance) {
    if (!chosen_) return {};
    const Outcome out = workOut(balance);
    // A failed read leaves the flag alone, so a choice already worked out does not go back to
    // waiting.
    if (out.applied()) waiting_ = false;
    return out;
}

void ShareChoice::end() {
    chosen_.reset();
    waiting_ = false;
}

ShareChoice::Outcome ShareChoice::workOut(const std::optional<Decimal>& balance) {
    Outcome out;
    if (!chosen_) return out;
    const Choice& c = *chosen_;
    // Nothing of a balance is needed for none of it.
    if (!c.wholeBalance && c.percent <= 0) {
        out.kind = Outcome::Kind::Applied;
        return out;
    }
    if (!balance) {
        out.kind = Outcome::Kind::NotApplied;
        return out;
    }
    const Decimal held = balance->isNegative() ? Decimal() : *balance;
    try {
        // 150 % is worked out as 100 %, the top of AmountOf's range.
        out.amount = c.wholeBalance ? held : amountOf_(c.percent > 100 ? 100 : c.percent, held);
    } catch (const std::exception&) {
        // A balance beyond the amount's range gives no share of it.
        out.kind = Outcome::Kind::NotApplied;
        return out;
    }
    out.kind = Outcome::Kind::Applied;
    return out;
}
