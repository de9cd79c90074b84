// The gates of the consumer-account menu as plain functions: every state
// of connection, ban, fee, verification and fiat switch against the entries
// it opens, the icons it shows and what choosing each entry says.
#include "consumer_account/consumer_account_gates.h"

#include <gtest/gtest.h>

using namespace consumer_account;

namespace {

// Lists the open entries in the order of allEntries(), so the expected lists below must keep that
// order too: offline it is Trader, then Close.
QList<Entry> enabledOf(const MenuState& m) {
    QList<Entry> on;
    for (const Entry e : allEntries())
        if (m.isEnabled(e)) on << e;
    return on;
}

// The entries that a ban or an unpaid fee closes. It serves for removal and for looping, so its
// own order does not matter.
const QList<Entry> kRestricted = {Entry::NewPayment,          Entry::StandingOrders, Entry::NewEncashment,
                                  Entry::StandingEncashments, Entry::ForSignature,   Entry::AutotradeDeposits};

} // namespace

TEST(ConsumerAccountGates, MenuOfEveryConnectionBanAndFeeState) {
    QList<Entry> all = allEntries();
    // Built by subtraction: an entry newly added to allEntries() is expected to stay open under a
    // ban or an unpaid fee until it is also put in kRestricted.
    QList<Entry> free = all;
    for (const Entry e : kRestricted) free.removeAll(e);
    const struct {
        bool connected, banned, feePaid;
        QList<Entry> enabled;
        bool panel, iconsKnown, feeIcon, bannedIcon;
    } cases[] = {
        {true, false, true, all, true, true, false, false},
        {true, false, false, free, true, true, true, false},
        {true, true, true, free, true, true, false, true},
        {true, true, false, free, true, true, true, true},
        // Offline only Trader and Close stay; the icons keep what they showed.
        {false, false, true, {Entry::Trader, Entry::Close}, false, false, false, false},
        {false, true, false, {Entry::Trader, Entry::Close}, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "connected " << c.connected << " banned " << c.banned << " paid " << c.feePaid);
        GateState s;
        s.connected = c.connected;
        s.banned = c.banned;
        s.feePaid = c.feePaid;
        for (const bool verified : {true, false}) {
            s.verified = verified;  // verification greys out nothing: the entries refuse when chosen
            const MenuState m = menuState(s);
            EXPECT_EQ(enabledOf(m), c.enabled);
            EXPECT_EQ(m.cardPanelEnabled, c.panel);
            EXPECT_EQ(m.iconsKnown, c.iconsKnown);
            // With iconsKnown false the two icon fields mean nothing, so the icon columns of the
            // offline rows are not compared.
            if (m.iconsKnown) {
                EXPECT_EQ(m.feeIconShown, c.feeIcon);
                EXPECT_EQ(m.bannedIconShown, c.bannedIcon);
            }
        }
    }
}

// Walks through all 32 combinations of the five flags. The 8 that are neither banned nor unpaid
// are skipped, which leaves 24 where the restricted entries must be closed.
TEST(ConsumerAccountGates, NoStateOpensARestrictedEntryForABannedInvestorOrAnUnpaidFee) {
    for (int bits = 0; bits < 32; ++bits) {
        // The bits fill the members by position. Reordering GateState would still cover the same
        // states, but the number printed on a failure would stand for another one.
        GateState s{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16)};
        if (!s.banned && s.feePaid) continue;
        const MenuState m = menuState(s);
        for (const Entry e : kRestricted) {
            EXPECT_FALSE(m.isEnabled(e)) << bits << " " << int(e);
            EXPECT_FALSE(entryGate(e, s).runs) << bits << " " << int(e);
            // A closed restricted entry gives no text, even Autotrade deposits for an unverified
            // investor: the ban or the fee is decided before verification gets to speak.
            EXPECT_TRUE(entryGate(e, s).refusal.isEmpty());
        }
    }
}

TEST(ConsumerAccountGates, ChoosingAnEntryRefusesWithTheEntrysOwnText) {
    // Only verification is changed, so the refusals below rest on the defaults of GateState
    // letting everything else through.
    GateState unverified;
    unverified.verified = false;
    const struct {
        Entry entry;
        QString refusal;
    } refused[] = {
        {Entry::Trader, "Your account is not verificated. Can not continue."},
        {Entry::AutotradeDeposits, "Can not open Autotrade Deposits now. Your account is not verified"},
        {Entry::CryptoDeposit, "Your account is not verificated. Can not continue"},
        {Entry::FiatDeposit, "Your account is not verificated. Can not continue"},
    };
    for (const auto& r : refused) {
        const GateOutcome g = entryGate(r.entry, unverified);
        EXPECT_FALSE(g.runs);
        EXPECT_EQ(g.refusal, r.refusal);
    }
    // The other entries work for an unverified investor.
    for (const Entry e : allEntries()) {
        if (e == Entry::Trader || e == Entry::AutotradeDeposits || e == Entry::CryptoDeposit || e == Entry::FiatDeposit)
            continue;
        EXPECT_TRUE(entryGate(e, unverified).runs) << int(e);
    }

    // The fiat switch comes first, even offline and unverified.
    GateState fiatOff;
    // Three reasons to refuse hold at once here, so the text returned shows which of them is asked
    // first.
    fiatOff.fiatDepositAllowed = false;
    fiatOff.connected = false;
    fiatOff.verified = false;
    EXPECT_EQ(entryGate(Entry::FiatDeposit, fiatOff).refusal, QString("Fiat deposit is not allowed at this time"));

    // Offline: silent, but for Close and Monthly fee, which have no gate.
    GateState offline;
    offline.connected = false;
    offline.verified = false;
    for (const Entry e : allEntries()) {
        const GateOutcome g = entryGate(e, offline);
        // Being enabled and running differ: offline the menu leaves Trader enabled, yet choosing
        // it does not run and says nothing.
        EXPECT_EQ(g.runs, e == Entry::Close || e == Entry::MonthlyFee) << int(e);
        EXPECT_TRUE(g.refusal.isEmpty()) << int(e);
    }
}

TEST(ConsumerAccountGates, FiatEntryCaptionFollowsTheBankCurrency) {
    // The caption is the currency code followed by the word deposit, so USD becomes "USD deposit".
    EXPECT_EQ(fiatEntryCaption("USD"), QString("USD deposit"));
    EXPECT_EQ(fiatEntryCaption("EUR"), QString("EUR deposit"));
}
