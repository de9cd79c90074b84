#pragma once
// Which entries of the consumer-account side menu are open, and what an
// entry says when it is chosen, as plain functions of the investor's state.
// The window applies menuState() in EnableControls, DisableControls and
// Check_Fee, and asks entryGate() again whenever an entry is chosen, so a
// command greyed out for a reason can never run through a stale enable.
#include <QList>
#include <QString>

namespace consumer_account {

// The entries of the side menu, top to bottom.
enum class Entry {
    NewPayment,           // Label1 / Image42
    PaymentTemplates,     // Label28 / Image43
    StandingOrders,       // Label47 / Image44
    NewEncashment,        // Label84 / Image45
    EncashmentTemplates,  // Label107 / Image46
    StandingEncashments,  // Label108 / Image47
    ForSignature,         // Label17 / Image48
    History,              // Label5 / Image49
    Trader,               // Label253 / Image93
    AutotradeDeposits,    // Label13 / Image53
    Balance,              // Label149 / Image51
    CryptoDeposit,        // Label209 / Image75
    FiatDeposit,          // Label215 / Image76
    MonthlyFee,           // Label159 / Image50
    Close,                // Label140 / Image52
};
inline constexpr int kEntryCount = 15;
QList<Entry> allEntries();

// Entries that move money: closed for a banned investor and while the
// monthly fee is unpaid.
bool isRestricted(Entry entry);
// Entries that stay open while the connection is down.
bool worksOffline(Entry entry);

// What decides the menu.
struct GateState {
    bool connected = true;      // the database connection is up
    bool banned = false;        // the investor's country is banned
    bool feePaid = true;        // the monthly fee is paid (investor::monthlyFeePaid)
    bool verified = true;       // IsVerified holds the enciphered "true"
    bool fiatDepositAllowed = true;  // CanFIATDeposit holds the enciphered "true"
};

// The menu for a state: every entry's enabled state, the card area, and
// the alert icons. Offline the alert icons keep what they showed
// (`iconsKnown` false).
struct MenuState {
    bool enabled[kEntryCount] = {};
    bool cardPanelEnabled = false;
    bool iconsKnown = false;
    bool feeIconShown = false;     // Image10 "Monthly fee is not paid. Account is limited"
    bool bannedIconShown = false;  // Image90 "You are from banned country. Withdrawals are disabled."
    bool isEnabled(Entry e) const { return enabled[int(e)]; }
};
MenuState menuState(const GateState& state);

// The outcome of choosing an entry: it runs, stops silently (connection
// lost, entry closed by ban or fee), or refuses with an information text.
struct GateOutcome {
    bool runs = false;
    QString refusal;  // empty: silent
};
GateOutcome entryGate(Entry entry, const GateState& state);

// The refusal texts of the entries.
inline const QString kTraderNotVerified = QStringLiteral("Your account is not verificated. Can not continue.");
inline const QString kDepositNotVerified = QStringLiteral("Your account is not verificated. Can not continue");
inline const QString kAutotradeNotVerified =
    QStringLiteral("Can not open Autotrade Deposits now. Your account is not verified");
inline const QString kFiatNotAllowed = QStringLiteral("Fiat deposit is not allowed at this time");

// The fiat deposit entry's caption from the plain bank currency ("EUR deposit").
QString fiatEntryCaption(const QString& bankCurrency);

} // namespace consumer_account
