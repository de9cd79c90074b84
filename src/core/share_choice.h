#pragma once
// A share of a balance as the investor's choice, one rule for every window
// that offers one: the order ticket of the free-trading desk and of the
// Trader cards (25, 50, 75, 100 %, the custom percentage, a click on the
// balance itself) and the withdrawal windows (25, 50, 75, 100 %).
//
// The amount is the chosen share of the balance as the window's reads hold
// it now; a click reads nothing:
// - a choice, also the same one clicked again, works the amount out from the
//   balance held now; while that balance is not current (its read failed, or
//   a command of this program moved it and its read is on its way), nothing is
//   computed: the choice stands, waiting, and is worked out when the read
//   answers;
// - every newer read of the balance that answers works the amount out again
//   while the choice stands (money that arrived, another client's order, this
//   program's own order);
// - the choice ends with the amount typed, an order, the share controls
//   hidden or another market: the amount is then no share, and no newer read
//   changes it.
// The window keeps the choice lit while it stands and shows the amount each
// step gives; how a share of a balance is rounded is the window's own
// (`AmountOf`).
#include "core/numeric.h"

#include <functional>
#include <optional>

class ShareChoice {
public:
    // The amount `percent` % of `balance` gives (0 < percent <= 100).
    using AmountOf = std::function<Decimal(int percent, const Decimal& balance)>;
    explicit ShareChoice(AmountOf amountOf);

    struct Choice {
        int percent = 0;            // 0 to 100
        bool wholeBalance = false;  // the balance itself (a click on it), not a percentage of it
        bool operator==(const Choice&) const = default;
    };
    // What a step leaves the amount at.
    struct Outcome {
        enum class Kind {
            None,        // no choice stands: the amount is not a share
            Applied,     // the share worked out: `amount`
            NotApplied,  // the balance is not current: nothing computed, the amount stays
        };
        Kind kind = Kind::None;
        Decimal amount;
        bool applied() const { return kind == Kind::Applied; }
    };

    // The investor chooses a share (or the same one again): worked out from
    // `balance`, the balance held now (nullopt: not current). A choice of 0 %
    // needs no balance. Not current: the choice stands, waiting.
    Outcome choose(const Choice& choice, const std::optional<Decimal>& balance);
    // A read of the balance ended (nullopt: the balance is still not
    // current): the choice that stands is worked out again from it.
    Outcome balanceRead(const std::optional<Decimal>& balance);
    // The choice ends (an amount typed, an order, the controls hidden,
    // another market).
    void end();

    const std::optional<Choice>& chosen() const { return chosen_; }
    // A choice clicked while the balance was not current, not worked out yet.
    bool waiting() const { return waiting_; }

private:
    Outcome workOut(const std::optional<Decimal>& balance);
    AmountOf amountOf_;
    std::optional<Choice> chosen_;
    bool waiting_ = false;
};
