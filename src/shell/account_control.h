#pragma once
// The account control of the heartbeat (worker 29): what the investor's row
// says about the running session. The row is read on the worker's own
// connection; the decision is a plain function; the window side (messages,
// notices, the forced log-out) is carried out by the heartbeat.
#include "core/database.h"
#include "core/investor.h"

#include <QString>
#include <optional>

namespace accountcontrol {

// The columns the control reads, as stored.
struct AccountRow {
    QString c1, c2, c33, c52, c132, c136, c137;
};
// The investor's row by login key; nullopt when there is none.
std::optional<AccountRow> readAccountRow(const db::ConnectionPtr& connection, const QString& loginKey);

enum class VerificationNotice { None, Accepted, Refused };

// What the control does, in this order.
struct Actions {
    // Caption of the automated-trading window's label; empty when the count
    // cannot be read (the caption then stays as it is).
    std::optional<QString> specialAttention;
    bool passwordChanged = false;      // mail, message, log-out
    bool blocked = false;              // message, log-out
    VerificationNotice verification = VerificationNotice::None;
    bool automatedTradingNotice = false;
    bool maintenance = false;          // log-out without a message
    bool bannedCountry = false;        // "Withdraw selected" hidden
};

// "Special Attention", "Special Attention [ v ]" or "Special Attention [ >10 ]"
// for the deciphered value v.
QString specialAttentionCaption(const QString& value);

// The decision for `row` against the investor loaded at login. Each check
// stands on its own: a value one check cannot read skips only that check.
Actions decide(const AccountRow& row, const RInvestor& investor);

inline QString passwordChangedText() {
    return QStringLiteral("Can not continue. Your primary password has been changed. More info on Your email");
}
inline QString blockedText() {
    return QStringLiteral("Can not continue. Your account has been blocked. More info on Your email");
}

} // namespace accountcontrol
