// A share of a balance as the investor's choice: worked out from the balance
// as read now at every click (the same one again included) and every newer
// read while it stands; waiting, never worked out from a balance that is not
// current; ended by the investor's own amount.
#include "core/share_choice.h"

#include <gtest/gtest.h>

namespace {

using Kind = ShareChoice::Outcome::Kind;

Decimal d(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// A percentage less one unit of the eighth decimal, as the order ticket takes it.
ShareChoice ticketRule() {
    return ShareChoice([](int percent, const Decimal& balance) {
        const Decimal share = balance * Decimal::fromInt(percent) / Decimal::fromInt(100) - d("0.00000001");
        return share.isNegative() ? Decimal() : share;
    });
}

TEST(ShareChoice, EveryClickAndEveryNewerReadWorkTheChoiceOutFromTheBalanceReadNow) {
    ShareChoice share = ticketRule();
    struct Step {
        const char* what;
        std::function<ShareChoice::Outcome()> act;
        Kind kind;
        const char* amount;  // when applied
        bool waiting;
    };
    const Step steps[] = {
        {"25 % of 0.318", [&] { return share.choose({25}, d("0.318")); }, Kind::Applied, "0.07949999", false},
        {"a deposit read: 1.318", [&] { return share.balanceRead(d("1.318")); }, Kind::Applied, "0.32949999", false},
        {"25 % clicked again on a balance that fell to 0.1099", [&] { return share.choose({25}, d("0.1099")); },
         Kind::Applied, "0.02747499", false},
        {"a read that failed", [&] { return share.balanceRead(std::nullopt); }, Kind::NotApplied, "", false},
        {"50 % on a balance not current", [&] { return share.choose({50}, std::nullopt); }, Kind::NotApplied, "", true},
        {"its read answers: 2", [&] { return share.balanceRead(d("2")); }, Kind::Applied, "0.99999999", false},
        {"the balance clicked", [&] { return share.choose({100, true}, d("2")); }, Kind::Applied, "2", false},
        {"0 % needs no balance", [&] { return share.choose({0}, std::nullopt); }, Kind::Applied, "0", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const ShareChoice::Outcome out = s.act();
        EXPECT_EQ(out.kind, s.kind);
        if (s.kind == Kind::Applied) EXPECT_EQ(out.amount, d(s.amount));
        EXPECT_EQ(share.waiting(), s.waiting);
        EXPECT_TRUE(share.chosen().has_value());
    }
}

TEST(ShareChoice, AnAmountOfHisOwnEndsTheChoiceAndNoReadChangesItAfterwards) {
    ShareChoice share = ticketRule();
    share.choose({75}, std::nullopt);
    ASSERT_TRUE(share.waiting());
    share.end();  // an amount typed, an order
    EXPECT_FALSE(share.chosen().has_value());
    EXPECT_FALSE(share.waiting());
    EXPECT_EQ(share.balanceRead(d("4")).kind, Kind::None);
}

} // namespace
