/*
 * Decides from the investor's state which menu entries are enabled and whether a chosen entry
 * runs. menuState and entryGate share isRestricted, so greying out and refusing follow the same
 * ban and fee rule. Both are free of side effects and can be asked again at any time.
 */
#include "consumer_account/consumer_account_gates.h"

namespace consumer_account {

QList<Entry> allEntries() {
    QList<Entry> all;
    for (int i = 0; i < kEntryCount; ++i) all << Entry(i);
    return all;
}

bool isRestricted(Entry entry) {
    switch (entry) {
    case Entry::NewPayment:
    case Entry::StandingOrders:
    case Entry::NewEncashment:
    case Entry::StandingEncashments:
    case Entry::ForSignature:
    case Entry::AutotradeDeposits: return true;
    default: return false;
    }
}

bool worksOffline(Entry entry) { return entry == Entry::Trader || entry == Entry::Close; }

MenuState menuState(const GateState& s) {
    MenuState m;
    m.cardPanelEnabled = s.connected;
    m.iconsKnown = s.connected;
    m.bannedIconShown = s.banned;
    m.feeIconShown = !s.feePaid;
    for (const Entry e : allEntries()) {
        bool on = s.connected || worksOffline(e);
        // This comes after the connection rule and can only close an entry, so a ban or unpaid fee
        // wins over a live connection.
        if (isRestricted(e) && (s.banned || !s.feePaid)) on = false;
        m.enabled[int(e)] = on;
    }
    return m;
}

GateOutcome entryGate(Entry entry, const GateState& s) {
    GateOutcome out;
    if (entry == Entry::Close) {
        out.runs = true;
        return out;
    }
    // Asked before the connection, so this refusal is given offline too.
    if (entry == Entry::FiatDeposit && !s.fiatDepositAllowed) {
        out.refusal = kFiatNotAllowed;
        return out;
    }
    if (entry != Entry::MonthlyFee && !s.connected) return out;
    if (isRestricted(entry) && (s.banned || !s.feePaid)) return out;
    if (!s.verified) {
        switch (entry) {
        case Entry::Trader: out.refusal = kTraderNotVerified; return out;
        case Entry::AutotradeDeposits: out.refusal = kAutotradeNotVerified; return out;
        case Entry::CryptoDeposit:
        case Entry::FiatDeposit: out.refusal = kDepositNotVerified; return out;
        // The entries not named above run for an unverified investor as well.
        default: break;
        }
    }
    out.runs = true;
    return out;
}

QString fiatEntryCaption(const QString& bankCurrency) { return bankCurrency + QStringLiteral(" deposit"); }

} // namespace consumer_account
